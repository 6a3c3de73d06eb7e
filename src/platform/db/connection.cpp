/*
 * Runs Oracle SQL on an embedded SQLite file or a PostgreSQL server through one session object.
 * Connection::open() picks the engine; prepare() translates the Oracle text into a cached Plan,
 * and a Statement binds values and steps a native statement borrowed from the connection until it
 * is destroyed. The native calls skip the translation but share the engine, the statement cache
 * and the transaction. Session tables are created late, on the first INSERT compiled for them. A
 * registry shared by the process, under a mutex, lists the live connections so that a raw handle
 * can be checked.
 */
#include "connection.h"

#include "connectiontarget.h"
#include "engine.h"
#include "oracledialect.h"
#include "pgengine.h"
#include "settings.h"
#include "sqliteengine.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace vorta::db {

namespace {

// Held by an opened connection and zeroed by close(); fromHandle() tests it after finding the
// pointer in the registry.
constexpr quint32 kMagic = 0x564f5254;   // "VORT"

// The mutex and the two lists below are built at first use, so an initializer can be added while
// other static objects are still being constructed.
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

}   // namespace

// ---------------------------------------------------------------------------------------------------
// Opening and closing

ConnectOptions ConnectOptions::fromSettings(const QString& path, const QString& user)
{
    ConnectOptions o;
    o.path = path;
    o.user = user.isEmpty() ? setting(QStringLiteral("database"), QStringLiteral("user"), "VORTA_DB_USER") : user;
    o.password = setting(QStringLiteral("database"), QStringLiteral("password"), "VORTA_DB_PASSWORD");
    bool ok = false;
    const int busy =
        setting(QStringLiteral("database"), QStringLiteral("busy_timeout_ms"), "VORTA_DB_BUSY_TIMEOUT_MS").toInt(&ok);
    if (ok && busy >= 0)
        o.busyTimeoutMs = busy;   // anything else keeps the default
    // Reads seconds, fractions allowed, into milliseconds: "2.5" gives 2500. The limit of 24 days
    // is 2,073,600,000 ms, which still fits an int, where 25 days would not. A value that is
    // missing, negative, too large or not a number leaves the default in place.
    const auto seconds = [](const char* key, const char* env, int& ms) {
        bool given = false;
        const double s = setting(QStringLiteral("database"), QLatin1String(key), env).trimmed().toDouble(&given);
        if (given && s >= 0 && s <= 86400.0 * 24)
            ms = int(std::lround(s * 1000));
    };
    seconds("statement_timeout", "VORTA_STATEMENT_TIMEOUT", o.statementTimeoutMs);
    seconds("long_statement_timeout", "VORTA_LONG_STATEMENT_TIMEOUT", o.longStatementTimeoutMs);
    return o;
}

SqlError busyError(int timeoutMs)
{
    // A decimal is shown only when the wait is not whole seconds: 5000 ms reads "5", 2500 ms reads
    // "2.5".
    return SqlError::oracle(
        54,
        QStringLiteral(
            "banco de dados ocupado: outra sessão está gravando e a espera de %1 s se esgotou; tente novamente em instantes")
            .arg(timeoutMs / 1000.0, 0, 'f', timeoutMs % 1000 ? 1 : 0));
}

Connection::Connection() = default;

std::shared_ptr<Connection> Connection::open(const ConnectOptions& options)
{
    // Before anything touches a file or a server: a password in the target is refused unseen.
    ConnectionTarget::refusePassword(options.path);
    std::shared_ptr<Connection> conn(new Connection());
    conn->m_path = ConnectionTarget::shown(options.path);
    conn->m_options = options;
    conn->m_busyTimeoutMs = options.busyTimeoutMs;
    SqliteEngine* embedded = nullptr;
    if (ConnectionTarget::isServer(options.path)) {
        conn->m_engine = std::make_unique<PgEngine>(*conn, options);
    } else {
        // The typed pointer is kept aside because finishOpening() is called on the SQLite engine
        // after the initializers, when m_engine knows it only by its base type.
        auto engine = std::make_unique<SqliteEngine>(*conn, options);
        embedded = engine.get();
        conn->m_engine = std::move(engine);
    }
    conn->m_magic = kMagic;
    try {
        // On a server the session's user is the login the server accepted.
        conn->m_user = conn->m_engine->kind() == EngineKind::PostgreSQL
            ? static_cast<PgEngine*>(conn->m_engine.get())->sessionUser().toUpper()
            : options.user.trimmed().toUpper();
        if (conn->m_user.isEmpty())
            conn->m_user = QStringLiteral("VORTA");
        {
            std::lock_guard<std::mutex> lock(registryMutex());
            liveConnections().insert(conn.get());
        }
        // The connection is registered by now, so an initializer that passes it on as a handle
        // finds it through fromHandle().
        conn->sessionReplaced();
        if (embedded)
            embedded->finishOpening();
    } catch (...) {
        // An initializer may have kept a shared pointer; closing here takes the half-opened
        // session off the registry without waiting for that pointer to go.
        conn->close();
        throw;
    }
    return conn;
}

