/*
 * Turns the tokens of one Oracle statement into SQL text for SQLite or PostgreSQL, as the
 * catalog's postgres flag says. One pass from left to right turns tokens into pieces with a role;
 * two more passes over the pieces then rewrite divisors and ||, which need whole operands, and the
 * texts are joined. A dotted name is read as a whole and offered to a row of resolvers, of which
 * the first that knows it writes its piece. Binds and routines left to the client are collected in
 * the caller's lists, and the SQL refers to them by their position there, so text and lists are
 * only valid together.
 */
#include "oracletranslator.h"

#include <QRegularExpression>

namespace vorta::db::dialect {

Translator::Translator(const DialectCatalog& cat, QStringList& params, std::vector<ClientCall>& calls)
    : m_cat(cat),
      m_params(params),
      m_calls(calls)
{
}

QString Translator::translate(const std::vector<Token>& t, size_t from, size_t to)
{
    // Settled before the pass, because sequenceValue reads it while names are being translated.
    m_oneRow = selectsFromDualOnly(t, from, to);
    TranslationState s;
    for (size_t i = from; i < to; ++i) {
        const Token& tok = t[i];
        switch (tok.type) {
        case Tok::Space:
            s.out.push_back({Piece::Blank, tok.text});
            break;
        case Tok::Comment:
            translateComment(tok, s);
            break;
        case Tok::String:
            translateString(tok, s);
            break;
        case Tok::Number:
            s.out.push_back({Piece::Atom, tok.text});
            break;
        case Tok::Param:
            // paramIndex counts from 0 and the placeholder from 1: the first bind becomes ?1, and
            // the same name met again becomes ?1 once more, so one value serves both places.
            s.out.push_back({Piece::Atom, QStringLiteral("?%1").arg(paramIndex(tok.text) + 1)});
            break;
        case Tok::Op:
            translateOperator(tok, s);
            break;
        case Tok::Ident:
        case Tok::Quoted: {
            // A name may take several tokens, and a call left to the client its arguments too; i
            // moves to the last one used so that the loop goes on behind it.
            const size_t last = chain(t, i, to, s.out);
            // Only a REPLACE standing alone arms the flag, as a dotted name ends behind i. Blanks
            // leave it set until the '(' comes, and another name clears it.
            s.replaceOpens = last == i && tok.is("REPLACE");
            i = last;
            break;
        }
        case Tok::End:
            break;
        }
    }
    // Divisors come before ||: rewriteConcat folds its operands into a single text, and the
    // division in (a/b) || c could no longer be found as a piece afterwards.
    if (!m_cat.postgres)
        wrapDivisors(s.out);
    rewriteConcat(s.out);
    QString sql;
    for (const Piece& p : s.out)
        sql += p.text;
    return sql;
}

void Translator::translateComment(const Token& tok, TranslationState& s) const
{
    // Keep block comments (statement markers); a line comment becomes a block comment so that joining
    // lines never swallows SQL behind it.
    if (tok.text.startsWith(QLatin1String("--")))
        s.out.push_back({Piece::Blank,
                         QStringLiteral("/*") + tok.text.mid(2).replace(QLatin1String("*/"), QLatin1String("* /"))
                             + QStringLiteral("*/")});
    else
        s.out.push_back({Piece::Blank, tok.text});
}

void Translator::translateString(const Token& tok, TranslationState& s) const
{
    // REPLACE keeps its '' arguments (they mean "remove"), and its two-argument form gets the empty
    // replacement, so the text matches the server's expression indexes on replace(col, ' ', '').
    const bool replaceArg = !s.replaces.empty() && s.replaces.back().depth == s.depth;
    // Equal depth means a direct argument of REPLACE. In REPLACE(a, NVL(b, '')) the '' stands at
    // depth 2 while REPLACE was noted at depth 1, so it becomes NULL.
    s.out.push_back({Piece::Atom, tok.text == QLatin1String("''") && !replaceArg ? QStringLiteral("NULL") : tok.text});
}

// Keeps the parenthesis depth and the open REPLACE calls up to date while it gives each operator
// its role. The roles matter later: operandStart and operandEnd match Open with Close, and
// rewriteConcat looks for Concat.
void Translator::translateOperator(const Token& tok, TranslationState& s) const
{
    if (tok.text == QLatin1String("||"))
        s.out.push_back({Piece::Concat, tok.text});
    else if (tok.text == QLatin1String("(")) {
        // Raised before the REPLACE call is noted, so that the noted depth is that of the tokens
        // inside its parentheses.
        ++s.depth;
        if (s.replaceOpens)
            s.replaces.push_back({s.depth, 0});
        s.replaceOpens = false;
        s.out.push_back({Piece::Open, tok.text});
    } else if (tok.text == QLatin1String(")")) {
        // Compared before the depth is lowered, as the call was noted with its inner depth; the
        // other order would close the wrong call.
        if (!s.replaces.empty() && s.replaces.back().depth == s.depth) {
            // One comma means two arguments. REPLACE(SUBSTR(a, 1, 2), 'x') counts 1, because the
            // commas of SUBSTR lie a level deeper, and gets its third argument here, just before
            // the ')'.
            if (s.replaces.back().commas == 1)
                s.out.push_back({Piece::Other, QStringLiteral(", ''")});
            s.replaces.pop_back();
        }
        --s.depth;
        s.out.push_back({Piece::Close, tok.text});
    } else if (tok.text == QLatin1String(",")) {
        if (!s.replaces.empty() && s.replaces.back().depth == s.depth)
            ++s.replaces.back().commas;
        s.out.push_back({Piece::Other, tok.text});
    } else if (tok.text == QLatin1String(";"))
        throw SqlError::oracle(911, QStringLiteral("invalid character"));
    else if (tok.text == QLatin1String("/"))
        // Oracle divides exactly: two integers give a fraction (7/2 is 3.5), not SQLite's quotient.
        s.out.push_back({Piece::Other, QStringLiteral("*1.0/")});
    else if (tok.text == QLatin1String(":=") || tok.text == QLatin1String("=>"))
        throw unsupported(QStringLiteral("the operator %1 in a SQL statement").arg(tok.text));
    else
        s.out.push_back({Piece::Other, tok.text});
}

// Tries the meanings of a name from the most specific to the least. A resolver that returns false
// has written nothing, so the next one starts from the same output; plainName takes whatever is
// left.
size_t Translator::chain(const std::vector<Token>& t, size_t i, size_t to, std::vector<Piece>& out)
{
    const Chain c = readChain(t, i, to, out);
    if (sequenceValue(c, out))
        return c.last;
    // Moves beyond the name only when clientCall has used up the argument list too. Otherwise the
    // '(' and the arguments go through translate's loop as usual.
    size_t end = c.last;
    if (routineOrPseudoColumn(t, to, c, out, end))
        return end;
    if (!schemaObject(c, out))
        plainName(c, out);
    return c.last;
}

// Reads the longest name joined by dots without blanks and notes what stands around it, so that
// the resolvers need not look at the tokens again. The parts point into t, so a Chain must not
// outlive that vector.
Translator::Chain Translator::readChain(const std::vector<Token>& t, size_t i, size_t to,
                                        const std::vector<Piece>& out) const
{
    Chain c;
    c.first = i;
    c.parts.push_back(&t[i]);
    c.last = i;
    // Both the dot and the token behind it must lie before to. A dot followed by anything but a
    // name or * is not taken, and translate handles it as an operator.
    while (c.last + 2 < to && t[c.last + 1].op(".")) {
        const Token& next = t[c.last + 2];
        if (next.type == Tok::Ident || next.type == Tok::Quoted) {
            c.parts.push_back(&next);
            c.last += 2;
        } else if (next.op("*")) {
            c.star = true;
            c.last += 2;
            break;
        } else {
            break;
        }
    }
    const size_t after = skipBlank(t, c.last + 1);
    c.callFollows = after < to && t[after].op("(");
    // Looks at the very last piece written, so a dot counts only when no blank or comment stands
    // between it and the name.
    c.prevIsDot = !out.empty() && out.back().text == QLatin1String(".");
    for (const Token* p : c.parts)
        c.names << partName(*p);
    c.upperLast = c.names.last().toUpper();

    // Finds the token before the name, past blanks and comments, to tell an alias from a
    // reference.
    size_t before = i;
    while (before > 0 && (t[before - 1].type == Tok::Space || t[before - 1].type == Tok::Comment))
        --before;
    const Token* prev = before > 0 ? &t[before - 1] : nullptr;
    // Behind a finished expression or AS a name is an alias: in CASE ... END "DATA" it names the
    // result column. Behind another keyword, as in WHERE "DATA", or behind an operator or comma it
    // refers to something. AS, END and NULL are keywords too and so are let through by name.
    c.aliasPosition = prev
        && ((prev->type == Tok::Ident
             && (!isKeyword(prev->upper()) || prev->is("AS") || prev->is("END") || prev->is("NULL")))
            || prev->type == Tok::Quoted || prev->type == Tok::Number || prev->type == Tok::String
            || prev->type == Tok::Param || prev->op(")"));
    return c;
}

QString Translator::quotedName(const Token& p, bool reference) const
{
    static const QRegularExpression oracleCase(QStringLiteral("^\"[A-Z][A-Z0-9_$#]*\"$"));
    // Only a name wholly in Oracle's unquoted form is lowered: "DATA" becomes "data", while "Data"
    // and "MY COL" keep their spelling. The quotes stay in both cases.
    if (m_cat.postgres && reference && oracleCase.match(p.text).hasMatch())
        return p.text.toLower();
    return p.text;
}

// Quoted parts are taken from the token, which still has its quotes, and the others from names in
// upper case. A part behind a dot cannot be an alias, so it is always treated as a reference.
QString Translator::quotedParts(const Chain& c, int from) const
{
    QString s;
    for (int k = from; k < c.names.size(); ++k) {
        s += QLatin1Char('.');
        s += c.parts[k]->type == Tok::Quoted ? quotedName(*c.parts[k], true) : c.names[k];
    }
    return s;
}

bool Translator::sequenceValue(const Chain& c, std::vector<Piece>& out)
{
    // upperLast is in upper case for a quoted name as well, so the type is checked too: a column
    // written "NEXTVAL" in quotes is not a sequence value. A lone NEXTVAL has no sequence before
    // it and stays a plain name.
    if (c.star || c.names.size() < 2 || c.parts.back()->type != Tok::Ident
        || (c.upperLast != QLatin1String("NEXTVAL") && c.upperLast != QLatin1String("CURRVAL")))
        return false;
    const QString seq = QStringList(c.names.mid(0, c.names.size() - 1)).join(QLatin1Char('.')).toUpper();
    // NEXTVAL in a statement that may yield several rows needs a new value for each row, so it is
    // left to the function call below.
    if (m_cat.postgres && (m_oneRow || c.upperLast == QLatin1String("CURRVAL"))) {
        // A statement that makes one row (SELECT ... FROM DUAL, INSERT ... VALUES): one value, taken by
        // the client from the values it reserves a block at a time, with no round trip of its own.
        // CURRVAL is the session's last value, the same for every row.
        ClientCall call;
        call.routine = QStringLiteral("ORA$") + c.upperLast;
        ClientCall::Arg name;
        name.literal = seq;
        call.args.push_back(name);
        // The number is the position the call is about to get in m_calls, so the text must be
        // built before the push: with two calls already there it is ?@2@.
        out.push_back({Piece::Atom, QStringLiteral("?@%1@").arg(m_calls.size())});
        m_calls.push_back(std::move(call));
        return true;
    }
    // S.SEQ.NEXTVAL becomes vorta_ora.ora_nextval('S.SEQ') on PostgreSQL and ORA_NEXTVAL('S.SEQ')
    // on SQLite.
    out.push_back({Piece::Atom,
                   QString::fromLatin1(m_cat.postgres ? "vorta_ora.ora_%1('%2')" : "ORA_%1('%2')")
                       .arg(m_cat.postgres ? c.upperLast.toLower() : c.upperLast, seq)});
    return true;
}

// Registered routines need a dotted name, while built-ins and pseudo-columns must be a single
// unquoted one, so the two groups cannot collide. end is changed only when tokens behind the name
// have been used.
bool Translator::routineOrPseudoColumn(const std::vector<Token>& t, size_t to, const Chain& c, std::vector<Piece>& out,
                                       size_t& end)
{
    if (c.star)
        return false;
    const QString full = c.names.join(QLatin1Char('.')).toUpper();
    if (c.names.size() >= 2 && m_cat.isFunction && m_cat.isFunction(full)) {
        if (m_cat.postgres) {
            const bool onServer = m_cat.isServerFunction && m_cat.isServerFunction(full);
            // A 0 means that the call was not taken. It cannot be mistaken for a real end, since a
            // name of at least two parts never ends at index 0.
            if (const size_t callEnd = onServer ? 0 : clientCall(t, c.last, to, full, out)) {
                end = callEnd;
                return true;
            }
            // Oracle lets a routine without arguments be called without parentheses, so "()" is
            // added then, and the result is a complete operand. With a '(' to come the name is
            // only a Word, which operandStart and operandEnd join with its parentheses.
            out.push_back({c.callFollows ? Piece::Word : Piece::Atom,
                           serverFunctionName(full) + (c.callFollows ? QString() : QStringLiteral("()"))});
            return true;
        }
        if (c.callFollows)
            out.push_back({Piece::Word, nativeFunctionName(full)});
        else
            out.push_back({Piece::Atom, nativeFunctionName(full) + QStringLiteral("()")});
        return true;
    }
    // A name behind a dot belongs to something before it, so it is neither a built-in nor a
    // pseudo-column.
    const bool single = c.names.size() == 1 && c.parts[0]->type == Tok::Ident && !c.prevIsDot;
    if (m_cat.postgres && single && c.callFollows
        && (isOracleBuiltin(c.upperLast) || c.upperLast == QLatin1String("ORA_DATE_TEXT"))) {
        out.push_back({Piece::Word, QStringLiteral("vorta_ora.") + c.upperLast.toLower()});
        return true;
    }
    return single && !c.callFollows && pseudoColumn(c, out);
}

// Expects a single unquoted name with no '(' behind it, as its caller has checked. The values
// become Atoms, so they can stand beside || as they are.
bool Translator::pseudoColumn(const Chain& c, std::vector<Piece>& out) const
{
    if (c.upperLast == QLatin1String("SYSDATE")) {
        out.push_back({Piece::Atom, QString::fromLatin1(m_cat.postgres ? "vorta_ora.ora_sysdate()" : "ORA_SYSDATE()")});
        return true;
    }
    if (c.upperLast == QLatin1String("USER")) {
        out.push_back({Piece::Atom, QString::fromLatin1(m_cat.postgres ? "vorta_ora.ora_user()" : "ORA_USER()")});
        return true;
    }
    // On SQLite the name is not matched here and goes through plainName unchanged.
    if (m_cat.postgres && c.upperLast == QLatin1String("ROWID")) {
        // The row's address as a text, under the pseudo-column's own name.
        out.push_back({Piece::Atom, QStringLiteral("vorta_ora.rowid(ctid)")});
        return true;
    }
    // A set operator is no operand, hence a Word. EXCEPT is also among the keywords, so
    // operandStart does not take it for a function name when a parenthesis follows.
    if (c.upperLast == QLatin1String("MINUS")) {
        out.push_back({Piece::Word, QStringLiteral("EXCEPT")});
        return true;
    }
    return false;
}

bool Translator::schemaObject(const Chain& c, std::vector<Piece>& out) const
{
    const QStringList& names = c.names;
    const QString relName = names.size() >= 2 ? (names[0] + QLatin1Char('.') + names[1]).toUpper() : QString();
    // A relation is known by the first two parts, a routine by all of them. S.ORDERS.ID is
    // therefore found as the relation S.ORDERS with a column behind it.
    const bool knownObject = names.size() >= 2
        && ((m_cat.isRelation && m_cat.isRelation(relName))
            || (c.callFollows && m_cat.isFunction && m_cat.isFunction(names.join(QLatin1Char('.')).toUpper())));
    // S.O names an object of schema S when it exists; otherwise it is alias.column (or fails as unknown).
    if (!knownObject || c.parts[0]->type != Tok::Ident || !m_cat.isSchema || !m_cat.isSchema(names[0].toUpper()))
        return false;
    const QString rel = relName;
    // A relation is addressed by one quoted identifier with the dot inside it: S.ORDERS.ID becomes
    // "S.ORDERS".ID, the rest being added by quotedParts from index 2 on.
    QString s = QLatin1Char('"') + rel + QLatin1Char('"');
    const bool isRel = m_cat.isRelation && m_cat.isRelation(rel);
    const auto functionName = [this](const QString& n) {
        return m_cat.postgres ? serverFunctionName(n) : nativeFunctionName(n);
    };
    if (names.size() == 2 && c.callFollows && !isRel)   // an unknown schema-level function
        s = functionName(rel);
    else if (names.size() >= 3 && c.callFollows && !isRel)
        s = functionName(names.join(QLatin1Char('.')).toUpper());
    else
        s += quotedParts(c, 2);
    if (c.star)
        s += QStringLiteral(".*");
    // In INSERT INTO S.ORDERS (ID) a '(' follows as well, but it opens a column list; a relation
    // therefore stays an Atom.
    out.push_back({c.callFollows && !isRel ? Piece::Word : Piece::Atom, s});
    return true;
}

void Translator::plainName(const Chain& c, std::vector<Piece>& out) const
{
    // The first quoted part keeps its spelling only as an alias, and a name behind a dot is never
    // one.
    QString s = c.parts[0]->type == Tok::Quoted ? quotedName(*c.parts[0], !c.aliasPosition || c.prevIsDot) : c.names[0];
    s += quotedParts(c, 1);
    if (c.star)
        s += QStringLiteral(".*");
    // NULL is a keyword that is also a value. As an Atom it can be an operand, so NULL || 'x' is
    // accepted, while a keyword such as WHERE beside || is refused as a missing expression.
    const bool keyword = c.names.size() == 1 && c.parts[0]->type == Tok::Ident && isKeyword(c.upperLast)
        && c.upperLast != QLatin1String("NULL");
    out.push_back({c.callFollows || keyword ? Piece::Word : Piece::Atom, s});
}

// Compares exactly, so w must already be in upper case. Whether a word is listed decides between
// alias and reference in readChain, between Word and Atom in plainName, and whether operandStart
// takes a word before '(' as a function name.
bool Translator::isKeyword(const QString& w)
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

void Translator::wrapDivisors(std::vector<Piece>& out)
{
    for (size_t i = 0; i < out.size(); ++i) {
        // This is the very text translateOperator writes for a division; the two must change
        // together, or divisors are no longer found.
        if (out[i].kind != Piece::Other || out[i].text != QLatin1String("*1.0/"))
            continue;
        // Blanks and comments behind the operator stay outside the wrapper. With nothing behind
        // it, operandEnd throws before the pieces are touched.
        const size_t b = nextSolid(out, i + 1);
        const size_t e = operandEnd(out, b);
        QString text = QStringLiteral("ORA_DIVISOR(");
        for (size_t j = b; j < e; ++j)
            text += out[j].text;
        text += QLatin1Char(')');
        // The divisor's pieces give way to one Atom, so 7/2 reads 7*1.0/ORA_DIVISOR(2). Only the
        // first operand is taken: in a/b*c it is b alone.
        out.erase(out.begin() + long(b), out.begin() + long(e));
        out.insert(out.begin() + long(b), Piece{Piece::Atom, text});
    }
}

// Gathers a whole run of || before writing it, so that a || b || c gets one NULLIF around three
// operands. NULLIF turns an empty result back into NULL, as Oracle has no empty text.
void Translator::rewriteConcat(std::vector<Piece>& out) const
{
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].kind != Piece::Concat)
            continue;
        // Left operand of the first ||.
        size_t l = operandStart(out, i);
        std::vector<std::pair<size_t, size_t>> operands;   // [begin, end)
        // The first operand ends right behind its last solid piece, which leaves out the blanks
        // before the ||.
        operands.push_back({l, prevSolid(out, i) + 1});
        size_t op = i;
        size_t end = 0;
        for (;;) {
            size_t rb = nextSolid(out, op + 1);
            size_t re = operandEnd(out, rb);
            operands.push_back({rb, re});
            end = re;
            // Another || behind the operand carries the run on; anything else ends it, and end
            // then marks how far the pieces are replaced.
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
            // The PostgreSQL function takes the operand alone, while SQLite's IFNULL needs the ''
            // as its second argument; the closing text below must match the one chosen here.
            text += QLatin1String(m_cat.postgres ? "vorta_ora.ifnull_text(" : "IFNULL(");
            for (size_t j = operands[k].first; j < operands[k].second; ++j)
                text += out[j].text;
            text += QLatin1String(m_cat.postgres ? ")" : ",'')");
        }
        text += QStringLiteral(",'')");
        out.erase(out.begin() + long(l), out.begin() + long(end));
        out.insert(out.begin() + long(l), Piece{Piece::Atom, text});
        // The list has become shorter, so the old i may lie beyond pieces not yet seen. The search
        // goes on right behind the new Atom.
        i = l;
    }
}

