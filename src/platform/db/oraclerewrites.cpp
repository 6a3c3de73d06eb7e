#include "oraclerewrites.h"

#include "oracletyping.h"

#include <algorithm>

namespace vorta::db::dialect {

namespace {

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
/// parentheses), and the edits that make them LIMIT clauses.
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
    struct Level {
        size_t start;
        bool select = false;   // the level is a query
        bool where = false;   // its WHERE clause has begun
        bool limitless = false;   // it sorts, groups, aggregates or joins queries
        bool disjunct = false;   // its WHERE has an OR at this level
        std::vector<std::pair<size_t, size_t>> conditions;   // [begin, end) of ROWNUM conditions
    };
    struct Edit {
        size_t begin, end;
        std::vector<Token> tokens;
    };

    static SqlError refuse()
    {
        return unsupported(QStringLiteral("ROWNUM other than a condition ROWNUM <= n, ROWNUM < n or ROWNUM = n of the "
                                          "WHERE clause of a query that does not sort, group or aggregate"));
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
        } else if (tok.is("WHERE")) {
            l.where = true;
        } else if (tok.is("ORDER") || tok.is("GROUP") || tok.is("HAVING") || tok.is("DISTINCT") || tok.is("UNION")
                   || tok.is("MINUS") || tok.is("INTERSECT") || tok.is("EXCEPT")) {
            l.limitless = true;
        } else if (tok.is("OR") && l.where) {
            l.disjunct = true;
        } else if (tok.is("COUNT") || tok.is("SUM") || tok.is("AVG") || tok.is("MIN") || tok.is("MAX")) {
            const size_t next = skipBlank(m_t, i + 1);
            if (next < m_to && m_t[next].op("("))
                l.limitless = true;
        } else if (tok.is("ROWNUM")) {
            return rownumCondition(i) - 1;
        }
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
        if (!l.where || !afterWhere || !comparison || (before > m_from && m_t[before - 1].op(".")))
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

    /// The level ends at at: its ROWNUM condition becomes 1 = 1 and a LIMIT there.
    void closeLevel(size_t at)
    {
        const Level& l = m_levels.back();
        if (!l.conditions.empty()) {
            if (!l.select || l.limitless || l.disjunct || l.conditions.size() > 1)
                throw refuse();
            const auto [b, e] = l.conditions.front();
            const size_t opAt = skipBlank(m_t, b + 1);
            const std::vector<Token> bound(m_t.begin() + long(skipBlank(m_t, opAt + 1)), m_t.begin() + long(e));
            m_edits.push_back({at, at, limitClause(m_t[opAt], bound)});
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
        std::sort(m_edits.begin(), m_edits.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
        for (Edit& e : m_edits) {
            m_t.erase(m_t.begin() + long(e.begin), m_t.begin() + long(e.end));
            m_t.insert(m_t.begin() + long(e.begin), e.tokens.begin(), e.tokens.end());
            m_to = m_to - (e.end - e.begin) + e.tokens.size();
        }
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

}   // namespace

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

}   // namespace vorta::db::dialect
