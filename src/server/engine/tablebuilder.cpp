/*
 * Gathers a table's columns and constraints once and renders them as native SQL for either engine.
 * The constructor splits each column definition into name, type and extra text and prepares the
 * length checks; constraint() then appends table constraints in call order. sql() and emptyRows()
 * only read that state, so one builder can serve both engines, and both go through postgresType(),
 * which keeps their column types the same.
 */
#include "tablebuilder.h"

#include <QRegularExpression>

namespace vorta::server {

TableBuilder::TableBuilder(const QString& oracleName, std::initializer_list<ColumnDef> columns, bool temporary)
    : m_name(oracleName.toUpper()),
      m_temporary(temporary)
{
    static const QRegularExpression textType(QStringLiteral("^(VARCHAR2|CHAR)\\((\\d+)\\)$"));
    for (const ColumnDef& c : columns) {
        const QString name = QString::fromLatin1(c.name);
        const QString type = QString::fromLatin1(c.type);
        m_columns.append({name, type, QString::fromLatin1(c.extra)});
        const auto m = textType.match(type);
        if (m.hasMatch()) {
            const QString max = m.captured(2);
            // The table, column and limit are all in the constraint's name: X VARCHAR2(30) in S.T
            // gives "LEN$S.T.X$30" CHECK (length(X) <= 30). A NULL passes, as a CHECK fails only
            // on false.
            m_checks.append(
                QStringLiteral("CONSTRAINT \"LEN$%1.%2$%3\" CHECK (length(%2) <= %3)").arg(m_name, name, max));
        }
    }
}

TableBuilder& TableBuilder::constraint(const QString& text)
{
    m_constraints.append(text);
    return *this;
}

QString TableBuilder::postgresType(const QString& oracleType)
{
    static const QRegularExpression typed(QStringLiteral("^(NUMBER|VARCHAR2|CHAR)(\\(.*\\))?$"));
    const auto m = typed.match(oracleType);
    if (m.hasMatch()) {
        const QString kind = m.captured(1);
        const QString size = m.captured(2);
        // The captured size keeps its parentheses and is empty when none was given: NUMBER(10,2)
        // becomes numeric(10,2), plain NUMBER becomes numeric.
        if (kind == QLatin1String("NUMBER"))
            return QStringLiteral("numeric") + size;
        return (kind == QLatin1String("CHAR") ? QStringLiteral("char") : QStringLiteral("varchar")) + size;
    }
    if (oracleType == QLatin1String("DATE"))
        return QStringLiteral("timestamp(0)");
    if (oracleType == QLatin1String("CLOB"))
        return QStringLiteral("text");
    if (oracleType == QLatin1String("BLOB"))
        return QStringLiteral("bytea");
    // A name that matches nothing above passes through unchanged, and matching is case-sensitive.
    return oracleType;
}

QString TableBuilder::sql(bool ifNotExists, bool postgres) const
{
    QString s = QStringLiteral("CREATE ");
    if (m_temporary)
        s += QStringLiteral("TEMP ");
    s += QStringLiteral("TABLE ");
    if (ifNotExists)
        s += QStringLiteral("IF NOT EXISTS ");
    s += quoted(m_name) + QStringLiteral(" (\n  ");
    QStringList parts;
    for (const Column& c : m_columns) {
        QString def = c.name + QLatin1Char(' ') + (postgres ? postgresType(c.type) : c.type);
        if (!c.extra.isEmpty())
            def += QLatin1Char(' ') + c.extra;
        parts.append(def);
    }
    // Table constraints must follow the last column definition, as SQLite's grammar requires.
    parts += m_constraints;
    if (!postgres)
        parts += m_checks;
    s += parts.join(QStringLiteral(",\n  "));
    s += QStringLiteral("\n)");
    return s;
}

QString TableBuilder::emptyRows(bool postgres) const
{
    QStringList columns;
    for (const Column& c : m_columns)
        columns << QStringLiteral("CAST(NULL AS %1) AS %2").arg(postgres ? postgresType(c.type) : c.type, c.name);
    return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" WHERE 1 = 0");
}

QString TableBuilder::quoted(const QString& oracleName)
{
    return QLatin1Char('"') + oracleName.toUpper() + QLatin1Char('"');
}

}   // namespace vorta::server
