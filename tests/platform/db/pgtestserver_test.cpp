// Fresh databases on the PostgreSQL test server, and the connection URIs that name them.

#include "pgtestserver.h"

#include <QCoreApplication>
#include <QMap>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <optional>
#include <stdexcept>

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

// One session, opened with libpq itself rather than through the code under test.
class Session {
public:
    // PQconnectdb waits until the connection is made or has failed. A failed attempt still yields
    // a connection object, so ok() and error() can be asked afterwards.
    explicit Session(const QString& uri) : conn_(PQconnectdb(uri.toUtf8().constData())) { }
    // A connection that failed has to be released too. Copying is deleted because two copies would
    // release the same connection twice.
    ~Session() { PQfinish(conn_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(conn_)).trimmed(); }

    // The first value of the first row (empty for a command), or "ERROR: ..." when the statement fails.
    QString value(const char* sql, const QString& param = {})
    {
        // Kept in a named variable because values points into its bytes, which must last until
        // PQexecParams returns.
        const QByteArray p = param.toUtf8();
        const char* values[] = {p.constData()};
        // A null param sends the statement without parameters; an empty but non-null one would be
        // sent as $1. The final 0 asks for results as text, so a boolean arrives as "t" or "f".
        PGresult* r = PQexecParams(conn_, sql, param.isNull() ? 0 : 1, nullptr, values, nullptr, nullptr, 0);
        QString out;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
            out = QString::fromUtf8(PQgetvalue(r, 0, 0));
        else if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            out = QStringLiteral("ERROR: ") + QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        return out;
    }

private:
    PGconn* conn_;
};

// The settings libpq reads from a connection string, by keyword.
QMap<QString, QString> settings(const QString& conninfo)
{
    QMap<QString, QString> out;
    // Parses without connecting, and accepts both URIs and keyword=value strings. A string libpq
    // rejects gives null here, and so an empty map.
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), nullptr);
    if (!options)
        return out;
    // The array ends with an entry whose keyword is null. Options left out or set to nothing are
    // skipped.
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val && *o->val)
            out.insert(QString::fromLatin1(o->keyword), QString::fromUtf8(o->val));
    PQconninfoFree(options);
    return out;
}

class FreshDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing address gives
        // this message instead of connection errors.
        server = testpg::serverUri();
        ASSERT_FALSE(server.isEmpty())
            << "VORTA_TEST_PG_URI is not set: the PostgreSQL tests run through scripts/test.sh, which starts a "
               "throwaway server (see the README on running ctest by hand)";
    }

    // How many databases of that name the server holds, seen from the maintenance database.
    int databasesNamed(const QString& name)
    {
        // pg_database is shared by the whole server, so a dropped database can still be asked
        // about. The check on ok() matters: a failed connection would end as 0 through toInt(),
        // which is the count the drop tests expect.
        Session s(server);
        EXPECT_TRUE(s.ok()) << s.error().toStdString();
        return s.value("SELECT count(*) FROM pg_database WHERE datname = $1", name).toInt();
    }

    QString server;
};

TEST_F(FreshDatabaseTest, ExistsEmptyWhileTheObjectLivesAndIsGoneAfterwards)
{
    QString name, uri;
    {
        testpg::FreshDatabase db;
        name = db.name();
        uri = db.uri();
        EXPECT_TRUE(name.startsWith(QStringLiteral("vorta_t_%1_").arg(QCoreApplication::applicationPid())))
            << name.toStdString();
        EXPECT_EQ(databasesNamed(name), 1);
        // Declared after db and so destroyed before it: this session is closed by the time the
        // database is dropped.
        Session s(uri);
        ASSERT_TRUE(s.ok()) << s.error().toStdString();
        EXPECT_EQ(s.value("SELECT current_database()"), name);
        EXPECT_EQ(s.value("SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace"), "0");
    }
    EXPECT_EQ(databasesNamed(name), 0);
    Session gone(uri);
    EXPECT_FALSE(gone.ok());
    // The text tells a missing database from any other reason for a refused connection.
    EXPECT_THAT(gone.error().toStdString(), HasSubstr("does not exist"));
}

TEST_F(FreshDatabaseTest, IsDroppedWhileASessionIsStillOpenOnIt)
{
    // The optional lets the test end the object's life at a chosen moment, while the session below
    // stays in scope.
    std::optional<testpg::FreshDatabase> db(std::in_place);
    const QString name = db->name();
    Session open(db->uri());
    ASSERT_TRUE(open.ok()) << open.error().toStdString();
    ASSERT_EQ(open.value("CREATE TABLE t (x int)"), "");
    // PostgreSQL refuses a plain DROP DATABASE while another session is connected, so the open
    // session has to be ended as part of the drop.
    db.reset();
    EXPECT_EQ(databasesNamed(name), 0);
    EXPECT_THAT(open.value("SELECT 1").toStdString(), HasSubstr("ERROR"));
}

