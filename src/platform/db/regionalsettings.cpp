/*
 * Converts numbers, dates and times to text and back, using one process-wide set of separators and
 * a date picture. The set is filled once, from the system locale and then from the settings, which
 * win; setters may change it later, and the next call uses the new values. The parsers check the
 * whole text and leave the output untouched when they return false. Both date readers share one
 * helper, which takes the order of day, month and year from the picture but splits at the date
 * separator.
 */
#include "regionalsettings.h"

#include <charconv>
#include <cmath>

#include "settings.h"

#include <QLocale>
#include <QVarLengthArray>
#include <QStringList>

#include <cmath>

namespace vorta::db {

RegionalSettings& RegionalSettings::instance()
{
    // Built on the first call, so the locale and the settings are read at that moment; later
    // changes to the environment have no effect here.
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
        const QString group = sys.groupSeparator();
        if (!group.isEmpty())
            m_thousand = group.at(0);
        // The first of the three marks found is taken: "yyyy-MM-dd" gives '-'. The locale's order
        // of day, month and year is not adopted; m_shortDate stays as it is unless the setting
        // below replaces it.
        for (QChar c : sys.dateFormat(QLocale::ShortFormat)) {
            if (c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-')) {
                m_dateSep = c;
                break;
            }
        }
    }
    // An empty answer counts as not set and leaves the value found so far; of a longer separator
    // text the first character is used.
    auto over = [](const char* key, const char* env) {
        return setting(QStringLiteral("regional"), QString::fromLatin1(key), env);
    };
    if (const QString v = over("decimal_separator", "VORTA_DECIMAL_SEPARATOR"); !v.isEmpty())
        m_decimal = v.at(0);
    if (const QString v = over("thousand_separator", "VORTA_THOUSAND_SEPARATOR"); !v.isEmpty())
        m_thousand = v.at(0);
    // Has to follow both overrides: with the built-in ',' and '.', setting just the decimal
    // separator to '.' makes the two equal, and the thousands then become ','.
    if (m_thousand == m_decimal)
        m_thousand = m_decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    if (const QString v = over("date_separator", "VORTA_DATE_SEPARATOR"); !v.isEmpty())
        m_dateSep = v.at(0);
    if (const QString v = over("time_separator", "VORTA_TIME_SEPARATOR"); !v.isEmpty())
        m_timeSep = v.at(0);
    if (const QString v = over("short_date_format", "VORTA_SHORT_DATE_FORMAT"); !v.isEmpty())
        m_shortDate = v;
}

void RegionalSettings::useBrazilian()
{
    m_decimal = QLatin1Char(',');
    m_thousand = QLatin1Char('.');
    m_dateSep = QLatin1Char('/');
    m_timeSep = QLatin1Char(':');
    m_shortDate = QStringLiteral("dd/mm/yyyy");
}

// Thousand separators are refused, not skipped: with Brazilian settings " -1,5e3 " is rewritten as
// "-1.5e3" and gives -1500, while "1.234,5" fails. A null out merely tests the text.
bool RegionalSettings::parseNumber(QStringView text, double* out) const
{
    // Blanks around, a sign, digits with at most one decimal separator, an exponent. The accepted
    // text is rewritten with a decimal point and read by from_chars (correctly rounded).
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Fields of a file are short: the rewritten text stays on the stack.
    QVarLengthArray<char, 64> norm;
    qsizetype i = 0;
    if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')) {
        // from_chars accepts a leading minus but no leading plus, so the plus is dropped. In the
        // exponent it accepts either, so there the sign is copied.
        if (t[i] == QLatin1Char('-'))
            norm.append('-');
        ++i;
    }
    bool digits = false, sep = false;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            norm.append(char(c));
            digits = true;
        } else if (c == m_decimal.unicode() && !sep) {
            norm.append('.');
            sep = true;
        } else if ((c == u'e' || c == u'E') && digits) {
            norm.append('e');
            ++i;
            if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
                norm.append(char(t[i++].unicode()));
            bool expDigits = false;
            for (; i < t.size(); ++i) {
                const char16_t d = t[i].unicode();
                if (d < u'0' || d > u'9')
                    return false;
                norm.append(char(d));
                expDigits = true;
            }
            if (!expDigits)
                return false;
            break;
        } else {
            return false;
        }
    }
    // Refuses "-" or a lone separator. A digit on one side of the separator is enough: ",5" and
    // "5," both pass.
    if (!digits)
        return false;
    double v = 0;
    const auto [end, ec] = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    // A number too large for a double, such as "1e999", is refused here.
    if (ec != std::errc() || end != norm.data() + norm.size() || !std::isfinite(v))
        return false;
    if (out)
        *out = v;
    return true;
}

