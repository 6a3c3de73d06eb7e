// Every program says the tree's version and, beside it, the database layout it reads; the CHANGELOG
// describes that version.

#include "toolrun.h"

#include "platform/cli/programoptions.h"
#include "programversion.h"
#include "server/engine/server.h"

#include <QFile>
#include <QRegularExpression>

TEST(Versions, EveryProgramSaysItsVersionAndTheDatabaseLayout)
{
    // Without a display, as on a server: the host's --version and --help open no window.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    const QString version = vorta::cli::versionText(vorta::server::kFormatVersion);
    ASSERT_TRUE(version.contains(QString::number(vorta::server::kFormatVersion)));
    struct Case {
        const char* program;
        const char* option;
        QString expected;   // the whole of standard output, or a line of it for --help
    };
    const Case cases[] = {
        {"epta", "--version", QStringLiteral("epta %1\n").arg(version)},
        {"vorta-sql", "--version", QStringLiteral("vorta-sql %1\n").arg(version)},
        {"vorta-sql", "-v", QStringLiteral("vorta-sql %1\n").arg(version)},
        {"vorta-host", "--version", QStringLiteral("vorta-host %1\n").arg(version)},
        {"vorta-host", "--help", QStringLiteral("Versão %1.").arg(version)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + ' ' + c.option);
        const ToolRun r = runTool(QString::fromLatin1(c.program), {QString::fromLatin1(c.option)}, {}, env);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        if (QByteArray(c.option) == "--help")
            EXPECT_TRUE(r.out.split(QLatin1Char('\n')).contains(c.expected)) << r.out.toStdString();
        else
            EXPECT_EQ(r.out, c.expected);
    }
}

TEST(Versions, TheChangelogBeginsWithThisVersion)
{
    QFile changelog(QStringLiteral(VORTA_CHANGELOG));
    ASSERT_TRUE(changelog.open(QIODevice::ReadOnly));
    // "## 0.4.0 — date (database layout 11, unchanged)" or "(database layouts 7 to 11)": the last
    // number is the layout the version reads.
    const QRegularExpressionMatch first = QRegularExpression(
                                              QStringLiteral("^## (\\S+) .*\\(database layouts? ([^)]*)\\)"),
                                              QRegularExpression::MultilineOption)
                                              .match(QString::fromUtf8(changelog.readAll()));
    ASSERT_TRUE(first.hasMatch());
    EXPECT_EQ(first.captured(1), QString::fromLatin1(vorta::cli::kProgramVersion));
    const QStringList numbers = first.captured(2).split(QRegularExpression(QStringLiteral("[^0-9]+")),
                                                        Qt::SkipEmptyParts);
    EXPECT_EQ(numbers.value(numbers.size() - 1).toInt(), vorta::server::kFormatVersion);
}
