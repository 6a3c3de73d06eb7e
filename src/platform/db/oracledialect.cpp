#include "oracledialect.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>

namespace vorta::db {

namespace {

enum class Tok { Space, Comment, Ident, Quoted, String, Number, Param, Op, End };

struct Token {
    Tok type;
    QString text;
    QString upper() const { return type == Tok::Ident ? text.toUpper() : text; }
    bool is(const char* word) const
    {
        return type == Tok::Ident && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool op(const char* s) const { return type == Tok::Op && text == QLatin1String(s); }
};

SqlError unsupported(const QString& what)
{
    return SqlError::oracle(
        3001, QStringLiteral("unimplemented feature: %1 is not supported by the embedded server").arg(what));
}

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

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
            ++i;
            for (;;) {
                if (i >= n)
                    throw SqlError::oracle(1756, QStringLiteral("quoted string not properly terminated"));
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.push_back({Tok::String, s.mid(start, i - start)});
        } else if (c == QLatin1Char('"')) {
            const int close = s.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                throw SqlError::oracle(1740, QStringLiteral("missing double quote in identifier"));
            i = close + 1;
            out.push_back({Tok::Quoted, s.mid(start, i - start)});
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            out.push_back({Tok::Number, s.mid(start, i - start)});
        } else if (c == QLatin1Char(':') && i + 1 < n && (isIdentChar(s[i + 1]))) {
            ++i;
            while (i < n && isIdentChar(s[i]))
                ++i;
            out.push_back({Tok::Param, s.mid(start + 1, i - start - 1).toUpper()});
        } else if (isIdentStart(c)) {
            while (i < n && isIdentChar(s[i]))
                ++i;
            out.push_back({Tok::Ident, s.mid(start, i - start)});
        } else {
            static const char* two[] = {"||", "<=", ">=", "<>", "!=", ":=", "=>", "**", ".."};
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

/// Index of the next token that is neither blank nor comment, from i on; tokens.size() when none.
size_t skipBlank(const std::vector<Token>& t, size_t i)
{
    while (i < t.size() && (t[i].type == Tok::Space || t[i].type == Tok::Comment))
        ++i;
    return i;
}

QString partName(const Token& t)
{
    if (t.type == Tok::Quoted)
        return t.text.mid(1, t.text.size() - 2);
    return t.text.toUpper();
}

/// Output piece: a unit of translated SQL with a role used for the || rewrite.
struct Piece {
    enum Kind { Atom, Open, Close, Concat, Word, Other, Blank } kind;
    QString text;
};

class Translator {
public:
    Translator(const DialectCatalog& cat, QStringList& params, std::vector<ClientCall>& calls)
        : m_cat(cat),
          m_params(params),
          m_calls(calls)
    {
    }

    /// Translates tokens [from, to) of one plain statement (or expression list) into native SQL.
    QString translate(const std::vector<Token>& t, size_t from, size_t to)
    {
        m_oneRow = selectsFromDualOnly(t, from, to);
        std::vector<Piece> out;
        // REPLACE keeps its '' arguments (they mean "remove"), and its two-argument form gets the
        // empty replacement, so the text matches the server's expression indexes on replace(col, ' ', '').
        struct ReplaceCall {
            int depth;
            int commas;
        };
        std::vector<ReplaceCall> replaces;
        int depth = 0;
        bool replaceOpens = false;
        for (size_t i = from; i < to; ++i) {
            const Token& tok = t[i];
            switch (tok.type) {
            case Tok::Space:
                out.push_back({Piece::Blank, tok.text});
                break;
            case Tok::Comment:
                // Keep block comments (statement markers); a line comment becomes a block comment so
                // that joining lines never swallows SQL behind it.
                if (tok.text.startsWith(QLatin1String("--")))
                    out.push_back({Piece::Blank,
                                   QStringLiteral("/*")
                                       + tok.text.mid(2).replace(QLatin1String("*/"), QLatin1String("* /"))
                                       + QStringLiteral("*/")});
                else
                    out.push_back({Piece::Blank, tok.text});
                break;
            case Tok::String: {
                const bool replaceArg = !replaces.empty() && replaces.back().depth == depth;
                out.push_back(
                    {Piece::Atom, tok.text == QLatin1String("''") && !replaceArg ? QStringLiteral("NULL") : tok.text});
                break;
            }
            case Tok::Number:
                out.push_back({Piece::Atom, tok.text});
                break;
            case Tok::Param:
                out.push_back({Piece::Atom, QStringLiteral("?%1").arg(paramIndex(tok.text) + 1)});
                break;
            case Tok::Op:
                if (tok.text == QLatin1String("||"))
                    out.push_back({Piece::Concat, tok.text});
                else if (tok.text == QLatin1String("(")) {
                    ++depth;
                    if (replaceOpens)
                        replaces.push_back({depth, 0});
                    replaceOpens = false;
                    out.push_back({Piece::Open, tok.text});
                } else if (tok.text == QLatin1String(")")) {
                    if (!replaces.empty() && replaces.back().depth == depth) {
                        if (replaces.back().commas == 1)
                            out.push_back({Piece::Other, QStringLiteral(", ''")});
                        replaces.pop_back();
                    }
                    --depth;
                    out.push_back({Piece::Close, tok.text});
                } else if (tok.text == QLatin1String(",")) {
                    if (!replaces.empty() && replaces.back().depth == depth)
                        ++replaces.back().commas;
                    out.push_back({Piece::Other, tok.text});
                } else if (tok.text == QLatin1String(";"))
                    throw SqlError::oracle(911, QStringLiteral("invalid character"));
                else if (tok.text == QLatin1String("/"))
                    // Oracle divides exactly: two integers give a fraction (7/2 is 3.5), not SQLite's quotient.
                    out.push_back({Piece::Other, QStringLiteral("*1.0/")});
                else if (tok.text == QLatin1String(":=") || tok.text == QLatin1String("=>"))
                    throw unsupported(QStringLiteral("the operator %1 in a SQL statement").arg(tok.text));
                else
                    out.push_back({Piece::Other, tok.text});
                break;
            case Tok::Ident:
            case Tok::Quoted: {
                const size_t last = chain(t, i, to, out);
                replaceOpens = last == i && tok.is("REPLACE");
                i = last;
                break;
            }
            case Tok::End:
                break;
            }
        }
        rewriteConcat(out);
        QString sql;
        for (const Piece& p : out)
            sql += p.text;
        return sql;
    }

    const DialectCatalog& catalog() const { return m_cat; }

    int paramIndex(const QString& name)
    {
        int idx = m_params.indexOf(name);
        if (idx < 0) {
            m_params.append(name);
            idx = int(m_params.size()) - 1;
        }
        return idx;
    }

private:
    /// An identifier chain starting at i (a, a.b, a.b.c, a.*); returns the index of its last token.
    size_t chain(const std::vector<Token>& t, size_t i, size_t to, std::vector<Piece>& out)
    {
        std::vector<const Token*> parts{&t[i]};
        size_t last = i;
        bool star = false;
        while (last + 2 < to && t[last + 1].op(".")) {
            const Token& next = t[last + 2];
            if (next.type == Tok::Ident || next.type == Tok::Quoted) {
                parts.push_back(&next);
                last += 2;
            } else if (next.op("*")) {
                star = true;
                last += 2;
                break;
            } else {
                break;
            }
        }
        const size_t after = skipBlank(t, last + 1);
        const bool callFollows = after < to && t[after].op("(");
        const bool prevIsDot = !out.empty() && out.back().text == QLatin1String(".");

        QStringList names;
        for (const Token* p : parts)
            names << partName(*p);
        const QString upperLast = names.last().toUpper();

        // On the server, a quoted name in Oracle's own case ("DATA") names what was created unquoted
        // (data); a quoted alias keeps its spelling, as it names the result column.
        size_t before = i;
        while (before > 0 && (t[before - 1].type == Tok::Space || t[before - 1].type == Tok::Comment))
            --before;
        const Token* prev = before > 0 ? &t[before - 1] : nullptr;
        const bool aliasPosition = prev
            && ((prev->type == Tok::Ident
                 && (!isKeyword(prev->upper()) || prev->is("AS") || prev->is("END") || prev->is("NULL")))
                || prev->type == Tok::Quoted || prev->type == Tok::Number || prev->type == Tok::String
                || prev->type == Tok::Param || prev->op(")"));
        auto quotedName = [&](const Token& p, bool reference) {
            static const QRegularExpression oracleCase(QStringLiteral("^\"[A-Z][A-Z0-9_$#]*\"$"));
            if (m_cat.postgres && reference && oracleCase.match(p.text).hasMatch())
                return p.text.toLower();
            return p.text;
        };
        auto emitQuotedParts = [&](int from) {
            QString s;
            for (int k = from; k < names.size(); ++k) {
                s += QLatin1Char('.');
                s += parts[k]->type == Tok::Quoted ? quotedName(*parts[k], true) : names[k];
            }
            return s;
        };

        if (!star && names.size() >= 2 && parts.back()->type == Tok::Ident
            && (upperLast == QLatin1String("NEXTVAL") || upperLast == QLatin1String("CURRVAL"))) {
            const QString seq = QStringList(names.mid(0, names.size() - 1)).join(QLatin1Char('.')).toUpper();
            if (m_cat.postgres && (m_oneRow || upperLast == QLatin1String("CURRVAL"))) {
                // A statement that makes one row (SELECT ... FROM DUAL, INSERT ... VALUES): one value,
                // taken by the client from the values it reserves a block at a time, with no round trip
                // of its own. CURRVAL is the session's last value, the same for every row.
                ClientCall call;
                call.routine = QStringLiteral("ORA$") + upperLast;
                ClientCall::Arg name;
                name.literal = seq;
                call.args.push_back(name);
                out.push_back({Piece::Atom, QStringLiteral("?@%1@").arg(m_calls.size())});
                m_calls.push_back(std::move(call));
                return last;
            }
            out.push_back({Piece::Atom,
                           QString::fromLatin1(m_cat.postgres ? "vorta_ora.ora_%1('%2')" : "ORA_%1('%2')")
                               .arg(m_cat.postgres ? upperLast.toLower() : upperLast, seq)});
            return last;
        }
        if (!star) {
            const QString full = names.join(QLatin1Char('.')).toUpper();
            if (names.size() >= 2 && m_cat.isFunction && m_cat.isFunction(full)) {
                if (m_cat.postgres) {
                    const bool onServer = m_cat.isServerFunction && m_cat.isServerFunction(full);
                    if (const size_t end = onServer ? 0 : clientCall(t, last, to, full, out))
                        return end;
                    out.push_back({callFollows ? Piece::Word : Piece::Atom,
                                   serverFunctionName(full) + (callFollows ? QString() : QStringLiteral("()"))});
                    return last;
                }
                if (callFollows)
                    out.push_back({Piece::Word, nativeFunctionName(full)});
                else
                    out.push_back({Piece::Atom, nativeFunctionName(full) + QStringLiteral("()")});
                return last;
            }
            if (m_cat.postgres && names.size() == 1 && parts[0]->type == Tok::Ident && !prevIsDot && callFollows
                && (isOracleBuiltin(upperLast) || upperLast == QLatin1String("ORA_DATE_TEXT"))) {
                out.push_back({Piece::Word, QStringLiteral("vorta_ora.") + upperLast.toLower()});
                return last;
            }
            if (names.size() == 1 && parts[0]->type == Tok::Ident && !prevIsDot && !callFollows) {
                if (upperLast == QLatin1String("SYSDATE")) {
                    out.push_back({Piece::Atom,
                                   QString::fromLatin1(m_cat.postgres ? "vorta_ora.ora_sysdate()" : "ORA_SYSDATE()")});
                    return last;
                }
                if (upperLast == QLatin1String("USER")) {
                    out.push_back(
                        {Piece::Atom, QString::fromLatin1(m_cat.postgres ? "vorta_ora.ora_user()" : "ORA_USER()")});
                    return last;
                }
                if (m_cat.postgres && upperLast == QLatin1String("ROWID")) {
                    // The row's address as a text, under the pseudo-column's own name.
                    out.push_back({Piece::Atom, QStringLiteral("vorta_ora.rowid(ctid)")});
                    return last;
                }
                if (upperLast == QLatin1String("MINUS")) {
                    out.push_back({Piece::Word, QStringLiteral("EXCEPT")});
                    return last;
                }
            }
        }
        const QString relName = names.size() >= 2 ? (names[0] + QLatin1Char('.') + names[1]).toUpper() : QString();
        const bool knownObject = names.size() >= 2
            && ((m_cat.isRelation && m_cat.isRelation(relName))
                || (callFollows && m_cat.isFunction && m_cat.isFunction(names.join(QLatin1Char('.')).toUpper())));
        // S.O names an object of schema S when it exists; otherwise it is alias.column (or fails as unknown).
        if (knownObject && parts[0]->type == Tok::Ident && m_cat.isSchema && m_cat.isSchema(names[0].toUpper())) {
            const QString rel = relName;
            QString s = QLatin1Char('"') + rel + QLatin1Char('"');
            const bool isRel = m_cat.isRelation && m_cat.isRelation(rel);
            const auto functionName = [this](const QString& n) {
                return m_cat.postgres ? serverFunctionName(n) : nativeFunctionName(n);
            };
            if (names.size() == 2 && callFollows && !isRel)   // an unknown schema-level function
                s = functionName(rel);
            else if (names.size() >= 3 && callFollows && !(m_cat.isRelation && m_cat.isRelation(rel)))
                s = functionName(names.join(QLatin1Char('.')).toUpper());
            else
                s += emitQuotedParts(2);
            if (star)
                s += QStringLiteral(".*");
            out.push_back({callFollows && !isRel ? Piece::Word : Piece::Atom, s});
            return last;
        }
        QString s = parts[0]->type == Tok::Quoted ? quotedName(*parts[0], !aliasPosition || prevIsDot) : names[0];
        s += emitQuotedParts(1);
        if (star)
            s += QStringLiteral(".*");
        const bool keyword = names.size() == 1 && parts[0]->type == Tok::Ident && isKeyword(upperLast)
            && upperLast != QLatin1String("NULL");
        out.push_back({callFollows || keyword ? Piece::Word : Piece::Atom, s});
        return last;
    }

    static bool isKeyword(const QString& w)
    {
        static const QStringList words = {
            QStringLiteral("SELECT"),   QStringLiteral("FROM"),   QStringLiteral("WHERE"),     QStringLiteral("AND"),
            QStringLiteral("OR"),       QStringLiteral("NOT"),    QStringLiteral("IN"),        QStringLiteral("IS"),
            QStringLiteral("NULL"),     QStringLiteral("LIKE"),   QStringLiteral("BETWEEN"),   QStringLiteral("AS"),
            QStringLiteral("ON"),       QStringLiteral("JOIN"),   QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),
            QStringLiteral("INNER"),    QStringLiteral("OUTER"),  QStringLiteral("GROUP"),     QStringLiteral("ORDER"),
            QStringLiteral("BY"),       QStringLiteral("HAVING"), QStringLiteral("CASE"),      QStringLiteral("WHEN"),
            QStringLiteral("THEN"),     QStringLiteral("ELSE"),   QStringLiteral("END"),       QStringLiteral("SET"),
            QStringLiteral("VALUES"),   QStringLiteral("INTO"),   QStringLiteral("UNION"),     QStringLiteral("ALL"),
            QStringLiteral("DISTINCT"), QStringLiteral("EXISTS"), QStringLiteral("ASC"),       QStringLiteral("DESC"),
            QStringLiteral("ESCAPE"),   QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"), QStringLiteral("UPDATE"),
            QStringLiteral("DELETE"),   QStringLiteral("INSERT"), QStringLiteral("COLLATE"),   QStringLiteral("WITH"),
        };
        return words.contains(w);
    }

    /// Oracle's || treats NULL as the empty text: a || b || c becomes
    /// NULLIF(IFNULL(a,'') || IFNULL(b,'') || IFNULL(c,''), '').
    void rewriteConcat(std::vector<Piece>& out) const
    {
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i].kind != Piece::Concat)
                continue;
            // Left operand of the first ||.
            size_t l = operandStart(out, i);
            std::vector<std::pair<size_t, size_t>> operands;   // [begin, end)
            operands.push_back({l, prevSolid(out, i) + 1});
            size_t op = i;
            size_t end = 0;
            for (;;) {
                size_t rb = nextSolid(out, op + 1);
                size_t re = operandEnd(out, rb);
                operands.push_back({rb, re});
                end = re;
                size_t n = nextSolid(out, re);
                if (n < out.size() && out[n].kind == Piece::Concat) {
                    op = n;
                    continue;
                }
                break;
            }
            QString text = QStringLiteral("NULLIF(");
            for (size_t k = 0; k < operands.size(); ++k) {
                if (k)
                    text += QStringLiteral(" || ");
                text += QLatin1String(m_cat.postgres ? "vorta_ora.ifnull_text(" : "IFNULL(");
                for (size_t j = operands[k].first; j < operands[k].second; ++j)
                    text += out[j].text;
                text += QLatin1String(m_cat.postgres ? ")" : ",'')");
            }
            text += QStringLiteral(",'')");
            out.erase(out.begin() + long(l), out.begin() + long(end));
            out.insert(out.begin() + long(l), Piece{Piece::Atom, text});
            i = l;
        }
    }

