#pragma once
// Writes the CREATE TABLE statement of one table in the database layer's conventions: the Oracle name
// S.O as the quoted SQLite name "S.O", Oracle type names, and a length check on every VARCHAR2/CHAR
// column that the layer reports as ORA-12899.

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace vorta::server {

struct ColumnDef {
    const char* name;
    const char* type;          ///< Oracle type: NUMBER, NUMBER(p), VARCHAR2(n), CHAR(n), DATE, CLOB, BLOB
    const char* extra = "";    ///< NOT NULL, DEFAULT, REFERENCES ...
};

class TableBuilder {
public:
    /// oracleName "SCHEMA.TABLE"; temporary tables go to SQLite's per-session temp schema.
    TableBuilder(const QString& oracleName, std::initializer_list<ColumnDef> columns, bool temporary = false);

    /// A table constraint: PRIMARY KEY (...), UNIQUE (...), FOREIGN KEY (...) REFERENCES ...
    TableBuilder& constraint(const QString& text);
    /// CREATE TABLE text, with IF NOT EXISTS when asked.
    QString sql(bool ifNotExists = false) const;

    /// "S.O" quoted for native SQL.
    static QString quoted(const QString& oracleName);

private:
    QString m_name;
    bool m_temporary;
    QStringList m_columns;
    QStringList m_checks;
    QStringList m_constraints;
};

} // namespace vorta::server
