#include "pgengine.h"

#include "connectiontarget.h"
#include "oradate.h"
#include "pgerrors.h"
#include "pgstatement.h"
#include "regionalsettings.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <libpq-fe.h>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace vorta::db {

using pg::headOf;
using pg::resultField;
using pg::withTooLongColumn;

// ---------------------------------------------------------------------------------------------------
// Connecting

PgEngine::PgEngine(Connection& owner, const ConnectOptions& options)
    : m_owner(owner),
      m_display(ConnectionTarget::shown(options.path)),
      m_busyTimeoutMs(options.busyTimeoutMs),
      m_statementTimeoutMs(std::max(0, options.statementTimeoutMs)),
      m_longTimeoutMs(std::max(0, options.longStatementTimeoutMs))
{
    const QByteArray uri = options.path.toUtf8();
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(uri.constData(), &parseError);
    if (!parsed) {
        const QString why = QString::fromUtf8(parseError ? parseError : "").trimmed();
        PQfreemem(parseError);
        throw SqlError::oracle(12154,
                               QStringLiteral("endereço de banco de dados inválido: %1 (%2)").arg(m_display, why));
    }
    PQconninfoFree(parsed);
    // Keywords before the URI are defaults it may change (a user it names wins; its own keepalives);
    // those after it are the program's. Empty user and password are left out, so that libpq takes
    // PGUSER / PGPASSWORD / ~/.pgpass as usual. A URI naming several hosts is libpq's to choose from
    // (target_session_attrs=read-write finds the primary after a failover).
    const auto add = [this](const char* key, const QByteArray& value) {
        if (!value.isEmpty()) {
            m_keywords.emplace_back(key);
            m_values.push_back(value);
        }
    };
    add("user", options.user.trimmed().toUtf8());
    // A peer that vanished (a server switched off, a cable pulled) is found by the operating system
    // within about a minute even while the session is idle.
    add("keepalives", "1");
    add("keepalives_idle", "30");
    add("keepalives_interval", "10");
    add("keepalives_count", "3");
    add("dbname", uri);
    add("password", options.password.toUtf8());
    add("application_name", "vorta");
    add("connect_timeout", "10");
    connectSession();
}

namespace {

/// PQconnectdbParams of keyword and value lists (the first dbname may be a URI).
PGconn* connectWith(const std::vector<QByteArray>& keywords, const std::vector<QByteArray>& values)
{
    std::vector<const char*> keys, vals;
    for (size_t i = 0; i < keywords.size(); ++i) {
        keys.push_back(keywords[i].constData());
        vals.push_back(values[i].constData());
    }
    keys.push_back(nullptr);
    vals.push_back(nullptr);
    return PQconnectdbParams(keys.data(), vals.data(), 1);
}

}   // namespace

