// Oracle's built-ins on PostgreSQL (schema vorta_ora, installed by oracleBuiltinsSql()) against the
// embedded engine's: the same expression evaluated on both must give the same value, NULL or error.
// Needs the PostgreSQL server named by VORTA_TEST_PG_URI (scripts/test.sh starts one).

#include "pgtestserver.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/oradate.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/sqlerror.h"
#include "server/engine/pgbuiltins.h"
#include "server/engine/server.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cmath>
#include <memory>
#include <optional>

using namespace vorta;

namespace {

// PostgreSQL type oids of the results.
constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;
// The oid of timestamp without time zone, the one date type that PgSession::value() turns into a
// day count. A result of another date type would come back as text and fail against a double in
// sameValue().
constexpr Oid kTimestamp = 1114;

// PostgreSQL searches pg_catalog first unless the path names it, so it is named here, after
// vorta_ora. That order lets the Oracle operators on timestamps win over the built-in ones; the
// end of PostgresSideByHand shows what happens with the order reversed.
const char* const kSessionPath = "SET search_path = vorta_ora, pg_catalog, public";

/// A value or the first line of an error, from either engine, in comparable form: numbers and dates
/// (as day counts since 1899-12-30) as double, texts as QString, NULL as an invalid QVariant.
struct Outcome {
    // Invalid for NULL, but also when the expression failed, so error has to be looked at before
    // this value means anything.
    QVariant value;
    // Empty means success. PgSession::value() therefore takes care not to leave it empty after a
    // failure.
    QString error;
    // Filled in by PgSession::value() alone; an outcome of the embedded engine keeps 0.
    Oid pgType = 0;
};

// An error text may go on over several lines. The first one is what can be compared with
// PostgreSQL's primary message.
QString firstLine(const QString& s)
{
    return s.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Brings a value of the embedded engine, or an expected value, into the form PgSession::value()
// produces, so that the type a number happens to have does not decide a comparison.
QVariant comparable(const QVariant& v)
{
    // Invalid and null variants both become invalid, the single form of NULL that sameValue()
    // knows.
    if (!v.isValid() || v.isNull())
        return {};
    // An int 7, a long long 7 and a double 7.0 all end as 7.0, and a date ends as its day count,
    // so 31/12/1899 is 1.0. Texts pass through unchanged: a text '7' stays different from the
    // number 7.
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return db::toDays(v.toDateTime());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return v;
    }
}

// Expects both sides in comparable form: an int on one side and a double on the other would count
// as different types and so as unequal.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // NULL equals NULL here, unlike in SQL, and differs from any value, an empty text included.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        // The tolerance is absolute up to 1 and relative above it. For 2024-01-31, day 45322, it
        // is about 4.5e-5 of a day, close to 4 seconds; a check that depends on the exact second
        // has to compare texts, as the ::text checks in PostgresSideByHand do.
        return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x));
    }
    // Without the type check QVariant could convert one side and call a text equal to a number,
    // hiding an engine that returns the wrong type.
    return a.typeId() == b.typeId() && a == b;
}

// For failure messages only. Texts stand in quotes, so the text 'NULL' or trailing blanks can be
// told from a real NULL or a shorter text.
QString show(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("NULL");
    // 17 significant digits tell any two different doubles apart, so two values that fail to match
    // do not print alike.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
}

// Writes an expected date as the day count that both engines' dates are reduced to; without a time
// it means midnight, a whole number.
QVariant days(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0)
{
    return db::toDays(QDateTime(QDate(y, m, d), QTime(hh, mi, ss)));
}

/// A session on the test's PostgreSQL database.
class PgSession {
public:
    // libpq hands back a connection object even when connecting fails, so the constructor reports
    // nothing itself. Callers have to check ok() before use, as SetUp does.
    explicit PgSession(const QString& uri) : m_conn(PQconnectdb(uri.toUtf8().constData()))
    {
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);   // "schema already exists" and the like
    }
    // PQfinish is also due for a connection that failed, since it frees the object as well as
    // closing the session.
    ~PgSession() { PQfinish(m_conn); }
    // The object owns the connection; a copy would finish the same one twice.
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    QString lastError() const { return QString::fromUtf8(PQerrorMessage(m_conn)); }

    /// Runs a script (several statements); returns the error or an empty text.
    QString exec(const QString& sql)
    {
        // Without transaction commands of its own, a text of several statements runs as one
        // transaction: the first failure stops it and undoes what came before. The result
        // describes the last statement run, so one status check covers the whole script.
        PGresult* r = PQexec(m_conn, sql.toUtf8().constData());
        const ExecStatusType st = PQresultStatus(r);
        QString error;
        // Both states count as success, because a script may end in a command or in a query that
        // returns rows.
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            error = QString::fromUtf8(PQresultErrorMessage(r));
        // The message belongs to the result and has to be copied before this call.
        PQclear(r);
        return error;
    }

    /// The first column of the first row, the parameters sent as text of unknown type (an empty text
    /// as NULL, as the embedded engine binds it).
    Outcome value(const QString& sql, const QStringList& params = {})
    {
        // values holds bare pointers into bytes, so bytes is filled completely first and has to
        // live until PQexecParams has returned.
        std::vector<QByteArray> bytes;
        std::vector<const char*> values;
        for (const QString& p : params)
            bytes.push_back(p.toUtf8());
        // A null pointer is how libpq sends NULL. The parameters {"", "b"} thus arrive as NULL and
        // 'b', and NVL of the two gives 'b'.
        for (size_t i = 0; i < bytes.size(); ++i)
            values.push_back(params[int(i)].isEmpty() ? nullptr : bytes[i].constData());
        // With no type oids the server works out each parameter's type from its use, as it does
        // for an untyped literal. That puts the choice among overloads to the test as well. The
        // final 0 asks for results as text, which the code below parses. Unlike exec(), this call
        // takes one statement only.
        PGresult* r = PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                                   nullptr, nullptr, 0);
        Outcome out;
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            // The primary field holds the message alone, without the severity word in front or the
            // context lines behind. Only so can it equal the embedded engine's first line. The
            // full message is the fallback when the field is absent.
            const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            out.error = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQresultErrorMessage(r));
            // A statement that succeeds without returning rows also ends up here and has no
            // message. The placeholder keeps its outcome from looking like a successful NULL.
            if (out.error.isEmpty())
                out.error = QStringLiteral("<no rows>");
            PQclear(r);
            return out;
        }
        // The type is known even when the value is NULL or there is no row, so it is recorded
        // before the value is looked at.
        out.pgType = PQftype(r, 0);
        // No row and a NULL both leave the value invalid, the same rule embedded() follows for an
        // empty result.
        if (PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)) {
            const QString text = QString::fromUtf8(PQgetvalue(r, 0, 0));
            switch (out.pgType) {
            case kInt2:
            case kInt4:
            case kInt8:
            case kFloat4:
            case kFloat8:
            case kNumeric:
                // Reading numbers as double drops the scale: a numeric(12,2) sent as 1.50 equals
                // the embedded engine's 1.5. How a number is written as text has to be tested
                // through functions that return text.
                out.value = text.toDouble();
                break;
            case kTimestamp: {
                // Whole seconds come without a decimal part; the second format below is for a
                // timestamp that carries a fraction.
                QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (!dt.isValid())
                    dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.z"));
                // An unreadable timestamp becomes a text, which cannot equal a day count, so it
                // fails the comparison and shows its content instead of passing for NULL.
                out.value = dt.isValid() ? QVariant(db::toDays(dt)) : QVariant(QStringLiteral("bad timestamp ") + text);
                break;
            }
            default:
                // Other types stay as the server writes them. A boolean arrives as 't' or 'f',
                // which is why some checks below expect the text "t".
                out.value = text;
            }
        }
        PQclear(r);
        return out;
    }

private:
    PGconn* m_conn;
};

/// The table both engines read for typed columns: row 1 with values, row 2 all NULL.
const char* const kPgTable =
    "CREATE SCHEMA t;"
    "CREATE TABLE t.item (id integer PRIMARY KEY, nome varchar(30), valor numeric(12,2), qtd integer,"
    " f double precision, data timestamp(0));"
    "INSERT INTO t.item VALUES (1, 'ação', 1.50, 7, 2.5, '2024-01-31 10:30:00'), (2, NULL, NULL, NULL, NULL, NULL);"
    "CREATE SEQUENCE t.sq_item START 10;";

/// One expression in both dialects. row 0 reads DUAL, otherwise that row of the item table; params are
/// :P1, :P2... on the embedded engine (bound as text) and $1, $2... of unknown type on PostgreSQL.
struct Case {
    // Shown through SCOPED_TRACE when a check fails, and otherwise without effect.
    const char* name;
    const char* oracle;
    const char* pg;
    int row = 0;
    QStringList params = {};
    // Left out, only the agreement of the two engines is checked. An invalid QVariant is something
    // else: it is a value, and demands that the result be NULL.
    std::optional<QVariant> expected = std::nullopt;   ///< checked by hand
};

}   // namespace

