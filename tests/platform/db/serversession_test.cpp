// A session on a database server when the server session under it goes (cut by the server, the server
// restarted) and when a statement outlasts its time limit (a long statement, a row another session
// holds, a server that stopped answering at all): outside a unit of work the session goes on as if
// nothing happened; inside one the unit is lost whole and said so, and the next action works.

#include "dbfixture.h"
#include "pgtestserver.h"

#include "platform/db/sqlerror.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>

using vorta::db::Connection;
using vorta::db::ConnectOptions;
using vorta::db::SqlError;

class ServerSession : public DbFixture {
protected:
    void SetUp() override
    {
        if (!testdb::onPostgres())
            GTEST_SKIP() << "sessions of a database server; the embedded file has none to lose";
        DbFixture::SetUp();
        ConnectOptions o;
        o.path = path;
        o.statementTimeoutMs = 1000;
        o.longStatementTimeoutMs = 3000;
        session = Connection::open(o);
        other = Connection::open({path});
    }
    void TearDown() override
    {
        session.reset();
        other.reset();
        DbFixture::TearDown();
    }
    qint64 backend() { return session->queryValueNative(QStringLiteral("SELECT pg_backend_pid()")).toLongLong(); }
    /// Ends the session's server session from another one, as an administrator or a restart does.
    void cut() { testpg::terminateBackend(path, backend()); }
    QString names() { return joined(QStringLiteral("SELECT NOME FROM \"T.PAI\" ORDER BY ID")); }

    std::shared_ptr<Connection> session;
    std::shared_ptr<Connection> other;
};

TEST_F(ServerSession, OutsideAUnitOfWorkALostSessionIsOpenedAgainWithItsSettingsAndTheStatementRuns)
{
    session->keepServerSetting(QStringLiteral("vorta.empresa"), QStringLiteral("2"));
    const QString byId = QStringLiteral("SELECT NOME FROM \"T.PAI\" WHERE ID = ?1");
    EXPECT_EQ(session->queryValueNative(byId, {1}).toString(), QStringLiteral("um"));
    const qint64 before = backend();
    cut();
    // The statement prepared in the session that is gone runs in the new one.
    EXPECT_EQ(session->queryValueNative(byId, {2}).toString(), QStringLiteral("dois"));
    EXPECT_NE(backend(), before);
    const auto settings = session->queryNative(QStringLiteral(
        "SELECT current_setting('statement_timeout'), current_setting('lock_timeout'), current_setting('search_path'), "
        "current_setting('vorta.empresa', true)"));
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0],
              QVariantList({QStringLiteral("1s"), QStringLiteral("10s"),
                            QStringLiteral("vorta_ora, pg_catalog, public"), QStringLiteral("2")}));
    // A unit of work begun on a session lost meanwhile begins on a new one.
    cut();
    session->begin();
    session->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (3, 'tres')"));
    session->commit();
    EXPECT_EQ(names(), QStringLiteral("um,dois,tres"));
}