void PgEngine::connectSession()
{
    m_pg = connectWith(m_keywords, m_values);
    if (!m_pg || PQstatus(m_pg) != CONNECTION_OK) {
        const QString why = m_pg ? QString::fromUtf8(PQerrorMessage(m_pg)).trimmed() : QStringLiteral("sem memória");
        PQfinish(m_pg);
        m_pg = nullptr;
        if (why.contains(QLatin1String("password authentication failed"))
            || why.contains(QLatin1String("no password supplied"))
            || why.contains(QLatin1String("authentication failed"))
            || (why.contains(QLatin1String("role \"")) && why.contains(QLatin1String("does not exist"))))
            throw SqlError::oracle(
                1017,
                QStringLiteral("usuário ou senha inválidos: o servidor %1 recusou o acesso (%2)").arg(m_display, why));
        if (why.contains(QLatin1String("is not permitted to log in")))   // a role no one logs in as (the owner role)
            throw SqlError::oracle(
                1045,
                QStringLiteral("o usuário não tem permissão para entrar: o servidor %1 recusou o acesso (%2)")
                    .arg(m_display, why));
        if (why.contains(QLatin1String("database \"")) && why.contains(QLatin1String("does not exist")))
            throw SqlError::oracle(
                1034, QStringLiteral("banco de dados não existe no servidor: %1 (%2)").arg(m_display, why));
        throw SqlError::oracle(12541,
                               QStringLiteral("servidor de banco de dados indisponível: %1 (%2)").arg(m_display, why));
    }
    ++m_generation;
    m_batch.reset();
    m_longUnit = false;
    forgetSessionSettings();
    PQsetNoticeProcessor(
        m_pg, [](void*, const char*) {}, nullptr);
    // Every wait for the server goes through nextResult(), which keeps to the time limit.
    PQsetnonblocking(m_pg, 1);
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    QByteArray setup =
        "SET search_path = vorta_ora, pg_catalog, public; SET datestyle = 'ISO, DMY'; SET client_encoding = 'UTF8';"
        " SET standard_conforming_strings = on; SET lock_timeout = "
        + QByteArray::number(m_busyTimeoutMs) + "; SET statement_timeout = " + QByteArray::number(m_statementTimeoutMs)
        + ";";
    if (!zone.isEmpty() && !zone.contains('\''))
        setup += " SET TIME ZONE '" + zone + "';";
    try {
        PGresult* res = exec(setup.constData());
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            // An unknown zone name is not worth refusing the session for: the server's own zone stays.
            PQclear(res);
            res = exec(setup.left(setup.indexOf(" SET TIME ZONE")).constData());
        }
        if (PQresultStatus(res) != PGRES_COMMAND_OK) {
            const SqlError err = errorOf(res);
            PQclear(res);
            throw err;
        }
        PQclear(res);
        res = exec(
            "SELECT backend_start::text FROM pg_catalog.pg_stat_activity WHERE pid = pg_catalog.pg_backend_pid()");
        m_backendStart = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1
            ? QByteArray(PQgetvalue(res, 0, 0))
            : QByteArray();
        PQclear(res);
    } catch (...) {
        PQfinish(m_pg);
        m_pg = nullptr;
        throw;
    }
}

bool PgEngine::lost() const
{
    return !m_closed && (!m_pg || PQstatus(m_pg) != CONNECTION_OK);
}

void PgEngine::reconnect()
{
    PQfinish(m_pg);
    m_pg = nullptr;
    connectSession();
    try {
        m_owner.sessionReplaced();
    } catch (...) {
        // Half restored is not a session to work in: the next statement tries again from the start.
        PQfinish(m_pg);
        m_pg = nullptr;
        throw;
    }
}

int PgEngine::clientLimitMs() const
{
    const int limit = m_longUnit ? m_longTimeoutMs : m_statementTimeoutMs;
    if (limit <= 0)
        return -1;
    // The server's own limit fires first; the margin covers its answer on a slow network.
    return limit + limit / 10 + 2000;
}

PGresult* PgEngine::nextResult()
{
    if (!m_pg)
        return nullptr;
    using Clock = std::chrono::steady_clock;
    const int limit = clientLimitMs();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(limit, 0));
    for (;;) {
        const int unsent = PQflush(m_pg);   // 1 while what was sent is not all out yet
        if (unsent < 0 || !PQconsumeInput(m_pg))
            break;   // the connection failed: PQgetResult says so
        if (unsent == 0 && !PQisBusy(m_pg))
            break;
        int waitMs = -1;
        if (limit >= 0) {
            waitMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (waitMs <= 0)
                abandon();
        }
#ifdef _WIN32
        WSAPOLLFD socket{SOCKET(PQsocket(m_pg)), POLLRDNORM | (unsent ? POLLWRNORM : 0), 0};
        const int ready = WSAPoll(&socket, 1, waitMs);
#else
        pollfd socket{PQsocket(m_pg), short(POLLIN | (unsent ? POLLOUT : 0)), 0};
        const int ready = poll(&socket, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
#endif
        if (ready < 0)
            break;
    }
    return PQgetResult(m_pg);
}