// Holds a PostgreSQL database and an embedded one with the same item rows and the same sequence.
// embedded() and onPg() each evaluate one expression and return an Outcome, and expectSame()
// compares the two. gtest sets all this up anew for each test, so a sequence that has advanced or
// a changed search path does not reach the next one.
class PgBuiltins : public ::testing::Test {
protected:
    // A failed ASSERT leaves this function at once. gtest then skips the test's body but still
    // calls TearDown, which therefore has to cope with members that were not yet set.
    void SetUp() override
    {
        const QString server = testpg::serverUri();
        ASSERT_FALSE(server.isEmpty()) << "VORTA_TEST_PG_URI is not set: these tests need a PostgreSQL server "
                                          "(scripts/test.sh starts one; scripts/pg-cluster.sh start DIR --env by hand)";
        // The database has to exist before a session can connect to it; TearDown lets go of the
        // two in the opposite order.
        pgdb = std::make_unique<testpg::FreshDatabase>(server);
        pg = std::make_unique<PgSession>(pgdb->uri());
        ASSERT_TRUE(pg->ok()) << pg->lastError().toStdString();
        // Installed by a role without superuser rights, which may only create schemas in the database.
        owner = QStringLiteral("%1_owner").arg(pgdb->name());
        // Roles belong to the whole server and not to one database, so the name is derived from
        // the database's to keep runs apart. The role cannot log in; the session reaches it
        // through SET ROLE, which the last GRANT permits. The name is stored in owner before this
        // step, so TearDown can drop the role even if a later step fails.
        ASSERT_EQ(pg->exec(QStringLiteral("CREATE ROLE %1 NOSUPERUSER NOLOGIN; GRANT CREATE ON DATABASE %2 TO %1;"
                                          "GRANT %1 TO CURRENT_USER")
                               .arg(owner, pgdb->name())),
                  QString());
        // From here on the session acts as the plain role. What is installed next belongs to it,
        // and a script that needed superuser rights would fail right here.
        ASSERT_EQ(pg->exec(QStringLiteral("SET ROLE %1").arg(owner)), QString());
        // An empty text is success, so comparing with QString() prints the server's message when
        // the script fails.
        ASSERT_EQ(pg->exec(server::oracleBuiltinsSql()), QString());
        ASSERT_EQ(pg->exec(QString::fromUtf8(kPgTable)), QString());
        // A setting of this session, which the unqualified operators and type names in the cases
        // depend on. Another session would have to issue it again.
        ASSERT_EQ(pg->exec(QString::fromLatin1(kSessionPath)), QString());

        db::RegionalSettings::instance().useBrazilian();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("builtins.vdb"));
        server::install();
        server::createDatabase(path, false, dir.path());
        conn = db::Connection::open({path});
        // The quotes make T.ITEM, dot included, a single table name on the embedded engine, and
        // the cases' T.ITEM reads it. The columns are the same six as in kPgTable, though here the
        // three number types of the PostgreSQL table are all NUMBER.
        conn->execScriptNative(QStringLiteral(
            "CREATE TABLE \"T.ITEM\" (ID NUMBER PRIMARY KEY, NOME VARCHAR2(30), VALOR NUMBER, QTD NUMBER, F NUMBER, DATA DATE);"));
        // The same two rows as in kPgTable. The two have to be changed together, or each case that
        // reads a column would report a difference between the engines that is only one between
        // the tables.
        conn->execNative(
            QStringLiteral(
                "INSERT INTO \"T.ITEM\" VALUES (1, 'ação', 1.5, 7, 2.5, ?1), (2, NULL, NULL, NULL, NULL, NULL)"),
            {QDateTime(QDate(2024, 1, 31), QTime(10, 30))});
        // Starts at 10 like t.sq_item, so the first NEXTVAL is 10 on both sides.
        conn->createSequence(QStringLiteral("T.SQ_ITEM"), 10);
        conn->invalidateCatalog();
        // embedded() creates its Query without naming a connection; this Database, bound to the
        // handle of conn, is the link between them.
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->bindHandle(conn->handle());
    }

    void TearDown() override
    {
        // Either may be unset when SetUp stopped early: pg when there is no server address, owner
        // when the connection failed.
        if (pg && !owner.isEmpty()) {
            // RESET ROLE comes first because a role cannot drop itself. DROP OWNED removes the
            // role's schemas and also its right to create in the database; either would make DROP
            // ROLE fail. It acts on the connected database, so it has to run while pg is still
            // open. The result is ignored, since a failed cleanup should not hide the test's own
            // outcome.
            pg->exec(QStringLiteral("RESET ROLE; DROP OWNED BY %1; DROP ROLE IF EXISTS %1").arg(owner));
        }
        // The session ends before its database object goes, because PostgreSQL refuses to drop a
        // database that still has sessions.
        pg.reset();
        pgdb.reset();
        // Bound to the handle of conn, so it is released before the connection.
        database.reset();
        conn.reset();
    }

    /// The expression through the embedded engine, as the library sends it.
    static Outcome embedded(const Case& c)
    {
        // Starts out as a NULL without an error, which is the right answer when the query finds no
        // row.
        Outcome out;
        QString sql = QStringLiteral("SELECT %1 X FROM ").arg(QString::fromUtf8(c.oracle));
        // Row 0 reads DUAL. NVL(NOME, 'sem') with row 2 becomes SELECT NVL(NOME, 'sem') X FROM
        // T.ITEM WHERE ID = 2.
        sql += c.row ? QStringLiteral("T.ITEM WHERE ID = %1").arg(c.row) : QStringLiteral("DUAL");
        try {
            db::Query q;
            q.setSqlText(sql);
            // The list counts from 0 and the names from P1. All are bound as text, matching the
            // untyped text parameters on the PostgreSQL side, and have to be set before open().
            for (int i = 0; i < c.params.size(); ++i)
                q.paramByName(QStringLiteral("P%1").arg(i + 1)).setAsString(c.params[i]);
            q.open();
            out.value = q.isEmpty() ? QVariant() : comparable(q.field(0).value());
        } catch (const db::SqlError& e) {
            // Only SqlError is turned into an outcome, so that tests can compare messages; an
            // exception of another type goes on to gtest as a failure of the test.
            out.error = firstLine(e.message());
        }
        return out;
    }

    // PostgreSQL allows a SELECT without FROM, so row 0 needs no counterpart of DUAL. Otherwise
    // the row is picked by the same id as on the embedded side.
    Outcome onPg(const Case& c)
    {
        QString sql = QStringLiteral("SELECT %1").arg(QString::fromUtf8(c.pg));
        if (c.row)
            sql += QStringLiteral(" FROM t.item WHERE id = %1").arg(c.row);
        return pg->value(sql, c.params);
    }

    // For expressions with no Oracle counterpart. The text is pasted behind SELECT as it stands,
    // so it may bring a FROM and WHERE of its own, as in "pg_typeof(data - data)::text FROM
    // t.item".
    Outcome onPg(const char* expression, const QStringList& params = {})
    {
        return pg->value(QStringLiteral("SELECT %1").arg(QString::fromUtf8(expression)), params);
    }

    void expectSame(const Case& c)
    {
        // The cases of a test share the check lines below, so without the name a failure would not
        // tell which case it belongs to.
        SCOPED_TRACE(c.name);
        const Outcome a = embedded(c);
        const Outcome b = onPg(c);
        // An error on either side has to end the case, because its value is invalid and two
        // failures would otherwise compare as NULL equal to NULL. Cases that should fail belong in
        // ErrorsCarryTheSameOracleMessage.
        ASSERT_TRUE(a.error.isEmpty()) << "embedded: " << a.error.toStdString();
        ASSERT_TRUE(b.error.isEmpty()) << "PostgreSQL: " << b.error.toStdString();
        // This shows that the engines agree, not that they are right: a mistake made in both would
        // pass. The expected value below covers that.
        EXPECT_TRUE(sameValue(a.value, b.value))
            << "embedded " << show(a.value).toStdString() << ", PostgreSQL " << show(b.value).toStdString();
        if (c.expected) {
            // Checking PostgreSQL's value is enough, since the embedded one was compared with it
            // just above.
            EXPECT_TRUE(sameValue(b.value, comparable(*c.expected)))
                << "expected " << show(comparable(*c.expected)).toStdString() << ", got "
                << show(b.value).toStdString();
        }
    }

    // Declared first and so destroyed last: the directory is removed only after the objects using
    // the database file in it are gone.
    QTemporaryDir dir;
    std::shared_ptr<db::Connection> conn;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<testpg::FreshDatabase> pgdb;
    std::unique_ptr<PgSession> pg;
    // Empty until SetUp has chosen the role's name, which tells TearDown whether there may be a
    // role to drop.
    QString owner;
};

