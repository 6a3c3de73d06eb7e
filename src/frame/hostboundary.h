#pragma once
// What happens on the boundary with the host: adopting the host's session and parameters, the
// server-clock guard in front of the modal console.

#include "frameexport.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QDialog;

namespace vorta::frame {

class TDataModule_Library;
class TF_Erro;

/// Reads and deletes the host's connection-parameter rows ("*BDE*" prefixed) of the session table;
/// gives them as "name=value" lines in n_value order.
VORTA_FRAME_EXPORT void LeParametrosSessao(QString& texto);

/// Binds Database1 to the host's handle, takes over the host's parameters and language, and installs
/// the error window as the handler of every exception that escapes a window.
VORTA_FRAME_EXPORT void SincronizaComHost(TDataModule_Library& dataModule, TF_Erro* erro, void* hDBIDb);

/// The number in the LANGUAGE parameter; 1 when absent or not a whole number.
VORTA_FRAME_EXPORT int IdiomaDosParametros(const QStringList& params);

/// Shows a console: non-modal at once, or modal behind the clock check (the local clock may differ
/// from the server's by 3 hours at most), destroying it afterwards in the modal case.
VORTA_FRAME_EXPORT void MostraIntegracaoEPTA(QDialog* form, bool modal);

/// The local clock (replaceable in tests).
VORTA_FRAME_EXPORT std::function<QDateTime()>& relogioLocal();

}   // namespace vorta::frame
