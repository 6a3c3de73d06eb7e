#pragma once
// A dataset over one statement: SQL held as lines, named parameters, typed fields, navigation,
// editing with the states inactive / browse / edit / insert, and cached updates applied through an
// update object. Events are plain callbacks named as the host's framework names them.

#include "dbexport.h"
#include "connection.h"
#include "field.h"
#include "param.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace vorta::db {

class Database;
class DataSource;
class UpdateSql;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

class VORTA_DB_EXPORT Query {
public:
    explicit Query(const QString& databaseName = QStringLiteral("Data_Base"));
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    using Event = std::function<void(Query&)>;

    // --- statement and parameters -----------------------------------------------------------------
    const QString& databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& n);
    const QStringList& sql() const { return m_sql; }
    /// Replaces the statement: closes the dataset and re-reads the parameters (values of names that
    /// stay are kept).
    void setSql(const QStringList& lines);
    void setSqlText(const QString& text);
    void clearSql() { setSql({}); }
    void addSql(const QString& line);
    QString sqlText() const { return m_sql.join(QLatin1Char('\n')); }
    Params& params() { return m_params; }
    Param& paramByName(const QString& name) { return m_params.paramByName(name); }

    // --- open / close / execute ------------------------------------------------------------------------
    void open();
    /// Runs the SELECT and makes each row in turn the current record while perRecord runs, keeping no
    /// other: a result too large to hold (an export) is read in the memory of one row. Fields are typed
    /// as open() types them, an expression that only its values type by the first row. The dataset is
    /// closed when it returns, also after a failure; nothing else (navigation, editing) works meanwhile.
    void stream(const std::function<void()>& perRecord);
    void close();
    bool active() const { return m_state != DataSetState::Inactive; }
    /// Runs a statement that returns no rows (DML, an anonymous block, COMMIT).
    void execSql();
    qint64 rowsAffected() const { return m_rowsAffected; }
    DataSetState state() const { return m_state; }
    /// Whether a record is being edited or inserted.
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    /// Puts the current record into editing unless a record is being edited or inserted already.
    void editIfNeeded()
    {
        if (!isEditing())
            edit();
    }

    // --- fields ------------------------------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    Field& field(int i) { return *m_fields.at(size_t(i)); }
    Field* findField(const QString& name);
    /// Case-insensitive; throws DatabaseError when there is none.
    Field& fieldByName(const QString& name);
    QStringList fieldNames() const;

    // --- navigation ----------------------------------------------------------------------------------
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_records.empty(); }
    int recordCount() const { return int(m_records.size()); }
    /// 1-based position of the current record, 0 when there is none.
    int recNo() const { return m_cur + 1; }
    void setRecNo(int n);
    /// Moves to the first record whose field equals the value (text comparison with case, as given).
    bool locate(const QString& fieldName, const QVariant& value, bool caseInsensitive = false, bool partialKey = false);
    /// The value of a field in another record, without moving.
    QVariant valueAt(int recordIndex, int fieldIndex) const;

    // --- editing ------------------------------------------------------------------------------------
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    /// Posts a pending edit or insert, if any.
    void checkBrowseMode();

    // --- cached updates ------------------------------------------------------------------------------
    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool on);
    UpdateSql* updateObject() const { return m_updateObject; }
    void setUpdateObject(UpdateSql* u) { m_updateObject = u; }
    /// Runs the update statements for every cached change, all or nothing.
    void applyUpdates();
    /// Marks the applied changes as done: the cache is empty afterwards.
    void commitUpdates();
    /// Discards every cached change, giving back the records as read.
    void cancelUpdates();
    bool updatesPending() const;
    UpdateStatus updateStatus() const;

    // --- events -------------------------------------------------------------------------------------
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, beforeEdit, afterEdit;
    Event beforePost, afterPost, beforeCancel, afterCancel;
    Event beforeDelete, afterDelete, afterScroll, onNewRecord;
    /// Turns events off while a window changes many records (the host framework's DisableControls too).
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

    // --- for fields, update objects and data sources -------------------------------------------------
    QVariant currentValue(int fieldIndex) const;
    QVariant originalValue(int fieldIndex) const;
    QVariant originalValueAt(int recordIndex, int fieldIndex, bool deletedRecord) const;
    QVariant valueAtRecord(int recordIndex, int fieldIndex, bool deletedRecord) const;
    /// The stored value itself (no copy); a shared null for positions that do not exist.
    const QVariant& valueRef(int recordIndex, int fieldIndex, bool deletedRecord) const;
    void setCurrentValue(int fieldIndex, const QVariant& v);
    bool blobModified(int fieldIndex) const;
    Database& database();
    void attach(DataSource* ds);
    void detach(DataSource* ds);

private:
    struct Record {
        QVector<QVariant> values;
        QVector<QVariant> original;   // as read; empty while unchanged
        UpdateStatus status = UpdateStatus::Unmodified;
        quint64 blobMask = 0;   // blob fields assigned since read
    };

    void prepare();
    void bindParams(Statement& st);
    /// Prepares, binds and runs the statement, which must be a SELECT; positioned before its first row.
    Statement& executeSelect();
    void buildFields(Statement& st, const std::vector<QVector<QVariant>>& rows);
    void setState(DataSetState s);
    void fire(const Event& e);
    void scrolled();
    /// One record forward (1) or back (-1); at either end only the end flag changes.
    void step(int delta);
    void insertAt(int position);
    void requireBrowse(const char* action);
    void requireEditing(const char* action) const;
    void applyRecordDirectly(int index);
    void notifyRecord();
    void notifyDataSet();

    QString m_databaseName;
    QStringList m_sql;
    Params m_params;
    std::unique_ptr<Statement> m_stmt;
    Database* m_database = nullptr;   // found by name, kept while the registry is unchanged
    quint64 m_databaseGeneration = 0;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<Record> m_records;
    std::vector<Record> m_deleted;
    Record m_buffer;   // the record being edited or inserted
    int m_cur = -1;
    int m_pending = 0;   // records of m_records holding a cached change
    bool m_eof = true;
    bool m_bof = true;
    DataSetState m_state = DataSetState::Inactive;
    bool m_cachedUpdates = false;
    UpdateSql* m_updateObject = nullptr;
    qint64 m_rowsAffected = 0;
    int m_controlsDisabled = 0;
    std::vector<DataSource*> m_sources;
    friend class Field;
};

/// Saves the record being edited or inserted in a transaction: post, apply the cached change, run
/// beforeCommit, commit; the cache is cleared afterwards. A transaction already open is joined and left
/// for its owner to commit (a larger unit of work). On any failure the transaction is rolled back and
/// the error raised, with the record's change still cached.
VORTA_DB_EXPORT void postInTransaction(Query& q, const std::function<void()>& beforeCommit = {});

}   // namespace vorta::db