// An empty text counts as NULL throughout, so NVL('', 'vazio') gives 'vazio' and NVL2 with an
// empty parameter takes its third argument. DECODE treats two NULLs as equal, which a plain =
// would not. Its argument count decides whether there is a default: 21 arguments are one value and
// ten pairs, so 'j' finds 'J'; 20 are one value, nine pairs and a default, so 'j' falls to '?'.
TEST_F(PgBuiltins, NullsAndChoices)
{
    // GREATEST and LEAST give NULL as soon as one argument is NULL, where PostgreSQL's own
    // versions skip NULLs. Texts compare by code point: 'Á' (U+00C1) lies above 'Z' (U+005A), so
    // 'Água' is the greater one, although a language-aware sort would put it first. The column
    // cases mix integer, numeric and double on purpose, because PostgreSQL has to find one
    // overload for each mix.
    const Case cases[] = {
        {"nvl of null", "NVL(NULL, 7)", "vorta_ora.nvl(NULL, 7)", 0, {}, 7.0},
        {"nvl of empty text", "NVL('', 'vazio')", "vorta_ora.nvl('', 'vazio')", 0, {}, QStringLiteral("vazio")},
        {"nvl of a text column", "NVL(NOME, 'sem')", "vorta_ora.nvl(nome, 'sem')", 2, {}, QStringLiteral("sem")},
        {"nvl keeps a value", "NVL(NOME, 'sem')", "vorta_ora.nvl(nome, 'sem')", 1, {}, QStringLiteral("ação")},
        {"nvl of a number column", "NVL(VALOR, 0)", "vorta_ora.nvl(valor, 0)", 2, {}, 0.0},
        {"nvl of an integer and a fraction", "NVL(QTD, 0.5)", "vorta_ora.nvl(qtd, 0.5)", 2, {}, 0.5},
        {"nvl of a date",
         "NVL(DATA, TO_DATE('01/01/2020', 'DD/MM/YYYY'))",
         "vorta_ora.nvl(data, vorta_ora.to_date('01/01/2020', 'DD/MM/YYYY'))",
         2,
         {},
         days(2020, 1, 1)},
        {"nvl of parameters", "NVL(:P1, :P2)", "vorta_ora.nvl($1, $2)", 0, {"", "b"}, QStringLiteral("b")},
        {"nvl of both empty", "NVL('', '')", "vorta_ora.nvl('', '')", 0, {}, QVariant()},
        {"nvl2 of a value",
         "NVL2(NOME, 'tem', 'falta')",
         "vorta_ora.nvl2(nome, 'tem', 'falta')",
         1,
         {},
         QStringLiteral("tem")},
        {"nvl2 of null",
         "NVL2(NOME, 'tem', 'falta')",
         "vorta_ora.nvl2(nome, 'tem', 'falta')",
         2,
         {},
         QStringLiteral("falta")},
        {"nvl2 of a number", "NVL2(VALOR, 1, 2)", "vorta_ora.nvl2(valor, 1, 2)", 1, {}, 1.0},
        {"nvl2 of an empty parameter", "NVL2(:P1, 1, 2)", "vorta_ora.nvl2($1, 1, 2)", 0, {""}, 2.0},
        {"decode",
         "DECODE(2, 1, 'um', 2, 'dois', 'outro')",
         "vorta_ora.decode(2, 1, 'um', 2, 'dois', 'outro')",
         0,
         {},
         QStringLiteral("dois")},
        {"decode default",
         "DECODE(3, 1, 'um', 2, 'dois', 'outro')",
         "vorta_ora.decode(3, 1, 'um', 2, 'dois', 'outro')",
         0,
         {},
         QStringLiteral("outro")},
        {"decode without default", "DECODE(3, 1, 'um')", "vorta_ora.decode(3, 1, 'um')", 0, {}, QVariant()},
        {"decode null matches null",
         "DECODE(NULL, NULL, 'nulo', 'x')",
         "vorta_ora.decode(NULL, NULL, 'nulo', 'x')",
         0,
         {},
         QStringLiteral("nulo")},
        {"decode of an integer column",
         "DECODE(QTD, 1, 'um', 7, 'sete')",
         "vorta_ora.decode(qtd, 1, 'um', 7, 'sete')",
         1,
         {},
         QStringLiteral("sete")},
        {"decode of a null text column",
         "DECODE(NOME, NULL, 'vazio', 'cheio')",
         "vorta_ora.decode(nome, NULL, 'vazio', 'cheio')",
         2,
         {},
         QStringLiteral("vazio")},
        {"decode of a fraction",
         "DECODE(VALOR, 1.5, 'sim', 'nao')",
         "vorta_ora.decode(valor, 1.5, 'sim', 'nao')",
         1,
         {},
         QStringLiteral("sim")},
        {"decode of a number column against an integer",
         "DECODE(VALOR, 2, 'dois', 'outro')",
         "vorta_ora.decode(valor, 2, 'dois', 'outro')",
         1,
         {},
         QStringLiteral("outro")},
        {"decode of an integer column against a fraction",
         "DECODE(QTD, 7.0, 'sete')",
         "vorta_ora.decode(qtd, 7.0, 'sete')",
         1,
         {},
         QStringLiteral("sete")},
        {"decode of a double column against a number column",
         "DECODE(F, VALOR, 'igual', F, 'f')",
         "vorta_ora.decode(f, valor, 'igual', f, 'f')",
         1,
         {},
         QStringLiteral("f")},
        {"decode of numbers to numbers", "DECODE(QTD, 7, VALOR, 0)", "vorta_ora.decode(qtd, 7, valor, 0)", 1, {}, 1.5},
        {"decode of parameters",
         "DECODE(:P1, :P2, 'igual', 'diferente')",
         "vorta_ora.decode($1, $2, 'igual', 'diferente')",
         0,
         {"x", "x"},
         QStringLiteral("igual")},
        {"decode of a column and parameters",
         "DECODE(QTD, :P1, :P2, 'z')",
         "vorta_ora.decode(qtd, $1, $2, 'z')",
         1,
         {"7", "q"},
         QStringLiteral("q")},
        {"decode with 21 arguments",
         "DECODE(:P1, 'a', 'A', 'b', 'B', 'c', 'C', 'd', 'D', 'e', 'E', 'f', 'F', 'g', 'G', 'h', 'H', 'i', 'I', 'j', 'J')",
         "vorta_ora.decode($1, 'a', 'A', 'b', 'B', 'c', 'C', 'd', 'D', 'e', 'E', 'f', 'F', 'g', 'G', 'h', 'H', 'i', 'I', 'j', 'J')",
         0,
         {"j"},
         QStringLiteral("J")},
        {"decode with 20 arguments falls to the default",
         "DECODE(:P1, 'a', 'A', 'b', 'B', 'c', 'C', 'd', 'D', 'e', 'E', 'f', 'F', 'g', 'G', 'h', 'H', 'i', 'I', '?')",
         "vorta_ora.decode($1, 'a', 'A', 'b', 'B', 'c', 'C', 'd', 'D', 'e', 'E', 'f', 'F', 'g', 'G', 'h', 'H', 'i', 'I', '?')",
         0,
         {"j"},
         QStringLiteral("?")},
        {"greatest of numbers", "GREATEST(1, 3.5, 2)", "vorta_ora.greatest(1, 3.5, 2)", 0, {}, 3.5},
        {"least of texts",
         "LEAST('banana', 'abacate')",
         "vorta_ora.least('banana', 'abacate')",
         0,
         {},
         QStringLiteral("abacate")},
        {"greatest with a null", "GREATEST(1, NULL, 3)", "vorta_ora.greatest(1, NULL, 3)", 0, {}, QVariant()},
        {"least with an empty text", "LEAST('a', '')", "vorta_ora.least('a', '')", 0, {}, QVariant()},
        {"least of columns", "LEAST(VALOR, QTD, F)", "vorta_ora.least(valor, qtd, f)", 1, {}, 1.5},
        {"least of null columns", "LEAST(VALOR, QTD)", "vorta_ora.least(valor, qtd)", 2, {}, QVariant()},
        {"greatest of parameters",
         "GREATEST(:P1, :P2)",
         "vorta_ora.greatest($1, $2)",
         0,
         {"a", "b"},
         QStringLiteral("b")},
        {"greatest by code point",
         "GREATEST('Água', 'Zebra')",
         "vorta_ora.greatest('Água', 'Zebra')",
         0,
         {},
         QStringLiteral("Água")},
        {"greatest of dates",
         "GREATEST(DATA, TO_DATE('01/02/2024', 'DD/MM/YYYY'))",
         "vorta_ora.greatest(data, vorta_ora.to_date('01/02/2024', 'DD/MM/YYYY'))",
         1,
         {},
         days(2024, 2, 1)},
    };
    // The fatal checks inside expectSame() leave only that function, so one failing case does not
    // keep the rest of the table from running.
    for (const Case& c : cases)
        expectSame(c);
}

