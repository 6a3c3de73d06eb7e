#pragma once
// What makes two lines the same fuelling: its company, branch, station and EPTA's customised
// identification (trimmed); a line without an identification is its plate, date and time and receipt
// number. A line without either (no identification and no plate) is not identified and matches nothing.

#include <QString>
#include <QVariantList>

#include <vector>

namespace vorta::db {
class Connection;
}

namespace vorta::server {

/// The lines of other imports holding the same fuelling as a line of the import: rows of (line key,
/// other import, other line key, other import's situation); the rows of one line come by other line key.
/// otherCondition narrows the other lines (alias O, their header H); empty for all of them.
std::vector<QVariantList> sameFuellingElsewhere(db::Connection& conn, qint64 importId, const QString& otherCondition);

/// The identity of a fuelling as one text (equal texts, same fuelling); empty when the line is not
/// identified. Date is the fuelling's day count.
QString fuellingKey(const QVariant& company, const QVariant& branch, const QVariant& station, const QVariant& identification,
                    const QVariant& plate, const QVariant& date, const QVariant& receipt);

} // namespace vorta::server
