/*
 * Runs one SQLite connection behind an Oracle face: it opens and configures the database file,
 * compiles and steps statements, and turns SQLite failures into ORA- errors. compile() hands out
 * statements that keep a reference to the engine, so a failing step() comes back through
 * lastError() to mapError(). Sequence values taken inside a write transaction are counted in
 * m_sequences and written to ora_sequences by commit(), just before COMMIT. Two transaction hooks
 * keep that map in line with what SQLite really does. finishOpening() has to wait until the file
 * is accepted, because it changes the journal mode.
 */
#include "sqliteengine.h"

#include "oracletokenizer.h"
#include "sqlfunctions.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <sqlite3.h>

namespace vorta::db {

namespace {

// The text belongs to SQLite and may be overwritten by the next call on the handle, so it is
// copied into a QString at once.
QString lastMessage(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Shared by the constructor, which finds the file unwritable at opening, and by mapError(), which
// meets SQLITE_READONLY on a later statement.
SqlError readOnly(const QString& path)
{
    return SqlError::oracle(
        16000,
        QStringLiteral("banco de dados aberto somente para leitura: o arquivo %1 ou a sua pasta não pode ser gravado")
            .arg(path));
}

// First word in upper case, leading spaces skipped: "  delete from t" gives "DELETE". mapError()
// needs it to tell the two foreign key errors apart.
QString headOf(const QString& sql)
{
    return sql.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper();
}

// Owns the compiled statement and finalizes it on destruction. The engine is held by reference and
// must outlive it. As in SQLite, parameter indexes start at 1 and column indexes at 0.
class SqliteStatement final : public NativeStatement {
public:
    SqliteStatement(const SqliteEngine& engine, sqlite3_stmt* stmt, QString head)
        : m_engine(engine),
          m_stmt(stmt),
          m_head(std::move(head))
    {
    }
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    int paramCount() const override { return sqlite3_bind_parameter_count(m_stmt); }
    void bind(int index, const QVariant& value, ParamType type) override { bindValue(m_stmt, index, value, type); }
    // A reset keeps the bound values; this is what sets the parameters back to NULL before a
    // statement is reused.
    void clearBindings() override { sqlite3_clear_bindings(m_stmt); }
    // True while a row is available, false once the statement has finished. Both finishing and
    // failing reset the statement, so it can be bound and run again without a separate reset().
    bool step() override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE) {
            // SQLite keeps this count per connection, for the latest completed INSERT, UPDATE or
            // DELETE. It is copied here before another statement can replace it; after a SELECT it
            // still tells of an earlier change.
            m_changes = sqlite3_changes64(m_engine.handle());
            sqlite3_reset(m_stmt);
            return false;
        }
        // The error is stored on the connection, so it is turned into an SqlError before the reset
        // or any other call can disturb it.
        const SqlError err = m_engine.lastError(m_head);
        sqlite3_reset(m_stmt);
        throw err;
    }
    void reset() override { sqlite3_reset(m_stmt); }
    qint64 changes() const override { return m_changes; }
    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int col) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, col)); }
    QString columnDeclType(int col) const override
    {
        // SQLite returns null for a column that is an expression, such as count(*); callers get an
        // empty string then.
        const char* t = sqlite3_column_decltype(m_stmt, col);
        return t ? QString::fromUtf8(t).toUpper() : QString();
    }
    QVariant value(int col) const override { return columnValue(m_stmt, col); }

private:
    const SqliteEngine& m_engine;
    sqlite3_stmt* m_stmt;
    QString m_head;
    qint64 m_changes = 0;
};

}   // namespace