void PgEngine::abandon()
{
    // The server cannot answer (stopped, or the network is gone), so its own time limit cannot fire.
    // The session is dropped, and its server process is ended from another session of the same login on
    // the same server, from another thread (that waits for the server, at most its connect_timeout): a
    // cancel would be ignored by a process that has not read the statement yet, and a server that wakes
    // up would then run it. The process is named by its pid and its start, so that no other is ended.
    std::vector<QByteArray> keywords = m_keywords, values = m_values;
    const auto add = [&](const char* key, const char* value) {
        keywords.emplace_back(key);
        values.emplace_back(value ? value : "");
    };
    add("host", PQhost(m_pg));
    add("port", PQport(m_pg));
    add("target_session_attrs", "any");
    const QByteArray pid = QByteArray::number(PQbackendPID(m_pg)), started = m_backendStart;
    std::thread([keywords, values, pid, started] {
        PGconn* killer = connectWith(keywords, values);
        if (PQstatus(killer) == CONNECTION_OK) {
            const char* args[] = {pid.constData(), started.constData()};
            PQclear(PQexecParams(killer,
                                 "SELECT pg_catalog.pg_terminate_backend(pid) FROM pg_catalog.pg_stat_activity "
                                 "WHERE pid = $1::int AND backend_start::text = $2",
                                 2, nullptr, args, nullptr, nullptr, 0));
        }
        PQfinish(killer);
    }).detach();
    PQfinish(m_pg);
    m_pg = nullptr;
    m_batch.reset();
    throw timeoutError();
}

PGresult* PgEngine::lastResult()
{
    PGresult* last = nullptr;
    try {
        while (PGresult* r = nextResult()) {
            const bool failed = last && PQresultStatus(last) == PGRES_FATAL_ERROR;
            if (failed) {
                PQclear(r);   // the error tells what happened, not what came after it
            } else {
                PQclear(last);
                last = r;
            }
            if (PQstatus(m_pg) != CONNECTION_OK)
                break;
        }
    } catch (...) {
        PQclear(last);
        throw;
    }
    return last ? last : PQmakeEmptyPGresult(m_pg, PGRES_FATAL_ERROR);
}

PGresult* PgEngine::exec(const char* sql)
{
    if (!PQsendQuery(m_pg, sql))
        return PQmakeEmptyPGresult(m_pg, PGRES_FATAL_ERROR);
    return lastResult();
}

PGresult* PgEngine::execParams(const char* sql, int count, const char* const* values)
{
    if (!PQsendQueryParams(m_pg, sql, count, nullptr, values, nullptr, nullptr, 0))
        return PQmakeEmptyPGresult(m_pg, PGRES_FATAL_ERROR);
    return lastResult();
}

PGresult* PgEngine::execPrepared(const char* name, int count, const char* const* values, const int* lengths,
                                 const int* formats)
{
    if (!PQsendQueryPrepared(m_pg, name, count, values, lengths, formats, 0))
        return PQmakeEmptyPGresult(m_pg, PGRES_FATAL_ERROR);
    return lastResult();
}

PGresult* PgEngine::describePrepared(const char* name)
{
    if (!PQsendDescribePrepared(m_pg, name))
        return PQmakeEmptyPGresult(m_pg, PGRES_FATAL_ERROR);
    return lastResult();
}

SqlError PgEngine::lostError(const QString& detail) const
{
    return SqlError::oracle(
        3113,
        QStringLiteral("A conexão com o servidor foi perdida; nada foi gravado. Tente novamente. (%1: %2)")
            .arg(m_display, detail));
}

SqlError PgEngine::timeoutError() const
{
    const int limit = m_longUnit ? m_longTimeoutMs : m_statementTimeoutMs;
    return SqlError::oracle(
        1013,
        QStringLiteral("O servidor não respondeu em %1 s; a operação foi cancelada e nada foi gravado.")
            .arg(limit / 1000.0, 0, 'f', limit % 1000 ? 1 : 0));
}

void PgEngine::useLongTimeLimit()
{
    if (m_longUnit || !inTransaction())
        return;
    const QByteArray set = "SET LOCAL statement_timeout = " + QByteArray::number(m_longTimeoutMs);
    attempt([&] { run(set.constData()); });
    m_longUnit = true;
}

void PgEngine::keepSetting(const QString& name, const QString& value)
{
    m_settings.insert(name, value);
}

PgEngine::~PgEngine()
{
    try {
        if (m_pg && PQstatus(m_pg) == CONNECTION_OK)
            settle();
    } catch (...) {
    }
    close();
}

void PgEngine::close()
{
    m_closed = true;
    if (m_pg) {
        PQfinish(m_pg);
        m_pg = nullptr;
    }
}

QString PgEngine::sessionUser()
{
    PGresult* res = attempt([this] { return exec("SELECT session_user"); });
    const QString user = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1
        ? QString::fromUtf8(PQgetvalue(res, 0, 0))
        : QString();
    PQclear(res);
    return user;
}

