/*
 * Gives tests an empty database and SQL scripts that provoke failures, on SQLite or PostgreSQL as
 * an environment variable chooses. The script functions only build text; the caller runs create
 * and later drop. SQLite takes the dotted table name quoted as one identifier, while PostgreSQL
 * takes it unquoted in lower case, as schema and table.
 */
#include "testdatabase.h"

#include "pgtestserver.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace testdb {

bool onPostgres()
{
    // Unset or any other value means SQLite.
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
    // Only the path is put together here; m_server stays null.
    if (!onPostgres()) {
        m_name = QDir(folder).filePath(fileName);
        return;
    }
    if (testpg::serverUri().isEmpty())
        throw std::runtime_error(
            "VORTA_TEST_ENGINE=postgresql needs the test server: run the tests through scripts/test.sh");
    m_server = std::make_unique<testpg::FreshDatabase>();
    m_name = m_server->uri();
}

// Defined here because unique_ptr needs the complete FreshDatabase to delete it, and the header
// only declares that class.
ScratchDatabase::~ScratchDatabase() = default;

FailingWrites failingWrites(const QString& name, const QString& table, const QString& event, const QString& message,
                            const QString& when)
{
    QString quoted = message;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!onPostgres())
        return {QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON \"%3\" %5 BEGIN SELECT RAISE(ABORT, '%4'); END")
                    .arg(name, event, table, quoted, when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when),
                QStringLiteral("DROP TRIGGER %1").arg(name)};
    // The function lives in public: the session's first schema is that of the Oracle built-ins.
    const QString function = QStringLiteral("public.%1").arg(name.toLower());
    const QString onTable = table.toLower();
    // The bare % is PL/pgSQL's own placeholder, which arg() leaves alone as no digit follows. The
    // message is passed as its value, so a percent sign inside it is not read as a format.
    const QString raise = QStringLiteral("RAISE EXCEPTION '%', '%1';").arg(quoted);
    // The trigger depends on the function, so drop removes the trigger first.
    return {QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
                           "%2 RETURN NEW; END $body$; "
                           "CREATE TRIGGER %3 BEFORE %4 ON %5 FOR EACH ROW EXECUTE FUNCTION %1()")
                .arg(function, when.isEmpty() ? raise : QStringLiteral("IF %1 THEN %2 END IF;").arg(when, raise),
                     name.toLower(), event, onTable),
            QStringLiteral("DROP TRIGGER %1 ON %2; DROP FUNCTION %3()").arg(name.toLower(), onTable, function)};
}

QString readOnlyScript(bool readOnly)
{
    // Affects the session's later transactions, not one already open.
    if (onPostgres())
        return QStringLiteral("SET default_transaction_read_only = %1")
            .arg(readOnly ? QStringLiteral("on") : QStringLiteral("off"));
    return QStringLiteral("PRAGMA query_only = %1").arg(readOnly ? 1 : 0);
}

FailingWrites tableFullAt(const QString& name, const QString& table, qint64 rows)
{
    // The count runs before each row goes in: with rows = 3, inserts that find 0, 1 or 2 rows pass
    // and the one that finds 3 fails.
    const QString function = QStringLiteral("public.%1").arg(name.toLower());
    const QString onTable = table.toLower();
    return {QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
                           "IF (SELECT pg_catalog.count(*) FROM %2) >= %3 THEN "
                           "RAISE EXCEPTION 'could not extend table %2' USING ERRCODE = 'disk_full'; END IF; "
                           "RETURN NEW; END $body$; "
                           "CREATE TRIGGER %4 BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION %1()")
                .arg(function, onTable)
                .arg(rows)
                .arg(name.toLower()),
            QStringLiteral("DROP TRIGGER %1 ON %2; DROP FUNCTION %3()").arg(name.toLower(), onTable, function)};
}

}   // namespace testdb
