#pragma once
// What a database engine gives a Connection: compiled native statements, scripts, transactions, the
// catalog and sequences. Two engines stand behind it: an embedded SQLite file (sqliteengine.h) and a
// PostgreSQL server (pgengine.h). Nothing outside src/platform/db sees this interface.
//
// Native SQL is one form for both engines, the form the Oracle translator writes and the server's own
// code uses: an object S.O named "S.O" (double-quoted, the dot inside), a session's temporary table as
// temp."S.O", parameters ?1, ?2..., and plain SQL that both engines read alike (COALESCE, CASE, LIMIT,
// ON CONFLICT ... DO, RETURNING). Each engine turns that form into its own once, when it compiles.
//
// Values cross in one shape on both engines: null (an invalid QVariant), qlonglong, double, QString,
// QByteArray; a date-time is a day count since 1899-12-30 (a double) when it is read, and a QDateTime
// (or a day count bound with ParamType::DateTime) when it is written.

#include "dbexport.h"
#include "connection.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace vorta::db {

/// One compiled statement of an engine. Reusable: bind, step until it gives no row, reset, again.
class VORTA_DB_EXPORT NativeStatement {
public:
    virtual ~NativeStatement() = default;
    virtual int paramCount() const = 0;
    /// Whether the text refers to parameter index (1-based) at all.
    virtual bool usesParam(int index) const { return index >= 1 && index <= paramCount(); }
    /// Binds parameter index (1-based) the Oracle way: '' and null texts become NULL.
    virtual void bind(int index, const QVariant& value, ParamType type) = 0;
    virtual void clearBindings() = 0;
    /// Runs the statement (first call) or moves to its next row; true when a row is there.
    /// Throws SqlError in the Oracle shape; the statement is then reset.
    virtual bool step() = 0;
    /// Back to before the first step, keeping the bindings; lets go of any result.
    virtual void reset() = 0;
    /// Rows the last run changed.
    virtual qint64 changes() const = 0;
    virtual int columnCount() const = 0;
    /// The column's name as Oracle gives it (an unquoted name in upper case).
    virtual QString columnName(int col) const = 0;
    /// The column's declared Oracle type ("NUMBER", "VARCHAR2(30)", "DATE", "CLOB", "BLOB"), empty for an
    /// expression.
    virtual QString columnDeclType(int col) const = 0;
    virtual QVariant value(int col) const = 0;

    /// Runs the statement (one that returns no rows) with its current bindings as part of a batch the
    /// engine sends together; an engine that does not batch runs it at once (and throws at once).
    virtual void queue()
    {
        while (step()) { }
    }
    /// Runs what was queued. On a failure the executions before the failing one are kept and the
    /// failing one and those after it are not; throws QueuedError telling which one failed.
    virtual void flushQueue() { }
    /// Executions queued and not confirmed yet.
    virtual int queuedCount() const { return 0; }
};

class VORTA_DB_EXPORT Engine {
public:
    virtual ~Engine() = default;
    virtual EngineKind kind() const = 0;
    /// Compiles one native statement; throws SqlError.
    virtual std::unique_ptr<NativeStatement> compile(const QString& nativeSql) = 0;
    /// Runs ';'-separated native statements without parameters.
    virtual void execScript(const QString& nativeSql) = 0;

    /// A write transaction: a second writer waits for the lock (busy timeout) instead of failing.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    /// The open transaction gets the long statement time limit (ConnectOptions::longStatementTimeoutMs).
    virtual void useLongTimeLimit() { }
    /// A session setting kept on the server (Connection::keepServerSetting); an engine without any ignores it.
    virtual void keepSetting(const QString& /*name*/, const QString& /*value*/) { }

    /// Every table and view, upper-case "S.O", temporary ones included.
    virtual QStringList relations() = 0;
    /// The columns (upper case) of a relation "S.O" by what they hold: 'D' a date, 'N' a number, 'T' a
    /// text (others are left out).
    virtual QHash<QString, char> columnKinds(const QString& relation) = 0;

    virtual void createSequence(const QString& oracleName, qint64 start, qint64 increment) = 0;
    /// The next value of a sequence; ORA-02289 when there is none of that name.
    virtual qint64 nextVal(const QString& oracleName) = 0;

    /// Makes a C++ routine callable from native SQL under its native name. An engine that cannot call
    /// client code from SQL ignores it: the translator evaluates such calls before sending, or calls
    /// the server's own function of that name.
    virtual void registerFunction(const QString& nativeName, int argCount, const Routine& fn) = 0;

    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

}   // namespace vorta::db
