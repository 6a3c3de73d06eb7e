#pragma once
// The command-line options that vorta-sql, epta and vorta-host declare alike (among them --version),
// with the help texts their --help shows, and the readings of them the three share. A program adds them to its own
// QCommandLineParser in the place it lists them, beside its own options.

#include "cliexport.h"

#include <QCommandLineOption>
#include <QString>

#include <optional>

class QCommandLineParser;
class QTextStream;

namespace vorta::db {
struct ConnectOptions;
}

namespace vorta::cli {

/// --database BANCO: a database file or a server URI (db::ConnectionTarget::optionHelp()); without it
/// the setting database/server (VORTA_DB_SERVER or the configuration files).
VORTA_CLI_EXPORT QCommandLineOption databaseOption();

/// The help of --user in the tools: the session's login.
VORTA_CLI_EXPORT QString sessionUserHelp();
/// --user NAME: the login; its password is a setting (VORTA_DB_PASSWORD), never an argument.
VORTA_CLI_EXPORT QCommandLineOption userOption(const QString& help = sessionUserHelp());

/// --company N, with the program's help and, when given, the value taken without the option.
VORTA_CLI_EXPORT QCommandLineOption companyOption(const QString& help, const QString& defaultValue = {});

/// The value of --database, else the setting database/server; empty when neither gives one.
VORTA_CLI_EXPORT QString database(const QCommandLineParser& parser);

/// Whether a database is named (database()); if not, says "<program>: informe --database FILE ..." on
/// err (the program's name is the application's).
VORTA_CLI_EXPORT bool requireDatabase(const QCommandLineParser& parser, QTextStream& err);

/// The connection of --database and --user, with the settings' password (db::ConnectOptions::fromSettings).
VORTA_CLI_EXPORT db::ConnectOptions connectOptions(const QCommandLineParser& parser);

/// The version the programs show: the tree's version and, beside it, the layout of the database this
/// build reads and writes (server::kFormatVersion, which a program passes), e.g. "0.4.0 (esquema do
/// banco de dados: versão 11)".
VORTA_CLI_EXPORT QString versionText(int databaseLayout);

/// Adds --version (-v) to the parser: it prints "<program> " followed by versionText() and exits.
VORTA_CLI_EXPORT void addVersionOption(QCommandLineParser& parser, int databaseLayout);

/// The value of an option as a number; none when the option is missing or its value is not a number.
VORTA_CLI_EXPORT std::optional<double> number(const QCommandLineParser& parser, const QString& option);

}   // namespace vorta::cli
