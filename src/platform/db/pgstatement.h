#pragma once
// The server engine's statement: compiled on the server at its first run, its values sent as text in
// the form each parameter's type reads, its results read by column type; executions of a unit of work
// queued in a batch (a pipeline, or one COPY for a plain insert). Internal to the data layer: only the
// server engine's own files include it.

#include "dbexport.h"
#include "pgengine.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <libpq-fe.h>
#include <optional>
#include <vector>

namespace vorta::db {

/// One execution's values as the server reads them.
struct VORTA_DB_EXPORT Execution {
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

/// Executions sent together in one pipeline under one savepoint, their results read when the batch
/// is settled (before anything else goes to the server, or when it is full).
struct VORTA_DB_EXPORT PgBatchEntry {
    PgStatement* statement;
    Execution execution;
};

struct VORTA_DB_EXPORT PgBatch {
    using Entry = PgBatchEntry;
    std::vector<Entry> entries;
    QHash<const void*, int> counts;   // entries per statement (asked after every line of an import)
    // A batch of one plain insert goes as one COPY instead: its rows, in COPY's text format, are
    // streamed as they come.
    const PgStatement* copying = nullptr;
    QByteArray copyData;
};

class VORTA_DB_EXPORT PgStatement final : public NativeStatement {
public:
    PgStatement(PgEngine& engine, const QString& nativeSql);
    ~PgStatement() override;

    int paramCount() const override { return int(m_argMap.size()); }
    bool usesParam(int index) const override;
    void bind(int index, const QVariant& value, ParamType type) override;
    void clearBindings() override;
    bool step() override;
    void reset() override;
    qint64 changes() const override { return m_changes; }
    // The server describes the columns when it compiles, at the first run or when they are asked first.
    int columnCount() const override;
    QString columnName(int col) const override;
    QString columnDeclType(int col) const override;
    QVariant value(int col) const override;

private:
    struct Bound {
        QVariant value;
        ParamType type = ParamType::Unknown;
    };
    struct Column {
        QString name;
        QString declType;
        Oid type = 0;
    };

    /// What a value tells of its type when the server cannot tell from the statement.
    static Oid typeOfValue(const Bound& b);

    /// The text of a value for a parameter of that type, or nullopt for NULL.
    static std::optional<QByteArray> textFor(const Bound& b, Oid type);

    /// SELECT ?a [alias], ?b [alias] FROM DUAL: the parameters' indexes (0-based) and the column names.
    static QList<int> constantSelect(const QString& sql, QStringList* names);

    void described() const;

    /// A statement prepared in a server session that is gone is prepared again in the new one.
    void forgetIfStale();

    void prepare();

    static QString declaredType(Oid type, int mod);

    /// Sends one command; inside a transaction under a savepoint in the same round trip, so that its
    /// failure undoes it alone. Returns its result (the caller clears it).
    template <typename Send> PGresult* guarded(Send send);

    /// The types the values tell (a timestamp, bytes; 0 lets the statement tell). A null keeps what
    /// the statement was compiled with.
    std::vector<Oid> toldTypes() const;

    Execution execution() const;

    int send(const Execution& e) const;

public:
    void queue() override;

    int queuedCount() const override { return m_engine.queuedFor(this); }
    void flushQueue() override;

    // For the batch.
    friend class PgEngine;
    const QByteArray& name() const { return m_name; }
    int count() const { return m_count; }
    const QString& head() const { return m_head; }
    const QByteArray& sql() const { return m_sql; }
    /// "COPY t (a, b, ...) FROM STDIN" for a plain insert whose executions may go as one COPY; empty
    /// for any other statement (or one whose relation COPY refused).
    const QByteArray& copyHead() const { return m_copyHead; }
    void refuseCopy() { m_copyHead.clear(); }
    /// Appends an execution as a row of COPY's text format.
    void appendCopyRow(QByteArray& out, const Execution& e) const;

private:
    void run();

    PgEngine& m_engine;
    QString m_head;
    QByteArray m_sql;
    QByteArray m_name;
    QList<int> m_argMap;   // per ?n, its $k (0 when the text does not use it)
    int m_count = 0;   // parameters of the server's statement
    bool m_prepared = false;
    quint64 m_generation = 0;   // the server session it was prepared in
    bool m_control = false;   // SAVEPOINT, RELEASE, ROLLBACK TO...: runs as it is
    std::vector<Oid> m_told;   // the parameter types the statement was compiled with (0: its own)
    QList<int> m_local;   // a SELECT of the client's own values FROM DUAL: its parameters (?n - 1)...
    QStringList m_localColumns;   // ... and its column names
    QList<Oid> m_types;   // per $k, the type the server gave it
    QByteArray m_copyHead;   // see copyHead()
    std::vector<int> m_copyArgs;   // per column of a plain insert, its $k - 1
    QList<Column> m_columns;
    QList<Bound> m_values;   // per ?n
    PGresult* m_result = nullptr;
    int m_row = -1;
    qint64 m_changes = 0;
};

}   // namespace vorta::db
