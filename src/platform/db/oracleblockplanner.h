#pragma once
// The plan of an anonymous block BEGIN ... END: its statements one step each (procedure calls, DML,
// COMMIT, ROLLBACK). Internal to the data layer: only the Oracle translator's own files include it.

#include "dbexport.h"
#include "oracledialect.h"
#include "oracletokenizer.h"

namespace vorta::db::dialect {

/// What a plain statement beginning with first is: Select (SELECT, WITH), Dml, or Empty for any other.
VORTA_DB_EXPORT StatementKind plainKind(const Token& first);

/// The plan of the block whose BEGIN is at beginAt, up to to; throws SqlError for what a block may not
/// hold here (declarations, PL/SQL control statements, exception handlers, SELECT ... INTO).
VORTA_DB_EXPORT Plan translateBlock(const std::vector<Token>& t, size_t beginAt, size_t to, const DialectCatalog& cat);

}   // namespace vorta::db::dialect
