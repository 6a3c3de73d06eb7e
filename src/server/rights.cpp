/*
 * Derives three role names from the current database and brings roles, ownership and grants to one
 * fixed state through two anonymous PL/pgSQL blocks. apply drives it: it checks the login's
 * rights, builds the names, runs the block that makes the roles, then the block that hands objects
 * over to them. That order matters, because the second block names the roles and needs the login
 * to be a member of the owner role. Values enter the SQL templates as quoted literals, and the
 * server quotes identifiers itself through format's %I. Nothing is kept between calls.
 */
#include "rights.h"

#include "platform/db/connection.h"
#include "platform/db/sqlerror.h"

#include <QCryptographicHash>

namespace vorta::server::rights {

namespace {

constexpr int kMaxNameBytes = 63;   // the server's NAMEDATALEN - 1

// An SQL string constant with inner quotes doubled, so the name d'oeste_owner is written as
// 'd''oeste_owner'. The text is copied first because QString::replace changes its object in place.
QString literal(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString textArray(const QStringList& items)
{
    QStringList literals;
    for (const QString& item : items)
        literals << literal(item);
    // The cast gives an empty list a type: PostgreSQL rejects a bare ARRAY[], while
    // ARRAY[]::text[] is a valid empty array. With an empty read-only list, no ordinary table is
    // held back from the users role.
    return QStringLiteral("ARRAY[%1]::text[]").arg(literals.join(QLatin1String(", ")));
}

// The limit counts UTF-8 bytes and covers the whole name, suffix included. A 60-byte ASCII
// database with _readers would need 68 bytes, so the head is cut to 46: 46 + 9 for the tag + 8 for
// the suffix = 63. PostgreSQL would otherwise truncate the name itself, and a lookup of the full
// text in pg_roles would not find the role.
QString roleName(const QString& database, const QString& suffix)
{
    const QString whole = database + suffix;
    if (whole.toUtf8().size() <= kMaxNameBytes)
        return whole;
    // The hash is taken from the whole database name, before any cut and without the suffix, so
    // each shortened role of one database carries the same tag.
    const QString tag = QLatin1Char('_') + QString::fromLatin1(QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Md5).toHex().left(8));
    QString head = database;
    // The size is measured again after each cut because a character may take several bytes:
    // dropping an accented letter frees two, and the result can end below 63. A surrogate pair
    // goes as a unit, since half of one has no valid UTF-8 form. The empty check guarantees that
    // the loop ends.
    while (!head.isEmpty() && (head + tag + suffix).toUtf8().size() > kMaxNameBytes)
        head.chop(head.size() >= 2 && head.at(head.size() - 1).isLowSurrogate() ? 2 : 1);
    return head + tag + suffix;
}

// Both the rights check and apply take the names from here, so they speak of the same roles. The
// pg_catalog prefix keeps the call independent of the session's search_path.
RoleNames sessionRoles(db::Connection& conn)
{
    return roleNames(conn.queryValueNative(QStringLiteral("SELECT pg_catalog.current_database()")).toString());
}

// The roles, made when missing; a role made by another session meanwhile is taken as it is. The login
// joins the owner role (once: joining again would need the right to administer the role).
const char* const kMakeRoles = R"SQL(
DO $rights$
DECLARE
    owner_role text := %1;
    role_name text;
BEGIN
    FOREACH role_name IN ARRAY %2 LOOP
        IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = role_name) THEN
            BEGIN
                EXECUTE pg_catalog.format('CREATE ROLE %I NOLOGIN', role_name);
            EXCEPTION WHEN duplicate_object OR unique_violation THEN
                NULL;
            END;
        END IF;
    END LOOP;
    -- Explicitly: a superuser counts as a member of every role, but a login that it is granted to
    -- (GRANT admin TO ...) is not.
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m
                    WHERE m.roleid = (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = owner_role)
                      AND m.member = (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = current_user)) THEN
        EXECUTE pg_catalog.format('GRANT %I TO %I', owner_role, current_user);
    END IF;
    -- Granted to PUBLIC by default; said again for a database where an administrator took them away.
    BEGIN
        EXECUTE pg_catalog.format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I, %I',
                                  pg_catalog.current_database(), %3, %4);
    EXCEPTION WHEN insufficient_privilege THEN
        NULL;
    END;
END $rights$
)SQL";

