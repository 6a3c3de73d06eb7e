/*
 * Converts Qt dates to and from a day count held in a double. toDays gives 0 for an invalid date,
 * while checkedDays and the conversions back throw ORA-01841 when out of range. fromDays leaves
 * both the check and the split into day and time to dateAndTimeOf.
 */
#include "oradate.h"

#include "sqlerror.h"

#include <cmath>

namespace vorta::db {

namespace {
const qint64 kEpochJulian = QDate(1899, 12, 30).toJulianDay();
constexpr double kMsPerDay = 86400000.0;
// Oracle's dates: 1 January 4712 BC to 31 December 9999 (Qt counts years before Christ as negative).
const double kFirstDay = double(QDate(-4712, 1, 1).toJulianDay() - kEpochJulian);
// Exclusive bound: the midnight that ends 31 December 9999.
const double kDayAfterLast = double(QDate(9999, 12, 31).toJulianDay() - kEpochJulian + 1);

SqlError outOfDateRange()
{
    return SqlError::oracle(1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
}
}   // namespace

double toDays(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0.0;
    const double day = double(dt.date().toJulianDay() - kEpochJulian);
    return day + double(dt.time().msecsSinceStartOfDay()) / kMsPerDay;
}

double toDays(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return 0.0;
    return double(date.toJulianDay() - kEpochJulian) + double(time.msecsSinceStartOfDay()) / kMsPerDay;
}

bool isDateInRange(double days)
{
    // Also false for NaN. The last millisecond may round up to the next day: below, not at, the end.
    return days >= kFirstDay && days < kDayAfterLast - 0.5 / kMsPerDay;
}

double checkedDays(const QDateTime& dt)
{
    const double days = toDays(dt);
    // An invalid date counts as 0, which is in range, so validity needs its own test.
    if (!dt.isValid() || !isDateInRange(days))
        throw outOfDateRange();
    return days;
}

std::pair<QDate, QTime> dateAndTimeOf(double days)
{
    if (!isDateInRange(days))
        throw outOfDateRange();
    // Floor, not truncation: -0.25 gives day -1 and 0.75, which is 29 December 1899 at 18:00.
    double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * kMsPerDay);
    // Rounding can reach 86400000 ms, which is no time of day: it becomes midnight of the next
    // day.
    if (ms >= qint64(kMsPerDay)) {
        whole += 1;
        ms -= qint64(kMsPerDay);
    }
    return {QDate::fromJulianDay(kEpochJulian + qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(ms))};
}

QDateTime fromDays(double days)
{
    const auto [date, time] = dateAndTimeOf(days);
    return QDateTime(date, time);
}

QDateTime nowToSecond()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

}   // namespace vorta::db
