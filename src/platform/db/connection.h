#pragma once
// One session on the database server: an embedded SQLite file, or a PostgreSQL server named by a
// connection URI (postgresql://user@host:port/dbname?...) or keyword=value pairs (connectiontarget.h),
// that runs the library's Oracle statements.
//
// A Connection is what the host hands to the plug-in as its database handle (the stand-in for
// hDBIDb): handle() gives an opaque pointer and fromHandle() finds the connection again, refusing
// anything that is not a live connection. Statements are written in Oracle's dialect and prepared
// through prepare(); the server's own code (schema, packages) talks to the engine directly through the
// *Native calls, inside the same transaction, in the native form both engines read (engine.h).
//
// Names of schema objects: table or view S.O is written "S.O" in native SQL (upper case, the dot
// included, double-quoted); each engine maps it to its own object.
// Server routines (package functions and procedures) are C++ callables registered under their
// Oracle name, e.g. "VORTA.PKG_VORTA.GET_EMPRESA", on every new connection by the initializers.

#include "dbexport.h"
#include "sqlerror.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace vorta::db {

class Connection;
class Statement;
class Engine;
class NativeStatement;
struct Plan;

/// The engine behind a session: an embedded SQLite file or a PostgreSQL server.
enum class EngineKind { SQLite, PostgreSQL };

/// How a value is handed to the database. Unknown lets the value's own type decide.
enum class ParamType { Unknown, String, Float, Integer, DateTime, Memo, Blob, Boolean };

enum class StatementKind { Select, Dml, Block, Commit, Rollback, Empty };

/// Arguments and result of a server routine. Dates arrive as day counts (double).
using RoutineArgs = QVariantList;
using Routine = std::function<QVariant(Connection&, const RoutineArgs&)>;

struct VORTA_DB_EXPORT ConnectOptions {
    QString path;   ///< the connection target: a database file or a server (connectiontarget.h)
    bool create = false;   ///< create the file when missing (an empty database; the server fills it)
    QString user;   ///< login; empty means the database's default user
    QString password;   ///< never logged, never shown
    int busyTimeoutMs = 10000;   ///< how long a writer waits for another session's write lock
    /// How long one statement may run on a server before it is cancelled (0: no limit).
    int statementTimeoutMs = 30000;
    /// The same for the statements of a long unit of work (useLongTimeLimit: an import, a processing).
    int longStatementTimeoutMs = 600000;
    bool upgrade = false;   ///< accept a database of an older layout, to bring it up to date

    /// A login to a file with the configured user and password (database/user, database/password)
    /// and wait for the write lock (database/busy_timeout_ms, when a whole number of 0 or more);
    /// a given user name replaces the configured one. The time limits of a statement come from
    /// database/statement_timeout and database/long_statement_timeout (seconds, 0 for none).
    static ConnectOptions fromSettings(const QString& path, const QString& user = {});
};

/// The failure of an execution that was queued for a batch (Statement::queueWith): index counts the
/// executions queued since the last flush, from 0; those before it were kept.
class VORTA_DB_EXPORT QueuedError : public SqlError {
public:
    QueuedError(const SqlError& error, int index) : SqlError(error), m_index(index) { }
    int index() const { return m_index; }

private:
    int m_index;
};

/// ORA-00054 as both engines word it when another session's lock outlasts the wait.
VORTA_DB_EXPORT SqlError busyError(int timeoutMs);

