#include "sqlfunctions.h"

#include "oracledialect.h"
#include "oradate.h"
#include "regionalsettings.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <sqlite3.h>

namespace vorta::db {

// ---------------------------------------------------------------------------------------------------
// Values

namespace {

/// What SQLite keeps of a value: the one mapping of QVariant kinds to storage classes that parameters
/// and the results of functions share. A date-time is kept as its day count (a real); an invalid one,
/// like an invalid variant, is NULL. Texts go as texts (empty ones as NULL, as Oracle keeps no empty
/// text), and any kind not named here as its text.
enum class Storage { Null, Integer, Real, DayCount, Text, Bytes };

Storage storageOf(const QVariant& v)
{
    if (!v.isValid() || (v.typeId() != QMetaType::QString && v.isNull()))
        return Storage::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Storage::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Storage::Real;
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(v.constData())->isValid() ? Storage::DayCount : Storage::Null;
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isValid() ? Storage::DayCount : Storage::Null;
    case QMetaType::QByteArray:
        return Storage::Bytes;
    default:
        return Storage::Text;
    }
}

qint64 integerOf(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong();
}

double dayCountOf(const QVariant& v)
{
    return toDays(v.toDateTime());
}

/// A whole number a double holds exactly, bound as an integer so that a number column keeps 5, not 5.0.
bool isWholeNumber(double d)
{
    return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15;
}

void bindReal(sqlite3_stmt* stmt, int i, double d)
{
    if (isWholeNumber(d))
        sqlite3_bind_int64(stmt, i, qint64(d));
    else
        sqlite3_bind_double(stmt, i, d);
}

void bindBytes(sqlite3_stmt* stmt, int i, const QByteArray& b)
{
    sqlite3_bind_blob64(stmt, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
}

/// A text: NULL when empty. A QString is bound in place (the caller's value outlives the statement's
/// step), as are the UTF-8 bytes of a text parameter (a large memo is not copied again).
void bindText(sqlite3_stmt* stmt, int i, const QVariant& v)
{
    if (v.typeId() == QMetaType::QString) {
        const auto* s = static_cast<const QString*>(v.constData());
        if (s->isEmpty())
            sqlite3_bind_null(stmt, i);
        else
            sqlite3_bind_text16(stmt, i, s->utf16(), int(s->size() * 2), SQLITE_STATIC);
        return;
    }
    if (v.typeId() == QMetaType::QByteArray) {
        const auto* b = static_cast<const QByteArray*>(v.constData());
        if (b->isEmpty())
            sqlite3_bind_null(stmt, i);
        else
            sqlite3_bind_text64(stmt, i, b->constData(), sqlite3_uint64(b->size()), SQLITE_STATIC, SQLITE_UTF8);
        return;
    }
    const QByteArray u = v.toString().toUtf8();
    if (u.isEmpty())
        sqlite3_bind_null(stmt, i);
    else
        sqlite3_bind_text64(stmt, i, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

/// What a parameter's declared type makes of a value against its kind: a Blob parameter takes the bytes
/// of anything but a date, a Float parameter reads a text as a number, a String or Memo parameter takes
/// bytes as UTF-8 text. Storage::Null when the kind decides.
Storage storageForParam(Storage kind, const QVariant& v, ParamType type)
{
    if (kind == Storage::Null || kind == Storage::DayCount)
        return kind;
    if (type == ParamType::Blob)
        return Storage::Bytes;
    if (type == ParamType::Float && v.typeId() == QMetaType::QString)
        return Storage::Real;
    if ((type == ParamType::String || type == ParamType::Memo) && kind == Storage::Bytes)
        return Storage::Text;
    return kind;
}

double numberOfText(const QString& s)
{
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    if (!ok)
        throw SqlError::oracle(1722, QStringLiteral("invalid number"));
    return d;
}

}   // namespace

void bindValue(sqlite3_stmt* stmt, int i, const QVariant& v, ParamType type)
{
    const Storage kind = storageOf(v);
    switch (storageForParam(kind, v, type)) {
    case Storage::Null:
        sqlite3_bind_null(stmt, i);
        return;
    case Storage::Integer:
        sqlite3_bind_int64(stmt, i, integerOf(v));
        return;
    case Storage::Real:
        if (v.typeId() == QMetaType::QString)   // a text given to a Float parameter, bound as it reads
            sqlite3_bind_double(stmt, i, numberOfText(v.toString()));
        else
            bindReal(stmt, i, v.toDouble());
        return;
    case Storage::DayCount:
        sqlite3_bind_double(stmt, i, dayCountOf(v));
        return;
    case Storage::Text:
        bindText(stmt, i, v);
        return;
    case Storage::Bytes:
        bindBytes(stmt, i, v.toByteArray());
        return;
    }
}

namespace {

QVariant fromSqliteValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const int n = sqlite3_value_bytes(v);
        if (n == 0)
            return {};
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), n));
    }
    case SQLITE_BLOB: {
        const int n = sqlite3_value_bytes(v);
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), n));
    }
    default:
        return {};
    }
}

