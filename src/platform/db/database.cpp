/*
 * Keeps named databases in one process-wide registry and lets each hold a single session, borrowed
 * from a handle or opened from its parameters. The transaction calls reach it through
 * connectionPtr(), which opens one when none is held. m_bound records which kind m_conn is, and
 * close() reads it to decide whether to end the session or just drop it.
 */
#include "database.h"

#include "databaseerror.h"
#include "query.h"

#include <QHash>

#include <algorithm>

namespace vorta::db {

namespace {
QHash<QString, Database*>& registry()
{
    static QHash<QString, Database*> r;
    return r;
}
// Starts at 1, so a caller's cached 0 can stand for "nothing looked up yet".
quint64 g_generation = 1;
}   // namespace

Database::Database(const QString& databaseName) : m_name(databaseName)
{
    const QString key = databaseName.toUpper();
    // A refused duplicate leaves the first holder's entry alone: the destructor does not run for
    // an object whose constructor threw.
    if (registry().contains(key))
        throw DatabaseError(QStringLiteral("Nome de banco de dados duplicado: %1").arg(databaseName));
    registry().insert(key, this);
    ++g_generation;
}

quint64 Database::generation()
{
    return g_generation;
}

Database::~Database()
{
    try {
        close();
    } catch (...) {
        // a destructor never throws; the session is released below in any case
    }
    m_conn.reset();
    registry().remove(m_name.toUpper());
    ++g_generation;
}

Database* Database::find(const QString& databaseName)
{
    // A handful of names: compared in place, without an upper-case copy per look-up.
    const auto& r = registry();
    for (auto it = r.cbegin(); it != r.cend(); ++it)
        if (it.key().compare(databaseName, Qt::CaseInsensitive) == 0)
            return it.value();
    return nullptr;
}

void Database::setParams(const QStringList& lines)
{
    if (m_conn)
        throw DatabaseError(QStringLiteral("Não é possível alterar os parâmetros de um banco de dados conectado"));
    m_params = lines;
}

void Database::setParamsText(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // Only blank lines at the end go; one in the middle stays as an empty parameter line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    setParams(lines);
}

QString Database::paramValue(const QString& name) const
{
    for (const QString& line : m_params) {
        // The first '=' splits the line, so PASSWORD=a=b gives a=b. Nothing is trimmed, and the
        // first matching line wins.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void Database::bindHandle(void* handle)
{
    // The handle is checked before anything is dropped, so a bad one leaves the current session in
    // place. Binding the session already held keeps its datasets open.
    auto conn = Connection::fromHandle(handle);
    if (!conn)
        throw SqlError::oracle(3114, QStringLiteral("not connected to ORACLE: the handle is not an open session"));
    if (m_conn && m_conn != conn)
        close();
    m_conn = std::move(conn);
    m_bound = true;
}

void Database::unbindHandle()
{
    closeDataSets();
    if (m_bound)
        m_conn.reset();
    m_bound = false;
}

void Database::open()
{
    if (m_conn)
        return;
    // The waits and time limits are the deployment's; the login is the parameters'.
    ConnectOptions o = ConnectOptions::fromSettings(paramValue(QStringLiteral("SERVER NAME")));
    o.user = paramValue(QStringLiteral("USER NAME"));
    o.password = paramValue(QStringLiteral("PASSWORD"));
    if (o.path.isEmpty())
        throw SqlError::oracle(
            12154,
            QStringLiteral("could not resolve the connect identifier specified (SERVER NAME of %1 is empty)")
                .arg(m_name));
    // m_conn is set before the event runs, so queries in it find this session instead of opening
    // another. If the event throws, the session is undone and a later open() starts afresh.
    m_conn = Connection::open(o);
    m_bound = false;
    if (afterConnect) {
        try {
            afterConnect(*this);
        } catch (...) {
            m_conn->close();
            m_conn.reset();
            throw;
        }
    }
}

void Database::close()
{
    closeDataSets();
    if (m_conn && !m_bound)
        m_conn->close();
    m_conn.reset();
    m_bound = false;
}

void Database::closeDataSets()
{
    // Works on a copy, so a query that unregisters itself while closing does not upset the loop.
    const std::vector<Query*> open = m_dataSets;
    for (Query* q : open)
        q->close();
    m_dataSets.clear();
}

Connection& Database::connection()
{
    return *connectionPtr();
}

std::shared_ptr<Connection> Database::connectionPtr()
{
    if (!m_conn)
        open();
    // A held session that is no longer open is not replaced here: open() returns at once while
    // m_conn is set, so close() must come first.
    if (!m_conn->isOpen())
        throw SqlError::oracle(3114, QStringLiteral("not connected to ORACLE"));
    return m_conn;
}

void Database::startTransaction()
{
    connection().begin();
}
void Database::commit()
{
    connection().commit();
}
void Database::rollback()
{
    connection().rollback();
}
bool Database::inTransaction() const
{
    return m_conn && m_conn->isOpen() && m_conn->inTransaction();
}

void Database::registerDataSet(Query* q)
{
    if (std::find(m_dataSets.begin(), m_dataSets.end(), q) == m_dataSets.end())
        m_dataSets.push_back(q);
}

void Database::unregisterDataSet(Query* q)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), q), m_dataSets.end());
}

}   // namespace vorta::db
