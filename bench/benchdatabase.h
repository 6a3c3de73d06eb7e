#pragma once
// A fresh database in a temporary folder for a benchmark, created the way a deployment creates it,
// with its connection bound as "Data_Base" (the alias the library's statements run on).

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "server/engine/server.h"

#include <QTemporaryDir>

#include <sys/resource.h>

namespace bench {

class BenchDatabase {
public:
    explicit BenchDatabase(bool demo)
    {
        const QString path = m_dir.filePath(QStringLiteral("bench.vdb"));
        vorta::server::install();
        vorta::server::createDatabase(path, demo, m_dir.path());
        m_conn = vorta::db::Connection::open({path});
        m_database.bindHandle(m_conn->handle());
    }
    vorta::db::Connection& conn() { return *m_conn; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<vorta::db::Connection> m_conn;
    vorta::db::Database m_database{QStringLiteral("Data_Base")};
};

/// The process's peak resident memory so far, in MiB.
inline double peakRssMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

}   // namespace bench