/// A function's result, stored by the same mapping as a parameter. Only a whole real differs: a result
/// stays a real (the built-ins' numbers read back as doubles), where a parameter is bound as an integer.
void setResult(sqlite3_context* ctx, const QVariant& v)
{
    switch (storageOf(v)) {
    case Storage::Null:
        sqlite3_result_null(ctx);
        return;
    case Storage::Integer:
        sqlite3_result_int64(ctx, integerOf(v));
        return;
    case Storage::Real:
        sqlite3_result_double(ctx, v.toDouble());
        return;
    case Storage::DayCount:
        sqlite3_result_double(ctx, dayCountOf(v));
        return;
    case Storage::Text: {
        const QByteArray u = v.toString().toUtf8();
        if (u.isEmpty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_text64(ctx, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    case Storage::Bytes: {
        const QByteArray b = v.toByteArray();
        sqlite3_result_blob64(ctx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

QVariantList argsOf(int argc, sqlite3_value** argv)
{
    QVariantList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.append(fromSqliteValue(argv[i]));
    return args;
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

double toNumber(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(d))   // Oracle's numbers have no "nan" nor "inf"
            throw SqlError::oracle(1722, QStringLiteral("invalid number"));
        return d;
    }
    return v.toDouble();
}

/// Number to text as Oracle writes it: no trailing zeros, no exponent for ordinary values.
QString numberText(const QVariant& v)
{
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return QString::number(v.toLongLong());
    const double d = v.toDouble();
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

QString textOf(const QVariant& v)
{
    if (isNull(v))
        return {};
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return numberText(v);
    default:
        return v.toString();
    }
}

/// The longest text a built-in builds, in characters: PL/SQL's VARCHAR2 (32767). A longer result
/// fails as Oracle's does (ORA-06502) instead of growing without bound.
constexpr qsizetype kMaxBuiltText = 32767;

SqlError bufferTooSmall()
{
    return SqlError::oracle(6502, QStringLiteral("PL/SQL: numeric or value error: character string buffer too small"));
}

SqlError argumentOutOfRange(double d)
{
    return SqlError::oracle(1428, QStringLiteral("argument '%1' is out of range").arg(numberText(QVariant(d))));
}

/// A whole-number argument (a position, a length, a count of months or of occurrences), the fraction
/// dropped as Oracle does. One that is not a number or does not fit 32 bits is out of range (ORA-01428).
qint64 wholeArgument(const QVariant& v)
{
    const double d = std::trunc(toNumber(v));
    if (!(std::fabs(d) <= 2147483647.0))
        throw argumentOutOfRange(d);
    return qint64(d);
}

using Fn = QVariant (*)(const QVariantList&);

struct Builtin {
    const char* name;
    int argc;
    Fn fn;
    bool deterministic;
};

QVariant padImpl(const QVariantList& a, bool left)
{
    if (isNull(a[0]) || isNull(a[1]))
        return {};
    const QString s = textOf(a[0]);
    const double length = std::trunc(toNumber(a[1]));
    if (std::isnan(length))
        throw argumentOutOfRange(length);
    const QString pad = a.size() > 2 ? textOf(a[2]) : QStringLiteral(" ");
    if (length <= 0 || (a.size() > 2 && pad.isEmpty()))
        return {};
    if (length > double(kMaxBuiltText))
        throw bufferTooSmall();
    const qsizetype n = qsizetype(length);
    if (s.size() >= n)
        return s.left(n);
    const qsizetype missing = n - s.size();
    QString fill = pad.repeated((missing + pad.size() - 1) / pad.size());
    fill.truncate(missing);
    return left ? fill + s : s + fill;
}

QVariant fnNvl(const QVariantList& a)
{
    return isNull(a[0]) ? a[1] : a[0];
}
QVariant fnNvl2(const QVariantList& a)
{
    return isNull(a[0]) ? a[2] : a[1];
}
QVariant fnLpad(const QVariantList& a)
{
    return padImpl(a, true);
}
QVariant fnRpad(const QVariantList& a)
{
    return padImpl(a, false);
}
QVariant fnUpper(const QVariantList& a)
{
    return isNull(a[0]) ? QVariant() : QVariant(textOf(a[0]).toUpper());
}
QVariant fnLower(const QVariantList& a)
{
    return isNull(a[0]) ? QVariant() : QVariant(textOf(a[0]).toLower());
}

QVariant fnSubstr(const QVariantList& a)
{
    if (isNull(a[0]) || isNull(a[1]) || (a.size() > 2 && isNull(a[2])))
        return {};
    const QString s = textOf(a[0]);
    qint64 pos = wholeArgument(a[1]);
    if (pos == 0)
        pos = 1;
    if (pos < 0)
        pos = s.size() + pos + 1;
    if (pos < 1 || pos > s.size())
        return {};
    const qint64 len = a.size() > 2 ? wholeArgument(a[2]) : s.size();
    if (len < 1)
        return {};
    const QString r = s.mid(int(pos - 1), int(std::min<qint64>(len, s.size())));
    return r.isEmpty() ? QVariant() : QVariant(r);
}

/// Oracle's REPLACE: a null replacement removes the searched text; a null search leaves the text.
QVariant fnReplace(const QVariantList& a)
{
    if (isNull(a[0]))
        return {};
    const QString text = textOf(a[0]);
    const QString search = isNull(a[1]) ? QString() : textOf(a[1]);
    if (search.isEmpty())
        return text;
    const QString with = a.size() > 2 && !isNull(a[2]) ? textOf(a[2]) : QString();
    if (with.size() > search.size()) {
        // The size of the result before building it: longer than the text and than a built text may
        // be, it fails (a short text can grow a thousandfold).
        qsizetype found = 0;
        for (qsizetype at = text.indexOf(search); at >= 0; at = text.indexOf(search, at + search.size()))
            ++found;
        const double size = double(text.size()) + double(found) * double(with.size() - search.size());
        if (size > double(std::max(kMaxBuiltText, text.size())))
            throw bufferTooSmall();
    }
    return QString(text).replace(search, with);
}

/// INSTR(text, search [, position [, occurrence]]): a negative position counts from the end and
/// searches backwards; occurrences may overlap, as in Oracle.
QVariant fnInstr(const QVariantList& a)
{
    for (const QVariant& v : a)
        if (isNull(v))
            return {};
    const QString text = textOf(a[0]);
    const QString search = textOf(a[1]);
    const qint64 position = a.size() > 2 ? wholeArgument(a[2]) : 1;
    const qint64 occurrence = a.size() > 3 ? wholeArgument(a[3]) : 1;
    if (occurrence < 1)
        throw SqlError::oracle(1428, QStringLiteral("argument '%1' is out of range").arg(occurrence));
    if (position == 0 || std::abs(position) > text.size())
        return QVariant(qlonglong(0));
    qsizetype at = position > 0 ? position - 1 : text.size() + position;
    for (qint64 n = 0;; ++n) {
        at = position > 0 ? text.indexOf(search, at) : text.lastIndexOf(search, at);
        if (at < 0)
            return QVariant(qlonglong(0));
        if (n + 1 == occurrence)
            return QVariant(qlonglong(at + 1));
        at += position > 0 ? 1 : -1;
        if (at < 0)
            return QVariant(qlonglong(0));
    }
}

bool isLastDayOfMonth(const QDate& d)
{
    return d.day() == d.daysInMonth();
}

/// ADD_MONTHS: the same day n months on (the fraction of n dropped), the month's last day when the
/// date is a last day or the day does not exist there; the time is kept.
QVariant fnAddMonths(const QVariantList& a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return {};
    const QDateTime dt = fromDays(toNumber(a[0]));
    // More months than Oracle's dates span leave them all the same (ORA-01841 below).
    const int months = int(std::clamp<qint64>(wholeArgument(a[1]), -12 * 15000, 12 * 15000));
    const QDate from = dt.date();
    const QDate month = QDate(from.year(), from.month(), 1).addMonths(months);
    const int day = isLastDayOfMonth(from) ? month.daysInMonth() : std::min(from.day(), month.daysInMonth());
    return checkedDays(QDateTime(QDate(month.year(), month.month(), day), dt.time()));
}

QVariant fnLastDay(const QVariantList& a)
{
    if (isNull(a[0]))
        return {};
    const QDateTime dt = fromDays(toNumber(a[0]));
    const QDate d = dt.date();
    return checkedDays(QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), dt.time()));
}

/// MONTHS_BETWEEN(d1, d2): whole months when both fall on the same day of the month or both on a
/// month's last day; otherwise the difference of days and times in months of 31 days.
QVariant fnMonthsBetween(const QVariantList& a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return {};
    const double x = toNumber(a[0]), y = toNumber(a[1]);
    const QDate dx = fromDays(x).date(), dy = fromDays(y).date();
    const double months = (dx.year() - dy.year()) * 12.0 + (dx.month() - dy.month());
    if (dx.day() == dy.day() || (isLastDayOfMonth(dx) && isLastDayOfMonth(dy)))
        return months;
    const double dayX = dx.day() + (x - std::floor(x)), dayY = dy.day() + (y - std::floor(y));
    return months + (dayX - dayY) / 31.0;
}

/// Month and day names in a language, upper case; days from Sunday.
struct DateNames {
    QStringList months, monthsShort, days, daysShort;
    int monthWidth, dayWidth;   // the longest name: MONTH and DAY pad to it
};

const DateNames& namesOf(DateLanguage language)
{
    static const DateNames portuguese{
        {QStringLiteral("JANEIRO"), QStringLiteral("FEVEREIRO"), QStringLiteral("MARÇO"), QStringLiteral("ABRIL"),
         QStringLiteral("MAIO"), QStringLiteral("JUNHO"), QStringLiteral("JULHO"), QStringLiteral("AGOSTO"),
         QStringLiteral("SETEMBRO"), QStringLiteral("OUTUBRO"), QStringLiteral("NOVEMBRO"), QStringLiteral("DEZEMBRO")},
        {QStringLiteral("JAN"), QStringLiteral("FEV"), QStringLiteral("MAR"), QStringLiteral("ABR"),
         QStringLiteral("MAI"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AGO"),
         QStringLiteral("SET"), QStringLiteral("OUT"), QStringLiteral("NOV"), QStringLiteral("DEZ")},
        {QStringLiteral("DOMINGO"), QStringLiteral("SEGUNDA-FEIRA"), QStringLiteral("TERÇA-FEIRA"),
         QStringLiteral("QUARTA-FEIRA"), QStringLiteral("QUINTA-FEIRA"), QStringLiteral("SEXTA-FEIRA"),
         QStringLiteral("SÁBADO")},
        {QStringLiteral("DOM"), QStringLiteral("SEG"), QStringLiteral("TER"), QStringLiteral("QUA"),
         QStringLiteral("QUI"), QStringLiteral("SEX"), QStringLiteral("SÁB")},
        9,
        13};
    static const DateNames english{
        {QStringLiteral("JANUARY"), QStringLiteral("FEBRUARY"), QStringLiteral("MARCH"), QStringLiteral("APRIL"),
         QStringLiteral("MAY"), QStringLiteral("JUNE"), QStringLiteral("JULY"), QStringLiteral("AUGUST"),
         QStringLiteral("SEPTEMBER"), QStringLiteral("OCTOBER"), QStringLiteral("NOVEMBER"),
         QStringLiteral("DECEMBER")},
        {QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
         QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
         QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")},
        {QStringLiteral("SUNDAY"), QStringLiteral("MONDAY"), QStringLiteral("TUESDAY"), QStringLiteral("WEDNESDAY"),
         QStringLiteral("THURSDAY"), QStringLiteral("FRIDAY"), QStringLiteral("SATURDAY")},
        {QStringLiteral("SUN"), QStringLiteral("MON"), QStringLiteral("TUE"), QStringLiteral("WED"),
         QStringLiteral("THU"), QStringLiteral("FRI"), QStringLiteral("SAT")},
        9,
        9};
    return language == DateLanguage::English ? english : portuguese;
}

/// TO_NUMBER(text, mask): the digits as the mask places them: 9 and 0 a digit, G and D the session's
/// group and decimal characters, "," and "." themselves, $ or L (R$) a currency symbol, FM, and the sign
/// as S (either end), MI (a trailing minus), PR (angle brackets) or, without them, a leading minus.
double numberWithMask(const QString& textIn, const QString& maskIn)
{
    const auto invalid = [] { return SqlError::oracle(1722, QStringLiteral("invalid number")); };
    const RegionalSettings& rs = RegionalSettings::instance();
    QString mask = maskIn.trimmed().toUpper();
    if (mask.startsWith(QLatin1String("FM")))
        mask = mask.mid(2);
    QString text = textIn.trimmed();
    bool negative = false;
    const auto sign = [&](QChar c) {
        if (c != QLatin1Char('+') && c != QLatin1Char('-'))
            throw invalid();
        negative = c == QLatin1Char('-');
    };
    if (mask.startsWith(QLatin1Char('S')) && !text.isEmpty()) {
        mask = mask.mid(1);
        sign(text[0]);
        text = text.mid(1);
    } else if (mask.endsWith(QLatin1String("MI"))) {
        mask.chop(2);
        if (text.endsWith(QLatin1Char('-'))) {
            negative = true;
            text.chop(1);
        }
    } else if (mask.endsWith(QLatin1String("PR"))) {
        mask.chop(2);
        if (text.startsWith(QLatin1Char('<')) && text.endsWith(QLatin1Char('>'))) {
            negative = true;
            text = text.mid(1, text.size() - 2);
        }
    } else if (mask.endsWith(QLatin1Char('S')) && !text.isEmpty()) {
        mask.chop(1);
        sign(text.back());
        text.chop(1);
    } else if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text = text.mid(1);
    }
    for (const auto& [element, symbol] :
         {std::pair{QLatin1Char('$'), QStringLiteral("$")}, std::pair{QLatin1Char('L'), QStringLiteral("R$")}}) {
        if (!mask.contains(element))
            continue;
        mask.remove(element);
        if (text.startsWith(symbol))
            text = text.mid(symbol.size());
        else if (text.endsWith(symbol))
            text.chop(symbol.size());
    }
    text = text.trimmed();
    const qsizetype point = std::max(mask.indexOf(QLatin1Char('D')), mask.indexOf(QLatin1Char('.')));
    const QString intMask = point < 0 ? mask : mask.left(point);
    const QString fracMask = point < 0 ? QString() : mask.mid(point + 1);
    const QChar decimal = point < 0       ? QChar()
        : mask[point] == QLatin1Char('D') ? rs.decimalSeparator()
                                          : QLatin1Char('.');
    for (const QChar c : intMask + fracMask)
        if (!QStringLiteral("90G,").contains(c) || (fracMask.contains(c) && !QStringLiteral("90").contains(c)))
            throw SqlError::oracle(1481, QStringLiteral("invalid number format model"));
    const qsizetype at = decimal.isNull() ? -1 : text.indexOf(decimal);
    const QString intText = at < 0 ? text : text.left(at);
    const QString fracText = at < 0 ? QString() : text.mid(at + 1);
    if (intText.isEmpty() && fracText.isEmpty())
        throw invalid();
    // The whole part against the mask from the right: a digit where a digit goes, a group character
    // where one goes, and no more than the mask holds.
    QString digits;
    qsizetype ti = intText.size() - 1;
    for (qsizetype mi = intMask.size() - 1; mi >= 0 && ti >= 0; --mi, --ti) {
        const QChar m = intMask[mi];
        if (m == QLatin1Char('9') || m == QLatin1Char('0')) {
            if (!intText[ti].isDigit())
                throw invalid();
            digits.prepend(intText[ti]);
        } else if (intText[ti] != (m == QLatin1Char('G') ? rs.thousandSeparator() : QLatin1Char(','))) {
            throw invalid();
        }
    }
    if (ti >= 0 || fracText.size() > fracMask.size())
        throw invalid();
    for (const QChar c : fracText)
        if (!c.isDigit())
            throw invalid();
    const double value = (QStringLiteral("0") + digits + QLatin1Char('.') + fracText + QLatin1Char('0')).toDouble();
    return negative ? -value : value;
}

QVariant fnToNumber(const QVariantList& a)
{
    if (isNull(a[0]) || (a.size() > 1 && isNull(a[1])))
        return {};
    if (a.size() > 1 && a[0].typeId() == QMetaType::QString)
        return QVariant(numberWithMask(a[0].toString(), textOf(a[1])));
    return QVariant(toNumber(a[0]));
}

/// The language of a call's NLS parameter (its third argument): the session's without one.
DateLanguage languageArgument(const QVariantList& a)
{
    if (a.size() < 3 || isNull(a[2]))
        return DateLanguage::Portuguese;
    const std::optional<DateLanguage> language = dateLanguage(textOf(a[2]));
    if (!language)
        throw SqlError::oracle(12702, QStringLiteral("invalid NLS parameter string used in SQL function"));
    return *language;
}

QVariant fnToDate(const QVariantList& a)
{
    if (isNull(a[0]))
        return {};
    if (a[0].typeId() == QMetaType::Double || a[0].typeId() == QMetaType::LongLong)
        return a[0];
    const QString mask = a.size() > 1 && !isNull(a[1]) ? textOf(a[1]) : QStringLiteral("DD/MM/YYYY HH24:MI:SS");
    return QVariant(parseOracleDate(textOf(a[0]), mask, languageArgument(a)));
}

/// TO_CHAR of a date with a mask (a number has no mask here); without one, a value's text (a date's
/// is given by ORA_DATE_TEXT, which the translator puts there).
QVariant fnToChar(const QVariantList& a)
{
    if (isNull(a[0]))
        return {};
    if (a.size() > 1 && !isNull(a[1]))
        return QVariant(formatOracleDate(toNumber(a[0]), textOf(a[1]), languageArgument(a)));
    return QVariant(textOf(a[0]));
}

// The units TRUNC and ROUND take a date to.
enum class DateUnit { Year, IsoYear, Quarter, Month, YearWeek, IsoWeek, MonthWeek, Day, WeekStart, Hour, Minute };

DateUnit dateUnit(const QString& format)
{
    static const std::pair<const char*, DateUnit> units[] = {
        {"SYYYY", DateUnit::Year},  {"YYYY", DateUnit::Year},     {"YEAR", DateUnit::Year},
        {"SYEAR", DateUnit::Year},  {"YYY", DateUnit::Year},      {"YY", DateUnit::Year},
        {"Y", DateUnit::Year},      {"IYYY", DateUnit::IsoYear},  {"IYY", DateUnit::IsoYear},
        {"IY", DateUnit::IsoYear},  {"I", DateUnit::IsoYear},     {"Q", DateUnit::Quarter},
        {"MONTH", DateUnit::Month}, {"MON", DateUnit::Month},     {"MM", DateUnit::Month},
        {"RM", DateUnit::Month},    {"WW", DateUnit::YearWeek},   {"IW", DateUnit::IsoWeek},
        {"W", DateUnit::MonthWeek}, {"DDD", DateUnit::Day},       {"DD", DateUnit::Day},
        {"J", DateUnit::Day},       {"DAY", DateUnit::WeekStart}, {"DY", DateUnit::WeekStart},
        {"D", DateUnit::WeekStart}, {"HH", DateUnit::Hour},       {"HH12", DateUnit::Hour},
        {"HH24", DateUnit::Hour},   {"MI", DateUnit::Minute},
    };
    const QString f = format.trimmed().toUpper();
    for (const auto& [name, unit] : units)
        if (f == QLatin1String(name))
            return unit;
    throw SqlError::oracle(1821, QStringLiteral("date format not recognized"));
}

/// Monday of the first week of an ISO year.
QDate isoYearStart(int year)
{
    const QDate jan4(year, 1, 4);
    return jan4.addDays(1 - jan4.dayOfWeek());
}

/// The start of the unit a date-time falls in (weeks start on Sunday, as in Brazil; ISO weeks on Monday).
QDateTime unitStart(const QDateTime& dt, DateUnit unit)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    const auto at = [](const QDate& day) { return QDateTime(day, QTime(0, 0)); };
    switch (unit) {
    case DateUnit::Year:
        return at(QDate(d.year(), 1, 1));
    case DateUnit::IsoYear: {
        int year = 0;
        d.weekNumber(&year);
        return at(isoYearStart(year));
    }
    case DateUnit::Quarter:
        return at(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1));
    case DateUnit::Month:
        return at(QDate(d.year(), d.month(), 1));
    case DateUnit::YearWeek:
        return at(QDate(d.year(), 1, 1).addDays((d.dayOfYear() - 1) / 7 * 7));
    case DateUnit::IsoWeek:
        return at(d.addDays(1 - d.dayOfWeek()));
    case DateUnit::MonthWeek:
        return at(QDate(d.year(), d.month(), 1).addDays((d.day() - 1) / 7 * 7));
    case DateUnit::Day:
        return at(d);
    case DateUnit::WeekStart:
        return at(d.addDays(-(d.dayOfWeek() % 7)));
    case DateUnit::Hour:
        return QDateTime(d, QTime(t.hour(), 0));
    case DateUnit::Minute:
        return QDateTime(d, QTime(t.hour(), t.minute()));
    }
    return dt;
}

/// The start of the next unit after the one that starts at `start`.
QDateTime nextUnitStart(const QDateTime& start, DateUnit unit)
{
    const QDate d = start.date();
    switch (unit) {
    case DateUnit::Year:
        return start.addYears(1);
    case DateUnit::IsoYear: {
        int year = 0;
        d.weekNumber(&year);
        return QDateTime(isoYearStart(year + 1), QTime(0, 0));
    }
    case DateUnit::Quarter:
        return start.addMonths(3);
    case DateUnit::Month:
        return start.addMonths(1);
    case DateUnit::YearWeek:
        return std::min(start.addDays(7), QDateTime(QDate(d.year() + 1, 1, 1), QTime(0, 0)));
    case DateUnit::MonthWeek:
        return std::min(start.addDays(7), QDateTime(QDate(d.year(), d.month(), 1).addMonths(1), QTime(0, 0)));
    case DateUnit::IsoWeek:
    case DateUnit::WeekStart:
        return start.addDays(7);
    case DateUnit::Day:
        return start.addDays(1);
    case DateUnit::Hour:
        return start.addSecs(3600);
    case DateUnit::Minute:
        return start.addSecs(60);
    }
    return start;
}

/// ROUND of a date: the year from 1 July on, the quarter from the 16th of its second month, the month
/// from the 16th; any other unit from its middle on (the day at noon, the hour at 30 minutes...).
QDateTime roundedDate(const QDateTime& dt, DateUnit unit)
{
    const QDateTime start = unitStart(dt, unit);
    const QDate d = dt.date();
    bool up = false;
    switch (unit) {
    case DateUnit::Year:
        up = d.month() >= 7;
        break;
    case DateUnit::Quarter: {
        const int inQuarter = (d.month() - 1) % 3;
        up = inQuarter == 2 || (inQuarter == 1 && d.day() >= 16);
        break;
    }
    case DateUnit::Month:
        up = d.day() >= 16;
        break;
    default: {
        const double from = toDays(start), to = toDays(nextUnitStart(start, unit));
        up = toDays(dt) - from >= (to - from) / 2;
    }
    }
    return up ? nextUnitStart(start, unit) : start;
}

QVariant fnTrunc(const QVariantList& a)
{
    if (isNull(a[0]))
        return {};
    const double d = toNumber(a[0]);
    if (a.size() > 1 && a[1].typeId() == QMetaType::QString)
        return checkedDays(unitStart(fromDays(d), dateUnit(a[1].toString())));
    const qint64 places = a.size() > 1 && !isNull(a[1]) ? wholeArgument(a[1]) : 0;
    // Beyond a double's range of exponents, the number is kept (more places than it has) or is 0.
    const int digits = int(std::clamp<qint64>(places, -400, 400));
    const double f = std::pow(10.0, digits);
    if (f == 0.0)
        return 0.0;
    if (!std::isfinite(d * f))
        return d;
    return std::trunc(d * f) / f;
}

/// ROUND of a date (ORA_ROUND_DATE, which the translator writes for it): to the day, or the unit named.
QVariant fnRoundDate(const QVariantList& a)
{
    if (isNull(a[0]) || (a.size() > 1 && isNull(a[1])))
        return {};
    const DateUnit unit = a.size() > 1 ? dateUnit(textOf(a[1])) : DateUnit::Day;
    return checkedDays(roundedDate(fromDays(toNumber(a[0])), unit));
}

/// NEXT_DAY(date, day): the first later date on that day of the week, the time kept. The day is named
/// in the session's language, in full or by its abbreviation (what follows the abbreviation is not read).
QVariant fnNextDay(const QVariantList& a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return {};
    const QDateTime dt = fromDays(toNumber(a[0]));
    const QString name = textOf(a[1]).trimmed().toUpper();
    const QStringList& days = namesOf(DateLanguage::Portuguese).daysShort;
    for (int k = 0; k < days.size(); ++k)
        if (name.startsWith(days[k])) {
            const int ahead = (k - dt.date().dayOfWeek() % 7 + 6) % 7 + 1;
            return checkedDays(dt.addDays(ahead));
        }
    throw SqlError::oracle(1846, QStringLiteral("not a valid day of the week"));
}

SqlError divisionByZero()
{
    return SqlError::oracle(1476, QStringLiteral("divisor is equal to zero"));
}

/// REMAINDER(n2, n1): n2 - n1 * N, N the whole number nearest n2 / n1 (the even one at a half).
QVariant fnRemainder(const QVariantList& a)
{
    if (isNull(a[0]) || isNull(a[1]))
        return {};
    const double n2 = toNumber(a[0]), n1 = toNumber(a[1]);
    if (n1 == 0)
        throw divisionByZero();
    return std::remainder(n2, n1);
}

QVariant fnDecode(const QVariantList& a)
{
    // DECODE(expr, search1, result1, ..., [default]); NULL matches NULL.
    if (a.size() < 3)
        throw SqlError::oracle(938, QStringLiteral("not enough arguments for function"));
    const QVariant& e = a[0];
    int i = 1;
    for (; i + 1 < a.size(); i += 2) {
        const QVariant& s = a[i];
        const bool match = (isNull(e) && isNull(s)) || (!isNull(e) && !isNull(s) && textOf(e) == textOf(s));
        if (match)
            return a[i + 1];
    }
    return i < a.size() ? a[i] : QVariant();
}

int compareValues(const QVariant& x, const QVariant& y)
{
    const bool xn = x.typeId() == QMetaType::LongLong || x.typeId() == QMetaType::Double;
    const bool yn = y.typeId() == QMetaType::LongLong || y.typeId() == QMetaType::Double;
    if (xn && yn) {
        const double dx = x.toDouble(), dy = y.toDouble();
        return dx < dy ? -1 : (dx > dy ? 1 : 0);
    }
    return QString::compare(textOf(x), textOf(y));
}

QVariant extreme(const QVariantList& a, int sign)
{
    if (a.isEmpty())
        return {};
    QVariant best = a[0];
    for (const QVariant& v : a) {
        if (isNull(v))
            return {};
        if (compareValues(v, best) * sign > 0)
            best = v;
    }
    return best;
}
QVariant fnGreatest(const QVariantList& a)
{
    return extreme(a, 1);
}
QVariant fnLeast(const QVariantList& a)
{
    return extreme(a, -1);
}

const Builtin kBuiltins[] = {
    {"NVL", 2, fnNvl, true},
    {"NVL2", 3, fnNvl2, true},
    {"LPAD", 2, fnLpad, true},
    {"LPAD", 3, fnLpad, true},
    {"RPAD", 2, fnRpad, true},
    {"RPAD", 3, fnRpad, true},
    {"UPPER", 1, fnUpper, true},
    {"LOWER", 1, fnLower, true},
    {"SUBSTR", 2, fnSubstr, true},
    {"SUBSTR", 3, fnSubstr, true},
    {"INSTR", 2, fnInstr, true},
    {"INSTR", 3, fnInstr, true},
    {"INSTR", 4, fnInstr, true},
    {"ADD_MONTHS", 2, fnAddMonths, true},
    {"LAST_DAY", 1, fnLastDay, true},
    {"MONTHS_BETWEEN", 2, fnMonthsBetween, true},
    {"REPLACE", 2, fnReplace, true},
    {"REPLACE", 3, fnReplace, true},
    {"TO_NUMBER", 1, fnToNumber, true},
    {"TO_NUMBER", 2, fnToNumber, true},
    {"TO_DATE", 1, fnToDate, true},
    {"TO_DATE", 2, fnToDate, true},
    {"TO_DATE", 3, fnToDate, true},
    {"TO_CHAR", 1, fnToChar, true},
    {"TO_CHAR", 2, fnToChar, true},
    {"TO_CHAR", 3, fnToChar, true},
    {"TRUNC", 1, fnTrunc, true},
    {"TRUNC", 2, fnTrunc, true},
    {"ORA_ROUND_DATE", 1, fnRoundDate, true},
    {"ORA_ROUND_DATE", 2, fnRoundDate, true},
    {"NEXT_DAY", 2, fnNextDay, true},
    {"REMAINDER", 2, fnRemainder, true},
    {"DECODE", -1, fnDecode, true},
    {"GREATEST", -1, fnGreatest, true},
    {"LEAST", -1, fnLeast, true},
};

/// Runs a function's body for SQLite: no exception may leave a callback of the C library, so each
/// becomes the statement's error (a failed allocation SQLite's own out-of-memory error).
template <typename Body> void guarded(sqlite3_context* ctx, Body&& body) noexcept
{
    try {
        body();
    } catch (const SqlError& e) {
        const QByteArray m = e.message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, "ORA-00600: internal error code: unknown exception in a function", -1);
    }
}

void callBuiltin(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto* b = static_cast<const Builtin*>(sqlite3_user_data(ctx));
    guarded(ctx, [&] { setResult(ctx, b->fn(argsOf(argc, argv))); });
}

struct RoutineCall {
    Connection* conn;
    Routine fn;
};

void callRoutine(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* r = static_cast<RoutineCall*>(sqlite3_user_data(ctx));
    guarded(ctx, [&] { setResult(ctx, r->fn(*r->conn, argsOf(argc, argv))); });
}

void destroyRoutine(void* p)
{
    delete static_cast<RoutineCall*>(p);
}

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    guarded(ctx, [&] { sqlite3_result_double(ctx, toDays(nowToSecond())); });
}

/// A date (day count) as the session shows it: the regional short date format.
void fnDateText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const QVariant v = fromSqliteValue(argv[0]);
        if (isNull(v) || v.typeId() == QMetaType::QString)
            setResult(ctx, v);
        else
            setResult(ctx, RegionalSettings::instance().formatDate(fromDays(v.toDouble()).date()));
    });
}

