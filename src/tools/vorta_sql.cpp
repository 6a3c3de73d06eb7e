// vorta-sql: a SQL console on the embedded database server.
//
//   vorta-sql --database FILE [--create [--demo]] [--user NAME] [--hold-lock SECONDS] [STATEMENTS...]
//   vorta-sql --database URI --grant LOGIN --company N [--rights insert,update,delete,process,parameters]
//   vorta-sql --database URI --revoke LOGIN [--company N]
//
// --grant gives a server login a company with the rights listed (every right without --rights; "none"
// for reading only), replacing what it had there; --revoke takes one company, or without --company
// every one, away. Only a member of the database's owner role may.
//
// Statements (Oracle dialect) come from the arguments or, without any, from standard input, and run
// in one session. With --hold-lock the session takes the database's write lock first, runs the
// statements inside that transaction and ends it SECONDS later (committed when every statement ran,
// rolled back otherwise): another session that wants to write meanwhile waits, as it would for a long
// unit of work. Result rows are printed tab-separated with a header line; errors go to standard
// error and make the exit status non-zero. The password of the login is a setting
// (VORTA_DB_PASSWORD or the configuration file), never an argument.

#include "sqlplusscript.h"

#include "platform/cli/programoptions.h"
#include "platform/db/connection.h"
#include "platform/db/connectiontarget.h"
#include "platform/db/database.h"
#include "platform/db/databaseerror.h"
#include "platform/db/query.h"
#include "platform/db/sqlerror.h"
#include "server/engine/rights.h"
#include "server/engine/server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <thread>

using namespace vorta;

namespace {

QString cell(db::Field& f)
{
    QString s = f.asString();
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return s;
}

/// Runs one statement; prints rows of a SELECT. Returns false on error.
bool run(const QString& statement, QTextStream& out, QTextStream& err)
{
    try {
        db::Query q;
        q.setSqlText(statement);
        const QString head = statement.trimmed().section(QRegularExpression(QStringLiteral("\\s")), 0, 0).toUpper();
        if (head == QLatin1String("SELECT") || head == QLatin1String("WITH")) {
            q.open();
            QStringList names;
            for (int i = 0; i < q.fieldCount(); ++i)
                names << q.field(i).fieldName();
            out << names.join(QLatin1Char('\t')) << '\n';
            for (q.first(); !q.eof(); q.next()) {
                QStringList values;
                for (int i = 0; i < q.fieldCount(); ++i)
                    values << cell(q.field(i));
                out << values.join(QLatin1Char('\t')) << '\n';
            }
            out.flush();
            err << QStringLiteral("%1 linha(s) selecionada(s).").arg(q.recordCount()) << '\n';
        } else {
            q.execSql();
            err << QStringLiteral("Comando executado; %1 linha(s) afetada(s).").arg(q.rowsAffected()) << '\n';
        }
        err.flush();
        return true;
    } catch (const db::SqlError& e) {
        err << e.message() << '\n';
    } catch (const db::DatabaseError& e) {
        err << e.message() << '\n';
    }
    err.flush();
    return false;
}

/// The options, in the order --help lists them.
void declareOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Console SQL do servidor de banco de dados embutido (dialeto Oracle)."));
    parser.addHelpOption();
    cli::addVersionOption(parser, server::kFormatVersion);
    parser.addOptions({
        cli::databaseOption(),
        {QStringLiteral("create"), QStringLiteral("Cria um banco novo com o esquema.")},
        {QStringLiteral("demo"), QStringLiteral("Com --create: carrega também os dados de demonstração.")},
        {QStringLiteral("upgrade"),
         QStringLiteral("Atualiza o esquema de um banco criado por uma versão anterior do programa.")},
        {QStringLiteral("samples"), QStringLiteral("Pasta dos arquivos EPTA de exemplo (dados de demonstração)."),
         QStringLiteral("DIR")},
        cli::userOption(),
        {QStringLiteral("hold-lock"),
         QStringLiteral(
             "Toma o bloqueio de gravação, executa os comandos numa transação e a encerra depois de SEGUNDOS."),
         QStringLiteral("SECONDS")},
        {QStringLiteral("grant"),
         QStringLiteral("Dá ao usuário do servidor a empresa de --company com os direitos de --rights."),
         QStringLiteral("LOGIN")},
        {QStringLiteral("revoke"),
         QStringLiteral("Retira do usuário do servidor a empresa de --company (sem ela, todas)."),
         QStringLiteral("LOGIN")},
        cli::companyOption(QStringLiteral("Com --grant ou --revoke: a empresa.")),
        {QStringLiteral("rights"),
         QStringLiteral("Com --grant: insert,update,delete,process,parameters (padrão: todos; none: somente leitura)."),
         QStringLiteral("LIST")},
    });
    parser.addPositionalArgument(QStringLiteral("statements"),
                                 QStringLiteral("Comandos a executar; sem eles, lê da entrada padrão."));
}

