#include "pgengine.h"

#include "connectiontarget.h"

#include "oradate.h"
#include "regionalsettings.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <libpq-fe.h>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace vorta::db {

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

QString headOf(const QString& sql)
{
    return sql.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper();
}

QString resultField(const PGresult* res, int field)
{
    const char* v = res ? PQresultErrorField(res, field) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

/// The server's "value too long for type character varying(n)" names no column, and ORA-12899 does. The
/// column is the one of the statement's table (INSERT INTO t, UPDATE t) with that limit, or, when the table
/// has several, the only one of them the statement names. Asked after the statement was undone; the error
/// stays as it is when the session cannot ask or the column cannot be told.
SqlError withTooLongColumn(PgEngine& engine, const QByteArray& sql, const SqlError& error)
{
    static const QRegularExpression limit(QStringLiteral("\\(maximum: (\\d+)\\)"));
    static const QRegularExpression target(
        QStringLiteral("^\\s*(?:INSERT\\s+INTO|UPDATE)\\s+((?:\"[^\"]+\"|[\\w$#]+)(?:\\.(?:\"[^\"]+\"|[\\w$#]+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto max = limit.match(error.message());
    const QString text = QString::fromUtf8(sql);
    const auto table = target.match(text);
    pg_conn* pg = engine.handle();
    if (!max.hasMatch() || !table.hasMatch()
        || (PQtransactionStatus(pg) != PQTRANS_IDLE && PQtransactionStatus(pg) != PQTRANS_INTRANS))
        return error;
    const QByteArray name = table.captured(1).toUtf8(), typmod = QByteArray::number(max.captured(1).toInt() + 4);
    const char* values[2] = {name.constData(), typmod.constData()};
    PGresult* res = engine.execParams(
        "SELECT n.nspname, c.relname, a.attname FROM pg_catalog.pg_attribute a "
        "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE a.attrelid = pg_catalog.to_regclass($1::pg_catalog.text) AND a.atttypid = 1043 "
        "AND a.atttypmod = $2::pg_catalog.int4 AND a.attnum > 0 AND NOT a.attisdropped",
        2, values);
    QStringList columns, named;
    QString schema, relation;
    if (PQresultStatus(res) == PGRES_TUPLES_OK) {
        for (int r = 0; r < PQntuples(res); ++r) {
            schema = QString::fromUtf8(PQgetvalue(res, r, 0)).toUpper();
            relation = QString::fromUtf8(PQgetvalue(res, r, 1));
            const QString column = QString::fromUtf8(PQgetvalue(res, r, 2)).toUpper();
            columns << column;
            if (text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(column)),
                                                 QRegularExpression::CaseInsensitiveOption)))
                named << column;
        }
    }
    PQclear(res);
    const QString column = columns.size() == 1 ? columns.front() : named.size() == 1 ? named.front() : QString();
    if (column.isEmpty())
        return error;
    // A session table keeps its Oracle name whole ("S.T" in pg_temp).
    if (relation.contains(QLatin1Char('.')))
        schema = relation.section(QLatin1Char('.'), 0, 0);
    relation = relation.section(QLatin1Char('.'), -1).toUpper();
    return SqlError::oracle(12899,
                            QStringLiteral("value too large for column \"%1\".\"%2\".\"%3\" (maximum: %4)")
                                .arg(schema, relation, column, max.captured(1)));
}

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
    if (len >= 19)
        time = QTime(num(11, 2), num(14, 2), num(17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return toDays(date, time);
}

}   // namespace

// ---------------------------------------------------------------------------------------------------
// Statements

