#pragma once
// Who may open a session on a database of ours, and the password-protected role VORTA_USER.
//
// The login of a database and the role password are deployment settings taken when the file is
// created; only their salted hashes are stored. A login without a stored password logs in without one.

#include "platform/db/connection.h"

#include <QString>

namespace vorta::server::logins {

/// The role that the plug-in enables on its own connection.
inline const QString kRoleVortaUser = QStringLiteral("VORTA_USER");

/// Records the database's login (the default user of the file) and the role password. An empty
/// password stores the login without one; an empty role password leaves the role unprotected.
void store(db::Connection& conn, const QString& user, const QString& password, const QString& rolePassword);

/// Records only the role password: a database server checks its logins itself, while the application's
/// role (SET ROLE VORTA_USER) is the database's own on either engine.
void storeRole(db::Connection& conn, const QString& rolePassword);

/// The session's user from the connect options (the file's default user when none is given); refuses a
/// wrong user or password with ORA-01017. Sets the connection's user name.
void checkLogin(db::Connection& conn, const db::ConnectOptions& options);

/// Procedure SYS.SET_ROLE(role, password): what SET ROLE ... IDENTIFIED BY ... does.
/// ORA-01924 for an unknown role, ORA-01979 for a wrong password; on success the role is enabled in the
/// session.
QVariant setRole(db::Connection& conn, const db::RoutineArgs& args);

bool roleEnabled(const db::Connection& conn, const QString& role);

}   // namespace vorta::server::logins