    static size_t prevSolid(const std::vector<Piece>& out, size_t i)
    {
        while (i > 0) {
            --i;
            if (out[i].kind != Piece::Blank)
                return i;
        }
        throw SqlError::oracle(936, QStringLiteral("missing expression"));
    }
    static size_t nextSolid(const std::vector<Piece>& out, size_t i)
    {
        while (i < out.size() && out[i].kind == Piece::Blank)
            ++i;
        return i;
    }
    static size_t operandStart(const std::vector<Piece>& out, size_t concatAt)
    {
        size_t j = prevSolid(out, concatAt);
        if (out[j].kind == Piece::Close) {
            int depth = 0;
            for (;; --j) {
                if (out[j].kind == Piece::Close)
                    ++depth;
                else if (out[j].kind == Piece::Open && --depth == 0)
                    break;
                if (j == 0)
                    throw SqlError::oracle(936, QStringLiteral("missing expression"));
            }
            if (j > 0) {
                size_t k = j;
                while (k > 0 && out[k - 1].kind == Piece::Blank)
                    --k;
                if (k > 0 && out[k - 1].kind == Piece::Word && !isKeyword(out[k - 1].text.toUpper()))
                    j = k - 1;
            }
            return j;
        }
        if (out[j].kind == Piece::Word && out[j].text.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0) {
            int depth = 0;
            for (;; --j) {
                const QString w = out[j].text.toUpper();
                if (w == QLatin1String("END"))
                    ++depth;
                else if (w == QLatin1String("CASE") && --depth == 0)
                    break;
                if (j == 0)
                    throw SqlError::oracle(936, QStringLiteral("missing expression"));
            }
            return j;
        }
        if (out[j].kind != Piece::Atom)
            throw SqlError::oracle(936, QStringLiteral("missing expression"));
        return j;
    }
    static size_t operandEnd(const std::vector<Piece>& out, size_t j)
    {
        if (j >= out.size())
            throw SqlError::oracle(936, QStringLiteral("missing expression"));
        if (out[j].kind == Piece::Word && out[j].text.compare(QLatin1String("CASE"), Qt::CaseInsensitive) == 0) {
            int depth = 0;
            for (; j < out.size(); ++j) {
                const QString w = out[j].text.toUpper();
                if (w == QLatin1String("CASE"))
                    ++depth;
                else if (w == QLatin1String("END") && --depth == 0)
                    return j + 1;
            }
            throw SqlError::oracle(905, QStringLiteral("missing keyword"));
        }
        if (out[j].kind == Piece::Word) {
            size_t k = nextSolid(out, j + 1);
            if (k < out.size() && out[k].kind == Piece::Open)
                j = k;
            else
                throw SqlError::oracle(936, QStringLiteral("missing expression"));
        }
        if (out[j].kind == Piece::Open) {
            int depth = 0;
            for (; j < out.size(); ++j) {
                if (out[j].kind == Piece::Open)
                    ++depth;
                else if (out[j].kind == Piece::Close && --depth == 0)
                    return j + 1;
            }
            throw SqlError::oracle(907, QStringLiteral("missing right parenthesis"));
        }
        if (out[j].kind == Piece::Other && (out[j].text == QLatin1String("-") || out[j].text == QLatin1String("+"))) {
            // signs in a row, however many: a loop, not a call per sign
            while (j < out.size() && out[j].kind == Piece::Other
                   && (out[j].text == QLatin1String("-") || out[j].text == QLatin1String("+")))
                j = nextSolid(out, j + 1);
            return operandEnd(out, j);
        }
        if (out[j].kind != Piece::Atom)
            throw SqlError::oracle(936, QStringLiteral("missing expression"));
        return j + 1;
    }

public:
    /// The arguments of a call whose '(' is at open when each is a bind or a literal: they are filled in
    /// and the index of the ')' returned; 0 when an argument is an expression.
    size_t constantArgs(const std::vector<Token>& t, size_t open, size_t to, std::vector<ClientCall::Arg>& args)
    {
        bool expectValue = true;
        bool negative = false;
        size_t j = skipBlank(t, open + 1);
        for (; j < to && !t[j].op(")"); j = skipBlank(t, j + 1)) {
            const Token& a = t[j];
            if (expectValue && a.op("-")) {
                negative = !negative;
                continue;
            }
            if (expectValue
                && (a.type == Tok::Number || a.type == Tok::String || (a.type == Tok::Param && !negative))) {
                ClientCall::Arg arg;
                if (a.type == Tok::Param)
                    arg.param = paramIndex(a.text);
                else if (a.type == Tok::Number)
                    arg.literal = (negative ? -1.0 : 1.0) * a.text.toDouble();
                else if (a.text != QLatin1String("''"))
                    arg.literal = a.text.mid(1, a.text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
                args.push_back(arg);
                expectValue = false;
                negative = false;
            } else if (!expectValue && a.op(",")) {
                expectValue = true;
            } else {
                return 0;
            }
        }
        if (j >= to || expectValue != args.empty())
            return 0;
        return j;
    }

    /// A registered routine called with constant arguments (binds and literals), its name ending at
    /// nameEnd: the client evaluates it before the statement runs (an engine that cannot call client code
    /// from SQL). Returns the index of the call's last token, or 0 when an argument is not constant.
    size_t clientCall(const std::vector<Token>& t, size_t nameEnd, size_t to, const QString& routine,
                      std::vector<Piece>& out)
    {
        ClientCall call;
        call.routine = routine;
        size_t last = nameEnd;
        const size_t open = skipBlank(t, nameEnd + 1);
        if (open < to && t[open].op("(")) {
            last = constantArgs(t, open, to, call.args);
            if (!last)
                return 0;
        }
        out.push_back({Piece::Atom, QStringLiteral("?@%1@").arg(m_calls.size())});
        m_calls.push_back(std::move(call));
        return last;
    }

private:
    /// SELECT <list> FROM DUAL and nothing after it, or INSERT ... VALUES (...) without a query: a
    /// statement that reads or writes exactly one row.
    static bool selectsFromDualOnly(const std::vector<Token>& t, size_t from, size_t to)
    {
        std::vector<size_t> solid;
        for (size_t i = from; i < to; ++i)
            if (t[i].type != Tok::Space && t[i].type != Tok::Comment)
                solid.push_back(i);
        if (!solid.empty() && t[solid.front()].is("INSERT")) {
            bool values = false;
            for (size_t k : solid) {
                if (t[k].is("SELECT"))
                    return false;
                values = values || t[k].is("VALUES");
            }
            return values;
        }
        if (solid.size() < 4 || !t[solid.front()].is("SELECT") || !t[solid.back()].is("DUAL")
            || !t[solid[solid.size() - 2]].is("FROM"))
            return false;
        int depth = 0;
        for (size_t k = 1; k + 2 < solid.size(); ++k) {
            const Token& tok = t[solid[k]];
            if (tok.op("("))
                ++depth;
            else if (tok.op(")"))
                --depth;
            else if (tok.is("SELECT") || tok.is("FROM") || tok.is("DISTINCT") || tok.is("UNION") || tok.is("COUNT"))
                return false;
        }
        return depth == 0;
    }

    const DialectCatalog& m_cat;
    QStringList& m_params;
    std::vector<ClientCall>& m_calls;
    bool m_oneRow = false;
};

/// [begin, end) pieces of [from, to) split at the operator sep outside parentheses (blank ones too).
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

/// Splits [from, to) at ';' outside parentheses; returns [begin, end) ranges of non-blank statements.
std::vector<std::pair<size_t, size_t>> splitStatements(const std::vector<Token>& t, size_t from, size_t to)
{
    std::vector<std::pair<size_t, size_t>> parts;
    for (const auto& part : splitOutsideParentheses(t, ";", from, to))
        if (skipBlank(t, part.first) < part.second)
            parts.push_back(part);
    return parts;
}

StatementKind plainKind(const Token& first)
{
    if (first.is("SELECT") || first.is("WITH"))
        return StatementKind::Select;
    if (first.is("INSERT") || first.is("UPDATE") || first.is("DELETE"))
        return StatementKind::Dml;
    return StatementKind::Empty;
}

/// DELETE without FROM gets its FROM; a table alias of DELETE or UPDATE gets the AS SQLite wants.
std::vector<Token> withDeleteFrom(std::vector<Token> t, size_t first, size_t& to)
{
    const bool isDelete = t[first].is("DELETE");
    if (!isDelete && !t[first].is("UPDATE"))
        return t;
    size_t next = skipBlank(t, first + 1);
    if (isDelete) {
        if (next < to && !t[next].is("FROM")) {
            t.insert(t.begin() + long(first) + 1,
                     {Token{Tok::Space, QStringLiteral(" ")}, Token{Tok::Ident, QStringLiteral("FROM")}});
            to += 2;
        }
        next = skipBlank(t, first + 1);
        next = skipBlank(t, next + 1);   // behind FROM
    }
    // the table name: a dotted chain
    size_t last = next;
    while (last + 2 < to && t[last + 1].op(".") && (t[last + 2].type == Tok::Ident || t[last + 2].type == Tok::Quoted))
        last += 2;
    const size_t alias = skipBlank(t, last + 1);
    if (alias < to && t[alias].type == Tok::Ident && !t[alias].is("WHERE") && !t[alias].is("SET")
        && !t[alias].is("AS")) {
        t.insert(t.begin() + long(alias),
                 {Token{Tok::Ident, QStringLiteral("AS")}, Token{Tok::Space, QStringLiteral(" ")}});
        to += 2;
    }
    return t;
}

/// Oracle numbers a query's rows as its WHERE clause lets them through; a top-level condition
/// ROWNUM <= n, ROWNUM < n or ROWNUM = n of a query becomes that query's LIMIT. A level that sorts,
/// groups, aggregates or joins queries would number its rows before that work, which LIMIT cannot
/// say: it is refused, as is ROWNUM anywhere else.
std::vector<Token> withRownumLimits(std::vector<Token> t, size_t from, size_t& to, bool postgres)
{
    bool any = false;
    for (size_t i = from; i < to && !any; ++i)
        any = t[i].is("ROWNUM");
    if (!any)
        return t;
    const auto refuse = [] {
        return unsupported(QStringLiteral("ROWNUM other than a condition ROWNUM <= n, ROWNUM < n or ROWNUM = n of the "
                                          "WHERE clause of a query that does not sort, group or aggregate"));
    };
    struct Level {
        size_t start;
        bool select = false;   // the level is a query
        bool where = false;   // its WHERE clause has begun
        bool limitless = false;   // it sorts, groups, aggregates or joins queries
        bool disjunct = false;   // its WHERE has an OR at this level
        std::vector<std::pair<size_t, size_t>> conditions;   // [begin, end) of ROWNUM conditions
        QString op;
    };
    struct Edit {
        size_t begin, end;
        std::vector<Token> tokens;
    };
    std::vector<Edit> edits;
    std::vector<Level> levels{{from}};
    const auto conditionEnd = [&](size_t j) {
        int depth = 0;
        for (; j < to; ++j) {
            if (t[j].op("("))
                ++depth;
            else if (t[j].op(")") && --depth < 0)
                break;
            else if (depth == 0
                     && (t[j].is("AND") || t[j].is("OR") || t[j].is("ORDER") || t[j].is("GROUP") || t[j].is("HAVING")
                         || t[j].is("UNION") || t[j].is("MINUS") || t[j].is("INTERSECT") || t[j].is("EXCEPT")))
                break;
        }
        while (j > 0 && (t[j - 1].type == Tok::Space || t[j - 1].type == Tok::Comment))
            --j;
        return j;
    };
    const auto closeLevel = [&](size_t at) {
        Level& l = levels.back();
        if (!l.conditions.empty()) {
            if (!l.select || l.limitless || l.disjunct || l.conditions.size() > 1)
                throw refuse();
            const auto [b, e] = l.conditions.front();
            const size_t opAt = skipBlank(t, b + 1);
            const std::vector<Token> bound(t.begin() + long(skipBlank(t, opAt + 1)), t.begin() + long(e));
            // <= n: n rows; < n: the rows before n; = n: one row when n is 1, none otherwise; a null
            // bound lets no row through.
            // (PostgreSQL: COALESCE and GREATEST; its CAST rounds, so the bound is cut with FLOOR first.)
            const QString open = QLatin1String(postgres ? " LIMIT COALESCE(GREATEST(CAST(FLOOR(("
                                                        : " LIMIT IFNULL(max(CAST((");
            const QString shut = QLatin1String(postgres ? ")) AS INTEGER)" : ") AS INTEGER)");
            QString head, tail;
            if (t[opAt].op("<=")) {
                head = open;
                tail = shut + QStringLiteral(", 0), 0)");
            } else if (t[opAt].op("<")) {
                head = open;
                tail = shut + QLatin1String(postgres ? " - (CASE WHEN CAST(FLOOR((" : " - (CAST((");
            } else {
                head = QStringLiteral(" LIMIT CASE WHEN (");
                tail = QStringLiteral(") = 1 THEN 1 ELSE 0 END");
            }
            std::vector<Token> limit = tokenize(head);
            limit.insert(limit.end(), bound.begin(), bound.end());
            const std::vector<Token> more = tokenize(tail);
            limit.insert(limit.end(), more.begin(), more.end());
            if (t[opAt].op("<")) {
                limit.insert(limit.end(), bound.begin(), bound.end());
                const std::vector<Token> mid = tokenize(shut + QStringLiteral(" = ("));
                limit.insert(limit.end(), mid.begin(), mid.end());
                limit.insert(limit.end(), bound.begin(), bound.end());
                const std::vector<Token> last = tokenize(
                    QLatin1String(postgres ? ") THEN 1 ELSE 0 END), 0), 0)" : ")), 0), 0)"));
                limit.insert(limit.end(), last.begin(), last.end());
            }
            edits.push_back({at, at, std::move(limit)});
            edits.push_back({b, e, tokenize(QStringLiteral("1 = 1"))});
        }
        levels.pop_back();
    };
    for (size_t i = from; i < to; ++i) {
        const Token& tok = t[i];
        if (tok.op("(")) {
            levels.push_back({i + 1});
            continue;
        }
        if (tok.op(")")) {
            if (levels.size() > 1)
                closeLevel(i);
            continue;
        }
        if (tok.type != Tok::Ident)
            continue;
        Level& l = levels.back();
        if (tok.is("SELECT")) {
            l.select = true;
            l.where = false;
        } else if (tok.is("WHERE")) {
            l.where = true;
        } else if (tok.is("ORDER") || tok.is("GROUP") || tok.is("HAVING") || tok.is("DISTINCT") || tok.is("UNION")
                   || tok.is("MINUS") || tok.is("INTERSECT") || tok.is("EXCEPT")) {
            l.limitless = true;
        } else if (tok.is("OR") && l.where) {
            l.disjunct = true;
        } else if (tok.is("COUNT") || tok.is("SUM") || tok.is("AVG") || tok.is("MIN") || tok.is("MAX")) {
            const size_t next = skipBlank(t, i + 1);
            if (next < to && t[next].op("("))
                l.limitless = true;
        } else if (tok.is("ROWNUM")) {
            size_t before = i;
            while (before > from && (t[before - 1].type == Tok::Space || t[before - 1].type == Tok::Comment))
                --before;
            const bool afterWhere = before > from && (t[before - 1].is("WHERE") || t[before - 1].is("AND"));
            const size_t opAt = skipBlank(t, i + 1);
            const bool comparison = opAt < to && (t[opAt].op("<=") || t[opAt].op("<") || t[opAt].op("="));
            if (!l.where || !afterWhere || !comparison || (before > from && t[before - 1].op(".")))
                throw refuse();
            const size_t end = conditionEnd(skipBlank(t, opAt + 1));
            if (end <= skipBlank(t, opAt + 1))
                throw SqlError::oracle(936, QStringLiteral("missing expression"));
            l.conditions.push_back({i, end});
            i = end - 1;
        }
    }
    closeLevel(to);
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
    for (Edit& e : edits) {
        t.erase(t.begin() + long(e.begin), t.begin() + long(e.end));
        t.insert(t.begin() + long(e.begin), e.tokens.begin(), e.tokens.end());
        to = to - (e.end - e.begin) + e.tokens.size();
    }
    return t;
}

char expressionKind(const std::vector<Token>& t, size_t b, size_t e);
size_t matchingClose(const std::vector<Token>& t, size_t open, size_t to);
QStringList relationsRead(const std::vector<Token>& t, size_t from, size_t to, const DialectCatalog& cat);
QSet<char> columnKindsOf(const std::vector<Token>& t, size_t b, size_t e, const QStringList& relations,
                         const DialectCatalog& cat);

/// Oracle turns a date given to UPPER or LOWER into text in the session's date format; here a date is
/// a day count, so the argument is wrapped in ORA_DATE_TEXT when it is a date: by its form (SYSDATE,
/// TO_DATE...) or as a column that is DATE in a table or view the statement reads (and no other
/// column of the same name there is not).
std::vector<Token> withDateTexts(std::vector<Token> t, size_t from, size_t& to, const DialectCatalog& cat)
{
    std::vector<std::pair<size_t, size_t>> calls;   // the argument ranges of UPPER and LOWER
    for (size_t i = from; i < to; ++i) {
        if (!(t[i].is("UPPER") || t[i].is("LOWER")) || (i > from && t[i - 1].op(".")))
            continue;
        const size_t open = skipBlank(t, i + 1);
        if (open < to && t[open].op("("))
            calls.push_back({open + 1, matchingClose(t, open, to)});
    }
    if (calls.empty())
        return t;
    const QStringList relations = relationsRead(t, from, to, cat);
    const auto isDate = [&](size_t b, size_t e) {
        const char kind = expressionKind(t, b, e);
        if (kind != '?')
            return kind == 'D';
        return columnKindsOf(t, b, e, relations, cat).contains('D');
    };
    std::vector<std::pair<size_t, size_t>> wraps;
    for (const auto& [b, e] : calls)
        if (e < to && isDate(b, e))
            wraps.push_back({b, e});
    std::sort(wraps.begin(), wraps.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    for (const auto& [b, e] : wraps) {
        t.insert(t.begin() + long(e), Token{Tok::Op, QStringLiteral(")")});
        t.insert(t.begin() + long(b),
                 {Token{Tok::Ident, QStringLiteral("ORA_DATE_TEXT")}, Token{Tok::Op, QStringLiteral("(")}});
        to += 3;
    }
    return t;
}

/// Oracle lets a subquery in FROM go without a name; PostgreSQL (before 16) wants one: each unnamed
/// one gets its own.
std::vector<Token> withDerivedTableNames(std::vector<Token> t, size_t from, size_t& to)
{
    static const char* const notAnAlias[] = {"WHERE",  "GROUP",  "ORDER",  "UNION",   "MINUS", "INTERSECT",
                                             "EXCEPT", "JOIN",   "INNER",  "LEFT",    "RIGHT", "FULL",
                                             "CROSS",  "ON",     "HAVING", "CONNECT", "START", "FOR",
                                             "LIMIT",  "OFFSET", "FETCH",  "WINDOW",  "USING"};
    int named = 0;
    for (size_t i = from; i < to; ++i) {
        if (!t[i].op("("))
            continue;
        size_t before = i;
        while (before > from && (t[before - 1].type == Tok::Space || t[before - 1].type == Tok::Comment))
            --before;
        if (before == from || !(t[before - 1].is("FROM") || t[before - 1].is("JOIN") || t[before - 1].op(",")))
            continue;
        const size_t inside = skipBlank(t, i + 1);
        if (inside >= to || !(t[inside].is("SELECT") || t[inside].op("(")))
            continue;
        if (t[before - 1].op(",")) {
            // a comma counts only in a FROM list: the last keyword before it at this level is FROM
            int depth = 0;
            bool inFrom = false;
            for (size_t k = before - 1; k-- > from;) {
                if (t[k].op(")"))
                    ++depth;
                else if (t[k].op("(")) {
                    if (depth-- == 0)
                        break;
                } else if (depth == 0
                           && (t[k].is("FROM") || t[k].is("SELECT") || t[k].is("WHERE") || t[k].is("SET")
                               || t[k].is("VALUES") || t[k].is("BY"))) {
                    inFrom = t[k].is("FROM");
                    break;
                }
            }
            if (!inFrom)
                continue;
        }
        const size_t close = matchingClose(t, i, to);
        if (close >= to)
            continue;
        const size_t next = skipBlank(t, close + 1);
        bool hasName = next < to && (t[next].type == Tok::Ident || t[next].type == Tok::Quoted);
        if (hasName && t[next].type == Tok::Ident)
            for (const char* word : notAnAlias)
                if (t[next].is(word))
                    hasName = false;
        if (hasName)
            continue;
        t.insert(
            t.begin() + long(close) + 1,
            {Token{Tok::Space, QStringLiteral(" ")}, Token{Tok::Ident, QStringLiteral("vorta_from%1").arg(++named)}});
        to += 2;
    }
    return t;
}

/// The relations (known "S.O" names) a statement reads.
QStringList relationsRead(const std::vector<Token>& t, size_t from, size_t to, const DialectCatalog& cat)
{
    QStringList relations;
    for (size_t i = from; i + 2 < to; ++i) {
        if (t[i].type == Tok::Ident && t[i + 1].op(".") && t[i + 2].type == Tok::Ident
            && (i == from || !t[i - 1].op("."))) {
            const QString rel = t[i].text.toUpper() + QLatin1Char('.') + t[i + 2].text.toUpper();
            if (cat.isRelation && cat.isRelation(rel) && !relations.contains(rel))
                relations << rel;
        }
    }
    return relations;
}

/// For an expression that is a column alone (name, alias.name or "name"), what that column holds in
/// the relations the statement reads ('D', 'N', 'T'); empty for anything else.
QSet<char> columnKindsOf(const std::vector<Token>& t, size_t b, size_t e, const QStringList& relations,
                         const DialectCatalog& cat)
{
    b = skipBlank(t, b);
    size_t last = b;
    while (last + 2 < e && t[last + 1].op(".") && (t[last + 2].type == Tok::Ident || t[last + 2].type == Tok::Quoted))
        last += 2;
    if (b >= e || skipBlank(t, last + 1) < e || (t[last].type != Tok::Ident && t[last].type != Tok::Quoted)
        || !cat.columnKind)
        return {};
    const QString column = partName(t[last]).toUpper();
    QSet<char> kinds;
    for (const QString& rel : relations)
        if (const char k = cat.columnKind(rel, column))
            kinds.insert(k);
    return kinds;
}

/// Oracle's NVL(a, b) gives a's type and converts b to it; PostgreSQL finds no function for a text and a
/// number. When the statement tells both kinds (by their form, or as columns of the relations it reads),
/// b is converted as Oracle would: TO_CHAR of a number for a text, TO_NUMBER of a text for a number.
std::vector<Token> withNvlConversions(std::vector<Token> t, size_t from, size_t& to, const DialectCatalog& cat)
{
    if (!cat.postgres)
        return t;
    struct Wrap {
        size_t begin, end;
        const char* function;
    };
    std::vector<Wrap> wraps;
    QStringList relations;
    bool relationsKnown = false;
    for (size_t i = from; i < to; ++i) {
        if (!t[i].is("NVL") || (i > from && t[i - 1].op(".")))
            continue;
        const size_t open = skipBlank(t, i + 1);
        if (open >= to || !t[open].op("("))
            continue;
        const size_t close = matchingClose(t, open, to);
        const auto args = splitOutsideParentheses(t, ",", open + 1, close);
        if (args.size() != 2)
            continue;
        if (!relationsKnown) {
            relations = relationsRead(t, from, to, cat);
            relationsKnown = true;
        }
        const auto kindOf = [&](size_t b, size_t e) {
            const char kind = expressionKind(t, b, e);
            if (kind != '?')
                return kind;
            const QSet<char> kinds = columnKindsOf(t, b, e, relations, cat);
            return kinds.size() == 1 ? *kinds.cbegin() : '?';
        };
        const char first = kindOf(args[0].first, args[0].second);
        const char second = kindOf(args[1].first, args[1].second);
        if (first == 'T' && second == 'N')
            wraps.push_back({args[1].first, args[1].second, "TO_CHAR"});
        else if (first == 'N' && second == 'T')
            wraps.push_back({args[1].first, args[1].second, "TO_NUMBER"});
    }
    std::sort(wraps.begin(), wraps.end(), [](const Wrap& x, const Wrap& y) { return x.begin > y.begin; });
    for (const Wrap& w : wraps) {
        t.insert(t.begin() + long(w.end), Token{Tok::Op, QStringLiteral(")")});
        t.insert(t.begin() + long(w.begin),
                 {Token{Tok::Ident, QString::fromLatin1(w.function)}, Token{Tok::Op, QStringLiteral("(")}});
        to += 3;
    }
    return t;
}

/// Oracle's LISTAGG(value, separator) WITHIN GROUP (ORDER BY ...): SQLite's group_concat (which joins
/// in the order the rows come), PostgreSQL's string_agg with the order inside its call.
std::vector<Token> withListagg(std::vector<Token> t, size_t from, size_t& to, bool postgres)
{
    for (size_t i = from; i < to; ++i) {
        if (!t[i].is("LISTAGG") || (i > from && t[i - 1].op(".")))
            continue;
        const size_t open = skipBlank(t, i + 1);
        if (open >= to || !t[open].op("("))
            continue;
        const size_t close = matchingClose(t, open, to);
        const size_t within = skipBlank(t, close + 1);
        const size_t group = skipBlank(t, within + 1);
        const size_t groupOpen = skipBlank(t, group + 1);
        if (within >= to || !t[within].is("WITHIN") || group >= to || !t[group].is("GROUP") || groupOpen >= to
            || !t[groupOpen].op("("))
            throw unsupported(QStringLiteral("LISTAGG without WITHIN GROUP"));
        const size_t groupClose = matchingClose(t, groupOpen, to);
        std::vector<Token> order(t.begin() + long(groupOpen + 1), t.begin() + long(groupClose));
        t[i].text = QLatin1String(postgres ? "string_agg" : "group_concat");
        // The clause goes; on PostgreSQL its ORDER BY moves into the call.
        t.erase(t.begin() + long(close + 1), t.begin() + long(groupClose + 1));
        to -= groupClose - close;
        if (postgres) {
            order.insert(order.begin(), Token{Tok::Space, QStringLiteral(" ")});
            t.insert(t.begin() + long(close), order.begin(), order.end());
            to += order.size();
        }
    }
    return t;
}

QString translatePlain(std::vector<Token> t, size_t from, size_t to, Translator& tr)
{
    const size_t first = skipBlank(t, from);
    t = withDeleteFrom(std::move(t), first, to);
    t = withRownumLimits(std::move(t), from, to, tr.catalog().postgres);
    t = withDateTexts(std::move(t), from, to, tr.catalog());
    t = withNvlConversions(std::move(t), from, to, tr.catalog());
    t = withListagg(std::move(t), from, to, tr.catalog().postgres);
    if (tr.catalog().postgres)
        t = withDerivedTableNames(std::move(t), from, to);
    return tr.translate(t, from, to);
}

BlockStep blockStep(const std::vector<Token>& t, size_t from, size_t to, Translator& tr)
{
    BlockStep step;
    const size_t first = skipBlank(t, from);
    const Token& head = t[first];
    step.head = head.upper();
    if (head.is("COMMIT") || head.is("ROLLBACK")) {
        const size_t next = skipBlank(t, first + 1);
        if (next < to && !t[next].is("WORK"))
            throw unsupported(QStringLiteral("%1 with options").arg(step.head));
        step.type = head.is("COMMIT") ? BlockStep::Type::Commit : BlockStep::Type::Rollback;
        return step;
    }
    if (plainKind(head) == StatementKind::Dml || plainKind(head) == StatementKind::Select) {
        if (plainKind(head) == StatementKind::Select)
            throw unsupported(QStringLiteral("SELECT ... INTO inside an anonymous block"));
        step.type = BlockStep::Type::Sql;
        step.sql.text = translatePlain(t, from, to, tr);
        return step;
    }
    if (head.type != Tok::Ident && head.type != Tok::Quoted)
        throw unsupported(QStringLiteral("the PL/SQL statement beginning with '%1'").arg(head.text));
    static const QStringList plsql = {
        QStringLiteral("IF"),        QStringLiteral("LOOP"),    QStringLiteral("FOR"),       QStringLiteral("WHILE"),
        QStringLiteral("BEGIN"),     QStringLiteral("DECLARE"), QStringLiteral("EXCEPTION"), QStringLiteral("RAISE"),
        QStringLiteral("RETURN"),    QStringLiteral("GOTO"),    QStringLiteral("EXECUTE"),   QStringLiteral("OPEN"),
        QStringLiteral("FETCH"),     QStringLiteral("CLOSE"),   QStringLiteral("CASE"),      QStringLiteral("MERGE"),
        QStringLiteral("SAVEPOINT"), QStringLiteral("LOCK"),    QStringLiteral("EXIT"),      QStringLiteral("FORALL"),
    };
    if (head.type == Tok::Ident && plsql.contains(step.head))
        throw unsupported(QStringLiteral("the PL/SQL statement %1 inside an anonymous block").arg(step.head));
    // A procedure call: name[.name...] [ ( args ) ]
    QStringList names{partName(head)};
    size_t i = first;
    while (i + 2 < to && t[i + 1].op(".") && (t[i + 2].type == Tok::Ident || t[i + 2].type == Tok::Quoted)) {
        names << partName(t[i + 2]);
        i += 2;
    }
    step.type = BlockStep::Type::Call;
    step.routine = names.join(QLatin1Char('.')).toUpper();
    size_t j = skipBlank(t, i + 1);
    if (j < to && t[j].op("(")) {
        // arguments up to the matching parenthesis
        int depth = 0;
        size_t close = j;
        for (; close < to; ++close) {
            if (t[close].op("("))
                ++depth;
            else if (t[close].op(")") && --depth == 0)
                break;
        }
        if (close >= to)
            throw SqlError::oracle(907, QStringLiteral("missing right parenthesis"));
        for (size_t k = j + 1; k < close; ++k)
            if (t[k].op("=>"))
                throw unsupported(QStringLiteral("named arguments in a procedure call"));
        auto args = splitOutsideParentheses(t, ",", j + 1, close);
        if (args.size() == 1 && skipBlank(t, args[0].first) >= close)
            args.clear();
        step.argCount = int(args.size());
        // A server that cannot call the client takes no round trip for arguments the client has.
        if (tr.catalog().postgres && tr.constantArgs(t, j, to, step.clientArgs) == close)
            step.argsFromClient = true;
        else if (!args.empty())
            step.sql.text = QStringLiteral("SELECT ") + tr.translate(t, j + 1, close);
        j = skipBlank(t, close + 1);
    }
    if (j < to) {
        if (t[j].op(":="))
            throw unsupported(QStringLiteral("assignments inside an anonymous block"));
        throw SqlError::oracle(6550, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(t[j].text));
    }
    return step;
}

Plan translateBlock(const std::vector<Token>& t, size_t beginAt, size_t to, const DialectCatalog& cat)
{
    Plan plan;
    plan.kind = StatementKind::Block;
    plan.head = QStringLiteral("BEGIN");
    Translator tr(cat, plan.params, plan.clientCalls);
    // Find the final END: the last "END" token, optionally followed by a label and ';'.
    size_t endAt = to;
    for (size_t i = to; i-- > beginAt + 1;) {
        if (t[i].type == Tok::Space || t[i].type == Tok::Comment || t[i].op(";") || t[i].op("/"))
            continue;
        if (t[i].is("END")) {
            endAt = i;
            break;
        }
        // allow "END label;"
        size_t p = i;
        while (p > beginAt && (t[p - 1].type == Tok::Space || t[p - 1].type == Tok::Comment))
            --p;
        if (p > beginAt && t[p - 1].is("END") && t[i].type == Tok::Ident) {
            endAt = p - 1;
            break;
        }
        break;
    }
    if (endAt == to)
        throw SqlError::oracle(6550,
                               QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\" when expecting END"));
    for (const auto& [from, end] : splitStatements(t, beginAt + 1, endAt)) {
        const size_t first = skipBlank(t, from);
        if (t[first].is("NULL") && skipBlank(t, first + 1) >= end)
            continue;
        if (t[first].is("EXCEPTION"))
            throw unsupported(QStringLiteral("exception handlers in an anonymous block"));
        plan.steps.push_back(blockStep(t, from, end, tr));
    }
    return plan;
}

}   // namespace

