#pragma once
// The passes that rewrite an Oracle statement's tokens before the translator reads them: DELETE's FROM,
// ROWNUM as LIMIT, dates given to UPPER and LOWER, NVL's conversions and derived tables' names on
// the server, LISTAGG. Internal to the data layer: only the Oracle translator's own files include it.

#include "dbexport.h"
#include "oracletranslator.h"

namespace vorta::db::dialect {

/// Tokens [from, to) of one plain statement through every rewrite pass, then through tr.
VORTA_DB_EXPORT QString translatePlain(std::vector<Token> t, size_t from, size_t to, Translator& tr);

}   // namespace vorta::db::dialect
