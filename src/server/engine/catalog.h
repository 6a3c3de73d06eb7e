#pragma once
// The server's own catalog in a database file: the marker that says the file is ours and in which
// layout version, and the tables that hold the logins and role passwords (salted hashes only).

#include <QString>

namespace vorta::db {
class Connection;
}

namespace vorta::server::catalog {

enum class FileState {
    Empty,   ///< a new file that holds nothing yet (only the database layer's own bookkeeping)
    Ours,   ///< a database of ours in a layout this build reads
    Older   ///< a database of ours in an older layout, to be upgraded before use
};

/// Looks at the file behind a new session. Throws SqlError (ORA-01122) for a file that is not ours,
/// and for one written by a newer build.
FileState inspect(db::Connection& conn);

/// Creates the catalog tables and writes the marker; part of createSchema.
void create(db::Connection& conn);

/// The layout version the marker names.
int version(db::Connection& conn);

/// A value of the marker table, empty when absent.
QString info(db::Connection& conn, const QString& key);
void setInfo(db::Connection& conn, const QString& key, const QString& value);

}   // namespace vorta::server::catalog
