/*
 * Passes a query's changes on to controls, calling the window's callback before emitting the
 * signal, and in the other direction runs the registered updaters on the query's behalf.
 */
#include "datasource.h"

#include "query.h"

namespace vorta::db {

DataSource::DataSource(QObject* parent) : QObject(parent) { }

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->detach(this);
}

void DataSource::setDataSet(Query* q)
{
    // Setting the same query again neither attaches twice nor emits a signal.
    if (m_dataSet == q)
        return;
    if (m_dataSet)
        m_dataSet->detach(this);
    m_dataSet = q;
    if (m_dataSet)
        m_dataSet->attach(this);
    Q_EMIT dataSetChanged();
}

void DataSource::notifyState()
{
    if (onStateChange)
        onStateChange(*this);
    Q_EMIT stateChanged();
}

void DataSource::notifyRecord()
{
    if (onDataChange)
        onDataChange(*this);
    Q_EMIT recordChanged();
}

int DataSource::addRecordUpdater(std::function<void()> updater)
{
    // Ids are not reused, so a stale one removes nothing.
    const int id = m_nextUpdater++;
    m_updaters.emplace_back(id, std::move(updater));
    return id;
}

void DataSource::removeRecordUpdater(int id)
{
    for (auto it = m_updaters.begin(); it != m_updaters.end(); ++it)
        if (it->first == id) {
            m_updaters.erase(it);
            return;
        }
}

void DataSource::updateRecord()
{
    const auto updaters = m_updaters;   // an updater may unregister
    // An updater that throws ends the loop, and the exception reaches the caller.
    for (const auto& u : updaters)
        u.second();
}

void DataSource::notifyDataSet()
{
    Q_EMIT dataSetChanged();
}

}   // namespace vorta::db