/// --create and --upgrade, before the session opens.
void createOrUpgrade(const QCommandLineParser& parser, const QString& path, QTextStream& err)
{
    const QString shown = db::ConnectionTarget::shown(path);
    if (parser.isSet(QStringLiteral("create"))) {
        const QString samples = parser.isSet(QStringLiteral("samples"))
            ? parser.value(QStringLiteral("samples"))
            : server::samplesFolderNear(QCoreApplication::applicationDirPath());
        server::createDatabase(path, parser.isSet(QStringLiteral("demo")), samples);
        err << QStringLiteral("Banco criado: %1%2\n")
                   .arg(shown,
                        parser.isSet(QStringLiteral("demo")) ? QStringLiteral(" (com dados de demonstração)")
                                                             : QString());
    }
    if (parser.isSet(QStringLiteral("upgrade"))) {
        QStringList notices;
        const int from = server::upgradeDatabase(path, &notices);
        for (const QString& notice : notices)
            err << notice << '\n';
        if (from < server::kFormatVersion)
            err << QStringLiteral("Banco atualizado da versão %1 para a versão %2 do esquema: %3\n")
                       .arg(from)
                       .arg(server::kFormatVersion)
                       .arg(shown);
        else
            err << QStringLiteral("O banco já está na versão %1 do esquema: %2\n").arg(from).arg(shown);
    }
}

/// --grant: the login gets the company with the rights listed; says what it got.
void grantCompany(const QCommandLineParser& parser, db::Connection& conn, double company, QTextStream& err)
{
    const QString login = parser.value(QStringLiteral("grant"));
    const auto rights = server::rights::parseRights(
        parser.isSet(QStringLiteral("rights")) ? parser.value(QStringLiteral("rights")) : QStringLiteral("all"));
    server::rights::grantCompany(conn, login, company, rights);
    QStringList words;
    for (const auto& n : server::rights::rightNames())
        if (std::find(rights.begin(), rights.end(), n.right) != rights.end())
            words << QLatin1String(n.option);
    err << QStringLiteral("%1: empresa %2 (%3)\n")
               .arg(login, QString::number(company, 'f', 0),
                    words.isEmpty() ? QStringLiteral("somente leitura") : words.join(QLatin1String(", ")));
}

/// --grant or --revoke, in a transaction of their own; the exit status when the command line is refused.
std::optional<int> administerRights(const QCommandLineParser& parser, db::Connection& conn, QTextStream& err)
{
    if (conn.engineKind() != db::EngineKind::PostgreSQL) {
        err << "vorta-sql: --grant e --revoke são de um banco no servidor; o arquivo embutido é de um usuário só\n";
        return 2;
    }
    const std::optional<double> company = cli::number(parser, QStringLiteral("company"));
    if (parser.isSet(QStringLiteral("company")) && !company) {
        err << "vorta-sql: --company espera o código de uma empresa\n";
        return 2;
    }
    conn.begin();
    try {
        if (parser.isSet(QStringLiteral("grant"))) {
            if (!company) {
                conn.rollback();
                err << "vorta-sql: --grant precisa de --company\n";
                return 2;
            }
            grantCompany(parser, conn, *company, err);
        } else {
            const QString login = parser.value(QStringLiteral("revoke"));
            const int removed = server::rights::revokeCompany(conn, login, company);
            err << QStringLiteral("%1: %2 empresa(s) retirada(s)\n").arg(login).arg(removed);
        }
        conn.commit();
    } catch (...) {
        conn.rollback();
        throw;
    }
    return std::nullopt;
}

