// A unit of work on either engine: a transaction of its own committed or rolled back, a join of the
// transaction already open in each joined behaviour, units inside units, a unit that ends twice, the
// long time limit, and a server session lost inside a unit.

#include "dbfixture.h"
#include "pgtestserver.h"

#include "platform/db/sqlerror.h"
#include "platform/db/unitofwork.h"

#include <optional>
#include <stdexcept>
#include <vector>

using vorta::db::Joined;
using vorta::db::TimeLimit;
using vorta::db::UnitOfWork;

namespace {

const char* nameOf(Joined joined)
{
    switch (joined) {
    case Joined::Savepoint:
        return "Savepoint";
    case Joined::LeaveToOwner:
        return "LeaveToOwner";
    case Joined::RollBackOwner:
        return "RollBackOwner";
    }
    return "?";
}

/// The failure a unit's work ends with in these tests.
struct Failure : std::runtime_error {
    Failure() : std::runtime_error("falhou de propósito") { }
};

}   // namespace

class UnitOfWorkTest : public DbFixture {
protected:
    void insert(int id) { conn->execNative(QStringLiteral("INSERT INTO \"T.PAI\" VALUES (?1, 'x')"), {id}); }
    /// The rows the tests wrote (the fixture's own are 1 and 2).
    QString stored() { return joined(QStringLiteral("SELECT ID FROM \"T.PAI\" WHERE ID > 2 ORDER BY ID")); }
};

TEST_F(UnitOfWorkTest, OwnTransactionOrJoinedOneEndsAsItsBehaviourSays)
{
    struct Case {
        bool ownerOpen;   // a transaction is open (the owner wrote row 10) when the unit begins
        Joined joined;
        bool fails;   // the unit's work (row 20) ends with an exception instead of commit()
        bool ownerStillOpen;   // the owner's transaction is still open after the unit
        const char* stored;   // after the owner, if still open, commits
    };
    const Case cases[] = {
        // A transaction of its own: the behaviour when joined plays no part.
        {false, Joined::Savepoint, false, false, "20"},
        {false, Joined::Savepoint, true, false, ""},
        {false, Joined::LeaveToOwner, false, false, "20"},
        {false, Joined::LeaveToOwner, true, false, ""},
        {false, Joined::RollBackOwner, false, false, "20"},
        {false, Joined::RollBackOwner, true, false, ""},
        // Joined: the commit is the owner's; a failure undoes the unit, nothing, or everything.
        {true, Joined::Savepoint, false, true, "10,20"},
        {true, Joined::Savepoint, true, true, "10"},
        {true, Joined::LeaveToOwner, false, true, "10,20"},
        {true, Joined::LeaveToOwner, true, true, "10,20"},
        {true, Joined::RollBackOwner, false, true, "10,20"},
        {true, Joined::RollBackOwner, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ownerOpen ? "joined " : "own ") << nameOf(c.joined)
                                        << (c.fails ? " failing" : " committed"));
        if (c.ownerOpen) {
            conn->begin();
            insert(10);
        }
        try {
            UnitOfWork unit(*conn, c.joined);
            EXPECT_EQ(unit.ownsTransaction(), !c.ownerOpen);
            EXPECT_TRUE(conn->inTransaction());
            insert(20);
            if (c.fails)
                throw Failure();
            unit.commit();
            EXPECT_TRUE(unit.ended());
        } catch (const Failure&) {
        }
        EXPECT_EQ(conn->inTransaction(), c.ownerStillOpen);
        if (conn->inTransaction())
            conn->commit();
        EXPECT_EQ(stored(), QString::fromLatin1(c.stored));
        conn->execNative(QStringLiteral("DELETE FROM \"T.PAI\" WHERE ID > 2"));
    }
}

