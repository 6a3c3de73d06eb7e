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

QVariant fnToNumber(const QVariantList& a)
{
    if (isNull(a[0]))
        return {};
    return QVariant(toNumber(a[0]));
}

QVariant fnToDate(const QVariantList& a)
{
    if (isNull(a[0]))
        return {};
    if (a[0].typeId() == QMetaType::Double || a[0].typeId() == QMetaType::LongLong)
        return a[0];
    const QString mask = a.size() > 1 && !isNull(a[1]) ? textOf(a[1]) : QStringLiteral("DD/MM/YYYY HH24:MI:SS");
    return QVariant(parseOracleDate(textOf(a[0]), mask));
}

QVariant fnToChar(const QVariantList& a)
{
    if (isNull(a[0]))
        return {};
    if (a.size() > 1 && !isNull(a[1]))
        return QVariant(formatOracleDate(toNumber(a[0]), textOf(a[1])));
    return QVariant(textOf(a[0]));
}

QVariant fnTrunc(const QVariantList& a)
{
    if (isNull(a[0]))
        return {};
    const double d = toNumber(a[0]);
    if (a.size() > 1 && a[1].typeId() == QMetaType::QString) {
        const QString fmt = a[1].toString().toUpper();
        const QDate date = fromDays(d).date();
        if (fmt == QLatin1String("MM") || fmt == QLatin1String("MONTH"))
            return toDays(QDateTime(QDate(date.year(), date.month(), 1), QTime(0, 0)));
        if (fmt == QLatin1String("YYYY") || fmt == QLatin1String("YEAR") || fmt == QLatin1String("Y"))
            return toDays(QDateTime(QDate(date.year(), 1, 1), QTime(0, 0)));
        return std::floor(d);
    }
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
    {"TO_DATE", 1, fnToDate, true},
    {"TO_DATE", 2, fnToDate, true},
    {"TO_CHAR", 1, fnToChar, true},
    {"TO_CHAR", 2, fnToChar, true},
    {"TRUNC", 1, fnTrunc, true},
    {"TRUNC", 2, fnTrunc, true},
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
    QString token;   // DD, MM, YYYY, YY, RR, HH24, HH, HH12, MI, SS, or a literal separator
    bool literal;
};

QList<MaskPart> splitMask(const QString& mask)
{
    static const QStringList tokens = {QStringLiteral("YYYY"), QStringLiteral("HH24"), QStringLiteral("HH12"),
                                       QStringLiteral("RRRR"), QStringLiteral("YY"),   QStringLiteral("RR"),
                                       QStringLiteral("MM"),   QStringLiteral("DD"),   QStringLiteral("HH"),
                                       QStringLiteral("MI"),   QStringLiteral("SS")};
    QList<MaskPart> parts;
    const QString m = mask.toUpper();
    int i = 0;
    while (i < m.size()) {
        bool matched = false;
        for (const QString& t : tokens) {
            if (m.mid(i, t.size()) == t) {
                parts.append({t, false});
                i += int(t.size());
                matched = true;
                break;
            }
        }
        if (!matched) {
            parts.append({QString(m[i]), true});
            ++i;
        }
    }
    return parts;
}

}   // namespace

double parseOracleDate(const QString& textIn, const QString& mask)
{
    const QString text = textIn.trimmed();
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool haveYear = false;
    int i = 0;
    const QList<MaskPart> parts = splitMask(mask);
    for (int p = 0; p < parts.size(); ++p) {
        const MaskPart& part = parts[p];
        if (part.literal) {
            if (i < text.size() && !text[i].isLetterOrNumber())
                ++i;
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
        const int maxDigits = part.token == QLatin1String("YYYY") || part.token == QLatin1String("RRRR") ? 4 : 2;
        int j = i;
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

QString formatOracleDate(double days, const QString& mask)
{
    // A date is the day and the time of day it holds, with no time zone to consult (a view that words
    // a date on every row must not ask the system's zone each time); the mask read once per text.
    const auto [date, time] = dateAndTimeOf(days);
    thread_local QString lastMask;
    thread_local QList<MaskPart> lastParts;
    if (mask != lastMask || lastParts.isEmpty()) {
        lastParts = splitMask(mask);
        lastMask = mask;
    }
    QString out;
    const auto two = [&out](int n) {
        out += QLatin1Char(char('0' + n / 10 % 10));
        out += QLatin1Char(char('0' + n % 10));
    };
    for (const MaskPart& part : std::as_const(lastParts)) {
        if (part.literal)
            out += part.token;
        else if (part.token == QLatin1String("DD"))
            two(date.day());
        else if (part.token == QLatin1String("MM"))
            two(date.month());
        else if (part.token == QLatin1String("YYYY") || part.token == QLatin1String("RRRR"))
            out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        else if (part.token == QLatin1String("YY") || part.token == QLatin1String("RR"))
            out += QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
        else if (part.token == QLatin1String("HH24"))
            two(time.hour());
        else if (part.token.startsWith(QLatin1String("HH")))
            two((time.hour() + 11) % 12 + 1);
        else if (part.token == QLatin1String("MI"))
            two(time.minute());
        else if (part.token == QLatin1String("SS"))
            two(time.second());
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
    sqlite3_create_function_v2(db, "ORA_NEXTVAL", 1, SQLITE_UTF8, conn, fnNextval, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_CURRVAL", 1, SQLITE_UTF8, conn, fnCurrval, nullptr, nullptr, nullptr);
}

}   // namespace vorta::db
