/*
 * Turns a line's key into its 1-based position among its import's keys, loading each import's list
 * once and keeping it for later lookups.
 */
#include "linenumbers.h"

#include "platform/db/connection.h"

#include <algorithm>

namespace vorta::server {

LineNumbers::LineNumbers(db::Connection& conn) : m_conn(conn) { }

void LineNumbers::know(qint64 import, std::vector<qint64> keysInOrder)
{
    // Replaces a list already held. The keys must be ascending, because number() searches them by
    // halves.
    m_keys.insert(import, std::move(keysInOrder));
}

qint64 LineNumbers::number(qint64 import, qint64 line)
{
    auto it = m_keys.find(import);
    if (it == m_keys.end()) {
        std::vector<qint64> keys;
        for (const QVariantList& row : m_conn.queryNative(
                 QStringLiteral("SELECT ID_IMPORTACAO_DADOS_EPTA_ITEM FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
                                "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1 ORDER BY ID_IMPORTACAO_DADOS_EPTA_ITEM"),
                 {import}))
            keys.push_back(row.front().toLongLong());
        it = m_keys.insert(import, std::move(keys));
    }
    const std::vector<qint64>& keys = it.value();
    const auto at = std::lower_bound(keys.begin(), keys.end(), line);
    return at != keys.end() && *at == line ? qint64(at - keys.begin()) + 1 : 0;
}

QString LineNumbers::place(qint64 import, qint64 line)
{
    return QStringLiteral("importação %1, linha %2").arg(import).arg(number(import, line));
}

}   // namespace vorta::server