/// The seconds of --hold-lock; none when the value is no number of seconds between 0 and a day
/// ("nan", "inf" or 1e300 seconds are no time to wait).
std::optional<double> holdSeconds(const QCommandLineParser& parser)
{
    constexpr double kMaxHoldSeconds = 86400;
    const std::optional<double> seconds = cli::number(parser, QStringLiteral("hold-lock"));
    if (!seconds || !(*seconds >= 0 && *seconds <= kMaxHoldSeconds))
        return std::nullopt;
    return seconds;
}

/// Runs the statements of the arguments or, without any, of standard input (none after a grant or a
/// revoke). Returns whether every one ran.
bool runStatements(const QCommandLineParser& parser, QTextStream& out, QTextStream& err)
{
    bool ok = true;
    const QStringList args = parser.positionalArguments();
    const bool administering = parser.isSet(QStringLiteral("grant")) || parser.isSet(QStringLiteral("revoke"));
    if (administering && args.isEmpty()) {
        // Nothing read from standard input after a grant or a revoke.
    } else if (!args.isEmpty()) {
        for (const QString& a : args)
            for (const QString& stmt : tools::SqlPlusScript::split(a))
                ok = run(stmt, out, err) && ok;
    } else {
        tools::SqlPlusScript script;
        QTextStream in(stdin);
        QString line;
        while (in.readLineInto(&line))
            for (const QString& stmt : script.addLine(line))
                ok = run(stmt, out, err) && ok;
        const QString rest = script.finish();
        if (!rest.isEmpty())
            ok = run(rest, out, err) && ok;
    }
    return ok;
}

/// Opens the session and does what the command line asks; the exit status.
int runSession(const QCommandLineParser& parser, const QString& path, QTextStream& out, QTextStream& err)
{
    db::ConnectionTarget::refusePassword(path);   // before a file or a server is touched
    server::install();
    createOrUpgrade(parser, path, err);
    auto conn = db::Connection::open(cli::connectOptions(parser));
    db::Database database(QStringLiteral("Data_Base"));
    database.bindHandle(conn->handle());

    if (parser.isSet(QStringLiteral("grant")) || parser.isSet(QStringLiteral("revoke")))
        if (const std::optional<int> refused = administerRights(parser, *conn, err))
            return *refused;

    const bool hold = parser.isSet(QStringLiteral("hold-lock"));
    const std::optional<double> seconds = holdSeconds(parser);
    if (hold && !seconds) {
        err << "vorta-sql: --hold-lock espera um número de segundos entre 0 e 86400\n";
        return 2;
    }
    if (hold) {
        conn->begin();
        err << QStringLiteral("Bloqueio de gravação tomado por %1 s.").arg(*seconds) << Qt::endl;
    }
    const bool ok = runStatements(parser, out, err);
    if (hold) {
        std::this_thread::sleep_for(std::chrono::duration<double>(*seconds));
        if (ok)
            conn->commit();
        else
            conn->rollback();
        err << "Bloqueio de gravação liberado." << Qt::endl;
    }
    return ok ? 0 : 1;
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorta-sql"));
    QCommandLineParser parser;
    declareOptions(parser);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!cli::requireDatabase(parser, err))
        return 2;
    try {
        return runSession(parser, cli::database(parser), out, err);
    } catch (const db::SqlError& e) {
        err << e.message() << '\n';
    } catch (const db::DatabaseError& e) {
        err << e.message() << '\n';
    } catch (const std::invalid_argument& e) {
        err << "vorta-sql: " << QString::fromUtf8(e.what()) << '\n';
        return 2;
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
    }
    return 1;
}