// ---------------------------------------------------------------------------------------------------
// Errors

// The short date format of the regional settings as a mask of to_char.
static QString dateMask()
{
    const RegionalSettings& rs = RegionalSettings::instance();
    const QString pic = rs.shortDateFormat().toLower();
    QString mask;
    auto literal = [&mask](const QString& text) {
        if (!text.isEmpty())
            mask += QLatin1Char('"') + QString(text).remove(QLatin1Char('"')) + QLatin1Char('"');
    };
    for (int i = 0; i < pic.size();) {
        const QChar c = pic[i];
        int run = 1;
        while (i + run < pic.size() && pic[i + run] == c)
            ++run;
        if (c == QLatin1Char('d'))
            mask += QLatin1String(run >= 2 ? "DD" : "FMDD");
        else if (c == QLatin1Char('m'))
            mask += QLatin1String(run >= 2 ? "MM" : "FMMM");
        else if (c == QLatin1Char('y'))
            mask += QLatin1String(run >= 3 ? "YYYY" : "YY");
        else if (c == QLatin1Char('/'))
            literal(QString(run, rs.dateSeparator()));
        else
            literal(QString(run, c));
        i += run;
    }
    return mask;
}

void PgEngine::syncSession()
{
    // What USER and the text of a date read on the server (vorta_ora.ora_user, ora_date_text) follow
    // the session's user name and the regional settings, as they do on the embedded engine.
    // The settings kept for the session (the company, the rights) likewise, after a rollback or in a
    // new server session too.
    const QString user = m_owner.userName();
    const QString mask = dateMask();
    // The decimal and group characters, as Oracle's NLS_NUMERIC_CHARACTERS (TO_NUMBER's D and G).
    const RegionalSettings& rs = RegionalSettings::instance();
    const QString numeric = QString(rs.decimalSeparator()) + rs.thousandSeparator();
    if (user == m_sentUser && mask == m_sentDateMask && numeric == m_sentNumeric && m_settings == m_sentSettings)
        return;
    QMap<QString, QString> settings = m_settings;
    settings.insert(QStringLiteral("vorta.user"), user);
    settings.insert(QStringLiteral("vorta.date_format"), mask);
    settings.insert(QStringLiteral("vorta.numeric_characters"), numeric);
    QByteArray sql = "SELECT";
    std::vector<QByteArray> texts;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        sql += (texts.empty() ? " " : ", ") + QByteArray("pg_catalog.set_config($")
            + QByteArray::number(int(texts.size()) + 1) + ", $" + QByteArray::number(int(texts.size()) + 2)
            + ", false)";
        texts.push_back(it.key().toUtf8());
        texts.push_back(it.value().toUtf8());
    }
    std::vector<const char*> values;
    for (const QByteArray& t : texts)
        values.push_back(t.constData());
    PGresult* res = execParams(sql.constData(), int(values.size()), values.data());
    const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK;
    PQclear(res);
    if (ok) {
        m_sentUser = user;
        m_sentDateMask = mask;
        m_sentNumeric = numeric;
        m_sentSettings = m_settings;
    }
}

void PgEngine::forgetSessionSettings()
{
    m_sentUser.clear();
    m_sentDateMask.clear();
    m_sentNumeric.clear();
    m_sentSettings.clear();
    m_sentSettings.insert(QString(), QString());   // never equal to the kept ones: sent again
}

void PgEngine::run(const char* sql)
{
    settle();
    if (!m_pg)
        throw errorOf(nullptr);
    PGresult* res = exec(sql);
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const SqlError err = errorOf(res, headOf(QString::fromUtf8(sql)));
        PQclear(res);
        throw err;
    }
    PQclear(res);
}

// ---------------------------------------------------------------------------------------------------
// Native SQL

std::unique_ptr<NativeStatement> PgEngine::compile(const QString& nativeSql)
{
    // The server compiles it at its first run, when the values tell what the statement cannot (and a
    // session lost meanwhile has been opened again).
    return std::make_unique<PgStatement>(*this, nativeSql);
}

int PgEngine::queuedFor(const void* statement) const
{
    if (!m_batch)
        return 0;
    if (!statement)
        return int(m_batch->entries.size());
    return m_batch->counts.value(statement, 0);
}