void Connection::sessionReplaced()
{
    // The list is copied under the lock and run outside it: an initializer that calls fromHandle()
    // or addInitializer() takes the same mutex, which is not recursive, and would deadlock.
    std::vector<Initializer> inits;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        inits = initializers();
    }
    for (const auto& init : inits)
        init(*this, m_options);
}

Connection::~Connection()
{
    close();
}

// Reached from a failed open(), from a caller and from the destructor, so it can run more than
// once; the lists are emptied as they are deleted. A Statement may outlive it: releaseNative()
// then finds its pointer in neither list and leaves it alone. m_engine itself stays, so
// engineKind() still answers.
void Connection::close()
{
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        liveConnections().erase(this);
    }
    m_plans.clear();
    qDeleteAll(m_nativeCache);   // statements go before the engine that compiled them
    m_nativeCache.clear();
    m_cachedByStmt.clear();
    qDeleteAll(m_uncached);
    m_uncached.clear();
    if (m_engine)
        m_engine->close();
    m_magic = 0;
}

void Connection::keepServerSetting(const QString& name, const QString& value)
{
    ensureOpen();
    m_engine->keepSetting(name, value);
}

bool Connection::isOpen() const
{
    return m_engine && m_engine->isOpen();
}

EngineKind Connection::engineKind() const
{
    return m_engine ? m_engine->kind() : EngineKind::SQLite;
}

sqlite3* Connection::nativeHandle() const
{
    // The cast below holds for the SQLite engine alone; a server session has no such handle to
    // give.
    if (!m_engine || m_engine->kind() != EngineKind::SQLite)
        return nullptr;
    return static_cast<SqliteEngine*>(m_engine.get())->handle();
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
    // The order matters: the pointer is looked up among the live connections before it is
    // dereferenced, so a stale or foreign handle gives null without being read.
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
    if (!isOpen())
        throw SqlError::oracle(3114, QStringLiteral("not connected to ORACLE"));
}

// ---------------------------------------------------------------------------------------------------
// Native access

namespace {

/// A DELETE or UPDATE of a session table that was never created: there is nothing in it to change.
class NothingToChange final : public NativeStatement {
public:
    int paramCount() const override { return 0; }
    void bind(int, const QVariant&, ParamType) override { }
    void clearBindings() override { }
    bool step() override { return false; }
    void reset() override { }
    qint64 changes() const override { return 0; }
    int columnCount() const override { return 0; }
    QString columnName(int) const override { return {}; }
    QString columnDeclType(int) const override { return {}; }
    QVariant value(int) const override { return {}; }
};

QString quotedName(const QString& oracleName)
{
    return QLatin1Char('"') + oracleName + QLatin1Char('"');
}

}   // namespace

std::unique_ptr<NativeStatement> Connection::compileNative(const QString& sql)
{
    ensureOpen();
    bool nothingToDo = false;
    // Without session tables the text passes untouched. Otherwise this call may already create a
    // table, or find that the statement has nothing to change, in which case the engine compiles
    // nothing and the counter stays.
    const QString text = m_sessionTables.isEmpty() ? sql : withSessionTables(sql, &nothingToDo);
    if (nothingToDo)
        return std::make_unique<NothingToChange>();
    auto stmt = m_engine->compile(text);
    ++m_compiles;
    return stmt;
}

void Connection::declareSessionTable(const QString& oracleName, const QString& createSql, const QString& emptyRows)
{
    const QString name = oracleName.toUpper();
    m_sessionTables.insert(name, {createSql, emptyRows});
    // A loaded catalog is extended in place, as nothing else would make it load again; one not
    // loaded yet picks the table up in loadCatalog(). "APP.T_SEL" adds the relation and the schema
    // "APP".
    if (m_catalogLoaded) {
        m_relations.insert(name, true);
        m_schemas.insert(name.section(QLatin1Char('.'), 0, 0), true);
    }
}

bool Connection::sessionTableCreated(const QString& oracleName) const
{
    return m_sessionTables.value(oracleName.toUpper()).created;
}