// Running out of pieces is an error here, since a || with nothing before it has no left operand.
// nextSolid instead returns out.size() and leaves the check to its callers.
size_t Translator::prevSolid(const std::vector<Piece>& out, size_t i)
{
    while (i > 0) {
        --i;
        if (out[i].kind != Piece::Blank)
            return i;
    }
    throw SqlError::oracle(936, QStringLiteral("missing expression"));
}

size_t Translator::nextSolid(const std::vector<Piece>& out, size_t i)
{
    while (i < out.size() && out[i].kind == Piece::Blank)
        ++i;
    return i;
}

// Walks back from a || to where its left operand begins: a parenthesis with the function name
// before it, a CASE ... END, or a single Atom. Anything else, such as an operator or a keyword, is
// a missing expression.
size_t Translator::operandStart(const std::vector<Piece>& out, size_t concatAt)
{
    size_t j = prevSolid(out, concatAt);
    if (out[j].kind == Piece::Close) {
        int depth = 0;
        // Starts on the ')' itself, so the depth is 1 at once. For f(a, (b)) it goes 1, 2, 1, 0
        // and stops at the '(' of f.
        for (;; --j) {
            if (out[j].kind == Piece::Close)
                ++depth;
            else if (out[j].kind == Piece::Open && --depth == 0)
                break;
            if (j == 0)
                throw SqlError::oracle(936, QStringLiteral("missing expression"));
        }
        if (j > 0) {
            // Blanks may stand between a function and its '('. In UPPER (a) || b the operand
            // starts at UPPER, but in WHERE (a) || b at the parenthesis, because WHERE is a
            // keyword.
            size_t k = j;
            while (k > 0 && out[k - 1].kind == Piece::Blank)
                --k;
            if (k > 0 && out[k - 1].kind == Piece::Word && !isKeyword(out[k - 1].text.toUpper()))
                j = k - 1;
        }
        return j;
    }
    if (out[j].kind == Piece::Word && out[j].text.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0) {
        // Counts END up and CASE down while going back, so that a CASE nested in a branch does not
        // end the search early.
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

// The counterpart of operandStart: returns the index just behind the operand that begins at j,
// which must be a solid piece or out.size(). Unlike the left side, it also takes leading signs.
size_t Translator::operandEnd(const std::vector<Piece>& out, size_t j)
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
        // A word begins an operand only as the name of a call. j moves to its '(' and the
        // parenthesis case below finds the end; the caller still holds the start, so the name
        // stays part of the operand.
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
        // j is now behind the last sign, so this goes one level deeper at most. In 'a' || -1 the
        // operand covers both the sign and the number.
        return operandEnd(out, j);
    }
    if (out[j].kind != Piece::Atom)
        throw SqlError::oracle(936, QStringLiteral("missing expression"));
    return j + 1;
}

