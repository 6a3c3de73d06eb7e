#pragma once
// What the server engine's parts share to word an error of the server as Oracle's. Internal to the data
// layer: only the server engine's own files include it.

#include "dbexport.h"
#include "sqlerror.h"

#include <QByteArray>
#include <QString>

struct pg_result;

namespace vorta::db {

class PgEngine;

namespace pg {

/// The first word of a statement, upper case (SELECT, DELETE...), for error wording.
VORTA_DB_EXPORT QString headOf(const QString& sql);

/// A field of a result's error (PG_DIAG_...); empty without a result or the field.
VORTA_DB_EXPORT QString resultField(const pg_result* res, int field);

/// The server's "value too long for type character varying(n)" names no column, and ORA-12899 does. The
/// column is the one of the statement's table (INSERT INTO t, UPDATE t) with that limit, or, when the table
/// has several, the only one of them the statement names. Asked after the statement was undone; the error
/// stays as it is when the session cannot ask or the column cannot be told.
VORTA_DB_EXPORT SqlError withTooLongColumn(PgEngine& engine, const QByteArray& sql, const SqlError& error);

}   // namespace pg

}   // namespace vorta::db
