/*
 * Checks how each namespace role letter gets its URI, and how registering the services fills and
 * empties two process-wide registries. Tests set environment variables or a configuration file,
 * then read the result from the roles, the registries or the printed listing. Settings must be in
 * place before fromSettings() or registerServices() runs. The fixture clears the variables before
 * and after each test and unregisters the services after it.
 */
#include <namespaceroles.h>
#include <services.h>

#include <invokableregistry.h>
#include <remotabletyperegistry.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <QTextStream>

#include <stdexcept>

using namespace vorta::services;
using namespace vorta::soap;

namespace {

class NamespaceSettings : public ::testing::Test {
protected:
    // Walks Roles up to its terminating zero and unsets one variable per letter, so values from
    // the shell that started the tests cannot decide a result.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* r = NamespaceRoles::Roles; *r; ++r)
            qunsetenv(QByteArray("VORTA_SOAP_NS_") + *r);
        qunsetenv("VORTA_CONFIG");
    }
    void TearDown() override
    {
        // Reusing SetUp() drops the variables the test set, which would otherwise reach the next
        // test in the same process.
        unregisterServices();
        SetUp();
    }
    void writeConfig(const QByteArray& text)
    {
        const QString path = m_dir.filePath("vorta.ini");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        qputenv("VORTA_CONFIG", path.toLocal8Bit());
    }

    QTemporaryDir m_dir;
};

TEST_F(NamespaceSettings, EnvironmentThenConfigurationThenDefault)
{
    writeConfig(
        "[soap]\nnamespace_T=http://ini.test/\nnamespace_D=http://ini-d.test\nnamespace_P=http://ini-p.test/\n");
    qputenv("VORTA_SOAP_NS_T", "http://env.test/");
    qputenv("VORTA_SOAP_NS_R", "  ");   // blank: not set
    const NamespaceRoles roles = NamespaceRoles::fromSettings();
    struct Case {
        char role;
        QString expected;
    };
    const Case cases[] = {
        {'T', "http://env.test/"},   // environment wins over the file
        {'D', "http://ini-d.test/"},   // from the file, with its trailing slash added
        {'P', "http://ini-p.test"},   // from the file, trailing slash removed
        {'R', NamespaceRoles::defaultUri('R')},
        {'A', NamespaceRoles::defaultUri('A')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(roles.uri(QLatin1Char(c.role)), c.expected);
    }
    EXPECT_EQ(roles.resolve("D:SGT.WebService"), "http://ini-d.test/SGT.WebService");
    EXPECT_EQ(roles.resolve("T:ICargas/%operationName%"), "http://env.test/ICargas/%operationName%");
    EXPECT_EQ(roles.resolve("urn:U_SDM"), "urn:U_SDM");
    EXPECT_THROW(roles.uri(QLatin1Char('X')), std::invalid_argument);
}

TEST_F(NamespaceSettings, DefaultsKeepTheirShape)
{
    const NamespaceRoles roles = NamespaceRoles::fromSettings();
    // Only the endings are checked, so a default may move to another host. Names are appended
    // straight to T's and D's URIs, hence the slash.
    EXPECT_TRUE(roles.uri('T').endsWith('/'));
    EXPECT_TRUE(roles.uri('D').endsWith('/'));
    EXPECT_TRUE(roles.uri('S').endsWith('/'));
    EXPECT_FALSE(roles.uri('P').endsWith('/'));
    EXPECT_TRUE(roles.uri('R').endsWith("/sivirafull/Service.asmx"));
}

TEST_F(NamespaceSettings, RegistrationsUseTheConfiguredNamespaces)
{
    // Given without a trailing slash, yet the action expected below has one after the host: the
    // correction reaches the registered values too. ISDM's urn does not depend on T.
    qputenv("VORTA_SOAP_NS_T", "http://custom.test");
    registerServices();
    EXPECT_EQ(InvokableRegistry::instance().soapActionFor("ICargas", "FecharCarga"),
              "http://custom.test/ICargas/FecharCarga");
    EXPECT_EQ(InvokableRegistry::instance().find("ISDM")->targetNamespace, "urn:U_SDM-ISDM");
}

class Lifecycle : public NamespaceSettings { };

TEST_F(Lifecycle, RegisteringTwiceOrUnregisteringTwiceIsHarmless)
{
    auto& types = RemotableTypeRegistry::instance();
    auto& invocations = InvokableRegistry::instance();
    unregisterServices();
    EXPECT_FALSE(servicesRegistered());

    registerServices();
    // Counts from the first registration: a second one that added duplicates would raise them, and
    // registering again after the removal must reach the same typeCount.
    const auto typeCount = types.registrations().size();
    const auto itemCount = types.externalMemberNames().size();
    registerServices();
    EXPECT_EQ(types.registrations().size(), typeCount);
    EXPECT_EQ(types.externalMemberNames().size(), itemCount);
    EXPECT_EQ(invocations.interfaces().size(), 15);

    unregisterServices();
    unregisterServices();
    EXPECT_TRUE(types.registrations().isEmpty());
    EXPECT_TRUE(types.externalMemberNames().isEmpty());
    EXPECT_TRUE(invocations.interfaces().isEmpty());

    registerServices();
    EXPECT_EQ(types.registrations().size(), typeCount);
}

TEST_F(Lifecycle, ListingReadsTheRegistries)
{
    registerServices();
    QString text;
    QTextStream out(&text);
    printServiceListing(out);
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    QMap<QString, QStringList> byKind;
    for (const QString& line : lines)
        byKind[line.section('\t', 0, 0)] << line;
    EXPECT_EQ(byKind.value("interface").size(), 15);
    EXPECT_EQ(byKind.value("operation").size(), 281);
    EXPECT_EQ(byKind.value("module").size(), 13);
    // 309 lines in all, so no line of a fourth kind is printed.
    EXPECT_EQ(lines.size(), 15 + 281 + 13);
    const QString t = NamespaceRoles::defaultUri('T');
    EXPECT_TRUE(
        lines.contains("interface\tICargas\tWSCargas\t101\t" + t + "\t" + t + "ICargas/%operationName%\tdocument"));
    EXPECT_TRUE(lines.contains("interface\tISDM\tWS_MDE\t9\turn:U_SDM-ISDM\turn:U_SDM-ISDM#%operationName%\trpc"));
    EXPECT_TRUE(lines.contains("operation\tICargas\tFecharCarga\t" + t + "ICargas/FecharCarga\tFecharCargaResult"));
    EXPECT_TRUE(lines.contains("operation\tWSTransacional\texecute\t\treturn"));
    // The last field of a module line is its number of external member names, taken from the
    // registry instead of written out.
    const int items = RemotableTypeRegistry::instance().externalMemberNames("WSCargas").size();
    EXPECT_TRUE(lines.contains(QStringLiteral("module\tWSCargas\t468\t234\t89\t91\t%1").arg(items)));
    EXPECT_TRUE(lines.contains("module\tWS_PamCard\t2\t2\t1\t0\t1"));
    EXPECT_TRUE(lines.contains("module\tU_AverbacaoSeguroATM\t0\t0\t0\t0\t0"));
}

}   // namespace