/// The divisor of a division (the translator writes a / ORA_DIVISOR(b)): a zero, or a text that reads as
/// one, is ORA-01476, where SQLite would give NULL; anything else passes as it is.
void fnDivisor(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    bool zero = (type == SQLITE_INTEGER || type == SQLITE_FLOAT) && sqlite3_value_double(v) == 0.0;
    if (type == SQLITE_TEXT) {
        bool number = false;
        const double d = fromSqliteValue(v).toString().trimmed().toDouble(&number);
        zero = number && d == 0.0;
    }
    if (zero) {
        const QByteArray m = divisionByZero().message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return;
    }
    sqlite3_result_value(ctx, v);
}

void fnUser(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* c = static_cast<Connection*>(sqlite3_user_data(ctx));
    guarded(ctx, [&] { setResult(ctx, c->userName()); });
}

void fnSequence(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool next)
{
    auto* c = static_cast<Connection*>(sqlite3_user_data(ctx));
    guarded(ctx, [&] {
        const QString name = argc > 0 ? fromSqliteValue(argv[0]).toString() : QString();
        if (next) {
            sqlite3_result_int64(ctx, c->nextVal(name));
        } else {
            const QVariant v = c->sessionValue(QStringLiteral("currval:") + name.toUpper());
            if (!v.isValid())
                throw SqlError::oracle(
                    8002, QStringLiteral("sequence %1.CURRVAL is not yet defined in this session").arg(name));
            sqlite3_result_int64(ctx, v.toLongLong());
        }
    });
}
void fnNextval(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    fnSequence(ctx, argc, argv, true);
}
void fnCurrval(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    fnSequence(ctx, argc, argv, false);
}