QString Connection::withSessionTables(const QString& sql, bool* nothingToDo)
{
    QString text = sql;
    for (auto it = m_sessionTables.begin(); it != m_sessionTables.end(); ++it) {
        SessionTable& table = it.value();
        const QString quoted = quotedName(it.key());
        if (table.created || !text.contains(quoted, Qt::CaseInsensitive))
            continue;
        const QString name = QRegularExpression::escape(quoted);
        const QRegularExpression target(QStringLiteral("^\\s*(INSERT\\s+INTO|DELETE(\\s+FROM)?|UPDATE)\\s+(temp\\.)?")
                                            + name,
                                        QRegularExpression::CaseInsensitiveOption);
        const auto write = target.match(text);
        if (write.hasMatch()) {
            if (!write.captured(1).startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive)) {
                *nothingToDo = true;
                return sql;
            }
            // Compiled by the engine itself: its text names the table, which is not there yet.
            auto create = m_engine->compile(table.createSql);
            while (create->step()) { }
            table.created = true;
            // A table created inside a transaction goes away if that is rolled back; until
            // commit() it counts as unsure, and recheckSessionTables() looks for it.
            table.committed = !m_engine->inTransaction();
            forgetNativeNaming(quoted);
            continue;
        }
        // Read as an empty table of its columns, under a name of no schema that the engines keep as it is.
        const QString standIn = QLatin1String("\"ORA$EMPTY$")
            + QString(it.key()).replace(QLatin1Char('.'), QLatin1Char('$')) + QLatin1Char('"');
        // Example: temp."APP.T_SEL" becomes "ORA$EMPTY$APP$T_SEL". The optional prefix goes too,
        // since a WITH name takes no schema. In the replacement Qt treats backslash and digit as a
        // back-reference, so the dollar signs stay literal.
        text.replace(QRegularExpression(QStringLiteral("(temp\\.)?") + name, QRegularExpression::CaseInsensitiveOption),
                     standIn);
        const QString definition = standIn + QStringLiteral(" AS (") + table.emptyRows + QLatin1Char(')');
        static const QRegularExpression leadingWith(QStringLiteral("^\\s*WITH(\\s+RECURSIVE)?\\s"),
                                                    QRegularExpression::CaseInsensitiveOption);
        const auto with = leadingWith.match(text);
        if (with.hasMatch())
            text.insert(with.capturedEnd(0), definition + QStringLiteral(", "));
        else
            text.prepend(QStringLiteral("WITH ") + definition + QLatin1Char(' '));
    }
    return text;
}

void Connection::forgetNativeNaming(const QString& quotedName)
{
    // Statements compiled while the table was missing (or there) are compiled again; one in use is
    // dropped when it is given back.
    for (auto it = m_nativeCache.begin(); it != m_nativeCache.end();) {
        if (!it.key().contains(quotedName, Qt::CaseInsensitive)) {
            ++it;
            continue;
        }
        CachedNative* entry = it.value();
        m_cachedByStmt.remove(entry->stmt.get());
        // release() takes the statement out of the entry, so deleting the entry does not free what
        // a caller is still stepping; releaseNative() deletes it later through m_uncached.
        if (entry->inUse)
            m_uncached.insert(entry->stmt.release());
        delete entry;
        it = m_nativeCache.erase(it);
    }
    // The argument comes with its quotes, while the column kinds are kept under the bare name:
    // both quote characters are cut off.
    m_columnKinds.remove(quotedName.mid(1, quotedName.size() - 2));
    m_plans.clear();
}

// After a rollback, asks the engine which of the tables created but not committed are still there.
// Without such a table, or with the session closed, the engine is not asked.
void Connection::recheckSessionTables()
{
    QStringList unsure;
    for (auto it = m_sessionTables.cbegin(); it != m_sessionTables.cend(); ++it)
        if (it->created && !it->committed)
            unsure << it.key();
    if (unsure.isEmpty() || !isOpen())
        return;
    const QStringList present = m_engine->relations();
    for (const QString& name : unsure) {
        SessionTable& table = m_sessionTables[name];
        if (present.contains(name)) {
            // After a rollback to a savepoint the outer transaction is still open, and a table
            // that survived may yet vanish with it; it stays unsure until that ends.
            table.committed = !m_engine->inTransaction();
            continue;
        }
        // The creation was undone: the next INSERT creates the table again, and statements
        // compiled against it are dropped.
        table.created = false;
        forgetNativeNaming(quotedName(name));
    }
}

namespace {
constexpr int kNativeCacheSize = 256;
}