// Ownership and grants of every object of the schemas, from the roles alone: whatever an earlier run
// or an upgrade step made is brought to the same state.
const char* const kOwnershipAndGrants = R"SQL(
DO $rights$
DECLARE
    owner_role text := %1;
    users_role text := %2;
    readers_role text := %3;
    schemas text[] := %4;
    read_only text[] := %5;
    owner_oid oid := (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = %1);
    s text;
    r record;
BEGIN
    FOREACH s IN ARRAY schemas LOOP
        EXECUTE pg_catalog.format('ALTER SCHEMA %I OWNER TO %I', s, owner_role);
        EXECUTE pg_catalog.format('REVOKE ALL ON SCHEMA %I FROM PUBLIC', s);
        EXECUTE pg_catalog.format('GRANT USAGE ON SCHEMA %I TO %I, %I', s, users_role, readers_role);
        -- What the owner role makes later in these schemas can be read at once.
        EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA %I GRANT SELECT ON TABLES TO %I, %I',
                                  owner_role, s, users_role, readers_role);
        EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA %I GRANT USAGE, SELECT ON SEQUENCES TO %I',
                                  owner_role, s, users_role);
        EXECUTE pg_catalog.format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA %I GRANT EXECUTE ON FUNCTIONS TO %I',
                                  owner_role, s, users_role);
    END LOOP;

    -- Tables before sequences: a sequence that belongs to a column follows its table.
    FOR r IN SELECT c.oid, c.relkind, n.nspname || '.' || c.relname AS qualified,
                    pg_catalog.format('%I.%I', n.nspname, c.relname) AS object
               FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
              WHERE n.nspname = ANY (schemas) AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')
              ORDER BY c.relkind = 'S', 3 LOOP
        IF (SELECT relowner FROM pg_catalog.pg_class WHERE oid = r.oid) <> owner_oid THEN
            EXECUTE pg_catalog.format('ALTER TABLE %s OWNER TO %I', r.object, owner_role);
        END IF;
        IF r.relkind = 'S' THEN
            EXECUTE pg_catalog.format('REVOKE ALL ON SEQUENCE %s FROM PUBLIC', r.object);
            EXECUTE pg_catalog.format('GRANT USAGE, SELECT ON SEQUENCE %s TO %I', r.object, users_role);
            EXECUTE pg_catalog.format('GRANT SELECT ON SEQUENCE %s TO %I', r.object, readers_role);
        ELSE
            EXECUTE pg_catalog.format('REVOKE ALL ON TABLE %s FROM PUBLIC', r.object);
            EXECUTE pg_catalog.format('GRANT SELECT ON TABLE %s TO %I, %I', r.object, users_role, readers_role);
            IF r.relkind IN ('r', 'p') AND NOT r.qualified = ANY (read_only) THEN
                EXECUTE pg_catalog.format('GRANT INSERT, UPDATE, DELETE ON TABLE %s TO %I', r.object, users_role);
            ELSE
                EXECUTE pg_catalog.format('REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON TABLE %s FROM %I', r.object, users_role);
            END IF;
        END IF;
    END LOOP;

    -- Oracle's built-ins write nothing themselves; elsewhere only what is declared STABLE or IMMUTABLE
    -- is for the readers.
    FOR r IN SELECT p.proowner, p.prokind, n.nspname = 'vorta_ora' OR p.provolatile <> 'v' AS reads_only,
                    pg_catalog.format('%I.%I(%s)', n.nspname, p.proname, pg_catalog.pg_get_function_identity_arguments(p.oid)) AS object
               FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
              WHERE n.nspname = ANY (schemas) LOOP
        IF r.proowner <> owner_oid THEN
            EXECUTE pg_catalog.format('ALTER %s %s OWNER TO %I',
                                      CASE r.prokind WHEN 'a' THEN 'AGGREGATE' WHEN 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END,
                                      r.object, owner_role);
        END IF;
        IF r.prokind <> 'a' THEN
            EXECUTE pg_catalog.format('REVOKE ALL ON ROUTINE %s FROM PUBLIC', r.object);
            EXECUTE pg_catalog.format('GRANT EXECUTE ON ROUTINE %s TO %I', r.object, users_role);
            IF r.reads_only THEN
                EXECUTE pg_catalog.format('GRANT EXECUTE ON ROUTINE %s TO %I', r.object, readers_role);
            ELSE
                EXECUTE pg_catalog.format('REVOKE EXECUTE ON ROUTINE %s FROM %I', r.object, readers_role);
            END IF;
        END IF;
    END LOOP;

    FOR r IN SELECT pg_catalog.format('%I.%s(%s, %s)', n.nspname, o.oprname,
                                      CASE WHEN o.oprleft = 0 THEN 'NONE' ELSE pg_catalog.format_type(o.oprleft, NULL) END,
                                      pg_catalog.format_type(o.oprright, NULL)) AS object
               FROM pg_catalog.pg_operator o JOIN pg_catalog.pg_namespace n ON n.oid = o.oprnamespace
              WHERE n.nspname = ANY (schemas) AND o.oprowner <> owner_oid LOOP
        EXECUTE pg_catalog.format('ALTER OPERATOR %s OWNER TO %I', r.object, owner_role);
    END LOOP;