// Date masks ---------------------------------------------------------------------------------------

struct MaskPart {
    QString token;   // YYYY, RRRR, YY, RR, MONTH, MON, MM, DAY, DY, DD, HH24, HH12, HH, MI, SS, FM; or a literal
    QString text;   // as the mask writes it: its case decides a name's (MON, Mon, mon)
    bool literal;
};

QList<MaskPart> splitMask(const QString& mask)
{
    static const QStringList tokens = {
        QStringLiteral("YYYY"),  QStringLiteral("HH24"), QStringLiteral("HH12"), QStringLiteral("RRRR"),
        QStringLiteral("MONTH"), QStringLiteral("MON"),  QStringLiteral("DAY"),  QStringLiteral("DY"),
        QStringLiteral("YY"),    QStringLiteral("RR"),   QStringLiteral("MM"),   QStringLiteral("DD"),
        QStringLiteral("HH"),    QStringLiteral("MI"),   QStringLiteral("SS"),   QStringLiteral("FM")};
    QList<MaskPart> parts;
    const QString m = mask.toUpper();
    qsizetype i = 0;
    while (i < m.size()) {
        if (m[i] == QLatin1Char('"')) {
            // a quoted text is written as it stands
            const qsizetype end = m.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = end < 0 ? m.size() : end;
            for (qsizetype k = i + 1; k < stop; ++k)
                parts.append({QString(mask[k]), QString(mask[k]), true});
            i = stop + 1;
            continue;
        }
        bool matched = false;
        for (const QString& t : tokens) {
            if (m.mid(i, t.size()) == t) {
                parts.append({t, mask.mid(i, t.size()), false});
                i += t.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            parts.append({QString(m[i]), QString(m[i]), true});
            ++i;
        }
    }
    return parts;
}

/// A name in the case the mask writes its element: "MON" upper, "Mon" capitalised (each word), "mon" lower.
QString inMaskCase(const QString& name, const QString& element)
{
    if (element.isEmpty() || element[0].isLower())
        return name.toLower();
    if (element.size() > 1 && element[1].isLower()) {
        QString s = name.toLower();
        bool start = true;
        for (QChar& c : s) {
            if (start && c.isLetter())
                c = c.toUpper();
            start = !c.isLetter();
        }
        return s;
    }
    return name;
}

/// The index of the name of `names` that the text at i begins with (case ignored, the longest first); -1.
int nameAt(const QString& text, qsizetype i, const QStringList& full, const QStringList& shortNames, qsizetype& length)
{
    int found = -1;
    length = 0;
    for (const QStringList* names : {&full, &shortNames})
        for (int k = 0; k < names->size(); ++k) {
            const QString& n = names->at(k);
            if (n.size() > length && text.mid(i, n.size()).compare(n, Qt::CaseInsensitive) == 0) {
                found = k;
                length = n.size();
            }
        }
    return found;
}

}   // namespace