// Reads values and commas in turn, with expectValue telling which is due. args must be empty on
// entry, as the check at the end relies on it. Binds seen before a refusal stay in the parameter
// list.
size_t Translator::constantArgs(const std::vector<Token>& t, size_t open, size_t to, std::vector<ClientCall::Arg>& args)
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
        // A bind behind a minus is refused, because its value is not known here and the sign could
        // not be applied. The arguments (-5, 'it''s') give the number -5 and the text it's.
        if (expectValue && (a.type == Tok::Number || a.type == Tok::String || (a.type == Tok::Param && !negative))) {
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
    // An empty list ends with a value still expected and no argument, which is fine; f(1,) also
    // expects one but has an argument, so it is refused, as is a list not closed before to.
    if (j >= to || expectValue != args.empty())
        return 0;
    return j;
}

size_t Translator::clientCall(const std::vector<Token>& t, size_t nameEnd, size_t to, const QString& routine,
                              std::vector<Piece>& out)
{
    ClientCall call;
    call.routine = routine;
    size_t last = nameEnd;
    const size_t open = skipBlank(t, nameEnd + 1);
    if (open < to && t[open].op("(")) {
        last = constantArgs(t, open, to, call.args);
        // Nothing has been written so far, so the caller can still turn the call into a server
        // function. Binds already numbered keep their numbers when translate meets them again.
        if (!last)
            return 0;
    }
    out.push_back({Piece::Atom, QStringLiteral("?@%1@").arg(m_calls.size())});
    m_calls.push_back(std::move(call));
    return last;
}