// 'OR' stands at 2, 5 and 14 in 'CORPORATE FLOOR'. From position 3 the first hit is 5 and the
// second 14. From -3, the 13th of 15 characters, the search runs backwards and skips 14, so the
// second hit is 2. Matches may overlap: the second 'ana' in 'banana' is at 4. SUBSTR takes
// position 0 as 1 and counts a negative one from the end. Fractions are cut, not rounded: LPAD to
// 3.9 fills up to 3 characters.
TEST_F(PgBuiltins, Texts)
{
    // Numbers turn into text without trailing zeros, so the stored 1.50 is '1.5' when padded, cut
    // or searched. Concatenation needs both helpers: ifnull_text makes NULL an empty text, because
    // PostgreSQL's || would give NULL, and the outer NULLIF turns an empty whole back into NULL.
    // Row 2 thus gives '-'. A built text may hold 32767 characters: doubling 16383 gives 32766 and
    // fits. SUBSTR from 2 with length 2147483647 must work although start plus length no longer
    // fits in 32 bits.
    const Case cases[] = {
        {"lpad with zeros", "LPAD('7', 3, '0')", "vorta_ora.lpad('7', 3, '0')", 0, {}, QStringLiteral("007")},
        {"lpad cuts", "LPAD('abcdef', 3)", "vorta_ora.lpad('abcdef', 3)", 0, {}, QStringLiteral("abc")},
        {"lpad with a longer pad",
         "LPAD('x', 6, 'ab')",
         "vorta_ora.lpad('x', 6, 'ab')",
         0,
         {},
         QStringLiteral("ababax")},
        {"rpad with a longer pad",
         "RPAD('x', 6, 'ab')",
         "vorta_ora.rpad('x', 6, 'ab')",
         0,
         {},
         QStringLiteral("xababa")},
        {"rpad blanks", "RPAD('x', 3)", "vorta_ora.rpad('x', 3)", 0, {}, QStringLiteral("x  ")},
        {"rpad to zero", "RPAD('x', 0)", "vorta_ora.rpad('x', 0)", 0, {}, QVariant()},
        {"lpad with an empty pad", "LPAD('x', 3, '')", "vorta_ora.lpad('x', 3, '')", 0, {}, QVariant()},
        {"lpad of a fraction of a length",
         "LPAD('x', 3.9, '-')",
         "vorta_ora.lpad('x', 3.9, '-')",
         0,
         {},
         QStringLiteral("--x")},
        {"lpad of an integer column",
         "LPAD(QTD, 4, '0')",
         "vorta_ora.lpad(qtd, 4, '0')",
         1,
         {},
         QStringLiteral("0007")},
        {"lpad of a number column",
         "LPAD(VALOR, 5, '0')",
         "vorta_ora.lpad(valor, 5, '0')",
         1,
         {},
         QStringLiteral("001.5")},
        {"rpad of accents", "RPAD(NOME, 6, '.')", "vorta_ora.rpad(nome, 6, '.')", 1, {}, QStringLiteral("ação..")},
        {"lpad of null", "LPAD(NOME, 6, '.')", "vorta_ora.lpad(nome, 6, '.')", 2, {}, QVariant()},
        {"lpad of parameters",
         "LPAD(:P1, :P2, '*')",
         "vorta_ora.lpad($1, $2, '*')",
         0,
         {"ab", "4"},
         QStringLiteral("**ab")},
        {"upper of accents", "UPPER('ação')", "vorta_ora.upper('ação')", 0, {}, QStringLiteral("AÇÃO")},
        {"lower of accents", "LOWER('ÁGUA')", "vorta_ora.lower('ÁGUA')", 0, {}, QStringLiteral("água")},
        {"lower of other accents", "LOWER('ÇÑÜÊÕ')", "vorta_ora.lower('ÇÑÜÊÕ')", 0, {}, QStringLiteral("çñüêõ")},
        {"upper of a column", "UPPER(NOME)", "vorta_ora.upper(nome)", 1, {}, QStringLiteral("AÇÃO")},
        {"upper of null", "UPPER(NOME)", "vorta_ora.upper(nome)", 2, {}, QVariant()},
        {"upper of a parameter", "UPPER(:P1)", "vorta_ora.upper($1)", 0, {"éclair"}, QStringLiteral("ÉCLAIR")},
        {"upper of a date column", "UPPER(DATA)", "vorta_ora.upper(data)", 1, {}, QStringLiteral("31/01/2024")},
        {"substr from 0", "SUBSTR('abcdef', 0, 2)", "vorta_ora.substr('abcdef', 0, 2)", 0, {}, QStringLiteral("ab")},
        {"substr from the end", "SUBSTR('abcdef', -2)", "vorta_ora.substr('abcdef', -2)", 0, {}, QStringLiteral("ef")},
        {"substr to the end", "SUBSTR('abcdef', 3)", "vorta_ora.substr('abcdef', 3)", 0, {}, QStringLiteral("cdef")},
        {"substr past the end", "SUBSTR('abcdef', 7)", "vorta_ora.substr('abcdef', 7)", 0, {}, QVariant()},
        {"substr before the start", "SUBSTR('abcdef', -7)", "vorta_ora.substr('abcdef', -7)", 0, {}, QVariant()},
        {"substr of no length", "SUBSTR('abcdef', 2, 0)", "vorta_ora.substr('abcdef', 2, 0)", 0, {}, QVariant()},
        {"substr of a long length",
         "SUBSTR('abcdef', 2, 100)",
         "vorta_ora.substr('abcdef', 2, 100)",
         0,
         {},
         QStringLiteral("bcdef")},
        {"substr of fractions",
         "SUBSTR('abcdef', 2.9, 2.9)",
         "vorta_ora.substr('abcdef', 2.9, 2.9)",
         0,
         {},
         QStringLiteral("bc")},
        {"substr of a null length",
         "SUBSTR('abcdef', 2, NULL)",
         "vorta_ora.substr('abcdef', 2, NULL)",
         0,
         {},
         QVariant()},
        {"substr of accents", "SUBSTR(NOME, 2, 2)", "vorta_ora.substr(nome, 2, 2)", 1, {}, QStringLiteral("çã")},
        {"substr of a number", "SUBSTR(VALOR, 2)", "vorta_ora.substr(valor, 2)", 1, {}, QStringLiteral(".5")},
        {"substr of parameters",
         "SUBSTR(:P1, :P2)",
         "vorta_ora.substr($1, $2)",
         0,
         {"abcdef", "-3"},
         QStringLiteral("def")},
        {"instr from a position",
         "INSTR('CORPORATE FLOOR', 'OR', 3)",
         "vorta_ora.instr('CORPORATE FLOOR', 'OR', 3)",
         0,
         {},
         5.0},
        {"instr second occurrence",
         "INSTR('CORPORATE FLOOR', 'OR', 3, 2)",
         "vorta_ora.instr('CORPORATE FLOOR', 'OR', 3, 2)",
         0,
         {},
         14.0},
        {"instr backwards",
         "INSTR('CORPORATE FLOOR', 'OR', -3, 2)",
         "vorta_ora.instr('CORPORATE FLOOR', 'OR', -3, 2)",
         0,
         {},
         2.0},
        {"instr occurrence not there",
         "INSTR('CORPORATE FLOOR', 'OR', 1, 4)",
         "vorta_ora.instr('CORPORATE FLOOR', 'OR', 1, 4)",
         0,
         {},
         0.0},
        {"instr past the end",
         "INSTR('CORPORATE FLOOR', 'OR', 20)",
         "vorta_ora.instr('CORPORATE FLOOR', 'OR', 20)",
         0,
         {},
         0.0},
        {"instr overlapping", "INSTR('banana', 'ana', 1, 2)", "vorta_ora.instr('banana', 'ana', 1, 2)", 0, {}, 4.0},
        {"instr from the last character", "INSTR('banana', 'a', -1)", "vorta_ora.instr('banana', 'a', -1)", 0, {}, 6.0},
        {"instr backwards overlapping",
         "INSTR('banana', 'ana', -1, 2)",
         "vorta_ora.instr('banana', 'ana', -1, 2)",
         0,
         {},
         2.0},
        {"instr of null", "INSTR(NOME, 'a')", "vorta_ora.instr(nome, 'a')", 2, {}, QVariant()},
        {"instr of accents", "INSTR(NOME, 'ã')", "vorta_ora.instr(nome, 'ã')", 1, {}, 3.0},
        {"instr in a number", "INSTR(VALOR, '5')", "vorta_ora.instr(valor, '5')", 1, {}, 3.0},
        {"instr of parameters", "INSTR(:P1, :P2)", "vorta_ora.instr($1, $2)", 0, {"banana", "nan"}, 3.0},
        {"rpad to the longest text",
         "LENGTH(RPAD('x', 32767, 'ab'))",
         "length(vorta_ora.rpad('x', 32767, 'ab'))",
         0,
         {},
         32767.0},
        {"replace growing to the longest text",
         "LENGTH(REPLACE(RPAD('a', 16383, 'a'), 'a', 'bb'))",
         "length(vorta_ora.replace(vorta_ora.rpad('a', 16383, 'a'), 'a', 'bb'))",
         0,
         {},
         32766.0},
        {"substr of a length up to 32 bits",
         "SUBSTR('abc', 2, 2147483647)",
         "vorta_ora.substr('abc', 2, 2147483647)",
         0,
         {},
         QStringLiteral("bc")},
        {"substr from the first 32-bit position",
         "SUBSTR('abc', -2147483647)",
         "vorta_ora.substr('abc', -2147483647)",
         0,
         {},
         QVariant()},
        {"instr from the last 32-bit position",
         "INSTR('abc', 'b', -2147483647)",
         "vorta_ora.instr('abc', 'b', -2147483647)",
         0,
         {},
         0.0},
        {"instr of the last 32-bit occurrence",
         "INSTR('abc', 'b', 1, 2147483647)",
         "vorta_ora.instr('abc', 'b', 1, 2147483647)",
         0,
         {},
         0.0},
        {"replace with empty text",
         "REPLACE('ABC 1D23', ' ', '')",
         "vorta_ora.replace('ABC 1D23', ' ', '')",
         0,
         {},
         QStringLiteral("ABC1D23")},
        {"replace of two arguments",
         "REPLACE('A B C', ' ')",
         "vorta_ora.replace('A B C', ' ')",
         0,
         {},
         QStringLiteral("ABC")},
        {"replace of a null search",
         "REPLACE('abc', NULL, 'x')",
         "vorta_ora.replace('abc', NULL, 'x')",
         0,
         {},
         QStringLiteral("abc")},
        {"replace of everything", "REPLACE('aaa', 'a', '')", "vorta_ora.replace('aaa', 'a', '')", 0, {}, QVariant()},
        {"replace of accents",
         "REPLACE(NOME, 'ção', 'ca')",
         "vorta_ora.replace(nome, 'ção', 'ca')",
         1,
         {},
         QStringLiteral("aca")},
        {"replace of parameters",
         "REPLACE(:P1, :P2, '-')",
         "vorta_ora.replace($1, $2, '-')",
         0,
         {"a.b.c", "."},
         QStringLiteral("a-b-c")},
        {"concat of columns",
         "VALOR || '-' || NOME",
         "NULLIF(vorta_ora.ifnull_text(valor) || vorta_ora.ifnull_text('-') || vorta_ora.ifnull_text(nome), '')",
         1,
         {},
         QStringLiteral("1.5-ação")},
        {"concat of null columns",
         "VALOR || '-' || NOME",
         "NULLIF(vorta_ora.ifnull_text(valor) || vorta_ora.ifnull_text('-') || vorta_ora.ifnull_text(nome), '')",
         2,
         {},
         QStringLiteral("-")},
        {"concat of nulls",
         "NULL || NULL",
         "NULLIF(vorta_ora.ifnull_text(NULL) || vorta_ora.ifnull_text(NULL), '')",
         0,
         {},
         QVariant()},
        {"concat of a parameter",
         "QTD || :P1",
         "NULLIF(vorta_ora.ifnull_text(qtd) || vorta_ora.ifnull_text($1), '')",
         1,
         {"x"},
         QStringLiteral("7x")},
        {"concat of a double",
         "F || 'x'",
         "NULLIF(vorta_ora.ifnull_text(f) || vorta_ora.ifnull_text('x'), '')",
         1,
         {},
         QStringLiteral("2.5x")},
    };
    // These cases change nothing in either database, so they can be added to or reordered freely,
    // unlike those of the sequences.
    for (const Case& c : cases)
        expectSame(c);
}

