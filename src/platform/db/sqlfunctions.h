#pragma once
// Value exchange with SQLite and the Oracle built-in functions registered on every connection.

#include "dbexport.h"
#include "connection.h"

#include <QVariant>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace vorta::db {

/// Binds a value Oracle's way: '' and null strings become NULL, date-times become day counts.
VORTA_DB_EXPORT void bindValue(sqlite3_stmt* stmt, int nativeIndex, const QVariant& value, ParamType type);
/// A column of the current row: null, qlonglong, double, QString or QByteArray.
VORTA_DB_EXPORT QVariant columnValue(sqlite3_stmt* stmt, int col);

/// Registers Oracle's built-in functions and the translator's ORA_* helpers on an SQLite handle.
VORTA_DB_EXPORT void registerBuiltins(sqlite3* db, Connection* conn);

/// Makes a server routine callable from SQL under its native name.
VORTA_DB_EXPORT void registerRoutineFunction(sqlite3* db, Connection* conn, const QString& nativeName, int argCount,
                                             const Routine& fn);

/// The language of month and day names: the session's (Portuguese, as the ERP's users read them), or
/// the one a call names ('NLS_DATE_LANGUAGE = ENGLISH').
enum class DateLanguage { Portuguese, English };
/// The language an NLS parameter of TO_CHAR or TO_DATE names; none for another text.
VORTA_DB_EXPORT std::optional<DateLanguage> dateLanguage(const QString& nlsParameter);

/// Parses text with an Oracle date mask (DD, MM, MON, MONTH, DAY, DY, YYYY, YY, RR, HH24, HH, MI, SS,
/// FM, separators and quoted text); a month's name or abbreviation in either form, case ignored.
/// Throws ORA-01858/ORA-01861/ORA-01843/ORA-01846/ORA-01847 on text that does not fit.
VORTA_DB_EXPORT double parseOracleDate(const QString& text, const QString& mask,
                                       DateLanguage language = DateLanguage::Portuguese);
/// A date with an Oracle date mask: names in the mask's case (MON, Mon, mon), MONTH and DAY padded to
/// the longest name unless FM.
VORTA_DB_EXPORT QString formatOracleDate(double days, const QString& mask,
                                         DateLanguage language = DateLanguage::Portuguese);

}   // namespace vorta::db
