#pragma once
// A unit of work: what is written through a connection between its start and commit() is kept whole or
// not at all.
//
// Outside a transaction the unit opens one of its own (a write transaction: a second writer waits for
// the lock instead of failing half way); commit() commits it, and leaving the scope without commit()
// (an exception) rolls it back.
//
// Inside a transaction already open (a larger unit, a server routine's caller, the host's explicit
// transaction) the unit joins it, and `Joined` says what it then does:
//
// | Joined        | on commit()                                 | when left without commit()                   |
// |---------------|---------------------------------------------|----------------------------------------------|
// | Savepoint     | releases its savepoint; the owner goes on   | rolls back to its savepoint: only the unit's |
// |               |                                             | work is undone, the owner's stays            |
// | LeaveToOwner  | nothing: the owner commits                  | nothing: the owner, told by the exception,   |
// |               |                                             | commits or rolls back the whole              |
// | RollBackOwner | nothing: the owner commits                  | rolls the whole transaction back, the        |
// |               |                                             | owner's work included                        |
//
// A server routine and a data set's several changes are Savepoint units (all or nothing on their own,
// the caller's work untouched); an import or validation run is LeaveToOwner (the folder import around
// it decides); saving or deleting a window's record is RollBackOwner (a failed save ends the unit it
// was part of).
//
// A unit ends once: after commit() or rollback() a second commit() or rollback() does nothing (it never
// commits or rolls back a transaction begun after the unit ended). A lost server session inside a unit
// loses the unit whole: its statements and its commit() raise ORA-03113 ("A conexão com o servidor foi
// perdida; nada foi gravado. Tente novamente.") and leaving it rolls back what the server kept of it.

#include "dbexport.h"
#include <QString>

namespace vorta::db {

class Connection;

enum class Joined { Savepoint, LeaveToOwner, RollBackOwner };

/// The statements of a long unit (an import, a validation) have the connection's long time limit until
/// its transaction ends (Connection::useLongTimeLimit), whether the unit opened it or joined it.
enum class TimeLimit { Usual, Long };

class VORTA_DB_EXPORT UnitOfWork {
public:
    /// Begins the unit: a transaction of its own, or a join of the open one as `joined` says
    /// (a Savepoint unit sets its savepoint now, under `savepoint`).
    UnitOfWork(Connection& conn, Joined joined, TimeLimit limit = TimeLimit::Usual,
               const QString& savepoint = QStringLiteral("VORTA_UNIT"));
    /// Without commit(): undone as the header says; a failure of that undo is not reported (the
    /// exception under way is the one to tell, and a session that cannot roll back is lost anyway).
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    /// Keeps the unit's work: commits its own transaction, or ends the join as `Joined` says. A commit
    /// that fails leaves the unit open, to be undone when it is left.
    void commit();
    /// Undoes the unit now, as leaving it without commit() would, but reports a failure of the undo.
    void rollback();

    /// Whether the unit opened the transaction it works in.
    bool ownsTransaction() const { return m_own; }
    /// Whether commit() or rollback() ended the unit already.
    bool ended() const { return m_ended; }

private:
    void undo();

    Connection& m_conn;
    Joined m_joined;
    QString m_savepoint;
    bool m_own = false;
    bool m_ended = false;
};

}   // namespace vorta::db
