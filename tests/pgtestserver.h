#pragma once
// Databases on the throwaway PostgreSQL server of a test run: scripts/test.sh starts the server and names
// it in VORTA_TEST_PG_URI (scripts/pg-cluster.sh starts one by hand).

#include <QString>
#include <QTemporaryDir>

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

// Ends a server process (pg_terminate_backend), as an administrator or a restart does, from a session of
// its own on the server of `uri`, and waits until it is gone. Throws std::runtime_error when it cannot.
void terminateBackend(const QString& uri, qint64 pid);

// Stops a server process (SIGSTOP) for as long as the object lives, as a frozen server looks to its
// clients. stopped() is false when this process may not signal it (another machine's or user's server).
class FrozenProcess {
public:
    explicit FrozenProcess(qint64 pid);
    ~FrozenProcess();
    FrozenProcess(const FrozenProcess&) = delete;
    FrozenProcess& operator=(const FrozenProcess&) = delete;

    bool stopped() const { return stopped_; }

private:
    qint64 pid_;
    bool stopped_ = false;
};

// A throwaway cluster of its own (scripts/pg-cluster.sh in a temporary folder), for a test that restarts
// the server: the shared test server serves other tests at the same time. Throws std::runtime_error with
// the script's message when it cannot start.
class PrivateCluster {
public:
    PrivateCluster();
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    // The URI of its maintenance database.
    const QString& uri() const { return uri_; }
    // The folder of its socket, as a URI's host names it.
    QString socketFolder() const;
    // pg_ctl restart with the mode given ("fast", "immediate"), waiting until it takes sessions again.
    void restart(const QString& mode);

private:
    QString script(const QStringList& args) const;
    QTemporaryDir parent_;
    QString uri_;
};

}   // namespace testpg
