// Logins, the role VORTA_USER and the storage of their secrets.

#include "servertestdb.h"

#include "server/passwordhash.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace servertest;
using vorta::db::Connection;

namespace {

// Made up for the tests; never a deployment value.
const Credentials kConfigured{QStringLiteral("erp_epta"), QStringLiteral("Teste#Senha-7431"),
                              QStringLiteral("ROLETESTPW29CHARSABCDEFGH1234")};

// One login attempt and its expected outcome. GoogleTest uses name as the suffix of the generated
// test, so it must be unique among the cases and hold only letters, digits and underscores.
struct LoginCase {
    const char* name;
    QString user;
    QString password;
    bool accepted;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// LoginCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const LoginCase& l, std::ostream* os) { *os << l.name; }

class LoginTest : public ::testing::TestWithParam<LoginCase> {
protected:
    // Rebuilt for each case, so no attempt sees the effects of another. The constructor already
    // logs in with kConfigured; if that login breaks, the rejecting cases fail here too, before
    // their own attempt.
    TestDatabase db{false, kConfigured};
};

TEST_P(LoginTest, OnlyTheConfiguredPasswordOpensASession)
{
    const LoginCase& l = GetParam();
    std::shared_ptr<Connection> session;
    // errorOf turns only an SqlError into text, and any other exception still ends the test. After
    // a refused login session stays null.
    const QString error = errorOf([&] { session = db.open(l.user, l.password); });
    if (l.accepted) {
        // Has to be an ASSERT: it leaves the test before the next line dereferences a null
        // session.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // The configured "erp_epta" comes back in upper case, whichever spelling the case logged
        // in with and also when it gave no user.
        EXPECT_EQ(scalar(*session, QStringLiteral("select user \"USER\" from dual")).toString(), "ERP_EPTA");
    } else {
        // A wrong password and an unknown user must give the same text, so the message doesn't
        // tell which of the two was wrong.
        EXPECT_EQ(error, "ORA-01017: invalid username/password; logon denied");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Server, LoginTest,
    ::testing::Values(LoginCase{"ConfiguredUser", kConfigured.user, kConfigured.password, true},
                      LoginCase{"DefaultUserOfTheFile", QString(), kConfigured.password, true},
                      LoginCase{"UserInAnyCase", QStringLiteral("Erp_Epta"), kConfigured.password, true},
                      LoginCase{"WrongPassword", kConfigured.user, QStringLiteral("Teste#Senha-7432"), false},
                      LoginCase{"PasswordInOtherCase", kConfigured.user, kConfigured.password.toUpper(), false},
                      LoginCase{"NoPassword", kConfigured.user, QString(), false},
                      LoginCase{"UnknownUser", QStringLiteral("VORTA"), kConfigured.password, false}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

// With no settings at creation, open() without arguments is enough to log in, and SET ROLE takes
// an arbitrary word as the password.
TEST(Security, WithoutConfiguredPasswordsTheDefaultUserLogsInAndTheRoleIsOpen)
{
    TestDatabase db(false);
    auto session = db.open();
    EXPECT_EQ(scalar(*session, QStringLiteral("select user \"USER\" from dual")).toString(), "VORTA");
    EXPECT_NO_THROW(session->execute(QStringLiteral("SET ROLE VORTA_USER IDENTIFIED BY QUALQUER")));
}

TEST(Security, OwnConnectionEnablesTheRoleWithItsPasswordOnly)
{
    TestDatabase db(false, kConfigured);
    auto session = db.open(kConfigured.user, kConfigured.password);
    // The statements run in order on one session. The right password comes last, so it also shows
    // that three refusals leave the role available. An empty expected text means success.
    const struct {
        QString statement;
        QString expected;
    } cases[] = {
        {QStringLiteral("SET ROLE VORTA_USER IDENTIFIED BY WRONGPW29CHARSABCDEFGH12345678"),
         QStringLiteral("ORA-01979: missing or invalid password for role 'VORTA_USER'")},
        {QStringLiteral("SET ROLE VORTA_USER"), QStringLiteral("ORA-01979: missing or invalid password for role 'VORTA_USER'")},
        {QStringLiteral("SET ROLE OUTRO_PAPEL IDENTIFIED BY X"),
         QStringLiteral("ORA-01924: role 'OUTRO_PAPEL' not granted or does not exist")},
        {QStringLiteral("SET ROLE VORTA_USER IDENTIFIED BY ") + kConfigured.rolePassword, QString()},
    };
    for (const auto& k : cases) {
        const QString error = errorOf([&] { session->execute(k.statement); });
        EXPECT_EQ(error, k.expected) << k.statement.toStdString();
        EXPECT_FALSE(error.contains(kConfigured.rolePassword));
    }
    // The rest of the own connection's start.
    session->execute(QStringLiteral("BEGIN VORTA.SET_NLS_PARAMETERS; END;"));
    // The company is kept by the session: it is set here and read back as 1 by the next statement
    // on the same connection.
    session->execute(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("empresa"), 1.0}});
    EXPECT_EQ(scalar(*session, QStringLiteral("select VORTA.PKG_VORTA.Get_Empresa EMPRESA from dual")).toInt(), 1);
}

TEST(Security, SecretsAreKeptOnlyAsSaltedHashes)
{
    QStringList stored;
    // Two databases with identical credentials, each in its own temporary folder that goes away at
    // the end of the pass. Only the hashes outlive them, for the comparison of salts below.
    for (int i = 0; i < 2; ++i) {
        TestDatabase db(false, kConfigured);
        const QVariant hash = db.conn().queryValueNative(
            QStringLiteral("SELECT password_hash FROM vorta_server_logins WHERE user_name = 'ERP_EPTA'"));
        stored << hash.toString();
        EXPECT_TRUE(vorta::server::PasswordHash::matches(hash.toString(), kConfigured.password));
        // Nothing in the files holds a secret in the clear.
        db.conn().close();
        // Goes through each regular file in the folder and not just the database itself, so a
        // journal left beside it is searched as well.
        for (const QString& file : QDir(db.folder()).entryList(QDir::Files)) {
            QFile f(QDir(db.folder()).filePath(file));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            EXPECT_FALSE(bytes.contains(kConfigured.password.toUtf8())) << file.toStdString();
            EXPECT_FALSE(bytes.contains(kConfigured.rolePassword.toUtf8())) << file.toStdString();
        }
    }
    EXPECT_NE(stored[0], stored[1]) << "each database gets its own salt";
}

// The published vector asks for 64 bytes while SHA-256 yields 32, so it also covers the joining of
// two derived blocks. The checks after it cover refusal: a stored text that is no hash gives false
// instead of raising, and so does a wrong password.
TEST(Security, PasswordHashIsPbkdf2HmacSha256)
{
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256 ("passwd", "salt", 1 iteration, 64 bytes).
    EXPECT_EQ(vorta::server::PasswordHash::pbkdf2("passwd", "salt", 1, 64).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    EXPECT_FALSE(vorta::server::PasswordHash::matches(QStringLiteral("not-a-hash"), QString()));
    EXPECT_FALSE(vorta::server::PasswordHash::matches(vorta::server::PasswordHash::make(QStringLiteral("a")),
                                                      QStringLiteral("b")));
}

} // namespace
