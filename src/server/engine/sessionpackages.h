#pragma once
// The packages of routines that sit on the server's own objects, such as the integration's package
// (src/server/epta). The server knows none of them: each package adds itself here, and every session
// of ours registers the packages' routines after the host's packages.

#include "server_global.h"

namespace vorta::db {
class Connection;
}

namespace vorta::server {

/// Registers a package's routines on one session.
using SessionPackage = void (*)(db::Connection& conn);

/// Adds a package that every session opened from then on gets; adding one again changes nothing.
VORTA_SERVER_EXPORT void addSessionPackage(SessionPackage package);

/// Registers the packages added so far on a session, in the order they were added.
void registerSessionPackages(db::Connection& conn);

}   // namespace vorta::server
