// vorta-host: the host ERP stand-in. Opens (or creates) an embedded database, writes its connection
// parameters into the session table, loads the plug-in, calls its entry points in the host's order
// and offers the screen "Integração EPTA-ZNT".

#include "hostwindow.h"
#include "pluginhost.h"

#include "platform/cli/programoptions.h"
#include "platform/db/connection.h"
#include "platform/db/connectiontarget.h"
#include "platform/db/sqlerror.h"
#include "server/engine/server.h"
#include "services/services.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

using namespace vorta;

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

/// The host's connection parameters, as rows of its session table (never the password).
void writeSessionParameters(db::Connection& conn, const QString& path, int language, int company)
{
    const QList<QPair<QString, QString>> params = {
        {QStringLiteral("SERVER NAME"), path},
        {QStringLiteral("USER NAME"), conn.userName()},
        {QStringLiteral("NET PROTOCOL"), QStringLiteral("TNS")},
        {QStringLiteral("OPEN MODE"), QStringLiteral("READ/WRITE")},
        {QStringLiteral("SQLQRYMODE"), QStringLiteral("SERVER")},
        {QStringLiteral("SQLPASSTHRU MODE"), QStringLiteral("SHARED AUTOCOMMIT")},
        {QStringLiteral("LANGDRIVER"), QStringLiteral("BLLT1PT0")},
        {QStringLiteral("LANGUAGE"), QString::number(language)},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(company)},
    };
    int order = 0;
    for (const auto& [name, value] : params)
        conn.execNative(
            QStringLiteral("INSERT INTO temp.\"VORTA.VORTA_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)"),
            {QStringLiteral("*BDE*") + name, value, ++order});
}

/// Why no window can be shown (no display to show it on), or empty. Qt would abort without saying what
/// to do.
QString semDisplay()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("vorta-host: não há display (DISPLAY). Rode-o sob xvfb-run ou Xvfb (veja o README), "
                              "ou use --help e --list-services, que não abrem janela.");
#endif
    return {};
}

/// Whether the platform is left to Qt (QT_QPA_PLATFORM or -platform); otherwise printing the help or
/// the version or listing the services runs offscreen, as it opens no window and needs no display. Returns 2 when a
/// window is wanted and there is no display to show it on.
std::optional<int> escolherPlataforma(int argc, char** argv)
{
    bool semJanela = false;
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"--list-services", "--help", "-h", "-?", "--help-all", "--version", "-v"})
            semJanela = semJanela || qstrcmp(argv[i], option) == 0;
    bool plataformaDada = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i)
        plataformaDada = plataformaDada || qstrcmp(argv[i], "-platform") == 0;
    if (plataformaDada)
        return std::nullopt;
    if (semJanela) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!semDisplay().isEmpty()) {
        err() << semDisplay() << Qt::endl;
        return 2;
    }
    return std::nullopt;
}

/// The options, in the order --help lists them.
void declareOptions(QCommandLineParser& parser)
{
    // The host has no about box: its help says the version.
    parser.setApplicationDescription(
        QStringLiteral("Programa hospedeiro do VORTA ERP com o plug-in Integração EPTA-ZNT.\nVersão %1.")
            .arg(cli::versionText(server::kFormatVersion)));
    parser.addHelpOption();
    cli::addVersionOption(parser, server::kFormatVersion);
    parser.addOptions({
        cli::databaseOption(),
        {QStringLiteral("demo"), QStringLiteral("Cria o banco com dados de demonstração quando ele não existe.")},
        {QStringLiteral("language"), QStringLiteral("Idioma: 1 português, 2 espanhol, 3 inglês."), QStringLiteral("N"),
         QStringLiteral("1")},
        cli::companyOption(QStringLiteral("Empresa da sessão."), QStringLiteral("1")),
        cli::userOption(QStringLiteral("Usuário (a senha vem de VORTA_DB_PASSWORD).")),
        {QStringLiteral("non-modal"), QStringLiteral("Abre a tela sem bloquear a janela principal.")},
        {QStringLiteral("open-console"), QStringLiteral("Abre a tela Integração EPTA-ZNT ao iniciar.")},
        {QStringLiteral("no-insert"), QStringLiteral("O usuário não pode incluir.")},
        {QStringLiteral("no-update"), QStringLiteral("O usuário não pode alterar.")},
        {QStringLiteral("no-delete"), QStringLiteral("O usuário não pode excluir.")},
        {QStringLiteral("plugin-file"), QStringLiteral("Caminho do plug-in."), QStringLiteral("FILE")},
        {QStringLiteral("list-services"), QStringLiteral("Lista os serviços registrados pelo plug-in e sai.")},
    });
}

