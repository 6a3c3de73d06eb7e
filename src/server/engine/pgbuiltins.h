#pragma once
// Oracle's built-in functions for the PostgreSQL engine: the script that installs them in schema
// vorta_ora (NVL, DECODE, TO_DATE, ..., and date arithmetic in days), shipped inside this library.

#include "server_global.h"

#include <QString>

namespace vorta::server {

/// The SQL script (src/server/engine/pg/oraclebuiltins.sql) that creates or replaces schema vorta_ora with the
/// built-ins and the date operators. It runs as one simple-query batch on a database the role may
/// create schemas in, needs no superuser and can run again over an earlier install.
VORTA_SERVER_EXPORT QString oracleBuiltinsSql();

}   // namespace vorta::server
