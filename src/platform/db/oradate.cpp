#include "oradate.h"

#include <cmath>

namespace vorta::db {

namespace {
const qint64 kEpochJulian = QDate(1899, 12, 30).toJulianDay();
constexpr double kMsPerDay = 86400000.0;
}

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

QDateTime fromDays(double days)
{
    double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * kMsPerDay);
    if (ms >= qint64(kMsPerDay)) {
        whole += 1;
        ms -= qint64(kMsPerDay);
    }
    const QDate date = QDate::fromJulianDay(kEpochJulian + qint64(whole));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDateTime nowToSecond()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

} // namespace vorta::db