// TRUNC cuts towards zero, so -3.7 gives -3 and not -4. Negative places cut before the decimal
// point: 1234.5 to -2 places is 1200. TO_NUMBER ignores blanks around the number and reads an
// exponent, '-3e2' being -300.
TEST_F(PgBuiltins, NumbersAndConversions)
{
    // The cases with 400 places go beyond what a number can hold. Positive places leave the value
    // as it is and negative ones give 0. For the double column this rules out simple scaling,
    // since 10 to the power of 400 is outside a double's range. The integer, numeric and double
    // columns are each tested because every type needs an overload that accepts it.
    const Case cases[] = {
        {"to_number with blanks", "TO_NUMBER(' 12.50 ')", "vorta_ora.to_number(' 12.50 ')", 0, {}, 12.5},
        {"to_number with an exponent", "TO_NUMBER('-3e2')", "vorta_ora.to_number('-3e2')", 0, {}, -300.0},
        {"to_number of a parameter", "TO_NUMBER(:P1)", "vorta_ora.to_number($1)", 0, {"7.25"}, 7.25},
        {"to_number of null", "TO_NUMBER(NULL)", "vorta_ora.to_number(NULL)", 0, {}, QVariant()},
        {"to_number of a number", "TO_NUMBER(VALOR)", "vorta_ora.to_number(valor)", 1, {}, 1.5},
        {"to_char of a number", "TO_CHAR(1.5)", "vorta_ora.to_char(1.5)", 0, {}, QStringLiteral("1.5")},
        {"to_char of a number column", "TO_CHAR(VALOR)", "vorta_ora.to_char(valor)", 1, {}, QStringLiteral("1.5")},
        {"to_char of an integer", "TO_CHAR(QTD)", "vorta_ora.to_char(qtd)", 1, {}, QStringLiteral("7")},
        {"to_char of a double", "TO_CHAR(F)", "vorta_ora.to_char(f)", 1, {}, QStringLiteral("2.5")},
        {"to_char of a text", "TO_CHAR('abc')", "vorta_ora.to_char('abc')", 0, {}, QStringLiteral("abc")},
        {"to_char of null", "TO_CHAR(VALOR)", "vorta_ora.to_char(valor)", 2, {}, QVariant()},
        {"trunc to decimals", "TRUNC(3.789, 2)", "vorta_ora.trunc(3.789, 2)", 0, {}, 3.78},
        {"trunc of a negative", "TRUNC(-3.7)", "vorta_ora.trunc(-3.7)", 0, {}, -3.0},
        {"trunc to hundreds", "TRUNC(1234.5, -2)", "vorta_ora.trunc(1234.5, -2)", 0, {}, 1200.0},
        {"trunc of a column", "TRUNC(VALOR)", "vorta_ora.trunc(valor)", 1, {}, 1.0},
        {"trunc of a double", "TRUNC(F)", "vorta_ora.trunc(f)", 1, {}, 2.0},
        {"trunc of an integer", "TRUNC(QTD)", "vorta_ora.trunc(qtd)", 1, {}, 7.0},
        {"trunc of null", "TRUNC(VALOR)", "vorta_ora.trunc(valor)", 2, {}, QVariant()},
        {"trunc of a parameter", "TRUNC(:P1)", "vorta_ora.trunc($1)", 0, {"3.7"}, 3.0},
        {"trunc to more places than a number has", "TRUNC(1234.5, 400)", "vorta_ora.trunc(1234.5, 400)", 0, {}, 1234.5},
        {"trunc to more places before the point than a number has",
         "TRUNC(1234.5, -400)",
         "vorta_ora.trunc(1234.5, -400)",
         0,
         {},
         0.0},
        {"trunc of a double to more places than it has", "TRUNC(F, 400)", "vorta_ora.trunc(f, 400)", 1, {}, 2.5},
        {"trunc of a double to more places before the point than it has",
         "TRUNC(F, -400)",
         "vorta_ora.trunc(f, -400)",
         1,
         {},
         0.0},
    };
    for (const Case& c : cases)
        expectSame(c);
}

