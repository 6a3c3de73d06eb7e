#include "oraclerewrites.h"

#include "oracletyping.h"

#include <algorithm>
#include <optional>

namespace vorta::db::dialect {

namespace {

/// Tokens [b, e) become `with`; to follows.
void replaceTokens(std::vector<Token>& t, size_t b, size_t e, const std::vector<Token>& with, size_t& to)
{
    t.erase(t.begin() + long(b), t.begin() + long(e));
    t.insert(t.begin() + long(b), with.begin(), with.end());
    to = to - (e - b) + with.size();
}

/// Tokens [b, e) become the argument of a call of function; to follows.
void wrapInCall(std::vector<Token>& t, size_t b, size_t e, const QString& function, size_t& to)
{
    t.insert(t.begin() + long(e), Token{Tok::Op, QStringLiteral(")")});
    t.insert(t.begin() + long(b), {Token{Tok::Ident, function}, Token{Tok::Op, QStringLiteral("(")}});
    to += 3;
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

/// The ROWNUM conditions of a statement, level by level (a level is the inside of a pair of
/// parentheses), and the edits that make them LIMIT clauses; ROWNUM in a select list or an ORDER BY
/// numbers the rows as they come, before the sort.
class RownumLimits {
public:
    RownumLimits(std::vector<Token>& t, size_t from, size_t& to, bool postgres)
        : m_t(t),
          m_from(from),
          m_to(to),
          m_postgres(postgres),
          m_levels{{from}}
    {
    }

    void run()
    {
        for (size_t i = m_from; i < m_to; ++i)
            i = visit(i);
        closeLevel(m_to);
        applyEdits();
    }

private:
    static constexpr size_t npos = size_t(-1);
    struct Level {
        size_t start;
        bool select = false;   // the level is a query
        bool where = false;   // its WHERE clause has begun
        bool inList = false;   // in its select list
        bool inOrder = false;   // in its ORDER BY
        bool limitless = false;   // it sorts, groups, aggregates or takes distinct rows
        bool setOperator = false;   // it joins queries (UNION, MINUS...)
        bool disjunct = false;   // its WHERE has an OR at this level
        size_t fromAt = npos, whereAt = npos, whereEnd = npos;
        std::vector<std::pair<size_t, size_t>> conditions;   // [begin, end) of ROWNUM conditions
    };
    struct Edit {
        size_t begin, end;
        std::vector<Token> tokens;
    };

    static SqlError refuse()
    {
        return unsupported(QStringLiteral(
            "ROWNUM other than in a select list, an ORDER BY or a condition ROWNUM <= n, ROWNUM < n or ROWNUM = n "
            "of the WHERE clause of a query that reads one table or subquery"));
    }

    /// The token i of the statement; returns the index of the last token it took.
    size_t visit(size_t i)
    {
        const Token& tok = m_t[i];
        if (tok.op("(")) {
            m_levels.push_back({i + 1});
            return i;
        }
        if (tok.op(")")) {
            if (m_levels.size() > 1)
                closeLevel(i);
            return i;
        }
        if (tok.type != Tok::Ident)
            return i;
        Level& l = m_levels.back();
        if (tok.is("SELECT")) {
            l.select = true;
            l.where = false;
            l.inList = true;
            l.inOrder = false;
        } else if (tok.is("FROM") && l.inList) {
            l.inList = false;
            l.fromAt = i;
        } else if (tok.is("WHERE") && l.select) {
            l.where = true;
            l.whereAt = i;
        } else if (tok.is("ORDER") || tok.is("GROUP") || tok.is("HAVING") || tok.is("DISTINCT")) {
            l.limitless = true;
            if (l.where && l.whereEnd == npos && !tok.is("DISTINCT"))
                l.whereEnd = i;
            l.inOrder = tok.is("ORDER");
        } else if (tok.is("UNION") || tok.is("MINUS") || tok.is("INTERSECT") || tok.is("EXCEPT")) {
            l.setOperator = true;
            l.inOrder = false;
        } else if (tok.is("OR") && l.where) {
            l.disjunct = true;
        } else if (tok.is("COUNT") || tok.is("SUM") || tok.is("AVG") || tok.is("MIN") || tok.is("MAX")) {
            const size_t next = skipBlank(m_t, i + 1);
            if (next < m_to && m_t[next].op("("))
                l.limitless = true;
        } else if (tok.is("ROWNUM") && !(i > m_from && m_t[i - 1].op("."))) {
            if (const Level* owner = owningQuery(); owner && (owner->inList || owner->inOrder))
                return rowNumber(i, *owner);
            return rownumCondition(i) - 1;
        }
        return i;
    }

    /// The query a ROWNUM at the current level belongs to: the innermost level that is a query, when
    /// the levels inside it are only parentheses of expressions.
    const Level* owningQuery() const
    {
        for (size_t k = m_levels.size(); k-- > 0;) {
            if (m_levels[k].select)
                return &m_levels[k];
        }
        return nullptr;
    }

    /// ROWNUM at i in a select list or an ORDER BY: the rows numbered as they come, before a sort;
    /// alone as a column it keeps its name.
    size_t rowNumber(size_t i, const Level& owner)
    {
        std::vector<Token> number = tokenize(QStringLiteral("ROW_NUMBER() OVER ()"));
        size_t before = i;
        while (before > m_from && (m_t[before - 1].type == Tok::Space || m_t[before - 1].type == Tok::Comment))
            --before;
        const size_t after = skipBlank(m_t, i + 1);
        const bool alone = owner.inList && &owner == &m_levels.back() && before > m_from
            && (m_t[before - 1].is("SELECT") || m_t[before - 1].is("DISTINCT") || m_t[before - 1].op(","))
            && after < m_to && (m_t[after].is("FROM") || m_t[after].op(","));
        if (alone) {
            const std::vector<Token> alias = tokenize(QStringLiteral(" ROWNUM"));
            number.insert(number.end(), alias.begin(), alias.end());
        }
        m_edits.push_back({i, i + 1, number});
        return i;
    }

    /// ROWNUM at i, which must begin a comparison of the level's WHERE clause; returns the condition's end.
    size_t rownumCondition(size_t i)
    {
        Level& l = m_levels.back();
        size_t before = i;
        while (before > m_from && (m_t[before - 1].type == Tok::Space || m_t[before - 1].type == Tok::Comment))
            --before;
        const bool afterWhere = before > m_from && (m_t[before - 1].is("WHERE") || m_t[before - 1].is("AND"));
        const size_t opAt = skipBlank(m_t, i + 1);
        const bool comparison = opAt < m_to && (m_t[opAt].op("<=") || m_t[opAt].op("<") || m_t[opAt].op("="));
        if (!l.where || l.whereEnd != npos || !afterWhere || !comparison)
            throw refuse();
        const size_t end = conditionEnd(skipBlank(m_t, opAt + 1));
        if (end <= skipBlank(m_t, opAt + 1))
            throw SqlError::oracle(936, QStringLiteral("missing expression"));
        l.conditions.push_back({i, end});
        return end;
    }

    /// Where the bound that begins at j ends: at the next AND, OR or clause of its level.
    size_t conditionEnd(size_t j) const
    {
        int depth = 0;
        for (; j < m_to; ++j) {
            const Token& x = m_t[j];
            if (x.op("("))
                ++depth;
            else if (x.op(")") && --depth < 0)
                break;
            else if (depth == 0
                     && (x.is("AND") || x.is("OR") || x.is("ORDER") || x.is("GROUP") || x.is("HAVING") || x.is("UNION")
                         || x.is("MINUS") || x.is("INTERSECT") || x.is("EXCEPT")))
                break;
        }
        while (j > 0 && (m_t[j - 1].type == Tok::Space || m_t[j - 1].type == Tok::Comment))
            --j;
        return j;
    }

    /// The name a query's only relation goes by (its alias), empty when it has none; npos... as an
    /// error when the FROM clause does not name exactly one table, view or subquery.
    std::optional<QString> onlyRelationAlias(const Level& l) const
    {
        if (l.fromAt == npos || l.whereAt == npos)
            return std::nullopt;
        std::vector<size_t> solid;
        int depth = 0;
        for (size_t k = l.fromAt + 1; k < l.whereAt; ++k) {
            const Token& x = m_t[k];
            if (x.op("("))
                ++depth;
            else if (x.op(")"))
                --depth;
            else if (depth == 0 && (x.op(",") || x.is("JOIN")))
                return std::nullopt;
            if (depth == 0 && x.type != Tok::Space && x.type != Tok::Comment)
                solid.push_back(k);
        }
        if (solid.size() >= 2) {
            const Token& last = m_t[solid.back()];
            const Token& prev = m_t[solid[solid.size() - 2]];
            if ((last.type == Tok::Ident || last.type == Tok::Quoted) && !prev.op("."))
                return last.text;
        }
        return QString();
    }

    /// The level ends at at: its ROWNUM condition becomes 1 = 1 and a LIMIT there; in a query that
    /// sorts, groups, aggregates or takes distinct rows, the rows are first taken from its one relation
    /// by a subquery that has the condition's LIMIT, numbered as Oracle numbers them before that work.
    void closeLevel(size_t at)
    {
        const Level& l = m_levels.back();
        if (!l.conditions.empty()) {
            if (!l.select || l.setOperator || l.disjunct || l.conditions.size() > 1)
                throw refuse();
            const auto [b, e] = l.conditions.front();
            const size_t opAt = skipBlank(m_t, b + 1);
            const std::vector<Token> bound(m_t.begin() + long(skipBlank(m_t, opAt + 1)), m_t.begin() + long(e));
            std::vector<Token> limit = limitClause(m_t[opAt], bound);
            if (l.limitless) {
                const std::optional<QString> alias = onlyRelationAlias(l);
                if (!alias)
                    throw refuse();
                // OFFSET 0 keeps SQLite from merging the subquery into the query, which would take the
                // rows after the sort.
                const std::vector<Token> close = tokenize(QStringLiteral(" OFFSET 0) ") + *alias + QLatin1Char(' '));
                limit.insert(limit.end(), close.begin(), close.end());
                m_edits.push_back({l.fromAt + 1, l.fromAt + 1, tokenize(QStringLiteral(" (SELECT * FROM"))});
                m_edits.push_back({l.whereEnd == npos ? at : l.whereEnd, l.whereEnd == npos ? at : l.whereEnd, limit});
            } else {
                m_edits.push_back({at, at, limit});
            }
            m_edits.push_back({b, e, tokenize(QStringLiteral("1 = 1"))});
        }
        m_levels.pop_back();
    }

    /// <= n: n rows; < n: the rows before n; = n: one row when n is 1, none otherwise; a null bound lets
    /// no row through. (PostgreSQL: COALESCE and GREATEST; its CAST rounds, so the bound is cut with
    /// FLOOR first.)
    std::vector<Token> limitClause(const Token& op, const std::vector<Token>& bound) const
    {
        const QString open = QLatin1String(m_postgres ? " LIMIT COALESCE(GREATEST(CAST(FLOOR(("
                                                      : " LIMIT IFNULL(max(CAST((");
        const QString shut = QLatin1String(m_postgres ? ")) AS INTEGER)" : ") AS INTEGER)");
        QString head, tail;
        if (op.op("<=")) {
            head = open;
            tail = shut + QStringLiteral(", 0), 0)");
        } else if (op.op("<")) {
            head = open;
            tail = shut + QLatin1String(m_postgres ? " - (CASE WHEN CAST(FLOOR((" : " - (CAST((");
        } else {
            head = QStringLiteral(" LIMIT CASE WHEN (");
            tail = QStringLiteral(") = 1 THEN 1 ELSE 0 END");
        }
        std::vector<Token> limit = tokenize(head);
        const auto append = [&limit](const std::vector<Token>& more) {
            limit.insert(limit.end(), more.begin(), more.end());
        };
        append(bound);
        append(tokenize(tail));
        if (op.op("<")) {
            append(bound);
            append(tokenize(shut + QStringLiteral(" = (")));
            append(bound);
            append(tokenize(QLatin1String(m_postgres ? ") THEN 1 ELSE 0 END), 0), 0)" : ")), 0), 0)")));
        }
        return limit;
    }

    void applyEdits()
    {
        std::stable_sort(m_edits.begin(), m_edits.end(),
                         [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
        // An edit inside the span another replaces (a ROWNUM inside the bound of a ROWNUM condition) would
        // be copied unedited into the LIMIT and then cut at the wrong tokens: refused.
        for (size_t k = 1; k < m_edits.size(); ++k)
            if (m_edits[k - 1].begin < m_edits[k].end)
                throw refuse();
        for (const Edit& e : m_edits)
            replaceTokens(m_t, e.begin, e.end, e.tokens, m_to);
    }

    std::vector<Token>& m_t;
    const size_t m_from;
    size_t& m_to;
    const bool m_postgres;
    std::vector<Level> m_levels;
    std::vector<Edit> m_edits;
};

/// Oracle numbers a query's rows as its WHERE clause lets them through; a top-level condition
/// ROWNUM <= n, ROWNUM < n or ROWNUM = n of a query becomes that query's LIMIT. A level that sorts,
/// groups, aggregates or joins queries would number its rows before that work, which LIMIT cannot
/// say: it is refused, as is ROWNUM anywhere else.
std::vector<Token> withRownumLimits(std::vector<Token> t, size_t from, size_t& to, bool postgres)
{
    bool any = false;
    for (size_t i = from; i < to && !any; ++i)
        any = t[i].is("ROWNUM");
    if (any)
        RownumLimits(t, from, to, postgres).run();
    return t;
}

/// Oracle turns a date given to UPPER or LOWER, or to TO_CHAR without a mask, into text in the session's
/// date format; here a date is a day count, so the argument is wrapped in ORA_DATE_TEXT when it is a
/// date: by its form (SYSDATE, TO_DATE, a date plus days...) or as a column that is DATE in a table or
/// view the statement reads (and no other column of the same name there is not). ROUND of a date
/// (ROUND(d), ROUND(d, 'MM')) is ORA_ROUND_DATE: ROUND of a number stays the engine's own.
std::vector<Token> withDateTexts(std::vector<Token> t, size_t from, size_t& to, const DialectCatalog& cat)
{
    struct Call {
        size_t name, open, close;
        std::vector<std::pair<size_t, size_t>> args;
    };
    std::vector<Call> calls;   // UPPER, LOWER, TO_CHAR and ROUND
    for (size_t i = from; i < to; ++i) {
        const size_t open = callOpen(t, i, from, to, {"UPPER", "LOWER", "TO_CHAR", "ROUND"});
        const size_t close = open < to ? matchingClose(t, open, to) : to;
        if (close < to)
            calls.push_back({i, open, close, splitOutsideParentheses(t, ",", open + 1, close)});
    }
    if (calls.empty())
        return t;
    const QStringList relations = relationsRead(t, from, to, cat);
    const ColumnKind columns = [&](size_t b, size_t e) {
        const QSet<char> kinds = columnKindsOf(t, b, e, relations, cat);
        return kinds.contains('D') ? 'D' : '?';
    };
    const auto isDate = [&](size_t b, size_t e) { return expressionKind(t, b, e, &columns) == 'D'; };
    std::vector<std::pair<size_t, size_t>> wraps;
    for (const Call& c : calls) {
        if (t[c.name].is("ROUND")) {
            const size_t unit = c.args.size() == 2 ? skipBlank(t, c.args[1].first) : to;
            if ((unit < to && t[unit].type == Tok::String)
                || (c.args.size() <= 2 && isDate(c.args[0].first, c.args[0].second)))
                t[c.name].text = QStringLiteral("ORA_ROUND_DATE");
        } else if (c.args.size() == 1 && isDate(c.open + 1, c.close)) {
            wraps.push_back({c.open + 1, c.close});
        }
    }
    std::sort(wraps.begin(), wraps.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    for (const auto& [b, e] : wraps)
        wrapInCall(t, b, e, QStringLiteral("ORA_DATE_TEXT"), to);
    return t;
}

/// DATE 'YYYY-MM-DD' and TIMESTAMP 'YYYY-MM-DD HH24:MI:SS' are TO_DATE of their text with that mask.
std::vector<Token> withDateLiterals(std::vector<Token> t, size_t from, size_t& to)
{
    for (size_t i = from; i < to; ++i) {
        if (!(t[i].is("DATE") || t[i].is("TIMESTAMP")) || (i > from && t[i - 1].op(".")))
            continue;
        const size_t text = skipBlank(t, i + 1);
        if (text >= to || t[text].type != Tok::String)
            continue;
        const bool date = t[i].is("DATE");
        std::vector<Token> call = tokenize(
            QStringLiteral("TO_DATE(%1, '%2')")
                .arg(t[text].text, QLatin1String(date ? "YYYY-MM-DD" : "YYYY-MM-DD HH24:MI:SS")));
        replaceTokens(t, i, text + 1, call, to);
        i += call.size() - 1;
    }
    return t;
}

/// TRIM([LEADING | TRAILING | BOTH] [c] FROM text): LTRIM, RTRIM or TRIM of the text by c (a blank when
/// not given), as both engines write it. c is one character (ORA-30001).
std::vector<Token> withTrimFrom(std::vector<Token> t, size_t from, size_t& to, bool postgres)
{
    for (size_t i = from; i < to; ++i) {
        const size_t open = callOpen(t, i, from, to, {"TRIM"});
        if (open >= to)
            continue;
        const size_t close = matchingClose(t, open, to);
        const size_t fromAt = keywordOutsideParentheses(t, "FROM", open + 1, close);
        if (close >= to || fromAt >= close)
            continue;   // not closed: the engine tells what is missing
        size_t setFrom = skipBlank(t, open + 1);
        QString function = QLatin1String(postgres ? "BTRIM" : "TRIM");
        if (t[setFrom].is("LEADING") || t[setFrom].is("TRAILING") || t[setFrom].is("BOTH")) {
            if (t[setFrom].is("LEADING"))
                function = QStringLiteral("LTRIM");
            else if (t[setFrom].is("TRAILING"))
                function = QStringLiteral("RTRIM");
            setFrom = skipBlank(t, setFrom + 1);
        }
        std::vector<Token> set(t.begin() + long(setFrom), t.begin() + long(fromAt));
        while (!set.empty() && (set.back().type == Tok::Space || set.back().type == Tok::Comment))
            set.pop_back();
        if (set.empty())
            set = tokenize(QStringLiteral("' '"));
        else if (set.size() == 1 && set[0].type == Tok::String
                 && set[0].text.mid(1, set[0].text.size() - 2).replace(QLatin1String("''"), QLatin1String("'")).size()
                     != 1)
            throw SqlError::oracle(30001, QStringLiteral("trim set should have only one character"));
        std::vector<Token> call = tokenize(function + QLatin1Char('('));
        call.insert(call.end(), t.begin() + long(fromAt) + 1, t.begin() + long(close));
        call.push_back(Token{Tok::Op, QStringLiteral(",")});
        call.insert(call.end(), set.begin(), set.end());
        call.push_back(Token{Tok::Op, QStringLiteral(")")});
        replaceTokens(t, i, close + 1, call, to);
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
        const size_t open = callOpen(t, i, from, to, {"NVL"});
        if (open >= to)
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
    for (const Wrap& w : wraps)
        wrapInCall(t, w.begin, w.end, QString::fromLatin1(w.function), to);
    return t;
}

/// Oracle's LISTAGG(value, separator) WITHIN GROUP (ORDER BY ...): SQLite's group_concat (which joins
/// in the order the rows come), PostgreSQL's string_agg with the order inside its call.
std::vector<Token> withListagg(std::vector<Token> t, size_t from, size_t& to, bool postgres)
{
    for (size_t i = from; i < to; ++i) {
        const size_t open = callOpen(t, i, from, to, {"LISTAGG"});
        if (open >= to)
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

}   // namespace

QString translatePlain(std::vector<Token> t, size_t from, size_t to, Translator& tr)
{
    const size_t first = skipBlank(t, from);
    t = withDeleteFrom(std::move(t), first, to);
    t = withDateLiterals(std::move(t), from, to);
    t = withTrimFrom(std::move(t), from, to, tr.catalog().postgres);
    t = withRownumLimits(std::move(t), from, to, tr.catalog().postgres);
    t = withDateTexts(std::move(t), from, to, tr.catalog());
    t = withNvlConversions(std::move(t), from, to, tr.catalog());
    t = withListagg(std::move(t), from, to, tr.catalog().postgres);
    if (tr.catalog().postgres)
        t = withDerivedTableNames(std::move(t), from, to);
    return tr.translate(t, from, to);
}

}   // namespace vorta::db::dialect