END $rights$
)SQL";

} // namespace

// Each name is shortened on its own, so one database can mix both forms: with 56 ASCII bytes,
// _owner and _users give 62 bytes and stay whole, while _readers would give 64 and gets the cut
// and tag.
RoleNames roleNames(const QString& database)
{
    return {roleName(database, QStringLiteral("_owner")), roleName(database, QStringLiteral("_users")),
            roleName(database, QStringLiteral("_readers"))};
}

// A login without CREATEROLE passes only when all three roles exist and it is a direct member of
// the owner role. These are the conditions under which the role block skips both CREATE ROLE and
// the membership GRANT, so such a login never reaches a statement it may not run. With two of the
// three roles present, the count is 2 and the login is refused.
void requireRightToGrant(db::Connection& conn)
{
    const RoleNames roles = sessionRoles(conn);
    // One row answers everything: the login, the verdict and the database name, the last two also
    // serving the error text below.
    const auto rows = conn.queryNative(
        QStringLiteral("SELECT r.rolname, r.rolsuper OR r.rolcreaterole OR ("
                       "  (SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname IN (?1, ?2, ?3)) = 3"
                       "  AND EXISTS (SELECT 1 FROM pg_catalog.pg_auth_members m JOIN pg_catalog.pg_roles g ON g.oid = m.roleid"
                       "              WHERE g.rolname = ?1 AND m.member = r.oid)), pg_catalog.current_database() "
                       "FROM pg_catalog.pg_roles r WHERE r.rolname = current_user"),
        {roles.owner, roles.users, roles.readers});
    // No row for current_user counts as a refusal, and the message is then built with empty login
    // and database names.
    if (!rows.empty() && rows.front().value(1).toBool())
        return;
    const QString login = rows.empty() ? QString() : rows.front().value(0).toString();
    // The arguments are passed in one call, so a percent sign inside a name is not taken for a
    // placeholder; %1 occurs twice and receives the login both times.
    throw db::SqlError::oracle(
        1031, QStringLiteral("privilégios insuficientes: o usuário %1 não pode criar os papéis do banco %2 (%3, %4, %5) nem "
                             "torná-los donos e usuários dos objetos; quem cria ou atualiza o banco precisa do direito "
                             "CREATEROLE (ALTER ROLE %1 CREATEROLE) ou ser superusuário")
                  .arg(login, rows.empty() ? QString() : rows.front().value(2).toString(), roles.owner, roles.users, roles.readers));
}

void apply(db::Connection& conn, const QStringList& schemas, const QStringList& readOnlyTables)
{
    // Comes first so that a refusal leaves the database untouched.
    requireRightToGrant(conn);
    const RoleNames roles = sessionRoles(conn);
    conn.execScriptNative(QString::fromUtf8(kMakeRoles)
                              .arg(literal(roles.owner), textArray({roles.owner, roles.users, roles.readers}),
                                   literal(roles.users), literal(roles.readers)));
    QStringList lower;
    for (const QString& name : schemas)
        lower << name.toLower();
    // Compared as whole schema.table texts with the catalog's names; an entry without its schema
    // would match nothing and the table would stay writable.
    QStringList tables;
    for (const QString& name : readOnlyTables)
        tables << name.toLower();
    // Schemas change owner before their objects, because PostgreSQL wants a new owner to hold
    // CREATE on the schema when a login that is not superuser hands an object over.
    conn.execScriptNative(QString::fromUtf8(kOwnershipAndGrants)
                              .arg(literal(roles.owner), literal(roles.users), literal(roles.readers), textArray(lower),
                                   textArray(tables)));
}

} // namespace vorta::server::rights