// Lends the compiled statement of a text, from the cache when it is idle there. The borrower gives
// it back with releaseNative(); NativeLease does this for the methods below, and a Statement does
// it in its destructor.
NativeStatement* Connection::acquireNative(const QString& sql)
{
    ensureOpen();
    const auto it = m_nativeCache.constFind(sql);
    if (it != m_nativeCache.cend()) {
        CachedNative* entry = it.value();
        if (!entry->inUse) {
            entry->inUse = true;
            // A counter, not a time: it gives the exact order of use for choosing the entry to
            // drop.
            entry->lastUse = ++m_useClock;
            return entry->stmt.get();
        }
        // The same text twice at once (a query inside a query's routine): a fresh copy, not cached.
        NativeStatement* copy = compileNative(sql).release();
        m_uncached.insert(copy);
        return copy;
    }
    // Compiled before the cache is examined, for two reasons: compiling can itself remove entries
    // through forgetNativeNaming(), and a text that fails to compile should push nothing out.
    std::unique_ptr<NativeStatement> stmt = compileNative(sql);
    if (m_nativeCache.size() >= kNativeCacheSize) {
        // Forget the least recently used idle statement.
        auto oldest = m_nativeCache.end();
        // A plain scan of the full cache, made only when a new text arrives and there is no room.
        // Entries in use are skipped because a caller holds their pointer.
        for (auto e = m_nativeCache.begin(); e != m_nativeCache.end(); ++e)
            if (!e.value()->inUse && (oldest == m_nativeCache.end() || e.value()->lastUse < oldest.value()->lastUse))
                oldest = e;
        if (oldest == m_nativeCache.end()) {
            NativeStatement* copy = stmt.release();   // everything is in use: this one stays uncached
            m_uncached.insert(copy);
            return copy;
        }
        // The reverse entry goes first, as its key is the pointer that the delete frees.
        m_cachedByStmt.remove(oldest.value()->stmt.get());
        delete oldest.value();
        m_nativeCache.erase(oldest);
    }
    auto* entry = new CachedNative{std::move(stmt), true, ++m_useClock};
    m_nativeCache.insert(sql, entry);
    m_cachedByStmt.insert(entry->stmt.get(), entry);
    return entry->stmt.get();
}

void Connection::releaseNative(NativeStatement* stmt)
{
    if (!stmt)
        return;
    CachedNative* entry = m_cachedByStmt.value(stmt, nullptr);
    if (!entry) {
        if (m_uncached.remove(stmt))
            delete stmt;   // an uncached copy; anything else went when the session closed
        return;
    }
    // The session may have been lost while the statement was lent; then it is marked idle without
    // being touched.
    if (isOpen()) {
        stmt->reset();
        stmt->clearBindings();   // large texts bound to it are freed now
    }
    entry->inUse = false;
}

// Makes later uses compile afresh after a change of the catalog; statements in use stay with their
// borrowers.
void Connection::dropIdleNative()
{
    for (auto it = m_nativeCache.begin(); it != m_nativeCache.end();) {
        CachedNative* entry = it.value();
        if (entry->inUse) {
            ++it;
            continue;
        }
        m_cachedByStmt.remove(entry->stmt.get());
        delete entry;
        it = m_nativeCache.erase(it);
    }
}

void Connection::execNative(const QString& sql, const QVariantList& args)
{
    NativeLease s(*this, sql);
    for (int i = 0; i < args.size(); ++i)
        s->bind(i + 1, args[i], ParamType::Unknown);
    // Stepped until no row is left, so that a statement that returns rows has finished before its
    // change count is read. The arguments are positional: args[0] is parameter 1.
    while (s->step()) { }
    m_lastChanges = s->changes();
}

void Connection::queueNative(const QString& sql, const QVariantList& args)
{
    NativeLease s(*this, sql);
    for (int i = 0; i < args.size(); ++i)
        s->bind(i + 1, args[i], ParamType::Unknown);
    s->queue();   // what it changed is not known yet on a server: changesNative() stays the last execNative's
}

