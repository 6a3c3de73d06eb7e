#pragma once
// The translator of one plain Oracle statement (or expression list) into native SQL, token by token:
// names, routines, sequences, binds, '' as NULL, exact division and Oracle's ||. Internal to the data
// layer: only the Oracle translator's own files include it.

#include "dbexport.h"
#include "oracledialect.h"
#include "oracletokenizer.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vorta::db::dialect {

/// Output piece: a unit of translated SQL with a role used for the || rewrite.
struct VORTA_DB_EXPORT Piece {
    enum Kind { Atom, Open, Close, Concat, Word, Other, Blank } kind;
    QString text;
};

class VORTA_DB_EXPORT Translator {
public:
    /// Names of binds go to params (in order of first appearance), client-evaluated routines to calls.
    Translator(const DialectCatalog& cat, QStringList& params, std::vector<ClientCall>& calls);

    /// Translates tokens [from, to) of one plain statement (or expression list) into native SQL.
    QString translate(const std::vector<Token>& t, size_t from, size_t to);

    const DialectCatalog& catalog() const { return m_cat; }

    /// The index of a bind by its upper-case name, added when it is new.
    int paramIndex(const QString& name);

    /// The arguments of a call whose '(' is at open when each is a bind or a literal: they are filled in
    /// and the index of the ')' returned; 0 when an argument is an expression.
    size_t constantArgs(const std::vector<Token>& t, size_t open, size_t to, std::vector<ClientCall::Arg>& args);

private:
    /// The REPLACE calls open around the token being translated.
    struct ReplaceCall {
        int depth;
        int commas;
    };
    struct TranslationState {
        std::vector<Piece> out;
        std::vector<ReplaceCall> replaces;
        int depth = 0;
        bool replaceOpens = false;
    };
    /// An identifier chain (a, a.b, a.b.c, a.*) as read at its first token.
    struct Chain {
        std::vector<const Token*> parts;
        QStringList names;   ///< partName of each part
        QString upperLast;
        size_t first = 0;
        size_t last = 0;   ///< index of its last token
        bool star = false;
        bool callFollows = false;   ///< a '(' follows it
        bool prevIsDot = false;   ///< the piece before it is a '.'
        bool aliasPosition = false;   ///< it stands where a name would be an alias
    };

    void translateComment(const Token& tok, TranslationState& s) const;
    void translateString(const Token& tok, TranslationState& s) const;
    void translateOperator(const Token& tok, TranslationState& s) const;

    /// An identifier chain starting at i; returns the index of its last token.
    size_t chain(const std::vector<Token>& t, size_t i, size_t to, std::vector<Piece>& out);
    Chain readChain(const std::vector<Token>& t, size_t i, size_t to, const std::vector<Piece>& out) const;
    /// sequence.NEXTVAL / CURRVAL.
    bool sequenceValue(const Chain& c, std::vector<Piece>& out);
    /// A registered routine, a built-in on the server, or one of the pseudo-columns without a name
    /// before them (SYSDATE, USER, ROWID, MINUS); end is the index of the chain's last token.
    bool routineOrPseudoColumn(const std::vector<Token>& t, size_t to, const Chain& c, std::vector<Piece>& out,
                               size_t& end);
    bool pseudoColumn(const Chain& c, std::vector<Piece>& out) const;
    /// S.O naming an object of schema S.
    bool schemaObject(const Chain& c, std::vector<Piece>& out) const;
    /// Any other name: a column, an alias, a keyword.
    void plainName(const Chain& c, std::vector<Piece>& out) const;
    /// On the server, a quoted name in Oracle's own case ("DATA") names what was created unquoted
    /// (data); a quoted alias keeps its spelling, as it names the result column.
    QString quotedName(const Token& p, bool reference) const;
    /// ".b.c" of the chain's parts from index from on.
    QString quotedParts(const Chain& c, int from) const;

    static bool isKeyword(const QString& w);

    /// SQLite divides by zero into NULL where Oracle fails (ORA-01476): on the embedded engine each divisor
    /// goes through ORA_DIVISOR, which fails on a zero (PostgreSQL fails by itself).
    static void wrapDivisors(std::vector<Piece>& out);

    /// Oracle's || treats NULL as the empty text: a || b || c becomes
    /// NULLIF(IFNULL(a,'') || IFNULL(b,'') || IFNULL(c,''), '').
    void rewriteConcat(std::vector<Piece>& out) const;
    static size_t prevSolid(const std::vector<Piece>& out, size_t i);
    static size_t nextSolid(const std::vector<Piece>& out, size_t i);
    static size_t operandStart(const std::vector<Piece>& out, size_t concatAt);
    static size_t operandEnd(const std::vector<Piece>& out, size_t j);

    /// A registered routine called with constant arguments (binds and literals), its name ending at
    /// nameEnd: the client evaluates it before the statement runs (an engine that cannot call client code
    /// from SQL). Returns the index of the call's last token, or 0 when an argument is not constant.
    size_t clientCall(const std::vector<Token>& t, size_t nameEnd, size_t to, const QString& routine,
                      std::vector<Piece>& out);

    /// SELECT <list> FROM DUAL and nothing after it, or INSERT ... VALUES (...) without a query: a
    /// statement that reads or writes exactly one row.
    static bool selectsFromDualOnly(const std::vector<Token>& t, size_t from, size_t to);

    const DialectCatalog& m_cat;
    QStringList& m_params;
    std::vector<ClientCall>& m_calls;
    bool m_oneRow = false;
};

}   // namespace vorta::db::dialect
