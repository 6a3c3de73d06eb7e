#pragma once
// Schema pieces used inside the server (createSchema itself is public, in server.h).

namespace vorta::db {
class Connection;
}

namespace vorta::server {

/// The per-session tables, temporary tables of the session so that each sees only its own rows (as
/// with Oracle's session-private tables): VORTA.VORTA_SESSION and VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO.
/// Declared on every new connection and created by their first write (Connection::declareSessionTable),
/// so that a session that may not create tables still opens and reads.
void declareSessionTables(db::Connection& conn);

/// On a PostgreSQL server: the functions that read VORTA.PKG_VORTA's session state there.
void createSessionGetters(db::Connection& conn);

}   // namespace vorta::server
