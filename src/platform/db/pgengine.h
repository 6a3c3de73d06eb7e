#pragma once
// The server engine: a PostgreSQL database named by a connection URI or keyword=value pairs (the
// connection target, connectiontarget.h), reached through libpq.
//
// Native SQL arrives in the form both engines read (engine.h) and is turned into PostgreSQL's once,
// when it is compiled: "S.O" becomes the object o of schema s (a session's temporary table keeps its
// quoted name in pg_temp), ?n becomes $k. Statements are prepared on the server at their first run; each
// value is sent as text in the form the parameter's type reads (a date as a timestamp, a number as a
// number), whatever the caller handed in. Results come back as text and are read by column type: a
// timestamp becomes a day count, numeric a qlonglong or a double, bytea bytes.
//
// Oracle's statement-level atomicity: inside a transaction every statement runs under a savepoint sent
// in the same round trip, so a failing statement is undone alone and the transaction goes on, as on
// Oracle and SQLite (PostgreSQL itself would abort the whole transaction).
//
// Oracle's built-ins live in schema vorta_ora (installed with the server's schema); the session's
// search_path puts it first so that Oracle's date arithmetic in days applies.
//
// A session outlives its server session. A connection found lost at a statement outside a transaction
// is opened again (same address and login, the session's settings and tables restored through the
// connection's initializers) and the statement runs once more; inside a transaction the unit of work is
// lost with it: the statement and every later one fail with ORA-03113 until the caller rolls back, and
// the next statement after that opens a new session. Statements prepared in a lost session are prepared
// again.
//
// Every statement has a time limit: the server's statement_timeout (the long one, SET LOCAL, for a unit
// of work that asks for it), and the client's own wait, the limit and a margin, for a server that cannot
// answer at all (stopped, or its network gone): the client then drops the connection, has the server
// end that session's process, and reports ORA-01013. Either way a unit of work is lost as above.

#include "dbexport.h"
#include "engine.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <deque>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace vorta::db {

struct PgBatch;
struct PgBatchEntry;
class PgStatement;

class VORTA_DB_EXPORT PgEngine final : public Engine {
public:
    /// Connects; throws SqlError with a message in Portuguese (wrong URI, refused login, server down).
    /// The target carries no password (Connection::open refused it before).
    PgEngine(Connection& owner, const ConnectOptions& options);
    ~PgEngine() override;

    EngineKind kind() const override { return EngineKind::PostgreSQL; }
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
    void registerFunction(const QString&, int, const Routine&) override { }
    void close() override;
    bool isOpen() const override { return !m_closed; }
    void useLongTimeLimit() override;
    void keepSetting(const QString& name, const QString& value) override;

    /// The login the server accepted.
    QString sessionUser();
    /// Native SQL in PostgreSQL's form; argMap receives, per ?n (1-based), its $k (0 when unused).
    QString toPostgres(const QString& nativeSql, QList<int>* argMap) const;

    // for the engine's statements
    pg_conn* handle() const { return m_pg; }
    /// Counts the server sessions this engine opened: a statement prepared in an earlier one is not
    /// known to the server any more.
    quint64 generation() const { return m_generation; }
    /// Runs one exchange with the server that a caller of the engine asked for. Outside a transaction a
    /// lost session is opened again first, or when the exchange finds it lost, and the exchange runs
    /// once more; inside one, a lost session or a time limit ends the unit of work (see above).
    template <typename Exchange> auto attempt(Exchange&& exchange) -> decltype(exchange());
    /// The next result of what was sent, waiting at most the time limit and its margin; a server that
    /// does not answer by then is given up (ORA-01013). Null when the command's results are over.
    pg_result* nextResult();
    /// Every result of what was sent, the last one (an error one rather than those after it); never null.
    pg_result* lastResult();
    /// PQexec, PQexecParams, PQexecPrepared and PQdescribePrepared within the time limit.
    pg_result* exec(const char* sql);
    pg_result* execParams(const char* sql, int count, const char* const* values);
    pg_result* execPrepared(const char* name, int count, const char* const* values, const int* lengths,
                            const int* formats);
    pg_result* describePrepared(const char* name);
    /// The Oracle-shaped error of a failed result (and of a lost connection).
    SqlError errorOf(const pg_result* res, const QString& head = {}) const;
    /// Runs one statement of the simple protocol; throws on failure.
    void run(const char* sql);
    QString nextStatementName() { return QStringLiteral("v%1").arg(++m_statementCounter); }
    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    /// Brings the server's copy of the session user and the date format up to date (before a statement).
    void syncSession();
    /// After a rollback: the server may have dropped them, so they are sent again.
    void forgetSessionSettings();

