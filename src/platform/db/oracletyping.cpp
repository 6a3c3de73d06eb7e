/*
 * Tells from the tokens alone what kind of value an expression or a query column gives: 'N' for a
 * number, 'D' for a date, 'T' for a text and '?' when undecided. expressionKind picks a helper by
 * the form of the expression, and the helpers come back to it for branches, terms and arguments.
 * queryColumnKinds does this for each item of a select list and is itself used for subqueries.
 * What a column holds is asked through an optional callback handed down all the way; without one a
 * column is '?'. Token ranges are half-open throughout.
 */
#include "oracletyping.h"

namespace vorta::db::dialect {

QStringList relationsRead(const std::vector<Token>& t, size_t from, size_t to, const DialectCatalog& cat)
{
    QStringList relations;
    for (size_t i = from; i + 2 < to; ++i) {
        // The token before must not be a dot: S.ORDERS.ID offers S.ORDERS but not ORDERS.ID. Pairs
        // such as alias.column match too and are dropped when the catalog knows no such relation.
        if (t[i].type == Tok::Ident && t[i + 1].op(".") && t[i + 2].type == Tok::Ident
            && (i == from || !t[i - 1].op("."))) {
            const QString rel = t[i].text.toUpper() + QLatin1Char('.') + t[i + 2].text.toUpper();
            if (cat.isRelation && cat.isRelation(rel) && !relations.contains(rel))
                relations << rel;
        }
    }
    return relations;
}

// Looks the name up in every relation given, so the set holds two kinds when two relations use it
// differently. Whatever stands before the column's own name is not used to choose among them.
QSet<char> columnKindsOf(const std::vector<Token>& t, size_t b, size_t e, const QStringList& relations,
                         const DialectCatalog& cat)
{
    b = skipBlank(t, b);
    size_t last = b;
    while (last + 2 < e && t[last + 1].op(".") && (t[last + 2].type == Tok::Ident || t[last + 2].type == Tok::Quoted))
        last += 2;
    // The range must hold one name and nothing else but blanks and comments. The empty range is
    // tested first, since t[last] may not exist then.
    if (b >= e || skipBlank(t, last + 1) < e || (t[last].type != Tok::Ident && t[last].type != Tok::Quoted)
        || !cat.columnKind)
        return {};
    const QString column = partName(t[last]).toUpper();
    QSet<char> kinds;
    // A kind of 0 adds nothing, so a relation that gives none does not blur the answer of the
    // others.
    for (const QString& rel : relations)
        if (const char k = cat.columnKind(rel, column))
            kinds.insert(k);
    return kinds;
}

namespace {

/// CASE ... END: the kind of the first branch whose form decides.
char caseKind(const std::vector<Token>& t, size_t b, size_t e, const ColumnKind* columns)
{
    // branch is the start of the open THEN or ELSE result, or e when there is none. cases counts
    // the nesting, so that the WHEN, THEN and ELSE of an inner CASE are passed over as part of the
    // outer branch.
    int cases = 0;
    size_t branch = e;
    for (size_t i = b; i < e; ++i) {
        const Token& x = t[i];
        if (x.is("CASE")) {
            ++cases;
        } else if (x.is("END") || ((x.is("WHEN") || x.is("ELSE") || x.is("THEN")) && cases == 1)) {
            if (branch < e && cases == 1) {
                // The keyword that ends a branch also triggers its evaluation. In CASE WHEN a THEN
                // NULL ELSE 5 END the first branch gives '?', the search goes on, and the 5 makes
                // it 'N'.
                const char k = expressionKind(t, branch, i, columns);
                if (k != '?')
                    return k;
                branch = e;
            }
            // The count goes down at END only, and reaching 0 closes the outer CASE.
            if (x.is("END") && --cases == 0)
                break;
            if (cases == 1 && (x.is("THEN") || x.is("ELSE")))
                branch = i + 1;
        }
    }
    return '?';
}

/// The kind an operator outside parentheses gives the whole expression: 'T' for ||, 'N' for arithmetic
/// behind an operand, 'D' for a date plus or minus days (a date less a date is days); 0 when there is none.
char operatorKind(const std::vector<Token>& t, size_t b, size_t e, const ColumnKind* columns)
{
    // prevSolid is e until a first token has been seen, so an operator at the very start is taken
    // as a sign.
    int depth = 0;
    size_t prevSolid = e;
    bool arithmetic = false, product = false;
    std::vector<std::pair<size_t, size_t>> terms;   // the operands of + and - outside parentheses
    std::vector<bool> minus;   // whether each term after the first is subtracted
    size_t termStart = b;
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
            // An operator is arithmetic only behind something that can be an operand. Behind WHEN,
            // THEN, ELSE, CASE, AND or OR, a - or + is the sign of what follows.
            const Token& p = t[prevSolid];
            if (p.type == Tok::Number || p.type == Tok::String || p.type == Tok::Quoted || p.type == Tok::Param
                || p.op(")")
                || (p.type == Tok::Ident && !p.is("WHEN") && !p.is("THEN") && !p.is("ELSE") && !p.is("CASE")
                    && !p.is("AND") && !p.is("OR"))) {
                arithmetic = true;
                if (x.op("*") || x.op("/")) {
                    product = true;
                } else {
                    // a + b - c is split into the terms a, b and c with minus holding false and
                    // true: minus[k - 1] belongs to terms[k].
                    terms.push_back({termStart, i});
                    minus.push_back(x.op("-"));
                    termStart = i + 1;
                }
            }
        }
        prevSolid = i;
    }
    // 0 rather than '?' tells expressionKind that no operator decides, so it goes on to judge by
    // the first token.
    if (!arithmetic)
        return 0;
    // A product anywhere outside parentheses settles it as a number without a look at the terms.
    if (product || terms.empty())
        return 'N';
    terms.push_back({termStart, e});
    // A date plus or minus days is a date; a date less a date is a count of days.
    char kind = expressionKind(t, terms[0].first, terms[0].second, columns);
    // Folds the terms from left to right. SYSDATE - 1 stays 'D', 1 + SYSDATE becomes 'D' at the
    // second term, and SYSDATE - SYSDATE + 1 goes from 'D' to 'N' and stays there.
    for (size_t k = 1; k < terms.size(); ++k) {
        const char next = expressionKind(t, terms[k].first, terms[k].second, columns);
        if (kind == 'D')
            kind = next == 'D' && minus[k - 1] ? 'N' : next == 'N' ? 'D' : '?';
        else if (next == 'D')
            kind = minus[k - 1] ? 'N' : 'D';
        else
            kind = 'N';
    }
    // Arithmetic has been found by now, so an undecided sum is reported as a number and '?' never
    // leaves here.
    return kind == '?' ? 'N' : kind;
}