/// --list-services: loading the library registers its services; the registries are shared with the host.
int listServices(host::PluginHost& plugin, const QString& pluginPath)
{
    if (!plugin.load(pluginPath)) {
        err() << plugin.error() << '\n';
        return 2;
    }
    QTextStream out(stdout);
    services::printServiceListing(out);
    out.flush();
    plugin.exitAndUnload();
    return 0;
}

/// The session on --database (a file is created when missing with --demo; on a server the database
/// exists (createdb) and gets the schema when it has none yet), working for the company with the
/// rights the command line leaves it.
std::shared_ptr<db::Connection> openSession(const QCommandLineParser& parser, const QString& path, int company)
{
    server::install();
    db::ConnectionTarget::refusePassword(path);   // before a file or a server is touched
    const bool onServer = db::ConnectionTarget::isServer(path);
    if (parser.isSet(QStringLiteral("demo")) && (onServer || !QFileInfo::exists(path))) {
        try {
            server::createDatabase(path, true, server::samplesFolderNear(QCoreApplication::applicationDirPath()));
        } catch (const db::SqlError& e) {
            if (!onServer || e.oraCode() != 955)
                throw;   // on a server, a schema already there is simply opened
        }
    }
    auto conn = db::Connection::open(cli::connectOptions(parser));
    conn->execute(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;"),
                  {{QStringLiteral("empresa"), double(company)}});
    server::setRights(*conn, parser.isSet(QStringLiteral("no-insert")) ? 1 : 0,
                      parser.isSet(QStringLiteral("no-update")) ? 1 : 0,
                      parser.isSet(QStringLiteral("no-delete")) ? 1 : 0);
    return conn;
}

/// The host's order after loading: the parameter rows, then DBSync. False (said, the plug-in unloaded)
/// when DBSync failed.
bool syncPlugin(host::PluginHost& plugin, db::Connection& conn, const QString& path, int language, int company)
{
    try {
        try {
            writeSessionParameters(conn, path, language, company);
        } catch (const db::SqlError& e) {
            // A session that may not write (read-only, a hot standby) still opens the plug-in, which then
            // keeps its own defaults (the language among them).
            if (e.oraCode() != 16000 && e.oraCode() != 1031)
                throw;
            err() << "vorta-host: os parâmetros da conexão não foram passados ao plug-in (" << e.message() << ")\n";
        }
        plugin.dbSync(conn.handle());
    } catch (const std::exception& e) {
        err() << "vorta-host: DBSync falhou: " << QString::fromUtf8(e.what()) << '\n';
        plugin.exitAndUnload();
        return false;
    }
    return true;
}

/// The main window, with the screen opened at once when asked, until the application ends.
int runMainWindow(QApplication& app, const QCommandLineParser& parser, host::PluginHost& plugin,
                  const db::Connection& conn, int company, int language)
{
    const bool modal = !parser.isSet(QStringLiteral("non-modal"));
    auto openIntegration = [&plugin, modal] {
        try {
            plugin.showIntegration(modal);
        } catch (const std::exception& e) {
            err() << "vorta-host: " << QString::fromUtf8(e.what()) << '\n';
        }
    };
    host::HostWindow window(conn.path(), conn.userName(), company, language, openIntegration);
    window.show();
    if (parser.isSet(QStringLiteral("open-console")))
        QTimer::singleShot(0, &window, openIntegration);
    return app.exec();
}

}   // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> refused = escolherPlataforma(argc, argv))
        return *refused;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorta-host"));
    QCommandLineParser parser;
    declareOptions(parser);
    parser.process(app);

    host::PluginHost plugin;
    const QString pluginPath = parser.isSet(QStringLiteral("plugin-file")) ? parser.value(QStringLiteral("plugin-file"))
                                                                           : host::PluginHost::defaultPath();
    if (parser.isSet(QStringLiteral("list-services")))
        return listServices(plugin, pluginPath);

    if (!cli::requireDatabase(parser, err()))
        return 2;
    const QString path = cli::database(parser);
    const int language = parser.value(QStringLiteral("language")).toInt();
    const int company = parser.value(QStringLiteral("company")).toInt();
    std::shared_ptr<db::Connection> conn;
    try {
        conn = openSession(parser, path, company);
    } catch (const db::SqlError& e) {
        err() << "vorta-host: " << e.message() << '\n';
        return 1;
    }

    // The host's order: load, write the parameter rows, DBSync, then the screen when asked.
    if (!plugin.load(pluginPath)) {
        err() << plugin.error() << '\n';
        return 2;
    }
    if (!syncPlugin(plugin, *conn, path, language, company))
        return 1;
    const int status = runMainWindow(app, parser, plugin, *conn, company, language);
    plugin.exitAndUnload();
    return status;
}
