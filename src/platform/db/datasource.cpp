#include "datasource.h"

#include "query.h"

namespace vorta::db {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource()
{
    if (m_dataSet)
        m_dataSet->detach(this);
}

void DataSource::setDataSet(Query* q)
{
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

void DataSource::notifyDataSet()
{
    Q_EMIT dataSetChanged();
}

} // namespace vorta::db
