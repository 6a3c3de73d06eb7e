#include "connection.h"

#include "oracledialect.h"
#include "oradate.h"
#include "settings.h"
#include "sqlfunctions.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <set>
#include <sqlite3.h>

namespace vorta::db {

namespace {

constexpr quint32 kMagic = 0x564f5254;  // "VORT"

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}
std::set<Connection*>& liveConnections()
{
    static std::set<Connection*> s;
    return s;
}
std::vector<Connection::Initializer>& initializers()
{
    static std::vector<Connection::Initializer> v;
    return v;
}

QString lastMessage(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

SqlError readOnly(const QString& path)
{
    return SqlError::oracle(16000, QStringLiteral("banco de dados aberto somente para leitura: o arquivo %1 ou a sua pasta não pode ser gravado").arg(path));
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Opening and closing

ConnectOptions ConnectOptions::fromSettings(const QString& path, const QString& user)
{
    ConnectOptions o;
    o.path = path;
    o.user = user.isEmpty() ? setting(QStringLiteral("database"), QStringLiteral("user"), "VORTA_DB_USER") : user;
    o.password = setting(QStringLiteral("database"), QStringLiteral("password"), "VORTA_DB_PASSWORD");
    bool ok = false;
    const int busy = setting(QStringLiteral("database"), QStringLiteral("busy_timeout_ms"), "VORTA_DB_BUSY_TIMEOUT_MS").toInt(&ok);
    if (ok && busy >= 0)
        o.busyTimeoutMs = busy;  // anything else keeps the default
    return o;
}

Connection::Connection() = default;

std::shared_ptr<Connection> Connection::open(const ConnectOptions& options)
{
    // The engine's memory statistics take a global lock on every allocation; nothing reads them.
    // Only before the engine starts; later calls are refused by it and change nothing.
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;
    std::shared_ptr<Connection> conn(new Connection());
    conn->m_path = options.path;
    if (!options.create && !QFileInfo::exists(options.path))
        throw SqlError::oracle(1034, QStringLiteral("database not available: the file %1 does not exist").arg(options.path));
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (options.create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(options.path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? lastMessage(db) : QStringLiteral("out of memory");
        if (db)
            sqlite3_close(db);
        throw SqlError::oracle(1034, QStringLiteral("database not available: %1 (%2)").arg(options.path, msg));
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        // A file this session cannot write is refused before its first read: that read would create the
        // journal files with the file's read-only permissions, and they would keep the database read-only
        // after its permissions are given back.
        sqlite3_close(db);
        throw readOnly(options.path);
    }
    conn->m_db = db;
    conn->m_magic = kMagic;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_commit_hook(db, &Connection::onCommit, conn.get());
    sqlite3_rollback_hook(db, &Connection::onRollback, conn.get());
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    conn->m_busyTimeoutMs = options.busyTimeoutMs;
    try {
        // The first read of the file tells whether it is a database at all.
        // Nothing is written to the file before it is known to be ours: the first read tells whether it
        // is a database at all, the server's initializers whether it is one of ours; WAL comes last.
        char* err = nullptr;
        const int prc = sqlite3_exec(db,
            "PRAGMA foreign_keys=ON; PRAGMA case_sensitive_like=ON; PRAGMA temp_store=MEMORY;"
            "PRAGMA cache_size=-16384; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr, &err);
        if (prc != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : "");
            sqlite3_free(err);
            if ((prc & 0xff) == SQLITE_NOTADB)
                throw SqlError::oracle(1157, QStringLiteral("cannot identify data file %1: it is not a database of this server").arg(options.path));
            throw conn->mapError(prc, msg);
        }
        conn->registerBuiltins();
        conn->execScriptNative(QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS DUAL AS SELECT 'X' AS DUMMY"));
        conn->m_user = options.user.trimmed().toUpper();
        if (conn->m_user.isEmpty())
            conn->m_user = QStringLiteral("VORTA");
        {
            std::lock_guard<std::mutex> lock(registryMutex());
            liveConnections().insert(conn.get());
        }
        std::vector<Initializer> inits;
        {
            std::lock_guard<std::mutex> lock(registryMutex());
            inits = initializers();
        }
        for (const auto& init : inits)
            init(*conn, options);
        conn->execScriptNative(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"));
    } catch (...) {
        conn->close();
        throw;
    }
    return conn;
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        liveConnections().erase(this);
    }
    m_plans.clear();
    qDeleteAll(m_nativeCache);  // their statements are finalized with the others below
    m_nativeCache.clear();
    m_cachedByStmt.clear();
    m_sequences.clear();
    if (m_db) {
        sqlite3_stmt* s = nullptr;
        while ((s = sqlite3_next_stmt(m_db, nullptr)) != nullptr)
            sqlite3_finalize(s);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_magic = 0;
}

void Connection::addInitializer(Initializer init)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    initializers().push_back(std::move(init));
}

std::shared_ptr<Connection> Connection::fromHandle(void* handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex());
    auto* c = static_cast<Connection*>(handle);
    if (!liveConnections().count(c) || c->m_magic != kMagic)
        return nullptr;
    return c->shared_from_this();
}

void Connection::setUserName(const QString& user)
{
    m_user = user.trimmed().toUpper();
}

void Connection::ensureOpen() const
{
    if (!m_db)
        throw SqlError::oracle(3114, QStringLiteral("not connected to ORACLE"));
}

// ---------------------------------------------------------------------------------------------------
// Errors

SqlError Connection::mapError(int code, const QString& message, const QString& head) const
{
    if (message.startsWith(QLatin1String("ORA-")))
        return SqlError(message);
    const int primary = code & 0xff;
    static const QRegularExpression len(QStringLiteral("CHECK constraint failed: LEN\\$([^.]+)\\.([^.]+)\\.([^$]+)\\$(\\d+)"));
    switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY: {
        QString detail = message.section(QLatin1Char(':'), 1).trimmed();
        return SqlError::oracle(1, QStringLiteral("unique constraint (%1) violated").arg(detail));
    }
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        if (head == QLatin1String("DELETE"))
            return SqlError::oracle(2292, QStringLiteral("integrity constraint violated - child record found"));
        return SqlError::oracle(2291, QStringLiteral("integrity constraint violated - parent key not found"));
    case SQLITE_CONSTRAINT_NOTNULL:
        return SqlError::oracle(1400, QStringLiteral("cannot insert NULL into (%1)").arg(message.section(QLatin1Char(':'), 1).trimmed()));
    case SQLITE_CONSTRAINT_CHECK: {
        const auto m = len.match(message);
        if (m.hasMatch())
            return SqlError::oracle(12899, QStringLiteral("value too large for column \"%1\".\"%2\".\"%3\" (maximum: %4)")
                                               .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4)));
        return SqlError::oracle(2290, QStringLiteral("check constraint (%1) violated").arg(message.section(QLatin1Char(':'), 1).trimmed()));
    }
    default:
        break;
    }
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SqlError::oracle(54, QStringLiteral("banco de dados ocupado: outra sessão está gravando e a espera de %1 s se esgotou; tente novamente em instantes")
                                        .arg(m_busyTimeoutMs / 1000.0, 0, 'f', m_busyTimeoutMs % 1000 ? 1 : 0));
    case SQLITE_FULL:
        return SqlError::oracle(1653, QStringLiteral("unable to extend table: the disk is full"));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return SqlError::oracle(1157, QStringLiteral("cannot identify data file %1: it is not a database of this server").arg(m_path));
    case SQLITE_READONLY:
        return readOnly(m_path);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return SqlError::oracle(3113, QStringLiteral("end-of-file on communication channel (%1)").arg(message));
    default:
        break;
    }
    if (message.startsWith(QLatin1String("no such table:")) || message.startsWith(QLatin1String("unknown database")))
        return SqlError::oracle(942, QStringLiteral("table or view does not exist (%1)").arg(message.section(QLatin1Char(':'), 1).trimmed()));
    if (message.startsWith(QLatin1String("no such column:")) || message.startsWith(QLatin1String("no such function:")))
        return SqlError::oracle(904, QStringLiteral("\"%1\": invalid identifier").arg(message.section(QLatin1Char(':'), 1).trimmed()));
    if (message.contains(QLatin1String("syntax error")) || message.contains(QLatin1String("incomplete input")))
        return SqlError::oracle(900, QStringLiteral("invalid SQL statement (%1)").arg(message));
    if (message.contains(QLatin1String("wrong number of arguments")))
        return SqlError::oracle(909, QStringLiteral("invalid number of arguments (%1)").arg(message));
    return SqlError::oracle(600, QStringLiteral("internal error: %1").arg(message));
}

