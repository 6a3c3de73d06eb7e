#pragma once
// A named database connection object, the one every query of the library runs on.
//
// It either borrows a session that the host opened (bindHandle, the host's database handle) or,
// when none is bound, opens a session of its own from its parameter list (SERVER NAME is the
// database file, USER NAME and PASSWORD the login) and then runs its after-connect event. Names are
// compared without regard to case: "Data_Base" and "data_base" reach the same object.

#include "dbexport.h"
#include "connection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace vorta::db {

class Query;

class VORTA_DB_EXPORT Database {
public:
    explicit Database(const QString& databaseName);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// The database of that name, or nullptr.
    static Database* find(const QString& databaseName);
    /// Changes whenever a database object is created or destroyed (lets callers keep a found one).
    static quint64 generation();

    const QString& databaseName() const { return m_name; }

    /// Parameter list, one "name=value" per line. Cannot change while connected.
    const QStringList& params() const { return m_params; }
    void setParams(const QStringList& lines);
    void setParamsText(const QString& text);
    /// The value of one parameter (names without regard to case); empty when absent.
    QString paramValue(const QString& name) const;

    // --- the session ---------------------------------------------------------------------------------
    /// Borrows the host's session. Throws SqlError when the handle is not a live connection.
    void bindHandle(void* handle);
    /// Lets go of a borrowed session (the host's session stays open).
    void unbindHandle();
    bool isBound() const { return m_bound; }
    bool connected() const { return m_conn != nullptr; }
    /// Opens an own session from the parameters when none is bound; runs afterConnect.
    void open();
    /// Closes every dataset open on this database, then lets go of the session (an own session is
    /// closed, a borrowed one only released).
    void close();
    void closeDataSets();
    /// The session, opening an own one when needed.
    Connection& connection();
    std::shared_ptr<Connection> connectionPtr();

    std::function<void(Database&)> afterConnect;

    // --- transactions --------------------------------------------------------------------------------
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // --- datasets (kept by Query) --------------------------------------------------------------------
    void registerDataSet(Query* q);
    void unregisterDataSet(Query* q);

private:
    QString m_name;
    QStringList m_params;
    std::shared_ptr<Connection> m_conn;
    bool m_bound = false;
    std::vector<Query*> m_dataSets;
};

}   // namespace vorta::db
