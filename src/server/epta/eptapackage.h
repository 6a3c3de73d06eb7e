#pragma once
// VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA on every session of ours: processing and undo (EptaProcessing)
// and the warnings of the lines (EptaWarnings), registered after the host's packages.
//
// Loading this library adds the package to the server (see installEptaPackage()).

#include "servereptaexport.h"

namespace vorta::server {

/// Adds the integration's package to the server's sessions (idempotent). Loading the library already
/// does this; call it to make the dependency explicit.
VORTA_SERVER_EPTA_EXPORT void installEptaPackage();

}   // namespace vorta::server