TEST_F(UnitOfWorkTest, UnitsInsideUnitsUndoWhatTheirBehaviourSays)
{
    struct Level {
        Joined joined;   // the outermost level opens the transaction: its behaviour plays no part
        bool fails;
    };
    struct Case {
        const char* name;
        std::vector<Level> levels;   // level k writes row 10 * (k + 1); a failure is caught by the level above
        const char* stored;
    };
    const Case cases[] = {
        {"a failing savepoint inside a committed unit", {{Joined::Savepoint, false}, {Joined::Savepoint, true}}, "10"},
        {"a committed savepoint inside a failing unit", {{Joined::Savepoint, true}, {Joined::Savepoint, false}}, ""},
        {"savepoints of the same name, the innermost failing",
         {{Joined::Savepoint, false}, {Joined::Savepoint, false}, {Joined::Savepoint, true}},
         "10,20"},
        {"a released savepoint goes with the one around it",
         {{Joined::Savepoint, false}, {Joined::Savepoint, true}, {Joined::Savepoint, false}},
         "10"},
        {"a failing unit that leaves it to the owner, who commits",
         {{Joined::Savepoint, false}, {Joined::LeaveToOwner, true}},
         "10,20"},
        {"a savepoint inside a unit that leaves it to the owner",
         {{Joined::Savepoint, false}, {Joined::LeaveToOwner, false}, {Joined::Savepoint, true}},
         "10,20"},
        {"a failing unit that rolls the owner back", {{Joined::Savepoint, false}, {Joined::RollBackOwner, true}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void(size_t)> run = [&](size_t k) {
            UnitOfWork unit(*conn, c.levels[k].joined);
            EXPECT_EQ(unit.ownsTransaction(), k == 0);
            insert(int(10 * (k + 1)));
            if (k + 1 < c.levels.size()) {
                try {
                    run(k + 1);
                } catch (const Failure&) {
                }
            }
            if (c.levels[k].fails)
                throw Failure();
            unit.commit();
        };
        try {
            run(0);
        } catch (const Failure&) {
        }
        EXPECT_FALSE(conn->inTransaction());
        EXPECT_EQ(stored(), QString::fromLatin1(c.stored));
        conn->execNative(QStringLiteral("DELETE FROM \"T.PAI\" WHERE ID > 2"));
    }
}

TEST_F(UnitOfWorkTest, AUnitEndsOnceAndNeverEndsATransactionBegunAfterIt)
{
    for (const bool joined : {false, true}) {
        for (const Joined behaviour : {Joined::Savepoint, Joined::LeaveToOwner, Joined::RollBackOwner}) {
            SCOPED_TRACE(testing::Message() << (joined ? "joined " : "own ") << nameOf(behaviour));
            if (joined)
                conn->begin();
            {
                UnitOfWork unit(*conn, behaviour);
                insert(20);
                unit.commit();
                if (!joined)
                    conn->begin();   // somebody else's transaction, after the unit ended
                insert(30);
                EXPECT_NO_THROW(unit.commit());
                EXPECT_NO_THROW(unit.rollback());
                EXPECT_TRUE(conn->inTransaction());
            }   // nor when it goes
            EXPECT_TRUE(conn->inTransaction());
            conn->rollback();
            EXPECT_EQ(stored(), joined ? QString() : QStringLiteral("20"));
            conn->execNative(QStringLiteral("DELETE FROM \"T.PAI\" WHERE ID > 2"));
        }
    }
    // Rolled back on purpose, a unit is not committed afterwards.
    {
        UnitOfWork unit(*conn, Joined::Savepoint);
        insert(20);
        unit.rollback();
        EXPECT_FALSE(conn->inTransaction());
        unit.commit();
    }
    EXPECT_EQ(stored(), QString());
}

TEST_F(UnitOfWorkTest, ALongUnitHasTheLongTimeLimitUntilItsTransactionEnds)
{
    if (!testdb::onPostgres())
        GTEST_SKIP() << "the embedded file has no statement time limit";
    const auto limit = [&] { return scalar(QStringLiteral("SELECT current_setting('statement_timeout')")).toString(); };
    ASSERT_EQ(limit(), QStringLiteral("30s"));
    struct Case {
        bool ownerOpen;
        TimeLimit timeLimit;
        const char* inside;
    };
    const Case cases[] = {
        {false, TimeLimit::Usual, "30s"},
        {false, TimeLimit::Long, "10min"},
        {true, TimeLimit::Long, "10min"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.ownerOpen ? "joined " : "own ") << c.inside);
        if (c.ownerOpen)
            conn->begin();
        {
            UnitOfWork unit(*conn, Joined::LeaveToOwner, c.timeLimit);
            EXPECT_EQ(limit(), QString::fromLatin1(c.inside));
            unit.commit();
        }
        // A joined unit's limit lasts as long as the owner's transaction.
        EXPECT_EQ(limit(), QString::fromLatin1(c.ownerOpen ? c.inside : "30s"));
        if (c.ownerOpen)
            conn->commit();
        EXPECT_EQ(limit(), QStringLiteral("30s"));
    }
}

TEST_F(UnitOfWorkTest, ASessionLostInsideAUnitLosesItWholeAndTheNextActionWorks)
{
    if (!testdb::onPostgres())
        GTEST_SKIP() << "sessions of a database server; the embedded file has none to lose";
    // The unit that sees the session go: the outermost one, or one joined inside it.
    const std::optional<Joined> inner[] = {std::nullopt, Joined::Savepoint, Joined::LeaveToOwner,
                                           Joined::RollBackOwner};
    for (const std::optional<Joined>& joined : inner) {
        SCOPED_TRACE(joined ? nameOf(*joined) : "own");
        QString lost, commitOuter;
        {
            UnitOfWork outer(*conn, Joined::Savepoint, TimeLimit::Long);
            insert(10);
            {
                std::optional<UnitOfWork> unit;
                if (joined)
                    unit.emplace(*conn, *joined);
                insert(20);
                testpg::terminateBackend(path, scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong());
                lost = failureOf([&] { insert(30); });
            }   // left without commit(), as the failure leaves it

            commitOuter = failureOf([&] { outer.commit(); });
        }
        EXPECT_TRUE(lost.startsWith(kLost)) << lost.toStdString();
        // The commit of what is left raises the loss, unless the joined unit rolled it all back.
        EXPECT_EQ(commitOuter, joined == Joined::RollBackOwner ? QString() : lost);
        EXPECT_FALSE(conn->inTransaction());
        // The next action opens a new session and finds nothing of the unit.
        EXPECT_EQ(stored(), QString());
        insert(40);
        EXPECT_EQ(stored(), QStringLiteral("40"));
        conn->execNative(QStringLiteral("DELETE FROM \"T.PAI\" WHERE ID > 2"));
    }
}