// Dates are compared as day counts. ADD_MONTHS moves a last day to a last day, so 29/02/2024 plus
// 1 is 31/03/2024, while 31/01/2024 plus 1 has to stop at 29/02. The count is cut, not rounded:
// -14.7 goes back 14 months, from 15/03/2024 to 15/01/2023. The time of day is kept. HH in TO_CHAR
// is the 12-hour clock, where 14:07 is 02:07 and midnight is 12.
TEST_F(PgBuiltins, Dates)
{
    // MONTHS_BETWEEN gives a whole number when both dates fall on the same day of the month,
    // whatever the time, or both on the last day. Otherwise the rest counts in months of 31 days.
    // From 31/01 10:30, which is day 31.4375, to 15/03 at midnight it is 2 + (15 - 31.4375) / 31,
    // about 1.47.
    const Case cases[] = {
        {"to_date day count",
         "TO_DATE('31/12/1899', 'DD/MM/YYYY')",
         "vorta_ora.to_date('31/12/1899', 'DD/MM/YYYY')",
         0,
         {},
         1.0},
        {"to_date default mask",
         "TO_DATE('15/03/2024 10:30:15')",
         "vorta_ora.to_date('15/03/2024 10:30:15')",
         0,
         {},
         days(2024, 3, 15, 10, 30, 15)},
        {"to_date without the time",
         "TO_DATE('15/03/2024')",
         "vorta_ora.to_date('15/03/2024')",
         0,
         {},
         days(2024, 3, 15)},
        {"to_date month first, two-digit year",
         "TO_DATE('03-15-24', 'MM-DD-YY')",
         "vorta_ora.to_date('03-15-24', 'MM-DD-YY')",
         0,
         {},
         days(2024, 3, 15)},
        {"to_date RR in the last century",
         "TO_DATE('15/03/75', 'DD/MM/RR')",
         "vorta_ora.to_date('15/03/75', 'DD/MM/RR')",
         0,
         {},
         days(1975, 3, 15)},
        {"to_date HH",
         "TO_DATE('2024.03.15 07', 'YYYY.MM.DD HH')",
         "vorta_ora.to_date('2024.03.15 07', 'YYYY.MM.DD HH')",
         0,
         {},
         days(2024, 3, 15, 7)},
        {"to_date lower-case mask",
         "TO_DATE('2024-03-15 23:59:59', 'yyyy-mm-dd hh24:mi:ss')",
         "vorta_ora.to_date('2024-03-15 23:59:59', 'yyyy-mm-dd hh24:mi:ss')",
         0,
         {},
         days(2024, 3, 15, 23, 59, 59)},
        {"to_date single digits and blanks",
         "TO_DATE(' 5/3/2024 ', 'DD/MM/YYYY')",
         "vorta_ora.to_date(' 5/3/2024 ', 'DD/MM/YYYY')",
         0,
         {},
         days(2024, 3, 5)},
        {"to_date of parameters",
         "TO_DATE(:P1, :P2)",
         "vorta_ora.to_date($1, $2)",
         0,
         {"01/02/2024", "DD/MM/YYYY"},
         days(2024, 2, 1)},
        {"to_date of a parameter",
         "TO_DATE(:P1, 'DD/MM/YYYY HH24:MI')",
         "vorta_ora.to_date($1, 'DD/MM/YYYY HH24:MI')",
         0,
         {"29/02/2024 18:45"},
         days(2024, 2, 29, 18, 45)},
        {"to_date of null", "TO_DATE(NULL)", "vorta_ora.to_date(NULL)", 0, {}, QVariant()},
        {"to_date of a date", "TO_DATE(DATA)", "vorta_ora.to_date(data)", 1, {}, days(2024, 1, 31, 10, 30)},
        {"to_char of a date",
         "TO_CHAR(TO_DATE('05/03/2024 14:07:09', 'DD/MM/YYYY HH24:MI:SS'), 'DD/MM/YYYY HH24:MI:SS')",
         "vorta_ora.to_char(vorta_ora.to_date('05/03/2024 14:07:09', 'DD/MM/YYYY HH24:MI:SS'), 'DD/MM/YYYY HH24:MI:SS')",
         0,
         {},
         QStringLiteral("05/03/2024 14:07:09")},
        {"to_char 12-hour clock",
         "TO_CHAR(TO_DATE('05/03/2024 14:07:09', 'DD/MM/YYYY HH24:MI:SS'), 'YY-MM-DD HH:MI')",
         "vorta_ora.to_char(vorta_ora.to_date('05/03/2024 14:07:09', 'DD/MM/YYYY HH24:MI:SS'), 'YY-MM-DD HH:MI')",
         0,
         {},
         QStringLiteral("24-03-05 02:07")},
        {"to_char midnight on a 12-hour clock",
         "TO_CHAR(TO_DATE('05/03/2024', 'DD/MM/YYYY'), 'HH12')",
         "vorta_ora.to_char(vorta_ora.to_date('05/03/2024', 'DD/MM/YYYY'), 'HH12')",
         0,
         {},
         QStringLiteral("12")},
        {"to_char lower-case mask and quoted text, which is written as it stands",
         "TO_CHAR(DATA, 'yyyymmdd \"t\" hh24mi')",
         "vorta_ora.to_char(data, 'yyyymmdd \"t\" hh24mi')",
         1,
         {},
         QStringLiteral("20240131 t 1030")},
        {"to_char of a null date",
         "TO_CHAR(DATA, 'DD/MM/YYYY')",
         "vorta_ora.to_char(data, 'DD/MM/YYYY')",
         2,
         {},
         QVariant()},
        {"trunc of a date", "TRUNC(DATA)", "vorta_ora.trunc(data)", 1, {}, days(2024, 1, 31)},
        {"trunc to the month", "TRUNC(DATA, 'MM')", "vorta_ora.trunc(data, 'MM')", 1, {}, days(2024, 1, 1)},
        {"trunc to the month, lower case",
         "TRUNC(DATA, 'month')",
         "vorta_ora.trunc(data, 'month')",
         1,
         {},
         days(2024, 1, 1)},
        {"trunc to the year",
         "TRUNC(TO_DATE('15/03/2024 10:30', 'DD/MM/YYYY HH24:MI'), 'YYYY')",
         "vorta_ora.trunc(vorta_ora.to_date('15/03/2024 10:30', 'DD/MM/YYYY HH24:MI'), 'YYYY')",
         0,
         {},
         days(2024, 1, 1)},
        {"trunc to the year by Y", "TRUNC(DATA, 'Y')", "vorta_ora.trunc(data, 'Y')", 1, {}, days(2024, 1, 1)},
        {"trunc to the day by DD", "TRUNC(DATA, 'DD')", "vorta_ora.trunc(data, 'DD')", 1, {}, days(2024, 1, 31)},
        {"trunc of a null date", "TRUNC(DATA, 'MM')", "vorta_ora.trunc(data, 'MM')", 2, {}, QVariant()},
        {"add_months to a shorter month",
         "ADD_MONTHS(TO_DATE('31/01/2024','DD/MM/YYYY'), 1)",
         "vorta_ora.add_months(vorta_ora.to_date('31/01/2024','DD/MM/YYYY'), 1)",
         0,
         {},
         days(2024, 2, 29)},
        {"add_months of a last day",
         "ADD_MONTHS(TO_DATE('29/02/2024','DD/MM/YYYY'), 1)",
         "vorta_ora.add_months(vorta_ora.to_date('29/02/2024','DD/MM/YYYY'), 1)",
         0,
         {},
         days(2024, 3, 31)},
        {"add_months back keeps the time",
         "ADD_MONTHS(TO_DATE('15/03/2024 10:30:00','DD/MM/YYYY HH24:MI:SS'), -14.7)",
         "vorta_ora.add_months(vorta_ora.to_date('15/03/2024 10:30:00','DD/MM/YYYY HH24:MI:SS'), -14.7)",
         0,
         {},
         days(2023, 1, 15, 10, 30)},
        {"add_months of a column",
         "ADD_MONTHS(DATA, 13)",
         "vorta_ora.add_months(data, 13)",
         1,
         {},
         days(2025, 2, 28, 10, 30)},
        {"add_months of a parameter",
         "ADD_MONTHS(DATA, :P1)",
         "vorta_ora.add_months(data, $1)",
         1,
         {"2"},
         days(2024, 3, 31, 10, 30)},
        {"add_months of null", "ADD_MONTHS(DATA, 1)", "vorta_ora.add_months(data, 1)", 2, {}, QVariant()},
        {"add_months to December 9999",
         "ADD_MONTHS(TO_DATE('31/01/9999','DD/MM/YYYY'), 11)",
         "vorta_ora.add_months(vorta_ora.to_date('31/01/9999','DD/MM/YYYY'), 11)",
         0,
         {},
         days(9999, 12, 31)},
        {"last_day keeps the time",
         "LAST_DAY(TO_DATE('10/02/2023 08:15:00','DD/MM/YYYY HH24:MI:SS'))",
         "vorta_ora.last_day(vorta_ora.to_date('10/02/2023 08:15:00','DD/MM/YYYY HH24:MI:SS'))",
         0,
         {},
         days(2023, 2, 28, 8, 15)},
        {"last_day of a leap February",
         "LAST_DAY(TO_DATE('01/02/2024','DD/MM/YYYY'))",
         "vorta_ora.last_day(vorta_ora.to_date('01/02/2024','DD/MM/YYYY'))",
         0,
         {},
         days(2024, 2, 29)},
        {"months_between same day",
         "MONTHS_BETWEEN(TO_DATE('15/03/2024','DD/MM/YYYY'), TO_DATE('15/01/2024 18:00','DD/MM/YYYY HH24:MI'))",
         "vorta_ora.months_between(vorta_ora.to_date('15/03/2024','DD/MM/YYYY'), vorta_ora.to_date('15/01/2024 18:00','DD/MM/YYYY HH24:MI'))",
         0,
         {},
         2.0},
        {"months_between last days",
         "MONTHS_BETWEEN(TO_DATE('29/02/2024','DD/MM/YYYY'), TO_DATE('31/01/2024','DD/MM/YYYY'))",
         "vorta_ora.months_between(vorta_ora.to_date('29/02/2024','DD/MM/YYYY'), vorta_ora.to_date('31/01/2024','DD/MM/YYYY'))",
         0,
         {},
         1.0},
        {"months_between fraction",
         "MONTHS_BETWEEN(TO_DATE('02-02-1995','MM-DD-YYYY'), TO_DATE('01-01-1995','MM-DD-YYYY'))",
         "vorta_ora.months_between(vorta_ora.to_date('02-02-1995','MM-DD-YYYY'), vorta_ora.to_date('01-01-1995','MM-DD-YYYY'))",
         0,
         {},
         1.0 + 1.0 / 31.0},
        {"months_between backwards",
         "MONTHS_BETWEEN(TO_DATE('01/01/2024','DD/MM/YYYY'), TO_DATE('16/02/2024','DD/MM/YYYY'))",
         "vorta_ora.months_between(vorta_ora.to_date('01/01/2024','DD/MM/YYYY'), vorta_ora.to_date('16/02/2024','DD/MM/YYYY'))",
         0,
         {},
         -1.0 - 15.0 / 31.0},
        {"months_between with times",
         "MONTHS_BETWEEN(TO_DATE('15/03/2024','DD/MM/YYYY'), DATA)",
         "vorta_ora.months_between(vorta_ora.to_date('15/03/2024','DD/MM/YYYY'), data)",
         1,
         {},
         2.0 + (15.0 - 31.4375) / 31.0},
        {"date plus a fraction minus a date",
         "TO_DATE('01-01-2024','DD-MM-YYYY') + 0.5 - TO_DATE('01-01-2024','DD-MM-YYYY')",
         "vorta_ora.to_date('01-01-2024','DD-MM-YYYY') + 0.5 - vorta_ora.to_date('01-01-2024','DD-MM-YYYY')",
         0,
         {},
         0.5},
        {"date plus a day", "DATA + 1", "data + 1", 1, {}, days(2024, 2, 1, 10, 30)},
        {"date minus a quarter day", "DATA - 0.25", "data - 0.25", 1, {}, days(2024, 1, 31, 4, 30)},
        {"days plus a date", "1.5 + DATA", "1.5 + data", 1, {}, days(2024, 2, 1, 22, 30)},
        {"date minus a date",
         "DATA - TO_DATE('30/01/2024','DD/MM/YYYY')",
         "data - vorta_ora.to_date('30/01/2024','DD/MM/YYYY')",
         1,
         {},
         1.4375},
        {"date plus an integer column", "DATA + QTD", "data + qtd", 1, {}, days(2024, 2, 7, 10, 30)},
        {"date plus a double column", "DATA + F", "data + f", 1, {}, days(2024, 2, 2, 22, 30)},
        {"date minus a double column", "DATA - F", "data - f", 1, {}, days(2024, 1, 28, 22, 30)},
        {"date minus a number column", "DATA - VALOR", "data - valor", 1, {}, days(2024, 1, 29, 22, 30)},
        {"date plus a parameter", "DATA + :P1", "data + $1", 1, {"1.5"}, days(2024, 2, 1, 22, 30)},
        {"parameter plus a date", ":P1 + DATA", "$1 + data", 1, {"0.25"}, days(2024, 1, 31, 16, 30)},
        {"null date plus a day", "DATA + 1", "data + 1", 2, {}, QVariant()},
        {"date minus a null date",
         "TO_DATE('30/01/2024','DD/MM/YYYY') - DATA",
         "vorta_ora.to_date('30/01/2024','DD/MM/YYYY') - data",
         2,
         {},
         QVariant()},
    };
    // The + and - cases at the end of the table name no schema, so their operators are found
    // through kSessionPath. PostgreSQL itself cannot add a plain number to a timestamp. DATA plus
    // the 7 of QTD is 7 February, and plus the 2.5 of F it is 2 February at 22:30.
    for (const Case& c : cases)
        expectSame(c);
}

