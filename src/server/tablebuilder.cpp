/*
 * Keeps columns, table constraints and length checks in three lists and joins them into one CREATE
 * TABLE text. The constructor fills the first and last, constraint() adds to the second and
 * returns the builder for chaining, and sql() changes nothing, so it can be called repeatedly.
 */
#include "tablebuilder.h"

#include <QRegularExpression>

namespace vorta::server {

TableBuilder::TableBuilder(const QString& oracleName, std::initializer_list<ColumnDef> columns, bool temporary)
    : m_name(oracleName.toUpper()), m_temporary(temporary)
{
    static const QRegularExpression textType(QStringLiteral("^(VARCHAR2|CHAR)\\((\\d+)\\)$"));
    for (const ColumnDef& c : columns) {
        const QString name = QString::fromLatin1(c.name);
        const QString type = QString::fromLatin1(c.type);
        QString def = name + QLatin1Char(' ') + type;
        if (*c.extra)
            def += QLatin1Char(' ') + QString::fromLatin1(c.extra);
        m_columns.append(def);
        const auto m = textType.match(type);
        if (m.hasMatch()) {
            const QString max = m.captured(2);
            // VARCHAR2(60) on column NOME of S.T gives the constraint "LEN$S.T.NOME$60", so table,
            // column and limit can be read from its name. NULL passes the check.
            m_checks.append(QStringLiteral("CONSTRAINT \"LEN$%1.%2$%3\" CHECK (length(%2) <= %3)")
                                .arg(m_name, name, max));
        }
    }
}

TableBuilder& TableBuilder::constraint(const QString& text)
{
    m_constraints.append(text);
    return *this;
}

QString TableBuilder::sql(bool ifNotExists) const
{
    QString s = QStringLiteral("CREATE ");
    if (m_temporary)
        s += QStringLiteral("TEMP ");
    s += QStringLiteral("TABLE ");
    if (ifNotExists)
        s += QStringLiteral("IF NOT EXISTS ");
    s += quoted(m_name) + QStringLiteral(" (\n  ");
    // Columns must come first: SQLite accepts no column definition after a table constraint.
    QStringList parts = m_columns;
    parts += m_constraints;
    parts += m_checks;
    s += parts.join(QStringLiteral(",\n  "));
    s += QStringLiteral("\n)");
    return s;
}

QString TableBuilder::quoted(const QString& oracleName)
{
    return QLatin1Char('"') + oracleName.toUpper() + QLatin1Char('"');
}

} // namespace vorta::server
