#pragma once
// Date-times as the host counts them: days since 1899-12-30, the time of day as the fraction.
// The embedded server stores Oracle DATE columns as that same number.

#include "dbexport.h"
#include <QDateTime>

#include <utility>

namespace vorta::db {

VORTA_DB_EXPORT double toDays(const QDateTime& dt);
/// The day count of a date and a time of day, without going through a local date-time.
VORTA_DB_EXPORT double toDays(const QDate& date, const QTime& time);
/// The date-time of a day count. A count outside the dates Oracle holds (1 January 4712 BC to
/// 31 December 9999), or not a number at all, fails with ORA-01841 instead of giving another date.
VORTA_DB_EXPORT QDateTime fromDays(double days);
/// The day and the time of day a day count holds, as fromDays gives them but without a time zone to
/// consult (a local date and time is read as it is, also one that a change of clocks skips).
VORTA_DB_EXPORT std::pair<QDate, QTime> dateAndTimeOf(double days);
/// Whether a day count is a date Oracle holds (fromDays takes it).
VORTA_DB_EXPORT bool isDateInRange(double days);
/// The day count of a date, failing with ORA-01841 when the date is outside Oracle's range.
VORTA_DB_EXPORT double checkedDays(const QDateTime& dt);
/// The local wall-clock time now, to the second (as SYSDATE gives it).
VORTA_DB_EXPORT QDateTime nowToSecond();

}   // namespace vorta::db
