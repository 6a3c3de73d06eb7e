#pragma once
// Conversions between the values that reach server routines (bound parameters, native query results)
// and what the routines work with, with Oracle's rules: an empty text is NULL, a text that does not
// read as a number is ORA-01722.

#include "server_global.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace vorta::server::values {

/// Invalid, null, or an empty text.
VORTA_SERVER_EXPORT bool isNull(const QVariant& v);

/// The number a value holds; nullopt for NULL; ORA-01722 for a text that is not a number.
VORTA_SERVER_EXPORT std::optional<double> number(const QVariant& v);

/// Like number(), for keys and codes: ORA-01722 also when the number has a fraction.
VORTA_SERVER_EXPORT std::optional<qint64> integer(const QVariant& v);

/// A number as a routine returns it: an integral value as a whole number, anything else as a double.
VORTA_SERVER_EXPORT QVariant numberResult(double d);

/// A value as text (numbers without a trailing ".0"), empty for NULL.
VORTA_SERVER_EXPORT QString text(const QVariant& v);

}   // namespace vorta::server::values