SqliteEngine::SqliteEngine(Connection& owner, const ConnectOptions& options)
    : m_owner(owner),
      m_path(options.path),
      m_busyTimeoutMs(options.busyTimeoutMs)
{
    // The engine's memory statistics take a global lock on every allocation; nothing reads them.
    // Only before the engine starts; later calls are refused by it and change nothing.
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;
    if (!options.create && !QFileInfo::exists(options.path))
        throw SqlError::oracle(1034,
                               QStringLiteral("database not available: the file %1 does not exist").arg(options.path));
    // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must never use
    // this handle at the same time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (options.create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(options.path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open normally still yields a handle, which carries the message and has to be
        // closed; it is null only when SQLite could not allocate it.
        const QString msg = db ? lastMessage(db) : QStringLiteral("out of memory");
        if (db)
            sqlite3_close(db);
        throw SqlError::oracle(1034, QStringLiteral("database not available: %1 (%2)").arg(options.path, msg));
    }
    // Asking for READWRITE is not enough: SQLite falls back to a read-only opening when the system
    // denies writing, and still returns SQLITE_OK.
    if (sqlite3_db_readonly(db, "main") == 1) {
        // A file this session cannot write is refused before its first read: that read would create the
        // journal files with the file's read-only permissions, and they would keep the database read-only
        // after its permissions are given back.
        sqlite3_close(db);
        throw readOnly(options.path);
    }
    m_db = db;
    sqlite3_extended_result_codes(db, 1);
    // The hooks receive this engine's address, so the object must stay in place for as long as the
    // handle is open.
    sqlite3_commit_hook(db, &SqliteEngine::onCommit, this);
    sqlite3_rollback_hook(db, &SqliteEngine::onRollback, this);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    // Nothing is written to the file before it is known to be ours: the first read tells whether it
    // is a database at all, the server's initializers whether it is one of ours; WAL comes last.
    char* err = nullptr;
    // foreign_keys is off by default in SQLite, and its LIKE ignores ASCII case where Oracle's
    // does not. A negative cache_size counts KiB, so -16384 is 16 MiB. The SELECT forces the
    // schema to be read, which makes a file that is no database fail here.
    const int prc = sqlite3_exec(db,
                                 "PRAGMA foreign_keys=ON; PRAGMA case_sensitive_like=ON; PRAGMA temp_store=MEMORY;"
                                 "PRAGMA cache_size=-16384; SELECT count(*) FROM sqlite_schema;",
                                 nullptr, nullptr, &err);
    if (prc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        // Extended codes are on by now, so the low byte is compared: it holds the primary code
        // whatever detail the upper bits add.
        const SqlError e = (prc & 0xff) == SQLITE_NOTADB
            ? SqlError::oracle(
                1157,
                QStringLiteral("cannot identify data file %1: it is not a database of this server").arg(options.path))
            : mapError(prc, msg);
        // The destructor does not run for an object whose constructor throws, so the handle is
        // closed here.
        close();
        throw e;
    }
    registerBuiltins(db, &owner);
    // A temporary view lives in this connection's temp schema, so DUAL is there for queries
    // without writing to the file.
    execScript(QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS DUAL AS SELECT 'X' AS DUMMY"));
}

SqliteEngine::~SqliteEngine()
{
    close();
}

void SqliteEngine::finishOpening()
{
    execScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"));
}