// Both engines have to refuse the same input with the same first line, so a program that reads the
// ORA- code behaves alike on either.
TEST_F(PgBuiltins, ErrorsCarryTheSameOracleMessage)
{
    // Like Case, but with an error code in place of the expected value. There is no row: these
    // expressions read no table.
    struct ErrorCase {
        const char* name;
        const char* oracle;
        const char* pg;
        QStringList params;
        // The beginning of the message. The text after it is not written down here; it is checked
        // by comparing the engines with each other.
        const char* code;
    };
    // Several cases lie just past a limit that the other tests reach. Doubling 32767 characters is
    // too long where doubling 16383 still fits, and one month after 31/12/9999 is refused where
    // 31/01/9999 plus 11 is accepted. Going back 84000 months is 7000 years, which from 2024 ends
    // before 4712 BC.
    const ErrorCase cases[] = {
        {"day past the month",
         "TO_DATE('32/01/2024', 'DD/MM/YYYY')",
         "vorta_ora.to_date('32/01/2024', 'DD/MM/YYYY')",
         {},
         "ORA-01847"},
        {"no 31 February",
         "TO_DATE('31/02/2023', 'DD/MM/YYYY')",
         "vorta_ora.to_date('31/02/2023', 'DD/MM/YYYY')",
         {},
         "ORA-01847"},
        {"day 0 from a parameter",
         "TO_DATE(:P1, 'DD/MM/YYYY')",
         "vorta_ora.to_date($1, 'DD/MM/YYYY')",
         {"00/01/2024"},
         "ORA-01847"},
        {"month 13",
         "TO_DATE('01/13/2024', 'DD/MM/YYYY')",
         "vorta_ora.to_date('01/13/2024', 'DD/MM/YYYY')",
         {},
         "ORA-01843"},
        {"letters for digits",
         "TO_DATE('aa/01/2024', 'DD/MM/YYYY')",
         "vorta_ora.to_date('aa/01/2024', 'DD/MM/YYYY')",
         {},
         "ORA-01858"},
        {"text left over",
         "TO_DATE('01/01/2024 10', 'DD/MM/YYYY')",
         "vorta_ora.to_date('01/01/2024 10', 'DD/MM/YYYY')",
         {},
         "ORA-01830"},
        {"letter for a separator",
         "TO_DATE('01x01/2024', 'DD/MM/YYYY')",
         "vorta_ora.to_date('01x01/2024', 'DD/MM/YYYY')",
         {},
         "ORA-01861"},
        {"text ends before the year",
         "TO_DATE('01/01', 'DD/MM/YYYY')",
         "vorta_ora.to_date('01/01', 'DD/MM/YYYY')",
         {},
         "ORA-01861"},
        {"hour 25",
         "TO_DATE('10/01/2024 25:00', 'DD/MM/YYYY HH24:MI')",
         "vorta_ora.to_date('10/01/2024 25:00', 'DD/MM/YYYY HH24:MI')",
         {},
         "ORA-01850"},
        {"not a number", "TO_NUMBER('1,5')", "vorta_ora.to_number('1,5')", {}, "ORA-01722"},
        {"not a number parameter", "TO_NUMBER(:P1)", "vorta_ora.to_number($1)", {"abc"}, "ORA-01722"},
        {"occurrence 0", "INSTR('abc', 'b', 1, 0)", "vorta_ora.instr('abc', 'b', 1, 0)", {}, "ORA-01428"},
        // past the edges of the arguments: a built text holds 32767 characters, whole numbers 32 bits,
        // dates end in 9999
        {"rpad to the largest integer",
         "RPAD('x', 2147483647, 'ab')",
         "vorta_ora.rpad('x', 2147483647, 'ab')",
         {},
         "ORA-06502"},
        {"lpad of a huge parameter", "LPAD('x', :P1)", "vorta_ora.lpad('x', $1)", {"1e300"}, "ORA-06502"},
        {"replace growing past the longest text",
         "REPLACE(RPAD('a', 32767, 'a'), 'a', 'bb')",
         "vorta_ora.replace(vorta_ora.rpad('a', 32767, 'a'), 'a', 'bb')",
         {},
         "ORA-06502"},
        {"substr from a position past 32 bits",
         "SUBSTR('abc', 3000000000)",
         "vorta_ora.substr('abc', 3000000000)",
         {},
         "ORA-01428"},
        {"substr of a huge length", "SUBSTR('abc', 1, 1e20)", "vorta_ora.substr('abc', 1, 1e20)", {}, "ORA-01428"},
        {"instr from a parameter past 32 bits",
         "INSTR('abc', 'b', :P1)",
         "vorta_ora.instr('abc', 'b', $1)",
         {"-3000000000"},
         "ORA-01428"},
        {"instr of an occurrence past 32 bits",
         "INSTR('abc', 'b', 1, 3000000000)",
         "vorta_ora.instr('abc', 'b', 1, 3000000000)",
         {},
         "ORA-01428"},
        {"add_months of a count past 32 bits",
         "ADD_MONTHS(TO_DATE('15/03/2024','DD/MM/YYYY'), 1e10)",
         "vorta_ora.add_months(vorta_ora.to_date('15/03/2024','DD/MM/YYYY'), 1e10)",
         {},
         "ORA-01428"},
        {"add_months a million months on",
         "ADD_MONTHS(TO_DATE('15/03/2024','DD/MM/YYYY'), 1000000)",
         "vorta_ora.add_months(vorta_ora.to_date('15/03/2024','DD/MM/YYYY'), 1000000)",
         {},
         "ORA-01841"},
        {"add_months past December 9999",
         "ADD_MONTHS(TO_DATE('31/12/9999','DD/MM/YYYY'), 1)",
         "vorta_ora.add_months(vorta_ora.to_date('31/12/9999','DD/MM/YYYY'), 1)",
         {},
         "ORA-01841"},
        {"add_months to before 4712 BC",
         "ADD_MONTHS(TO_DATE('15/03/2024','DD/MM/YYYY'), -84000)",
         "vorta_ora.add_months(vorta_ora.to_date('15/03/2024','DD/MM/YYYY'), -84000)",
         {},
         "ORA-01841"},
        {"trunc to places past 32 bits", "TRUNC(1234.5, 1e10)", "vorta_ora.trunc(1234.5, 1e10)", {}, "ORA-01428"},
        {"trunc of a double to places past 32 bits",
         "TRUNC(TO_NUMBER(:P1), -1e10)",
         "vorta_ora.trunc($1::double precision, -1e10)",
         {"2.5"},
         "ORA-01428"},
        {"decode without a result", "DECODE('a', 'a')", "vorta_ora.decode('a', 'a')", {}, "ORA-00938"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The braces build a Case with row 0 and no expected value. expectSame() cannot be used
        // here, because it treats an error as a failure.
        const Outcome a = embedded({c.name, c.oracle, c.pg, 0, c.params});
        const Outcome b = onPg({c.name, c.oracle, c.pg, 0, c.params});
        // Pins the code on the embedded side. If the expression wrongly succeeds, the error is
        // empty and this fails as well, so an agreement of two empty errors below cannot pass
        // unnoticed.
        EXPECT_TRUE(a.error.startsWith(QLatin1String(c.code))) << "embedded: " << a.error.toStdString();
        // Compares the whole line, so PostgreSQL's error has to carry the same code and the same
        // words.
        EXPECT_EQ(b.error, a.error);
    }
}

// The order of the steps matters, since a sequence remembers its state within the session and each
// NEXTVAL moves it on.
TEST_F(PgBuiltins, SequencesByTheirOracleNames)
{
    // Has to run before the first NEXTVAL, after which the session would have a current value and
    // no error would come. PostgreSQL gets the Oracle name as a text, 'T.SQ_ITEM', although the
    // sequence was created as t.sq_item, so the function has to match the two.
    const Case currvalFirst{"currval before nextval", "T.SQ_ITEM.CURRVAL", "vorta_ora.ora_currval('T.SQ_ITEM')"};
    const Outcome early = embedded(currvalFirst);
    EXPECT_TRUE(early.error.startsWith(QLatin1String("ORA-08002"))) << early.error.toStdString();
    EXPECT_EQ(onPg(currvalFirst).error, early.error);

    // The table is a sequence of steps: NEXTVAL gives 10, CURRVAL repeats 10, the next NEXTVAL
    // gives 11. Each engine has a sequence of its own and expectSame() evaluates an expression
    // once on each, so the two advance together. A case inserted here shifts the numbers after it.
    const Case cases[] = {
        {"first nextval", "T.SQ_ITEM.NEXTVAL", "vorta_ora.ora_nextval('T.SQ_ITEM')", 0, {}, 10.0},
        {"currval", "T.SQ_ITEM.CURRVAL", "vorta_ora.ora_currval('T.SQ_ITEM')", 0, {}, 10.0},
        {"second nextval", "T.SQ_ITEM.NEXTVAL", "vorta_ora.ora_nextval('T.SQ_ITEM')", 0, {}, 11.0},
    };
    for (const Case& c : cases)
        expectSame(c);

    // No expected value is given, since a failure is wanted; the two messages are compared
    // directly, as in the CURRVAL case above.
    const Case missing{"no such sequence", "T.NO_SUCH.NEXTVAL", "vorta_ora.ora_nextval('T.NO_SUCH')"};
    const Outcome gone = embedded(missing);
    EXPECT_TRUE(gone.error.startsWith(QLatin1String("ORA-02289"))) << gone.error.toStdString();
    EXPECT_EQ(onPg(missing).error, gone.error);
}

// What only PostgreSQL has to get right: the session functions, the texts of dates and numbers, ROWNUM
// bounds, the operators winning over pg_catalog's, and calls that must resolve to one overload.
TEST_F(PgBuiltins, PostgresSideByHand)
{
    struct Check {
        // Pasted behind SELECT, so it may carry its own FROM and WHERE.
        const char* expression;
        QStringList params;
        // Its type counts as well as its value: a double for numeric results, a text for the rest,
        // booleans included. An empty text stands for a result that must be empty but not NULL.
        QVariant expected;
    };
    // LIMIT NULL means no limit in PostgreSQL, so limit_count has to turn NULL into 0, and it cuts
    // 2.9 to 2. The comparison with localtimestamp names pg_catalog's minus, because the epoch can
    // be taken from an interval but not from the number of days that vorta_ora's minus gives.
    // Adding 0.1234567 of a day to 10:30 is 2:57:46.67 more and has to round to 13:27:47. In data
    // + $1 the parameter is taken as a number, in data - $1 as a timestamp.
    const Check checks[] = {
        {"vorta_ora.ora_user() = upper(session_user::text)", {}, QStringLiteral("t")},
        {"vorta_ora.ora_sysdate() = date_trunc('second', vorta_ora.ora_sysdate())", {}, QStringLiteral("t")},
        {"abs(extract(epoch FROM vorta_ora.ora_sysdate() OPERATOR(pg_catalog.-) localtimestamp)) < 2",
         {},
         QStringLiteral("t")},
        {"vorta_ora.ora_date_text(timestamp '2024-03-05 10:30:00')", {}, QStringLiteral("05/03/2024")},
        {"vorta_ora.ora_date_text('já é texto')", {}, QStringLiteral("já é texto")},
        {"vorta_ora.ora_date_text($1)", {"texto"}, QStringLiteral("texto")},
        {"vorta_ora.ifnull_text(NULL::numeric)", {}, QString()},
        {"vorta_ora.ifnull_text(12.500::numeric(10,3))", {}, QStringLiteral("12.5")},
        {"vorta_ora.ifnull_text(100::numeric(10,2))", {}, QStringLiteral("100")},
        {"vorta_ora.ifnull_text(1e20::float8)", {}, QStringLiteral("100000000000000000000")},
        {"vorta_ora.ifnull_text(0.1::float8 + 0.2::float8)", {}, QStringLiteral("0.3")},
        {"vorta_ora.ifnull_text(timestamp '2024-03-05 10:30:00')", {}, QStringLiteral("05/03/2024")},
        {"vorta_ora.ifnull_text($1)", {"x"}, QStringLiteral("x")},
        {"vorta_ora.ifnull_text($1)", {""}, QString()},
        {"vorta_ora.limit_count(2.9)", {}, 2.0},
        {"vorta_ora.limit_count(-1)", {}, 0.0},
        {"vorta_ora.limit_count(NULL)", {}, 0.0},
        {"vorta_ora.limit_count(3::bigint)", {}, 3.0},
        {"vorta_ora.limit_count(2.5::float8)", {}, 2.0},
        {"vorta_ora.limit_count($1)", {"4.5"}, 4.0},
        {"(SELECT count(*) FROM (SELECT 1 FROM t.item LIMIT vorta_ora.limit_count($1)) x)", {"1.5"}, 1.0},
        {"pg_typeof(data - data)::text FROM t.item", {}, QStringLiteral("numeric")},
        {"pg_typeof(data + 1)::text FROM t.item", {}, QStringLiteral("timestamp without time zone")},
        {"pg_typeof(data + 1.5::float8)::text FROM t.item", {}, QStringLiteral("timestamp without time zone")},
        {"pg_typeof(data + $1)::text FROM t.item", {"1"}, QStringLiteral("timestamp without time zone")},
        {"(data - timestamp '2024-01-30 10:30:00')::text FROM t.item WHERE id = 1", {}, QStringLiteral("1")},
        {"(data + 0.1234567)::text FROM t.item WHERE id = 1", {}, QStringLiteral("2024-01-31 13:27:47")},
        {"(data - interval '1 hour')::text FROM t.item WHERE id = 1", {}, QStringLiteral("2024-01-31 09:30:00")},
        {"(data - $1)::text FROM t.item WHERE id = 1", {"2024-01-31 00:00:00"}, QStringLiteral("0.4375")},
        {"vorta_ora.trunc($1, $2)::text", {"2024-03-15 10:00:00", "MM"}, QStringLiteral("2024-03-01 00:00:00")},
        {"vorta_ora.to_char($1, 'DD/MM/YYYY')", {"2024-03-15 10:00:00"}, QStringLiteral("15/03/2024")},
        {"vorta_ora.to_char(data) FROM t.item WHERE id = 1", {}, QStringLiteral("31/01/2024")},
        {"vorta_ora.add_months($1, 1)::text", {"2024-01-31 08:00:00"}, QStringLiteral("2024-02-29 08:00:00")},
        {"vorta_ora.last_day($1)::text", {"2023-02-10"}, QStringLiteral("2023-02-28 00:00:00")},
        {"vorta_ora.months_between($1, $2)", {"2024-03-15", "2024-01-15"}, 2.0},
        {"vorta_ora.nvl(data, $1)::text FROM t.item WHERE id = 2",
         {"2020-01-01"},
         QStringLiteral("2020-01-01 00:00:00")},
        // The embedded engine hands back the parameter's text here; PostgreSQL, like Oracle, the column's type.
        {"vorta_ora.nvl(qtd, $1) FROM t.item WHERE id = 2", {"4"}, 4.0},
        {"vorta_ora.nvl(valor, $1) FROM t.item WHERE id = 2", {"2.25"}, 2.25},
        {"vorta_ora.nvl2($1, $2, 'z')", {"x", "y"}, QStringLiteral("y")},
        {"vorta_ora.greatest(valor, $1) FROM t.item WHERE id = 1", {"3"}, 3.0},
        {"vorta_ora.greatest(qtd, valor, f, 9::bigint) FROM t.item WHERE id = 1", {}, 9.0},
        {"vorta_ora.decode(valor, $1, 'sim', 'nao') FROM t.item WHERE id = 1", {"1.5"}, QStringLiteral("sim")},
        {"vorta_ora.decode(data, $1, 'sim', 'nao') FROM t.item WHERE id = 1",
         {"2024-01-31 10:30:00"},
         QStringLiteral("sim")},
        {"vorta_ora.upper('straße')", {}, QStringLiteral("STRASSE")},
        {"vorta_ora.lpad(12.50::numeric(10,2), 6, '0')", {}, QStringLiteral("0012.5")},
        {"vorta_ora.substr(timestamp '2024-03-05 10:30:00', 4)", {}, QStringLiteral("03/2024")},
        {"vorta_ora.to_number(2.5::float8)", {}, 2.5},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(c.expression);
        const Outcome got = onPg(c.expression, c.params);
        // This stands in the test's own body, so unlike in expectSame() an error here ends the
        // whole test and the remaining checks do not run.
        ASSERT_TRUE(got.error.isEmpty()) << got.error.toStdString();
        // The result has to be a text without characters. A NULL would be an invalid variant,
        // which is not equal to one holding an empty QString, so the two cannot be confused.
        if (c.expected.typeId() == QMetaType::QString && c.expected.toString().isEmpty())
            EXPECT_EQ(got.value, QVariant(QString())) << show(got.value).toStdString();
        else
            EXPECT_TRUE(sameValue(got.value, c.expected))
                << "expected " << show(c.expected).toStdString() << ", got " << show(got.value).toStdString();
    }

    // Without vorta_ora first in the path, timestamp - timestamp is pg_catalog's interval again: the
    // session path is what makes the Oracle operators win.
    ASSERT_EQ(pg->exec(QStringLiteral("SET search_path = pg_catalog, public, vorta_ora")), QString());
    // The path stays changed for the rest of this session, so a check added after this line would
    // run without the Oracle operators. The next test gets a new session from SetUp.
    EXPECT_EQ(onPg("pg_typeof(data - data)::text FROM t.item").value, QVariant(QStringLiteral("interval")));
}

// SetUp has already installed the schema once, so the run below is the second one. It has to
// succeed and leave neither doubled nor missing objects behind.
TEST_F(PgBuiltins, InstallsAgainOverAnEarlierInstall)
{
    // Runs as the same plain role that owns the objects, with the session path already set.
    ASSERT_EQ(pg->exec(server::oracleBuiltinsSql()), QString());
    // The expression brings its own FROM and is counted in the catalog itself. A changed signature
    // that left its earlier form in place would raise this number.
    const Outcome objects = onPg(
        "count(*) FROM pg_proc WHERE pronamespace = 'vorta_ora'::regnamespace AND proname = 'decode'");
    // 19 argument counts, for texts, numerics, doubles and any other type; and the 5 forms of fewer than
    // three arguments, which refuse (ORA-00938)
    EXPECT_EQ(objects.value, QVariant(81.0));
    // Counts the operators for the same reason: a number other than 9 means that one was lost or
    // added, and then the date arithmetic cases need a look too.
    const Outcome operators = onPg("count(*) FROM pg_operator WHERE oprnamespace = 'vorta_ora'::regnamespace");
    EXPECT_EQ(operators.value, QVariant(9.0));
    // current_user is the role from SET ROLE, so this shows that both installs ran without
    // superuser rights. The cast makes the result 'false'; a bare boolean would arrive as 'f'.
    const Outcome superuser = onPg("rolsuper::text FROM pg_roles WHERE rolname = current_user");
    EXPECT_EQ(superuser.value, QVariant(QStringLiteral("false")));
    // The counts show that the objects exist, this call that they still work after the second
    // install, with the empty text taken as NULL.
    EXPECT_EQ(onPg("vorta_ora.nvl('', 'ok')").value, QVariant(QStringLiteral("ok")));
}
