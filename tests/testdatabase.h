#pragma once
// The database a test runs on, on either engine. A test program registered for both engines runs twice:
// once as it stands (an SQLite file), once with VORTA_TEST_ENGINE=postgresql (a fresh database on the
// throwaway PostgreSQL server of scripts/test.sh).

#include <QString>

#include <memory>

namespace testpg {
class FreshDatabase;
}

namespace testdb {

/// Whether this run tests the PostgreSQL engine.
bool onPostgres();

/// The script that installs Oracle's built-ins (schema vorta_ora) on a PostgreSQL database, as the server
/// ships it, for tests that build their own schema without the server library.
QString oracleBuiltinsSql();

/// A new empty database for one test: a file named fileName in folder, or a fresh database on the test
/// server. name() is what a connection or a program is given (a path or a URI); the database goes with
/// the object.
class ScratchDatabase {
public:
    ScratchDatabase(const QString& folder, const QString& fileName = QStringLiteral("test.vdb"));
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const QString& name() const { return m_name; }

private:
    std::unique_ptr<testpg::FreshDatabase> m_server;
    QString m_name;
};

/// Scripts (for execScriptNative) that make every `event` on `table` fail with `message`, as a rule of the
/// database or a failing disk would, and that take the failure away again. `table` is written as the
/// library writes it ("VORTA_FRO.IMPORTACAO_DADOS_EPTA"); `event` is INSERT, UPDATE, DELETE or
/// "UPDATE OF column"; `name` names the trigger. An SQLite trigger that raises, or on PostgreSQL a
/// trigger function that raises and its trigger.
struct FailingWrites {
    QString create;
    QString drop;
};
/// `when` limits the failure to the rows for which it holds, a condition on NEW.<column> (both engines
/// read it alike); empty fails every row.
FailingWrites failingWrites(const QString& name, const QString& table, const QString& event, const QString& message,
                            const QString& when = {});

/// A script (for execScriptNative) that makes the session's database take no writes, or take them again:
/// SQLite's query_only, PostgreSQL's read-only transactions. Either way a write fails with ORA-16000.
QString readOnlyScript(bool readOnly);

/// PostgreSQL: `table` takes rows until it holds `rows` of them, and then fails every insert as a full
/// disk does (SQLSTATE 53100). SQLite fills its file instead (PRAGMA max_page_count).
FailingWrites tableFullAt(const QString& name, const QString& table, qint64 rows);

}   // namespace testdb