QString RegionalSettings::formatNumber(double value) const
{
    QString s;
    // Below 1e15 a double holds whole numbers exactly and the cast fits qint64. Other values get
    // 15 significant digits, which hides binary noise: 0.1 + 0.2 shows as "0,3" with a decimal
    // comma. Thousands are not grouped.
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
QString dateOrderOf(const QString& picture)
{
    QString order;
    for (QChar c : picture.toLower()) {
        const QChar u = c == QLatin1Char('d') ? QLatin1Char('D')
            : c == QLatin1Char('m')           ? QLatin1Char('M')
            : c == QLatin1Char('y')           ? QLatin1Char('Y')
                                              : QChar();
        if (!u.isNull() && !order.contains(u))
            order += u;
    }
    // A picture lacking one of the three letters, such as "mm/yyyy", falls back to DMY, so callers
    // can index three positions.
    return order.size() == 3 ? order : QStringLiteral("DMY");
}

/// The order of day, month and year in a date picture ("DMY"), kept for the last picture asked.
const QString& dateOrder(const QString& picture)
{
    thread_local QString lastPicture, lastOrder;
    // A shared buffer proves the text is the same without comparing it, because lastPicture keeps
    // that buffer alive. Equal text in another buffer keeps the order and just adopts the new
    // buffer. The returned reference holds until this thread asks about a different picture.
    if (lastOrder.isEmpty() || !picture.isSharedWith(lastPicture)) {
        if (lastOrder.isEmpty() || picture != lastPicture)
            lastOrder = dateOrderOf(picture);
        lastPicture = picture;
    }
    return lastOrder;
}

}   // namespace

namespace {

/// A piece of a date or time: blanks around it allowed, 1 to maxDigits ASCII digits.
bool digitsOf(QStringView piece, int maxDigits, int* value)
{
    piece = piece.trimmed();
    if (piece.isEmpty() || piece.size() > maxDigits)
        return false;
    int v = 0;
    for (QChar c : piece) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    *value = v;
    return true;
}

/// Splits at sep into at most maxParts pieces; false when there are more.
int splitView(QStringView text, QChar sep, QStringView* parts, int maxParts)
{
    // Returns the number of pieces, or -1 when a piece beyond maxParts turns up. Adjacent
    // separators yield an empty piece, which digitsOf refuses.
    int n = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(sep, from);
        if (n == maxParts)
            return -1;
        parts[n++] = text.mid(from, at < 0 ? -1 : at - from);
        if (at < 0)
            return n;
        from = at + 1;
    }
}

// With "dd/mm/yyyy" and '/', "5/3/49" is 5 March 2049 and "5/3/50" is 5 March 1950.
bool parseDateView(QStringView text, QChar sep, const QString& picture, QDate* out)
{
    QStringView parts[3];
    if (splitView(text.trimmed(), sep, parts, 3) != 3)
        return false;
    int value[3];
    for (int i = 0; i < 3; ++i)
        if (!digitsOf(parts[i], 4, &value[i]))
            return false;
    const QString& order = dateOrder(picture);
    int d = 0, m = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        if (order[i] == QLatin1Char('D'))
            d = value[i];
        else if (order[i] == QLatin1Char('M'))
            m = value[i];
        else {
            y = value[i];
            // The digits written decide, not the value: "49" gets a century, "0049" stays the year
            // 49.
            if (parts[i].trimmed().size() <= 2)
                y += y < 50 ? 2000 : 1900;
        }
    }
    // The pieces were checked just for digits; QDate refuses impossible days such as 31/02.
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    if (out)
        *out = date;
    return true;
}

}   // namespace

bool RegionalSettings::parseDate(const QString& text, QDate* out) const
{
    return parseDateView(text, m_dateSep, m_shortDate, out);
}

bool RegionalSettings::parseDateTime(const QString& text, QDateTime* out) const
{
    QDate date;
    QTime time;
    if (!parseDateTime(text, &date, &time))
        return false;
    if (out)
        *out = QDateTime(date, time);
    return true;
}