TEST_F(ServerSession, InsideAUnitOfWorkALostSessionLosesTheUnitWholeAndTheNextActionWorks)
{
    for (const char* end : {"rollback", "commit"}) {
        SCOPED_TRACE(end);
        session->begin();
        session->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (3, 'tres')"));
        cut();
        const QString first = failureOf(
            [&] { session->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (4, 'quatro')")); });
        EXPECT_TRUE(first.startsWith(kLost)) << first.toStdString();
        // Nothing of the unit goes on in a new session as if it were a unit of its own.
        EXPECT_TRUE(session->inTransaction());
        EXPECT_EQ(failureOf([&] { session->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (5, 'cinco')")); }),
                  first);
        if (qstrcmp(end, "commit") == 0)
            EXPECT_EQ(failureOf([&] { session->commit(); }), first);
        else
            session->rollback();
        EXPECT_FALSE(session->inTransaction());
        EXPECT_EQ(names(), QStringLiteral("um,dois"));
        EXPECT_EQ(session->queryValueNative(QStringLiteral("SELECT count(*) FROM \"T.PAI\"")).toInt(), 2);
    }
}

namespace {

enum class Blocker { Sleep, RowLock, FrozenServer };

struct TimeLimitCase {
    const char* name;
    Blocker blocker;
    bool inUnit;
};

void PrintTo(const TimeLimitCase& c, std::ostream* os)
{
    *os << c.name;
}

}   // namespace

class StatementTimeLimit : public ServerSession, public ::testing::WithParamInterface<TimeLimitCase> { };

TEST_P(StatementTimeLimit, IsCancelledPastTheLimitWithAClearMessageAndTheNextActionWorks)
{
    const TimeLimitCase& c = GetParam();
    const QString kept = QStringLiteral(
        "ORA-01013: O servidor não respondeu em 1 s; a operação foi cancelada e nada foi gravado.");
    QString statement = QStringLiteral("UPDATE \"T.PAI\" SET NOME = 'outro' WHERE ID = 1");
    if (c.blocker == Blocker::Sleep)
        statement = QStringLiteral(
            "UPDATE \"T.PAI\" SET NOME = 'outro' WHERE ID = 1 AND (SELECT count(*) FROM pg_sleep(30)) = 1");
    if (c.blocker == Blocker::RowLock) {
        other->begin();
        other->queryNative(QStringLiteral("SELECT ID FROM \"T.PAI\" WHERE ID = 1 FOR UPDATE"));
    }
    const qint64 pid = backend();
    if (c.inUnit) {
        session->begin();
        session->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (3, 'tres')"));
    }
    QString failure;
    qint64 elapsed = 0;
    {
        std::unique_ptr<testpg::FrozenProcess> frozen;
        if (c.blocker == Blocker::FrozenServer) {
            frozen = std::make_unique<testpg::FrozenProcess>(pid);
            if (!frozen->stopped())
                GTEST_SKIP() << "this test may not stop the server's processes";
        }
        QElapsedTimer clock;
        clock.start();
        failure = failureOf([&] { session->execNative(statement); });
        elapsed = clock.elapsed();
    }
    if (c.blocker == Blocker::RowLock)
        other->rollback();
    // A server process that wakes up ends, without running what it had not read yet.
    for (int i = 0; c.blocker == Blocker::FrozenServer && i < 100
         && other->queryValueNative(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?1"), {pid})
                .toInt();
         ++i)
        QThread::msleep(50);
    EXPECT_EQ(failure, kept);
    // The server's own limit, or for a server that cannot answer the client's: the limit and its margin.
    EXPECT_GE(elapsed, 900);
    EXPECT_LE(elapsed, c.blocker == Blocker::FrozenServer ? 1000 + 100 + 2000 + 1500 : 2500);
    if (c.inUnit) {
        EXPECT_EQ(failureOf([&] { session->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (4, 'quatro')")); }),
                  kept);
        session->rollback();
    }
    // Nothing was written, and the session serves the next action.
    EXPECT_EQ(names(), QStringLiteral("um,dois"));
    session->execNative(QStringLiteral("UPDATE \"T.PAI\" SET NOME = 'outro' WHERE ID = 2"));
    EXPECT_EQ(names(), QStringLiteral("um,outro"));
}

INSTANTIATE_TEST_SUITE_P(, StatementTimeLimit,
                         ::testing::Values(TimeLimitCase{"LongStatement", Blocker::Sleep, false},
                                           TimeLimitCase{"LongStatementInAUnit", Blocker::Sleep, true},
                                           TimeLimitCase{"RowHeldByAnotherSession", Blocker::RowLock, false},
                                           TimeLimitCase{"RowHeldByAnotherSessionInAUnit", Blocker::RowLock, true},
                                           TimeLimitCase{"FrozenServer", Blocker::FrozenServer, false},
                                           TimeLimitCase{"FrozenServerInAUnit", Blocker::FrozenServer, true}),
                         [](const ::testing::TestParamInfo<TimeLimitCase>& caso) {
                             return std::string(caso.param.name);
                         });

TEST_F(ServerSession, ALongUnitOfWorkHasTheLongLimitUntilItEnds)
{
    const QString sleep = QStringLiteral("SELECT pg_sleep(1.3)");
    session->begin();
    session->useLongTimeLimit();
    session->queryNative(sleep);
    EXPECT_EQ(
        failureOf([&] { session->queryNative(QStringLiteral("SELECT pg_sleep(30)")); }),
        QStringLiteral("ORA-01013: O servidor não respondeu em 3 s; a operação foi cancelada e nada foi gravado."));
    session->rollback();
    EXPECT_EQ(
        failureOf([&] { session->queryNative(sleep); }),
        QStringLiteral("ORA-01013: O servidor não respondeu em 1 s; a operação foi cancelada e nada foi gravado."));
}

TEST(ServerSessionSettings, TheTimeLimitsComeFromTheSettingsInSeconds)
{
    struct Case {
        const char* statement;
        const char* longOne;
        int statementMs;
        int longMs;
    } cases[] = {
        {nullptr, nullptr, 30000, 600000},
        {"5", "1200", 5000, 1200000},
        {"1.5", "0", 1500, 0},
        {"-3", "abc", 30000, 600000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement ? c.statement : "unset");
        if (c.statement) {
            qputenv("VORTA_STATEMENT_TIMEOUT", c.statement);
            qputenv("VORTA_LONG_STATEMENT_TIMEOUT", c.longOne);
        } else {
            qunsetenv("VORTA_STATEMENT_TIMEOUT");
            qunsetenv("VORTA_LONG_STATEMENT_TIMEOUT");
        }
        const ConnectOptions o = ConnectOptions::fromSettings(QStringLiteral("x.vdb"));
        EXPECT_EQ(o.statementTimeoutMs, c.statementMs);
        EXPECT_EQ(o.longStatementTimeoutMs, c.longMs);
    }
    qunsetenv("VORTA_STATEMENT_TIMEOUT");
    qunsetenv("VORTA_LONG_STATEMENT_TIMEOUT");
}