QString serverFunctionName(const QString& oracleName)
{
    // VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS -> vorta_fis.pkg_conta_contabil__possui_filhos
    const QStringList parts = oracleName.toLower().split(QLatin1Char('.'));
    if (parts.size() < 3)
        return parts.join(QLatin1Char('.'));
    return parts[0] + QLatin1Char('.') + QStringList(parts.mid(1)).join(QLatin1String("__"));
}

QString nativeFunctionName(const QString& oracleName)
{
    QString n = oracleName.toUpper();
    n.replace(QLatin1Char('.'), QLatin1String("__"));
    n.replace(QLatin1Char('$'), QLatin1String("_S_"));
    n.replace(QLatin1Char('#'), QLatin1String("_H_"));
    return n;
}

namespace {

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

QByteArray queryColumnKinds(const std::vector<Token>& t, size_t selectAt, size_t to);

/// What an expression gives, from its form alone: 'N' a number, 'D' a date, 'T' a text, '?' when it
/// depends on the columns it reads.
char expressionKind(const std::vector<Token>& t, size_t b, size_t e)
{
    b = skipBlank(t, b);
    if (b >= e)
        return '?';
    const Token& f = t[b];
    if (f.is("CASE")) {
        // the first branch whose form decides
        int cases = 0;
        size_t branch = e;
        for (size_t i = b; i < e; ++i) {
            const Token& x = t[i];
            if (x.is("CASE")) {
                ++cases;
            } else if (x.is("END") || ((x.is("WHEN") || x.is("ELSE") || x.is("THEN")) && cases == 1)) {
                if (branch < e && cases == 1) {
                    const char k = expressionKind(t, branch, i);
                    if (k != '?')
                        return k;
                    branch = e;
                }
                if (x.is("END") && --cases == 0)
                    break;
                if (cases == 1 && (x.is("THEN") || x.is("ELSE")))
                    branch = i + 1;
            }
        }
        return '?';
    }
    int depth = 0;
    size_t prevSolid = e;
    for (size_t i = b; i < e; ++i) {
        const Token& x = t[i];
        if (x.type == Tok::Space || x.type == Tok::Comment)
            continue;
        if (x.op("("))
            ++depth;
        else if (x.op(")"))
            --depth;
        else if (depth == 0 && x.op("||"))
            return 'T';
        else if (depth == 0 && prevSolid < e && (x.op("+") || x.op("-") || x.op("*") || x.op("/"))) {
            const Token& p = t[prevSolid];
            if (p.type == Tok::Number || p.type == Tok::String || p.type == Tok::Quoted || p.type == Tok::Param
                || p.op(")")
                || (p.type == Tok::Ident && !p.is("WHEN") && !p.is("THEN") && !p.is("ELSE") && !p.is("CASE")
                    && !p.is("AND") && !p.is("OR")))
                return 'N';
        }
        prevSolid = i;
    }
    if (f.type == Tok::Number)
        return 'N';
    if (f.type == Tok::String)
        return 'T';
    if (f.op("-") || f.op("+"))
        return 'N';
    if (f.op("(")) {
        const size_t close = matchingClose(t, b, e);
        const size_t inner = skipBlank(t, b + 1);
        if (inner < close && t[inner].is("SELECT")) {
            const QByteArray kinds = queryColumnKinds(t, inner, close);
            return kinds.size() == 1 ? kinds[0] : '?';
        }
        return expressionKind(t, b + 1, close);
    }
    if (f.type != Tok::Ident)
        return '?';
    size_t last = b;
    while (last + 2 < e && t[last + 1].op(".") && t[last + 2].type == Tok::Ident)
        last += 2;
    if (last != b)
        return t[last].is("NEXTVAL") || t[last].is("CURRVAL") ? 'N' : '?';
    const size_t open = skipBlank(t, b + 1);
    if (open >= e || !t[open].op("("))
        return f.is("SYSDATE") ? 'D' : f.is("USER") ? 'T' : '?';
    static const QStringList numbers = {
        QStringLiteral("COUNT"), QStringLiteral("SUM"),
        QStringLiteral("AVG"),   QStringLiteral("LENGTH"),
        QStringLiteral("INSTR"), QStringLiteral("TO_NUMBER"),
        QStringLiteral("ROUND"), QStringLiteral("TRUNC"),
        QStringLiteral("ABS"),   QStringLiteral("MOD"),
        QStringLiteral("SIGN"),  QStringLiteral("FLOOR"),
        QStringLiteral("CEIL"),  QStringLiteral("MONTHS_BETWEEN"),
    };
    static const QStringList dates = {QStringLiteral("TO_DATE"), QStringLiteral("ADD_MONTHS"),
                                      QStringLiteral("LAST_DAY")};
    static const QStringList texts = {
        QStringLiteral("UPPER"), QStringLiteral("LOWER"),   QStringLiteral("SUBSTR"),  QStringLiteral("LPAD"),
        QStringLiteral("RPAD"),  QStringLiteral("TO_CHAR"), QStringLiteral("REPLACE"), QStringLiteral("TRIM"),
        QStringLiteral("LTRIM"), QStringLiteral("RTRIM"),   QStringLiteral("INITCAP"), QStringLiteral("LISTAGG"),
    };
    const QString name = f.text.toUpper();
    if (numbers.contains(name))
        return 'N';
    if (dates.contains(name))
        return 'D';
    if (texts.contains(name))
        return 'T';
    const auto args = splitOutsideParentheses(t, ",", open + 1, matchingClose(t, open, e));
    // These give the type of their first possible result (Oracle converts the others to it).
    size_t result = args.size();
    if (name == QLatin1String("NVL") || name == QLatin1String("COALESCE") || name == QLatin1String("MIN")
        || name == QLatin1String("MAX") || name == QLatin1String("GREATEST") || name == QLatin1String("LEAST"))
        result = 0;
    else if (name == QLatin1String("NVL2"))
        result = 1;
    else if (name == QLatin1String("DECODE"))
        result = 2;
    return result < args.size() ? expressionKind(t, args[result].first, args[result].second) : '?';
}

/// The kinds of the columns of the query whose SELECT is at selectAt (up to to); empty when its
/// columns cannot be told apart by position (a star over anything but one derived table).
QByteArray queryColumnKinds(const std::vector<Token>& t, size_t selectAt, size_t to)
{
    size_t listFrom = skipBlank(t, selectAt + 1);
    if (listFrom < to && (t[listFrom].is("DISTINCT") || t[listFrom].is("ALL")))
        ++listFrom;
    size_t fromAt = to;
    int depth = 0;
    for (size_t i = listFrom; i < to; ++i) {
        if (t[i].op("("))
            ++depth;
        else if (t[i].op(")"))
            --depth;
        else if (depth == 0 && t[i].is("FROM")) {
            fromAt = i;
            break;
        }
    }
    QByteArray kinds;
    for (auto [b, e] : splitOutsideParentheses(t, ",", listFrom, fromAt)) {
        b = skipBlank(t, b);
        size_t lastSolid = e;
        for (size_t i = e; i-- > b;)
            if (t[i].type != Tok::Space && t[i].type != Tok::Comment) {
                lastSolid = i;
                break;
            }
        if (lastSolid >= e)
            return {};
        if (t[lastSolid].op("*")) {
            // SELECT * FROM ( SELECT ... ) alias: the columns of the derived table
            const size_t open = skipBlank(t, fromAt + 1);
            const size_t inner = open < to && t[open].op("(") ? skipBlank(t, open + 1) : to;
            if (lastSolid != b || inner >= to || !t[inner].is("SELECT"))
                return {};
            const QByteArray innerKinds = queryColumnKinds(t, inner, matchingClose(t, open, to));
            if (innerKinds.isEmpty())
                return {};
            kinds += innerKinds;
            continue;
        }
        // an alias: a name behind a complete expression (or behind AS)
        size_t end = e;
        if ((t[lastSolid].type == Tok::Ident || t[lastSolid].type == Tok::Quoted) && !t[lastSolid].is("END")
            && !t[lastSolid].is("NULL")) {
            size_t p = lastSolid;
            while (p > b && (t[p - 1].type == Tok::Space || t[p - 1].type == Tok::Comment))
                --p;
            if (p > b) {
                const Token& before = t[p - 1];
                if (before.is("AS"))
                    end = p - 1;
                else if (before.type == Tok::Ident || before.type == Tok::Quoted || before.type == Tok::Number
                         || before.type == Tok::String || before.op(")"))
                    end = lastSolid;
            }
        }
        kinds += expressionKind(t, b, end);
    }
    return kinds;
}

}   // namespace

