// The connection initializer: every session on a database of ours gets the login check, the server's
// routines and its per-session tables (declared: each is created by its first write).

#include "catalog.h"
#include "platform/db/connection.h"
#include "hostpackages.h"
#include "logins.h"
#include "schema.h"
#include "sessionpackages.h"
#include "server.h"

#include <mutex>

namespace vorta::server {

namespace {

void initializeSession(db::Connection& conn, const db::ConnectOptions& options)
{
    switch (catalog::inspect(conn)) {
    case catalog::FileState::Older:
        // An older layout is opened only to be upgraded; anyone else is told what to do.
        if (!options.upgrade)
            throw db::SqlError::oracle(
                1122,
                QStringLiteral("o banco %1 está na versão %2 do esquema e este programa usa a versão %3: "
                               "atualize-o com vorta-sql --database '%1' --upgrade")
                    .arg(conn.path())
                    .arg(catalog::version(conn))
                    .arg(kFormatVersion));
        logins::checkLogin(conn, options);
        break;
    case catalog::FileState::Ours:
        logins::checkLogin(conn, options);
        break;
    case catalog::FileState::Empty:
        // Only a session that is about to create the database may open an empty file.
        if (!options.create)
            throw db::SqlError::oracle(
                1122,
                QStringLiteral("database file failed verification check: '%1' is not a VORTA database "
                               "(it is empty)")
                    .arg(conn.path()));
        conn.setUserName(options.user.trimmed().isEmpty() ? QStringLiteral("VORTA") : options.user.trimmed().toUpper());
        break;
    }
    registerHostPackages(conn);
    registerSessionPackages(conn);
    declareSessionTables(conn);
}

// Loading the library is enough to serve every connection.
[[maybe_unused]] const bool kInstalledAtLoad = (install(), true);

}   // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { db::Connection::addInitializer(initializeSession); });
}

}   // namespace vorta::server