/// A parenthesized expression or scalar subquery whose '(' is at open.
char parenthesizedKind(const std::vector<Token>& t, size_t open, size_t e, const ColumnKind* columns)
{
    // Without a closing parenthesis this is e, which keeps the range within the expression.
    const size_t close = matchingClose(t, open, e);
    const size_t inner = skipBlank(t, open + 1);
    if (inner < close && t[inner].is("SELECT")) {
        const QByteArray kinds = queryColumnKinds(t, inner, close, columns);
        // A scalar subquery has one column; with several, or with columns that could not be told,
        // there is no single kind to give.
        return kinds.size() == 1 ? kinds[0] : '?';
    }
    return expressionKind(t, open + 1, close, columns);
}

/// A call of the function name whose '(' is at open: by the function, or by the argument whose type
/// it gives.
char callKind(const std::vector<Token>& t, const QString& name, size_t open, size_t e, const ColumnKind* columns)
{
    static const QStringList numbers = {
        QStringLiteral("COUNT"),          QStringLiteral("SUM"),   QStringLiteral("AVG"),
        QStringLiteral("LENGTH"),         QStringLiteral("INSTR"), QStringLiteral("TO_NUMBER"),
        QStringLiteral("REMAINDER"),      QStringLiteral("ABS"),   QStringLiteral("MOD"),
        QStringLiteral("SIGN"),           QStringLiteral("FLOOR"), QStringLiteral("CEIL"),
        QStringLiteral("MONTHS_BETWEEN"),
    };
    static const QStringList dates = {QStringLiteral("TO_DATE"), QStringLiteral("ADD_MONTHS"),
                                      QStringLiteral("LAST_DAY"), QStringLiteral("NEXT_DAY"),
                                      QStringLiteral("ORA_ROUND_DATE")};
    static const QStringList texts = {
        QStringLiteral("UPPER"), QStringLiteral("LOWER"),   QStringLiteral("SUBSTR"),  QStringLiteral("LPAD"),
        QStringLiteral("RPAD"),  QStringLiteral("TO_CHAR"), QStringLiteral("REPLACE"), QStringLiteral("TRIM"),
        QStringLiteral("LTRIM"), QStringLiteral("RTRIM"),   QStringLiteral("INITCAP"), QStringLiteral("LISTAGG"),
    };
    // name must be in upper case, as these lists are compared exactly; nameKind sees to that.
    if (numbers.contains(name))
        return 'N';
    if (dates.contains(name))
        return 'D';
    if (texts.contains(name))
        return 'T';
    const auto args = splitOutsideParentheses(t, ",", open + 1, matchingClose(t, open, e));
    if (name == QLatin1String("TRUNC") || name == QLatin1String("ROUND")) {
        // of a date (or with a date's unit) a date, of a number a number
        const size_t unit = args.size() > 1 ? skipBlank(t, args[1].first) : e;
        // A text as second argument can only be a date's unit, as in TRUNC(x, 'MM'), so x need not
        // be known. In TRUNC(SYSDATE) the first argument decides, and ROUND(x, 2) with an unknown
        // x is a number.
        const bool date = (unit < e && t[unit].type == Tok::String)
            || (!args.empty() && expressionKind(t, args[0].first, args[0].second, columns) == 'D');
        return date ? 'D' : 'N';
    }
    // These give the type of their first possible result (Oracle converts the others to it).
    size_t result = args.size();
    // result is the position of the deciding argument and starts out of range, so another function
    // ends as '?'. DECODE(x, 1, 'a', 'b') looks at position 2, the 'a', and gives 'T'; NVL2(a, b,
    // c) looks at b.
    if (name == QLatin1String("NVL") || name == QLatin1String("COALESCE") || name == QLatin1String("MIN")
        || name == QLatin1String("MAX") || name == QLatin1String("GREATEST") || name == QLatin1String("LEAST"))
        result = 0;
    else if (name == QLatin1String("NVL2"))
        result = 1;
    else if (name == QLatin1String("DECODE"))
        result = 2;
    return result < args.size() ? expressionKind(t, args[result].first, args[result].second, columns) : '?';
}

