#pragma once
// Schema pieces used inside the server (createSchema itself is public, in server.h).

namespace vorta::db {
class Connection;
}

namespace vorta::server {

/// The per-session tables, created on every new connection in SQLite's temp schema so that each
/// session sees only its own rows (as with Oracle's session-private tables):
/// VORTA.VORTA_SESSION and VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO.
void createSessionTables(db::Connection& conn);

/// On a PostgreSQL server: the functions that read VORTA.PKG_VORTA's session state there.
void createSessionGetters(db::Connection& conn);

} // namespace vorta::server
