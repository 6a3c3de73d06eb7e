#pragma once
// Where a report's detail rows come from: a dataset (read in place, its current record is not moved)
// or the rows of an item model such as a grid's.

#include "reportexport.h"

#include <QString>
#include <QVariant>

class QAbstractItemModel;

namespace vorta::db {
class Query;
}

namespace vorta::report {

class VORTA_REPORT_EXPORT ReportDataSource {
public:
    virtual ~ReportDataSource();
    virtual int rowCount() const = 0;
    /// Whether the source has a field of that name (without regard to case).
    virtual bool hasField(const QString& field) const = 0;
    /// A field of a row as the source shows it; empty for an unknown field or row.
    virtual QString text(int row, const QString& field) const = 0;
    virtual QVariant value(int row, const QString& field) const = 0;
};

/// The records of a dataset; texts as its fields show them. A closed dataset has no rows.
class VORTA_REPORT_EXPORT QueryDataSource : public ReportDataSource {
public:
    explicit QueryDataSource(db::Query& query) : m_query(query) { }
    int rowCount() const override;
    bool hasField(const QString& field) const override;
    QString text(int row, const QString& field) const override;
    QVariant value(int row, const QString& field) const override;
    db::Query& query() const { return m_query; }

private:
    db::Query& m_query;
};

/// The rows of an item model; a field is a column, named by its horizontal header text.
class VORTA_REPORT_EXPORT ModelDataSource : public ReportDataSource {
public:
    explicit ModelDataSource(const QAbstractItemModel& model) : m_model(model) { }
    int rowCount() const override;
    bool hasField(const QString& field) const override;
    QString text(int row, const QString& field) const override;
    QVariant value(int row, const QString& field) const override;

private:
    int columnOf(const QString& field) const;
    const QAbstractItemModel& m_model;
};

}   // namespace vorta::report