// Can be called repeatedly: once m_db is null only the already empty map is cleared again.
void SqliteEngine::close()
{
    m_sequences.clear();
    if (!m_db)
        return;
    sqlite3_stmt* s = nullptr;
    // Null asks for the first statement still open, and each finalize removes one, so the loop
    // ends when none is left. An open statement would make sqlite3_close_v2 put off the real
    // closing.
    while ((s = sqlite3_next_stmt(m_db, nullptr)) != nullptr)
        sqlite3_finalize(s);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Errors

SqlError SqliteEngine::lastError(const QString& head) const
{
    return mapError(sqlite3_extended_errcode(m_db), lastMessage(m_db), head);
}

// Goes from the most exact evidence to the vaguest: a message that is already an ORA- error, the
// extended code, the primary code, then the wording of the message. What matches nothing becomes
// ORA-00600 with SQLite's text. An empty head counts as "not a DELETE".
SqlError SqliteEngine::mapError(int code, const QString& message, const QString& head) const
{
    if (message.startsWith(QLatin1String("ORA-")))
        return SqlError(message);
    const int primary = code & 0xff;
    // Length limits are CHECK constraints whose name carries the column and its maximum:
    // "LEN$APP.CLIENT.NAME$40" is reported as ORA-12899 for "APP"."CLIENT"."NAME" (maximum: 40).
    // Renaming such constraints would turn the error into a plain ORA-02290.
    static const QRegularExpression len(
        QStringLiteral("CHECK constraint failed: LEN\\$([^.]+)\\.([^.]+)\\.([^$]+)\\$(\\d+)"));
    switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: {
        // Takes all that follows the first colon: "UNIQUE constraint failed: T.A, T.B" gives "T.A,
        // T.B".
        QString detail = message.section(QLatin1Char(':'), 1).trimmed();
        return SqlError::oracle(1, QStringLiteral("unique constraint (%1) violated").arg(detail));
    }
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        // SQLite reports both directions of a foreign key with one code, so the statement's first
        // word decides: a DELETE leaves children behind, anything else is taken to lack its
        // parent.
        if (head == QLatin1String("DELETE"))
            return SqlError::oracle(2292, QStringLiteral("integrity constraint violated - child record found"));
        return SqlError::oracle(2291, QStringLiteral("integrity constraint violated - parent key not found"));
    case SQLITE_CONSTRAINT_NOTNULL:
        return SqlError::oracle(
            1400, QStringLiteral("cannot insert NULL into (%1)").arg(message.section(QLatin1Char(':'), 1).trimmed()));
    case SQLITE_CONSTRAINT_CHECK: {
        const auto m = len.match(message);
        if (m.hasMatch())
            return SqlError::oracle(12899,
                                    QStringLiteral("value too large for column \"%1\".\"%2\".\"%3\" (maximum: %4)")
                                        .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4)));
        return SqlError::oracle(
            2290, QStringLiteral("check constraint (%1) violated").arg(message.section(QLatin1Char(':'), 1).trimmed()));
    }
    default:
        break;
    }
    // Matching the low byte covers the extended variants too: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xff is 5, SQLITE_BUSY.
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return busyError(m_busyTimeoutMs);
    case SQLITE_FULL:
        return SqlError::oracle(1653, QStringLiteral("unable to extend table: the disk is full"));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return SqlError::oracle(
            1157, QStringLiteral("cannot identify data file %1: it is not a database of this server").arg(m_path));
    case SQLITE_READONLY:
        return readOnly(m_path);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return SqlError::oracle(3113, QStringLiteral("end-of-file on communication channel (%1)").arg(message));
    default:
        break;
    }
    // From here on SQLite gives just the general SQLITE_ERROR, so the start or content of its
    // English message is all there is to go by.
    if (message.startsWith(QLatin1String("no such table:")) || message.startsWith(QLatin1String("unknown database")))
        return SqlError::oracle(
            942,
            QStringLiteral("table or view does not exist (%1)").arg(message.section(QLatin1Char(':'), 1).trimmed()));
    if (message.startsWith(QLatin1String("no such column:")) || message.startsWith(QLatin1String("no such function:")))
        return SqlError::oracle(
            904, QStringLiteral("\"%1\": invalid identifier").arg(message.section(QLatin1Char(':'), 1).trimmed()));
    if (message.contains(QLatin1String("syntax error")) || message.contains(QLatin1String("incomplete input")))
        return SqlError::oracle(900, QStringLiteral("invalid SQL statement (%1)").arg(message));
    // SQLite's own bounds on how deep an expression nests: refused by name, as the translator refuses
    // a statement nested deeper than its bound.
    if (message.startsWith(QLatin1String("Expression tree is too large"))
        || message == QLatin1String("parser stack overflow"))
        return dialect::expressionTooDeep();
    if (message.contains(QLatin1String("wrong number of arguments")))
        return SqlError::oracle(909, QStringLiteral("invalid number of arguments (%1)").arg(message));
    return SqlError::oracle(600, QStringLiteral("internal error: %1").arg(message));
}