// Both pointers must be valid here, unlike the overload above, and they are written together after
// the last check. The first blank ends the date, so "5 / 3 / 2024" fails although parseDate
// accepts it.
bool RegionalSettings::parseDateTime(QStringView text, QDate* dateOut, QTime* timeOut) const
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return false;
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const QStringView datePart = blank < 0 ? t : t.left(blank);
    const QStringView timePart = blank < 0 ? QStringView() : t.mid(blank + 1).trimmed();
    QDate date;
    if (!parseDateView(datePart, m_dateSep, m_shortDate, &date))
        return false;
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        QStringView tp[3];
        const int n = splitView(timePart, m_timeSep, tp, 3);
        // Hours alone are refused; "10:30" passes and its seconds stay 0.
        if (n < 2)
            return false;
        int v[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i)
            if (!digitsOf(tp[i], 2, &v[i]))
                return false;
        time = QTime(v[0], v[1], v[2]);
        if (!time.isValid())
            return false;
    }
    *dateOut = date;
    *timeOut = time;
    return true;
}

QString RegionalSettings::formatDate(const QDate& d) const
{
    QString out;
    const QString pic = m_shortDate.toLower();
    int i = 0;
    while (i < pic.size()) {
        // The length of a run of one letter picks the width: for 5 March 2024 "dd/mm/yyyy" gives
        // "05/03/2024" and "d/m/yy" gives "5/3/24". Just '/' turns into the date separator;
        // another mark is copied, so parseDate reads the result back only if that mark is the
        // separator.
        const QChar c = pic[i];
        int run = 1;
        while (i + run < pic.size() && pic[i + run] == c)
            ++run;
        if (c == QLatin1Char('d'))
            out += run >= 2 ? QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) : QString::number(d.day());
        else if (c == QLatin1Char('m'))
            out += run >= 2 ? QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0')) : QString::number(d.month());
        else if (c == QLatin1Char('y'))
            out += run >= 3 ? QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))
                            : QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
        else if (c == QLatin1Char('/')) {
            for (int k = 0; k < run; ++k)
                out += m_dateSep;
        } else
            out += QString(run, c);
        i += run;
    }
    return out;
}

QString RegionalSettings::formatDateTime(const QDateTime& dt) const
{
    QString s = formatDate(dt.date());
    const QTime t = dt.time();
    // Midnight is left out, and parseDateTime reads a missing time as midnight, so the pair
    // agrees.
    if (t.msecsSinceStartOfDay() != 0) {
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        s += QLatin1Char(' ') + two(t.hour()) + m_timeSep + two(t.minute()) + m_timeSep + two(t.second());
    }
    return s;
}

QString RegionalSettings::formatPicture(const QString& format, double value) const
{
    auto isPattern = [](QChar c) {
        return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
    };
    // The first run of pattern characters is replaced and the rest is copied. In "Total:,0" the
    // pattern is ",0"; a '.' or ',' in the leading text would start the pattern itself.
    int start = 0;
    while (start < format.size() && !isPattern(format.at(start)))
        ++start;
    int end = start;
    while (end < format.size() && isPattern(format.at(end)))
        ++end;
    const QString pattern = format.mid(start, end - start);
    if (pattern.isEmpty())
        return format;
    const int point = int(pattern.indexOf(QLatin1Char('.')));
    const int decimals = point < 0 ? 0 : int(pattern.size()) - point - 1;
    const bool grouping = pattern.left(point < 0 ? pattern.size() : point).contains(QLatin1Char(','));
    int minDigits = 0;
    for (QChar c : pattern.left(point < 0 ? pattern.size() : point))
        if (c == QLatin1Char('0'))
            ++minDigits;
    const QChar decimalSep = m_decimal;
    // Checked again because the setters can make both separators equal after construction.
    const QChar groupSep = m_thousand != m_decimal ? m_thousand
        : decimalSep == QLatin1Char(',')           ? QLatin1Char('.')
                                                   : QLatin1Char(',');
    // The sign is set aside so that padding and grouping count digits alone.
    QString digits = QString::number(std::abs(value), 'f', decimals);
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    const QString fraction = decimals > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    // Without a '0' before the point a zero whole part vanishes: "#.00" shows 0.5 as ",50" with
    // Brazilian settings.
    if (intPart == QLatin1String("0") && minDigits == 0)
        intPart.clear();
    while (intPart.size() < minDigits)
        intPart.prepend(QLatin1Char('0'));
    // Works from the right, so an insertion does not shift the places still to come: 1234567
    // becomes "1234.567", then "1.234.567".
    if (grouping)
        for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, groupSep);
    QString number = intPart + (decimals > 0 ? QString(decimalSep) + fraction : QString());
    if (value < 0)
        number.prepend(QLatin1Char('-'));
    return format.left(start) + number + format.mid(end);
}

}   // namespace vorta::db
