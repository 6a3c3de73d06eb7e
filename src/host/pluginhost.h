#pragma once
// The host's side of the plug-in boundary: loads the library, finds its three entry points and calls
// them in the host's order.

#include <QLibrary>
#include <QString>

namespace vorta::host {

class PluginHost {
public:
    using DBSyncFn = void (*)(void* reserved1, void* hDBIDb, void* reserved2);
    using ExFn = void (*)(void* reserved, unsigned char modal);
    using LibExitFn = void (*)();

    /// Loads the library and resolves DBSync, Ex_F_IntegracaoEPTA and LibExit; false with error()
    /// telling why when the file is missing, is no library, or lacks an entry point.
    bool load(const QString& path);
    const QString& error() const { return m_error; }
    bool loaded() const { return m_lib.isLoaded() && m_exit; }

    void dbSync(void* handle) { m_sync(nullptr, handle, nullptr); }
    void showIntegration(bool modal) { m_ex(nullptr, modal ? 1 : 0); }
    /// Calls LibExit once, then unloads the library.
    void exitAndUnload();

    /// Where the plug-in is looked for by default: beside the host program (the build tree), else in
    /// the installed library folder as seen from the program's (cli::kPluginFolderFromPrograms).
    static QString defaultPath();

private:
    QLibrary m_lib;
    QString m_error;
    DBSyncFn m_sync = nullptr;
    ExFn m_ex = nullptr;
    LibExitFn m_exit = nullptr;
};

}   // namespace vorta::host
