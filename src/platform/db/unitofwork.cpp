#include "unitofwork.h"

#include "connection.h"

namespace vorta::db {

UnitOfWork::UnitOfWork(Connection& conn, Joined joined, TimeLimit limit, const QString& savepoint)
    : m_conn(conn),
      m_joined(joined),
      m_savepoint(savepoint)
{
    // A bare SAVEPOINT would begin a deferred transaction whose first write can fail with a busy error
    // when another session wrote meanwhile; a transaction of the unit's own begins as a write one.
    m_own = !conn.inTransaction();
    if (m_own)
        m_conn.begin();
    else if (m_joined == Joined::Savepoint)
        m_conn.execNative(QStringLiteral("SAVEPOINT ") + m_savepoint);
    if (limit == TimeLimit::Long) {
        try {
            m_conn.useLongTimeLimit();
        } catch (...) {
            // The destructor does not run for a unit that never began: its start is undone here.
            undo();
            throw;
        }
    }
}

UnitOfWork::~UnitOfWork()
{
    if (m_ended)
        return;
    try {
        undo();
    } catch (...) {
    }
}

void UnitOfWork::commit()
{
    if (m_ended)
        return;
    if (m_own) {
        // Something inside may have ended the transaction already (a block's own COMMIT).
        if (m_conn.inTransaction())
            m_conn.commit();
    } else if (m_joined == Joined::Savepoint) {
        m_conn.execNative(QStringLiteral("RELEASE ") + m_savepoint);
    }
    m_ended = true;   // a commit that failed is undone when the unit is left
}

void UnitOfWork::rollback()
{
    if (m_ended)
        return;
    undo();
}

void UnitOfWork::undo()
{
    m_ended = true;
    if (m_own || m_joined == Joined::RollBackOwner) {
        if (m_conn.inTransaction())
            m_conn.rollback();
    } else if (m_joined == Joined::Savepoint) {
        m_conn.execNative(QStringLiteral("ROLLBACK TO ") + m_savepoint);
        m_conn.execNative(QStringLiteral("RELEASE ") + m_savepoint);
    }
}

}   // namespace vorta::db