/// A name, a dotted name or a call beginning at b.
char nameKind(const std::vector<Token>& t, size_t b, size_t e, const ColumnKind* columns)
{
    const Token& f = t[b];
    size_t last = b;
    // Follows a dotted name to its last part, as that part alone tells a sequence value from a
    // column.
    while (last + 2 < e && t[last + 1].op(".") && t[last + 2].type == Tok::Ident)
        last += 2;
    if (last != b) {
        if (t[last].is("NEXTVAL") || t[last].is("CURRVAL"))
            return 'N';
        return columns ? (*columns)(b, e) : '?';
    }
    const size_t open = skipBlank(t, b + 1);
    if (open < e && t[open].type == Tok::String && (f.is("DATE") || f.is("TIMESTAMP")))
        return 'D';   // DATE 'YYYY-MM-DD'
    // Without a '(' the name is a pseudo-column or a column. The few known ones are settled first,
    // so the callback is asked only about the others.
    if (open >= e || !t[open].op("(")) {
        if (f.is("SYSDATE"))
            return 'D';
        if (f.is("USER"))
            return 'T';
        if (f.is("ROWNUM"))
            return 'N';
        return columns ? (*columns)(b, e) : '?';
    }
    return callKind(t, f.text.toUpper(), open, e, columns);
}

}   // namespace

