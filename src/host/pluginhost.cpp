/*
 * Finds the plug-in library, loads it and holds the addresses of its three entry points. load()
 * has to succeed before dbSync() or showIntegration(), which call through the pointers without a
 * check, and exitAndUnload() ends the use of the library.
 */
#include "pluginhost.h"

#include "programversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vorta::host {

QString PluginHost::defaultPath()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("IntegracaoEPTA.dll");
#else
    const QString name = QStringLiteral("libIntegracaoEPTA.so");
#endif
    const QDir programs(QCoreApplication::applicationDirPath());
    // The build tree puts it beside the program; an installed host has it in the private library folder.
    if (QFileInfo::exists(programs.filePath(name)))
        return programs.filePath(name);
    // Existence is not tested for this second place: load() reports a missing file with this path,
    // cleaned of "." and ".." segments.
    return QDir::cleanPath(
        programs.filePath(QString::fromLatin1(cli::kPluginFolderFromPrograms) + QLatin1Char('/') + name));
}

bool PluginHost::load(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        m_error = QStringLiteral("O plug-in %1 não foi encontrado.").arg(path);
        return false;
    }
    m_lib.setFileName(path);
    if (!m_lib.load()) {
        m_error = QStringLiteral("O plug-in %1 não pôde ser carregado: %2").arg(path, m_lib.errorString());
        return false;
    }
    m_sync = reinterpret_cast<DBSyncFn>(m_lib.resolve("DBSync"));
    m_ex = reinterpret_cast<ExFn>(m_lib.resolve("Ex_F_IntegracaoEPTA"));
    m_exit = reinterpret_cast<LibExitFn>(m_lib.resolve("LibExit"));
    // Missing names are gathered first, so that one message lists them together.
    QStringList missing;
    if (!m_sync)
        missing << QStringLiteral("DBSync");
    if (!m_ex)
        missing << QStringLiteral("Ex_F_IntegracaoEPTA");
    if (!m_exit)
        missing << QStringLiteral("LibExit");
    if (!missing.isEmpty()) {
        m_error = QStringLiteral("O plug-in %1 não exporta: %2.").arg(path, missing.join(QStringLiteral(", ")));
        m_lib.unload();
        // The addresses point into the library just unloaded; m_exit left set would make
        // exitAndUnload() call into it.
        m_sync = nullptr;
        m_ex = nullptr;
        m_exit = nullptr;
        return false;
    }
    return true;
}

void PluginHost::exitAndUnload()
{
    // LibExit is code of the library, so it runs before the unload; clearing m_exit keeps a second
    // call from running it again.
    if (m_exit)
        m_exit();
    m_exit = nullptr;
    m_sync = nullptr;
    m_ex = nullptr;
    if (m_lib.isLoaded())
        m_lib.unload();
}

}   // namespace vorta::host