// ---------------------------------------------------------------------------------------------------
// Statements and scripts

std::unique_ptr<NativeStatement> SqliteEngine::compile(const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // PERSISTENT tells SQLite the statement will be kept and reused. No tail pointer is passed, so
    // only the first statement in the text is compiled; several go through execScript().
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                      nullptr);
    if (rc != SQLITE_OK) {
        const SqlError err = lastError(headOf(sql));
        sqlite3_finalize(stmt);
        throw err;
    }
    return std::make_unique<SqliteStatement>(*this, stmt, headOf(sql));
}

// Runs the statements in order and stops at the first that fails; what earlier ones did stays
// unless a surrounding transaction is rolled back.
void SqliteEngine::execScript(const QString& sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message was allocated by SQLite: it is copied first, then released with
        // sqlite3_free.
        const QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        throw mapError(sqlite3_extended_errcode(m_db), msg);
    }
}

// ---------------------------------------------------------------------------------------------------
// Transactions

void SqliteEngine::begin()
{
    // IMMEDIATE takes the write lock now, so a busy database is reported here and not halfway
    // through the work. It also puts nextVal() on its in-memory path.
    execScript(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteEngine::commit()
{
    if (inTransaction()) {
        // Must come before COMMIT, since onCommit() refuses while counted values are unwritten. If
        // COMMIT itself fails, the transaction may stay open with the values in the table, and
        // nextVal() reads them again from there.
        flushSequences();
        execScript(QStringLiteral("COMMIT"));
    }
    m_sequences.clear();
}

void SqliteEngine::rollback()
{
    m_sequences.clear();
    if (inTransaction())
        execScript(QStringLiteral("ROLLBACK"));
}

// Asks SQLite instead of keeping a flag, because some errors, such as a full disk, can make it
// roll back by itself.
bool SqliteEngine::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

// Writes one UPDATE per sequence, however many values were taken: after 101 to 105 only 105 is
// stored. Should a step throw, the map is left as it was, so the commit hook still guards those
// values.
void SqliteEngine::flushSequences()
{
    for (auto it = m_sequences.cbegin(); it != m_sequences.cend(); ++it) {
        NativeLease s(m_owner, QStringLiteral("UPDATE ora_sequences SET last_value = ?1 WHERE name = ?2"));
        s.get()->bind(1, it->last, ParamType::Integer);
        s.get()->bind(2, it.key(), ParamType::String);
        s.get()->step();
    }
    m_sequences.clear();
}

// Nonzero tells SQLite to roll back. The hook cannot write the values itself, as a hook must not
// run statements on its own connection.
int SqliteEngine::onCommit(void* self)
{
    // Values counted in memory that were not written yet would be given out again after this
    // commit: such a commit (one that did not come through commit()) becomes a rollback instead.
    return static_cast<SqliteEngine*>(self)->m_sequences.isEmpty() ? 0 : 1;
}

// Also runs when onCommit() turns a commit down. The table is back at its old values then, so the
// counts based on the undone ones must go.
void SqliteEngine::onRollback(void* self)
{
    static_cast<SqliteEngine*>(self)->m_sequences.clear();
}

// ---------------------------------------------------------------------------------------------------
// Catalog, routines, sequences

QStringList SqliteEngine::relations()
{
    QStringList names;
    // The temp schema is listed as well, which brings in DUAL; a name present in both schemas
    // appears twice.
    for (const auto& row : m_owner.queryNative(
             QStringLiteral("SELECT name FROM sqlite_schema WHERE type IN ('table','view') "
                            "UNION ALL SELECT name FROM sqlite_temp_schema WHERE type IN ('table','view')")))
        names << row.value(0).toString().toUpper();
    return names;
}

// Maps upper-case column names to 'D' for dates, 'N' for numbers and 'T' for text, judged by
// declared type: NUMBER(10,2) is 'N', VARCHAR2(40) is 'T'. Other types, such as BLOB, get no
// entry, and an unknown relation gives an empty map.
QHash<QString, char> SqliteEngine::columnKinds(const QString& relation)
{
    QHash<QString, char> kinds;
    for (const QVariantList& c :
         m_owner.queryNative(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"), {relation})) {
        const QString type = c.value(1).toString().toUpper();
        const char kind = type == QLatin1String("DATE") ? 'D'
            : type.startsWith(QLatin1String("NUMBER")) || type.startsWith(QLatin1String("INT"))
                || type == QLatin1String("REAL")
            ? 'N'
            : type.contains(QLatin1String("CHAR")) || type == QLatin1String("CLOB") || type == QLatin1String("TEXT")
            ? 'T'
            : '\0';
        if (kind)
            kinds.insert(c.value(0).toString().toUpper(), kind);
    }
    return kinds;
}

void SqliteEngine::registerFunction(const QString& nativeName, int argCount, const Routine& fn)
{
    registerRoutineFunction(m_db, &m_owner, nativeName, argCount, fn);
}

void SqliteEngine::createSequence(const QString& oracleName, qint64 start, qint64 increment)
{
    execScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ora_sequences (name TEXT PRIMARY KEY, last_value INTEGER NOT NULL, increment INTEGER NOT NULL)"));
    // Stores the value before the first, since nextVal() adds the increment before returning:
    // start 100 with increment 10 is stored as 90, and the first call gives 100. A name already
    // present breaks the primary key.
    m_owner.execNative(QStringLiteral("INSERT INTO ora_sequences(name, last_value, increment) VALUES (?1, ?2, ?3)"),
                       {oracleName.toUpper(), start - increment, increment});
}

// Takes a value in one of three ways: from the map if already counted, from the table into the map
// inside a write transaction, or else by updating the table directly. The name is looked up
// exactly as passed, while createSequence() stores it in upper case.
qint64 SqliteEngine::nextVal(const QString& name)
{
    const auto missing = [&name] {
        return SqlError::oracle(2289, QStringLiteral("sequence does not exist (%1)").arg(name));
    };
    const auto lease = [&](const QString& sql) {
        try {
            return m_owner.acquireNative(sql);
        } catch (const SqlError& e) {
            if (e.oraCode() == 942)
                throw missing();   // no sequence was ever created in this database
            throw;
        }
    };
    // Hands the statement back on every way out, including the throw of missing().
    struct Release {
        Connection& c;
        NativeStatement* s;
        ~Release() { c.releaseNative(s); }
    };
    auto counted = m_sequences.find(name);
    if (counted != m_sequences.end()) {
        counted->last += counted->increment;
        return counted->last;
    }
    if (sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE) {
        // This session holds the write lock until it commits: nobody else can take a value meanwhile.
        Release r{m_owner, lease(QStringLiteral("SELECT last_value, increment FROM ora_sequences WHERE name = ?1"))};
        r.s->bind(1, name, ParamType::String);
        if (!r.s->step())
            throw missing();
        // With 100 stored and increment 1, this call returns 101 and the next 102 from the map,
        // while the table keeps 100 until commit() writes 102. A rollback drops the map, and
        // counting resumes from 100.
        SequenceState state{r.s->value(0).toLongLong(), r.s->value(1).toLongLong()};
        state.last += state.increment;
        m_sequences.insert(name, state);
        return state.last;
    }
    // Without the write lock another session could read the same last_value, so adding and reading
    // back are one statement.
    Release r{
        m_owner,
        lease(QStringLiteral(
            "UPDATE ora_sequences SET last_value = last_value + increment WHERE name = ?1 RETURNING last_value"))};
    r.s->bind(1, name, ParamType::String);
    if (!r.s->step())
        throw missing();
    const qint64 value = r.s->value(0).toLongLong();
    // The value is read first, as a column is valid only until the next step. This step then runs
    // the statement to its end, which outside an explicit transaction is when the UPDATE commits.
    r.s->step();
    return value;
}

}   // namespace vorta::db
