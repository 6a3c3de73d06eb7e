/*
 * Turns the rows of the filter dialog into SQL text with placeholders and keeps the values apart
 * in a list. build() cuts the list's statement at its markers, then takes the rows in order: it
 * looks up the operator and the field, has valueSql() produce the operand through a Binder, and
 * appends one line to the statement. The Binder writes straight into the result's value list, so
 * placeholder names and values stay in step. bindTo() comes last, once the query holds the
 * statement, because it fills parameters found by name.
 */
#include "filterstatement.h"

#include "statementmarkers.h"

#include "platform/db/param.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/updatesql.h"

#include <QRegularExpression>
#include <QSet>

namespace vorta::forms {

namespace {

// How an operator uses what was typed: as it stands, with a % wildcard on one or both sides, as a
// pair of bounds, as a comma list, or not at all.
enum class ValuePart { One, Contains, EndsWith, StartsWith, Between, List, None };

struct Operator {
    const char* name;
    const char* sql;
    ValuePart part;
};

// Alphabetical, as the operator box lists them.
const Operator kOperators[] = {
    {"CONTENDO", "LIKE", ValuePart::Contains},   {"DENTRO", "IN", ValuePart::List},
    {"DIFERENTE", "<>", ValuePart::One},         {"ENTRE", "BETWEEN", ValuePart::Between},
    {"FINALIZADO", "LIKE", ValuePart::EndsWith}, {"IGUAL", "=", ValuePart::One},
    {"INICIADO", "LIKE", ValuePart::StartsWith}, {"MAIOR", ">", ValuePart::One},
    {"MAIOR IGUAL", ">=", ValuePart::One},       {"MENOR", "<", ValuePart::One},
    {"MENOR IGUAL", "<=", ValuePart::One},       {"NULO", "IS NULL", ValuePart::None},
};

// Spaces around the name are dropped, but the rest must match the table exactly, upper case
// included; anything else gives nullptr, which build() turns into an invalid row.
const Operator* findOperator(const QString& name)
{
    const QString n = name.trimmed();
    for (const Operator& op : kOperators)
        if (n == QLatin1String(op.name))
            return &op;
    return nullptr;
}

/// A prefix for the filter's parameters that no parameter of the list's own statement starts with.
QString parameterPrefix(const QStringList& sql)
{
    // Gets the statement already cut by cutAtMarkers(), so parameters in a filter that was cut
    // away cause no clash. If the list itself uses :filtro_x, FILTRO_ is refused and FILTRO1_ is
    // tried next. The loop ends because a finite set of names can rule out only so many prefixes.
    const QStringList own = db::statementParamNames(sql.join(QLatin1Char('\n')));
    for (int n = 0;; ++n) {
        const QString prefix = n == 0 ? QStringLiteral("FILTRO_") : QStringLiteral("FILTRO%1_").arg(n);
        bool clash = false;
        for (const QString& name : own)
            clash = clash || name.startsWith(prefix, Qt::CaseInsensitive);
        if (!clash)
            return prefix;
    }
}

/// Writes typed values as parameters of the statement, one per value.
class Binder {
public:
    enum class Result { Ok, BadDate, BadNumber };

    // Keeps a reference to the caller's list, which must outlive the Binder.
    Binder(QString prefix, QList<FilterStatement::Value>& values) : m_prefix(std::move(prefix)), m_values(values) { }

