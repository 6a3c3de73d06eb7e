#include "regionalsettings.h"

#include "settings.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace vorta::db {

RegionalSettings& RegionalSettings::instance()
{
    static RegionalSettings s;
    return s;
}

RegionalSettings::RegionalSettings()
{
    // A machine without regional settings (the C locale) keeps the Brazilian ones the product is
    // made for; otherwise the locale's decimal point and date separator count.
    const QLocale sys = QLocale::system();
    if (sys.language() != QLocale::C) {
        const QString dec = sys.decimalPoint();
        if (!dec.isEmpty())
            m_decimal = dec.at(0);
        for (QChar c : sys.dateFormat(QLocale::ShortFormat)) {
            if (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-')) {
                m_dateSep = c;
                break;
            }
        }
    }
    auto over = [](const char* key, const char* env) { return setting(QStringLiteral("regional"), QString::fromLatin1(key), env); };
    if (const QString v = over("decimal_separator", "VORTA_DECIMAL_SEPARATOR"); !v.isEmpty()) m_decimal = v.at(0);
    if (const QString v = over("date_separator", "VORTA_DATE_SEPARATOR"); !v.isEmpty()) m_dateSep = v.at(0);
    if (const QString v = over("time_separator", "VORTA_TIME_SEPARATOR"); !v.isEmpty()) m_timeSep = v.at(0);
    if (const QString v = over("short_date_format", "VORTA_SHORT_DATE_FORMAT"); !v.isEmpty()) m_shortDate = v;
}

void RegionalSettings::useBrazilian()
{
    m_decimal = QLatin1Char(',');
    m_dateSep = QLatin1Char('/');
    m_timeSep = QLatin1Char(':');
    m_shortDate = QStringLiteral("dd/mm/yyyy");
}

bool RegionalSettings::parseNumber(const QString& text, double* out) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    int i = 0;
    QString norm;
    if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))
        norm += t[i++];
    bool digits = false, sep = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) { norm += c; digits = true; }
        else if (c == m_decimal && !sep) { norm += QLatin1Char('.'); sep = true; }
        else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digits) {
            norm += QLatin1Char('e');
            ++i;
            if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) norm += t[i++];
            bool expDigits = false;
            for (; i < t.size(); ++i) {
                if (!t[i].isDigit()) return false;
                norm += t[i];
                expDigits = true;
            }
            if (!expDigits) return false;
            break;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    bool ok = false;
    const double v = norm.toDouble(&ok);
    if (ok && out)
        *out = v;
    return ok;
}

QString RegionalSettings::formatNumber(double value) const
{
    QString s;
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        s = QString::number(qint64(value));
    else
        s = QString::number(value, 'g', 15);
    if (m_decimal != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), m_decimal);
    return s;
}

namespace {

/// Order of day, month and year in a picture such as "dd/mm/yyyy": e.g. "DMY".
QString dateOrder(const QString& picture)
{
    QString order;
    for (QChar c : picture.toLower()) {
        const QChar u = c == QLatin1Char('d') ? QLatin1Char('D') : c == QLatin1Char('m') ? QLatin1Char('M') : c == QLatin1Char('y') ? QLatin1Char('Y') : QChar();
        if (!u.isNull() && !order.contains(u))
            order += u;
    }
    return order.size() == 3 ? order : QStringLiteral("DMY");
}

} // namespace

bool RegionalSettings::parseDate(const QString& text, QDate* out) const
{
    const QStringList parts = text.trimmed().split(m_dateSep);
    if (parts.size() != 3)
        return false;
    int value[3];
    for (int i = 0; i < 3; ++i) {
        const QString p = parts[i].trimmed();
        if (p.isEmpty() || p.size() > 4)
            return false;
        for (QChar c : p)
            if (!c.isDigit()) return false;
        value[i] = p.toInt();
    }
    const QString order = dateOrder(m_shortDate);
    int d = 0, m = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        if (order[i] == QLatin1Char('D')) d = value[i];
        else if (order[i] == QLatin1Char('M')) m = value[i];
        else {
            y = value[i];
            if (parts[i].trimmed().size() <= 2)
                y += y < 50 ? 2000 : 1900;
        }
    }
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    if (out)
        *out = date;
    return true;
}

bool RegionalSettings::parseDateTime(const QString& text, QDateTime* out) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const int blank = t.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? t : t.left(blank);
    const QString timePart = blank < 0 ? QString() : t.mid(blank + 1).trimmed();
    QDate date;
    if (!parseDate(datePart, &date))
        return false;
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        const QStringList tp = timePart.split(m_timeSep);
        if (tp.size() < 2 || tp.size() > 3)
            return false;
        int v[3] = {0, 0, 0};
        for (int i = 0; i < tp.size(); ++i) {
            const QString p = tp[i].trimmed();
            if (p.isEmpty() || p.size() > 2)
                return false;
            for (QChar c : p)
                if (!c.isDigit()) return false;
            v[i] = p.toInt();
        }
        time = QTime(v[0], v[1], v[2]);
        if (!time.isValid())
            return false;
    }
    if (out)
        *out = QDateTime(date, time);
    return true;
}

QString RegionalSettings::formatDate(const QDate& d) const
{
    QString out;
    const QString pic = m_shortDate.toLower();
    int i = 0;
    while (i < pic.size()) {
        const QChar c = pic[i];
        int run = 1;
        while (i + run < pic.size() && pic[i + run] == c) ++run;
        if (c == QLatin1Char('d')) out += run >= 2 ? QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) : QString::number(d.day());
        else if (c == QLatin1Char('m')) out += run >= 2 ? QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) : QString::number(d.month());
        else if (c == QLatin1Char('y')) out += run >= 3 ? QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) : QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
        else if (c == QLatin1Char('/')) { for (int k = 0; k < run; ++k) out += m_dateSep; }
        else out += QString(run, c);
        i += run;
    }
    return out;
}

QString RegionalSettings::formatDateTime(const QDateTime& dt) const
{
    QString s = formatDate(dt.date());
    const QTime t = dt.time();
    if (t.msecsSinceStartOfDay() != 0)
    {
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        s += QLatin1Char(' ') + two(t.hour()) + m_timeSep + two(t.minute()) + m_timeSep + two(t.second());
    }
    return s;
}

} // namespace vorta::db