// ---------------------------------------------------------------------------------------------------
// Native access

sqlite3_stmt* Connection::prepareNative(const QString& sql)
{
    ensureOpen();
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = lastMessage(m_db);
        sqlite3_finalize(stmt);
        throw mapError(rc, msg, sql.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper());
    }
    ++m_compiles;
    return stmt;
}

namespace {
constexpr int kNativeCacheSize = 256;
}

sqlite3_stmt* Connection::acquireNative(const QString& sql)
{
    ensureOpen();
    const auto it = m_nativeCache.constFind(sql);
    if (it != m_nativeCache.cend()) {
        CachedNative* entry = it.value();
        if (entry->inUse)
            return prepareNative(sql);  // the same text twice at once (a query inside a query's routine)
        entry->inUse = true;
        entry->lastUse = ++m_useClock;
        return entry->stmt;
    }
    sqlite3_stmt* stmt = prepareNative(sql);
    if (m_nativeCache.size() >= kNativeCacheSize) {
        // Forget the least recently used idle statement.
        auto oldest = m_nativeCache.end();
        for (auto e = m_nativeCache.begin(); e != m_nativeCache.end(); ++e)
            if (!e.value()->inUse && (oldest == m_nativeCache.end() || e.value()->lastUse < oldest.value()->lastUse))
                oldest = e;
        if (oldest == m_nativeCache.end())
            return stmt;  // everything is in use: this one stays uncached
        sqlite3_finalize(oldest.value()->stmt);
        m_cachedByStmt.remove(oldest.value()->stmt);
        delete oldest.value();
        m_nativeCache.erase(oldest);
    }
    auto* entry = new CachedNative{stmt, true, ++m_useClock};
    m_nativeCache.insert(sql, entry);
    m_cachedByStmt.insert(stmt, entry);
    return stmt;
}