    /// Sends an execution of a compiled statement with its current values in the open batch (opening
    /// one); a full batch is settled.
    void enqueue(PgStatement* statement);
    /// Executions of a statement sent in the open batch and not confirmed yet.
    int queuedFor(const void* statement) const;
    /// Reads the open batch's results before anything else goes to the server; throws its failure as a
    /// QueuedError (the executions before the failing one stay).
    void settle();

private:
    void connectSession();
    void reconnect();
    /// Whether the server session is gone (dropped by the server, the network, or given up).
    bool lost() const;
    int clientLimitMs() const;
    [[noreturn]] void abandon();
    SqlError lostError(const QString& detail) const;
    SqlError timeoutError() const;
    void loadTemporaries();
    /// Opens the COPY of a plain insert's batch (or, refused, leaves the batch to the pipeline).
    void startCopy(PgStatement* statement);
    void settleCopy(const std::vector<PgBatchEntry>& queued);
    /// Sends rows of the open COPY (waiting within the time limit while the buffers are full).
    bool putCopyData(const QByteArray& data);
    /// After a refused execution: undoes the batch, stores again what came before it and throws.
    [[noreturn]] void failBatch(const std::vector<PgBatchEntry>& queued, int failedAt, const SqlError& failure);
    static constexpr size_t kBatchSize = 1000;
    static constexpr size_t kCopyBatchSize = 5000;
    static constexpr qsizetype kCopyChunk = 256 * 1024;
    std::unique_ptr<PgBatch> m_batch;

    Connection& m_owner;
    pg_conn* m_pg = nullptr;
    bool m_closed = false;
    QString m_display;
    std::vector<QByteArray> m_keywords, m_values;   // how the session was opened, for a new one
    quint64 m_generation = 0;
    QByteArray m_backendStart;   // when the server process of the session started (it is named by its pid and this)
    int m_depth = 0;   // attempts under way (a new session's initializers run inside one)
    std::optional<SqlError>
        m_lostUnit;   // the transaction's unit of work is lost: every statement fails with it until rollback
    int m_busyTimeoutMs = 0;
    int m_statementTimeoutMs = 0;
    int m_longTimeoutMs = 0;
    bool m_longUnit = false;   // the open transaction has the long time limit
    quint64 m_statementCounter = 0;
    mutable QSet<QString> m_temporaries;   // upper-case "S.O" of the session's temporary tables
    QString m_sentUser, m_sentDateMask, m_sentNumeric;   // the session settings the server has
    QMap<QString, QString> m_settings, m_sentSettings;   // kept settings (keepSetting), and those the server has
    static constexpr int kSequenceBlock = 1000;
    static constexpr int kSequenceWarmUp = 16;
    struct Reserved {
        int asks = 0;   // times this session asked the server for values
        std::deque<qint64> values;   // values taken from the server and not given out yet
    };
    QHash<QString, Reserved> m_reserved;
};

// Defined here, where the engine's statements (pgstatement.cpp) reach it too.
template <typename Exchange> auto PgEngine::attempt(Exchange&& exchange) -> decltype(exchange())
{
    if (m_depth > 0 || m_closed)
        return exchange();   // part of an exchange under way (a new session's initializers)
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_depth);
    if (m_lostUnit)
        throw *m_lostUnit;
    if (lost())
        reconnect();
    const bool inUnit = inTransaction();
    try {
        return exchange();
    } catch (const SqlError& e) {
        const bool gone = lost() || e.oraCode() == 3113;
        const bool timedOut = e.oraCode() == 1013;
        if (inUnit) {
            // What the unit wrote is gone (or must go: the statement was cancelled): nothing of it may
            // be committed, nor written beside it by a later statement as if it were on its own.
            if (gone || timedOut)
                m_lostUnit = e;
            throw;
        }
        if (!gone || timedOut)
            throw;
    }
    // Outside a unit of work nothing was lost but the session: a new one, and the exchange once more.
    reconnect();
    return exchange();
}

}   // namespace vorta::db
