/*
 * Keeps the logins and the role password of a database as hashes and checks sessions against them.
 * store and storeRole write the rows; checkLogin reads the login and sets the connection's user
 * name, while setRole checks the role password and adds the role to a list in a session value.
 * roleEnabled reads that same list, so a role counts as enabled once setRole has succeeded on the
 * connection.
 */
#include "logins.h"

#include "catalog.h"
#include "passwordhash.h"
#include "values.h"

namespace vorta::server::logins {

namespace {

const QString kDefaultUser = QStringLiteral("VORTA");
const QString kEnabledRoles = QStringLiteral("SYS.ENABLED_ROLES");

db::SqlError logonDenied()
{
    return db::SqlError::oracle(1017, QStringLiteral("invalid username/password; logon denied"));
}

// An invalid QVariant stands for SQL NULL, and a NULL hash means that no password is asked for.
// Hashing the empty text instead would leave a hash to match.
QVariant storedHash(const QString& secret)
{
    return secret.isEmpty() ? QVariant() : QVariant(PasswordHash::make(secret));
}

}   // namespace

void store(db::Connection& conn, const QString& user, const QString& password, const QString& rolePassword)
{
    // The trimmed upper-case form is the key. checkLogin folds the typed name the same way, so "
    // app " and "APP" are one login.
    const QString name = user.trimmed().isEmpty() ? kDefaultUser : user.trimmed().toUpper();
    catalog::setInfo(conn, QStringLiteral("default_user"), name);
    conn.execNative(QStringLiteral("INSERT INTO vorta_server_logins (user_name, password_hash) VALUES (?1, ?2) "
                                   "ON CONFLICT (user_name) DO UPDATE SET password_hash = excluded.password_hash"),
                    {name, storedHash(password)});
    storeRole(conn, rolePassword);
}

void storeRole(db::Connection& conn, const QString& rolePassword)
{
    conn.execNative(QStringLiteral("INSERT INTO vorta_server_roles (role_name, password_hash) VALUES (?1, ?2) "
                                   "ON CONFLICT (role_name) DO UPDATE SET password_hash = excluded.password_hash"),
                    {kRoleVortaUser, storedHash(rolePassword)});
}

void checkLogin(db::Connection& conn, const db::ConnectOptions& options)
{
    // A database server checked the login itself: the session's user is the one it accepted.
    if (conn.engineKind() == db::EngineKind::PostgreSQL)
        return;
    QString user = options.user.trimmed().toUpper();
    // With no name given, the stored default comes first, and the built-in name only when none is
    // stored.
    if (user.isEmpty()) {
        user = catalog::info(conn, QStringLiteral("default_user"));
        if (user.isEmpty())
            user = kDefaultUser;
    }
    // A schema made without createDatabase has no logins recorded: nothing to check against.
    const bool anyLogin = conn.queryValueNative(QStringLiteral("SELECT 1 FROM vorta_server_logins LIMIT 1")).isValid();
    if (anyLogin) {
        const auto rows = conn.queryNative(
            QStringLiteral("SELECT password_hash FROM vorta_server_logins WHERE user_name = ?1"), {user});
        if (rows.empty())
            throw logonDenied();
        const QVariant hash = rows.front().value(0);
        // A NULL hash accepts any password. An unknown user and a wrong password give the same
        // error, so the answer does not tell which it was.
        if (!values::isNull(hash) && !PasswordHash::matches(hash.toString(), options.password))
            throw logonDenied();
    }
    conn.setUserName(user);
}

QVariant setRole(db::Connection& conn, const db::RoutineArgs& args)
{
    const QString role = values::text(args.value(0)).trimmed().toUpper();
    const QString password = values::text(args.value(1));
    const auto rows = conn.queryNative(
        QStringLiteral("SELECT password_hash FROM vorta_server_roles WHERE role_name = ?1"), {role});
    if (rows.empty())
        throw db::SqlError::oracle(1924, QStringLiteral("role '%1' not granted or does not exist").arg(role));
    const QVariant hash = rows.front().value(0);
    // An unprotected role skips the check; for a protected one an empty password is refused before
    // any hashing.
    if (!values::isNull(hash) && (password.isEmpty() || !PasswordHash::matches(hash.toString(), password)))
        throw db::SqlError::oracle(1979, QStringLiteral("missing or invalid password for role '%1'").arg(role));
    QStringList enabled = conn.sessionValue(kEnabledRoles).toStringList();
    if (!enabled.contains(role))
        enabled.append(role);
    conn.setSessionValue(kEnabledRoles, enabled);
    return {};
}

bool roleEnabled(const db::Connection& conn, const QString& role)
{
    return conn.sessionValue(kEnabledRoles).toStringList().contains(role.toUpper());
}

}   // namespace vorta::server::logins
