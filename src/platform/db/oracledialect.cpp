/*
 * Takes one Oracle statement from its text to a finished Plan, and derives the names that routines
 * have on each engine. translateOracle works in two stages: translateStatement tokenizes the text
 * and picks a path by the first word, then numberClientCalls turns the placeholders of client
 * calls into parameter numbers. The second stage has to come last, because those numbers follow
 * the statement's own parameters, whose count is known only after translation. COMMIT and ROLLBACK
 * give a plan without SQL, and SET ROLE is planned as a block of one call.
 */
#include "oracledialect.h"

// The translator's parts, each in its own file: the tokens (oracletokenizer), the token-by-token
// translator (oracletranslator), the passes that rewrite tokens first (oraclerewrites), anonymous blocks
// (oracleblockplanner) and what expressions give (oracletyping). Here: a statement's plan as a whole.

#include "oracleblockplanner.h"
#include "oraclerewrites.h"
#include "oracletyping.h"

namespace vorta::db {

using namespace dialect;

QString serverFunctionName(const QString& oracleName)
{
    // VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS -> vorta_fis.pkg_conta_contabil__possui_filhos
    const QStringList parts = oracleName.toLower().split(QLatin1Char('.'));
    // With one or two parts there is no package to fold into the name, so the dots stay: VORTA.F
    // gives vorta.f.
    if (parts.size() < 3)
        return parts.join(QLatin1Char('.'));
    return parts[0] + QLatin1Char('.') + QStringList(parts.mid(1)).join(QLatin1String("__"));
}

QString nativeFunctionName(const QString& oracleName)
{
    // The result has to be a single identifier, so the schema is folded in as well: S.P$X#1
    // becomes S__P_S_X_H_1.
    QString n = oracleName.toUpper();
    n.replace(QLatin1Char('.'), QLatin1String("__"));
    n.replace(QLatin1Char('$'), QLatin1String("_S_"));
    n.replace(QLatin1Char('#'), QLatin1String("_H_"));
    return n;
}

namespace {

// Runs before the passes that follow parentheses level by level. Exactly kMaxNesting open levels
// are accepted and one more throws; unbalanced parentheses are not reported here.
void checkNesting(const std::vector<Token>& t)
{
    int depth = 0;
    for (const Token& tok : t) {
        if (tok.op("(") && ++depth > kMaxNesting)
            throw nestingTooDeep();
        if (tok.op(")"))
            --depth;
    }
}

/// The statement's end: a plain statement may end with one ';'.
size_t statementEnd(const std::vector<Token>& t, size_t first)
{
    // Only the last semicolon is left out. In SELECT 1 FROM DUAL;; the first one stays inside the
    // range, where plainPlan refuses it.
    size_t to = t.size();
    for (size_t i = to; i-- > first;) {
        if (t[i].type != Tok::Space && t[i].type != Tok::Comment)
            return t[i].op(";") ? i : to;
    }
    return to;
}

/// SET ROLE <role> [IDENTIFIED BY <password>]: a call of SYS.SET_ROLE.
Plan setRolePlan(const std::vector<Token>& t, size_t first, size_t to)
{
    std::vector<size_t> words;
    for (size_t i = first; i < to; ++i)
        if (t[i].type != Tok::Space && t[i].type != Tok::Comment)
            words.push_back(i);
    // Counted without blanks, SET ROLE R has three words and SET ROLE R IDENTIFIED BY P has six;
    // no other length is accepted.
    const bool shapeOk = words.size() >= 3 && t[words[1]].is("ROLE")
        && (words.size() == 3 || (words.size() == 6 && t[words[3]].is("IDENTIFIED") && t[words[4]].is("BY")));
    if (!shapeOk)
        throw unsupported(QStringLiteral("this SET statement"));
    Plan plan;
    plan.head = t[first].upper();
    plan.kind = StatementKind::Block;
    BlockStep step;
    step.type = BlockStep::Type::Call;
    step.routine = QStringLiteral("SYS.SET_ROLE");
    step.head = QStringLiteral("SET");
    step.argCount = 2;
    // A quoted name loses its quotes and keeps its case, anything else is upper-cased. Single
    // quotes are doubled so that the value stays one literal: "a'b" becomes 'a''b'.
    auto literal = [](const Token& tok) {
        QString v = tok.type == Tok::Quoted ? tok.text.mid(1, tok.text.size() - 2) : tok.text.toUpper();
        return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    // Both values go in with one arg() call, so a %2 within the role's name is not taken for a
    // placeholder. A missing password is passed as NULL, which keeps argCount at 2.
    step.sql.text = QStringLiteral("SELECT %1, %2")
                        .arg(literal(t[words[2]]), words.size() == 6 ? literal(t[words[5]]) : QStringLiteral("NULL"));
    plan.steps.push_back(step);
    return plan;
}

/// SELECT, WITH, INSERT, UPDATE or DELETE.
Plan plainPlan(const std::vector<Token>& t, size_t first, size_t to, const DialectCatalog& cat)
{
    const Token& head = t[first];
    Plan plan;
    plan.head = head.upper();
    plan.kind = plainKind(head);
    if (plan.kind == StatementKind::Empty)
        throw unsupported(QStringLiteral("the %1 statement").arg(plan.head));
    // The closing semicolon is already outside the range, so one found here separates two
    // statements, and a plan holds only one.
    for (size_t i = first; i < to; ++i)
        if (t[i].op(";"))
            throw SqlError::oracle(911, QStringLiteral("invalid character"));
    Translator tr(cat, plan.params, plan.clientCalls);
    // Reads the tokens as Oracle wrote them; translatePlain rewrites its own copy. For a WITH
    // query columnKinds stays empty, meaning unknown.
    if (plan.kind == StatementKind::Select && head.is("SELECT"))
        plan.columnKinds = resultColumnKinds(t, first, to, cat);
    plan.sql.text = translatePlain(t, first, to, tr);
    return plan;
}

Plan translateStatement(const QString& sql, const DialectCatalog& cat)
{
    std::vector<Token> t = tokenize(sql);
    checkNesting(t);
    const size_t first = skipBlank(t, 0);
    Plan plan;
    if (first >= t.size())
        return plan;   // only blanks and comments: nothing to run
    const Token& head = t[first];
    plan.head = head.upper();
    // Must come before statementEnd: a block has semicolons of its own, and translateBlock finds
    // its end by END.
    if (head.is("BEGIN"))
        return translateBlock(t, first, t.size(), cat);
    if (head.is("DECLARE"))
        throw unsupported(QStringLiteral("DECLARE sections in anonymous blocks"));
    const size_t to = statementEnd(t, first);
    if (head.is("COMMIT") || head.is("ROLLBACK")) {
        const size_t next = skipBlank(t, first + 1);
        // Accepts the word alone or followed by WORK and nothing else.
        if (next < to && !(t[next].is("WORK") && skipBlank(t, next + 1) >= to))
            throw unsupported(QStringLiteral("%1 with options").arg(plan.head));
        plan.kind = head.is("COMMIT") ? StatementKind::Commit : StatementKind::Rollback;
        return plan;
    }
    if (head.is("SET"))
        return setRolePlan(t, first, to);
    return plainPlan(t, first, to, cat);
}

/// Client calls were written ?@k@: they become the native parameters after the statement's own.
void numberClientCalls(Plan& plan)
{
    if (plan.clientCalls.empty())
        return;
    // With two parameters, ?@0@ becomes ?3 and ?@1@ becomes ?4. The closing @ keeps ?@1@ from
    // matching the start of ?@10@.
    const auto renumber = [&plan](QString& text) {
        for (size_t k = 0; k < plan.clientCalls.size(); ++k)
            text.replace(QStringLiteral("?@%1@").arg(k),
                         QStringLiteral("?%1").arg(plan.params.size() + qsizetype(k) + 1));
    };
    // Must use the same formula as renumber, or the client would bind a result to another call's
    // place.
    for (size_t k = 0; k < plan.clientCalls.size(); ++k)
        plan.clientCalls[k].nativeIndex = int(plan.params.size() + qsizetype(k) + 1);
    renumber(plan.sql.text);
    // The steps of a block share the plan's clientCalls, so k means the same call in each step's
    // text.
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

}   // namespace vorta::db
