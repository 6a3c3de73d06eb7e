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
// A login's companies and rights are rows of VORTA.LOGIN_EMPRESA (one per login and company, a flag
// per right), owned by the owner role: the users and readers roles read their own rows only. The
// session's company (VORTA.PKG_VORTA.SET_EMPRESA) must be one of them, and row-level security keeps the
// integration's rows of other companies out of sight. Superusers and members of the owner role use
// every company with every right.
//
// The embedded file is single-user: none of this applies there.

#include "server_global.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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

/// Creates (or brings up to date) VORTA.LOGIN_EMPRESA, the functions that read it, VORTA.PKG_VORTA's
/// rights getters that combine it with the host's flags, and the row-level security of the integration's
/// tables. Idempotent; runs in the caller's transaction, before apply() gives it to the roles.
void createCompanyRights(db::Connection& conn);

/// A right of a login in a company, as vorta-sql --rights names it and VORTA.LOGIN_EMPRESA keeps it.
enum class Right { Insert, Update, Delete, Process, Parameters };

struct RightName {
    Right right;
    const char* option;   // vorta-sql --rights
    const char* column;   // VORTA.LOGIN_EMPRESA
    const char* word;   // in messages
};
VORTA_SERVER_EXPORT const std::vector<RightName>& rightNames();

/// The rights named by a comma-separated list of option words ("insert,process"); "all" or an empty
/// list with all = true gives every right, "none" none. Throws std::invalid_argument naming a word that
/// is not a right.
VORTA_SERVER_EXPORT std::vector<Right> parseRights(const QString& list);

/// Gives the login the company with exactly these rights (replacing what it had there), and makes it a
/// member of the users role unless it reads as a member of the readers role. Only a member of the owner
/// role (or a superuser) may: others get ORA-01031; a login the server does not know gets ORA-01918.
VORTA_SERVER_EXPORT void grantCompany(db::Connection& conn, const QString& login, double company,
                                      const std::vector<Right>& rights);

/// Takes the company (every company, without one) away from the login. Returns how many it lost.
VORTA_SERVER_EXPORT int revokeCompany(db::Connection& conn, const QString& login, std::optional<double> company);

/// The companies the session's login may use, in order; nullopt when it may use every one (the embedded
/// file, a superuser, a member of the owner role).
VORTA_SERVER_EXPORT std::optional<std::vector<double>> sessionCompanies(db::Connection& conn);

/// Refuses with ORA-01031, naming the login and the company, a company the session's login may not use.
void requireCompany(db::Connection& conn, double company);

/// Whether the session's login has the right in the session's company (always on the embedded file,
/// for a superuser and for a member of the owner role).
VORTA_SERVER_EXPORT bool hasRight(db::Connection& conn, Right right);

/// Refuses with ORA-01031 an action that needs a right the login lacks in the session's company.
VORTA_SERVER_EXPORT void requireRight(db::Connection& conn, Right right);

}   // namespace vorta::server::rights
