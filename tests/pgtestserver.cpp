/*
 * Makes and drops PostgreSQL databases for tests, and stops, ends or restarts server processes on
 * request. Connections and results are held in unique_ptrs, and a failed connection or statement
 * becomes a std::runtime_error with libpq's message, which the destructors turn into a warning. A
 * FreshDatabase keeps no session open: its constructor and destructor each connect to the server
 * anew, so the server must still answer when the object dies. A PrivateCluster leaves all work on
 * the server to the cluster script, run as a child process.
 */
#include "pgtestserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <libpq-fe.h>

#include <atomic>
#include <csignal>

#ifndef _WIN32
#include <signal.h>
#include <sys/types.h>
#endif
#include <memory>
#include <stdexcept>
#include <string>

namespace testpg {
namespace {

// These closers hand each object back to libpq's own release function, so a throw halfway through
// a function still frees it.
struct ConnectionCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultCloser {
    void operator()(PGresult* r) const { PQclear(r); }
};
struct OptionsCloser {
    void operator()(PQconninfoOption* o) const { PQconninfoFree(o); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;

std::string text(const QString& s)
{
    return s.toStdString();
}

// libpq's messages end with a line break.
std::string message(const char* m)
{
    return QString::fromUtf8(m ? m : "").trimmed().toStdString();
}

Connection connect(const QString& uri)
{
    // libpq returns an object even for a failed connection, and that object holds the reason. The
    // message is therefore copied into the exception before unwinding closes the connection.
    Connection c(PQconnectdb(uri.toUtf8().constData()));
    if (!c)
        throw std::bad_alloc();
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot connect to " + text(uri) + ": " + message(PQerrorMessage(c.get())));
    return c;
}

// For statements that return no rows: a SELECT ends in PGRES_TUPLES_OK and would throw here, which
// is why terminateBackend calls PQexec itself.
void exec(PGconn* c, const std::string& sql)
{
    std::unique_ptr<PGresult, ResultCloser> r(PQexec(c, sql.c_str()));
    // Without a result object the reason can only be read from the connection.
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(sql + ": " + message(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(c)));
}

// Database and role names cannot be sent as query parameters, so they are quoted into the
// statement. The open connection is needed because libpq escapes according to its encoding.
std::string quotedName(PGconn* c, const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    char* q = PQescapeIdentifier(c, utf8.constData(), size_t(utf8.size()));
    if (!q)
        throw std::runtime_error("cannot quote " + text(name) + ": " + message(PQerrorMessage(c)));
    // The quoted text belongs to libpq: it is copied first, then released with PQfreemem.
    std::string out(q);
    PQfreemem(q);
    return out;
}

QString encoded(const QString& value, const QByteArray& keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, keep));
}

}   // namespace

QString serverUri()
{
    return qEnvironmentVariable("VORTA_TEST_PG_URI");
}

QString withDatabase(const QString& conninfo, const QString& database)
{
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, OptionsCloser> options(PQconninfoParse(conninfo.toUtf8().constData(), &error));
    if (!options) {
        const std::string why = error ? message(error) : "out of memory";
        PQfreemem(error);
        throw std::runtime_error("cannot read the connection string " + text(conninfo) + ": " + why);
    }
    QString user;
    QStringList query;
    // libpq lists every option it knows, set or not, and ends the array with a null keyword.
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        const QString keyword = QString::fromLatin1(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (keyword == QLatin1String("user"))
            user = value;
        else if (keyword != QLatin1String("dbname"))
            query << keyword + QLatin1Char('=') + encoded(value, "/");   // socket folders stay readable
    }
    QString uri = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        uri += encoded(user) + QLatin1Char('@');
    uri += QLatin1Char('/') + encoded(database);
    if (!query.isEmpty())
        uri += QLatin1Char('?') + query.join(QLatin1Char('&'));
    return uri;
}

FreshDatabase::FreshDatabase(const QString& server) : server_(server)
{
    if (server_.isEmpty())
        throw std::runtime_error("no PostgreSQL test server: VORTA_TEST_PG_URI is not set; run the tests through "
                                 "scripts/test.sh, or start a server with scripts/pg-cluster.sh (see README)");
    // The process id keeps test programs running side by side apart, and the atomic counter keeps
    // objects within one program apart, also across threads.
    static std::atomic<unsigned> counter{0};
    name_ = QStringLiteral("vorta_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    uri_ = withDatabase(server_, name_);
    const Connection c = connect(server_);
    exec(c.get(), "CREATE DATABASE " + quotedName(c.get(), name_));
}

FreshDatabase::~FreshDatabase()
{
    // An exception must not leave a destructor, so a failed clean-up only warns and names the
    // database that stays behind.
    try {
        const Connection c = connect(server_);
        exec(c.get(), "DROP DATABASE IF EXISTS " + quotedName(c.get(), name_) + " WITH (FORCE)");
        // The roles that creating the schema made for this database (server::rights::roleNames; the
        // names of test databases are short enough to be used whole). They hold nothing once it is gone.
        std::string roles;
        for (const char* suffix : {"_owner", "_users", "_readers"})
            roles += (roles.empty() ? "" : ", ") + quotedName(c.get(), name_ + QLatin1String(suffix));
        // Roles belong to the whole server and outlive the database. IF EXISTS covers tests that
        // never created the schema.
        exec(c.get(), "DROP ROLE IF EXISTS " + roles);
    } catch (const std::exception& e) {
        qWarning("testpg: database %s left on the server: %s", qPrintable(name_), e.what());
    }
}

void terminateBackend(const QString& uri, qint64 pid)
{
    const Connection c = connect(uri);
    // The second argument makes the server wait up to 10000 ms for the process to end; if it has
    // not ended by then the answer is false, which throws below.
    const std::string sql = "SELECT pg_terminate_backend(" + std::to_string(pid) + ", 10000)";
    std::unique_ptr<PGresult, ResultCloser> r(PQexec(c.get(), sql.c_str()));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQgetvalue(r.get(), 0, 0) != std::string("t"))
        throw std::runtime_error(sql + ": " + message(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(c.get())));
}

FrozenProcess::FrozenProcess(qint64 pid) : pid_(pid)
{
#ifndef _WIN32
    // If the signal cannot be sent, stopped_ stays false and the destructor sends no SIGCONT.
    stopped_ = ::kill(pid_t(pid), SIGSTOP) == 0;
#endif
}

FrozenProcess::~FrozenProcess()
{
#ifndef _WIN32
    // A stopped process cannot act on a request to end, so this object should die before the
    // FreshDatabase whose session it froze; declaring it later does that.
    if (stopped_)
        ::kill(pid_t(pid_), SIGCONT);
#endif
}

PrivateCluster::PrivateCluster()
{
    if (!parent_.isValid())
        throw std::runtime_error("no temporary folder for a cluster");
    // The server may run as another user (nobody, when the tests run as root): it must reach the folder.
    QFile::setPermissions(parent_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    uri_ = script({QStringLiteral("start"), parent_.filePath(QStringLiteral("pg"))}).trimmed();
}

PrivateCluster::~PrivateCluster()
{
    // The members are destroyed after this body, so the server is stopped while its folder still
    // exists.
    try {
        script({QStringLiteral("stop"), parent_.filePath(QStringLiteral("pg"))});
    } catch (const std::exception& e) {
        qWarning("testpg: %s", e.what());
    }
}

QString PrivateCluster::socketFolder() const
{
    return parent_.filePath(QStringLiteral("pg"));
}

void PrivateCluster::restart(const QString& mode)
{
    script({QStringLiteral("restart"), parent_.filePath(QStringLiteral("pg")), QStringLiteral("--mode=") + mode});
}

QString PrivateCluster::script(const QStringList& args) const
{
    QProcess p;
    p.start(QStringLiteral(VORTA_PG_CLUSTER_SCRIPT), args);
    // A script that cannot start, runs past two minutes, crashes or returns a non-zero code ends
    // in the same exception, with whatever it wrote to standard error.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("pg-cluster.sh " + args.join(QLatin1Char(' ')).toStdString() + ": "
                                 + QString::fromUtf8(p.readAllStandardError()).trimmed().toStdString());
    return QString::fromUtf8(p.readAllStandardOutput());
}

}   // namespace testpg