void PgEngine::enqueue(PgStatement* statement)
{
    if (!m_batch)
        m_batch = std::make_unique<PgBatch>();
    // A batch is one COPY of one plain insert, or a pipeline of anything else.
    if (!m_batch->entries.empty() && m_batch->copying != (statement->copyHead().isEmpty() ? nullptr : statement))
        settle();
    if (m_batch->entries.empty()) {
        syncSession();
        if (!statement->copyHead().isEmpty())
            startCopy(statement);
        if (!m_batch->copying
            && (!PQenterPipelineMode(m_pg)
                || !PQsendQueryParams(m_pg, "SAVEPOINT vorta_batch", 0, nullptr, nullptr, nullptr, nullptr, 0)))
            throw errorOf(nullptr, statement->head());
    }
    m_batch->entries.push_back({statement, statement->execution()});
    ++m_batch->counts[statement];
    const Execution& e = m_batch->entries.back().execution;
    if (m_batch->copying) {
        statement->appendCopyRow(m_batch->copyData, e);
        if (m_batch->copyData.size() >= kCopyChunk) {
            putCopyData(m_batch->copyData);   // a failure shows when the COPY ends
            m_batch->copyData.clear();
        }
    } else if (!PQsendQueryPrepared(m_pg, statement->name().constData(), statement->count(), e.values.data(),
                                    e.lengths.data(), e.formats.data(), 0)) {
        throw errorOf(nullptr, statement->head());
    }
    if (m_batch->entries.size() >= (m_batch->copying ? kCopyBatchSize : kBatchSize))
        settle();
}

void PgEngine::startCopy(PgStatement* statement)
{
    run("SAVEPOINT vorta_batch");
    // Not exec(): a COPY waiting for its rows answers "copy in" for as long as it is asked.
    PGresult* res = PQsendQuery(m_pg, statement->copyHead().constData()) ? nextResult() : nullptr;
    if (PQresultStatus(res) == PGRES_COPY_IN) {
        PQclear(res);
        m_batch->copying = statement;
        return;
    }
    // A relation COPY does not take (a view): its executions go through the pipeline.
    PQclear(res);
    while (PGresult* more = nextResult())
        PQclear(more);
    statement->refuseCopy();
    if (!m_pg || PQstatus(m_pg) != CONNECTION_OK)
        throw errorOf(nullptr, statement->head());
    PQclear(exec("ROLLBACK TO SAVEPOINT vorta_batch; RELEASE SAVEPOINT vorta_batch"));
    forgetSessionSettings();
    syncSession();
}

void PgEngine::settle()
{
    if (!m_batch || m_batch->entries.empty())
        return;
    std::vector<PgBatch::Entry> queued = std::move(m_batch->entries);
    m_batch->entries.clear();
    m_batch->counts.clear();
    if (m_batch->copying) {
        settleCopy(queued);
        return;
    }
    const bool sent = PQsendQueryParams(m_pg, "RELEASE SAVEPOINT vorta_batch", 0, nullptr, nullptr, nullptr, nullptr, 0)
        && PQpipelineSync(m_pg);
    // One result per command, each followed by a null: the savepoint, each execution, the release;
    // then the sync.
    int command = -1;
    int failedAt = -1;
    std::optional<SqlError> failure;
    bool synced = false;
    int nulls = 0;
    while (sent && !synced && PQstatus(m_pg) == CONNECTION_OK && nulls < 2) {
        PGresult* r = nextResult();
        if (!r) {
            ++nulls;   // the end of one command's results (two in a row: nothing more will come)
            continue;
        }
        nulls = 0;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_PIPELINE_SYNC) {
            synced = true;
        } else {
            ++command;
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_PIPELINE_ABORTED
                && !failure) {
                failedAt = std::clamp(command - 1, 0, int(queued.size()) - 1);
                failure = errorOf(r, queued[size_t(failedAt)].statement->head());
            }
        }
        PQclear(r);
    }
    PQexitPipelineMode(m_pg);
    if (!synced)   // the session was lost: nothing of the batch is known to be stored
        throw QueuedError(errorOf(nullptr, queued.front().statement->head()), 0);
    if (!failure)
        return;
    failBatch(queued, failedAt, *failure);
}