void Connection::releaseNative(sqlite3_stmt* stmt)
{
    if (!stmt || !m_db)
        return;  // a closed connection finalized everything already
    CachedNative* entry = m_cachedByStmt.value(stmt, nullptr);
    if (!entry) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);  // large texts bound to it are freed now
    entry->inUse = false;
}

void Connection::dropIdleNative()
{
    for (auto it = m_nativeCache.begin(); it != m_nativeCache.end();) {
        CachedNative* entry = it.value();
        if (entry->inUse) {
            ++it;
            continue;
        }
        if (m_db)
            sqlite3_finalize(entry->stmt);
        m_cachedByStmt.remove(entry->stmt);
        delete entry;
        it = m_nativeCache.erase(it);
    }
}

void Connection::execNative(const QString& sql, const QVariantList& args)
{
    std::vector<QVariantList> ignored = queryNative(sql, args);
    (void)ignored;
}

std::vector<QVariantList> Connection::queryNative(const QString& sql, const QVariantList& args)
{
    NativeLease lease(*this, sql);
    sqlite3_stmt* s = lease.get();
    if (!s)
        return {};
    for (int i = 0; i < args.size(); ++i)
        bindValue(s, i + 1, args[i], ParamType::Unknown);
    std::vector<QVariantList> rows;
    for (;;) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw mapError(sqlite3_extended_errcode(m_db), lastMessage(m_db), sql.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper());
        QVariantList row;
        const int n = sqlite3_column_count(s);
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row.append(columnValue(s, c));
        rows.push_back(std::move(row));
    }
    return rows;
}

QVariant Connection::queryValueNative(const QString& sql, const QVariantList& args)
{
    const auto rows = queryNative(sql, args);
    if (rows.empty() || rows.front().isEmpty())
        return {};
    return rows.front().front();
}

void Connection::execScriptNative(const QString& sql)
{
    ensureOpen();
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        throw mapError(sqlite3_extended_errcode(m_db), msg);
    }
}

qint64 Connection::changesNative() const
{
    return m_db ? sqlite3_changes64(m_db) : 0;
}

// ---------------------------------------------------------------------------------------------------
// Transactions

void Connection::begin()
{
    ensureOpen();
    if (inTransaction())
        throw SqlError::oracle(1453, QStringLiteral("a transaction is already in progress"));
    execScriptNative(QStringLiteral("BEGIN IMMEDIATE"));
}

