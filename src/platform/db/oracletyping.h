#pragma once
// What the expressions of an Oracle statement give (a number, a date, a text), by their form or by the
// columns they read. Internal to the data layer: only the Oracle translator's own files include it.

#include "dbexport.h"
#include "oracledialect.h"
#include "oracletokenizer.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <functional>

namespace vorta::db::dialect {

/// What a column named alone at [b, e) holds, as far as the statement tells ('D', 'N', 'T'); '?' when it
/// does not.
using ColumnKind = std::function<char(size_t b, size_t e)>;

/// What the expression [b, e) gives, from its form: 'N' a number, 'D' a date (a date plus or minus days,
/// TRUNC or ROUND of one), 'T' a text, '?' when it depends on the columns it reads. With `columns`, a
/// column read alone takes the kind it tells.
VORTA_DB_EXPORT char expressionKind(const std::vector<Token>& t, size_t b, size_t e,
                                    const ColumnKind* columns = nullptr);

/// The kinds of the columns of the query whose SELECT is at selectAt (up to to); empty when its
/// columns cannot be told apart by position (a star over anything but one derived table).
VORTA_DB_EXPORT QByteArray queryColumnKinds(const std::vector<Token>& t, size_t selectAt, size_t to,
                                            const ColumnKind* columns = nullptr);

/// The kinds of a statement's result columns, a column that is DATE in every relation the statement
/// reads a date: what vorta-sql and the grids then show as dates.
VORTA_DB_EXPORT QByteArray resultColumnKinds(const std::vector<Token>& t, size_t selectAt, size_t to,
                                             const DialectCatalog& cat);

/// The relations (known "S.O" names) a statement reads.
VORTA_DB_EXPORT QStringList relationsRead(const std::vector<Token>& t, size_t from, size_t to,
                                          const DialectCatalog& cat);

/// For an expression that is a column alone (name, alias.name or "name"), what that column holds in
/// the relations the statement reads ('D', 'N', 'T'); empty for anything else.
VORTA_DB_EXPORT QSet<char> columnKindsOf(const std::vector<Token>& t, size_t b, size_t e, const QStringList& relations,
                                         const DialectCatalog& cat);

}   // namespace vorta::db::dialect
