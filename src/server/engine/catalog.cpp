#include "catalog.h"

#include "pgbuiltins.h"
#include "platform/db/connection.h"
#include "server.h"

namespace vorta::server::catalog {

namespace {

const QString kProduct = QStringLiteral("VORTA embedded server");

db::SqlError notOurs(const db::Connection& conn, const QString& why)
{
    return db::SqlError::oracle(
        1122,
        QStringLiteral("database file failed verification check: '%1' is not a VORTA database (%2)")
            .arg(conn.path(), why));
}

// Tables the database layer keeps for itself in any file it opens (sequences); they do not make a file
// ours or someone else's.
bool isLayerTable(const QString& name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("ora_sequences") || lower == QLatin1String("ora$sequences");
}

}   // namespace

FileState inspect(db::Connection& conn)
{
    std::vector<QVariantList> objects;
    try {
        // On PostgreSQL the catalog lives in schema vorta_ora, beside the Oracle built-ins; a database
        // made with createdb holds nothing of its own.
        objects = conn.engineKind() == db::EngineKind::PostgreSQL
            ? conn.queryNative(QStringLiteral(
                "SELECT CASE WHEN n.nspname = 'vorta_ora' THEN c.relname ELSE n.nspname || '.' || c.relname END "
                "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "WHERE c.relkind IN ('r', 'v', 'm', 'S', 'p', 'f') AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                "AND n.nspname NOT LIKE 'pg\\_%' ESCAPE '\\' AND c.relnamespace <> pg_my_temp_schema()"))
            : conn.queryNative(
                QStringLiteral("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    } catch (const db::SqlError& e) {
        // Not an SQLite file at all (or an encrypted / damaged one).
        throw notOurs(conn, e.message());
    }
    bool hasMarker = false;
    bool hasForeign = false;
    for (const auto& row : objects) {
        const QString name = row.value(0).toString();
        if (name == QLatin1String("vorta_server_info"))
            hasMarker = true;
        else if (!isLayerTable(name))
            hasForeign = true;
    }
    if (hasMarker && conn.engineKind() == db::EngineKind::PostgreSQL
        && conn.queryValueNative(
                   QStringLiteral("SELECT CASE WHEN has_schema_privilege('vorta_ora', 'USAGE') "
                                  "AND has_table_privilege('vorta_ora.vorta_server_info', 'SELECT') THEN 1 ELSE 0 END"))
                .toInt()
            != 1) {
        // Without rights on the schemas the server's tables are out of sight, and every statement would
        // say that a table does not exist.
        throw db::SqlError::oracle(
            1031,
            QStringLiteral("privilégios insuficientes: o usuário %1 não tem direitos sobre os esquemas do banco %2; "
                           "peça ao administrador do banco que lhe conceda acesso (GRANT)")
                .arg(conn.queryValueNative(QStringLiteral("SELECT current_user")).toString(), conn.path()));
    }
    if (!hasMarker) {
        if (hasForeign)
            throw notOurs(conn, QStringLiteral("it holds tables of another program"));
        return FileState::Empty;
    }
    if (info(conn, QStringLiteral("product")) != kProduct)
        throw notOurs(conn, QStringLiteral("unknown catalog"));
    bool ok = false;
    const int version = info(conn, QStringLiteral("format_version")).toInt(&ok);
    if (!ok)
        throw notOurs(conn, QStringLiteral("no layout version"));
    if (version < kFormatVersion)
        return FileState::Older;
    if (version > kFormatVersion)
        throw notOurs(
            conn,
            QStringLiteral("layout version %1 is newer than this program reads (%2)").arg(version).arg(kFormatVersion));
    return FileState::Ours;
}

void create(db::Connection& conn)
{
    QString tables = QStringLiteral(
        "CREATE TABLE vorta_server_info (key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;"
        "CREATE TABLE vorta_server_logins (user_name TEXT PRIMARY KEY, password_hash TEXT) WITHOUT ROWID;"
        "CREATE TABLE vorta_server_roles (role_name TEXT PRIMARY KEY, password_hash TEXT) WITHOUT ROWID;");
    if (conn.engineKind() == db::EngineKind::PostgreSQL) {
        // The built-ins come first: their schema is the first of the session's search path, where
        // the catalog tables go too.
        conn.execScriptNative(oracleBuiltinsSql());
        tables.replace(QLatin1String(" WITHOUT ROWID"), QString())
            .replace(QLatin1String("CREATE TABLE "), QLatin1String("CREATE TABLE vorta_ora."));
    }
    conn.execScriptNative(tables);
    setInfo(conn, QStringLiteral("product"), kProduct);
    setInfo(conn, QStringLiteral("format_version"), QString::number(kFormatVersion));
}

int version(db::Connection& conn)
{
    return info(conn, QStringLiteral("format_version")).toInt();
}

QString info(db::Connection& conn, const QString& key)
{
    return conn.queryValueNative(QStringLiteral("SELECT value FROM vorta_server_info WHERE key = ?1"), {key})
        .toString();
}

void setInfo(db::Connection& conn, const QString& key, const QString& value)
{
    conn.execNative(QStringLiteral("INSERT INTO vorta_server_info (key, value) VALUES (?1, ?2) "
                                   "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
                    {key, value});
}

}   // namespace vorta::server::catalog
