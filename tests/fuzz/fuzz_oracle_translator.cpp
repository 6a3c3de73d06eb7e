// The Oracle statement translator on any text, for the embedded file and for the server: it either
// gives a plan or refuses with the clear SqlError; it never crashes, never runs away in time or
// memory (deep nesting is refused at its bound) and gives the same plan for the same text.

#include "fuzzcheck.h"

#include "platform/db/oracledialect.h"
#include "platform/db/sqlerror.h"

#include <QString>

#include <cstddef>
#include <cstdint>

using namespace vorta::db;

namespace {

DialectCatalog catalog(bool postgres)
{
    DialectCatalog cat;
    cat.isSchema = [](const QString& s) { return s == QLatin1String("VORTA") || s == QLatin1String("VORTA_EST"); };
    cat.isRelation = [](const QString& r) {
        return r == QLatin1String("VORTA.IMPORTACAO_EPTA") || r == QLatin1String("VORTA_EST.ESTOQUE");
    };
    cat.isFunction = [](const QString& f) { return f == QLatin1String("VORTA.PKG_VORTA.GET_EMPRESA"); };
    cat.isServerFunction = [](const QString& f) { return f == QLatin1String("VORTA.PKG_VORTA.GET_EMPRESA"); };
    cat.isDateColumn = [](const QString&, const QString& c) { return c.startsWith(QLatin1String("DATA")); };
    cat.columnKind = [](const QString&, const QString& c) -> char {
        if (c.startsWith(QLatin1String("DATA")))
            return 'D';
        if (c.startsWith(QLatin1String("CODIGO")) || c.startsWith(QLatin1String("QUANTIDADE")))
            return 'N';
        return 'T';
    };
    cat.postgres = postgres;
    return cat;
}

bool sameSteps(const Plan& a, const Plan& b)
{
    if (a.steps.size() != b.steps.size())
        return false;
    for (size_t i = 0; i < a.steps.size(); ++i)
        if (a.steps[i].sql.text != b.steps[i].sql.text || a.steps[i].routine != b.steps[i].routine)
            return false;
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the engine the statement is translated for.
    const DialectCatalog cat = catalog(data[0] & 1);
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    Plan first;
    try {
        first = translateOracle(sql, cat);
    } catch (const SqlError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
        return 0;
    }
    const Plan again = translateOracle(sql, cat);
    FUZZ_CHECK(first.kind == again.kind);
    FUZZ_CHECK(first.sql.text == again.sql.text);
    FUZZ_CHECK(first.params == again.params);
    FUZZ_CHECK(sameSteps(first, again));
    return 0;
}
