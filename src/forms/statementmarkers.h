#pragma once
// The comment lines that divide a statement held as lines into its fixed part, its filter part and
// its ordering part; the title sorts, the filter dialog and the lookup dialogs rewrite only what
// follows them.

#include <QString>
#include <QStringList>

namespace vorta::forms {

inline const QString& whereMarker()
{
    static const QString marker = QStringLiteral("/* Clausula WHERE */");
    return marker;
}

inline const QString& orderMarker()
{
    static const QString marker = QStringLiteral("/* Clausula ORDER BY */");
    return marker;
}

/// The index of the last line that contains text, -1 when none does.
inline int lastLineContaining(const QStringList& lines, const QString& text)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines[i].contains(text))
            return i;
    return -1;
}

/// A column name as a quoted identifier: in double quotes, a double quote inside doubled.
inline QString quotedName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

}   // namespace vorta::forms
