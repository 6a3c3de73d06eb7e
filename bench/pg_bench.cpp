// The epta program on a PostgreSQL server beside the embedded SQLite file, in one run on one machine:
//
//   import, validate, process and undo of a generated all-valid file of N lines, each an epta child
//   process, on a fresh copy of the demo database (SQLite) and on a fresh demo database on the server;
//   then two epta imports of N lines at once on the server, each into an import of its own.
//
// Targets, against the embedded file in the same run: on PostgreSQL the import at least 0.6 times the
// file's speed, validation at least 0.8 times, processing and undo at least 0.5 times; the two
// concurrent imports together faster (combined lines/s) than one alone. bench/run.sh gives it a server
// with the default durable settings.
//
//   bench_pg SERVER_URI [N]      SERVER_URI names a database the login may create databases from
//                                (scripts/pg-cluster.sh start DIR prints one); N defaults to 100000.

#include "benchdata.h"

#include "platform/db/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace vorta;

namespace {

/// A database on the server for the length of the run (the URI with another database name).
class ServerDatabase {
public:
    ServerDatabase(const QString& serverUri, const QString& name) : m_server(serverUri), m_name(name)
    {
        admin()->execScriptNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        admin()->execScriptNative(QStringLiteral("CREATE DATABASE %1").arg(name));
        QString uri = serverUri;
        const int q = int(uri.indexOf(QLatin1Char('?')));
        const int slash = int(uri.lastIndexOf(QLatin1Char('/'), q < 0 ? -1 : q));
        m_uri = uri.left(slash + 1) + name + (q < 0 ? QString() : uri.mid(q));
    }
    void keep() { m_keep = true; }
    ~ServerDatabase()
    {
        if (m_keep)
            return;
        try {
            admin()->execScriptNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (...) {
        }
    }
    const QString& uri() const { return m_uri; }

private:
    std::shared_ptr<db::Connection> admin() const
    {
        // A session on the server's maintenance database, without the server's schema of ours.
        if (!m_admin)
            m_admin = db::Connection::open({.path = m_server, .create = true});
        return m_admin;
    }
    QString m_server;
    QString m_name;
    QString m_uri;
    mutable std::shared_ptr<db::Connection> m_admin;
    bool m_keep = false;
};

struct Runs {
    bench::ChildRun import, validate, process, undo;
};

Runs runAll(const std::string& epta, const std::string& database, const std::string& file)
{
    Runs r;
    r.import = bench::runProgram({epta, "import", "--database", database, "--company", "1", "--file", file});
    r.validate = bench::runProgram({epta, "validate", "--database", database, "--id", "1"});
    r.process = bench::runProgram({epta, "process", "--database", database, "--id", "1", "--yes"});
    r.undo = bench::runProgram({epta, "undo", "--database", database, "--id", "1", "--yes"});
    return r;
}

void print(const char* engine, const char* what, int lines, const bench::ChildRun& c)
{
    std::printf("%-11s %-22s %8d %9.3f %12.0f %10.1f%s\n", engine, what, lines, c.seconds, lines / c.seconds,
                c.maxRssKb / 1024.0, c.succeeded() ? "" : "   FAILED");
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_pg SERVER_URI [N]\n");
        return 2;
    }
    const QString server = QString::fromLocal8Bit(argv[1]);
    const int n = argc > 2 ? std::atoi(argv[2]) : 100000;
    const std::string epta = bench::programBeside("epta");

    QTemporaryDir dir;
    // VORTA_BENCH_KEEP=1 keeps the file, the databases and the folder, to profile one run again.
    const bool keep = qEnvironmentVariableIsSet("VORTA_BENCH_KEEP");
    dir.setAutoRemove(!keep);
    const QString file = dir.filePath(QStringLiteral("BENCH%1.txt").arg(n));
    const QString second = dir.filePath(QStringLiteral("BENCH%1B.txt").arg(n));
    if (!bench::writeValidFile(file, n) || !QFile::copy(file, second))
        return 2;

    bench::createDemoDatabase(dir.path()).reset();
    const std::string sqlite = dir.filePath(QStringLiteral("demo.vdb")).toStdString();
    ServerDatabase pgDatabase(server, QStringLiteral("vorta_bench_%1").arg(QCoreApplication::applicationPid()));
    bench::createDemoDatabase(dir.path(), pgDatabase.uri()).reset();
    const std::string pg = pgDatabase.uri().toStdString();
    if (keep) {
        pgDatabase.keep();
        std::printf("kept: %s and %s\n", qPrintable(dir.path()), pg.c_str());
    }

    std::printf("%-11s %-22s %8s %9s %12s %10s\n", "engine", "run", "lines", "seconds", "lines/s", "peak MB");
    const Runs onFile = runAll(epta, sqlite, file.toStdString());
    const Runs onServer = runAll(epta, pg, file.toStdString());
    for (const auto& [engine, r] : {std::pair{"SQLite", onFile}, {"PostgreSQL", onServer}}) {
        print(engine, "epta import", n, r.import);
        print(engine, "epta validate", n, r.validate);
        print(engine, "epta process", n, r.process);
        print(engine, "epta undo", n, r.undo);
    }

    // Two desks importing at once, each a new import of its own.
    const auto t0 = std::chrono::steady_clock::now();
    const auto together = bench::runProgramsTogether(
        {{epta, "import", "--database", pg, "--company", "1", "--file", file.toStdString()},
         {epta, "import", "--database", pg, "--company", "1", "--file", second.toStdString()}});
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    print("PostgreSQL", "import, desk 1 of 2", n, together[0]);
    print("PostgreSQL", "import, desk 2 of 2", n, together[1]);
    std::printf("%-11s %-22s %8d %9.3f %12.0f\n", "PostgreSQL", "two imports together", 2 * n, wall, 2 * n / wall);

    bool met = true;
    const auto check = [&met](bool ok, const char* what) {
        std::printf("  %-66s %s\n", what, ok ? "met" : "MISSED");
        met = met && ok;
    };
    for (const bench::ChildRun& c : {onFile.import, onFile.validate, onFile.process, onFile.undo, onServer.import,
                                     onServer.validate, onServer.process, onServer.undo, together[0], together[1]})
        met = met && c.succeeded();
    const auto ratio = [](const bench::ChildRun& onServerRun, const bench::ChildRun& onFileRun) {
        return onFileRun.seconds / onServerRun.seconds;
    };
    const struct {
        const char* what;
        double ratio, target;
    } ratios[] = {
        {"import", ratio(onServer.import, onFile.import), 0.6},
        {"validation", ratio(onServer.validate, onFile.validate), 0.8},
        {"processing", ratio(onServer.process, onFile.process), 0.5},
        {"undo", ratio(onServer.undo, onFile.undo), 0.5},
    };
    for (const auto& r : ratios) {
        const std::string what = std::string("PostgreSQL ") + r.what + " at least "
            + std::to_string(r.target).substr(0, 3) + " x the file's (" + std::to_string(r.ratio).substr(0, 4) + " x)";
        check(r.ratio >= r.target, what.c_str());
    }
    check(2 * n / wall > n / onServer.import.seconds, "two imports together faster (lines/s) than one alone");
    std::printf(met ? "targets met\n" : "targets missed\n");
    return met ? 0 : 1;
}
