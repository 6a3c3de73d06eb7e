/*
 * Converts between the dateTime text and a QDateTime, keeping the kind of zone the text had: none,
 * UTC or an offset. Parsing assigns the value last, so a rejected text leaves the old one in
 * place.
 */
#include "xsdatetime.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <stdexcept>

namespace vorta::soap {

void XSDateTime::setXSText(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(-?\d{4,})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|[+-]\d{2}:\d{2})?$)"));
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        throw std::invalid_argument(("not an XML-schema dateTime: " + text).toStdString());
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int hour = m.captured(4).toInt();
    // Rounds to milliseconds: .25 gives 250. A fraction such as .9996 rounds to 1000, which QTime
    // refuses, hence the cap at 999 below.
    const int msec = m.capturedLength(7) ? qRound(m.captured(7).toDouble() * 1000) : 0;
    // 24:00:00 is the end of the day, the same instant as 00:00:00 of the next day.
    const bool endOfDay = hour == 24 && m.captured(5).toInt() == 0 && m.captured(6).toInt() == 0 && msec == 0;
    // Any other time with hour 24 keeps it and fails the validity check.
    if (endOfDay)
        hour = 0;
    const QTime time(hour, m.captured(5).toInt(), m.captured(6).toInt(), qMin(msec, 999));
    if (!date.isValid() || !time.isValid())
        throw std::invalid_argument(("not an XML-schema dateTime: " + text).toStdString());
    QDateTime value;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        value = QDateTime(date, time, Qt::LocalTime);
    } else if (zone == QLatin1String("Z")) {
        value = QDateTime(date, time, Qt::UTC);
    } else {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        // For -03:30 this is -(3 * 3600 + 30 * 60) = -12600 seconds.
        const int offset = sign * (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60);
        value = QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    // 2024-02-28T24:00:00 becomes 2024-02-29T00:00:00.
    m_value = endOfDay ? value.addDays(1) : value;
}

QString XSDateTime::xsText() const
{
    if (!m_value.isValid())
        return QString();
    QString text = m_value.toString(m_value.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                          : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    switch (m_value.timeSpec()) {
    case Qt::LocalTime:
        break;
    case Qt::UTC:
        text += QLatin1Char('Z');
        break;
    // A named time zone also lands here and is written as its offset at that moment; -12600 gives
    // 210 minutes and so -03:30.
    default: {
        const int offset = m_value.offsetFromUtc();
        if (offset == 0) {
            text += QLatin1Char('Z');
        } else {
            const int minutes = qAbs(offset) / 60;
            text += QStringLiteral("%1%2:%3")
                        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        }
    }
    }
    return text;
}

}   // namespace vorta::soap
