/*
 * Finds parameters by a linear, case-insensitive search, which reset also uses to carry old
 * entries into the new list.
 */
#include "param.h"

#include "databaseerror.h"

namespace vorta::db {

Param* Params::findParam(const QString& name)
{
    for (Param& p : m_items)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Param& Params::paramByName(const QString& name)
{
    if (Param* p = findParam(name))
        return *p;
    throw DatabaseError(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
}

void Params::reset(const QStringList& names)
{
    std::vector<Param> next;
    next.reserve(size_t(names.size()));
    for (const QString& n : names) {
        if (Param* old = findParam(n)) {
            // Copied, not moved: a name listed twice finds the same old entry again.
            Param kept = *old;
            next.push_back(kept);
        } else {
            next.emplace_back(n);
        }
    }
    // Pointers and references to the old entries end here.
    m_items = std::move(next);
}

}   // namespace vorta::db