std::optional<DateLanguage> dateLanguage(const QString& nlsParameter)
{
    static const QRegularExpression setting(
        QStringLiteral("^\\s*NLS_DATE_LANGUAGE\\s*=\\s*'?\\s*([A-Z ]*[A-Z])\\s*'?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = setting.match(nlsParameter);
    if (!m.hasMatch())
        return std::nullopt;
    const QString name = m.captured(1).simplified().toUpper();
    if (name == QLatin1String("ENGLISH") || name == QLatin1String("AMERICAN"))
        return DateLanguage::English;
    if (name == QLatin1String("BRAZILIAN PORTUGUESE") || name == QLatin1String("PORTUGUESE"))
        return DateLanguage::Portuguese;
    return std::nullopt;
}

double parseOracleDate(const QString& textIn, const QString& mask, DateLanguage language)
{
    const QString text = textIn.trimmed();
    const DateNames& names = namesOf(language);
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool haveYear = false;
    qsizetype i = 0;
    const QList<MaskPart> parts = splitMask(mask);
    for (int p = 0; p < parts.size(); ++p) {
        const MaskPart& part = parts[p];
        if (part.token == QLatin1String("FM"))
            continue;
        if (part.literal) {
            if (i < text.size() && !text[i].isLetterOrNumber())
                ++i;
            else if (i < text.size() && text[i].toUpper() == part.token[0].toUpper() && part.token[0].isLetter())
                ++i;   // a letter of a quoted text
            else if (i < text.size())
                throw SqlError::oracle(1861, QStringLiteral("literal does not match format string"));
            continue;
        }
        if (i >= text.size()) {
            // Oracle accepts a text that ends before the time part of its mask.
            if (part.token.startsWith(QLatin1String("HH")) || part.token == QLatin1String("MI")
                || part.token == QLatin1String("SS"))
                break;
            throw SqlError::oracle(1861, QStringLiteral("literal does not match format string"));
        }
        if (part.token == QLatin1String("MON") || part.token == QLatin1String("MONTH")) {
            // either form of the name, whichever the mask asks for, as Oracle takes it
            qsizetype length = 0;
            const int k = nameAt(text, i, names.months, names.monthsShort, length);
            if (k < 0)
                throw SqlError::oracle(1843, QStringLiteral("not a valid month"));
            month = k + 1;
            i += length;
            continue;
        }
        if (part.token == QLatin1String("DAY") || part.token == QLatin1String("DY")) {
            qsizetype length = 0;
            if (nameAt(text, i, names.days, names.daysShort, length) < 0)
                throw SqlError::oracle(1846, QStringLiteral("not a valid day of the week"));
            i += length;
            continue;
        }
        const int maxDigits = part.token == QLatin1String("YYYY") || part.token == QLatin1String("RRRR") ? 4 : 2;
        qsizetype j = i;
        while (j < text.size() && j - i < maxDigits && text[j].isDigit())
            ++j;
        if (j == i)
            throw SqlError::oracle(1858,
                                   QStringLiteral("a non-numeric character was found where a numeric was expected"));
        const int value = text.mid(i, j - i).toInt();
        i = j;
        if (part.token == QLatin1String("DD"))
            day = value;
        else if (part.token == QLatin1String("MM"))
            month = value;
        else if (part.token == QLatin1String("YYYY") || part.token == QLatin1String("RRRR")) {
            year = value;
            haveYear = true;
        } else if (part.token == QLatin1String("YY") || part.token == QLatin1String("RR")) {
            year = value < 50 ? 2000 + value : 1900 + value;
            haveYear = true;
        } else if (part.token.startsWith(QLatin1String("HH")))
            hour = value;
        else if (part.token == QLatin1String("MI"))
            minute = value;
        else if (part.token == QLatin1String("SS"))
            second = value;
    }
    if (i < text.size())
        throw SqlError::oracle(1830, QStringLiteral("date format picture ends before converting entire input string"));
    if (!haveYear)
        year = QDate::currentDate().year();
    if (month < 1 || month > 12)
        throw SqlError::oracle(1843, QStringLiteral("not a valid month"));
    const QDate date(year, month, 1);
    if (day < 1 || day > date.daysInMonth())
        throw SqlError::oracle(1847, QStringLiteral("day of month must be between 1 and last day of month"));
    if (hour > 23 || minute > 59 || second > 59)
        throw SqlError::oracle(1850, QStringLiteral("hour must be between 0 and 23"));
    return toDays(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

QString formatOracleDate(double days, const QString& mask, DateLanguage language)
{
    // The day and the time of day a count holds, with no time zone to consult (a view that words a date
    // on every row must not ask the system's zone each time); the mask read once per text.
    const auto [d, t] = dateAndTimeOf(days);
    thread_local QString lastMask;
    thread_local QList<MaskPart> lastParts;
    if (mask != lastMask || lastParts.isEmpty()) {
        lastParts = splitMask(mask);
        lastMask = mask;
    }
    const DateNames& names = namesOf(language);
    bool fill = true;   // FM turns the padding off, and a second FM on again
    const auto number = [&fill](int v, int width) {
        return fill ? QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')) : QString::number(v);
    };
    const auto name = [&fill](const QString& n, const QString& element, int width) {
        const QString s = inMaskCase(n, element);
        return fill ? s.leftJustified(width) : s;
    };
    const int weekDay = d.dayOfWeek() % 7;   // Sunday first
    QString out;
    for (const MaskPart& part : std::as_const(lastParts)) {
        const QString& k = part.token;
        if (part.literal)
            out += part.text;
        else if (k == QLatin1String("FM"))
            fill = !fill;
        else if (k == QLatin1String("DD"))
            out += number(d.day(), 2);
        else if (k == QLatin1String("MM"))
            out += number(d.month(), 2);
        else if (k == QLatin1String("MONTH"))
            out += name(names.months[d.month() - 1], part.text, names.monthWidth);
        else if (k == QLatin1String("MON"))
            out += inMaskCase(names.monthsShort[d.month() - 1], part.text);
        else if (k == QLatin1String("DAY"))
            out += name(names.days[weekDay], part.text, names.dayWidth);
        else if (k == QLatin1String("DY"))
            out += inMaskCase(names.daysShort[weekDay], part.text);
        else if (k == QLatin1String("YYYY") || k == QLatin1String("RRRR"))
            out += number(d.year(), 4);
        else if (k == QLatin1String("YY") || k == QLatin1String("RR"))
            out += number(d.year() % 100, 2);
        else if (k == QLatin1String("HH24"))
            out += number(t.hour(), 2);
        else if (k.startsWith(QLatin1String("HH")))
            out += number((t.hour() + 11) % 12 + 1, 2);
        else if (k == QLatin1String("MI"))
            out += number(t.minute(), 2);
        else if (k == QLatin1String("SS"))
            out += number(t.second(), 2);
    }
    return out;
}

QVariant columnValue(sqlite3_stmt* stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_TEXT: {
        const int n = sqlite3_column_bytes(stmt, col);
        if (n == 0)
            return {};   // Oracle has no empty text
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)), n));
    }
    case SQLITE_BLOB: {
        const int n = sqlite3_column_bytes(stmt, col);
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, col)), n));
    }
    default:
        return {};
    }
}