void Connection::insertRowsNative(const QString& relation, const QStringList& columns,
                                  const std::vector<QVariantList>& rows)
{
    if (rows.empty())
        return;
    QStringList marks;
    for (int i = 1; i <= columns.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    // The relation is quoted here but the column names go in as given, so the caller quotes those
    // that need it. "APP.T" with columns a and b gives INSERT INTO "APP.T" (a, b) VALUES (?1, ?2).
    const QString sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                            .arg(relation, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    // Queued, a server takes the rows of a plain insert as one COPY.
    NativeLease s(*this, sql);
    for (const QVariantList& row : rows) {
        for (int i = 0; i < row.size(); ++i)
            s->bind(i + 1, row[i], ParamType::Unknown);
        s->queue();
    }
    // Flushed while the lease still holds the statement, before releaseNative() resets it and
    // clears its bindings.
    s->flushQueue();
}

// Reads the whole result into memory and gives the statement back before returning, so a caller
// can run other statements, even the same text, while going through the rows.
std::vector<QVariantList> Connection::queryNative(const QString& sql, const QVariantList& args)
{
    NativeLease s(*this, sql);
    for (int i = 0; i < args.size(); ++i)
        s->bind(i + 1, args[i], ParamType::Unknown);
    std::vector<QVariantList> rows;
    while (s->step()) {
        QVariantList row;
        const int n = s->columnCount();
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row.append(s->value(c));
        rows.push_back(std::move(row));
    }
    m_lastChanges = s->changes();
    return rows;
}

QVariant Connection::queryValueNative(const QString& sql, const QVariantList& args)
{
    // The whole result is read although one value is kept, so this suits queries of a single row;
    // no row gives an invalid variant.
    const auto rows = queryNative(sql, args);
    if (rows.empty() || rows.front().isEmpty())
        return {};
    return rows.front().front();
}

void Connection::execScriptNative(const QString& sql)
{
    ensureOpen();
    // Goes to the engine directly, past the statement cache and the bookkeeping of session tables.
    // The text may hold several statements, as in runBlock()'s undo.
    m_engine->execScript(sql);
}

// ---------------------------------------------------------------------------------------------------
// Transactions

void Connection::begin()
{
    ensureOpen();
    if (inTransaction())
        throw SqlError::oracle(1453, QStringLiteral("a transaction is already in progress"));
    m_engine->begin();
}

void Connection::commit()
{
    ensureOpen();
    m_engine->commit();
    // Done after the engine's commit succeeded: a failed one leaves the tables unsure. From here
    // on a rollback no longer puts them in question.
    for (SessionTable& table : m_sessionTables)
        table.committed = table.created;
}

void Connection::rollback()
{
    ensureOpen();
    m_engine->rollback();
    // The rollback may have removed session tables created in the transaction.
    recheckSessionTables();
}

bool Connection::inTransaction() const
{
    return isOpen() && m_engine->inTransaction();
}

void Connection::useLongTimeLimit()
{
    ensureOpen();
    m_engine->useLongTimeLimit();
}

// ---------------------------------------------------------------------------------------------------
// Catalog, routines, sequences

void Connection::loadCatalog()
{
    ensureOpen();
    m_relations.clear();
    m_columnKinds.clear();
    m_schemas.clear();
    for (const QString& name : m_engine->relations()) {
        // Names are split at the first dot: "APP.ORDERS" gives the relation and the schema "APP".
        // One without a dot, or starting with it, belongs to no schema and is left out.
        const int dot = name.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            continue;
        m_relations.insert(name, true);
        m_schemas.insert(name.left(dot), true);
    }
    // Session tables count from their declaration, created or not, so that the translation knows
    // their names.
    for (auto it = m_sessionTables.cbegin(); it != m_sessionTables.cend(); ++it) {
        m_relations.insert(it.key(), true);
        m_schemas.insert(it.key().section(QLatin1Char('.'), 0, 0), true);
    }
    // A schema that holds nothing but routines is recognised as well.
    for (auto it = m_functions.cbegin(); it != m_functions.cend(); ++it)
        m_schemas.insert(it.key().section(QLatin1Char('.'), 0, 0), true);
    for (auto it = m_procedures.cbegin(); it != m_procedures.cend(); ++it)
        m_schemas.insert(it.key().section(QLatin1Char('.'), 0, 0), true);
    // Set last: if the engine fails to list its relations, the next lookup loads again.
    m_catalogLoaded = true;
}

// Marks the catalog stale without reading it; the next lookup or new plan loads it. Plans go as
// well because their translation depended on which names were relations, functions or schemas.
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
    // Shared, so that a running function keeps its entry when it registers the same name again;
    // callFunction() holds its own pointer meanwhile.
    auto entry = std::make_shared<FunctionEntry>(FunctionEntry{argCount, std::move(fn)});
    m_functions.insert(name, entry);
    m_engine->registerFunction(nativeFunctionName(name), argCount, entry->fn);
    invalidateCatalog();
}

void Connection::markServerFunction(const QString& oracleName)
{
    // Recorded for the translation alone: callFunction() and hasFunction() do not know these
    // names.
    m_serverFunctions.insert(oracleName.toUpper());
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
        throw SqlError::oracle(6550,
                               QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(oracleName.toUpper()));
    const Routine fn = it.value();   // a copy: the routine may register others
    return fn(*this, args);
}

QVariant Connection::callFunction(const QString& oracleName, const RoutineArgs& args)
{
    ensureOpen();
    const auto it = m_functions.constFind(oracleName.toUpper());
    if (it == m_functions.cend())
        throw SqlError::oracle(904, QStringLiteral("\"%1\": invalid identifier").arg(oracleName.toUpper()));
    const auto entry = it.value();   // kept alive: the routine may register others
    return entry->fn(*this, args);
}

void Connection::createSequence(const QString& oracleName, qint64 start, qint64 increment)
{
    ensureOpen();
    m_engine->createSequence(oracleName.toUpper(), start, increment);
}

qint64 Connection::nextVal(const QString& oracleName)
{
    ensureOpen();
    // Names arrive in upper case from the translator and the server: copy only when they are not.
    const bool lower = std::any_of(oracleName.cbegin(), oracleName.cend(),
                                   [](QChar c) { return c.unicode() >= 'a' && c.unicode() <= 'z'; });
    const QString name = lower ? oracleName.toUpper() : oracleName;
    const qint64 value = m_engine->nextVal(name);
    // Kept in the session under the upper-case name, so currVal() answers without asking the
    // engine: after nextVal("APP.SEQ") returns 7, currVal("app.seq") gives 7.
    m_session.insert(QStringLiteral("currval:") + name, value);
    return value;
}

qint64 Connection::currVal(const QString& oracleName)
{
    const QVariant v = m_session.value(QStringLiteral("currval:") + oracleName.toUpper());
    if (!v.isValid())
        throw SqlError::oracle(
            8002, QStringLiteral("sequence %1.CURRVAL is not yet defined in this session").arg(oracleName.toUpper()));
    return v.toLongLong();
}

// ---------------------------------------------------------------------------------------------------
// Oracle statements

char Connection::columnKind(const QString& relation, const QString& column)
{
    // The engine is asked once per relation and the answer kept until the catalog is loaded again
    // or the table is forgotten. A column it does not list gives '\0'.
    auto it = m_columnKinds.find(relation);
    if (it == m_columnKinds.end())
        it = m_columnKinds.insert(relation, m_engine->columnKinds(relation));
    return it->value(column, '\0');
}

// Returns the translation of a text, made once and kept under the exact text, so a difference in
// spacing or case makes another plan.
std::shared_ptr<Plan> Connection::planFor(const QString& oracleSql)
{
    ensureOpen();
    if (!m_catalogLoaded)
        loadCatalog();
    auto it = m_plans.constFind(oracleSql);
    if (it != m_plans.cend())
        return it.value();
    DialectCatalog cat;
    // These callbacks look names up as they come, without changing case, where hasRelation() and
    // isSchema() fold them first; the maps are keyed in upper case.
    cat.isSchema = [this](const QString& s) { return m_schemas.contains(s); };
    cat.isRelation = [this](const QString& r) { return m_relations.contains(r); };
    cat.isFunction = [this](const QString& f) { return m_functions.contains(f); };
    cat.isServerFunction = [this](const QString& f) { return m_serverFunctions.contains(f); };
    cat.isDateColumn = [this](const QString& relation, const QString& column) {
        return columnKind(relation, column) == 'D';
    };
    cat.columnKind = [this](const QString& relation, const QString& column) { return columnKind(relation, column); };
    cat.postgres = m_engine->kind() == EngineKind::PostgreSQL;
    auto plan = std::make_shared<Plan>(translateOracle(oracleSql, cat));
    // Marks a SELECT that draws sequence values inside the engine, which makes it a writer;
    // execute() then opens a transaction for it.
    plan->writes = plan->kind == StatementKind::Select && plan->sql.text.contains(QLatin1String("ORA_NEXTVAL("));
    // The whole cache is emptied past 2000 entries. Statements in use hold their plan by shared
    // pointer and are not affected.
    if (m_plans.size() > 2000)
        m_plans.clear();
    m_plans.insert(oracleSql, plan);
    return plan;
}

std::unique_ptr<Statement> Connection::prepare(const QString& oracleSql)
{
    auto plan = planFor(oracleSql);
    // The statement shares ownership of the connection, which therefore outlives it.
    return std::unique_ptr<Statement>(new Statement(shared_from_this(), plan));
}

// Meant for statements without a result: rows are read only through Statement::next(), and the
// Statement is gone when this returns.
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
    // Shows the native text without running it. A block's steps are joined with "; ", and a call
    // reads as the routine, " <- " and the query that yields its arguments.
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
    : m_conn(std::move(conn)),
      m_plan(std::move(plan))
{
    for (int i = 0; i < m_plan->params.size(); ++i) {
        m_values.append(QVariant());
        m_types.append(ParamType::Unknown);
    }
    // Other kinds have no native statement of their own, so m_stmt stays null and the methods
    // below test for it; a block borrows one per step while it runs.
    if (m_plan->kind == StatementKind::Select || m_plan->kind == StatementKind::Dml)
        m_stmt = m_conn->acquireNative(m_plan->sql.text);
}

Statement::~Statement()
{
    // The transaction is still open, so the rows were not read to the end: what the SELECT took
    // from its sequences is undone.
    if (m_ownTransaction)
        endOwnTransaction(false);
    m_conn->releaseNative(m_stmt);
}

void Statement::endOwnTransaction(bool success)
{
    // Cleared before the commit or rollback is tried, so that a failure does not lead next() or
    // the destructor to end the transaction a second time.
    m_ownTransaction = false;
    if (!m_conn->isOpen())
        return;
    if (m_stmt)
        m_stmt->reset();
    try {
        if (success)
            m_conn->commit();
        else
            m_conn->rollback();
    } catch (...) {
        // A failed commit has to reach the caller, who believes the sequence values are taken. A
        // failed rollback is dropped, because it runs from the destructor or while another error
        // is on its way.
        if (success)
            throw;
    }
}

StatementKind Statement::kind() const
{
    return m_plan->kind;
}
const QStringList& Statement::paramNames() const
{
    return m_plan->params;
}

int Statement::paramIndex(const QString& name) const
{
    // Parameter names are compared in upper case, as Oracle ignores their case; an unknown one
    // gives -1.
    return int(m_plan->params.indexOf(name.toUpper()));
}

// Indexes here start at 0, the native statement's at 1. The value is stored and reaches the engine
// when execute() runs.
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

void Statement::bindAll(NativeStatement* stmt, const QVariantList& values, const QList<ParamType>& types)
{
    // With two bound values and one client call the count is 3: the loop fills 1 and 2, and the
    // call's result goes to 3.
    const int n = stmt->paramCount();
    int i = 0;
    for (; i < n && i < values.size(); ++i)
        stmt->bind(i + 1, values[i], types[i]);
    // Routines the engine cannot call from SQL were taken out of the text: their values follow the
    // statement's own parameters.
    for (const ClientCall& call : m_plan->clientCalls) {
        if (call.nativeIndex > n || !stmt->usesParam(call.nativeIndex))
            continue;   // another statement of the block's (a sequence value is taken only where it is used)
        RoutineArgs args;
        for (const ClientCall::Arg& a : call.args)
            args.append(a.param >= 0 ? values.value(a.param) : a.literal);
        // Two reserved names stand for sequence access and are served by the connection; other
        // names must be registered functions, or callFunction() throws.
        if (call.routine == QLatin1String("ORA$NEXTVAL"))
            stmt->bind(call.nativeIndex, m_conn->nextVal(args.value(0).toString()), ParamType::Integer);
        else if (call.routine == QLatin1String("ORA$CURRVAL"))
            stmt->bind(call.nativeIndex, m_conn->currVal(args.value(0).toString()), ParamType::Integer);
        else
            stmt->bind(call.nativeIndex, m_conn->callFunction(call.routine, args), ParamType::Unknown);
    }
}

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
    // Running the statement again before its rows were read to the end gives up the earlier run,
    // and its transaction is rolled back.
    if (m_ownTransaction)
        endOwnTransaction(false);
    // SQLite refuses to bind values to a statement that is still being stepped, so it is reset
    // before binding.
    m_stmt->reset();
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
    // Runs to the end, so that a statement that also returns rows has done its whole work before
    // the changes are counted.
    while (m_stmt->step()) { }
    m_rowsAffected = m_stmt->changes();
}

