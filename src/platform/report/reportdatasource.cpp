/*
 * Answers a report's requests for rows and named fields from a query or an item model, reading
 * afresh on each call. Both sources hold only a reference, so the query or model must outlive
 * them. An unknown field or a row out of range, such as the -1 used outside the detail, gives an
 * empty result.
 */
#include "reportdatasource.h"

#include "platform/db/query.h"

#include <QAbstractItemModel>

namespace vorta::report {

ReportDataSource::~ReportDataSource() = default;

int QueryDataSource::rowCount() const
{
    // With 0 for a closed query, text() and value() turn down every row before reaching valueAt().
    return m_query.active() ? m_query.recordCount() : 0;
}

bool QueryDataSource::hasField(const QString& field) const
{
    return m_query.findField(field) != nullptr;
}

QString QueryDataSource::text(int row, const QString& field) const
{
    db::Field* f = m_query.findField(field);
    if (!f || row < 0 || row >= rowCount())
        return {};
    return f->textOf(m_query.valueAt(row, f->index()));
}

QVariant QueryDataSource::value(int row, const QString& field) const
{
    db::Field* f = m_query.findField(field);
    if (!f || row < 0 || row >= rowCount())
        return {};
    return m_query.valueAt(row, f->index());
}

int ModelDataSource::rowCount() const
{
    return m_model.rowCount();
}

int ModelDataSource::columnOf(const QString& field) const
{
    // Of two columns with the same header the first one wins.
    for (int c = 0; c < m_model.columnCount(); ++c)
        if (m_model.headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool ModelDataSource::hasField(const QString& field) const
{
    return columnOf(field) >= 0;
}

QString ModelDataSource::text(int row, const QString& field) const
{
    return value(row, field).toString();
}

QVariant ModelDataSource::value(int row, const QString& field) const
{
    const int c = columnOf(field);
    if (c < 0 || row < 0 || row >= rowCount())
        return {};
    return m_model.data(m_model.index(row, c), Qt::DisplayRole);
}

}   // namespace vorta::report
