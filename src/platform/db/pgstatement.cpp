/*
 * Runs one SQL statement on the engine's PostgreSQL connection and gives its rows and values in
 * Oracle's manner. The constructor rewrites the text and sorts out special forms; values are then
 * bound, and the first step() compiles the statement if needed, runs it and stands on the first
 * row, with later calls walking the result. Asking for columns compiles it too, without running
 * it. A compiled statement belongs to one generation of the engine's session and is compiled again
 * when that changes, or when the bound values tell other parameter types. Inside a transaction
 * each command goes out between a savepoint and its release, so that its failure leaves the
 * transaction usable.
 */
#include "pgstatement.h"

#include "oradate.h"
#include "pgerrors.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vorta::db {

using pg::headOf;
using pg::resultField;
using pg::withTooLongColumn;

namespace {

// Type OIDs of PostgreSQL's built-in types (fixed by the server's catalog).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kFloat4 = 700, kFloat8 = 701,
              kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

bool isTimeType(Oid t)
{
    return t == kTimestamp || t == kDate || t == kTimestampTz;
}
bool isIntType(Oid t)
{
    return t == kInt8 || t == kInt4 || t == kInt2;
}
bool isNumberType(Oid t)
{
    return isIntType(t) || t == kNumeric || t == kFloat4 || t == kFloat8;
}

// Whole numbers are written without point or exponent: 5.0 gives 5. The limit of 9.0e15 stays
// below 2^53, up to which a double holds each whole number exactly, so the cast to qint64 neither
// overflows nor rounds.
QByteArray numberText(double d)
{
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
        return QByteArray::number(qint64(d));
    // The shortest text that reads back as the same double: 1000.56, never 1000.5599999999999, so
    // that a numeric column stores the decimal that was meant.
    return QByteArray::number(d, 'g', QLocale::FloatingPointShortest).replace("e+", "e");
}

QByteArray timestampText(const QDateTime& dt)
{
    // The milliseconds too: the column's own precision rounds them, as a comparison keeps them.
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
}

/// Day count of a timestamp text "YYYY-MM-DD[ HH:MM:SS[.ffffff]]" as the server writes it (datestyle ISO).
std::optional<double> daysOfTimestamp(const char* s, int len)
{
    // Texts of another shape, such as "infinity" or a year of five digits, give no day count, and
    // value() then returns the text itself.
    if (len < 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    const auto num = [s](int at, int n) {
        int v = 0;
        for (int k = 0; k < n; ++k)
            v = v * 10 + (s[at + k] - '0');
        return v;
    };
    const QDate date(num(0, 4), num(5, 2), num(8, 2));
    QTime time(0, 0);
    // A text without a time part, as a DATE column gives, counts as midnight.
    if (len >= 19)
        time = QTime(num(11, 2), num(14, 2), num(17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return toDays(date, time);
}

/// Appends a value to a row of COPY's text format: \N for NULL, bytes sent in binary as \\x hex,
/// text with its backslashes, tabs and line breaks escaped.
void appendCopyField(QByteArray& out, const char* value, int length, bool binary)
{
    if (!value) {
        out += "\\N";
        return;
    }
    if (binary) {
        // Writes two backslashes and an x: COPY reads the pair as one backslash, which leaves \x
        // and the hex digits, the input form of bytea. The bytes 01 FF go out as \\x01ff.
        out += "\\\\x";
        out += QByteArray::fromRawData(value, length).toHex();
        return;
    }
    const char* const end = value + length;
    for (const char* c = value; c < end; ++c) {
        switch (*c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += *c;
        }
    }
}
}   // namespace

PgStatement::PgStatement(PgEngine& engine, const QString& nativeSql) : m_engine(engine), m_head(headOf(nativeSql))
{
    m_sql = engine.toPostgres(nativeSql, &m_argMap).toUtf8();
    // The number of server parameters, which can be below the number of ?n: a text using ?3 and
    // then ?1 has the map 2, 0, 1, so m_count is 2 while m_values keeps three places.
    m_count = 0;
    for (int k : m_argMap)
        m_count = std::max(m_count, k);
    m_values.resize(m_argMap.size());
    // Looks at the rewritten text, so the parameters found are $k and the loop below turns them
    // into places in m_values. SELECT ?2, ?1 FROM DUAL becomes $1, $2 with the map 2, 1, and
    // m_local ends as 1, 0: the first column shows the second argument.
    m_local = constantSelect(QString::fromUtf8(m_sql), &m_localColumns);
    for (int& k : m_local)
        k = int(m_argMap.indexOf(k + 1));   // $k back to the caller's ?n
    static const QStringList control = {
        QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"), QStringLiteral("ROLLBACK"), QStringLiteral("BEGIN"),
        QStringLiteral("COMMIT"),    QStringLiteral("START"),   QStringLiteral("END"),      QStringLiteral("SET")};
    m_control = control.contains(m_head);
    // INSERT INTO t (a, b, ...) VALUES ($i, $j, ...): its executions may go as one COPY.
    static const QRegularExpression plainInsert(
        QStringLiteral(
            "^\\s*INSERT\\s+INTO\\s+([\\w.\"]+)\\s*\\(([^()]*)\\)\\s*VALUES\\s*\\(([\\s$\\d,]*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = plainInsert.match(QString::fromUtf8(m_sql)); m.hasMatch()) {
        const QStringList columns = m.captured(2).split(QLatin1Char(','));
        const QStringList marks = m.captured(3).split(QLatin1Char(','));
        for (const QString& mark : marks) {
            const QString t = mark.trimmed();
            const int k = t.startsWith(QLatin1Char('$')) ? t.mid(1).toInt() : 0;
            // Stopping early leaves m_copyArgs shorter than the list of marks, and the size test
            // below then refuses COPY. VALUES ($1, 5) stops at the 5, which is no parameter.
            if (k < 1 || k > m_count)
                break;
            m_copyArgs.push_back(k - 1);
        }
        if (m_copyArgs.size() == size_t(marks.size()) && columns.size() == marks.size())
            m_copyHead = "COPY " + m.captured(1).toUtf8() + " (" + m.captured(2).simplified().toUtf8() + ") FROM STDIN";
        else
            m_copyArgs.clear();
    }
}

PgStatement::~PgStatement()
{
    // The engine's queue refers to this object, so it has to be settled while the object still
    // exists. Errors are swallowed because an exception leaving a destructor ends the program.
    if (m_engine.queuedFor(this) > 0) {
        try {
            m_engine.settle();   // its executions are read before it goes
        } catch (...) {
        }
    }
    reset();
    // Not while another statement's batch is open: its COPY or pipeline comes first (the name is
    // then left to the session's end).
    if (m_prepared && m_generation == m_engine.generation() && m_engine.isOpen() && m_engine.queuedFor(nullptr) == 0
        && PQstatus(m_engine.handle()) == CONNECTION_OK) {
        // Statements of a session go with it; one dropped earlier is deallocated on the server.
        const QByteArray sql = "DEALLOCATE " + m_name;
        try {
            PQclear(m_engine.exec(sql.constData()));
        } catch (const SqlError&) {
        }
    }
}

// The index is the caller's n of ?n, from 1. With ?3 alone in the text the map is 0, 0, 1, so 1
// and 2 answer false.
bool PgStatement::usesParam(int index) const
{
    return index >= 1 && index <= m_argMap.size() && m_argMap[index - 1] > 0;
}

// An index the statement does not have is ignored. Values stay bound from one run to the next, and
// a value bound while rows are being read reaches the server at the next run.
void PgStatement::bind(int index, const QVariant& value, ParamType type)
{
    if (index >= 1 && index <= m_values.size())
        m_values[index - 1] = {value, type};
}

void PgStatement::clearBindings()
{
    for (Bound& b : m_values)
        b = Bound{};
}

// True while there is a row to read. When the rows end the result is freed, so the next call runs
// the statement again with the values bound by then. A command without rows, such as an UPDATE,
// returns false on its first call, already executed.
bool PgStatement::step()
{
    if (!m_localColumns.isEmpty()) {
        // SELECT of values the client already has, FROM DUAL: one row, no round trip.
        m_row = m_row < 0 ? 0 : 1;
        m_changes = 0;
        if (m_row == 0)
            return true;
        m_row = -1;
        return false;
    }
    if (!m_result) {
        m_engine.attempt([this] { run(); });
        m_row = -1;
    }
    if (++m_row < PQntuples(m_result))
        return true;
    reset();
    return false;
}

void PgStatement::reset()
{
    if (m_result) {
        PQclear(m_result);
        m_result = nullptr;
    }
    m_row = -1;
}

// Although const, this and the two methods below may compile the statement on the server, and so
// can throw an SqlError.
int PgStatement::columnCount() const
{
    described();
    return int(m_columns.size());
}

QString PgStatement::columnName(int col) const
{
    described();
    return col >= 0 && col < m_columns.size() ? m_columns[col].name : QString();
}

QString PgStatement::columnDeclType(int col) const
{
    described();
    return col >= 0 && col < m_columns.size() ? m_columns[col].declType : QString();
}

// Invalid when there is no current row, when the column is out of range or for NULL. The result is
// in text format, so each type is parsed here, by the column types prepare() recorded. The raw
// pointers belong to m_result and the returned values hold copies, which stay good after reset().
QVariant PgStatement::value(int col) const
{
    if (!m_localColumns.isEmpty()) {
        if (m_row != 0 || col < 0 || col >= m_local.size())
            return {};
        const QVariant& v = m_values.value(m_local[col]).value;
        // An empty string reads as NULL here too, as it would from a row of the server.
        return v.typeId() == QMetaType::QString && v.toString().isEmpty() ? QVariant() : v;
    }
    if (!m_result || m_row < 0 || col < 0 || col >= m_columns.size() || PQgetisnull(m_result, m_row, col))
        return {};
    const char* v = PQgetvalue(m_result, m_row, col);
    const int len = PQgetlength(m_result, m_row, col);
    const Oid type = m_columns[col].type;
    if (isIntType(type))
        return QVariant(qlonglong(QByteArray::fromRawData(v, len).toLongLong()));
    if (type == kNumeric) {
        const QByteArray text = QByteArray::fromRawData(v, len);
        // Fewer than 18 characters without point or exponent fit a 64-bit integer, so 42 comes
        // back as an integer. 42.50, or a longer number, comes back as a double.
        if (!text.contains('.') && !text.contains('e') && !text.contains('E') && len < 18)
            return QVariant(qlonglong(text.toLongLong()));
        return QVariant(text.toDouble());
    }
    if (type == kFloat8 || type == kFloat4)
        return QVariant(QByteArray::fromRawData(v, len).toDouble());
    if (isTimeType(type)) {
        if (const auto days = daysOfTimestamp(v, len))
            return QVariant(*days);
        return QVariant(QString::fromUtf8(v, len));
    }
    if (type == kBool)
        return QVariant(qlonglong(v[0] == 't' ? 1 : 0));
    if (type == kBytea) {
        if (len >= 2 && v[0] == '\\' && v[1] == 'x')
            return QVariant(QByteArray::fromHex(QByteArray::fromRawData(v + 2, len - 2)));
        // The older escape format of bytea. libpq allocates the buffer, so it is copied and then
        // freed with PQfreemem.
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
        QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(n));
        PQfreemem(raw);
        return QVariant(bytes);
    }
    if (len == 0)
        return {};   // Oracle has no empty text
    return QVariant(QString::fromUtf8(v, len));
}

// The type given to bind() decides first, and the value's own type where that one says nothing
// definite. A string bound as Float is therefore numeric, while the same string bound as String is
// text.
Oid PgStatement::typeOfValue(const Bound& b)
{
    switch (b.type) {
    case ParamType::Float:
        return kNumeric;
    case ParamType::Integer:
        return kInt8;
    case ParamType::DateTime:
        return kTimestamp;
    case ParamType::Blob:
        return kBytea;
    case ParamType::String:
    case ParamType::Memo:
        // Bytes bound as text are the text's UTF-8, as the SQLite engine binds them.
        if (b.value.typeId() == QMetaType::QByteArray)
            return kText;
        break;
    default:
        break;
    }
    switch (b.value.typeId()) {
    case QMetaType::Double:
        return kNumeric;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return kInt8;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return kTimestamp;
    case QMetaType::QByteArray:
        return kBytea;
    default:
        return kText;
    }
}

// The value as it is sent to a parameter of the server's type; no value means NULL. The target
// type matters where Oracle's habits mix dates and numbers: a number for a time parameter is read
// as a day count and written as a timestamp, and a date for a numeric parameter is written as its
// day count.
std::optional<QByteArray> PgStatement::textFor(const Bound& b, Oid type)
{
    const QVariant& v = b.value;
    if (!v.isValid() || (v.typeId() != QMetaType::QString && v.isNull()))
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString s = v.toString();
        if (s.isEmpty())
            return std::nullopt;   // Oracle stores '' as NULL
        // " 12.50 " goes out as 12.5. Text that does not parse, such as "12,5", goes as it stands,
        // and the server judges it.
        if (isNumberType(type) && b.type == ParamType::Float) {
            bool ok = false;
            const double d = s.trimmed().toDouble(&ok);
            if (ok)
                return numberText(d);
        }
        return s.toUtf8();
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (isTimeType(type))
            return timestampText(fromDays(d));
        return numberText(d);
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        if (isTimeType(type))
            return timestampText(fromDays(double(v.toLongLong())));
        return QByteArray::number(v.toLongLong());
    case QMetaType::Bool:
        if (type == kBool)
            return QByteArray(v.toBool() ? "t" : "f");
        return QByteArray(v.toBool() ? "1" : "0");
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        if (isNumberType(type))
            return numberText(toDays(dt));
        return timestampText(dt);
    }
    case QMetaType::QByteArray:
        // Empty bytes bound as a blob are not NULL: they go on as an empty value.
        if ((b.type == ParamType::String || b.type == ParamType::Memo) && v.toByteArray().isEmpty())
            return std::nullopt;   // empty text is NULL
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

// Recognizes a SELECT from DUAL whose items are nothing but parameters, each with an optional
// name, and returns their numbers from 0. SELECT $1 AS a, $2 "b" FROM DUAL gives 0, 1 and the
// names A and b. One item of another kind refuses the whole statement, which then goes to the
// server.
QList<int> PgStatement::constantSelect(const QString& sql, QStringList* names)
{
    static const QRegularExpression whole(QStringLiteral("^\\s*SELECT\\s+(.+?)\\s+FROM\\s+DUAL\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression item(QStringLiteral("^\\s*\\$(\\d+)(?:\\s+(?:AS\\s+)?(\\w+|\"[^\"]+\"))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QList<int> params;
    const auto m = whole.match(sql);
    if (!m.hasMatch())
        return {};
    for (const QString& part : m.captured(1).split(QLatin1Char(','))) {
        const auto i = item.match(part);
        if (!i.hasMatch()) {
            // The names must go as well: the other methods take a non-empty m_localColumns as the
            // sign that the statement is answered here.
            names->clear();
            return {};
        }
        params << i.captured(1).toInt() - 1;
        QString name = i.captured(2);
        if (name.startsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        else
            name = name.isEmpty() ? QStringLiteral("?COLUMN?") : name.toUpper();
        names->append(name);
    }
    return params;
}

// Fills m_columns the first time it is needed. The const_cast lets the const getters do this late.
// A statement answered locally gets its names without asking the server, with type 0 and no
// declared type.
void PgStatement::described() const
{
    if (!m_localColumns.isEmpty() && m_columns.isEmpty()) {
        for (const QString& name : m_localColumns)
            const_cast<PgStatement*>(this)->m_columns.push_back({name, QString(), 0});
        return;
    }
    auto* self = const_cast<PgStatement*>(this);
    self->forgetIfStale();
    if (!m_prepared)
        m_engine.attempt([self] {
            self->forgetIfStale();
            self->prepare();
        });
}

// Just the mark is dropped, with no DEALLOCATE: the name belonged to a session that is gone.
void PgStatement::forgetIfStale()
{
    if (m_prepared && m_generation != m_engine.generation())
        m_prepared = false;
}

// Compiles under a new name and then has the statement described, which yields the parameter types
// for execution() and the columns for value(). A failed attempt creates no statement on the
// server, so the further attempts below can use the same name. Throws an SqlError when none
// succeeds.
void PgStatement::prepare()
{
    m_engine.settle();
    m_name = m_engine.nextStatementName().toLatin1();
    // The statement tells each parameter's type, except for a date: Oracle's date arithmetic
    // (:D + 0.99999) would make it a number, so a date value says it is a timestamp. So do bytes.
    m_told = toldTypes();
    const std::vector<Oid> told = m_told;
    PGresult* res = guarded(
        [&] { return PQsendPrepare(m_engine.handle(), m_name.constData(), m_sql.constData(), m_count, told.data()); });
    const QString state = resultField(res, PG_DIAG_SQLSTATE);
    if (PQresultStatus(res) != PGRES_COMMAND_OK
        && (state == QLatin1String("42P18") || state == QLatin1String("42725"))) {
        // The statement does not tell a parameter's type (SELECT ?1, NVL(?1, ?2)): the values do.
        PQclear(res);
        std::vector<Oid> types(size_t(m_count), kText);
        // A parameter used several times has one entry in the map, so its type is set once.
        for (int n = 0; n < m_argMap.size(); ++n)
            if (m_argMap[n] > 0)
                types[size_t(m_argMap[n] - 1)] = typeOfValue(m_values[n]);
        res = guarded([&] {
            return PQsendPrepare(m_engine.handle(), m_name.constData(), m_sql.constData(), m_count, types.data());
        });
    } else if (PQresultStatus(res) != PGRES_COMMAND_OK && state == QLatin1String("42883")
               && !std::any_of(told.begin(), told.end(), [](Oid t) { return t != 0; })) {
        // Described before any value came (a data set reading its columns): a parameter in date
        // arithmetic (:DATA_FINAL + 0.99999) reads as a number and the comparison with the date
        // fails. As Oracle's DATE + n, such a parameter is taken for a date; its first values then
        // tell for good.
        static const QRegularExpression arithmetic(QStringLiteral("\\$(\\d+)\\s*[-+]\\s*[0-9.]"));
        // For "D < $2 + 0.99999" the pattern captures 2, and the second entry becomes a timestamp.
        // "$1 + $2" does not match, since a digit or a point must follow the sign.
        std::vector<Oid> dated = told;
        auto it = arithmetic.globalMatch(QString::fromUtf8(m_sql));
        while (it.hasNext()) {
            const int k = it.next().captured(1).toInt() - 1;
            if (k >= 0 && size_t(k) < dated.size())
                dated[size_t(k)] = kTimestamp;
        }
        if (dated != told) {
            PGresult* again = guarded([&] {
                return PQsendPrepare(m_engine.handle(), m_name.constData(), m_sql.constData(), m_count, dated.data());
            });
            if (PQresultStatus(again) == PGRES_COMMAND_OK) {
                PQclear(res);
                res = again;
                // toldTypes() repeats this guess for values still null, so running with nulls does
                // not compile again. If the second attempt fails, the first error is kept, as it
                // concerns the statement as it was written.
                m_told = dated;
            } else {
                PQclear(again);
            }
        }
    }
    if (PQresultStatus(res) != PGRES_COMMAND_OK) {
        const SqlError err = m_engine.errorOf(res, m_head);
        PQclear(res);
        throw err;
    }
    PQclear(res);
    PGresult* desc = m_engine.describePrepared(m_name.constData());
    if (PQresultStatus(desc) != PGRES_COMMAND_OK) {
        const SqlError err = m_engine.errorOf(desc, m_head);
        PQclear(desc);
        throw err;
    }
    m_types.resize(PQnparams(desc));
    for (int k = 0; k < m_types.size(); ++k)
        m_types[k] = PQparamtype(desc, k);
    m_columns.clear();
    for (int c = 0; c < PQnfields(desc); ++c) {
        Column col;
        col.name = QString::fromUtf8(PQfname(desc, c));
        // order_id is shown as ORDER_ID. A name with an upper-case letter must have been quoted,
        // so Total stays as it is.
        if (col.name == col.name.toLower())
            col.name = col.name.toUpper();   // an unquoted name, as Oracle gives it
        col.type = PQftype(desc, c);
        // Columns computed by an expression come from no table and keep an empty declared type.
        if (PQftable(desc, c) != InvalidOid)
            col.declType = declaredType(col.type, PQfmod(desc, c));
        m_columns.push_back(col);
    }
    PQclear(desc);
    // Set last, so that an exception above leaves the statement marked as not compiled.
    m_prepared = true;
    m_generation = m_engine.generation();
}

QString PgStatement::declaredType(Oid type, int mod)
{
    if (isTimeType(type))
        return QStringLiteral("DATE");
    if (type == kNumeric) {
        if (mod < 4)
            return QStringLiteral("NUMBER");
        // PostgreSQL packs precision and scale into one number and adds 4. NUMERIC(10,2) comes as
        // 10 * 65536 + 2 + 4 = 655366: less 4, the upper half gives 10 and the lower 2. For the
        // character types the number is the length plus 4, so VARCHAR(30) comes as 34.
        const int precision = ((mod - 4) >> 16) & 0xffff, scale = (mod - 4) & 0xffff;
        return scale ? QStringLiteral("NUMBER(%1,%2)").arg(precision).arg(scale)
                     : QStringLiteral("NUMBER(%1)").arg(precision);
    }
    if (isNumberType(type))
        return QStringLiteral("NUMBER");
    if (type == kVarchar)
        return mod >= 4 ? QStringLiteral("VARCHAR2(%1)").arg(mod - 4) : QStringLiteral("VARCHAR2");
    if (type == kBpchar)
        return QStringLiteral("CHAR(%1)").arg(mod - 4);
    if (type == kText)
        return QStringLiteral("CLOB");
    if (type == kBytea)
        return QStringLiteral("BLOB");
    return {};
}

// Sends one command through the given function and returns its result, which the caller must
// clear. Failures to send also come back as a result, with an error status, so callers test the
// status and not for null; errors thrown while reading pass through. In a transaction, savepoint,
// command and release travel as one pipeline, which saves round trips.
template <typename Send> PGresult* PgStatement::guarded(Send send)
{
    pg_conn* pg = m_engine.handle();
    // Transaction control is not wrapped: releasing the statement's savepoint would release the
    // savepoint it makes.
    const bool inTxn = m_engine.inTransaction() && !m_control;
    if (!inTxn) {
        if (!send())
            return PQmakeEmptyPGresult(pg, PGRES_FATAL_ERROR);
        return m_engine.lastResult();
    }
    if (!PQenterPipelineMode(pg))
        return PQmakeEmptyPGresult(pg, PGRES_FATAL_ERROR);
    // The order matters: the reading loop tells the answers apart by position, 0 for the
    // savepoint, 1 for the command and 2 for the release. A call that fails stops the chain, and
    // the loop is then skipped.
    const bool sent = PQsendQueryParams(pg, "SAVEPOINT vorta_statement", 0, nullptr, nullptr, nullptr, nullptr, 0)
        && send()
        && PQsendQueryParams(pg, "RELEASE SAVEPOINT vorta_statement", 0, nullptr, nullptr, nullptr, nullptr, 0)
        && PQpipelineSync(pg);
    PGresult* results[3] = {nullptr, nullptr, nullptr};
    int query = 0;
    bool synced = false;
    while (sent && !synced) {
        PGresult* r = nullptr;
        try {
            r = m_engine.nextResult();
        } catch (...) {
            for (PGresult* kept : results)
                PQclear(kept);
            throw;
        }
        if (!r) {
            ++query;   // the end of one command's results
            // A lost connection may never deliver the sync, so waiting for it would not end.
            if (PQstatus(pg) != CONNECTION_OK)
                break;
            continue;
        }
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            synced = true;
        } else if (query < 3 && !results[query]) {
            results[query] = r;
        } else {
            PQclear(r);
        }
    }
    PQexitPipelineMode(pg);
    PGresult* mine = results[1] ? results[1] : PQmakeEmptyPGresult(pg, PGRES_FATAL_ERROR);
    // A command that fails also keeps the release from running, so the savepoint is still there to
    // roll back to. The test accepts both good statuses, since a command may or may not return
    // rows.
    const bool failed = !sent || !synced || !results[0] || PQresultStatus(results[0]) != PGRES_COMMAND_OK
        || (PQresultStatus(mine) != PGRES_COMMAND_OK && PQresultStatus(mine) != PGRES_TUPLES_OK);
    PQclear(results[0]);
    PQclear(results[2]);
    // Outside the pipeline again, this undoes the command and removes the savepoint. The command's
    // own result is still returned, so the caller sees the original error.
    if (failed && PQstatus(pg) == CONNECTION_OK) {
        try {
            PQclear(m_engine.exec("ROLLBACK TO SAVEPOINT vorta_statement; RELEASE SAVEPOINT vorta_statement"));
        } catch (...) {
            PQclear(mine);
            throw;
        }
    }
    return mine;
}

// One type for each $k, where 0 leaves the choice to the server; timestamps and bytes are the
// types told. run() and queue() compare the answer with m_told to see whether the compiled
// statement still fits.
std::vector<Oid> PgStatement::toldTypes() const
{
    std::vector<Oid> told(size_t(m_count), 0);
    for (int n = 0; n < m_argMap.size(); ++n) {
        const int k = m_argMap[n] - 1;
        if (k < 0)
            continue;
        const Bound& b = m_values[n];
        if (!b.value.isValid() || (b.value.typeId() != QMetaType::QString && b.value.isNull())) {
            // A null says nothing about its type, so the earlier answer stands: a date parameter
            // that is null in one run does not force a new compilation.
            told[size_t(k)] = size_t(k) < m_told.size() ? m_told[size_t(k)] : 0;
            continue;
        }
        const Oid t = typeOfValue(b);
        if (t == kTimestamp || t == kBytea)
            told[size_t(k)] = t;
    }
    return told;
}

// Collects the bound values in the arrays libpq expects, ordered by $k. It needs the parameter
// types from prepare(), because they decide how a value is written. Entries not filled keep a null
// pointer, which libpq sends as NULL.
Execution PgStatement::execution() const
{
    const auto count = size_t(m_count);
    Execution e{std::vector<QByteArray>(count), std::vector<const char*>(count, nullptr), std::vector<int>(count, 0),
                std::vector<int>(count, 0)};
    for (int n = 0; n < m_argMap.size(); ++n) {
        const int k = m_argMap[n] - 1;
        if (k < 0)
            continue;
        const Oid type = k < m_types.size() ? m_types[k] : 0;
        const auto text = textFor(m_values[n], type);
        if (!text)
            continue;
        e.texts[size_t(k)] = *text;
        e.lengths[size_t(k)] = int(e.texts[size_t(k)].size());
        // Bytes go in binary, as they are; the other values go as text.
        e.formats[size_t(k)] = type == kBytea ? 1 : 0;
    }
    // The pointers lead into e.texts, which must stay alive and unchanged while they are used. The
    // isNull() test tells an empty blob, which gets a pointer and length 0, from a NULL.
    for (size_t k = 0; k < count; ++k)
        if (e.lengths[k] || !e.texts[k].isNull())
            e.values[k] = e.texts[k].constData();
    return e;
}

// Returns 0 when nothing could be sent, which guarded() relies on. The last argument asks for
// results as text, the format value() parses.
int PgStatement::send(const Execution& e) const
{
    return PQsendQueryPrepared(m_engine.handle(), m_name.constData(), m_count, e.values.data(), e.lengths.data(),
                               e.formats.data(), 0);
}

// Hands an execution to the engine's batch where that is possible. Outside a transaction, for
// transaction control and for a SELECT answered locally it runs at once instead, and rows it
// returns are read and dropped.
void PgStatement::queue()
{
    if (!m_engine.inTransaction() || m_control || !m_localColumns.isEmpty()) {
        while (step()) { }
        return;
    }
    forgetIfStale();
    if (!m_prepared || toldTypes() != m_told) {
        // Compiled (again) outside the batch: the first execution runs on its own.
        while (step()) { }
        return;
    }
    m_engine.attempt([this] {
        if (PQstatus(m_engine.handle()) != CONNECTION_OK)
            throw m_engine.errorOf(nullptr, m_head);
        m_engine.enqueue(this);
    });
}

void PgStatement::flushQueue()
{
    m_engine.attempt([this] { m_engine.settle(); });
}

// Writes the values in the order of the column list, following m_copyArgs. VALUES (?1, ?1, ?2) has
// become $1, $1, $2, so m_copyArgs is 0, 0, 1 and the first value is written twice.
void PgStatement::appendCopyRow(QByteArray& out, const Execution& e) const
{
    for (size_t i = 0; i < m_copyArgs.size(); ++i) {
        if (i)
            out += '\t';
        const auto k = size_t(m_copyArgs[i]);
        appendCopyField(out, e.values[k], e.lengths[k], e.formats[k] == 1);
    }
    out += '\n';
}

// One execution on the server, leaving the result for step() to walk. Queued executions are
// settled first, so they keep their place before this one.
void PgStatement::run()
{
    if (PQstatus(m_engine.handle()) != CONNECTION_OK)
        throw m_engine.errorOf(nullptr, m_head);
    m_engine.settle();
    forgetIfStale();
    if (m_prepared && toldTypes() != m_told) {
        // First run with nulls, now a date (:DATA_FINAL + 0.99999): compiled again, as a date.
        const QByteArray sql = "DEALLOCATE " + m_name;
        // prepare() takes a new name, so without this the old statement would stay on the server
        // until the session ends.
        PQclear(m_engine.exec(sql.constData()));
        m_prepared = false;
    }
    if (!m_prepared)
        prepare();
    m_engine.syncSession();
    // Built after prepare(), which may just have changed the parameter types the values are
    // written for.
    const Execution e = execution();
    PGresult* res = guarded([&] { return send(e); });
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        SqlError err = m_engine.errorOf(res, m_head);
        PQclear(res);
        m_engine.forgetSessionSettings();   // a rollback to a savepoint may have undone them
        // By now guarded() has rolled back to the savepoint, so the session can be asked about the
        // table's columns even inside a transaction.
        if (err.oraCode() == 12899)
            err = withTooLongColumn(m_engine, m_sql, err);
        throw err;
    }
    // PQcmdTuples gives an empty text for commands that count no rows, which reads as 0.
    m_changes = QByteArray(PQcmdTuples(res)).toLongLong();
    // m_result owns the result from here on, until reset() clears it.
    m_result = res;
}

}   // namespace vorta::db