void Statement::executeWith(const QVariant* const* values, const ParamType* types, int count)
{
    // The short way below binds straight from the caller's pointers and leaves m_values untouched.
    // It serves DML without client calls; the rest needs execute() for its transactions, blocks
    // and routine results. The two differ on surplus values: bind() throws for them, the short way
    // ignores them.
    if (m_plan->kind != StatementKind::Dml || !m_plan->clientCalls.empty()) {
        for (int i = 0; i < count; ++i)
            bind(i, *values[i], types[i]);
        execute();
        return;
    }
    m_conn->ensureOpen();
    m_stmt->reset();
    const int n = std::min(count, m_stmt->paramCount());
    for (int i = 0; i < n; ++i)
        m_stmt->bind(i + 1, *values[i], types[i]);
    stepOnce();
}

void Statement::queueWith(const QVariant* const* values, const ParamType* types, int count)
{
    // What cannot be queued runs at once, so a caller may use this for statements of different
    // kinds and still call flushQueued() at the end.
    if (m_plan->kind != StatementKind::Dml || !m_plan->clientCalls.empty()) {
        executeWith(values, types, count);
        return;
    }
    m_conn->ensureOpen();
    m_stmt->reset();
    const int n = std::min(count, m_stmt->paramCount());
    for (int i = 0; i < n; ++i)
        m_stmt->bind(i + 1, *values[i], types[i]);
    m_stmt->queue();
}

