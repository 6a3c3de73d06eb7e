/*
 * Cuts the tokens of an anonymous block into statements and makes one BlockStep of each.
 * translateBlock finds the closing END from the back, splits what lies before it at semicolons and
 * passes each range to blockStep, which chooses the step's type by the first token that is not
 * blank. One Translator serves the whole block and is built on the plan's params and clientCalls,
 * so the steps share one numbering of binds. Statements outside the supported set throw while the
 * plan is being built, so a block is refused as a whole and not halfway through its steps.
 */
#include "oracleblockplanner.h"

#include "oraclerewrites.h"

namespace vorta::db::dialect {

namespace {

/// Splits [from, to) at ';' outside parentheses; returns [begin, end) ranges of non-blank statements.
std::vector<std::pair<size_t, size_t>> splitStatements(const std::vector<Token>& t, size_t from, size_t to)
{
    // The semicolon before END leaves a blank range behind it, as in BEGIN P; END. Dropping blank
    // ranges lets blockStep rely on finding a first token.
    std::vector<std::pair<size_t, size_t>> parts;
    for (const auto& part : splitOutsideParentheses(t, ";", from, to))
        if (skipBlank(t, part.first) < part.second)
            parts.push_back(part);
    return parts;
}

/// One statement of a block: COMMIT, ROLLBACK, DML or a procedure call.
BlockStep blockStep(const std::vector<Token>& t, size_t from, size_t to, Translator& tr)
{
    // The range must hold a token that is not blank, since head is read without a bounds check.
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
        // translatePlain takes the tokens by value, so the tokens its rewrites insert or remove do
        // not shift the ranges of the statements still to come.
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
    // These words are identifiers to the tokenizer and would otherwise pass for a procedure's
    // name. A quoted name is exempt: "OPEN" in double quotes is still a routine.
    if (head.type == Tok::Ident && plsql.contains(step.head))
        throw unsupported(QStringLiteral("the PL/SQL statement %1 inside an anonymous block").arg(step.head));
    // A procedure call: name[.name...] [ ( args ) ]
    QStringList names{partName(head)};
    // i stays on the last token of the name: for PKG.PROC it moves from PKG over the dot to PROC.
    // A dot with a blank beside it ends the name and is refused below as a leftover symbol.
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
        // Ends on the parenthesis that closes the list: in P(F(1), 2) the depth runs 1, 2, 1, 0,
        // so the one behind F(1) does not stop the loop.
        size_t close = j;
        for (; close < to; ++close) {
            if (t[close].op("("))
                ++depth;
            else if (t[close].op(")") && --depth == 0)
                break;
        }
        if (close >= to)
            throw SqlError::oracle(907, QStringLiteral("missing right parenthesis"));
        // The scan ignores depth, so a named argument of a function nested in the list is refused
        // too.
        for (size_t k = j + 1; k < close; ++k)
            if (t[k].op("=>"))
                throw unsupported(QStringLiteral("named arguments in a procedure call"));
        auto args = splitOutsideParentheses(t, ",", j + 1, close);
        // An empty list, P( ), can come back as one blank range, which must not count as an
        // argument.
        if (args.size() == 1 && skipBlank(t, args[0].first) >= close)
            args.clear();
        step.argCount = int(args.size());
        // A server that cannot call the client takes no round trip for arguments the client has.
        if (tr.catalog().postgres && tr.constantArgs(t, j, to, step.clientArgs) == close)
            step.argsFromClient = true;
        else if (!args.empty())
            step.sql.text = QStringLiteral("SELECT ") + tr.translate(t, j + 1, close);
        // With or without an argument list, j now stands on the first token behind the call, so
        // one check covers both forms.
        j = skipBlank(t, close + 1);
    }
    if (j < to) {
        // In X := 1 the variable has been read as a routine name, so an assignment shows only
        // here.
        if (t[j].op(":="))
            throw unsupported(QStringLiteral("assignments inside an anonymous block"));
        throw SqlError::oracle(6550, QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(t[j].text));
    }
    return step;
}

}   // namespace

// Empty here means only that the statement is not a plain one: COMMIT and BEGIN give it too, so
// callers must deal with those words themselves.
StatementKind plainKind(const Token& first)
{
    if (first.is("SELECT") || first.is("WITH"))
        return StatementKind::Select;
    if (first.is("INSERT") || first.is("UPDATE") || first.is("DELETE"))
        return StatementKind::Dml;
    return StatementKind::Empty;
}

Plan translateBlock(const std::vector<Token>& t, size_t beginAt, size_t to, const DialectCatalog& cat)
{
    Plan plan;
    plan.kind = StatementKind::Block;
    plan.head = QStringLiteral("BEGIN");
    Translator tr(cat, plan.params, plan.clientCalls);
    // Find the final END: the last "END" token, optionally followed by a label and ';'.
    size_t endAt = to;
    // The first token from the back that is not blank, ';' or '/' decides: it must be END or a
    // label right behind END. The loop stops before BEGIN itself.
    for (size_t i = to; i-- > beginAt + 1;) {
        if (t[i].type == Tok::Space || t[i].type == Tok::Comment || t[i].op(";") || t[i].op("/"))
            continue;
        if (t[i].is("END")) {
            endAt = i;
            break;
        }
        // allow "END label;"
        size_t p = i;
        // For END LOTE; i is on LOTE and p walks back over the blanks until END is the token
        // before it.
        while (p > beginAt && (t[p - 1].type == Tok::Space || t[p - 1].type == Tok::Comment))
            --p;
        if (p > beginAt && t[p - 1].is("END") && t[i].type == Tok::Ident) {
            endAt = p - 1;
            break;
        }
        break;
    }
    // A found END has an index below to, so to itself can mean that there was none.
    if (endAt == to)
        throw SqlError::oracle(6550,
                               QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\" when expecting END"));
    // Semicolons inside an IF or a nested BEGIN split as well, but the first piece then starts
    // with that word and blockStep refuses it.
    for (const auto& [from, end] : splitStatements(t, beginAt + 1, endAt)) {
        const size_t first = skipBlank(t, from);
        // NULL does nothing and gets no step, so BEGIN NULL; END; gives a block plan without
        // steps.
        if (t[first].is("NULL") && skipBlank(t, first + 1) >= end)
            continue;
        if (t[first].is("EXCEPTION"))
            throw unsupported(QStringLiteral("exception handlers in an anonymous block"));
        plan.steps.push_back(blockStep(t, from, end, tr));
    }
    // Client calls still stand in the texts as ?@k@; translateOracle numbers them once params is
    // complete.
    return plan;
}

}   // namespace vorta::db::dialect