    /// The SQL that stands for text read as a value of the field's type.
    Result literal(db::FieldType type, const QString& text, QString* sql)
    {
        switch (type) {
        case db::FieldType::String:
            *sql = add(text, db::ParamType::String);
            return Result::Ok;
        case db::FieldType::DateTime: {
            QDate date;
            if (!db::RegionalSettings::instance().parseDate(text, &date) || !date.isValid())
                return Result::BadDate;
            // The parsed date is written again in fixed day-month-year order, whatever order the
            // user's format has: 5 March 2024 with the separator / is bound as 05/03/2024. The
            // mask has hyphens, but Oracle's TO_DATE accepts other punctuation in their place.
            const QChar sep = db::RegionalSettings::instance().dateSeparator();
            const QString written = QStringLiteral("%1%2%3%2%4")
                                        .arg(date.day(), 2, 10, QLatin1Char('0'))
                                        .arg(sep)
                                        .arg(date.month(), 2, 10, QLatin1Char('0'))
                                        .arg(date.year(), 4, 10, QLatin1Char('0'));
            *sql = QStringLiteral("TO_DATE(%1, 'DD-MM-YYYY')").arg(add(written, db::ParamType::String));
            return Result::Ok;
        }
        // Every type other than text and date is read as a number. The pattern takes 12, -3.5, .5
        // and 7. but refuses 1,5, 1e5 and empty text. It also refuses the LIKE operators on such a
        // field, as their operand arrives as %12%.
        default: {
            static const QRegularExpression plainNumber(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
            if (!plainNumber.match(text).hasMatch())
                return Result::BadNumber;
            bool ok = false;
            // Whole numbers are bound as 64-bit integers to stay exact, since a double loses
            // digits beyond 2^53. One too long for 64 bits, such as twenty nines, fails the
            // conversion and goes on as a double.
            if (!text.contains(QLatin1Char('.'))) {
                const qlonglong whole = text.toLongLong(&ok);
                if (ok) {
                    *sql = add(whole, db::ParamType::Integer);
                    return Result::Ok;
                }
            }
            *sql = add(text.toDouble(), db::ParamType::Float);
            return Result::Ok;
        }
        }
    }

private:
    QString add(const QVariant& value, db::ParamType type)
    {
        // The number comes from the list's size before the append, so the first value is FILTRO_1
        // and no two values share a name.
        const QString name = m_prefix + QString::number(m_values.size() + 1);
        m_values.append({name, value, type});
        return QLatin1Char(':') + name;
    }

    QString m_prefix;
    QList<FilterStatement::Value>& m_values;
};

/// The field of the list named campo (case aside), or nullptr.
const FilterStatement::Field* findField(const QList<FilterStatement::Field>& fields, const QString& campo)
{
    const FilterStatement::Field* field = nullptr;
    // The search runs to the end, so of several fields with the same name the last one counts.
    for (const FilterStatement::Field& candidate : fields)
        if (candidate.name.compare(campo, Qt::CaseInsensitive) == 0)
            field = &candidate;
    return field;
}

/// The SQL of a criterion's value part for the operator, each value a parameter of the field's type;
/// result keeps the first value that is not one.
QString valueSql(const Operator& op, const FilterCriterion& c, db::FieldType type, Binder& binder,
                 Binder::Result& result)
{
    // Gives empty SQL for a value that can't be read, and the caller learns of it only through
    // result. The first failure is kept, so a later good value can't hide it.
    auto literal = [&](const QString& text) {
        QString sqlText;
        const Binder::Result r = binder.literal(type, text, &sqlText);
        if (r != Binder::Result::Ok && result == Binder::Result::Ok)
            result = r;
        return sqlText;
    };
    const QString v1 = c.valor1.trimmed();
    switch (op.part) {
    case ValuePart::One:
        return literal(v1);
    case ValuePart::StartsWith:
        return literal(v1 + QLatin1Char('%'));
    case ValuePart::EndsWith:
        return literal(QLatin1Char('%') + v1);
    case ValuePart::Contains:
        return literal(QLatin1Char('%') + v1 + QLatin1Char('%'));
    case ValuePart::Between: {
        // Read in a statement of its own because C++ doesn't fix which side of a + is evaluated
        // first; in one expression the upper bound could take the lower parameter number.
        const QString low = literal(v1);
        return low + QStringLiteral(" AND ") + literal(c.valor2.trimmed());
    }
    // Each element gets its own parameter: "1, 2,3" becomes (:FILTRO_1,:FILTRO_2,:FILTRO_3). Empty
    // text still splits into one empty element, which a number field refuses.
    case ValuePart::List: {
        QStringList elements;
        for (const QString& element : c.valor1.split(QLatin1Char(',')))
            elements << literal(element.trimmed());
        return QLatin1Char('(') + elements.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    case ValuePart::None:
        break;
    }
    return {};
}

}   // namespace

QStringList FilterStatement::operatorNames()
{
    QStringList names;
    for (const Operator& op : kOperators)
        names << QString::fromLatin1(op.name);
    return names;
}

void FilterStatement::setUpCriteriaQuery(db::Query& query, db::UpdateSql& update)
{
    // The rpad lengths set the column widths: 2 is enough for OU, and 15 for the longest operator
    // name, MAIOR IGUAL, with 11 characters.
    query.setSql({QStringLiteral("select rpad(' ', 2) CONECTOR, rpad(' ', 30) CAMPO, rpad(' ', 15) OPERADOR,"),
                  QStringLiteral("       rpad(' ', 40) VALOR1, rpad(' ', 40) VALOR2"),
                  QStringLiteral("  from dual where 1 = 0")});
    query.setCachedUpdates(true);
    update.modifySql() = {QStringLiteral("/* inserido para permitir alterar */")};
    update.insertSql() = {QStringLiteral("/* inserido para permitir inserir */")};
    update.deleteSql() = {QStringLiteral("/* inserido para permitir excluir */")};
    query.setUpdateObject(&update);
}

QList<FilterStatement::Field> FilterStatement::fieldsOf(db::Query& query)
{
    QList<Field> fields;
    for (int i = 0; i < query.fieldCount(); ++i)
        fields.append({query.field(i).fieldName(), query.field(i).dataType()});
    return fields;
}

void FilterStatement::cutAtMarkers(const QStringList& sql)
{
    m_work = sql;
    // A marker on the very first line counts as missing.
    const int where = lastLineContaining(m_work, whereMarker());
    const int order = lastLineContaining(m_work, orderMarker());
    if (order > 0) {
        m_tail = m_work.mid(order);
        m_work = m_work.mid(0, order);
    }
    if (where > 0 && where < m_work.size())
        m_work = m_work.mid(0, where);
}

// When a bad date follows another fault, only the outcome changes here and the row stays that of
// the first fault; build() then sets the row itself.
void FilterStatement::markInvalid(int row, Outcome outcome)
{
    if (m_outcome == Outcome::Built) {
        m_outcome = outcome;
        m_invalidRow = row;
    } else if (outcome == Outcome::InvalidDate) {
        m_outcome = outcome;
    }
}

FilterStatement FilterStatement::build(const QStringList& sql, const QList<Field>& fields,
                                       const QList<FilterCriterion>& criteria)
{
    FilterStatement f;
    f.cutAtMarkers(sql);
    Binder binder(parameterPrefix(f.m_work + f.m_tail), f.m_values);
    // An invalid row doesn't stop the loop, except for a bad date, so a bad date in a later row is
    // still found and takes precedence. The lines gathered meanwhile make a usable statement only
    // if the outcome is still Built.
    for (int row = 0; row < criteria.size(); ++row) {
        const FilterCriterion& c = criteria[row];
        QString connector;
        if (row > 0) {
            const QString e = c.conector.trimmed();
            if (e == QLatin1String("E"))
                connector = QStringLiteral("AND");
            else if (e == QLatin1String("OU"))
                connector = QStringLiteral("OR");
            else
                f.markInvalid(row, Outcome::InvalidCriteria);
        }
        const Operator* op = findOperator(c.operador);
        const QString campo = c.campo.trimmed();
        const Field* field = findField(fields, campo);
        // Skipped before its value is read, so a row with an unknown column or operator adds
        // neither a line nor a parameter.
        if (!op || !field || campo.isEmpty()) {
            f.markInvalid(row, Outcome::InvalidCriteria);
            continue;
        }
        Binder::Result result = Binder::Result::Ok;
        const QString value = valueSql(*op, c, field->type, binder, result);
        if (result == Binder::Result::BadDate) {
            // A date that is not one ends the whole action at once.
            f.markInvalid(row, Outcome::InvalidDate);
            // Needed when an earlier row was already invalid: with a bad number in row 0 and a bad
            // date in row 2, markInvalid() leaves 0, and this makes it 2.
            f.m_invalidRow = row;
            return f;
        }
        if (result == Binder::Result::BadNumber)
            f.markInvalid(row, Outcome::InvalidCriteria);

        // The marker is written along with the first criterion, so that the next build() finds
        // where this filter starts and can cut it off. With no criteria, neither the marker nor
        // WHERE is added.
        if (!f.m_hasCriteria) {
            f.m_work << whereMarker() << QStringLiteral("WHERE ");
            f.m_hasCriteria = true;
        }
        // Uses the field's own name, not the text of the row, so the typed spelling never enters
        // the SQL. A second row with OU, MAIOR and 10 gives OR, the column, > and :FILTRO_2.
        f.m_work << connector + QStringLiteral("  ") + quotedName(field->name) + QLatin1Char(' ')
                + QLatin1String(op->sql) + QLatin1Char(' ') + value;
    }
    return f;
}

QStringList FilterStatement::testStatement() const
{
    return m_work + QStringList{m_hasCriteria ? QStringLiteral("AND 1 = 0") : QStringLiteral("WHERE 1 = 0")};
}

void FilterStatement::bindTo(db::Query& query) const
{
    for (const Value& v : m_values) {
        // A value whose parameter the query doesn't have is passed over.
        if (db::Param* p = query.params().findParam(v.name)) {
            p->setDataType(v.type);
            p->setValue(v.value);
        }
    }
}

}   // namespace vorta::forms
