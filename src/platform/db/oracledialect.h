#pragma once
// Translation of the Oracle statements the library sends into SQLite.
//
// Supported: SELECT (also WITH), INSERT, UPDATE, DELETE (with or without FROM), COMMIT, ROLLBACK,
// SET ROLE, and anonymous blocks BEGIN ... END; holding procedure calls, DML, COMMIT, ROLLBACK and
// NULL. Inside expressions: DUAL, SYSDATE, USER, sequence.NEXTVAL / CURRVAL, schema-qualified tables
// and views, schema-level and package functions with or without parentheses, '' as NULL, || that
// treats NULL as empty text, MINUS, exact division (7/2 is 3.5; a zero divisor is ORA-01476), ROWNUM
// (a WHERE condition ROWNUM <= n, ROWNUM < n or ROWNUM = n becomes the query's LIMIT, taken before a
// sort, grouping or DISTINCT by a subquery of the query's one relation; in a select list or ORDER BY it
// is ROW_NUMBER() OVER ()), UPPER, LOWER and TO_CHAR of a date (a DATE column, SYSDATE, TO_DATE...) as
// the session shows the date, ROUND of a date, DATE '...' literals and TRIM(... FROM ...).
// Oracle built-in functions (NVL, LPAD, TO_DATE...) are SQL
// functions registered on the connection. Anything else fails with ORA-03001 naming what is not
// supported; nothing is run as something else.

#include "dbexport.h"
#include "connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace vorta::db {

/// A piece of native SQL; parameter k of the owning plan is bound as ?(k+1).
struct VORTA_DB_EXPORT NativeSql {
    QString text;
};

/// A call of a client routine that the engine cannot make from SQL: the client evaluates it before the
/// statement runs and binds the result as native parameter nativeIndex.
struct VORTA_DB_EXPORT ClientCall {
    struct Arg {
        int param = -1;   ///< index into Plan::params, or -1 for a literal
        QVariant literal;
    };
    QString routine;   ///< upper-case Oracle name
    std::vector<Arg> args;
    int nativeIndex = 0;   ///< ?n of the value in the native text
};

struct VORTA_DB_EXPORT BlockStep {
    enum class Type { Sql, Call, Commit, Rollback };
    Type type = Type::Sql;
    NativeSql sql;   ///< Sql: the statement; Call: "SELECT arg1, arg2..." (empty without arguments)
    QString routine;   ///< Call: upper-case Oracle name
    int argCount = 0;
    QString head;   ///< first keyword, for error wording
    bool argsFromClient = false;   ///< Call: the arguments are binds and literals, in clientArgs
    std::vector<ClientCall::Arg> clientArgs;
};

struct VORTA_DB_EXPORT Plan {
    StatementKind kind = StatementKind::Empty;
    QStringList params;   ///< distinct names, upper case, in order of first appearance
    NativeSql sql;   ///< Select / Dml
    std::vector<BlockStep> steps;   ///< Block
    QString head;   ///< first keyword of the statement (SELECT, DELETE...)
    bool writes = false;   ///< a SELECT that changes the database (it takes a sequence's next value)
    /// Select: per result column, what its expression gives by its form: 'N' a number, 'D' a date (a day
    /// count), 'T' a text, '?' what the columns it reads give; empty when the columns are not known by position.
    QByteArray columnKinds;
    /// Routines evaluated by the client, bound after the statement's own parameters.
    std::vector<ClientCall> clientCalls;
};

/// What the translator needs to know about the database it translates for.
struct VORTA_DB_EXPORT DialectCatalog {
    std::function<bool(const QString&)> isSchema;   ///< upper-case schema name
    std::function<bool(const QString&)> isRelation;   ///< upper-case "S.O"
    std::function<bool(const QString&)> isFunction;   ///< upper-case routine name
    std::function<bool(const QString&)> isServerFunction;   ///< a routine that also exists on the server
    std::function<bool(const QString&, const QString&)> isDateColumn;   ///< upper-case "S.O", upper-case column
    /// What a column holds: 'D' a date, 'N' a number, 'T' a text, 0 unknown.
    std::function<char(const QString&, const QString&)> columnKind;
    /// The statement goes to PostgreSQL: Oracle's built-ins are the functions of schema vorta_ora, and a
    /// client routine called with constant arguments is evaluated by the client (ClientCall).
    bool postgres = false;
};

/// Translates one Oracle statement; throws SqlError for what is not supported.
VORTA_DB_EXPORT Plan translateOracle(const QString& sql, const DialectCatalog& catalog);

/// The PostgreSQL name of a server routine ("VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS" ->
/// "vorta_fis.pkg_conta_contabil__possui_filhos").
VORTA_DB_EXPORT QString serverFunctionName(const QString& oracleName);

/// Whether an upper-case name is one of Oracle's built-in functions that the engines provide
/// (NVL, LPAD, TO_DATE, DECODE...).
VORTA_DB_EXPORT bool isOracleBuiltin(const QString& upperName);

/// The SQLite name of a registered routine ("VORTA.PKG_VORTA.GET_EMPRESA" -> "VORTA__PKG_VORTA__GET_EMPRESA").
VORTA_DB_EXPORT QString nativeFunctionName(const QString& oracleName);

}   // namespace vorta::db
