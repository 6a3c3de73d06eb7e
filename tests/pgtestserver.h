#pragma once
// Databases on the throwaway PostgreSQL server of a test run: scripts/test.sh starts the server and names
// it in VORTA_TEST_PG_URI (scripts/pg-cluster.sh starts one by hand).

#include <QString>

namespace testpg {

// The test server's URI (VORTA_TEST_PG_URI), or empty when the tests run without one.
QString serverUri();

// The connection string `conninfo` (a postgresql:// URI or keyword=value pairs) as a postgresql:// URI
// naming `database`, every other setting (host, port, user, ...) kept. Throws std::runtime_error with
// libpq's message when `conninfo` cannot be read.
QString withDatabase(const QString& conninfo, const QString& database);

// A new empty database on the server for as long as the object lives, named vorta_t_<pid>_<counter>.
// It is created through the server URI's own database (the maintenance database) and dropped at the end
// even while sessions are still open on it. Errors throw std::runtime_error with the server's message.
class FreshDatabase {
public:
    explicit FreshDatabase(const QString& server = serverUri());
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    const QString& name() const { return name_; }
    // The server URI with this database in place of the maintenance one.
    const QString& uri() const { return uri_; }

private:
    QString server_;
    QString name_;
    QString uri_;
};

} // namespace testpg