void Connection::commit()
{
    ensureOpen();
    if (inTransaction()) {
        flushSequences();
        execScriptNative(QStringLiteral("COMMIT"));
    }
    m_sequences.clear();
}

void Connection::rollback()
{
    ensureOpen();
    m_sequences.clear();
    if (inTransaction())
        execScriptNative(QStringLiteral("ROLLBACK"));
}

void Connection::flushSequences()
{
    for (auto it = m_sequences.cbegin(); it != m_sequences.cend(); ++it) {
        NativeLease s(*this, QStringLiteral("UPDATE ora_sequences SET last_value = ?1 WHERE name = ?2"));
        bindValue(s.get(), 1, it->last, ParamType::Integer);
        bindValue(s.get(), 2, it.key(), ParamType::String);
        if (sqlite3_step(s.get()) != SQLITE_DONE)
            throw mapError(sqlite3_extended_errcode(m_db), lastMessage(m_db), QStringLiteral("UPDATE"));
    }
    m_sequences.clear();
}

int Connection::onCommit(void* self)
{
    // Values counted in memory that were not written yet would be given out again after this
    // commit: such a commit (one that did not come through commit()) becomes a rollback instead.
    return static_cast<Connection*>(self)->m_sequences.isEmpty() ? 0 : 1;
}

void Connection::onRollback(void* self)
{
    static_cast<Connection*>(self)->m_sequences.clear();
}

bool Connection::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

// ---------------------------------------------------------------------------------------------------
// Catalog, routines, sequences

void Connection::loadCatalog()
{
    ensureOpen();
    m_relations.clear();
    m_dateColumns.clear();
    m_schemas.clear();
    const auto rows = queryNative(QStringLiteral(
        "SELECT name FROM sqlite_schema WHERE type IN ('table','view') "
        "UNION ALL SELECT name FROM sqlite_temp_schema WHERE type IN ('table','view')"));
    for (const auto& row : rows) {
        const QString name = row.value(0).toString().toUpper();
        const int dot = name.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            continue;
        m_relations.insert(name, true);
        m_schemas.insert(name.left(dot), true);
    }
    for (auto it = m_functions.cbegin(); it != m_functions.cend(); ++it)
        m_schemas.insert(it.key().section(QLatin1Char('.'), 0, 0), true);
    for (auto it = m_procedures.cbegin(); it != m_procedures.cend(); ++it)
        m_schemas.insert(it.key().section(QLatin1Char('.'), 0, 0), true);
    m_catalogLoaded = true;
}

void Connection::invalidateCatalog()
{
    m_catalogLoaded = false;
    m_plans.clear();
    dropIdleNative();
}

bool Connection::hasRelation(const QString& oracleName)
{
    if (!m_catalogLoaded)
        loadCatalog();
    return m_relations.contains(oracleName.toUpper());
}

bool Connection::isSchema(const QString& name)
{
    if (!m_catalogLoaded)
        loadCatalog();
    return m_schemas.contains(name.toUpper());
}

void Connection::registerFunction(const QString& oracleName, int argCount, Routine fn)
{
    ensureOpen();
    const QString name = oracleName.toUpper();
    auto entry = std::make_shared<FunctionEntry>(FunctionEntry{argCount, std::move(fn)});
    m_functions.insert(name, entry);
    registerRoutineFunction(m_db, this, nativeFunctionName(name), argCount, entry->fn);
    invalidateCatalog();
}

void Connection::registerProcedure(const QString& oracleName, Routine fn)
{
    m_procedures.insert(oracleName.toUpper(), std::move(fn));
    invalidateCatalog();
}

bool Connection::hasFunction(const QString& oracleName) const
{
    return m_functions.contains(oracleName.toUpper());
}

bool Connection::hasProcedure(const QString& oracleName) const
{
    return m_procedures.contains(oracleName.toUpper());
}

QVariant Connection::callProcedure(const QString& oracleName, const RoutineArgs& args)
{
    ensureOpen();
    const auto it = m_procedures.constFind(oracleName.toUpper());
    if (it == m_procedures.cend())
        throw SqlError::oracle(6550, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(oracleName.toUpper()));
    const Routine fn = it.value();  // a copy: the routine may register others
    return fn(*this, args);
}

