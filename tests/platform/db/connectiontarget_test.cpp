// The connection target: which strings name a server, how a target is shown, and that a password in one
// is refused before anything is connected or created, and never shown.

#include "platform/db/connection.h"
#include "platform/db/connectiontarget.h"
#include "pgtestserver.h"
#include "testdatabase.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>

using vorta::db::ConnectionTarget;
using Kind = ConnectionTarget::Kind;

namespace {

const QString kUnreadable = QStringLiteral("<servidor PostgreSQL: texto de conexão ilegível>");

// Passwords holding what URIs and connection strings give a meaning to.
const char* const kPasswords[] = {"p@ss", "a?b", "x/y", "100%", "a:b", "s e n h a", "it's", "\"aspas\"", "a&b"};

// A value in a connection string as libpq reads it back: in quotes, with ' and \ escaped.
QString quoted(const QString& value)
{
    return QLatin1Char('\'')
        + QString(value)
              .replace(QLatin1Char('\\'), QLatin1String("\\\\"))
              .replace(QLatin1Char('\''), QLatin1String("\\'"))
        + QLatin1Char('\'');
}

struct SecretCase {
    const char* name;
    QString target;
    QString shown;   // what the refusal shows of it
};

// Every way a password can travel in a target, for one password.
std::vector<SecretCase> secretCases(const QString& pw)
{
    return {
        {"uri user-info", QStringLiteral("postgresql://erp:%1@db.example:5432/vorta").arg(pw),
         QStringLiteral("postgresql://erp@db.example:5432/vorta")},
        {"uri user-info, short scheme", QStringLiteral("postgres://erp:%1@db.example/vorta?sslmode=require").arg(pw),
         QStringLiteral("postgres://erp@db.example/vorta?sslmode=require")},
        {"uri query, last", QStringLiteral("postgresql://erp@db.example/vorta?sslmode=disable&password=%1").arg(pw),
         QStringLiteral("postgresql://erp@db.example/vorta?sslmode=disable")},
        {"uri query, first", QStringLiteral("postgresql://erp@db.example/vorta?password=%1&sslmode=disable").arg(pw),
         QStringLiteral("postgresql://erp@db.example/vorta?sslmode=disable")},
        {"key=value, quoted", QStringLiteral("host=db.example dbname=vorta user=erp password=%1").arg(quoted(pw)),
         QStringLiteral("user=erp dbname=vorta host=db.example")},
        {"key=value, quoted, spaces around =",
         QStringLiteral("host = db.example password = %1 dbname = vorta").arg(quoted(pw)),
         QStringLiteral("dbname=vorta host=db.example")},
        {"key=value, a URI as dbname",
         QStringLiteral("dbname=%1").arg(quoted(QStringLiteral("postgresql://erp:%1@db.example/vorta").arg(pw))),
         QStringLiteral("dbname=postgresql://erp@db.example/vorta")},
    };
}

}   // namespace

TEST(ConnectionTarget, TellsServersFromFiles)
{
    struct Case {
        const char* target;
        Kind kind;
    };
    const Case cases[] = {
        {"postgresql://erp@db.example/vorta", Kind::ServerUri},
        {"POSTGRES://db.example", Kind::ServerUri},
        {"host=/tmp dbname=vorta user=erp", Kind::ServerKeywords},
        {"dbname='minha base'", Kind::ServerKeywords},
        {"  service=vorta  ", Kind::ServerKeywords},
        {"demo.vdb", Kind::File},
        {"/var/lib/vorta/demo.vdb", Kind::File},
        {"pasta com espaço/demo.vdb", Kind::File},
        {"relatorio=final.vdb", Kind::File},   // no keyword of libpq
        {"C:\\dados\\demo.vdb", Kind::File},
        {"", Kind::File},
    };
    for (const Case& c : cases) {
        const QString target = QString::fromUtf8(c.target);
        EXPECT_EQ(ConnectionTarget::kind(target), c.kind) << c.target;
        EXPECT_EQ(ConnectionTarget::isServer(target), c.kind != Kind::File) << c.target;
    }
}

