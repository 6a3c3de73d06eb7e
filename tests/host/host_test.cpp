// vorta-host run as a program: what it says and how it ends when the plug-in is missing or broken,
// and the service listing.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "testdatabase.h"
#include <gtest/gtest.h>

namespace {

// What one run left behind. A process that crashed gets status -1, so it can match neither the 0
// nor the 2 that the tests expect.
struct HostRun {
    int status;
    QString out;
    QString err;
};

/// Runs the host offscreen, or as on a machine without any display (no platform named either).
HostRun host(const QStringList& args, bool semDisplay = false)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child's copy of the environment changes; the test process keeps its own.
    // QT_QPA_PLATFORM has to go along with the display variables, since an inherited "offscreen"
    // would let the host start without a display and hide the case under test.
    if (semDisplay) {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    p.setProcessEnvironment(env);
    // The host is taken from the folder of the test executable, so both have to be built into the
    // same one.
    p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorta-host")), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString bin(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

}   // namespace

TEST(Host, RefusesAMissingOrBrokenPlugin)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString plugin;
        const char* says;
    };
    // Each row gets one step further than the one before: no file at all, a file that exists but
    // is no plug-in (this test program itself), and a real library that lacks the three entry
    // points.
    const Case cases[] = {
        {"missing file", dir.filePath(QStringLiteral("nada.so")), "não foi encontrado"},
        {"not a library", QCoreApplication::applicationFilePath(), "não pôde ser carregado"},
        {"no entry points", bin("libvorta_platform_db.so"), "não exporta: DBSync, Ex_F_IntegracaoEPTA, LibExit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = host({QStringLiteral("--database"), dir.filePath(QStringLiteral("x.vdb")),
                                QStringLiteral("--demo"), QStringLiteral("--plugin-file"), c.plugin});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
}

// --demo makes the demo database once: a second start opens it (a file, or a schema on a server).
TEST(Host, TheDemoDatabaseIsMadeOnceAndOpenedAfterwards)
{
    QTemporaryDir dir;
    testdb::ScratchDatabase database(dir.path(), QStringLiteral("demo.vdb"));
    // The missing plug-in makes both starts end by themselves with status 2 instead of staying
    // open. The first start finds no database and the second finds the one just made; an ORA-
    // error printed in either fails the test, even beside the expected message.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        const HostRun r = host({QStringLiteral("--database"), database.name(), QStringLiteral("--demo"),
                                QStringLiteral("--plugin-file"), dir.filePath(QStringLiteral("nada.so"))});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("não foi encontrado"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("ORA-"))) << r.err.toStdString();
    }
}

TEST(Host, ListsTheRegisteredServicesWithoutAWindow)
{
    const HostRun r = host({QStringLiteral("--list-services")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The pattern is anchored and ends in a tab, so only rows of that kind count. Twelve services
    // with one binding and one with three give 12 + 3 = 15 rows.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^interface\\t"))).size(),
              15);   // 13 services, one with three bindings
    // Modules are listed once per service, whatever the number of bindings, hence 13 and not 15.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^module\\t"))).size(), 13);
    // One complete row pins the order of the tab-separated fields: interface, operation, action
    // and result name.
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("operation\tICargas\tFecharCarga\thttp://tempuri.org/ICargas/FecharCarga\tFecharCargaResult")));
}

TEST(Host, WithoutADisplayPrintsItsHelpOrSaysWhatToDo)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("x.vdb"));
    struct Case {
        const char* name;
        QStringList args;
        int status;
        const char* out;   // in standard output
        const char* err;   // in standard error
    };
    const Case cases[] = {
        {"--help", {QStringLiteral("--help")}, 0, "--database <BANCO>", ""},
        {"-h", {QStringLiteral("-h")}, 0, "--open-console", ""},
        {"--list-services", {QStringLiteral("--list-services")}, 0, "interface\t", ""},
        {"a window", {QStringLiteral("--database"), db, QStringLiteral("--demo")}, 2, "", "xvfb-run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = host(c.args, true);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.out))) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
    // Only the window case names this path, and with --demo it would have created the file. Its
    // absence shows that the display is checked before the database is touched.
    EXPECT_FALSE(QFile::exists(db));   // refused before anything was done
}
