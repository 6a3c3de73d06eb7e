#include "platform/db/connection.h"
#include "platform/db/connectiontarget.h"
#include "logins.h"
#include "server.h"
#include "platform/db/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vorta::server {

namespace {

void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

}   // namespace

void createDatabase(const QString& path, bool demo, const QString& samplesFolder)
{
    db::ConnectionTarget::refusePassword(path);   // before a file is created or removed
    const bool server = db::ConnectionTarget::isServer(path);
    const QFileInfo info(path);
    if (!server && info.exists() && (!info.isFile() || info.size() > 0))
        throw db::SqlError::oracle(1119,
                                   QStringLiteral("error in creating database file '%1': the file already "
                                                  "exists and is not empty")
                                       .arg(path));
    // Secrets go straight from the settings into the hash; they are not kept or shown anywhere.
    const QString user = db::setting(QStringLiteral("database"), QStringLiteral("user"), "VORTA_DB_USER",
                                     QStringLiteral("VORTA"));
    db::ConnectOptions options;
    options.path = path;
    options.create = true;
    options.user = user;
    try {
        auto conn = db::Connection::open(options);
        createSchema(*conn);
        conn->begin();
        try {
            const QString rolePassword = db::setting(QStringLiteral("database"), QStringLiteral("role_password"),
                                                     "VORTA_ROLE_PASSWORD");
            // A database server checks its logins itself; the role VORTA_USER is ours on either.
            if (server)
                logins::storeRole(*conn, rolePassword);
            else
                logins::store(*conn, user,
                              db::setting(QStringLiteral("database"), QStringLiteral("password"), "VORTA_DB_PASSWORD"),
                              rolePassword);
            conn->commit();
        } catch (...) {
            conn->rollback();
            throw;
        }
        if (demo)
            loadDemoData(*conn, samplesFolder);
        conn->close();
    } catch (...) {
        if (!server)
            removeDatabaseFiles(path);
        throw;
    }
}

QString samplesFolderNear(const QString& programFolder)
{
    // The source tree's data/samples (a program in build/bin), or the installed copy that the packages
    // put in share/epta-znt/samples beside bin (cmake/Packaging.cmake).
    QDir d(programFolder);
    for (int i = 0; i < 4; ++i) {
        for (const QString& folder : {QStringLiteral("data/samples"), QStringLiteral("share/epta-znt/samples")})
            if (d.exists(folder))
                return QDir::cleanPath(d.absoluteFilePath(folder));
        if (!d.cdUp())
            break;
    }
    return {};
}

}   // namespace vorta::server