void PgEngine::settleCopy(const std::vector<PgBatch::Entry>& queued)
{
    QByteArray data = std::move(m_batch->copyData);
    m_batch->copyData.clear();
    m_batch->copying = nullptr;
    const QString head = queued.front().statement->head();
    bool sent = data.isEmpty() || putCopyData(data);
    int ended = 0;
    while (sent && (ended = PQputCopyEnd(m_pg, nullptr)) == 0)
        PQclear(nextResult());   // the buffers are full: sent first, within the time limit
    sent = sent && ended == 1;
    PGresult* res = nextResult();
    const bool ok = sent && PQresultStatus(res) == PGRES_COMMAND_OK;
    const std::optional<SqlError> failure = ok ? std::nullopt : std::optional<SqlError>(errorOf(res, head));
    // The server names the refused row in its context ("COPY t, line 57").
    static const QRegularExpression lineOf(QStringLiteral("COPY [^,]*, line (\\d+)"));
    const auto line = lineOf.match(resultField(res, PG_DIAG_CONTEXT));
    PQclear(res);
    while (PGresult* more = nextResult())
        PQclear(more);
    if (!m_pg || PQstatus(m_pg) != CONNECTION_OK)   // the session was lost: nothing of the batch is known to be stored
        throw QueuedError(errorOf(nullptr, head), 0);
    if (ok) {
        run("RELEASE SAVEPOINT vorta_batch");
        return;
    }
    const int failedAt = line.hasMatch() ? std::clamp(line.captured(1).toInt() - 1, 0, int(queued.size()) - 1) : 0;
    failBatch(queued, failedAt, *failure);
}

bool PgEngine::putCopyData(const QByteArray& data)
{
    for (;;) {
        const int put = PQputCopyData(m_pg, data.constData(), int(data.size()));
        if (put != 0)
            return put == 1;
        PQclear(nextResult());   // the buffers are full: sent first, within the time limit
    }
}

void PgEngine::failBatch(const std::vector<PgBatch::Entry>& queued, int failedAt, const SqlError& failure)
{
    // Undo the batch and store again what came before the failing execution, which succeeded. The
    // index told is the failing execution's among those of its own statement.
    PQclear(exec("ROLLBACK TO SAVEPOINT vorta_batch; RELEASE SAVEPOINT vorta_batch"));
    forgetSessionSettings();
    const PgStatement* failing = queued[size_t(failedAt)].statement;
    SqlError err = failure;
    if (err.oraCode() == 12899)
        err = withTooLongColumn(*this, failing->sql(), err);
    int index = 0;
    for (int i = 0; i < failedAt; ++i) {
        const PgBatch::Entry& e = queued[size_t(i)];
        PGresult* again = execPrepared(e.statement->name().constData(), e.statement->count(), e.execution.values.data(),
                                       e.execution.lengths.data(), e.execution.formats.data());
        const bool ok = PQresultStatus(again) == PGRES_COMMAND_OK;
        if (!ok)
            err = errorOf(again, e.statement->head());
        PQclear(again);
        if (!ok)
            throw QueuedError(err, 0);
        if (e.statement == failing)
            ++index;
    }
    throw QueuedError(err, index);
}

void PgEngine::execScript(const QString& nativeSql)
{
    const QByteArray sql = toPostgres(nativeSql, nullptr).toUtf8();
    attempt([&] {
        syncSession();
        run(sql.constData());
    });
}

// ---------------------------------------------------------------------------------------------------
// Transactions

void PgEngine::begin()
{
    attempt([this] { run("BEGIN"); });
    m_longUnit = false;
}

void PgEngine::commit()
{
    try {
        attempt([this] {
            settle();
            if (!inTransaction())
                return;
            if (PQtransactionStatus(m_pg) == PQTRANS_INERROR) {
                // The server would answer COMMIT with a rollback: say so instead of reporting success.
                run("ROLLBACK");
                throw SqlError::oracle(2091, QStringLiteral("transaction rolled back: a statement of it failed"));
            }
            run("COMMIT");
        });
    } catch (const SqlError&) {
        // A commit that fails ends the unit of work all the same: the next statement is a new one.
        m_lostUnit.reset();
        m_longUnit = false;
        if (!lost() && inTransaction()) {
            try {
                run("ROLLBACK");
            } catch (const SqlError&) {
            }
        }
        throw;
    }
    m_longUnit = false;
}