int Statement::queuedCount() const
{
    return m_stmt ? m_stmt->queuedCount() : 0;
}

void Statement::flushQueued()
{
    if (m_stmt)
        m_stmt->flushQueue();
}

bool Statement::next()
{
    if (m_plan->kind != StatementKind::Select || !m_stmt)
        return false;
    m_stepped = true;
    bool row = false;
    try {
        row = m_stmt->step();
    } catch (...) {
        m_hasRow = false;
        // A failed step undoes the transaction that execute() opened; one opened by the caller is
        // left for the caller to end.
        if (m_ownTransaction)
            endOwnTransaction(false);
        throw;
    }
    m_hasRow = row;
    // The end of the rows is what commits: for a SELECT of three rows drawing sequence values, the
    // fourth call returns false and commits. If that commit fails, the call throws.
    if (!row && m_ownTransaction)
        endOwnTransaction(true);
    return row;
}

// Ends the reading early and commits, unlike the destructor or a repeated execute(), which roll
// back.
void Statement::reset()
{
    if (m_stmt)
        m_stmt->reset();
    m_hasRow = false;
    // The values read so far were handed out: what the statement took from a sequence stays taken.
    if (m_ownTransaction)
        endOwnTransaction(true);
}

int Statement::columnCount() const
{
    return m_stmt ? m_stmt->columnCount() : 0;
}