namespace {

Plan translateStatement(const QString& sql, const DialectCatalog& cat);

/// Client calls were written ?@k@: they become the native parameters after the statement's own.
void numberClientCalls(Plan& plan)
{
    if (plan.clientCalls.empty())
        return;
    const auto renumber = [&plan](QString& text) {
        for (size_t k = 0; k < plan.clientCalls.size(); ++k)
            text.replace(QStringLiteral("?@%1@").arg(k),
                         QStringLiteral("?%1").arg(plan.params.size() + qsizetype(k) + 1));
    };
    for (size_t k = 0; k < plan.clientCalls.size(); ++k)
        plan.clientCalls[k].nativeIndex = int(plan.params.size() + qsizetype(k) + 1);
    renumber(plan.sql.text);
    for (BlockStep& step : plan.steps)
        renumber(step.sql.text);
}

}   // namespace

Plan translateOracle(const QString& sql, const DialectCatalog& cat)
{
    Plan plan = translateStatement(sql, cat);
    numberClientCalls(plan);
    return plan;
}

namespace {

/// How deep parentheses may nest in a statement, as Oracle bounds nested subqueries (255). The
/// translator's passes go into each level, so deeper statements are refused before any of them runs:
/// its time stays in proportion to the statement's length and its stack small.
constexpr int kMaxNesting = 255;

void checkNesting(const std::vector<Token>& t)
{
    int depth = 0;
    for (const Token& tok : t) {
        if (tok.op("(") && ++depth > kMaxNesting)
            throw unsupported(QStringLiteral("nesting parentheses more than %1 levels deep").arg(kMaxNesting));
        if (tok.op(")"))
            --depth;
    }
}

Plan translateStatement(const QString& sql, const DialectCatalog& cat)
{
    std::vector<Token> t = tokenize(sql);
    checkNesting(t);
    size_t first = skipBlank(t, 0);
    Plan plan;
    if (first >= t.size())
        return plan;   // only blanks and comments: nothing to run
    size_t to = t.size();
    const Token& head = t[first];
    plan.head = head.upper();

    if (head.is("BEGIN"))
        return translateBlock(t, first, to, cat);
    if (head.is("DECLARE"))
        throw unsupported(QStringLiteral("DECLARE sections in anonymous blocks"));

    // Plain statements may end with one ';'.
    size_t lastSolid = to;
    for (size_t i = to; i-- > first;) {
        if (t[i].type != Tok::Space && t[i].type != Tok::Comment) {
            lastSolid = i;
            break;
        }
    }
    if (lastSolid < to && t[lastSolid].op(";"))
        to = lastSolid;

    if (head.is("COMMIT") || head.is("ROLLBACK")) {
        const size_t next = skipBlank(t, first + 1);
        if (next < to && !(t[next].is("WORK") && skipBlank(t, next + 1) >= to))
            throw unsupported(QStringLiteral("%1 with options").arg(plan.head));
        plan.kind = head.is("COMMIT") ? StatementKind::Commit : StatementKind::Rollback;
        return plan;
    }
    if (head.is("SET")) {
        // SET ROLE <role> [IDENTIFIED BY <password>]
        std::vector<size_t> words;
        for (size_t i = first; i < to; ++i)
            if (t[i].type != Tok::Space && t[i].type != Tok::Comment)
                words.push_back(i);
        const bool shapeOk = words.size() >= 3 && t[words[1]].is("ROLE")
            && (words.size() == 3 || (words.size() == 6 && t[words[3]].is("IDENTIFIED") && t[words[4]].is("BY")));
        if (!shapeOk)
            throw unsupported(QStringLiteral("this SET statement"));
        plan.kind = StatementKind::Block;
        BlockStep step;
        step.type = BlockStep::Type::Call;
        step.routine = QStringLiteral("SYS.SET_ROLE");
        step.head = QStringLiteral("SET");
        step.argCount = 2;
        auto literal = [](const Token& tok) {
            QString v = tok.type == Tok::Quoted ? tok.text.mid(1, tok.text.size() - 2) : tok.text.toUpper();
            return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        };
        step.sql.text = QStringLiteral("SELECT %1, %2")
                            .arg(literal(t[words[2]]),
                                 words.size() == 6 ? literal(t[words[5]]) : QStringLiteral("NULL"));
        plan.steps.push_back(step);
        return plan;
    }
    plan.kind = plainKind(head);
    if (plan.kind == StatementKind::Empty)
        throw unsupported(QStringLiteral("the %1 statement").arg(plan.head));
    for (size_t i = first; i < to; ++i)
        if (t[i].op(";"))
            throw SqlError::oracle(911, QStringLiteral("invalid character"));
    Translator tr(cat, plan.params, plan.clientCalls);
    if (plan.kind == StatementKind::Select && head.is("SELECT"))
        plan.columnKinds = queryColumnKinds(t, first, to);
    plan.sql.text = translatePlain(t, first, to, tr);
    return plan;
}

}   // namespace

}   // namespace vorta::db

namespace vorta::db {

QStringList statementParamNames(const QString& sql)
{
    QStringList names;
    for (const Token& t : tokenize(sql))
        if (t.type == Tok::Param && !names.contains(t.text))
            names.append(t.text);
    return names;
}

}   // namespace vorta::db