void Connection::createSequence(const QString& oracleName, qint64 start, qint64 increment)
{
    execScriptNative(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS ora_sequences (name TEXT PRIMARY KEY, last_value INTEGER NOT NULL, increment INTEGER NOT NULL)"));
    execNative(QStringLiteral("INSERT INTO ora_sequences(name, last_value, increment) VALUES (?1, ?2, ?3)"),
               {oracleName.toUpper(), start - increment, increment});
}

qint64 Connection::nextVal(const QString& oracleName)
{
    // Names arrive in upper case from the translator and the server: copy only when they are not.
    const bool lower = std::any_of(oracleName.cbegin(), oracleName.cend(), [](QChar c) { return c.unicode() >= 'a' && c.unicode() <= 'z'; });
    const QString name = lower ? oracleName.toUpper() : oracleName;
    const auto missing = [&name] { return SqlError::oracle(2289, QStringLiteral("sequence does not exist (%1)").arg(name)); };
    const auto lease = [&](const QString& sql) {
        try {
            return acquireNative(sql);
        } catch (const SqlError& e) {
            if (e.oraCode() == 942)
                throw missing();  // no sequence was ever created in this database
            throw;
        }
    };
    const auto step = [this](sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw mapError(sqlite3_extended_errcode(m_db), lastMessage(m_db), QStringLiteral("UPDATE"));
        return rc == SQLITE_ROW;
    };
    struct Release {
        Connection& c;
        sqlite3_stmt* s;
        ~Release() { c.releaseNative(s); }
    };
    qint64 value = 0;
    auto counted = m_sequences.find(name);
    if (counted != m_sequences.end()) {
        counted->last += counted->increment;
        value = counted->last;
    } else if (sqlite3_txn_state(m_db, "main") == SQLITE_TXN_WRITE) {
        // This session holds the write lock until it commits: nobody else can take a value meanwhile.
        Release r{*this, lease(QStringLiteral("SELECT last_value, increment FROM ora_sequences WHERE name = ?1"))};
        bindValue(r.s, 1, name, ParamType::String);
        if (!step(r.s))
            throw missing();
        SequenceState state{sqlite3_column_int64(r.s, 0), sqlite3_column_int64(r.s, 1)};
        state.last += state.increment;
        value = state.last;
        m_sequences.insert(name, state);
    } else {
        Release r{*this, lease(QStringLiteral("UPDATE ora_sequences SET last_value = last_value + increment WHERE name = ?1 RETURNING last_value"))};
        bindValue(r.s, 1, name, ParamType::String);
        if (!step(r.s))
            throw missing();
        value = sqlite3_column_int64(r.s, 0);
        step(r.s);
    }
    m_session.insert(QStringLiteral("currval:") + name, value);
    return value;
}

// ---------------------------------------------------------------------------------------------------
// Oracle statements

std::shared_ptr<Plan> Connection::planFor(const QString& oracleSql)
{
    ensureOpen();
    if (!m_catalogLoaded)
        loadCatalog();
    auto it = m_plans.constFind(oracleSql);
    if (it != m_plans.cend())
        return it.value();
    DialectCatalog cat;
    cat.isSchema = [this](const QString& s) { return m_schemas.contains(s); };
    cat.isRelation = [this](const QString& r) { return m_relations.contains(r); };
    cat.isFunction = [this](const QString& f) { return m_functions.contains(f); };
    cat.isDateColumn = [this](const QString& relation, const QString& column) {
        auto it = m_dateColumns.find(relation);
        if (it == m_dateColumns.end()) {
            QSet<QString> dates;
            for (const QVariantList& c : queryNative(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"), {relation}))
                if (c.value(1).toString().compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
                    dates.insert(c.value(0).toString().toUpper());
            it = m_dateColumns.insert(relation, dates);
        }
        return it->contains(column);
    };
    auto plan = std::make_shared<Plan>(translateOracle(oracleSql, cat));
    plan->writes = plan->kind == StatementKind::Select && plan->sql.text.contains(QLatin1String("ORA_NEXTVAL("));
    if (m_plans.size() > 2000)
        m_plans.clear();
    m_plans.insert(oracleSql, plan);
    return plan;
}

std::unique_ptr<Statement> Connection::prepare(const QString& oracleSql)
{
    auto plan = planFor(oracleSql);
    return std::unique_ptr<Statement>(new Statement(shared_from_this(), plan));
}

void Connection::execute(const QString& oracleSql, const QVariantHash& params)
{
    auto st = prepare(oracleSql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        st->bind(it.key(), it.value());
    st->execute();
}

QString Connection::translate(const QString& oracleSql)
{
    auto plan = planFor(oracleSql);
    if (plan->kind == StatementKind::Block) {
        QStringList parts;
        for (const auto& s : plan->steps)
            parts << (s.type == BlockStep::Type::Call ? s.routine + QStringLiteral(" <- ") + s.sql.text : s.sql.text);
        return parts.join(QStringLiteral("; "));
    }
    return plan->sql.text;
}

// ---------------------------------------------------------------------------------------------------
// Statement

Statement::Statement(std::shared_ptr<Connection> conn, std::shared_ptr<Plan> plan)
    : m_conn(std::move(conn)), m_plan(std::move(plan))
{
    for (int i = 0; i < m_plan->params.size(); ++i) {
        m_values.append(QVariant());
        m_types.append(ParamType::Unknown);
    }
    if (m_plan->kind == StatementKind::Select || m_plan->kind == StatementKind::Dml)
        m_stmt = m_conn->acquireNative(m_plan->sql.text);
}

Statement::~Statement()
{
    if (m_ownTransaction)
        endOwnTransaction(false);
    m_conn->releaseNative(m_stmt);
}

void Statement::endOwnTransaction(bool success)
{
    m_ownTransaction = false;
    if (!m_conn->isOpen())
        return;
    if (m_stmt)
        sqlite3_reset(m_stmt);
    try {
        if (success)
            m_conn->commit();
        else
            m_conn->rollback();
    } catch (...) {
        if (success)
            throw;
    }
}

StatementKind Statement::kind() const { return m_plan->kind; }
const QStringList& Statement::paramNames() const { return m_plan->params; }

int Statement::paramIndex(const QString& name) const
{
    return int(m_plan->params.indexOf(name.toUpper()));
}

void Statement::bind(int index, const QVariant& value, ParamType type)
{
    if (index < 0 || index >= m_values.size())
        throw SqlError::oracle(1006, QStringLiteral("bind variable does not exist"));
    m_values[index] = value;
    m_types[index] = type;
}

void Statement::bind(const QString& name, const QVariant& value, ParamType type)
{
    const int idx = paramIndex(name);
    if (idx < 0)
        throw SqlError::oracle(1006, QStringLiteral("bind variable does not exist (%1)").arg(name));
    bind(idx, value, type);
}

void Statement::clearBindings()
{
    for (int i = 0; i < m_values.size(); ++i) {
        m_values[i] = QVariant();
        m_types[i] = ParamType::Unknown;
    }
}

void Statement::bindNative(sqlite3_stmt* stmt, int nativeIndex, const QVariant& value, ParamType type)
{
    bindValue(stmt, nativeIndex, value, type);
}

namespace {

void bindAll(sqlite3_stmt* stmt, const QVariantList& values, const QList<ParamType>& types)
{
    const int n = sqlite3_bind_parameter_count(stmt);
    for (int i = 0; i < n && i < values.size(); ++i)
        bindValue(stmt, i + 1, values[i], types[i]);
}

} // namespace

void Statement::execute()
{
    m_conn->ensureOpen();
    m_rowsAffected = 0;
    m_hasRow = false;
    switch (m_plan->kind) {
    case StatementKind::Empty:
        return;
    case StatementKind::Commit:
        m_conn->commit();
        return;
    case StatementKind::Rollback:
        m_conn->rollback();
        return;
    case StatementKind::Block:
        runBlock();
        return;
    case StatementKind::Select:
    case StatementKind::Dml:
        break;
    }
    if (m_ownTransaction)
        endOwnTransaction(false);
    sqlite3_reset(m_stmt);
    bindAll(m_stmt, m_values, m_types);
    if (m_plan->kind == StatementKind::Select) {
        m_stepped = false;
        // A SELECT that takes a sequence value writes while it reads. Outside a transaction it would
        // have to upgrade its read lock, which cannot wait for another writer: take the write lock
        // first (waiting as every write does) and commit when the rows have been read.
        if (m_plan->writes && !m_conn->inTransaction()) {
            m_conn->begin();
            m_ownTransaction = true;
        }
        return;
    }
    stepOnce();
}

void Statement::stepOnce()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const SqlError err = m_conn->mapError(sqlite3_extended_errcode(m_conn->m_db), lastMessage(m_conn->m_db), m_plan->head);
        sqlite3_reset(m_stmt);
        throw err;
    }
    m_rowsAffected = sqlite3_changes64(m_conn->m_db);
    sqlite3_reset(m_stmt);
}

void Statement::executeWith(const QVariant* const* values, const ParamType* types, int count)
{
    if (m_plan->kind != StatementKind::Dml) {
        for (int i = 0; i < count; ++i)
            bind(i, *values[i], types[i]);
        execute();
        return;
    }
    m_conn->ensureOpen();
    sqlite3_reset(m_stmt);
    const int n = std::min(count, sqlite3_bind_parameter_count(m_stmt));
    for (int i = 0; i < n; ++i)
        bindValue(m_stmt, i + 1, *values[i], types[i]);
    stepOnce();
}

bool Statement::next()
{
    if (m_plan->kind != StatementKind::Select || !m_stmt)
        return false;
    m_stepped = true;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return true;
    }
    m_hasRow = false;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        if (m_ownTransaction)
            endOwnTransaction(true);
        return false;
    }
    const SqlError err = m_conn->mapError(sqlite3_extended_errcode(m_conn->m_db), lastMessage(m_conn->m_db), m_plan->head);
    sqlite3_reset(m_stmt);
    if (m_ownTransaction)
        endOwnTransaction(false);
    throw err;
}

void Statement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
    m_hasRow = false;
    // The values read so far were handed out: what the statement took from a sequence stays taken.
    if (m_ownTransaction)
        endOwnTransaction(true);
}

