#include "testdatabase.h"

#include "pgtestserver.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace testdb {

bool onPostgres()
{
    return qgetenv("VORTA_TEST_ENGINE").compare("postgresql", Qt::CaseInsensitive) == 0;
}

QString oracleBuiltinsSql()
{
    QFile file(QStringLiteral(VORTA_PG_BUILTINS_SQL));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " VORTA_PG_BUILTINS_SQL);
    return QString::fromUtf8(file.readAll());
}

ScratchDatabase::ScratchDatabase(const QString& folder, const QString& fileName)
{
    if (!onPostgres()) {
        m_name = QDir(folder).filePath(fileName);
        return;
    }
    if (testpg::serverUri().isEmpty())
        throw std::runtime_error("VORTA_TEST_ENGINE=postgresql needs the test server: run the tests through scripts/test.sh");
    m_server = std::make_unique<testpg::FreshDatabase>();
    m_name = m_server->uri();
}

ScratchDatabase::~ScratchDatabase() = default;

} // namespace testdb
