#pragma once
// All or nothing for a server routine: everything it writes through the connection stays only when
// it reaches commit(); leaving the scope otherwise (an exception) rolls that work back and nothing else.
// Inside a transaction (the caller's block, the host's explicit transaction) it is a savepoint; outside
// one it opens a write transaction of its own.

#include "server_global.h"

#include <QString>

namespace vorta::db {
class Connection;
}

namespace vorta::server {

class VORTA_SERVER_EXPORT AtomicWork {
public:
    explicit AtomicWork(db::Connection& conn);
    ~AtomicWork();
    AtomicWork(const AtomicWork&) = delete;
    AtomicWork& operator=(const AtomicWork&) = delete;

    void commit();

private:
    db::Connection& m_conn;
    bool m_ownTransaction = false;
    bool m_done = false;
};

}   // namespace vorta::server
