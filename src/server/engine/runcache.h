#pragma once
// Lookups that a server routine makes once per run. A routine runs inside one write transaction, so
// what it read cannot change under it except through its own writes; a key it has looked up is not
// looked up again.

#include <QHash>
#include <QVariantList>

#include <optional>
#include <vector>

namespace vorta::server {

/// The value found for a key: load() the first time, the kept value afterwards.
template <typename Key, typename Value, typename Load> Value cached(QHash<Key, Value>& cache, const Key& key, Load load)
{
    auto it = cache.constFind(key);
    if (it == cache.cend())
        it = cache.insert(key, load());
    return it.value();
}

/// The first row of a result, if there is one.
inline std::optional<QVariantList> firstRow(const std::vector<QVariantList>& rows)
{
    return rows.empty() ? std::nullopt : std::optional<QVariantList>(rows.front());
}

}   // namespace vorta::server