int Statement::columnCount() const { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }

QString Statement::columnName(int col) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, col)) : QString();
}

QString Statement::columnDeclType(int col) const
{
    const char* t = m_stmt ? sqlite3_column_decltype(m_stmt, col) : nullptr;
    return t ? QString::fromUtf8(t).toUpper() : QString();
}

char Statement::columnKind(int col) const
{
    return col >= 0 && col < m_plan->columnKinds.size() ? m_plan->columnKinds[col] : '?';
}

QVariant Statement::value(int col) const
{
    if (!m_hasRow)
        return {};
    return columnValue(m_stmt, col);
}

void Statement::runBlock()
{
    Connection& c = *m_conn;
    // The block is atomic: a failure undoes what it did since its start or since its last commit.
    bool own = !c.inTransaction();
    if (own)
        c.begin();
    else
        c.execScriptNative(QStringLiteral("SAVEPOINT ora_block"));
    try {
        for (const BlockStep& step : m_plan->steps) {
            switch (step.type) {
            case BlockStep::Type::Commit:
                if (!own)
                    c.execScriptNative(QStringLiteral("RELEASE ora_block"));
                c.commit();
                c.begin();
                own = true;
                break;
            case BlockStep::Type::Rollback:
                if (!own)
                    c.execScriptNative(QStringLiteral("RELEASE ora_block"));
                c.rollback();
                c.begin();
                own = true;
                break;
            case BlockStep::Type::Sql: {
                NativeLease g(c, step.sql.text);
                bindAll(g.get(), m_values, m_types);
                const int rc = sqlite3_step(g.get());
                if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                    throw c.mapError(sqlite3_extended_errcode(c.m_db), lastMessage(c.m_db), step.head);
                m_rowsAffected += sqlite3_changes64(c.m_db);
                break;
            }
            case BlockStep::Type::Call: {
                RoutineArgs args;
                if (!step.sql.text.isEmpty()) {
                    NativeLease g(c, step.sql.text);
                    bindAll(g.get(), m_values, m_types);
                    const int rc = sqlite3_step(g.get());
                    if (rc != SQLITE_ROW)
                        throw c.mapError(sqlite3_extended_errcode(c.m_db), lastMessage(c.m_db), step.head);
                    for (int k = 0; k < sqlite3_column_count(g.get()); ++k)
                        args.append(columnValue(g.get(), k));
                }
                c.callProcedure(step.routine, args);
                break;
            }
            }
        }
    } catch (...) {
        if (c.isOpen()) {
            if (own)
                c.rollback();
            else
                c.execScriptNative(QStringLiteral("ROLLBACK TO ora_block; RELEASE ora_block"));
        }
        throw;
    }
    if (own)
        c.commit();
    else
        c.execScriptNative(QStringLiteral("RELEASE ora_block"));
}

} // namespace vorta::db
