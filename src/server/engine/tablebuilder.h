#pragma once
// Writes the CREATE TABLE statement of one table in the database layer's conventions: the Oracle name
// S.O as the quoted native name "S.O". On SQLite the Oracle type names, and a length check on every
// VARCHAR2/CHAR column that the layer reports as ORA-12899; on PostgreSQL real types (numeric, varchar,
// char, timestamp(0) for DATE, text for CLOB, bytea for BLOB), whose own length limit gives ORA-12899.

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace vorta::server {

struct ColumnDef {
    const char* name;
    const char* type;   ///< Oracle type: NUMBER, NUMBER(p), VARCHAR2(n), CHAR(n), DATE, CLOB, BLOB
    const char* extra = "";   ///< NOT NULL, DEFAULT, REFERENCES ...
};

class TableBuilder {
public:
    /// oracleName "SCHEMA.TABLE"; temporary tables go to SQLite's per-session temp schema.
    TableBuilder(const QString& oracleName, std::initializer_list<ColumnDef> columns, bool temporary = false);

    /// A table constraint: PRIMARY KEY (...), UNIQUE (...), FOREIGN KEY (...) REFERENCES ...
    TableBuilder& constraint(const QString& text);
    /// CREATE TABLE text, with IF NOT EXISTS when asked; PostgreSQL's types when postgres is set.
    QString sql(bool ifNotExists = false, bool postgres = false) const;
    /// A SELECT of the table's columns, typed as in sql(), that gives no row.
    QString emptyRows(bool postgres = false) const;
    /// The Oracle name, upper case.
    const QString& name() const { return m_name; }

    /// The PostgreSQL type of an Oracle type name (NUMBER(p,s) -> numeric(p,s), DATE -> timestamp(0)...).
    static QString postgresType(const QString& oracleType);

    /// "S.O" quoted for native SQL.
    static QString quoted(const QString& oracleName);

private:
    QString m_name;
    bool m_temporary;
    struct Column {
        QString name;
        QString type;
        QString extra;
    };
    QList<Column> m_columns;
    QStringList m_checks;
    QStringList m_constraints;
};

}   // namespace vorta::server
