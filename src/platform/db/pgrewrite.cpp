/*
 * Turns a statement's text into what PostgreSQL accepts, in one left-to-right scan that builds an
 * output string. The character at the current position chooses a reader for that kind of token,
 * which writes its output and moves the position past what it read. Literals, comments and
 * dollar-quoted bodies are copied whole, so a ?1 or a quoted name inside them is not rewritten.
 * Two things outlive the scan: the caller's argument map and the engine's set of temporary tables,
 * through which a CREATE TEMP TABLE rewritten earlier changes how later statements name that
 * table.
 */
#include "pgengine.h"

namespace vorta::db {

namespace {

/// One pass over native SQL (the translator's output or the engine's own statements) writing it in
/// PostgreSQL's form: ?n as $k, "S.O" unquoted (or as the session's temporary table), temp."S.O" in
/// pg_temp; texts, comments and dollar-quoted bodies as they stand.
class PgRewrite {
public:
    PgRewrite(const QString& sql, QList<int>* argMap, QSet<QString>& temporaries)
        : m_sql(sql),
          m_n(int(sql.size())),
          m_argMap(argMap),
          m_temporaries(temporaries)
    {
        m_out.reserve(sql.size() + 16);
    }

    QString run()
    {
        while (m_i < m_n) {
            const QChar c = m_sql[m_i];
            if (c == QLatin1Char('\''))
                text();
            else if (c == QLatin1Char('-') && next() == QLatin1Char('-'))
                lineComment();
            else if (c == QLatin1Char('/') && next() == QLatin1Char('*'))
                blockComment();
            else if (c == QLatin1Char('"'))
                quotedName();
            else if (c == QLatin1Char('$') && dollarQuoted())
                continue;
            else if (c == QLatin1Char('?') && next().isDigit())
                parameter();
            else if (c.isLetter() || c == QLatin1Char('_'))
                word();
            else {
                m_out += c;
                ++m_i;
            }
        }
        return m_out;
    }

private:
    QChar next() const { return m_i + 1 < m_n ? m_sql[m_i + 1] : QChar(); }

    void copyUpTo(int end)
    {
        // The end may lie one past the text (an unclosed literal asks for m_n + 1): mid() clips
        // the copy, and run() stops because it tests m_i < m_n.
        m_out += QStringView(m_sql).mid(m_i, end - m_i);
        m_i = end;
    }

