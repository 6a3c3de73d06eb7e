#pragma once
// Insert, modify and delete statements through which a dataset's cached changes reach the database.
// Their parameters name the dataset's fields (":FIELD" the new value, ":OLD_FIELD" the old one).

#include "dbexport.h"
#include <QStringList>

#include <memory>

namespace vorta::db {

class Query;
class Statement;
enum class UpdateKind { Modify = 0, Insert = 1, Delete = 2 };

class VORTA_DB_EXPORT UpdateSql {
public:
    UpdateSql();
    ~UpdateSql();
    QStringList& modifySql()
    {
        m_changed = true;
        return m_sql[0];
    }
    QStringList& insertSql()
    {
        m_changed = true;
        return m_sql[1];
    }
    QStringList& deleteSql()
    {
        m_changed = true;
        return m_sql[2];
    }
    const QStringList& sql(UpdateKind k) const { return m_sql[int(k)]; }
    void setSql(UpdateKind k, const QStringList& lines)
    {
        m_sql[int(k)] = lines;
        m_changed = true;
    }

    /// Runs the statement of that kind for the dataset's record at the given buffer position.
    void apply(Query& dataSet, UpdateKind kind, int recordIndex, bool deletedRecord);

private:
    struct Prepared;
    QStringList m_sql[3];
    bool m_changed = true;
    std::unique_ptr<Prepared> m_prepared[3];
};

}   // namespace vorta::db
