#pragma once
// The windows' side of an export: the save dialog (xlsx or CSV, by the filter or the name's
// extension), the export itself, and a box with its outcome or with what went wrong.

#include "eptaexport.h"

#include "epta/core/exportacaoplanilha.h"

#include <functional>

namespace vorta::epta {

/// The file filter of the save dialog: xlsx first, then CSV.
VORTA_EPTA_EXPORT QString filtroExportacao();

/// Asks where to save (offering nomeSugerido, in the folder of the last export), runs `exportar` with
/// the chosen path and format and says how many rows it wrote; an export that failed shows its message
/// in an error box and leaves no file. Cancelling the dialog does nothing. False when nothing was written.
VORTA_EPTA_EXPORT bool
exportarComDialogo(const QString& titulo, const QString& nomeSugerido,
                   const std::function<int(const QString& caminho, FormatoPlanilha formato)>& exportar);

}   // namespace vorta::epta
