#pragma once
// The tokens of an Oracle statement and the scans the translator's parts share over them. Internal
// to the data layer: only the Oracle translator's own files include it.

#include "dbexport.h"
#include "sqlerror.h"

#include <QString>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vorta::db::dialect {

enum class Tok { Space, Comment, Ident, Quoted, String, Number, Param, Op, End };

struct VORTA_DB_EXPORT Token {
    Tok type;
    QString text;
    QString upper() const { return type == Tok::Ident ? text.toUpper() : text; }
    bool is(const char* word) const
    {
        return type == Tok::Ident && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool op(const char* s) const { return type == Tok::Op && text == QLatin1String(s); }
};

/// ORA-03001 naming what the embedded server does not support.
VORTA_DB_EXPORT SqlError unsupported(const QString& what);

/// How deep parentheses may nest in a statement, as Oracle bounds nested subqueries (255). The
/// translator's passes go into each level, so deeper statements are refused before any of them runs:
/// its time stays in proportion to the statement's length and its stack small.
constexpr int kMaxNesting = 255;

/// ORA-03001 for a statement nesting parentheses deeper than kMaxNesting.
VORTA_DB_EXPORT SqlError nestingTooDeep();
/// ORA-03001 for an expression nesting deeper than the engine's own bound (SQLite's expression depth
/// and parser stack, PostgreSQL's stack), though within kMaxNesting parentheses.
VORTA_DB_EXPORT SqlError expressionTooDeep();

/// The tokens of a statement (blanks and comments too); fails on an unterminated string, comment or
/// quoted name.
VORTA_DB_EXPORT std::vector<Token> tokenize(const QString& s);

/// Index of the next token that is neither blank nor comment, from i on; tokens.size() when none.
VORTA_DB_EXPORT size_t skipBlank(const std::vector<Token>& t, size_t i);

/// The name a part of a dotted name stands for: a quoted one as written, any other upper case.
VORTA_DB_EXPORT QString partName(const Token& t);

/// The index of the ')' that closes the '(' at open; to when it is not closed before to.
VORTA_DB_EXPORT size_t matchingClose(const std::vector<Token>& t, size_t open, size_t to);

/// The index of the keyword word in [from, to) outside parentheses; to when it is not there.
size_t keywordOutsideParentheses(const std::vector<Token>& t, const char* word, size_t from, size_t to);

/// The index of the '(' of a call of one of names (not a part of a dotted name) whose name is at i; to
/// when t[i] begins no such call.
size_t callOpen(const std::vector<Token>& t, size_t i, size_t from, size_t to,
                std::initializer_list<const char*> names);

/// [begin, end) pieces of [from, to) split at the operator sep outside parentheses (blank ones too).
VORTA_DB_EXPORT std::vector<std::pair<size_t, size_t>> splitOutsideParentheses(const std::vector<Token>& t,
                                                                               const char* sep, size_t from, size_t to);

}   // namespace vorta::db::dialect
