#pragma once
// The statement a filter makes of a list's query: the criteria rows (column, operator, value, joined
// by E/OU) become the part after the "/* Clausula WHERE */" marker, the ordering part after the
// "/* Clausula ORDER BY */" marker stays at the end, and whatever an earlier filter wrote is replaced.
//
// The values the user typed never become SQL text: each one is a bound parameter (:FILTRO_1, ...)
// typed by the list's field (text, number or date), and a column is accepted only when it is one of
// the list's own fields. A number must be a plain number (sign, digits, one decimal point) and a
// date a date in the short date format; a criterion that breaks these rules makes the filter invalid.
//
//     FilterStatement f = FilterStatement::build(MTable.sql(), FilterStatement::fieldsOf(MTable), rows);
//     if (f.outcome() == FilterStatement::Outcome::Built) { MTable.setSql(f.statement()); f.bindTo(MTable); }

#include "formsexport.h"

#include "platform/db/connection.h"
#include "platform/db/field.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace vorta::db {
class Query;
class UpdateSql;
}   // namespace vorta::db

namespace vorta::forms {

/// One criteria row, as the filter dialog keeps it.
struct FilterCriterion {
    QString conector;   ///< "E" or "OU"; ignored on the first row
    QString campo;   ///< a field of the list's query
    QString operador;   ///< one of FilterStatement::operatorNames()
    QString valor1;   ///< the value; the list for "DENTRO"; the lower bound for "ENTRE"
    QString valor2;   ///< the upper bound for "ENTRE"
};

class VORTA_FORMS_EXPORT FilterStatement {
public:
    enum class Outcome {
        Built,   ///< statement() holds the filtered statement
        InvalidDate,   ///< a date criterion's text is not a date (invalidRow() tells which)
        InvalidCriteria,   ///< an unknown column, operator or connector, or a number that is not one
    };
    struct Field {
        QString name;
        db::FieldType type;
    };
    struct Value {
        QString name;   ///< parameter name, without the colon
        QVariant value;
        db::ParamType type;
    };

    /// The operator names as the operator box lists them (sorted).
    static QStringList operatorNames();
    /// Makes query an in-memory table of criteria rows (CONECTOR, CAMPO, OPERADOR, VALOR1, VALOR2):
    /// it selects blank text columns under a condition that is never true, so it opens empty, and
    /// keeps its rows in its cache through an update object whose statements are comments.
    static void setUpCriteriaQuery(db::Query& query, db::UpdateSql& update);
    /// Name and type of every field of an opened query.
    static QList<Field> fieldsOf(db::Query& query);

    /// Rewrites sql (the list statement's lines) for the criteria rows, in order.
    static FilterStatement build(const QStringList& sql, const QList<Field>& fields,
                                 const QList<FilterCriterion>& criteria);

    Outcome outcome() const { return m_outcome; }
    /// Index (from 0) of the first criteria row that made the filter invalid, -1 when it is valid.
    int invalidRow() const { return m_invalidRow; }
    /// The filtered statement: the lines before the WHERE marker, the filter, the ordering part.
    QStringList statement() const { return m_work + m_tail; }
    /// The statement to try before applying: the filter without the ordering part, with a condition
    /// that is always false, so that it checks everything and reads nothing.
    QStringList testStatement() const;
    /// The parameter values of the filter, in order.
    const QList<Value>& values() const { return m_values; }
    /// Gives a query (whose statement is one of the above) the filter's values.
    void bindTo(db::Query& query) const;

private:
    /// Takes sql apart: the lines before the WHERE marker (an earlier filter left out) and the ordering
    /// part from its marker on.
    void cutAtMarkers(const QStringList& sql);
    /// Records why a row makes the filter invalid: the first row's reason, unless a bad date comes later.
    void markInvalid(int row, Outcome outcome);

    Outcome m_outcome = Outcome::Built;
    int m_invalidRow = -1;
    bool m_hasCriteria = false;
    QStringList m_work;
    QStringList m_tail;
    QList<Value> m_values;
};

}   // namespace vorta::forms
