#pragma once
// Date-times as the host counts them: days since 1899-12-30, the time of day as the fraction.
// The embedded server stores Oracle DATE columns as that same number.

#include <QDateTime>

namespace vorta::db {

double toDays(const QDateTime& dt);
QDateTime fromDays(double days);
/// The local wall-clock time now, to the second (as SYSDATE gives it).
QDateTime nowToSecond();

} // namespace vorta::db