TEST(ConnectionTarget, ShowsATargetWithoutAPasswordAsLibpqReadsIt)
{
    struct Case {
        const char* target;
        const char* shown;
    };
    const Case cases[] = {
        {"demo.vdb", "demo.vdb"},
        {"postgresql://erp@db.example:5433/vorta?sslmode=require",
         "postgresql://erp@db.example:5433/vorta?sslmode=require"},
        {"postgresql://vorta@/postgres?host=/tmp/pg&port=54321",
         "postgresql://vorta@/postgres?host=/tmp/pg&port=54321"},
        {"postgresql://[::1]:5432/vorta", "postgresql://[::1]:5432/vorta"},
        {"host=/tmp dbname=vorta user=erp", "user=erp dbname=vorta host=/tmp"},
        {"host='/tmp/minha pasta' dbname=vorta", "dbname=vorta host='/tmp/minha pasta'"},
        // What libpq cannot read is shown by a wording that holds none of its text.
        {"postgresql://db.example/vorta?nada=1", "<servidor PostgreSQL: texto de conexão ilegível>"},
        {"postgresql://db.example/vo%zzrta", "<servidor PostgreSQL: texto de conexão ilegível>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionTarget::shown(QString::fromUtf8(c.target)), QString::fromUtf8(c.shown)) << c.target;
}

TEST(ConnectionTarget, RefusesAPasswordWhateverItHoldsAndNeverShowsIt)
{
    for (const char* password : kPasswords) {
        const QString pw = QString::fromUtf8(password);
        for (const SecretCase& c : secretCases(pw)) {
            const std::string where = std::string(c.name) + " / " + password + ": " + c.target.toStdString();
            EXPECT_TRUE(ConnectionTarget::carriesPassword(c.target)) << where;
            const QString shown = ConnectionTarget::shown(c.target);
            EXPECT_EQ(shown, c.shown) << where;
            try {
                ConnectionTarget::refusePassword(c.target);
                ADD_FAILURE() << "not refused: " << where;
            } catch (const vorta::db::SqlError& e) {
                EXPECT_EQ(e.oraCode(), 12154) << where;
                EXPECT_FALSE(e.message().contains(pw)) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(c.shown)) << e.message().toStdString();
                for (const char* source : {"PGPASSWORD", "~/.pgpass", "database/password", "VORTA_DB_PASSWORD"})
                    EXPECT_TRUE(e.message().contains(QLatin1String(source)))
                        << source << ": " << e.message().toStdString();
            }
        }
    }
    // Pairs libpq cannot read (a password with a blank, not in quotes) are still refused, and shown by
    // no text of theirs.
    const QString unreadable = QStringLiteral("host=db.example password=minha senha dbname=vorta");
    EXPECT_TRUE(ConnectionTarget::carriesPassword(unreadable));
    EXPECT_EQ(ConnectionTarget::shown(unreadable), kUnreadable);
    // Targets without one pass.
    for (const char* free : {"demo.vdb", "postgresql://erp@db.example/vorta", "host=/tmp dbname=vorta user=erp",
                             "passfile=/home/erp/.pgpass dbname=vorta"})
        EXPECT_NO_THROW(ConnectionTarget::refusePassword(QString::fromUtf8(free))) << free;
}

TEST(ConnectionTarget, OpeningATargetWithAPasswordConnectsToNothingAndCreatesNothing)
{
    // Hosts that do not answer: a session that got as far as connecting would fail otherwise (ORA-12541)
    // or, for a name taken as a file, create it in the current folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    for (const char* password : {"p@ss", "x/y", "s e n h a"}) {
        const QString pw = QString::fromUtf8(password);
        QStringList targets;
        for (const SecretCase& c : secretCases(pw))
            targets << c.target;
        targets << QStringLiteral("host=/nada password=%1 dbname=vorta").arg(pw);
        for (const QString& target : targets) {
            try {
                vorta::db::Connection::open({.path = target, .create = true});
                ADD_FAILURE() << "opened: " << target.toStdString();
            } catch (const vorta::db::SqlError& e) {
                EXPECT_EQ(e.oraCode(), 12154) << target.toStdString() << ": " << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(pw)) << e.message().toStdString();
            }
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
        << "a file was created";
    QDir::setCurrent(before);
}

TEST(ConnectionTarget, KeywordPairsWithoutAPasswordConnectToTheServer)
{
    if (!testdb::onPostgres())
        GTEST_SKIP() << "needs the PostgreSQL test server";
    testpg::FreshDatabase database;
    // The test server's URI as keyword=value pairs naming the fresh database.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(database.uri().toUtf8().constData(), &error);
    ASSERT_NE(options, nullptr) << error;
    QStringList pairs;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val)
            pairs << QLatin1String(o->keyword) + QLatin1Char('=') + quoted(QString::fromUtf8(o->val));
    PQconninfoFree(options);
    const QString target = pairs.join(QLatin1Char(' '));
    ASSERT_EQ(ConnectionTarget::kind(target), Kind::ServerKeywords) << target.toStdString();

    auto conn = vorta::db::Connection::open({.path = target});
    EXPECT_EQ(conn->engineKind(), vorta::db::EngineKind::PostgreSQL);
    EXPECT_EQ(conn->queryValueNative(QStringLiteral("SELECT current_database()")).toString(), database.name());
    EXPECT_EQ(conn->path(), ConnectionTarget::shown(target));
}
