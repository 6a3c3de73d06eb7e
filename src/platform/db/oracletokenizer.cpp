/*
 * Cuts a statement into tokens in one left-to-right pass and offers helpers that search the
 * resulting vector by index. Blanks and comments stay in the vector as tokens, so code that looks
 * for the next meaningful token must step over them with skipBlank. The range helpers work on
 * half-open ranges and return the end bound when they find nothing. Since a text literal, quoted
 * name or comment is one token, parentheses inside it never disturb their depth counts.
 */
#include "oracletokenizer.h"

#include "param.h"

namespace vorta::db::dialect {

// Builds the error without throwing it; the two depth errors below go through it and so share its
// code, 3001.
SqlError unsupported(const QString& what)
{
    return SqlError::oracle(
        3001, QStringLiteral("unimplemented feature: %1 is not supported by the embedded server").arg(what));
}

SqlError nestingTooDeep()
{
    return unsupported(QStringLiteral("nesting parentheses more than %1 levels deep").arg(kMaxNesting));
}

SqlError expressionTooDeep()
{
    return unsupported(QStringLiteral("nesting expressions as deep as this statement's"));
}

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

/// The end of the text literal whose quote is at i ('' inside it is a quote).
int endOfString(const QString& s, int i)
{
    // For 'it''s' with i at 0, the pair at 3 and 4 is stepped over and the quote at 6 ends the
    // literal, giving 7.
    const int n = s.size();
    ++i;
    for (;;) {
        if (i >= n)
            throw SqlError::oracle(1756, QStringLiteral("quoted string not properly terminated"));
        if (s[i] == QLatin1Char('\'')) {
            if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
}

/// The end of the number that begins at i: digits and points, then an exponent when digits follow it.
int endOfNumber(const QString& s, int i)
{
    const int n = s.size();
    while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
        ++i;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            ++j;
        if (j < n && s[j].isDigit()) {
            // i moves past the e only once a digit is seen, so 1e+5 is one number, while 12em
            // stops after 12 and leaves em to become an identifier.
            i = j;
            while (i < n && s[i].isDigit())
                ++i;
        }
    }
    return i;
}

}   // namespace

// The order of the branches matters: comments, numbers such as .5 and parameters are tried before
// operators, which would otherwise take their first character. Every branch advances i, so the
// loop ends. An unclosed literal, comment or quoted name throws.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            out.push_back({Tok::Space, s.mid(start, i - start)});
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // The newline is left out of the comment and starts the next Space token.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            out.push_back({Tok::Comment, s.mid(start, i - start)});
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int close = s.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                throw SqlError::oracle(1742, QStringLiteral("comment not terminated properly"));
            i = close + 2;
            out.push_back({Tok::Comment, s.mid(start, i - start)});
        } else if (c == QLatin1Char('\'')) {
            i = endOfString(s, i);
            out.push_back({Tok::String, s.mid(start, i - start)});
        } else if (c == QLatin1Char('"')) {
            const int close = s.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                throw SqlError::oracle(1740, QStringLiteral("missing double quote in identifier"));
            i = close + 1;
            out.push_back({Tok::Quoted, s.mid(start, i - start)});
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            i = endOfNumber(s, i);
            out.push_back({Tok::Number, s.mid(start, i - start)});
        } else if (c == QLatin1Char(':') && i + 1 < n && (isIdentChar(s[i + 1]))) {
            ++i;
            while (i < n && isIdentChar(s[i]))
                ++i;
            // The colon is dropped and the name upper-cased, so :id and :ID give the same text,
            // ID. In := the character after the colon cannot be part of a name, so that pair falls
            // through to the operators.
            out.push_back({Tok::Param, s.mid(start + 1, i - start - 1).toUpper()});
        } else if (isIdentStart(c)) {
            while (i < n && isIdentChar(s[i]))
                ++i;
            out.push_back({Tok::Ident, s.mid(start, i - start)});
        } else {
            static const char* two[] = {"||", "<=", ">=", "<>", "!=", ":=", "=>", "**", ".."};
            // Any character no other branch claims becomes a one-character operator unless it
            // starts a listed pair.
            QString t(c);
            if (i + 1 < n) {
                const QString pair = s.mid(i, 2);
                for (const char* p : two)
                    if (pair == QLatin1String(p)) {
                        t = pair;
                        break;
                    }
            }
            i += t.size();
            out.push_back({Tok::Op, t});
        }
    }
    return out;
}

size_t skipBlank(const std::vector<Token>& t, size_t i)
{
    while (i < t.size() && (t[i].type == Tok::Space || t[i].type == Tok::Comment))
        ++i;
    return i;
}

// A quoted name keeps its case and loses its quotes; any other is upper-cased, so emp and "EMP"
// compare equal.
QString partName(const Token& t)
{
    if (t.type == Tok::Quoted)
        return t.text.mid(1, t.text.size() - 2);
    return t.text.toUpper();
}

// Expects open to be at a "(". In (a(b)) the depth runs 1, 2, 1, 0, so the last token is returned.
size_t matchingClose(const std::vector<Token>& t, size_t open, size_t to)
{
    int depth = 0;
    for (size_t i = open; i < to; ++i) {
        if (t[i].op("("))
            ++depth;
        else if (t[i].op(")") && --depth == 0)
            return i;
    }
    return to;
}

size_t keywordOutsideParentheses(const std::vector<Token>& t, const char* word, size_t from, size_t to)
{
    int depth = 0;
    for (size_t i = from; i < to; ++i) {
        if (t[i].op("("))
            ++depth;
        else if (t[i].op(")"))
            --depth;
        else if (depth == 0 && t[i].is(word))
            return i;
    }
    return to;
}

// Gives the index of the call's "(", which may follow blanks or comments. A name directly after a
// dot is refused, so pkg.NVL( does not count as NVL.
size_t callOpen(const std::vector<Token>& t, size_t i, size_t from, size_t to, std::initializer_list<const char*> names)
{
    if (t[i].type != Tok::Ident || (i > from && t[i - 1].op(".")))
        return to;
    bool named = false;
    for (const char* n : names)
        named = named || t[i].is(n);
    const size_t open = named ? skipBlank(t, i + 1) : to;
    return open < to && t[open].op("(") ? open : to;
}

// Blanks stay in the parts: a, f(b, c) from 0 to 10 gives {0, 1} and {2, 10}. An empty range still
// yields one empty part.
std::vector<std::pair<size_t, size_t>> splitOutsideParentheses(const std::vector<Token>& t, const char* sep,
                                                               size_t from, size_t to)
{
    std::vector<std::pair<size_t, size_t>> parts;
    int depth = 0;
    size_t start = from;
    for (size_t i = from; i < to; ++i) {
        if (t[i].op("("))
            ++depth;
        else if (t[i].op(")"))
            --depth;
        else if (depth == 0 && t[i].op(sep)) {
            parts.push_back({start, i});
            start = i + 1;
        }
    }
    parts.push_back({start, to});
    return parts;
}

}   // namespace vorta::db::dialect

namespace vorta::db {

// Names come in order of first appearance, once each; a colon inside a literal or comment adds
// none. Errors from tokenize pass through to the caller.
QStringList statementParamNames(const QString& sql)
{
    QStringList names;
    for (const dialect::Token& t : dialect::tokenize(sql))
        if (t.type == dialect::Tok::Param && !names.contains(t.text))
            names.append(t.text);
    return names;
}

}   // namespace vorta::db