/// One execution's values as the server reads them.
struct Execution {
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

class PgStatement;

/// Executions sent together in one pipeline under one savepoint, their results read when the batch
/// is settled (before anything else goes to the server, or when it is full).
struct PgBatchEntry {
    PgStatement* statement;
    Execution execution;
};

struct PgBatch {
    using Entry = PgBatchEntry;
    std::vector<Entry> entries;
    QHash<const void*, int> counts;   // entries per statement (asked after every line of an import)
    // A batch of one plain insert goes as one COPY instead: its rows, in COPY's text format, are
    // streamed as they come.
    const PgStatement* copying = nullptr;
    QByteArray copyData;
};

/// Appends a value to a row of COPY's text format: \N for NULL, bytes sent in binary as \\x hex,
/// text with its backslashes, tabs and line breaks escaped.
static void appendCopyField(QByteArray& out, const char* value, int length, bool binary)
{
    if (!value) {
        out += "\\N";
        return;
    }
    if (binary) {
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

class PgStatement final : public NativeStatement {
public:
    PgStatement(PgEngine& engine, const QString& nativeSql) : m_engine(engine), m_head(headOf(nativeSql))
    {
        m_sql = engine.toPostgres(nativeSql, &m_argMap).toUtf8();
        m_count = 0;
        for (int k : m_argMap)
            m_count = std::max(m_count, k);
        m_values.resize(m_argMap.size());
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
                if (k < 1 || k > m_count)
                    break;
                m_copyArgs.push_back(k - 1);
            }
            if (m_copyArgs.size() == size_t(marks.size()) && columns.size() == marks.size())
                m_copyHead = "COPY " + m.captured(1).toUtf8() + " (" + m.captured(2).simplified().toUtf8()
                    + ") FROM STDIN";
            else
                m_copyArgs.clear();
        }
    }
    ~PgStatement() override
    {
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

    int paramCount() const override { return int(m_argMap.size()); }
    bool usesParam(int index) const override
    {
        return index >= 1 && index <= m_argMap.size() && m_argMap[index - 1] > 0;
    }
    void bind(int index, const QVariant& value, ParamType type) override
    {
        if (index >= 1 && index <= m_values.size())
            m_values[index - 1] = {value, type};
    }
    void clearBindings() override
    {
        for (Bound& b : m_values)
            b = Bound{};
    }
    bool step() override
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
    void reset() override
    {
        if (m_result) {
            PQclear(m_result);
            m_result = nullptr;
        }
        m_row = -1;
    }
    qint64 changes() const override { return m_changes; }
    // The server describes the columns when it compiles, at the first run or when they are asked first.
    int columnCount() const override
    {
        described();
        return int(m_columns.size());
    }
    QString columnName(int col) const override
    {
        described();
        return col >= 0 && col < m_columns.size() ? m_columns[col].name : QString();
    }
    QString columnDeclType(int col) const override
    {
        described();
        return col >= 0 && col < m_columns.size() ? m_columns[col].declType : QString();
    }
    QVariant value(int col) const override
    {
        if (!m_localColumns.isEmpty()) {
            if (m_row != 0 || col < 0 || col >= m_local.size())
                return {};
            const QVariant& v = m_values.value(m_local[col]).value;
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

private:
    struct Bound {
        QVariant value;
        ParamType type = ParamType::Unknown;
    };
    struct Column {
        QString name;
        QString declType;
        Oid type = 0;
    };

    /// What a value tells of its type when the server cannot tell from the statement.
    static Oid typeOfValue(const Bound& b)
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

    /// The text of a value for a parameter of that type, or nullopt for NULL.
    static std::optional<QByteArray> textFor(const Bound& b, Oid type)
    {
        const QVariant& v = b.value;
        if (!v.isValid() || (v.typeId() != QMetaType::QString && v.isNull()))
            return std::nullopt;
        switch (v.typeId()) {
        case QMetaType::QString: {
            const QString s = v.toString();
            if (s.isEmpty())
                return std::nullopt;   // Oracle stores '' as NULL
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
            if ((b.type == ParamType::String || b.type == ParamType::Memo) && v.toByteArray().isEmpty())
                return std::nullopt;   // empty text is NULL
            return v.toByteArray();
        default:
            return v.toString().toUtf8();
        }
    }

    /// SELECT ?a [alias], ?b [alias] FROM DUAL: the parameters' indexes (0-based) and the column names.
    static QList<int> constantSelect(const QString& sql, QStringList* names)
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

    void described() const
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

    /// A statement prepared in a server session that is gone is prepared again in the new one.
    void forgetIfStale()
    {
        if (m_prepared && m_generation != m_engine.generation())
            m_prepared = false;
    }

    void prepare()
    {
        m_engine.settle();
        m_name = m_engine.nextStatementName().toLatin1();
        // The statement tells each parameter's type, except for a date: Oracle's date arithmetic
        // (:D + 0.99999) would make it a number, so a date value says it is a timestamp. So do bytes.
        m_told = toldTypes();
        const std::vector<Oid> told = m_told;
        PGresult* res = guarded([&] {
            return PQsendPrepare(m_engine.handle(), m_name.constData(), m_sql.constData(), m_count, told.data());
        });
        const QString state = resultField(res, PG_DIAG_SQLSTATE);
        if (PQresultStatus(res) != PGRES_COMMAND_OK
            && (state == QLatin1String("42P18") || state == QLatin1String("42725"))) {
            // The statement does not tell a parameter's type (SELECT ?1, NVL(?1, ?2)): the values do.
            PQclear(res);
            std::vector<Oid> types(size_t(m_count), kText);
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
            std::vector<Oid> dated = told;
            auto it = arithmetic.globalMatch(QString::fromUtf8(m_sql));
            while (it.hasNext()) {
                const int k = it.next().captured(1).toInt() - 1;
                if (k >= 0 && size_t(k) < dated.size())
                    dated[size_t(k)] = kTimestamp;
            }
            if (dated != told) {
                PGresult* again = guarded([&] {
                    return PQsendPrepare(m_engine.handle(), m_name.constData(), m_sql.constData(), m_count,
                                         dated.data());
                });
                if (PQresultStatus(again) == PGRES_COMMAND_OK) {
                    PQclear(res);
                    res = again;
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
            if (col.name == col.name.toLower())
                col.name = col.name.toUpper();   // an unquoted name, as Oracle gives it
            col.type = PQftype(desc, c);
            if (PQftable(desc, c) != InvalidOid)
                col.declType = declaredType(col.type, PQfmod(desc, c));
            m_columns.push_back(col);
        }
        PQclear(desc);
        m_prepared = true;
        m_generation = m_engine.generation();
    }

    static QString declaredType(Oid type, int mod)
    {
        if (isTimeType(type))
            return QStringLiteral("DATE");
        if (type == kNumeric) {
            if (mod < 4)
                return QStringLiteral("NUMBER");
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

    /// Sends one command; inside a transaction under a savepoint in the same round trip, so that its
    /// failure undoes it alone. Returns its result (the caller clears it).
    template <typename Send> PGresult* guarded(Send send)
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
        const bool failed = !sent || !synced || !results[0] || PQresultStatus(results[0]) != PGRES_COMMAND_OK
            || (PQresultStatus(mine) != PGRES_COMMAND_OK && PQresultStatus(mine) != PGRES_TUPLES_OK);
        PQclear(results[0]);
        PQclear(results[2]);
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

    /// The types the values tell (a timestamp, bytes; 0 lets the statement tell). A null keeps what
    /// the statement was compiled with.
    std::vector<Oid> toldTypes() const
    {
        std::vector<Oid> told(size_t(m_count), 0);
        for (int n = 0; n < m_argMap.size(); ++n) {
            const int k = m_argMap[n] - 1;
            if (k < 0)
                continue;
            const Bound& b = m_values[n];
            if (!b.value.isValid() || (b.value.typeId() != QMetaType::QString && b.value.isNull())) {
                told[size_t(k)] = size_t(k) < m_told.size() ? m_told[size_t(k)] : 0;
                continue;
            }
            const Oid t = typeOfValue(b);
            if (t == kTimestamp || t == kBytea)
                told[size_t(k)] = t;
        }
        return told;
    }

    Execution execution() const
    {
        const auto count = size_t(m_count);
        Execution e{std::vector<QByteArray>(count), std::vector<const char*>(count, nullptr),
                    std::vector<int>(count, 0), std::vector<int>(count, 0)};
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
            e.formats[size_t(k)] = type == kBytea ? 1 : 0;
        }
        for (size_t k = 0; k < count; ++k)
            if (e.lengths[k] || !e.texts[k].isNull())
                e.values[k] = e.texts[k].constData();
        return e;
    }

    int send(const Execution& e) const
    {
        return PQsendQueryPrepared(m_engine.handle(), m_name.constData(), m_count, e.values.data(), e.lengths.data(),
                                   e.formats.data(), 0);
    }

public:
    void queue() override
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

    int queuedCount() const override { return m_engine.queuedFor(this); }
    void flushQueue() override
    {
        m_engine.attempt([this] { m_engine.settle(); });
    }

    // For the batch.
    friend class PgEngine;
    const QByteArray& name() const { return m_name; }
    int count() const { return m_count; }
    const QString& head() const { return m_head; }
    const QByteArray& sql() const { return m_sql; }
    /// "COPY t (a, b, ...) FROM STDIN" for a plain insert whose executions may go as one COPY; empty
    /// for any other statement (or one whose relation COPY refused).
    const QByteArray& copyHead() const { return m_copyHead; }
    void refuseCopy() { m_copyHead.clear(); }
    /// Appends an execution as a row of COPY's text format.
    void appendCopyRow(QByteArray& out, const Execution& e) const
    {
        for (size_t i = 0; i < m_copyArgs.size(); ++i) {
            if (i)
                out += '\t';
            const auto k = size_t(m_copyArgs[i]);
            appendCopyField(out, e.values[k], e.lengths[k], e.formats[k] == 1);
        }
        out += '\n';
    }

private:
    void run()
    {
        if (PQstatus(m_engine.handle()) != CONNECTION_OK)
            throw m_engine.errorOf(nullptr, m_head);
        m_engine.settle();
        forgetIfStale();
        if (m_prepared && toldTypes() != m_told) {
            // First run with nulls, now a date (:DATA_FINAL + 0.99999): compiled again, as a date.
            const QByteArray sql = "DEALLOCATE " + m_name;
            PQclear(m_engine.exec(sql.constData()));
            m_prepared = false;
        }
        if (!m_prepared)
            prepare();
        m_engine.syncSession();
        const Execution e = execution();
        PGresult* res = guarded([&] { return send(e); });
        const ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            SqlError err = m_engine.errorOf(res, m_head);
            PQclear(res);
            m_engine.forgetSessionSettings();   // a rollback to a savepoint may have undone them
            if (err.oraCode() == 12899)
                err = withTooLongColumn(m_engine, m_sql, err);
            throw err;
        }
        m_changes = QByteArray(PQcmdTuples(res)).toLongLong();
        m_result = res;
    }

    PgEngine& m_engine;
    QString m_head;
    QByteArray m_sql;
    QByteArray m_name;
    QList<int> m_argMap;   // per ?n, its $k (0 when the text does not use it)
    int m_count = 0;   // parameters of the server's statement
    bool m_prepared = false;
    quint64 m_generation = 0;   // the server session it was prepared in
    bool m_control = false;   // SAVEPOINT, RELEASE, ROLLBACK TO...: runs as it is
    std::vector<Oid> m_told;   // the parameter types the statement was compiled with (0: its own)
    QList<int> m_local;   // a SELECT of the client's own values FROM DUAL: its parameters (?n - 1)...
    QStringList m_localColumns;   // ... and its column names
    QList<Oid> m_types;   // per $k, the type the server gave it
    QByteArray m_copyHead;   // see copyHead()
    std::vector<int> m_copyArgs;   // per column of a plain insert, its $k - 1
    QList<Column> m_columns;
    QList<Bound> m_values;   // per ?n
    PGresult* m_result = nullptr;
    int m_row = -1;
    qint64 m_changes = 0;
};

// ---------------------------------------------------------------------------------------------------
// Connecting

PgEngine::PgEngine(Connection& owner, const ConnectOptions& options)
    : m_owner(owner),
      m_display(ConnectionTarget::shown(options.path)),
      m_busyTimeoutMs(options.busyTimeoutMs),
      m_statementTimeoutMs(std::max(0, options.statementTimeoutMs)),
      m_longTimeoutMs(std::max(0, options.longStatementTimeoutMs))
{
    const QByteArray uri = options.path.toUtf8();
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(uri.constData(), &parseError);
    if (!parsed) {
        const QString why = QString::fromUtf8(parseError ? parseError : "").trimmed();
        PQfreemem(parseError);
        throw SqlError::oracle(12154,
                               QStringLiteral("endereço de banco de dados inválido: %1 (%2)").arg(m_display, why));
    }
    PQconninfoFree(parsed);
    // Keywords before the URI are defaults it may change (a user it names wins; its own keepalives);
    // those after it are the program's. Empty user and password are left out, so that libpq takes
    // PGUSER / PGPASSWORD / ~/.pgpass as usual. A URI naming several hosts is libpq's to choose from
    // (target_session_attrs=read-write finds the primary after a failover).
    const auto add = [this](const char* key, const QByteArray& value) {
        if (!value.isEmpty()) {
            m_keywords.emplace_back(key);
            m_values.push_back(value);
        }
    };
    add("user", options.user.trimmed().toUtf8());
    // A peer that vanished (a server switched off, a cable pulled) is found by the operating system
    // within about a minute even while the session is idle.
    add("keepalives", "1");
    add("keepalives_idle", "30");
    add("keepalives_interval", "10");
    add("keepalives_count", "3");
    add("dbname", uri);
    add("password", options.password.toUtf8());
    add("application_name", "vorta");
    add("connect_timeout", "10");
    connectSession();
}

namespace {

/// PQconnectdbParams of keyword and value lists (the first dbname may be a URI).
PGconn* connectWith(const std::vector<QByteArray>& keywords, const std::vector<QByteArray>& values)
{
    std::vector<const char*> keys, vals;
    for (size_t i = 0; i < keywords.size(); ++i) {
        keys.push_back(keywords[i].constData());
        vals.push_back(values[i].constData());
    }
    keys.push_back(nullptr);
    vals.push_back(nullptr);
    return PQconnectdbParams(keys.data(), vals.data(), 1);
}

}   // namespace

void PgEngine::connectSession()
{
    m_pg = connectWith(m_keywords, m_values);
    if (!m_pg || PQstatus(m_pg) != CONNECTION_OK) {
        const QString why = m_pg ? QString::fromUtf8(PQerrorMessage(m_pg)).trimmed() : QStringLiteral("sem memória");
        PQfinish(m_pg);
        m_pg = nullptr;
        if (why.contains(QLatin1String("password authentication failed"))
            || why.contains(QLatin1String("no password supplied"))
            || why.contains(QLatin1String("authentication failed"))
            || (why.contains(QLatin1String("role \"")) && why.contains(QLatin1String("does not exist"))))
            throw SqlError::oracle(
                1017,
                QStringLiteral("usuário ou senha inválidos: o servidor %1 recusou o acesso (%2)").arg(m_display, why));
        if (why.contains(QLatin1String("is not permitted to log in")))   // a role no one logs in as (the owner role)
            throw SqlError::oracle(
                1045,
                QStringLiteral("o usuário não tem permissão para entrar: o servidor %1 recusou o acesso (%2)")
                    .arg(m_display, why));
        if (why.contains(QLatin1String("database \"")) && why.contains(QLatin1String("does not exist")))
            throw SqlError::oracle(
                1034, QStringLiteral("banco de dados não existe no servidor: %1 (%2)").arg(m_display, why));
        throw SqlError::oracle(12541,
                               QStringLiteral("servidor de banco de dados indisponível: %1 (%2)").arg(m_display, why));
    }
    ++m_generation;
    m_batch.reset();
    m_longUnit = false;
    forgetSessionSettings();
    PQsetNoticeProcessor(
        m_pg, [](void*, const char*) {}, nullptr);
    // Every wait for the server goes through nextResult(), which keeps to the time limit.
    PQsetnonblocking(m_pg, 1);
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    QByteArray setup =
        "SET search_path = vorta_ora, pg_catalog, public; SET datestyle = 'ISO, DMY'; SET client_encoding = 'UTF8';"
        " SET standard_conforming_strings = on; SET lock_timeout = "
        + QByteArray::number(m_busyTimeoutMs) + "; SET statement_timeout = " + QByteArray::number(m_statementTimeoutMs)
        + ";";
    if (!zone.isEmpty() && !zone.contains('\''))
        setup += " SET TIME ZONE '" + zone + "';";
    try {
        PGresult* res = exec(setup.constData());
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            // An unknown zone name is not worth refusing the session for: the server's own zone stays.
            PQclear(res);
            res = exec(setup.left(setup.indexOf(" SET TIME ZONE")).constData());
        }
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            const SqlError err = errorOf(res);
            PQclear(res);
            throw err;
        }
        PQclear(res);
        res = exec(
            "SELECT backend_start::text FROM pg_catalog.pg_stat_activity WHERE pid = pg_catalog.pg_backend_pid()");
        m_backendStart = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1
            ? QByteArray(PQgetvalue(res, 0, 0))
            : QByteArray();
        PQclear(res);
    } catch (...) {
        PQfinish(m_pg);
        m_pg = nullptr;
        throw;
    }
}

bool PgEngine::lost() const
{
    return !m_closed && (!m_pg || PQstatus(m_pg) != CONNECTION_OK);
}

void PgEngine::reconnect()
{
    PQfinish(m_pg);
    m_pg = nullptr;
    connectSession();
    try {
        m_owner.sessionReplaced();
    } catch (...) {
        // Half restored is not a session to work in: the next statement tries again from the start.
        PQfinish(m_pg);
        m_pg = nullptr;
        throw;
    }
}

template <typename Exchange> auto PgEngine::attempt(Exchange&& exchange) -> decltype(exchange())
{
    if (m_depth > 0 || m_closed)
        return exchange();   // part of an exchange under way (a new session's initializers)
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_depth);
    if (m_lostUnit)
        throw *m_lostUnit;
    if (lost())
        reconnect();
    const bool inUnit = inTransaction();
    try {
        return exchange();
    } catch (const SqlError& e) {
        const bool gone = lost() || e.oraCode() == 3113;
        const bool timedOut = e.oraCode() == 1013;
        if (inUnit) {
            // What the unit wrote is gone (or must go: the statement was cancelled): nothing of it may
            // be committed, nor written beside it by a later statement as if it were on its own.
            if (gone || timedOut)
                m_lostUnit = e;
            throw;
        }
        if (!gone || timedOut)
            throw;
    }
    // Outside a unit of work nothing was lost but the session: a new one, and the exchange once more.
    reconnect();
    return exchange();
}

int PgEngine::clientLimitMs() const
{
    const int limit = m_longUnit ? m_longTimeoutMs : m_statementTimeoutMs;
    if (limit <= 0)
        return -1;
    // The server's own limit fires first; the margin covers its answer on a slow network.
    return limit + limit / 10 + 2000;
}

PGresult* PgEngine::nextResult()
{
    if (!m_pg)
        return nullptr;
    using Clock = std::chrono::steady_clock;
    const int limit = clientLimitMs();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(limit, 0));
    for (;;) {
        const int unsent = PQflush(m_pg);   // 1 while what was sent is not all out yet
        if (unsent < 0 || !PQconsumeInput(m_pg))
            break;   // the connection failed: PQgetResult says so
        if (unsent == 0 && !PQisBusy(m_pg))
            break;
        int waitMs = -1;
        if (limit >= 0) {
            waitMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (waitMs <= 0)
                abandon();
        }
#ifdef _WIN32
        WSAPOLLFD socket{SOCKET(PQsocket(m_pg)), POLLRDNORM | (unsent ? POLLWRNORM : 0), 0};
        const int ready = WSAPoll(&socket, 1, waitMs);
#else
        pollfd socket{PQsocket(m_pg), short(POLLIN | (unsent ? POLLOUT : 0)), 0};
        const int ready = poll(&socket, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
#endif
        if (ready < 0)
            break;
    }
    return PQgetResult(m_pg);
}

void PgEngine::abandon()
{
    // The server cannot answer (stopped, or the network is gone), so its own time limit cannot fire.
    // The session is dropped, and its server process is ended from another session of the same login on
    // the same server, from another thread (that waits for the server, at most its connect_timeout): a
    // cancel would be ignored by a process that has not read the statement yet, and a server that wakes
    // up would then run it. The process is named by its pid and its start, so that no other is ended.
    std::vector<QByteArray> keywords = m_keywords, values = m_values;
    const auto add = [&](const char* key, const char* value) {
        keywords.emplace_back(key);
        values.emplace_back(value ? value : "");
    };
    add("host", PQhost(m_pg));
    add("port", PQport(m_pg));
    add("target_session_attrs", "any");
    const QByteArray pid = QByteArray::number(PQbackendPID(m_pg)), started = m_backendStart;
    std::thread([keywords, values, pid, started] {
        PGconn* killer = connectWith(keywords, values);
        if (PQstatus(killer) == CONNECTION_OK) {
            const char* args[] = {pid.constData(), started.constData()};
            PQclear(PQexecParams(killer,
                                 "SELECT pg_catalog.pg_terminate_backend(pid) FROM pg_catalog.pg_stat_activity "
                                 "WHERE pid = $1::int AND backend_start::text = $2",
                                 2, nullptr, args, nullptr, nullptr, 0));
        }
        PQfinish(killer);
    }).detach();
    PQfinish(m_pg);
    m_pg = nullptr;
    m_batch.reset();
    throw timeoutError();
}

PGresult* PgEngine::lastResult()
{
    PGresult* last = nullptr;
    try {
        while (PGresult* r = nextResult()) {
            const bool failed = last && PQresultStatus(last) == PGRES_FATAL_ERROR;
            if (failed) {
                PQclear(r);   // the error tells what happened, not what came after it
            } else {
                PQclear(last);
                last = r;
            }
            if (PQstatus(m_pg) != CONNECTION_OK)
                break;
        }
    } catch (...) {
        PQclear(last);
        throw;
    }
    return last ? last : PQmakeEmptyPGresult(m_pg, PGRES_FATAL_ERROR);
}

PGresult* PgEngine::exec(const char* sql)
{
    if (!PQsendQuery(m_pg, sql))
        return PQmakeEmptyPGresult(m_pg, PGRES_FATAL_ERROR);
    return lastResult();
}

PGresult* PgEngine::execParams(const char* sql, int count, const char* const* values)
{
    if (!PQsendQueryParams(m_pg, sql, count, nullptr, values, nullptr, nullptr, 0))
        return PQmakeEmptyPGresult(m_pg, PGRES_FATAL_ERROR);
    return lastResult();
}

PGresult* PgEngine::execPrepared(const char* name, int count, const char* const* values, const int* lengths,
                                 const int* formats)
{
    if (!PQsendQueryPrepared(m_pg, name, count, values, lengths, formats, 0))
        return PQmakeEmptyPGresult(m_pg, PGRES_FATAL_ERROR);
    return lastResult();
}

PGresult* PgEngine::describePrepared(const char* name)
{
    if (!PQsendDescribePrepared(m_pg, name))
        return PQmakeEmptyPGresult(m_pg, PGRES_FATAL_ERROR);
    return lastResult();
}

SqlError PgEngine::lostError(const QString& detail) const
{
    return SqlError::oracle(
        3113,
        QStringLiteral("A conexão com o servidor foi perdida; nada foi gravado. Tente novamente. (%1: %2)")
            .arg(m_display, detail));
}

SqlError PgEngine::timeoutError() const
{
    const int limit = m_longUnit ? m_longTimeoutMs : m_statementTimeoutMs;
    return SqlError::oracle(
        1013,
        QStringLiteral("O servidor não respondeu em %1 s; a operação foi cancelada e nada foi gravado.")
            .arg(limit / 1000.0, 0, 'f', limit % 1000 ? 1 : 0));
}

void PgEngine::useLongTimeLimit()
{
    if (m_longUnit || !inTransaction())
        return;
    const QByteArray set = "SET LOCAL statement_timeout = " + QByteArray::number(m_longTimeoutMs);
    attempt([&] { run(set.constData()); });
    m_longUnit = true;
}

void PgEngine::keepSetting(const QString& name, const QString& value)
{
    m_settings.insert(name, value);
}

PgEngine::~PgEngine()
{
    try {
        if (m_pg && PQstatus(m_pg) == CONNECTION_OK)
            settle();
    } catch (...) {
    }
    close();
}

void PgEngine::close()
{
    m_closed = true;
    if (m_pg) {
        PQfinish(m_pg);
        m_pg = nullptr;
    }
}

QString PgEngine::sessionUser()
{
    PGresult* res = attempt([this] { return exec("SELECT session_user"); });
    const QString user = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1
        ? QString::fromUtf8(PQgetvalue(res, 0, 0))
        : QString();
    PQclear(res);
    return user;
}

// ---------------------------------------------------------------------------------------------------
// Errors

// The short date format of the regional settings as a mask of to_char.
static QString dateMask()
{
    const RegionalSettings& rs = RegionalSettings::instance();
    const QString pic = rs.shortDateFormat().toLower();
    QString mask;
    auto literal = [&mask](const QString& text) {
        if (!text.isEmpty())
            mask += QLatin1Char('"') + QString(text).remove(QLatin1Char('"')) + QLatin1Char('"');
    };
    for (int i = 0; i < pic.size();) {
        const QChar c = pic[i];
        int run = 1;
        while (i + run < pic.size() && pic[i + run] == c)
            ++run;
        if (c == QLatin1Char('d'))
            mask += QLatin1String(run >= 2 ? "DD" : "FMDD");
        else if (c == QLatin1Char('m'))
            mask += QLatin1String(run >= 2 ? "MM" : "FMMM");
        else if (c == QLatin1Char('y'))
            mask += QLatin1String(run >= 3 ? "YYYY" : "YY");
        else if (c == QLatin1Char('/'))
            literal(QString(run, rs.dateSeparator()));
        else
            literal(QString(run, c));
        i += run;
    }
    return mask;
}

void PgEngine::syncSession()
{
    // What USER and the text of a date read on the server (vorta_ora.ora_user, ora_date_text) follow
    // the session's user name and the regional settings, as they do on the embedded engine.
    // The settings kept for the session (the company, the rights) likewise, after a rollback or in a
    // new server session too.
    const QString user = m_owner.userName();
    const QString mask = dateMask();
    if (user == m_sentUser && mask == m_sentDateMask && m_settings == m_sentSettings)
        return;
    QMap<QString, QString> settings = m_settings;
    settings.insert(QStringLiteral("vorta.user"), user);
    settings.insert(QStringLiteral("vorta.date_format"), mask);
    QByteArray sql = "SELECT";
    std::vector<QByteArray> texts;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        sql += (texts.empty() ? " " : ", ") + QByteArray("pg_catalog.set_config($")
            + QByteArray::number(int(texts.size()) + 1) + ", $" + QByteArray::number(int(texts.size()) + 2)
            + ", false)";
        texts.push_back(it.key().toUtf8());
        texts.push_back(it.value().toUtf8());
    }
    std::vector<const char*> values;
    for (const QByteArray& t : texts)
        values.push_back(t.constData());
    PGresult* res = execParams(sql.constData(), int(values.size()), values.data());
    const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK;
    PQclear(res);
    if (ok) {
        m_sentUser = user;
        m_sentDateMask = mask;
        m_sentSettings = m_settings;
    }
}

void PgEngine::forgetSessionSettings()
{
    m_sentUser.clear();
    m_sentDateMask.clear();
    m_sentSettings.clear();
    m_sentSettings.insert(QString(), QString());   // never equal to the kept ones: sent again
}

SqlError PgEngine::errorOf(const pg_result* res, const QString& head) const
{
    if (m_closed)
        return SqlError::oracle(3114, QStringLiteral("not connected to ORACLE"));
    if (!m_pg)
        return lostError(QStringLiteral("sem conexão"));
    const QString state = resultField(res, PG_DIAG_SQLSTATE);
    QString message = resultField(res, PG_DIAG_MESSAGE_PRIMARY);
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
    if (message.startsWith(QLatin1String("ORA-")))
        return SqlError(message);   // raised by the server's own routines
    if (PQstatus(m_pg) != CONNECTION_OK || state.startsWith(QLatin1String("08"))
        || state.startsWith(QLatin1String("57P")))
        return lostError(message);
    if (state == QLatin1String("57014"))
        return timeoutError();   // statement_timeout (nobody else cancels a statement of ours)
    const QString constraint = resultField(res, PG_DIAG_CONSTRAINT_NAME);
    if (state == QLatin1String("23505"))
        return SqlError::oracle(1, QStringLiteral("unique constraint (%1) violated").arg(constraint));
    if (state == QLatin1String("23503")) {
        if (head == QLatin1String("DELETE") || message.contains(QLatin1String("still referenced")))
            return SqlError::oracle(2292, QStringLiteral("integrity constraint violated - child record found"));
        return SqlError::oracle(2291, QStringLiteral("integrity constraint violated - parent key not found"));
    }
    if (state == QLatin1String("23502"))
        return SqlError::oracle(
            1400,
            QStringLiteral("cannot insert NULL into (%1.%2)")
                .arg(resultField(res, PG_DIAG_TABLE_NAME).toUpper(), resultField(res, PG_DIAG_COLUMN_NAME).toUpper()));
    if (state == QLatin1String("22001")) {
        static const QRegularExpression size(QStringLiteral("\\((\\d+)\\)"));
        const auto m = size.match(message);
        return SqlError::oracle(12899,
                                QStringLiteral("value too large for column (maximum: %1)")
                                    .arg(m.hasMatch() ? m.captured(1) : QStringLiteral("?")));
    }
    if (state == QLatin1String("23514"))
        return SqlError::oracle(2290, QStringLiteral("check constraint (%1) violated").arg(constraint));
    if (state == QLatin1String("55P03"))
        return busyError(m_busyTimeoutMs);
    if (state == QLatin1String("40P01"))
        return SqlError::oracle(60, QStringLiteral("deadlock detected while waiting for resource"));
    if (state == QLatin1String("40001"))
        return SqlError::oracle(8177, QStringLiteral("can't serialize access for this transaction"));
    if (state == QLatin1String("53100"))
        return SqlError::oracle(1653, QStringLiteral("unable to extend table: the disk is full"));
    if (state == QLatin1String("25006"))
        return SqlError::oracle(
            16000,
            QStringLiteral("banco de dados aberto somente para leitura: o servidor %1 não aceita gravações")
                .arg(m_display));
    if (state == QLatin1String("42501"))
        return SqlError::oracle(1031, QStringLiteral("insufficient privileges (%1)").arg(message));
    if (state == QLatin1String("42P01"))
        return SqlError::oracle(942, QStringLiteral("table or view does not exist (%1)").arg(message));
    if (state == QLatin1String("42703") || state == QLatin1String("42883"))
        return SqlError::oracle(904, QStringLiteral("invalid identifier (%1)").arg(message));
    if (state == QLatin1String("42601"))
        return SqlError::oracle(900, QStringLiteral("invalid SQL statement (%1)").arg(message));
    if (state == QLatin1String("22P02"))
        return SqlError::oracle(1722, QStringLiteral("invalid number (%1)").arg(message));
    if (state == QLatin1String("22012"))
        return SqlError::oracle(1476, QStringLiteral("divisor is equal to zero"));
    if (state == QLatin1String("25P02"))
        return SqlError::oracle(2091, QStringLiteral("transaction rolled back (%1)").arg(message));
    return SqlError::oracle(600, QStringLiteral("internal error: %1 [%2]").arg(message, state));
}

void PgEngine::run(const char* sql)
{
    settle();
    if (!m_pg)
        throw errorOf(nullptr);
    PGresult* res = exec(sql);
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const SqlError err = errorOf(res, headOf(QString::fromUtf8(sql)));
        PQclear(res);
        throw err;
    }
    PQclear(res);
}

// ---------------------------------------------------------------------------------------------------
// Native SQL

QString PgEngine::toPostgres(const QString& sql, QList<int>* argMap) const
{
    QString out;
    out.reserve(sql.size() + 16);
    QString lastWord, wordBefore;   // upper case, for CREATE TEMP TABLE "S.O"
    bool tempTable = false;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && sql[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = i;
            while (j < n && sql[j] != QLatin1Char('\n'))
                ++j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int j = sql.indexOf(QLatin1String("*/"), i + 2);
            const int end = j < 0 ? n : j + 2;
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == QLatin1Char('"')) {
            int j = sql.indexOf(QLatin1Char('"'), i + 1);
            if (j < 0)
                j = n - 1;
            const QString inner = sql.mid(i + 1, j - i - 1);
            const bool temporary = out.endsWith(QLatin1String("pg_temp."));
            if (inner.contains(QLatin1Char('.')) && !temporary) {
                const QString upper = inner.toUpper();
                if (tempTable) {
                    m_temporaries.insert(upper);
                    out += QLatin1Char('"') + inner + QLatin1Char('"');
                } else if (m_temporaries.contains(upper)) {
                    out += QStringLiteral("pg_temp.\"") + inner + QLatin1Char('"');
                } else {
                    out += inner;   // schema.object, unquoted: PostgreSQL folds it as Oracle would
                }
            } else {
                out += QStringView(sql).mid(i, j + 1 - i);
            }
            tempTable = false;
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('$') && (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == QLatin1Char('_')))) {
            // A dollar-quoted body ($$ ... $$, $tag$ ... $tag$) goes as it stands.
            int j = i + 1;
            while (j < n && (sql[j].isLetter() || sql[j] == QLatin1Char('_')))
                ++j;
            if (j < n && sql[j] == QLatin1Char('$')) {
                const QString tag = sql.mid(i, j + 1 - i);
                const int close = sql.indexOf(tag, j + 1);
                const int end = close < 0 ? n : close + int(tag.size());
                out += QStringView(sql).mid(i, end - i);
                i = end;
                continue;
            }
        }
        if (c == QLatin1Char('?') && i + 1 < n && sql[i + 1].isDigit()) {
            int j = i + 1;
            while (j < n && sql[j].isDigit())
                ++j;
            const int index = sql.mid(i + 1, j - i - 1).toInt();
            if (argMap) {
                while (argMap->size() < index)
                    argMap->append(0);
                if ((*argMap)[index - 1] == 0) {
                    int used = 0;
                    for (int k : *argMap)
                        used += k > 0 ? 1 : 0;
                    (*argMap)[index - 1] = used + 1;
                }
                out += QLatin1Char('$') + QString::number((*argMap)[index - 1]);
            } else {
                out += QLatin1Char('$') + QString::number(index);
            }
            i = j;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            const QString word = sql.mid(i, j - i);
            const QString upper = word.toUpper();
            if (upper == QLatin1String("TEMP") && j + 1 < n && sql[j] == QLatin1Char('.')
                && sql[j + 1] == QLatin1Char('"')) {
                out += QStringLiteral("pg_temp.");   // temp."S.O": a session's own table
                i = j + 1;
                continue;
            }
            if (upper == QLatin1String("TABLE"))
                tempTable = lastWord == QLatin1String("TEMP") || lastWord == QLatin1String("TEMPORARY");
            else if (!(tempTable
                       && (upper == QLatin1String("IF") || upper == QLatin1String("NOT")
                           || upper == QLatin1String("EXISTS"))))
                tempTable = false;
            wordBefore = lastWord;
            lastWord = upper;
            out += word;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

std::unique_ptr<NativeStatement> PgEngine::compile(const QString& nativeSql)
{
    // The server compiles it at its first run, when the values tell what the statement cannot (and a
    // session lost meanwhile has been opened again).
    return std::make_unique<PgStatement>(*this, nativeSql);
}

int PgEngine::queuedFor(const void* statement) const
{
    if (!m_batch)
        return 0;
    if (!statement)
        return int(m_batch->entries.size());
    return m_batch->counts.value(statement, 0);
}

void PgEngine::enqueue(PgStatement* statement)
{
    if (!m_batch)
        m_batch = std::make_unique<PgBatch>();
    // A batch is one COPY of one plain insert, or a pipeline of anything else.
    if (!m_batch->entries.empty() && m_batch->copying != (statement->copyHead().isEmpty() ? nullptr : statement))
        settle();
    if (m_batch->entries.empty()) {
        syncSession();
        if (!statement->copyHead().isEmpty())
            startCopy(statement);
        if (!m_batch->copying
            && (!PQenterPipelineMode(m_pg)
                || !PQsendQueryParams(m_pg, "SAVEPOINT vorta_batch", 0, nullptr, nullptr, nullptr, nullptr, 0)))
            throw errorOf(nullptr, statement->head());
    }
    m_batch->entries.push_back({statement, statement->execution()});
    ++m_batch->counts[statement];
    const Execution& e = m_batch->entries.back().execution;
    if (m_batch->copying) {
        statement->appendCopyRow(m_batch->copyData, e);
        if (m_batch->copyData.size() >= kCopyChunk) {
            putCopyData(m_batch->copyData);   // a failure shows when the COPY ends
            m_batch->copyData.clear();
        }
    } else if (!PQsendQueryPrepared(m_pg, statement->name().constData(), statement->count(), e.values.data(),
                                    e.lengths.data(), e.formats.data(), 0)) {
        throw errorOf(nullptr, statement->head());
    }
    if (m_batch->entries.size() >= (m_batch->copying ? kCopyBatchSize : kBatchSize))
        settle();
}

void PgEngine::startCopy(PgStatement* statement)
{
    run("SAVEPOINT vorta_batch");
    // Not exec(): a COPY waiting for its rows answers "copy in" for as long as it is asked.
    PGresult* res = PQsendQuery(m_pg, statement->copyHead().constData()) ? nextResult() : nullptr;
    if (PQresultStatus(res) == PGRES_COPY_IN) {
        PQclear(res);
        m_batch->copying = statement;
        return;
    }
    // A relation COPY does not take (a view): its executions go through the pipeline.
    PQclear(res);
    while (PGresult* more = nextResult())
        PQclear(more);
    statement->refuseCopy();
    if (!m_pg || PQstatus(m_pg) != CONNECTION_OK)
        throw errorOf(nullptr, statement->head());
    PQclear(exec("ROLLBACK TO SAVEPOINT vorta_batch; RELEASE SAVEPOINT vorta_batch"));
    forgetSessionSettings();
    syncSession();
}

void PgEngine::settle()
{
    if (!m_batch || m_batch->entries.empty())
        return;
    std::vector<PgBatch::Entry> queued = std::move(m_batch->entries);
    m_batch->entries.clear();
    m_batch->counts.clear();
    if (m_batch->copying) {
        settleCopy(queued);
        return;
    }
    const bool sent = PQsendQueryParams(m_pg, "RELEASE SAVEPOINT vorta_batch", 0, nullptr, nullptr, nullptr, nullptr, 0)
        && PQpipelineSync(m_pg);
    // One result per command, each followed by a null: the savepoint, each execution, the release;
    // then the sync.
    int command = -1;
    int failedAt = -1;
    std::optional<SqlError> failure;
    bool synced = false;
    int nulls = 0;
    while (sent && !synced && PQstatus(m_pg) == CONNECTION_OK && nulls < 2) {
        PGresult* r = nextResult();
        if (!r) {
            ++nulls;   // the end of one command's results (two in a row: nothing more will come)
            continue;
        }
        nulls = 0;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            synced = true;
        } else {
            ++command;
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_PIPELINE_ABORTED
                && !failure) {
                failedAt = std::clamp(command - 1, 0, int(queued.size()) - 1);
                failure = errorOf(r, queued[size_t(failedAt)].statement->head());
            }
        }
        PQclear(r);
    }
    PQexitPipelineMode(m_pg);
    if (!synced)   // the session was lost: nothing of the batch is known to be stored
        throw QueuedError(errorOf(nullptr, queued.front().statement->head()), 0);
    if (!failure)
        return;
    failBatch(queued, failedAt, *failure);
}

void PgEngine::settleCopy(const std::vector<PgBatch::Entry>& queued)
{
    QByteArray data = std::move(m_batch->copyData);
    m_batch->copyData.clear();
    m_batch->copying = nullptr;
    const QString head = queued.front().statement->head();
    bool sent = data.isEmpty() || putCopyData(data);
    int ended = 0;
    while (sent && (ended = PQputCopyEnd(m_pg, nullptr)) == 0)
        PQclear(nextResult());   // the buffers are full: sent first, within the time limit
    sent = sent && ended == 1;
    PGresult* res = nextResult();
    const bool ok = sent && PQresultStatus(res) == PGRES_COMMAND_OK;
    const std::optional<SqlError> failure = ok ? std::nullopt : std::optional<SqlError>(errorOf(res, head));
    // The server names the refused row in its context ("COPY t, line 57").
    static const QRegularExpression lineOf(QStringLiteral("COPY [^,]*, line (\\d+)"));
    const auto line = lineOf.match(resultField(res, PG_DIAG_CONTEXT));
    PQclear(res);
    while (PGresult* more = nextResult())
        PQclear(more);
    if (!m_pg || PQstatus(m_pg) != CONNECTION_OK)   // the session was lost: nothing of the batch is known to be stored
        throw QueuedError(errorOf(nullptr, head), 0);
    if (ok) {
        run("RELEASE SAVEPOINT vorta_batch");
        return;
    }
    const int failedAt = line.hasMatch() ? std::clamp(line.captured(1).toInt() - 1, 0, int(queued.size()) - 1) : 0;
    failBatch(queued, failedAt, *failure);
}

bool PgEngine::putCopyData(const QByteArray& data)
{
    for (;;) {
        const int put = PQputCopyData(m_pg, data.constData(), int(data.size()));
        if (put != 0)
            return put == 1;
        PQclear(nextResult());   // the buffers are full: sent first, within the time limit
    }
}

void PgEngine::failBatch(const std::vector<PgBatch::Entry>& queued, int failedAt, const SqlError& failure)
{
    // Undo the batch and store again what came before the failing execution, which succeeded. The
    // index told is the failing execution's among those of its own statement.
    PQclear(exec("ROLLBACK TO SAVEPOINT vorta_batch; RELEASE SAVEPOINT vorta_batch"));
    forgetSessionSettings();
    const PgStatement* failing = queued[size_t(failedAt)].statement;
    SqlError err = failure;
    if (err.oraCode() == 12899)
        err = withTooLongColumn(*this, failing->sql(), err);
    int index = 0;
    for (int i = 0; i < failedAt; ++i) {
        const PgBatch::Entry& e = queued[size_t(i)];
        PGresult* again = execPrepared(e.statement->name().constData(), e.statement->count(), e.execution.values.data(),
                                       e.execution.lengths.data(), e.execution.formats.data());
        const bool ok = PQresultStatus(again) == PGRES_COMMAND_OK;
        if (!ok)
            err = errorOf(again, e.statement->head());
        PQclear(again);
        if (!ok)
            throw QueuedError(err, 0);
        if (e.statement == failing)
            ++index;
    }
    throw QueuedError(err, index);
}

void PgEngine::execScript(const QString& nativeSql)
{
    const QByteArray sql = toPostgres(nativeSql, nullptr).toUtf8();
    attempt([&] {
        syncSession();
        run(sql.constData());
    });
}

// ---------------------------------------------------------------------------------------------------
// Transactions

void PgEngine::begin()
{
    attempt([this] { run("BEGIN"); });
    m_longUnit = false;
}

void PgEngine::commit()
{
    try {
        attempt([this] {
            settle();
            if (!inTransaction())
                return;
            if (PQtransactionStatus(m_pg) == PQTRANS_INERROR) {
                // The server would answer COMMIT with a rollback: say so instead of reporting success.
                run("ROLLBACK");
                throw SqlError::oracle(2091, QStringLiteral("transaction rolled back: a statement of it failed"));
            }
            run("COMMIT");
        });
    } catch (const SqlError&) {
        // A commit that fails ends the unit of work all the same: the next statement is a new one.
        m_lostUnit.reset();
        m_longUnit = false;
        if (!lost() && inTransaction()) {
            try {
                run("ROLLBACK");
            } catch (const SqlError&) {
            }
        }
        throw;
    }
    m_longUnit = false;
}

void PgEngine::rollback()
{
    m_lostUnit.reset();
    m_longUnit = false;
    forgetSessionSettings();
    if (lost()) {
        m_batch.reset();   // the server rolled it back when the session ended
        return;
    }
    try {
        settle();   // its results are read; what it stored goes with the rollback
    } catch (const SqlError&) {
    }
    if (inTransaction() && PQstatus(m_pg) == CONNECTION_OK)
        run("ROLLBACK");
}

bool PgEngine::inTransaction() const
{
    if (m_lostUnit)
        return true;   // until the caller rolls it back
    if (!m_pg)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_pg);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

// ---------------------------------------------------------------------------------------------------
// Catalog and sequences

void PgEngine::loadTemporaries()
{
    m_temporaries.clear();
    for (
        const auto& row : m_owner.queryNative(QStringLiteral(
            "SELECT c.relname FROM pg_class c WHERE c.relnamespace = pg_my_temp_schema() AND c.relkind IN ('r', 'v')")))
        m_temporaries.insert(row.value(0).toString().toUpper());
}

QStringList PgEngine::relations()
{
    loadTemporaries();
    QStringList names(m_temporaries.cbegin(), m_temporaries.cend());
    for (
        const auto& row : m_owner.queryNative(QStringLiteral(
            "SELECT upper(n.nspname) || '.' || upper(c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind IN ('r', 'v', 'm', 'p') AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'vorta_ora') "
            "AND n.nspname NOT LIKE 'pg\\_%'")))
        names << row.value(0).toString();
    names << QStringLiteral("DUAL");
    return names;
}

QHash<QString, char> PgEngine::columnKinds(const QString& relation)
{
    QHash<QString, char> kinds;
    const bool temporary = m_temporaries.contains(relation.toUpper());
    const QString schema = temporary ? QString() : relation.section(QLatin1Char('.'), 0, 0).toLower();
    const QString name = temporary ? relation : relation.section(QLatin1Char('.'), 1).toLower();
    const auto rows = m_owner.queryNative(
        QStringLiteral(
            "SELECT upper(a.attname), t.typcategory FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
            "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_type t ON t.oid = a.atttypid "
            "WHERE c.relname = ?1 AND (n.nspname = ?2 OR (?2 IS NULL AND c.relnamespace = pg_my_temp_schema())) "
            "AND a.attnum > 0 AND NOT a.attisdropped AND t.typcategory IN ('D', 'N', 'S')"),
        {name, schema});
    for (const auto& row : rows) {
        const QString category = row.value(1).toString();
        kinds.insert(row.value(0).toString(), category == QLatin1String("S") ? 'T' : char(category.at(0).toLatin1()));
    }
    return kinds;
}

void PgEngine::createSequence(const QString& oracleName, qint64 start, qint64 increment)
{
    execScript(QStringLiteral("CREATE SEQUENCE %1 START WITH %2 INCREMENT BY %3")
                   .arg(oracleName.toLower())
                   .arg(start)
                   .arg(increment));
}

qint64 PgEngine::nextVal(const QString& oracleName)
{
    // As an Oracle sequence with a cache, for a session that takes many values (a run that takes one
    // per line): after its first few values it reserves a block at a time and asks the server once per
    // block. Values left over are skipped, as Oracle skips its cached ones; every session gets values
    // of its own. A session that takes a value now and then gets each from the server, in order.
    Reserved& reserved = m_reserved[oracleName];
    if (reserved.values.empty()) {
        const int block = ++reserved.asks > kSequenceWarmUp ? kSequenceBlock : 1;
        try {
            for (const auto& row :
                 m_owner.queryNative(QStringLiteral("SELECT nextval(CAST(?1 AS regclass)) FROM generate_series(1, ?2)"),
                                     {oracleName.toLower(), block}))
                reserved.values.push_back(row.value(0).toLongLong());
        } catch (const SqlError& e) {
            if (e.oraCode() == 942)
                throw SqlError::oracle(2289, QStringLiteral("sequence does not exist (%1)").arg(oracleName));
            throw;
        }
        std::sort(reserved.values.begin(), reserved.values.end());
    }
    const qint64 value = reserved.values.front();
    reserved.values.pop_front();
    return value;
}

}   // namespace vorta::db
