// The warnings at scale: a clean file and a file whose every line is warned (four warnings a line,
// each naming where its reading came from), N lines each, imported and then validated by the epta
// program, each run a child process on a fresh copy of the demo database; on a PostgreSQL server too
// when one is named. The clean file is the peer: warnings must cost little beside it.
//
// Targets, per engine: the warned file's import and validation each within 1.5 times the clean
// file's time, and the warned import under 200 MB at its peak.
//
// Wall time decides; the processor time of each child is printed beside it (on a machine shared with
// other work, the wall time of a run also holds the time it waited).
//
//   bench_warnings [N] [SERVER_URI]      N defaults to 200000; SERVER_URI as bench_pg takes it

#include "benchdata.h"

#include "platform/db/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

using namespace vorta;

namespace {

struct Runs {
    bench::ChildRun import, validate;
};

Runs importAndValidate(const std::string& epta, const std::string& database, const QString& file)
{
    Runs r;
    r.import = bench::runProgram(
        {epta, "import", "--database", database, "--company", "1", "--file", file.toStdString()});
    r.validate = bench::runProgram({epta, "validate", "--database", database, "--id", "1"});
    return r;
}

void print(const char* engine, const char* what, int lines, const bench::ChildRun& c)
{
    std::printf("%-11s %-28s %8d %9.3f %9.3f %12.0f %10.1f%s\n", engine, what, lines, c.seconds, c.cpuSeconds,
                lines / c.seconds, c.maxRssKb / 1024.0, c.succeeded() ? "" : "   FAILED");
}

/// A fresh demo database for one run: a copy of the file, or a new database on the server.
class Fresh {
public:
    Fresh(const QString& folder, const QString& server) : m_folder(folder), m_server(server) { }
    std::string make(int run)
    {
        if (m_server.isEmpty()) {
            const QString path = QDir(m_folder).filePath(QStringLiteral("run%1.vdb").arg(run));
            bench::createDemoDatabase(m_folder, path).reset();
            return path.toStdString();
        }
        const QString name = QStringLiteral("vorta_bench_warn_%1_%2").arg(QCoreApplication::applicationPid()).arg(run);
        admin()->execScriptNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        admin()->execScriptNative(QStringLiteral("CREATE DATABASE %1").arg(name));
        m_made << name;
        const int q = int(m_server.indexOf(QLatin1Char('?')));
        const int slash = int(m_server.lastIndexOf(QLatin1Char('/'), q < 0 ? -1 : q));
        const QString uri = m_server.left(slash + 1) + name + (q < 0 ? QString() : m_server.mid(q));
        bench::createDemoDatabase(m_folder, uri).reset();
        return uri.toStdString();
    }
    ~Fresh()
    {
        for (const QString& name : m_made)
            try {
                admin()->execScriptNative(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
            } catch (...) {
            }
    }

private:
    std::shared_ptr<db::Connection> admin()
    {
        if (!m_admin)
            m_admin = db::Connection::open({.path = m_server, .create = true});
        return m_admin;
    }
    QString m_folder, m_server;
    QStringList m_made;
    std::shared_ptr<db::Connection> m_admin;
};

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 200000;
    const QString server = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const std::string epta = bench::programBeside("epta");

    QTemporaryDir dir;
    const QString clean = dir.filePath(QStringLiteral("CLEAN%1.txt").arg(n));
    const QString warned = dir.filePath(QStringLiteral("WARNED%1.txt").arg(n));
    if (!bench::writeValidFile(clean, n) || !bench::writeWarnedFile(warned, n))
        return 2;

    bool met = true;
    const auto check = [&met](bool ok, const std::string& what) {
        std::printf("  %-70s %s\n", what.c_str(), ok ? "met" : "MISSED");
        met = met && ok;
    };
    std::printf("%-11s %-28s %8s %9s %9s %12s %10s\n", "engine", "run", "lines", "seconds", "cpu s", "lines/s",
                "peak MB");
    std::vector<std::pair<const char*, QString>> engines{{"SQLite", QString()}};
    if (!server.isEmpty())
        engines.emplace_back("PostgreSQL", server);
    for (const auto& [engine, uri] : engines) {
        Fresh fresh(dir.path(), uri);
        const Runs plain = importAndValidate(epta, fresh.make(1), clean);
        const Runs warnings = importAndValidate(epta, fresh.make(2), warned);
        print(engine, "import, clean file", n, plain.import);
        print(engine, "import, every line warned", n, warnings.import);
        print(engine, "validate, clean file", n, plain.validate);
        print(engine, "validate, every line warned", n, warnings.validate);
        for (const bench::ChildRun& c : {plain.import, plain.validate, warnings.import, warnings.validate})
            met = met && c.succeeded();
        const double importRatio = warnings.import.seconds / plain.import.seconds;
        const double validateRatio = warnings.validate.seconds / plain.validate.seconds;
        const double both = (warnings.import.seconds + warnings.validate.seconds)
            / (plain.import.seconds + plain.validate.seconds);
        std::printf("%-11s warned / clean: import %.2f x, validate %.2f x, both %.2f x (processor time: import "
                    "%.2f x, validate %.2f x); peak %.1f / %.1f MB\n",
                    engine, importRatio, validateRatio, both, warnings.import.cpuSeconds / plain.import.cpuSeconds,
                    warnings.validate.cpuSeconds / plain.validate.cpuSeconds, warnings.import.maxRssKb / 1024.0,
                    plain.import.maxRssKb / 1024.0);
        const std::string e = engine;
        check(importRatio <= 1.5, e + ": warned import within 1.5 x the clean one");
        check(validateRatio <= 1.5, e + ": warned validation within 1.5 x the clean one");
        if (n >= 200000)
            check(warnings.import.maxRssKb < 200 * 1024 && warnings.validate.maxRssKb < 200 * 1024,
                  e + ": warned import and validation under 200 MB");
    }
    std::printf(met ? "targets met\n" : "targets missed\n");
    return met ? 0 : 1;
}
