/*
 * Checks the command-line options that several programs share: the values read from them, their
 * help texts, and the message when no database is named. Each test walks a table of cases; the
 * first and last feed arguments through a fresh Parsed, while the middle one inspects the option
 * objects alone. The database can also come from the configuration, so the first test, which
 * expects none when no option is given, needs VORTA_DB_SERVER unset. The last test changes that
 * variable and the application name, both shared by the whole process.
 */
#include "platform/cli/programoptions.h"

#include "platform/db/connection.h"
#include "platform/db/connectiontarget.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <gtest/gtest.h>

#include <optional>

using namespace vorta;

namespace {

/// A parser with the shared options as a program declares them (the company with a default, as the
/// host gives it), fed the arguments after the program's name.
struct Parsed {
    QCommandLineParser parser;
    bool ok = false;
    explicit Parsed(const QStringList& arguments, const QString& companyDefault = {})
    {
        parser.addOptions(
            {cli::databaseOption(), cli::userOption(), cli::companyOption(QStringLiteral("Empresa."), companyDefault)});
        // The parser skips the first entry as the program's name, so one is put in front. parse()
        // reports a bad argument by returning false, where process() would end the test program.
        ok = parser.parse(QStringList{QStringLiteral("program")} + arguments);
    }
};

}   // namespace

TEST(ProgramOptions, TheSharedOptionsReadTheirValues)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QString companyDefault;
        bool ok;
        QString database, user, company;
        // Empty both when no company is given and when its text is no number: "dois" still reads
        // back as text but has no numeric value.
        std::optional<double> companyNumber;
    };
    const Case cases[] = {
        {"nothing given", {}, {}, true, {}, {}, {}, std::nullopt},
        {"file, user and company",
         {"--database", "demo.vdb", "--user", "ana", "--company", "2"},
         {},
         true,
         "demo.vdb",
         "ana",
         "2",
         2.0},
        {"the = form",
         {"--database=postgresql://host/db", "--company=12"},
         {},
         true,
         "postgresql://host/db",
         {},
         "12",
         12.0},
        {"the default company", {"--database", "x.vdb"}, "1", true, "x.vdb", {}, "1", 1.0},
        {"a company given over the default", {"--company", "3"}, "1", true, {}, {}, "3", 3.0},
        {"a company that is no number", {"--company", "dois"}, {}, true, {}, {}, "dois", std::nullopt},
        {"a value missing", {"--database"}, {}, false, {}, {}, {}, std::nullopt},
        {"an option nobody declares", {"--config", "x"}, {}, false, {}, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(c.arguments, c.companyDefault);
        // A wrong parse result ends the test here, since the values compared below would mean
        // nothing.
        ASSERT_EQ(p.ok, c.ok) << p.parser.errorText().toStdString();
        // Rows that are meant to fail stop here; their remaining columns are not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(cli::database(p.parser), c.database);
        EXPECT_EQ(p.parser.value(QStringLiteral("user")), c.user);
        EXPECT_EQ(p.parser.value(QStringLiteral("company")), c.company);
        EXPECT_EQ(cli::number(p.parser, QStringLiteral("company")), c.companyNumber);
        const db::ConnectOptions options = cli::connectOptions(p.parser);
        // The path carries whatever --database named, a server URI just as well as a file.
        EXPECT_EQ(options.path, c.database);
        // The session's user is compared only when the row gives one; this test does not fix what
        // it is otherwise.
        if (!c.user.isEmpty()) {
            EXPECT_EQ(options.user, c.user);
        }
    }
}

TEST(ProgramOptions, TheHelpTextsAreTheOnesTheProgramsShow)
{
    struct Case {
        const char* name;
        QCommandLineOption option;
        QString help, valueName, defaultValue;
    };
    const Case cases[] = {
        {"database",
         cli::databaseOption(),
         db::ConnectionTarget::optionHelp() + " Sem ela, o banco da configuração (database/server ou VORTA_DB_SERVER).",
         "BANCO",
         {}},
        {"user of the tools", cli::userOption(), "Usuário da sessão (a senha vem de VORTA_DB_PASSWORD).", "NAME", {}},
        {"user of the host",
         cli::userOption(QStringLiteral("Usuário (a senha vem de VORTA_DB_PASSWORD).")),
         "Usuário (a senha vem de VORTA_DB_PASSWORD).",
         "NAME",
         {}},
        {"company of the host", cli::companyOption(QStringLiteral("Empresa da sessão."), QStringLiteral("1")),
         "Empresa da sessão.", "N", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first word of the row's name is also the option name expected: "user of the host"
        // gives "user". A new row must therefore begin with its option's name, and the exact list
        // also rules out a short alias.
        EXPECT_EQ(c.option.names(), QStringList{QString::fromLatin1(c.name).section(QLatin1Char(' '), 0, 0)});
        EXPECT_EQ(c.option.description(), c.help);
        EXPECT_EQ(c.option.valueName(), c.valueName);
        // An option declared without a default reports an empty list, not a list holding one blank
        // entry.
        EXPECT_EQ(c.option.defaultValues(), c.defaultValue.isEmpty() ? QStringList() : QStringList{c.defaultValue});
    }
}

TEST(ProgramOptions, AMissingDatabaseIsSaidWithTheProgramsName)
{
    // The message starts with the application name, so a known one is set for the test and the
    // former one is put back at the end.
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("vorta-sql"));
    const QString missing = QStringLiteral(
        "vorta-sql: informe --database FILE (ou o banco na configuração: database/server, VORTA_DB_SERVER)\n");
    struct Case {
        QStringList arguments;
        const char* configured;   // VORTA_DB_SERVER; nullptr: not set
        QString database;   // what the program opens
        QString said;
    };
    const Case cases[] = {
        {{}, nullptr, {}, missing},
        {{"--database", ""}, nullptr, {}, missing},
        {{"--database", "demo.vdb"}, nullptr, "demo.vdb", {}},
        {{}, "configured.vdb", "configured.vdb", {}},   // the configuration names it
        {{"--database", "demo.vdb"}, "configured.vdb", "demo.vdb", {}},   // the option wins
        {{"--database", ""}, "configured.vdb", {}, missing},   // an empty option is not taken as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString() + " / " + (c.configured ? c.configured : "-"));
        // Set or removed for every row, because a value left by the row before would otherwise
        // supply a database. It has to happen before the parser's answers are read below.
        c.configured ? qputenv("VORTA_DB_SERVER", c.configured) : qunsetenv("VORTA_DB_SERVER");
        Parsed p(c.arguments);
        ASSERT_TRUE(p.ok);
        QString said;
        QTextStream err(&said);
        // The return value must agree with the message: true with nothing said when there is a
        // database to open, false with the full line when there is none.
        EXPECT_EQ(cli::requireDatabase(p.parser, err), !c.database.isEmpty());
        // The stream buffers its output, so the text may not be in the string until it is flushed.
        err.flush();
        EXPECT_EQ(said, c.said);
        // Both ways of asking must give the same database, or a program could pass the check above
        // and then open another one.
        EXPECT_EQ(cli::database(p.parser), c.database);
        EXPECT_EQ(cli::connectOptions(p.parser).path, c.database);
    }
    qunsetenv("VORTA_DB_SERVER");
    QCoreApplication::setApplicationName(before);
}
