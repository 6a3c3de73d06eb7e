// vorta-host: the host ERP stand-in. Opens (or creates) an embedded database, writes its connection
// parameters into the session table, loads the plug-in, calls its entry points in the host's order
// and offers the screen "Integração EPTA-ZNT".

#include "hostwindow.h"
#include "pluginhost.h"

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

}   // namespace

int main(int argc, char** argv)
{
    // Printing the help or listing the services opens no window: they need no display.
    bool semJanela = false;
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"--list-services", "--help", "-h", "-?", "--help-all"})
            semJanela = semJanela || qstrcmp(argv[i], option) == 0;
    bool plataformaDada = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i)
        plataformaDada = plataformaDada || qstrcmp(argv[i], "-platform") == 0;
    if (!plataformaDada) {
        if (semJanela) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (!semDisplay().isEmpty()) {
            err() << semDisplay() << Qt::endl;
            return 2;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorta-host"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Programa hospedeiro do VORTA ERP com o plug-in Integração EPTA-ZNT."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("database"), db::ConnectionTarget::optionHelp(), QStringLiteral("BANCO")});
    parser.addOption(
        {QStringLiteral("demo"), QStringLiteral("Cria o banco com dados de demonstração quando ele não existe.")});
    parser.addOption({QStringLiteral("language"), QStringLiteral("Idioma: 1 português, 2 espanhol, 3 inglês."),
                      QStringLiteral("N"), QStringLiteral("1")});
    parser.addOption(
        {QStringLiteral("company"), QStringLiteral("Empresa da sessão."), QStringLiteral("N"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Usuário (a senha vem de VORTA_DB_PASSWORD)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("non-modal"), QStringLiteral("Abre a tela sem bloquear a janela principal.")});
    parser.addOption({QStringLiteral("open-console"), QStringLiteral("Abre a tela Integração EPTA-ZNT ao iniciar.")});
    parser.addOption({QStringLiteral("no-insert"), QStringLiteral("O usuário não pode incluir.")});
    parser.addOption({QStringLiteral("no-update"), QStringLiteral("O usuário não pode alterar.")});
    parser.addOption({QStringLiteral("no-delete"), QStringLiteral("O usuário não pode excluir.")});
    parser.addOption({QStringLiteral("plugin-file"), QStringLiteral("Caminho do plug-in."), QStringLiteral("FILE")});
    parser.addOption(
        {QStringLiteral("list-services"), QStringLiteral("Lista os serviços registrados pelo plug-in e sai.")});
    parser.process(app);

    host::PluginHost plugin;
    const QString pluginPath = parser.isSet(QStringLiteral("plugin-file")) ? parser.value(QStringLiteral("plugin-file"))
                                                                           : host::PluginHost::defaultPath();

    if (parser.isSet(QStringLiteral("list-services"))) {
        // Loading the library registers its services; the registries are shared with the host.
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

    const QString path = parser.value(QStringLiteral("database"));
    if (path.isEmpty()) {
        err() << "vorta-host: informe --database FILE\n";
        return 2;
    }
    const int language = parser.value(QStringLiteral("language")).toInt();
    const int company = parser.value(QStringLiteral("company")).toInt();
    std::shared_ptr<db::Connection> conn;
    try {
        server::install();
        // A file is created when missing; on a server the database exists (createdb) and gets the
        // schema when it has none yet.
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
        const db::ConnectOptions options = db::ConnectOptions::fromSettings(path, parser.value(QStringLiteral("user")));
        conn = db::Connection::open(options);
        conn->execute(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;"),
                      {{QStringLiteral("empresa"), double(company)}});
        server::setRights(*conn, parser.isSet(QStringLiteral("no-insert")) ? 1 : 0,
                          parser.isSet(QStringLiteral("no-update")) ? 1 : 0,
                          parser.isSet(QStringLiteral("no-delete")) ? 1 : 0);
    } catch (const db::SqlError& e) {
        err() << "vorta-host: " << e.message() << '\n';
        return 1;
    }

    // The host's order: load, write the parameter rows, DBSync, then the screen when asked.
    if (!plugin.load(pluginPath)) {
        err() << plugin.error() << '\n';
        return 2;
    }
    int status = 0;
    try {
        try {
            writeSessionParameters(*conn, path, language, company);
        } catch (const db::SqlError& e) {
            // A session that may not write (read-only, a hot standby) still opens the plug-in, which then
            // keeps its own defaults (the language among them).
            if (e.oraCode() != 16000 && e.oraCode() != 1031)
                throw;
            err() << "vorta-host: os parâmetros da conexão não foram passados ao plug-in (" << e.message() << ")\n";
        }
        plugin.dbSync(conn->handle());
    } catch (const std::exception& e) {
        err() << "vorta-host: DBSync falhou: " << QString::fromUtf8(e.what()) << '\n';
        plugin.exitAndUnload();
        return 1;
    }
    {
        const bool modal = !parser.isSet(QStringLiteral("non-modal"));
        auto openIntegration = [&plugin, modal] {
            try {
                plugin.showIntegration(modal);
            } catch (const std::exception& e) {
                err() << "vorta-host: " << QString::fromUtf8(e.what()) << '\n';
            }
        };
        host::HostWindow window(conn->path(), conn->userName(), company, language, openIntegration);
        window.show();
        if (parser.isSet(QStringLiteral("open-console")))
            QTimer::singleShot(0, &window, openIntegration);
        status = app.exec();
    }
    plugin.exitAndUnload();
    return status;
}
