/*
 * Buffers lines until a terminator completes a statement, then returns the text and starts empty
 * again. The first buffered line decides whether a ';' can end the statement. Lines go through
 * addLine in order, then finish returns the remainder; split does both for a whole text.
 */
#include "sqlplusscript.h"

#include <QRegularExpression>

namespace vorta::tools {

namespace {
/// Whether the line ends outside a quoted text, so that a final ';' really ends the statement.
bool endsOutsideQuotes(const QStringList& lines)
{
    // A doubled '' toggles twice, leaving the state unchanged.
    bool quoted = false;
    for (const QString& l : lines)
        for (QChar c : l)
            if (c == QLatin1Char('\''))
                quoted = !quoted;
    return !quoted;
}
}   // namespace

QStringList SqlPlusScript::addLine(const QString& rawLine)
{
    QString line = rawLine;
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    const QString trimmed = line.trimmed();
    if (m_lines.isEmpty()) {
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            return {};
        static const QRegularExpression blockStart(QStringLiteral("^(BEGIN|DECLARE)\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
        m_block = blockStart.match(trimmed).hasMatch();
    }
    if (trimmed == QLatin1String("/")) {
        // Empty when '/' follows a statement already ended by ';', so nothing runs twice.
        const QString stmt = m_lines.join(QLatin1Char('\n')).trimmed();
        m_lines.clear();
        m_block = false;
        return stmt.isEmpty() ? QStringList() : QStringList{stmt};
    }
    m_lines << line;
    // After "SELECT 'a;" the quote count is 1, so the statement continues; a next line "b';" makes
    // it 2 and ends it.
    if (!m_block && trimmed.endsWith(QLatin1Char(';')) && endsOutsideQuotes(m_lines)) {
        QString stmt = m_lines.join(QLatin1Char('\n')).trimmed();
        stmt.chop(1);
        m_lines.clear();
        return {stmt.trimmed()};
    }
    return {};
}

// Keeps a final ';', as in a block without its '/'.
QString SqlPlusScript::finish()
{
    const QString rest = m_lines.join(QLatin1Char('\n')).trimmed();
    m_lines.clear();
    m_block = false;
    return rest;
}

QStringList SqlPlusScript::split(const QString& text)
{
    SqlPlusScript s;
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n')))
        out << s.addLine(line);
    const QString rest = s.finish();
    if (!rest.isEmpty())
        out << rest;
    return out;
}

}   // namespace vorta::tools
