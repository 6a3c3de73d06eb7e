/*
 * Builds the options the programs share and turns their parsed values into a database target, a
 * connection's options or a number. requireDatabase() and connectOptions() both read the target
 * through database(), so the check and the connection agree on it. The readers expect a parser
 * that already has the options and has processed the arguments.
 */
#include "programoptions.h"

#include "programversion.h"

#include "platform/db/connection.h"
#include "platform/db/connectiontarget.h"
#include "platform/db/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace vorta::cli {

namespace {

const QString kDatabase = QStringLiteral("database");
const QString kUser = QStringLiteral("user");

}   // namespace

QCommandLineOption databaseOption()
{
    return {kDatabase,
            db::ConnectionTarget::optionHelp()
                + QStringLiteral(" Sem ela, o banco da configuração (database/server ou VORTA_DB_SERVER)."),
            QStringLiteral("BANCO")};
}

QString sessionUserHelp()
{
    return QStringLiteral("Usuário da sessão (a senha vem de VORTA_DB_PASSWORD).");
}

QCommandLineOption userOption(const QString& help)
{
    return {kUser, help, QStringLiteral("NAME")};
}

QCommandLineOption companyOption(const QString& help, const QString& defaultValue)
{
    return {QStringLiteral("company"), help, QStringLiteral("N"), defaultValue};
}

QString database(const QCommandLineParser& parser)
{
    // The test is whether the option was given, not whether it has text: an empty --database
    // yields an empty name and does not fall back to the setting.
    if (parser.isSet(kDatabase))
        return parser.value(kDatabase);
    return db::setting(QStringLiteral("database"), QStringLiteral("server"), "VORTA_DB_SERVER");
}

bool requireDatabase(const QCommandLineParser& parser, QTextStream& err)
{
    if (!database(parser).isEmpty())
        return true;
    err << QCoreApplication::applicationName()
        << ": informe --database FILE (ou o banco na configuração: database/server, VORTA_DB_SERVER)\n";
    return false;
}

db::ConnectOptions connectOptions(const QCommandLineParser& parser)
{
    // Without --user the value is empty, and fromSettings() then takes the login from the
    // settings.
    return db::ConnectOptions::fromSettings(database(parser), parser.value(kUser));
}

QString versionText(int databaseLayout)
{
    return QStringLiteral("%1 (esquema do banco de dados: versão %2)")
        .arg(QString::fromLatin1(kProgramVersion))
        .arg(databaseLayout);
}

void addVersionOption(QCommandLineParser& parser, int databaseLayout)
{
    // The parser prints the application's version, so it is set here, before the arguments are
    // processed.
    QCoreApplication::setApplicationVersion(versionText(databaseLayout));
    parser.addVersionOption();
}

std::optional<double> number(const QCommandLineParser& parser, const QString& option)
{
    bool ok = false;
    const double v = parser.value(option).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

}   // namespace vorta::cli
