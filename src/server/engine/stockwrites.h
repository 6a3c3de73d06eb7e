#pragma once
// Stock, ledger and an import's situation on a PostgreSQL server: written only through functions that
// run with the owner role's rights.
//
// The integration's users hold no write right on requisitions, their items, stock balances, stock
// movements or ledger entries. Processing and undo still work them out in C++ (one implementation for
// both engines), but on a server they send the rows to the session's batch tables (VORTA.LOTE_*, rows
// of the current transaction only) and then call VORTA.GRAVAR_PROCESSAMENTO or
// VORTA.GRAVAR_DESFAZIMENTO. Those functions (SECURITY DEFINER, a fixed search_path) check that the
// login may process in the import's company, that the import is in the situation the step needs (and,
// to be processed, holds no fuelling on two lines, which would be charged twice), and that the batch
// is exactly what the import's lines give: one requisition per line, of the line's
// quantity and its plate's material, account and cost object, its movement and its ledger entry (for an
// undo: the reversal of each item and of each entry not yet reversed). Only then do they write, with
// every movement's previous balance and the stock balances taken from the rows they hold locked.
//
// Triggers keep the rest consistent for everybody: a line's requisition year and number change only
// inside those functions, and an import's SITUACAO only as its lines allow ('R' while every line carries
// an active requisition, 'P' or 'I' while none carries one, 'C' from 'R' once the undo let them go).
//
// On the embedded file (single-user) the tables are written directly and none of this applies.

#include "decimal.h"

#include <QString>
#include <QVariant>

#include <map>
#include <set>

namespace vorta::db {
class Connection;
}

namespace vorta::server::stockwrites {

/// Whether the connection writes stock and ledger through the server's functions.
bool throughServer(db::Connection& conn);

/// The relation a run inserts the rows of a protected table into: the table itself on the embedded
/// file, the session's batch of it on a server ("VORTA_MAT.REQUISICAO" → "VORTA.LOTE_REQUISICAO").
QString target(db::Connection& conn, const QString& table);

/// Creates (or brings up to date) the batch tables, the functions and the triggers. Server only;
/// idempotent; runs in the caller's transaction, before the rights are applied.
void create(db::Connection& conn);

/// Locks a company's balances of these materials, in material order, and returns them (material →
/// balance); a material without a balance row is left out.
std::map<qint64, Decimal> lockStock(db::Connection& conn, qint64 company, const std::set<qint64>& materials,
                                    int quantityScale);

/// Checks the batch of a processing of the import and writes it; the lines get their requisitions.
void applyProcessing(db::Connection& conn, qint64 importId);

/// Checks the batch of an undo of the import and writes it; its requisitions are cancelled (by the
/// session's user, at `when`, a day count) and its lines let go of them.
void applyUndo(db::Connection& conn, qint64 importId, double when);

}   // namespace vorta::server::stockwrites
