#pragma once
// The embedded engine: one SQLite file (WAL, synchronous NORMAL, foreign keys on, busy timeout, write
// transactions begun IMMEDIATE). Oracle DATE columns hold a REAL day count; sequences are rows of the
// table ora_sequences, counted in memory inside a write transaction and written once at commit.

#include "dbexport.h"
#include "engine.h"

#include <QHash>

struct sqlite3;

namespace vorta::db {

class VORTA_DB_EXPORT SqliteEngine final : public Engine {
public:
    /// Opens the file; throws SqlError (missing file, not a database, read-only file or folder).
    SqliteEngine(Connection& owner, const ConnectOptions& options);
    ~SqliteEngine() override;

    EngineKind kind() const override { return EngineKind::SQLite; }
    std::unique_ptr<NativeStatement> compile(const QString& nativeSql) override;
    void execScript(const QString& nativeSql) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    QStringList relations() override;
    QHash<QString, char> columnKinds(const QString& relation) override;
    void createSequence(const QString& oracleName, qint64 start, qint64 increment) override;
    qint64 nextVal(const QString& oracleName) override;
    void registerFunction(const QString& nativeName, int argCount, const Routine& fn) override;
    void close() override;
    bool isOpen() const override { return m_db != nullptr; }

    /// Called once the server's initializers accepted the file: WAL and synchronous NORMAL.
    void finishOpening();
    sqlite3* handle() const { return m_db; }
    /// The Oracle-shaped message of a native failure.
    SqlError mapError(int code, const QString& message, const QString& head = {}) const;
    /// The Oracle-shaped message of the last failure on this file.
    SqlError lastError(const QString& head = {}) const;

private:
    void flushSequences();
    static int onCommit(void* self);
    static void onRollback(void* self);

    Connection& m_owner;
    sqlite3* m_db = nullptr;
    QString m_path;
    int m_busyTimeoutMs = 0;
    struct SequenceState {
        qint64 last = 0;
        qint64 increment = 1;
    };
    QHash<QString, SequenceState> m_sequences;   // counted in the current write transaction
};

}   // namespace vorta::db
