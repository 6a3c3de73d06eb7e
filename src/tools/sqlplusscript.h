#pragma once
// Splits console input into statements the way SQL*Plus does: a ';' at the end of a line ends a
// statement (and is not part of it); a block that begins with BEGIN or DECLARE ends at a line holding
// only '/'; a line holding only '/' also runs the statement typed so far.

#include <QString>
#include <QStringList>

namespace vorta::tools {

class SqlPlusScript {
public:
    /// Feeds one line; returns the statements it completed (zero or one).
    QStringList addLine(const QString& line);
    /// What is left at the end of the input (an unterminated statement), if anything.
    QString finish();
    /// Splits a whole text.
    static QStringList split(const QString& text);

private:
    QStringList m_lines;
    bool m_block = false;
};

}   // namespace vorta::tools