void registerRoutineFunction(sqlite3* db, Connection* conn, const QString& nativeName, int argCount, const Routine& fn)
{
    auto* call = new RoutineCall{conn, fn};
    const int rc = sqlite3_create_function_v2(db, nativeName.toUtf8().constData(), argCount, SQLITE_UTF8, call,
                                              callRoutine, nullptr, nullptr, destroyRoutine);
    if (rc != SQLITE_OK)
        throw SqlError::oracle(600, QStringLiteral("internal error: cannot register %1").arg(nativeName));
}

bool isOracleBuiltin(const QString& upperName)
{
    return std::any_of(std::begin(kBuiltins), std::end(kBuiltins),
                       [&upperName](const Builtin& b) { return upperName == QLatin1String(b.name); });
}

void registerBuiltins(sqlite3* db, Connection* conn)
{
    for (const Builtin& b : kBuiltins) {
        const int flags = SQLITE_UTF8 | (b.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, b.name, b.argc, flags, const_cast<Builtin*>(&b), callBuiltin, nullptr, nullptr,
                                   nullptr);
    }
    sqlite3_create_function_v2(db, "ORA_SYSDATE", 0, SQLITE_UTF8, conn, fnSysdate, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_USER", 0, SQLITE_UTF8, conn, fnUser, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_DATE_TEXT", 1, SQLITE_UTF8, conn, fnDateText, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_DIVISOR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnDivisor, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_NEXTVAL", 1, SQLITE_UTF8, conn, fnNextval, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_CURRVAL", 1, SQLITE_UTF8, conn, fnCurrval, nullptr, nullptr, nullptr);
}

}   // namespace vorta::db
