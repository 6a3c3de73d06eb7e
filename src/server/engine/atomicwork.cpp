#include "atomicwork.h"

#include "platform/db/connection.h"

namespace vorta::server {

namespace {
const QString kSavepoint = QStringLiteral("VORTA_SERVER_ROUTINE");
}

AtomicWork::AtomicWork(db::Connection& conn) : m_conn(conn)
{
    // A bare SAVEPOINT would begin a deferred transaction whose first write can fail with a busy
    // error when another session wrote meanwhile; our own transaction begins IMMEDIATE instead.
    m_ownTransaction = !conn.inTransaction();
    if (m_ownTransaction)
        m_conn.begin();
    else
        m_conn.execNative(QStringLiteral("SAVEPOINT ") + kSavepoint);
}

AtomicWork::~AtomicWork()
{
    if (m_done)
        return;
    try {
        if (m_ownTransaction) {
            m_conn.rollback();
        } else {
            m_conn.execNative(QStringLiteral("ROLLBACK TO ") + kSavepoint);
            m_conn.execNative(QStringLiteral("RELEASE ") + kSavepoint);
        }
    } catch (...) {
        // The original failure is the one to report; a failing rollback ends with the session anyway.
    }
}

void AtomicWork::commit()
{
    if (m_ownTransaction)
        m_conn.commit();
    else
        m_conn.execNative(QStringLiteral("RELEASE ") + kSavepoint);
    m_done = true;
}

}   // namespace vorta::server
