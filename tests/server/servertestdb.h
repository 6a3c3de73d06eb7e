#pragma once
// A fresh server database in a temporary folder, created the way a deployment creates it, and the
// small helpers the server tests share.

#include "platform/db/connection.h"
#include "testdatabase.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace servertest {

/// The deployment settings a database is created with; empty means not configured.
struct Credentials {
    QString user;
    QString password;
    QString rolePassword;
};

class TestDatabase {
public:
    explicit TestDatabase(bool demo = true, const Credentials& credentials = {});

    /// The database's file, or its URI on a server.
    const QString& path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    /// A new session on the database.
    std::shared_ptr<vorta::db::Connection> open(const QString& user = {}, const QString& password = {}) const;
    /// The session opened at creation.
    vorta::db::Connection& conn() { return *m_conn; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<testdb::ScratchDatabase> m_database;
    QString m_path;
    Credentials m_credentials;
    std::shared_ptr<vorta::db::Connection> m_conn;
};

/// One fuelling line of an import.
struct Fuelling {
    QString plate;
    QString product;
    double quantity = 0;
    double total = 0;
    QDateTime when;
    int company = 1;
    int attendant = 501;
};

/// An import header with one item row per fuelling; returns its id.
qint64 insertImport(vorta::db::Connection& conn, int company, const QString& situation,
                    const std::vector<Fuelling>& lines);
/// More item rows for an import, keyed after every row there is.
void insertLines(vorta::db::Connection& conn, qint64 importId, const std::vector<Fuelling>& lines);

/// Runs one of the package's procedures the way the library does: the four-line block with commit.
void runImportBlock(vorta::db::Connection& conn, const char* procedure, qint64 importId);

/// Runs an Oracle statement binding positional values to :1, :2...; for a SELECT, the first column of
/// its first row.
QVariant scalar(vorta::db::Connection& conn, const QString& oracleSql, const QVariantList& args = {});

/// Everything the processing may write, as one comparable text (requisitions, items, stock, movements,
/// ledger, line numbers).
QString processingState(vorta::db::Connection& conn);

/// The text of the SqlError a call raises, or an empty text when it does not raise.
template <typename F> QString errorOf(F&& call)
{
    try {
        call();
    } catch (const vorta::db::SqlError& e) {
        return e.message();
    }
    return {};
}

}   // namespace servertest