// The order of the tests matters, because an expression is judged by its loosest operator before
// its first token: 5 || 'x' begins with a number but is a text.
char expressionKind(const std::vector<Token>& t, size_t b, size_t e, const ColumnKind* columns)
{
    b = skipBlank(t, b);
    if (b >= e)
        return '?';
    const Token& f = t[b];
    // Comes before the search for operators, which would see those inside the branches as well:
    // CASE WHEN a || b = 'x' THEN 1 END is a number, not a text.
    if (f.is("CASE"))
        return caseKind(t, b, e, columns);
    if (const char k = operatorKind(t, b, e, columns))
        return k;
    if (f.type == Tok::Number)
        return 'N';
    if (f.type == Tok::String)
        return 'T';
    // Operators between operands have been ruled out above, so this is a signed value.
    if (f.op("-") || f.op("+"))
        return 'N';
    if (f.op("("))
        return parenthesizedKind(t, b, e, columns);
    if (f.type == Tok::Quoted)
        return columns ? (*columns)(b, e) : '?';
    if (f.type != Tok::Ident)
        return '?';
    return nameKind(t, b, e, columns);
}

// Gives one letter for each column, in the order of the list. An empty result means that the
// columns cannot be told apart or counted, which is not the same as a '?' for one of them.
QByteArray queryColumnKinds(const std::vector<Token>& t, size_t selectAt, size_t to, const ColumnKind* columns)
{
    size_t listFrom = skipBlank(t, selectAt + 1);
    if (listFrom < to && (t[listFrom].is("DISTINCT") || t[listFrom].is("ALL")))
        ++listFrom;
    // Without a FROM this is to, and the list then runs to the end. The FROM of a subquery in the
    // list lies inside parentheses and is not taken.
    const size_t fromAt = keywordOutsideParentheses(t, "FROM", listFrom, to);
    QByteArray kinds;
    for (auto [b, e] : splitOutsideParentheses(t, ",", listFrom, fromAt)) {
        b = skipBlank(t, b);
        size_t lastSolid = e;
        // Finds the last token that is neither blank nor comment; lastSolid stays e when there is
        // none, and such an empty item makes the whole list unknown.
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
            // Only a bare * over a derived table can be expanded. For T.* or a plain table the
            // number of columns is unknown, and every letter after it would fall on the wrong
            // column, so the whole answer is given up.
            if (lastSolid != b || inner >= to || !t[inner].is("SELECT"))
                return {};
            const QByteArray innerKinds = queryColumnKinds(t, inner, matchingClose(t, open, to), columns);
            if (innerKinds.isEmpty())
                return {};
            // Adds as many letters as the derived table has columns, so the items behind the *
            // keep their right positions.
            kinds += innerKinds;
            continue;
        }
        // an alias: a name behind a complete expression (or behind AS)
        size_t end = e;
        // END and NULL may close an expression themselves, so they are not taken for an alias.
        if ((t[lastSolid].type == Tok::Ident || t[lastSolid].type == Tok::Quoted) && !t[lastSolid].is("END")
            && !t[lastSolid].is("NULL")) {
            size_t p = lastSolid;
            while (p > b && (t[p - 1].type == Tok::Space || t[p - 1].type == Tok::Comment))
                --p;
            if (p > b) {
                // In A + B TOTAL a name precedes TOTAL, which is thus the alias and is cut off. In
                // A + B the token before B is an operator and in T.B a dot, so nothing is cut.
                const Token& before = t[p - 1];
                if (before.is("AS"))
                    end = p - 1;
                else if (before.type == Tok::Ident || before.type == Tok::Quoted || before.type == Tok::Number
                         || before.type == Tok::String || before.op(")"))
                    end = lastSolid;
            }
        }
        kinds += expressionKind(t, b, end, columns);
    }
    return kinds;
}

QByteArray resultColumnKinds(const std::vector<Token>& t, size_t selectAt, size_t to, const DialectCatalog& cat)
{
    // Taken from the whole statement, subqueries included, since a column of the outer list may
    // come out of a derived table.
    const QStringList relations = relationsRead(t, selectAt, to, cat);
    // Only a date is told: a column of another kind is typed by its values, as before.
    const ColumnKind dates = [&](size_t b, size_t e) {
        // The relations that know the column must agree: if it is a date in one and a number in
        // another, the set has two entries and the answer is '?'.
        const QSet<char> kinds = columnKindsOf(t, b, e, relations, cat);
        return kinds.size() == 1 && kinds.contains('D') ? 'D' : '?';
    };
    // The callback lives on this stack frame and refers to the locals above, so it may be used
    // only during this call. With no relation known it is left out, as it could find nothing.
    return queryColumnKinds(t, selectAt, to, relations.isEmpty() ? nullptr : &dates);
}

}   // namespace vorta::db::dialect
