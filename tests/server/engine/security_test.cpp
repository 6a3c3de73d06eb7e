// Logins, the role VORTA_USER and the storage of their secrets.

#include "servertestdb.h"

#include "server/engine/passwordhash.h"
#include "server/engine/server.h"

#include "pgtestserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace servertest;
using vorta::db::Connection;

namespace {

// Made up for the tests; never a deployment value.
const Credentials kConfigured{QStringLiteral("erp_epta"), QStringLiteral("Teste#Senha-7431"),
                              QStringLiteral("ROLETESTPW29CHARSABCDEFGH1234")};

// One login attempt. When accepted is false, the exact error text is checked instead of the
// session.
struct LoginCase {
    const char* name;
    QString user;
    QString password;
    bool accepted;
};

// Prints only the case name, so a failing case doesn't dump the raw bytes of the struct.
void PrintTo(const LoginCase& l, std::ostream* os)
{
    *os << l.name;
}

// The database is built in SetUp and not as a plain member, so that a skipped run creates none.
class LoginTest : public ::testing::TestWithParam<LoginCase> {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp, and GoogleTest then leaves out the test body, which would
        // otherwise use a null db.
        if (testdb::onPostgres())
            GTEST_SKIP() << "the logins stored in the database are the embedded server's; PostgreSQL checks its own "
                            "(ServerLogin.OnlyTheRolesPasswordOpensASession)";
        db = std::make_unique<TestDatabase>(false, kConfigured);
    }
    std::unique_ptr<TestDatabase> db;
};

TEST_P(LoginTest, OnlyTheConfiguredPasswordOpensASession)
{
    const LoginCase& l = GetParam();
    std::shared_ptr<Connection> session;
    // If open throws, the assignment never happens and session stays null; errorOf turns the
    // exception into text, empty on success.
    const QString error = errorOf([&] { session = db->open(l.user, l.password); });
    if (l.accepted) {
        // Has to be fatal, because the next check dereferences session. The user is configured in
        // lower case but reported in upper case.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(scalar(*session, QStringLiteral("select user \"USER\" from dual")).toString(), "ERP_EPTA");
    } else {
        // A wrong password and an unknown user must give the very same text, so the answer doesn't
        // tell which of the two was wrong.
        EXPECT_EQ(error, "ORA-01017: invalid username/password; logon denied");
    }
}

// The cases fix three rules: an empty user name means the configured user, user names ignore case,
// and passwords don't. The wrong password differs in its last digit only. VORTA, the user of a
// database without configured logins, is unknown once one is configured.
INSTANTIATE_TEST_SUITE_P(
    Server, LoginTest,
    ::testing::Values(LoginCase{"ConfiguredUser", kConfigured.user, kConfigured.password, true},
                      LoginCase{"DefaultUserOfTheFile", QString(), kConfigured.password, true},
                      LoginCase{"UserInAnyCase", QStringLiteral("Erp_Epta"), kConfigured.password, true},
                      LoginCase{"WrongPassword", kConfigured.user, QStringLiteral("Teste#Senha-7432"), false},
                      LoginCase{"PasswordInOtherCase", kConfigured.user, kConfigured.password.toUpper(), false},
                      LoginCase{"NoPassword", kConfigured.user, QString(), false},
                      LoginCase{"UnknownUser", QStringLiteral("VORTA"), kConfigured.password, false}),
    [](const ::testing::TestParamInfo<LoginCase>& caso) { return std::string(caso.param.name); });

