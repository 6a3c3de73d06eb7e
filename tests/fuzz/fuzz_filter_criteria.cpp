// The filter dialog's criteria builder on any criteria rows (one per input line; connector, column,
// operator, first and second value separated by tabs). Whatever the user typed, a built filter holds
// no text of theirs: its values are all bound parameters, one per placeholder, so the statement has
// no quote, no statement end and no comment that the list's own statement did not have.

#include "fuzzcheck.h"

#include "forms/filterstatement.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace vorta::forms;

namespace {

const QStringList kStatement = {
    QStringLiteral("SELECT CODIGO, NOME, DATA_IMPORTACAO, QUANTIDADE"),
    QStringLiteral("FROM VORTA.IMPORTACAO_EPTA"),
    QStringLiteral("/* Clausula WHERE */"),
    QStringLiteral("/* Clausula ORDER BY */"),
    QStringLiteral("ORDER BY CODIGO"),
};

const QList<FilterStatement::Field> kFields = {
    {QStringLiteral("CODIGO"), vorta::db::FieldType::Integer},
    {QStringLiteral("NOME"), vorta::db::FieldType::String},
    {QStringLiteral("DATA_IMPORTACAO"), vorta::db::FieldType::DateTime},
    {QStringLiteral("QUANTIDADE"), vorta::db::FieldType::Float},
};

QList<FilterCriterion> criteriaOf(const QString& text)
{
    QList<FilterCriterion> rows;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList p = line.split(QLatin1Char('\t'));
        rows.append({p.value(0), p.value(1), p.value(2), p.value(3), p.value(4)});
        if (rows.size() == 32)
            break;
    }
    return rows;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<FilterCriterion> rows = criteriaOf(text);
    const FilterStatement f = FilterStatement::build(kStatement, kFields, rows);
    if (f.outcome() != FilterStatement::Outcome::Built) {
        FUZZ_CHECK(f.invalidRow() >= 0 && f.invalidRow() < rows.size());
        return 0;
    }
    FUZZ_CHECK(f.invalidRow() == -1);
    const QString statement = f.statement().join(QLatin1Char('\n'));
    // The only quotes are those of the builder's own date format.
    FUZZ_CHECK(!QString(statement).remove(QLatin1String("'DD-MM-YYYY'")).contains(QLatin1Char('\'')));
    FUZZ_CHECK(!statement.contains(QLatin1Char(';')));
    FUZZ_CHECK(!statement.contains(QLatin1String("--")));
    FUZZ_CHECK(statement.count(QLatin1String("/*")) == 2);
    FUZZ_CHECK(statement.endsWith(QLatin1String("ORDER BY CODIGO")));
    // One placeholder per bound value, each placeholder bound.
    FUZZ_CHECK(statement.count(QLatin1String(":FILTRO_")) == f.values().size());
    for (const FilterStatement::Value& v : f.values())
        FUZZ_CHECK(statement.contains(QLatin1Char(':') + v.name));
    return 0;
}
