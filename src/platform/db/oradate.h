#pragma once
// Date-times as the host counts them: days since 1899-12-30, the time of day as the fraction.
// The embedded server stores Oracle DATE columns as that same number.

#include <QDateTime>

namespace vorta::db {

double toDays(const QDateTime& dt);
/// The day count of a date and a time of day, without going through a local date-time.
double toDays(const QDate& date, const QTime& time);
QDateTime fromDays(double days);
/// The local wall-clock time now, to the second (as SYSDATE gives it).
QDateTime nowToSecond();

} // namespace vorta::db