// A server of its own whose logins (all but the superuser's) need a password, as a deployment's server
// does: the shared test server trusts every login on its socket.
class ServerLogin : public ::testing::Test {
protected:
    // The order matters: the role is created while the server still trusts local logins, then the
    // access rules are tightened, and the test body starts only once they are in force.
    void SetUp() override
    {
        if (!testdb::onPostgres())
            GTEST_SKIP() << "the embedded server's logins are LoginTest's";
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        m_dir = QStringLiteral("/tmp/vorta-login-%1").arg(QCoreApplication::applicationPid());
        QProcess start;
        start.start(QStringLiteral(VORTA_SOURCE_DIR "/scripts/pg-cluster.sh"), {QStringLiteral("start"), m_dir});
        // Waits up to two minutes, as the limit is in milliseconds.
        ASSERT_TRUE(start.waitForFinished(120000));
        ASSERT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
        // Set only after the script succeeded, so TearDown doesn't try to stop a server that never
        // started.
        m_started = true;
        // The script's standard output is taken as the server's URI; the trim removes the line
        // end.
        const QString server = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
        m_database = std::make_unique<testpg::FreshDatabase>(server);
        vorta::server::createDatabase(m_database->uri(), false);
        auto admin = Connection::open({m_database->uri()});
        // The new role is made a member of vorta, so it gets the rights of that role.
        admin->execScriptNative(QStringLiteral("CREATE ROLE erp_epta LOGIN PASSWORD '%1'; GRANT vorta TO erp_epta")
                                    .arg(kConfigured.password));
        QFile hba(m_dir + QStringLiteral("/data/pg_hba.conf"));
        ASSERT_TRUE(hba.open(QIODevice::ReadOnly));
        // The old rules must be read before the file is opened again, because Truncate empties it.
        const QByteArray rules = hba.readAll();
        hba.close();
        ASSERT_TRUE(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // PostgreSQL uses the first rule that matches, so these two have to stand before the old
        // ones. The first keeps vorta's own connections working without a password; the second
        // demands one from every other role on the Unix socket.
        hba.write("local all vorta trust\nlocal all all scram-sha-256\n" + rules);
        hba.close();
        // The reload is only a signal and returns before the new rules apply. The loop therefore
        // tries a login without a password until it is refused, at most 100 times with 50 ms
        // between, or about 5 seconds.
        admin->queryNative(QStringLiteral("SELECT pg_reload_conf()"));
        // The server reads its rules again a moment later.
        for (int i = 0; i < 100 && errorOf([&] { open(QStringLiteral("erp_epta"), QString()); }).isEmpty(); ++i)
            QThread::msleep(50);
    }
    // Runs after a skipped or failed SetUp too, hence the m_started check. The database goes
    // first, while its server is still running.
    void TearDown() override
    {
        m_database.reset();
        if (m_started)
            QProcess::execute(QStringLiteral(VORTA_SOURCE_DIR "/scripts/pg-cluster.sh"),
                              {QStringLiteral("stop"), m_dir});
    }
    std::shared_ptr<Connection> open(const QString& user, const QString& password) const
    {
        vorta::db::ConnectOptions options;
        options.path = m_database->uri();
        options.path.replace(QLatin1String("postgresql://vorta@"), QStringLiteral("postgresql://%1@").arg(user));
        options.password = password;
        return Connection::open(options);
    }

private:
    QString m_dir;
    bool m_started = false;
    std::unique_ptr<testpg::FreshDatabase> m_database;
};

TEST_F(ServerLogin, OnlyTheRolesPasswordOpensASession)
{
    // All cases share the one server that SetUp started, where a parameterized test would start
    // one per case.
    const struct {
        const char* name;
        QString user;
        QString password;
        bool accepted;
    } cases[] = {
        {"right password", QStringLiteral("erp_epta"), kConfigured.password, true},
        {"wrong password", QStringLiteral("erp_epta"), QStringLiteral("Teste#Senha-7432"), false},
        {"password in other case", QStringLiteral("erp_epta"), kConfigured.password.toUpper(), false},
        {"no password", QStringLiteral("erp_epta"), QString(), false},
        {"role that does not exist", QStringLiteral("erp_nenhum"), kConfigured.password, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::shared_ptr<Connection> session;
        const QString error = errorOf([&] { session = open(k.user, k.password); });
        if (k.accepted) {
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(scalar(*session, QStringLiteral("select user \"USER\" from dual")).toString(), "ERP_EPTA");
            continue;
        }
        // Only the beginning is compared, so more text may follow. The wording is Portuguese here,
        // unlike the embedded server's in LoginTest.
        EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-01017: usuário ou senha inválidos"))) << error.toStdString();
        // Ignoring case also covers the attempt with the password in upper case.
        EXPECT_FALSE(error.contains(kConfigured.password, Qt::CaseInsensitive)) << error.toStdString();
    }
}

TEST(Security, WithoutConfiguredPasswordsTheDefaultUserLogsInAndTheRoleIsOpen)
{
    TestDatabase db(false);
    auto session = db.open();
    EXPECT_EQ(scalar(*session, QStringLiteral("select user \"USER\" from dual")).toString(), "VORTA");
    // With no role password configured, even an arbitrary word is accepted.
    EXPECT_NO_THROW(session->execute(QStringLiteral("SET ROLE VORTA_USER IDENTIFIED BY QUALQUER")));
}

TEST(Security, OwnConnectionEnablesTheRoleWithItsPasswordOnly)
{
    TestDatabase db(false, kConfigured);
    auto session = db.open(kConfigured.user, kConfigured.password);
    // All statements run in one session, with the correct password last, so the refusals are seen
    // before the role is enabled and the calls after the loop run with it enabled. An empty
    // expected text means success.
    const struct {
        QString statement;
        QString expected;
    } cases[] = {
        {QStringLiteral("SET ROLE VORTA_USER IDENTIFIED BY WRONGPW29CHARSABCDEFGH12345678"),
         QStringLiteral("ORA-01979: missing or invalid password for role 'VORTA_USER'")},
        {QStringLiteral("SET ROLE VORTA_USER"),
         QStringLiteral("ORA-01979: missing or invalid password for role 'VORTA_USER'")},
        {QStringLiteral("SET ROLE OUTRO_PAPEL IDENTIFIED BY X"),
         QStringLiteral("ORA-01924: role 'OUTRO_PAPEL' not granted or does not exist")},
        {QStringLiteral("SET ROLE VORTA_USER IDENTIFIED BY ") + kConfigured.rolePassword, QString()},
    };
    for (const auto& k : cases) {
        const QString error = errorOf([&] { session->execute(k.statement); });
        EXPECT_EQ(error, k.expected) << k.statement.toStdString();
        // Checked apart from the equality above, so that the secret can't slip into a message even
        // if the expected texts change.
        EXPECT_FALSE(error.contains(kConfigured.rolePassword));
    }
    // The rest of the own connection's start.
    session->execute(QStringLiteral("BEGIN VORTA.SET_NLS_PARAMETERS; END;"));
    session->execute(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;"),
                     {{QStringLiteral("empresa"), 1.0}});
    // Reads back through the package what SET_EMPRESA stored, which shows that the value lasts
    // between calls of the session.
    EXPECT_EQ(scalar(*session, QStringLiteral("select VORTA.PKG_VORTA.Get_Empresa EMPRESA from dual")).toInt(), 1);
}

TEST(Security, SecretsAreKeptOnlyAsSaltedHashes)
{
    // On PostgreSQL the login's password is the server's (ServerLogin); the role's is ours on either engine.
    QStringList stored;
    // Two databases are made from the same secrets, so any difference between their hashes must
    // come from the salt.
    for (int i = 0; i < 2; ++i) {
        TestDatabase db(false, kConfigured);
        const QString role = db.conn()
                                 .queryValueNative(QStringLiteral(
                                     "SELECT password_hash FROM vorta_server_roles WHERE role_name = 'VORTA_USER'"))
                                 .toString();
        // Shows that the stored text really belongs to this password; a difference between the
        // databases alone would not prove that.
        EXPECT_TRUE(vorta::server::PasswordHash::matches(role, kConfigured.rolePassword));
        stored << role;
        if (!testdb::onPostgres()) {
            const QVariant hash = db.conn().queryValueNative(
                QStringLiteral("SELECT password_hash FROM vorta_server_logins WHERE user_name = 'ERP_EPTA'"));
            stored << hash.toString();
            EXPECT_TRUE(vorta::server::PasswordHash::matches(hash.toString(), kConfigured.password));
        }
        // Nothing in the files holds a secret in the clear: the database's, or on PostgreSQL the server's log
        // (where a statement that carried one would show when it failed).
        db.conn().close();
        QStringList files;
        // entryList gives bare names, so each needs the folder put before it to be opened.
        for (const QString& file : QDir(db.folder()).entryList(QDir::Files))
            files << QDir(db.folder()).filePath(file);
        if (testdb::onPostgres()) {
            // The host parameter of the URI is the server's socket directory, and the log is
            // looked for there. Full decoding is needed because the slashes of a path may be
            // percent-encoded in a query.
            const QString log =
                QUrlQuery(QUrl(testpg::serverUri())).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded)
                + QStringLiteral("/server.log");
            if (QFile::exists(log))
                files << log;
        }
        for (const QString& file : files) {
            QFile f(file);
            // A file that can't be opened must fail here; its empty content would otherwise pass
            // the search.
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
            const QByteArray bytes = f.readAll();
            EXPECT_FALSE(bytes.contains(kConfigured.password.toUtf8())) << file.toStdString();
            EXPECT_FALSE(bytes.contains(kConfigured.rolePassword.toUtf8())) << file.toStdString();
        }
    }
    // The first half of the list comes from the first database, the second half from the second,
    // in the same order. The embedded engine stores 4 hashes, so 0 is compared with 2 and 1 with
    // 3; PostgreSQL stores 2, so 0 is compared with 1.
    const int perDatabase = int(stored.size()) / 2;
    for (int k = 0; k < perDatabase; ++k)
        EXPECT_NE(stored[k], stored[k + perDatabase]) << "each database gets its own salt";
}

TEST(Security, PasswordHashIsPbkdf2HmacSha256)
{
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256 ("passwd", "salt", 1 iteration, 64 bytes).
    EXPECT_EQ(vorta::server::PasswordHash::pbkdf2("passwd", "salt", 1, 64).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    // A stored text that isn't a hash must match nothing, not even an empty password.
    EXPECT_FALSE(vorta::server::PasswordHash::matches(QStringLiteral("not-a-hash"), QString()));
    EXPECT_FALSE(vorta::server::PasswordHash::matches(vorta::server::PasswordHash::make(QStringLiteral("a")),
                                                      QStringLiteral("b")));
}

}   // namespace
