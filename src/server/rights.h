#pragma once
// Who may do what in a database of ours on a PostgreSQL server: three roles per database, made by
// vorta-sql --create (and --upgrade), and the ownership and grants that follow from them.
//
//   <database>_owner    NOLOGIN; owns every schema, table, view, sequence, function and operator of ours.
//                       The login that creates (or upgrades) the database is made a member of it.
//   <database>_users    the integration's users: read everything, write the integration's and the
//                       processing's tables, use the sequences, run every function.
//   <database>_readers  reporting: SELECT on every table and view, USAGE on the schemas, EXECUTE on
//                       Oracle's built-ins and on the functions that write nothing (STABLE / IMMUTABLE).
//
// The embedded file is single-user: none of this applies there.

#include "server_global.h"

#include <QString>
#include <QStringList>

namespace vorta::db {
class Connection;
}

namespace vorta::server::rights {

struct RoleNames {
    QString owner;
    QString users;
    QString readers;
};

/// The roles of the database named: the name with _owner, _users, _readers. A name too long for the
/// server's 63 bytes is cut (at a whole character) and followed by 8 hex digits of its MD5, so that two
/// long names that begin alike still get roles of their own.
VORTA_SERVER_EXPORT RoleNames roleNames(const QString& database);

/// Refuses, with ORA-01031 and before anything is made, a session that could not set up the roles: it
/// needs CREATEROLE (or superuser), unless the roles exist already and it is a member of the owner role.
void requireRightToGrant(db::Connection& conn);

/// Makes the roles when missing (a role another session makes at the same moment is taken as it is),
/// makes the session's login a member of the owner role, and (re)applies ownership and grants to every
/// object of the schemas named. Tables named in readOnlyTables (schema.table, lower case) are read by
/// the users role, never written. Idempotent; runs in the caller's transaction.
void apply(db::Connection& conn, const QStringList& schemas, const QStringList& readOnlyTables);

} // namespace vorta::server::rights