// A false answer is the cautious one: NEXTVAL is then evaluated by the server row by row instead
// of being taken once by the client.
bool Translator::selectsFromDualOnly(const std::vector<Token>& t, size_t from, size_t to)
{
    std::vector<size_t> solid;
    for (size_t i = from; i < to; ++i)
        if (t[i].type != Tok::Space && t[i].type != Tok::Comment)
            solid.push_back(i);
    // A SELECT anywhere in the INSERT, even within a value, rules it out.
    if (!solid.empty() && t[solid.front()].is("INSERT")) {
        bool values = false;
        for (size_t k : solid) {
            if (t[k].is("SELECT"))
                return false;
            values = values || t[k].is("VALUES");
        }
        return values;
    }
    // SELECT, one item, FROM and DUAL are the least there can be. DUAL must be the last token, so
    // a WHERE or an alias behind it is refused.
    if (solid.size() < 4 || !t[solid.front()].is("SELECT") || !t[solid.back()].is("DUAL")
        || !t[solid[solid.size() - 2]].is("FROM"))
        return false;
    int depth = 0;
    // Looks through the select list alone, leaving out the SELECT before it and FROM DUAL behind
    // it. The words are refused inside parentheses too, so SELECT (SELECT 1 FROM DUAL) FROM DUAL
    // does not count.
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

// New names are only added at the end, so an index already written into the SQL stays right.
int Translator::paramIndex(const QString& name)
{
    int idx = m_params.indexOf(name);
    if (idx < 0) {
        m_params.append(name);
        idx = int(m_params.size()) - 1;
    }
    return idx;
}

}   // namespace vorta::db::dialect
