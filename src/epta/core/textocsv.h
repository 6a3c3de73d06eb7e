#pragma once
// CSV as spreadsheets in Brazil read it: fields separated by ";", numbers with a decimal comma and
// no thousands separator, dates dd/mm/yyyy hh:mm:ss. A field holding ";", a double quote or a line
// break is quoted, its quotes doubled (RFC 4180). Lines are joined by the caller: a file for a
// spreadsheet ends them with CR LF and starts with a UTF-8 byte-order mark (ExportacaoPlanilha).

#include "eptacoreexport.h"

#include <QDateTime>
#include <QStringList>

namespace vorta::epta::csv {

inline constexpr QChar separador{u';'};

/// A field as it goes into a line: quoted when it must be.
VORTA_EPTA_CORE_EXPORT QString campo(const QString& texto);
/// The fields of one line, each through campo(), joined by the separator (no line end).
VORTA_EPTA_CORE_EXPORT QString linha(const QStringList& campos);
/// A number with a decimal comma: with `casas` decimals, or (casas < 0) as few as it needs.
VORTA_EPTA_CORE_EXPORT QString numero(double valor, int casas = -1);
/// dd/mm/yyyy hh:mm:ss.
VORTA_EPTA_CORE_EXPORT QString dataHora(const QDateTime& valor);

}   // namespace vorta::epta::csv