class VORTA_DB_EXPORT Connection : public std::enable_shared_from_this<Connection> {
public:
    /// Opens a session; throws SqlError with an Oracle-shaped message on failure
    /// (missing file, a file that is not a database of ours, a refused login).
    static std::shared_ptr<Connection> open(const ConnectOptions& options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Code run on every connection right after it opens (the server registers its objects and checks
    /// the login here). Initializers throw SqlError to refuse the session.
    using Initializer = std::function<void(Connection&, const ConnectOptions&)>;
    static void addInitializer(Initializer init);

    // --- the handle that crosses the host boundary --------------------------------------------------
    void* handle() { return this; }
    /// The live connection behind a handle, or nullptr when the handle is not one.
    static std::shared_ptr<Connection> fromHandle(void* handle);

    // --- session ------------------------------------------------------------------------------------
    /// The connection target as it may be shown (ConnectionTarget::shown: never a password).
    const QString& path() const { return m_path; }
    /// The Oracle user of the session, upper case.
    const QString& userName() const { return m_user; }
    void setUserName(const QString& user);
    /// Per-session state kept for server packages (current company, rights, enabled roles...).
    QVariant sessionValue(const QString& key) const { return m_session.value(key); }
    void setSessionValue(const QString& key, const QVariant& value) { m_session.insert(key, value); }
    /// Keeps a setting of the session on the server (a PostgreSQL setting such as vorta.empresa): it is
    /// sent before the next statement, and again after a rollback or a new server session undid it.
    /// The embedded engine has no such settings.
    void keepServerSetting(const QString& name, const QString& value);
    /// Ends the session; every later call fails with ORA-03114 (not connected).
    void close();
    bool isOpen() const;
    /// Which engine runs this session (the server's own objects are built per engine).
    EngineKind engineKind() const;

    // --- Oracle statements --------------------------------------------------------------------------
    /// Translates and prepares a statement; translations are cached per text.
    std::unique_ptr<Statement> prepare(const QString& oracleSql);
    /// Prepares, binds by name and runs a statement that returns no rows.
    void execute(const QString& oracleSql, const QVariantHash& params = {});
    /// The translated native text of a plain statement (for diagnostics and tests).
    QString translate(const QString& oracleSql);

    // --- transactions -------------------------------------------------------------------------------
    /// A write transaction: a second writer waits (busy timeout) instead of failing half way.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;
    /// The open transaction is a long unit of work (an import, a processing): until it ends its
    /// statements have the long time limit instead of the usual one. Outside a transaction, nothing.
    void useLongTimeLimit();

    // --- server side: native SQL ----------------------------------------------------------------------
    /// Runs native SQL with positional arguments (?1...). QDateTime is a date; '' becomes NULL.
    void execNative(const QString& sql, const QVariantList& args = {});
    /// Like execNative for a write whose outcome nobody reads at once: a server takes it in a batch
    /// with the next ones (its failure may come from a later call, as a QueuedError); the embedded
    /// engine runs it at once. For writes of a unit of work that is all or nothing.
    void queueNative(const QString& sql, const QVariantList& args = {});
    /// Inserts many rows into one table "S.O" (values in the order of the columns) through one queued
    /// insert, which a server takes as one COPY; a refused row throws a QueuedError when the rows are
    /// written. Writes queued before it go first.
    void insertRowsNative(const QString& relation, const QStringList& columns, const std::vector<QVariantList>& rows);
    /// Runs several ';'-separated native statements without arguments (DDL scripts).
    void execScriptNative(const QString& sql);
    std::vector<QVariantList> queryNative(const QString& sql, const QVariantList& args = {});
    /// First column of the first row, or an invalid QVariant when there is no row.
    QVariant queryValueNative(const QString& sql, const QVariantList& args = {});
    /// Rows changed by the last execNative().
    qint64 changesNative() const { return m_lastChanges; }
    /// The SQLite handle of an embedded session (for measuring against plain SQLite), else nullptr.
    sqlite3* nativeHandle() const;

    // --- server side: routines and sequences ----------------------------------------------------------
    /// A function callable from SQL, with or without parentheses when it takes no argument.
    /// argCount -1 accepts any number.
    void registerFunction(const QString& oracleName, int argCount, Routine fn);
    /// Says that a registered function also exists on a database server, under its server name (an
    /// engine that cannot call client code from SQL calls that one instead of evaluating it itself).
    void markServerFunction(const QString& oracleName);
    /// A procedure callable from an anonymous block.
    void registerProcedure(const QString& oracleName, Routine fn);
    bool hasFunction(const QString& oracleName) const;
    bool hasProcedure(const QString& oracleName) const;
    QVariant callProcedure(const QString& oracleName, const RoutineArgs& args);
    /// Calls a registered function from the client (what an engine that cannot call back does).
    QVariant callFunction(const QString& oracleName, const RoutineArgs& args);

    void createSequence(const QString& oracleName, qint64 start = 1, qint64 increment = 1);
    /// Next value; ORA-02289 when there is no such sequence. Inside a write transaction the values
    /// are counted in memory and the sequence's row is written once, when the transaction commits
    /// (a rollback gives them out again, as the sequence's row would).
    qint64 nextVal(const QString& oracleName);
    /// The value nextVal() last gave this session; ORA-08002 before the first.
    qint64 currVal(const QString& oracleName);

    /// A table of the session's own (temp."S.O" in native SQL), created by the first statement that
    /// writes into it rather than when the session opens: a session that may not create tables (a
    /// login without the right, a read-only session, a hot standby) still opens and reads. Until then
    /// a statement that reads it sees it empty (through `emptyRows`, a SELECT of its columns that gives
    /// no row) and a DELETE or UPDATE of it changes nothing; an INSERT creates it (`createSql`) first,
    /// and a session that may not do so gets that refusal (ORA-16000 when it is read-only).
    void declareSessionTable(const QString& oracleName, const QString& createSql, const QString& emptyRows);
    /// Whether a declared session table has been created in this session.
    bool sessionTableCreated(const QString& oracleName) const;

    /// Whether a table or view of that Oracle name exists (looked up in the file's catalog).
    bool hasRelation(const QString& oracleName);
    bool isSchema(const QString& name);
    /// Forget cached catalog lookups and translations (after the server changed the schema).
    void invalidateCatalog();

    /// A compiled native statement for this text, from the connection's cache (compiled on first use).
    /// The caller has it to itself until releaseNative(); a text already handed out gets a fresh copy.
    NativeStatement* acquireNative(const QString& sql);
    /// Gives a statement of acquireNative() back: reset, bindings cleared, kept for the next use.
    void releaseNative(NativeStatement* stmt);
    /// Compiled statements kept for reuse (for diagnostics and tests).
    int cachedStatementCount() const { return int(m_nativeCache.size()); }
    /// Statements compiled by this connection since it opened (for diagnostics and tests).
    qint64 compileCount() const { return m_compiles; }

private:
    friend class PgEngine;
    Connection();
    /// The engine opened a new server session in place of a lost one: the initializers run again, as for
    /// any new session (the session's tables, the login's check).
    void sessionReplaced();
    void ensureOpen() const;
    void loadCatalog();
    std::shared_ptr<Plan> planFor(const QString& oracleSql);
    std::unique_ptr<NativeStatement> compileNative(const QString& sql);
    /// The text to compile for `sql` while session tables it names are not created yet; creates the one
    /// it inserts into. Sets nothingToDo for a DELETE or UPDATE of one that is not there.
    QString withSessionTables(const QString& sql, bool* nothingToDo);
    /// After a rollback: session tables created since the last commit may be gone again.
    void recheckSessionTables();
    void forgetNativeNaming(const QString& quotedName);
    struct SessionTable {
        QString createSql;
        QString emptyRows;
        bool created = false;
        bool committed = false;   // created outside a transaction, or the transaction committed
    };
    QHash<QString, SessionTable> m_sessionTables;   // upper-case "S.O"

    std::unique_ptr<Engine> m_engine;
    quint32 m_magic = 0;
    QString m_path;
    ConnectOptions m_options;   // as opened, for a new server session in place of a lost one
    QString m_user;
    QVariantHash m_session;
    QHash<QString, Routine> m_procedures;
    struct FunctionEntry {
        int argCount;
        Routine fn;
    };
    QHash<QString, std::shared_ptr<FunctionEntry>> m_functions;
    QSet<QString> m_serverFunctions;
    QHash<QString, std::shared_ptr<Plan>> m_plans;
    bool m_catalogLoaded = false;
    struct CachedNative {
        std::unique_ptr<NativeStatement> stmt;
        bool inUse = false;
        quint64 lastUse = 0;
    };
    QHash<QString, CachedNative*> m_nativeCache;   // owns its entries
    QHash<NativeStatement*, CachedNative*> m_cachedByStmt;   // the same entries, by statement
    QSet<NativeStatement*> m_uncached;   // copies handed out beside the cache (owned)
    quint64 m_useClock = 0;
    qint64 m_lastChanges = 0;
    int m_busyTimeoutMs = 0;
    qint64 m_compiles = 0;
    void dropIdleNative();
    QHash<QString, bool> m_relations;   // upper-case "S.O"
    QHash<QString, QHash<QString, char>>
        m_columnKinds;   // upper-case "S.O" -> its columns' kinds, read when first asked
    char columnKind(const QString& relation, const QString& column);
    QHash<QString, bool> m_schemas;
    friend class Statement;
};

/// A native statement of the connection's cache held for one scope (see Connection::acquireNative).
class VORTA_DB_EXPORT NativeLease {
public:
    NativeLease(Connection& conn, const QString& sql) : m_conn(conn), m_stmt(conn.acquireNative(sql)) { }
    ~NativeLease() { m_conn.releaseNative(m_stmt); }
    NativeLease(const NativeLease&) = delete;
    NativeLease& operator=(const NativeLease&) = delete;
    NativeStatement* get() const { return m_stmt; }
    NativeStatement* operator->() const { return m_stmt; }

private:
    Connection& m_conn;
    NativeStatement* m_stmt;
};

/// A prepared Oracle statement; reusable: bind, execute (and step through rows for a SELECT), again.
class VORTA_DB_EXPORT Statement {
public:
    ~Statement();
    StatementKind kind() const;
    /// Distinct parameter names (upper case) in order of first appearance; ":1" gives "1".
    const QStringList& paramNames() const;
    int paramIndex(const QString& name) const;

    void bind(int paramIndex, const QVariant& value, ParamType type = ParamType::Unknown);
    void bind(const QString& name, const QVariant& value, ParamType type = ParamType::Unknown);
    void clearBindings();

    /// Runs the statement; for a SELECT, positions before the first row.
    void execute();
    /// Runs a statement that returns no rows with these values for its parameters, in order,
    /// without keeping them (the fast path of update objects).
    void executeWith(const QVariant* const* values, const ParamType* types, int count);
    /// Like executeWith, as part of a batch the engine sends together (a server takes many rows in one
    /// round trip); the embedded engine runs it at once. A failure may come from this call or from
    /// flushQueued() as a QueuedError.
    void queueWith(const QVariant* const* values, const ParamType* types, int count);
    /// Runs what queueWith() queued; throws QueuedError for the first execution that failed.
    void flushQueued();
    /// Executions queued and not yet confirmed by the engine (0 on an engine that runs them at once).
    int queuedCount() const;
    /// SELECT: the next row; false at the end.
    bool next();
    int columnCount() const;
    QString columnName(int col) const;
    /// The column's declared Oracle type ("NUMBER", "VARCHAR2(30)", "DATE", "CLOB", "BLOB") or empty for
    /// an expression.
    QString columnDeclType(int col) const;
    /// For a column without a declared type, what its expression gives by its form: 'N' a number (or
    /// date), 'T' a text, '?' when only its values tell.
    char columnKind(int col) const;
    /// The current row's value: null, qlonglong, double, QString or QByteArray.
    QVariant value(int col) const;
    /// Rows changed by the last DML.
    qint64 rowsAffected() const { return m_rowsAffected; }
    /// Releases the engine's hold on the result (a SELECT that is no longer stepped).
    void reset();
    Connection* connection() const { return m_conn.get(); }

private:
    friend class Connection;
    Statement(std::shared_ptr<Connection> conn, std::shared_ptr<Plan> plan);
    void runBlock();
    /// Steps a statement that returns no rows once, counting what it changed.
    void stepOnce();
    /// Binds the plan's parameters, and the values of routines the client evaluates, to a native statement.
    void bindAll(NativeStatement* stmt, const QVariantList& values, const QList<ParamType>& types);

    std::shared_ptr<Connection> m_conn;
    std::shared_ptr<Plan> m_plan;
    NativeStatement* m_stmt = nullptr;
    QVariantList m_values;
    QList<ParamType> m_types;
    qint64 m_rowsAffected = 0;
    bool m_stepped = false;
    bool m_ownTransaction = false;   // a writing SELECT outside a transaction runs in one of its own
    void endOwnTransaction(bool success);
    bool m_hasRow = false;
    bool m_firstRowPending = false;
};

}   // namespace vorta::db