QString Statement::columnName(int col) const
{
    return m_stmt ? m_stmt->columnName(col) : QString();
}

QString Statement::columnDeclType(int col) const
{
    return m_stmt ? m_stmt->columnDeclType(col) : QString();
}

char Statement::columnKind(int col) const
{
    // Taken from the translation, not from the engine; '?' means that the plan says nothing about
    // the column.
    return col >= 0 && col < m_plan->columnKinds.size() ? m_plan->columnKinds[col] : '?';
}

QVariant Statement::value(int col) const
{
    // m_hasRow is set by a successful next() alone, so this also covers statements without a
    // native one.
    if (!m_hasRow)
        return {};
    return m_stmt->value(col);
}

void Statement::runBlock()
{
    Connection& c = *m_conn;
    // The block is atomic: a failure undoes what it did since its start or since its last commit.
    bool own = !c.inTransaction();
    // With no transaction open the block runs in its own. Inside the caller's it sets a savepoint,
    // so that a failure undoes the block and keeps the caller's earlier work.
    if (own)
        c.begin();
    else
        c.execScriptNative(QStringLiteral("SAVEPOINT ora_block"));
    try {
        for (const BlockStep& step : m_plan->steps) {
            switch (step.type) {
            case BlockStep::Type::Commit:
                // A COMMIT inside the block also commits what the caller had open. The savepoint
                // ends with it, so the block goes on in a transaction of its own, and from here a
                // failure undoes just the later steps.
                if (!own)
                    c.execScriptNative(QStringLiteral("RELEASE ora_block"));
                c.commit();
                c.begin();
                own = true;
                break;
            case BlockStep::Type::Rollback:
                if (!own)
                    c.execScriptNative(QStringLiteral("RELEASE ora_block"));
                // Undoes the caller's open work too, not just the block's. Going through
                // Connection also brings the session tables up to date.
                c.rollback();
                c.begin();
                own = true;
                break;
            case BlockStep::Type::Sql: {
                // The lease ends with the braces, so the statement is back in the cache before the
                // next step, which may commit, roll back or use the same text.
                NativeLease g(c, step.sql.text);
                bindAll(g.get(), m_values, m_types);
                while (g->step()) { }
                // Summed over the SQL steps since execute() set it to 0: an UPDATE of 3 rows and a
                // DELETE of 2 report 5. What called routines change is not counted here.
                m_rowsAffected += g->changes();
                break;
            }
            case BlockStep::Type::Call: {
                RoutineArgs args;
                // Arguments come ready from the bound values and literals, or as the columns of a
                // query's first row; with neither, the routine is called without arguments.
                if (step.argsFromClient) {
                    for (const ClientCall::Arg& a : step.clientArgs)
                        args.append(a.param >= 0 ? m_values.value(a.param) : a.literal);
                } else if (!step.sql.text.isEmpty()) {
                    NativeLease g(c, step.sql.text);
                    bindAll(g.get(), m_values, m_types);
                    if (!g->step())
                        throw SqlError::oracle(1403, QStringLiteral("no data found"));
                    for (int k = 0; k < g->columnCount(); ++k)
                        args.append(g->value(k));
                }
                // The query's lease has ended by now and its values are copied, so the routine can
                // run statements of its own, the same text included.
                c.callProcedure(step.routine, args);
                break;
            }
            }
        }
    } catch (...) {
        // With the session lost there is nothing left to undo here, and a further call would hide
        // the first error.
        if (c.isOpen()) {
            if (own)
                c.rollback();
            else
                c.execScriptNative(QStringLiteral("ROLLBACK TO ora_block; RELEASE ora_block"));
            // The savepoint is undone by a script that bypasses Connection::rollback(), so tables
            // created inside the block are checked here.
            c.recheckSessionTables();
        }
        throw;
    }
    if (own)
        c.commit();
    else
        c.execScriptNative(QStringLiteral("RELEASE ora_block"));
}

}   // namespace vorta::db