void PgEngine::rollback()
{
    m_lostUnit.reset();
    m_longUnit = false;
    forgetSessionSettings();
    if (lost()) {
        m_batch.reset();   // the server rolled it back when the session ended
        return;
    }
    try {
        settle();   // its results are read; what it stored goes with the rollback
    } catch (const SqlError&) {
    }
    if (inTransaction() && PQstatus(m_pg) == CONNECTION_OK)
        run("ROLLBACK");
}

bool PgEngine::inTransaction() const
{
    if (m_lostUnit)
        return true;   // until the caller rolls it back
    if (!m_pg)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_pg);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

// ---------------------------------------------------------------------------------------------------
// Catalog and sequences

void PgEngine::loadTemporaries()
{
    m_temporaries.clear();
    for (
        const auto& row : m_owner.queryNative(QStringLiteral(
            "SELECT c.relname FROM pg_class c WHERE c.relnamespace = pg_my_temp_schema() AND c.relkind IN ('r', 'v')")))
        m_temporaries.insert(row.value(0).toString().toUpper());
}

QStringList PgEngine::relations()
{
    loadTemporaries();
    QStringList names(m_temporaries.cbegin(), m_temporaries.cend());
    for (
        const auto& row : m_owner.queryNative(QStringLiteral(
            "SELECT upper(n.nspname) || '.' || upper(c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind IN ('r', 'v', 'm', 'p') AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'vorta_ora') "
            "AND n.nspname NOT LIKE 'pg\\_%'")))
        names << row.value(0).toString();
    names << QStringLiteral("DUAL");
    return names;
}

QHash<QString, char> PgEngine::columnKinds(const QString& relation)
{
    QHash<QString, char> kinds;
    const bool temporary = m_temporaries.contains(relation.toUpper());
    const QString schema = temporary ? QString() : relation.section(QLatin1Char('.'), 0, 0).toLower();
    const QString name = temporary ? relation : relation.section(QLatin1Char('.'), 1).toLower();
    const auto rows = m_owner.queryNative(
        QStringLiteral(
            "SELECT upper(a.attname), t.typcategory FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
            "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_type t ON t.oid = a.atttypid "
            "WHERE c.relname = ?1 AND (n.nspname = ?2 OR (?2 IS NULL AND c.relnamespace = pg_my_temp_schema())) "
            "AND a.attnum > 0 AND NOT a.attisdropped AND t.typcategory IN ('D', 'N', 'S')"),
        {name, schema});
    for (const auto& row : rows) {
        const QString category = row.value(1).toString();
        kinds.insert(row.value(0).toString(), category == QLatin1String("S") ? 'T' : char(category.at(0).toLatin1()));
    }
    return kinds;
}

void PgEngine::createSequence(const QString& oracleName, qint64 start, qint64 increment)
{
    execScript(QStringLiteral("CREATE SEQUENCE %1 START WITH %2 INCREMENT BY %3")
                   .arg(oracleName.toLower())
                   .arg(start)
                   .arg(increment));
}

qint64 PgEngine::nextVal(const QString& oracleName)
{
    // As an Oracle sequence with a cache, for a session that takes many values (a run that takes one
    // per line): after its first few values it reserves a block at a time and asks the server once per
    // block. Values left over are skipped, as Oracle skips its cached ones; every session gets values
    // of its own. A session that takes a value now and then gets each from the server, in order.
    Reserved& reserved = m_reserved[oracleName];
    if (reserved.values.empty()) {
        const int block = ++reserved.asks > kSequenceWarmUp ? kSequenceBlock : 1;
        try {
            for (const auto& row :
                 m_owner.queryNative(QStringLiteral("SELECT nextval(CAST(?1 AS regclass)) FROM generate_series(1, ?2)"),
                                     {oracleName.toLower(), block}))
                reserved.values.push_back(row.value(0).toLongLong());
        } catch (const SqlError& e) {
            if (e.oraCode() == 942)
                throw SqlError::oracle(2289, QStringLiteral("sequence does not exist (%1)").arg(oracleName));
            throw;
        }
        std::sort(reserved.values.begin(), reserved.values.end());
    }
    const qint64 value = reserved.values.front();
    reserved.values.pop_front();
    return value;
}

}   // namespace vorta::db