TEST_F(FreshDatabaseTest, TwoAtOnceAreSeparateDatabases)
{
    testpg::FreshDatabase a, b;
    EXPECT_NE(a.name(), b.name());
    EXPECT_NE(a.uri(), b.uri());
    Session sa(a.uri()), sb(b.uri());
    ASSERT_TRUE(sa.ok()) << sa.error().toStdString();
    ASSERT_TRUE(sb.ok()) << sb.error().toStdString();
    EXPECT_EQ(sa.value("SELECT current_database()"), a.name());
    EXPECT_EQ(sb.value("SELECT current_database()"), b.name());
    ASSERT_EQ(sa.value("CREATE TABLE only_in_a (x int)"), "");
    // to_regclass gives NULL for an unknown name instead of failing, so both databases can be
    // asked the same question.
    EXPECT_EQ(sa.value("SELECT to_regclass('only_in_a') IS NOT NULL"), "t");
    EXPECT_EQ(sb.value("SELECT to_regclass('only_in_a') IS NOT NULL"), "f");
}

TEST_F(FreshDatabaseTest, AMissingMaintenanceDatabaseThrowsTheServersMessage)
{
    const QString semBanco = testpg::withDatabase(server, QStringLiteral("no_such_database"));
    EXPECT_THAT([&] { testpg::FreshDatabase db(semBanco); },
                ThrowsMessage<std::runtime_error>(HasSubstr("database \"no_such_database\" does not exist")));
}

TEST(FreshDatabase, ThrowsWhenThereIsNoServer)
{
    struct Case {
        const char* server;
        const char* message;
    };
    // The empty address must lead the reader to the script that starts a server. In the second, a
    // host beginning with a slash is a socket folder, so the connection fails on the missing path
    // without any network.
    const Case cases[] = {
        {"", "scripts/test.sh"},
        {"postgresql://vorta@/postgres?host=/nonexistent-socket-folder&port=54321", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_THAT([&] { testpg::FreshDatabase db(QString::fromUtf8(c.server)); },
                    ThrowsMessage<std::runtime_error>(HasSubstr(c.message)));
    }
}

TEST(WithDatabase, NamesTheDatabaseAndKeepsEveryOtherSetting)
{
    struct Case {
        const char* conninfo;
        const char* database;
        const char* uri;
    };
    // Between them the cases cover a keyword=value string turned into a URI, an input that names
    // no database, and escaping: "x y?z/é" becomes x%20y%3Fz%2F%C3%A9, while the slashes of the
    // host folder stay as they are.
    const Case cases[] = {
        {"postgresql://vorta@/postgres?host=/tmp/pg&port=54321", "vorta_t_7_1",
         "postgresql://vorta@/vorta_t_7_1?host=/tmp/pg&port=54321"},
        {"host=/tmp/pg port=54321 user=vorta dbname=postgres", "vorta_t_7_2",
         "postgresql://vorta@/vorta_t_7_2?host=/tmp/pg&port=54321"},
        {"postgresql:///?host=/tmp/pg", "d", "postgresql:///d?host=/tmp/pg"},
        {"postgresql://vorta@/postgres?host=/tmp/pg&port=54321&connect_timeout=5&application_name=t", "d",
         "postgresql://vorta@/d?connect_timeout=5&host=/tmp/pg&port=54321&application_name=t"},
        {"postgresql://v%20a@/postgres?host=/tmp/a%20b%26c", "x y?z/é",
         "postgresql://v%20a@/x%20y%3Fz%2F%C3%A9?host=/tmp/a%20b%26c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conninfo);
        const QString conninfo = QString::fromUtf8(c.conninfo);
        const QString database = QString::fromUtf8(c.database);
        const QString uri = testpg::withDatabase(conninfo, database);
        EXPECT_EQ(uri.toStdString(), c.uri);
        // Read back by libpq: the same settings, the database replaced.
        QMap<QString, QString> expected = settings(conninfo);
        expected.insert(QStringLiteral("dbname"), database);
        EXPECT_EQ(settings(uri), expected);
    }
}

TEST(WithDatabase, RefusesWhatLibpqCannotRead)
{
    // "hots" is a misspelt keyword, and below "port" lacks its value; libpq's own message must
    // reach the caller in both cases.
    EXPECT_THAT([] { testpg::withDatabase(QStringLiteral("postgresql://vorta@/postgres?hots=/tmp"), "d"); },
                ThrowsMessage<std::runtime_error>(HasSubstr("invalid URI query parameter")));
    EXPECT_THAT([] { testpg::withDatabase(QStringLiteral("host=/tmp port"), "d"); },
                ThrowsMessage<std::runtime_error>(HasSubstr("missing \"=\"")));
}

}   // namespace