    void text()
    {
        int j = m_i + 1;
        while (j < m_n) {
            if (m_sql[j] == QLatin1Char('\'')) {
                // A doubled quote belongs to the literal: 'it''s' is one text, not two.
                if (j + 1 < m_n && m_sql[j + 1] == QLatin1Char('\'')) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        copyUpTo(j + 1);
    }

    void lineComment()
    {
        int j = m_i;
        while (j < m_n && m_sql[j] != QLatin1Char('\n'))
            ++j;
        copyUpTo(j);
    }

    void blockComment()
    {
        const int j = m_sql.indexOf(QLatin1String("*/"), m_i + 2);
        copyUpTo(j < 0 ? m_n : j + 2);
    }

    void quotedName()
    {
        int j = m_sql.indexOf(QLatin1Char('"'), m_i + 1);
        if (j < 0)
            j = m_n - 1;
        const QString inner = m_sql.mid(m_i + 1, j - m_i - 1);
        // word() has just written the pg_temp. prefix for this name, so the name keeps its quotes
        // and gets no second prefix.
        const bool temporary = m_out.endsWith(QLatin1String("pg_temp."));
        if (inner.contains(QLatin1Char('.')) && !temporary) {
            const QString upper = inner.toUpper();
            // Three cases for "S.O". Right after CREATE TEMP TABLE the name is recorded and stays
            // one quoted name, dot included. A name recorded before is sent to pg_temp. Any other
            // becomes schema and object, without quotes. The set holds upper-case names, so the
            // lookup ignores case.
            if (m_tempTable) {
                m_temporaries.insert(upper);
                m_out += QLatin1Char('"') + inner + QLatin1Char('"');
            } else if (m_temporaries.contains(upper)) {
                m_out += QStringLiteral("pg_temp.\"") + inner + QLatin1Char('"');
            } else {
                m_out += inner;   // schema.object, unquoted: PostgreSQL folds it as Oracle would
            }
        } else {
            m_out += QStringView(m_sql).mid(m_i, j + 1 - m_i);
        }
        m_tempTable = false;
        m_i = j + 1;
    }

    /// A dollar-quoted body ($$ ... $$, $tag$ ... $tag$) goes as it stands; false when the '$' does
    /// not begin one.
    bool dollarQuoted()
    {
        if (m_i > 0 && (m_sql[m_i - 1].isLetterOrNumber() || m_sql[m_i - 1] == QLatin1Char('_')))
            return false;
        int j = m_i + 1;
        while (j < m_n && (m_sql[j].isLetter() || m_sql[j] == QLatin1Char('_')))
            ++j;
        // A tag holds letters and underscores but no digits, so a $1 already in the text is not
        // taken for the start of a body.
        if (j >= m_n || m_sql[j] != QLatin1Char('$'))
            return false;
        const QString tag = m_sql.mid(m_i, j + 1 - m_i);
        const int close = m_sql.indexOf(tag, j + 1);
        copyUpTo(close < 0 ? m_n : close + int(tag.size()));
        return true;
    }

    /// ?n: $n, or with an argument map the next unused $k the first time n is met.
    void parameter()
    {
        int j = m_i + 1;
        while (j < m_n && m_sql[j].isDigit())
            ++j;
        const int index = m_sql.mid(m_i + 1, j - m_i - 1).toInt();
        if (m_argMap) {
            while (m_argMap->size() < index)
                m_argMap->append(0);
            // Numbers go out in order of first appearance, and a repeated ?n gets its first number
            // again. For "?3, ?1, ?3" the map grows to three zeros, ?3 takes 1 and ?1 takes 2: the
            // text is "$1, $2, $1" and the map 2, 0, 1, where 0 marks an argument the text does
            // not use.
            if ((*m_argMap)[index - 1] == 0) {
                int used = 0;
                for (int k : *m_argMap)
                    used += k > 0 ? 1 : 0;
                (*m_argMap)[index - 1] = used + 1;
            }
            m_out += QLatin1Char('$') + QString::number((*m_argMap)[index - 1]);
        } else {
            m_out += QLatin1Char('$') + QString::number(index);
        }
        m_i = j;
    }

    /// A word, remembered for CREATE TEMP TABLE "S.O".
    void word()
    {
        int j = m_i;
        while (j < m_n && (m_sql[j].isLetterOrNumber() || m_sql[j] == QLatin1Char('_') || m_sql[j] == QLatin1Char('$')))
            ++j;
        const QString word = m_sql.mid(m_i, j - m_i);
        const QString upper = word.toUpper();
        if (upper == QLatin1String("TEMP") && j + 1 < m_n && m_sql[j] == QLatin1Char('.')
            && m_sql[j + 1] == QLatin1Char('"')) {
            m_out += QStringLiteral("pg_temp.");   // temp."S.O": a session's own table
            m_i = j + 1;
            return;
        }
        // The flag must survive IF NOT EXISTS to reach the quoted name; another word, such as an
        // unquoted table name, clears it, so that a later "S.O" in the same statement is not
        // recorded as temporary.
        if (upper == QLatin1String("TABLE"))
            m_tempTable = m_lastWord == QLatin1String("TEMP") || m_lastWord == QLatin1String("TEMPORARY");
        else if (!(m_tempTable
                   && (upper == QLatin1String("IF") || upper == QLatin1String("NOT")
                       || upper == QLatin1String("EXISTS"))))
            m_tempTable = false;
        m_lastWord = upper;
        m_out += word;
        m_i = j;
    }

    const QString& m_sql;
    const int m_n;
    QList<int>* m_argMap;
    QSet<QString>& m_temporaries;
    QString m_out;
    int m_i = 0;
    QString m_lastWord;   // upper case
    bool m_tempTable = false;   // behind CREATE TEMP TABLE [IF NOT EXISTS]
};

}   // namespace

QString PgEngine::toPostgres(const QString& sql, QList<int>* argMap) const
{
    return PgRewrite(sql, argMap, m_temporaries).run();
}

}   // namespace vorta::db
