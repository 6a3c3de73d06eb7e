#pragma once
// What makes two lines the same fuelling: its company, branch, station and EPTA's customised
// identification (trimmed); a line without an identification is its plate, date and time and receipt
// number. A line without either (no identification and no plate) is not identified and matches nothing.

#include <QHashFunctions>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace vorta::db {
class Connection;
}

namespace vorta::server {

/// The lines of other imports holding the same fuelling as a line of the import: rows of (line key,
/// other import, other line key, other import's situation); the rows of one line come by other line key.
/// otherCondition narrows the other lines (alias O, their header H); empty for all of them. A caller
/// that knows the import has no line of one kind (identified, or by receipt) may leave that search out.
std::vector<QVariantList> sameFuellingElsewhere(db::Connection& conn, qint64 importId, const QString& otherCondition,
                                                bool byIdentification = true, bool byReceipt = true);

/// The identity of a fuelling, read from a line's values: company, branch and station (-1 for none,
/// as the statements above take a blank one) with the trimmed identification; or, without one, the
/// plate, the date's day count and the trimmed receipt.
struct FuellingKey {
    bool byReceipt = false;
    double company = -1, branch = -1, station = -1, date = -1;
    QString text;   ///< identification, or plate
    QString receipt;
    bool operator==(const FuellingKey&) const = default;
};

inline size_t qHash(const FuellingKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.byReceipt, k.company, k.branch, k.station, k.date, k.text, k.receipt);
}

/// The fuelling a line holds; nullopt when it is not identified.
std::optional<FuellingKey> fuellingKey(const QVariant& company, const QVariant& branch, const QVariant& station,
                                       const QVariant& identification, const QVariant& plate, const QVariant& date,
                                       const QVariant& receipt);

}   // namespace vorta::server
