#pragma once
// How the warnings of the EPTA lines are kept (layout 12). A warning is stored compactly in
// VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR: its line, import and kind (TIPO_ALERTA), the line's
// number in its file (LINHA, 1 for the first line, as a person finds it), the figures it
// found (VALOR_1 .. VALOR_5), where the reading it compared with came from (ORIGEM_IMPORTACAO, the
// number of that line in its file ORIGEM_LINHA, ORIGEM_DATA), a list it names (DETALHE) and, for a
// warning stored before layout 12, its whole text (MENSAGEM). What each kind keeps is told in
// src/server/epta/eptawarnings.h.
//
// Its text is made when it is read, in one place that every reader uses: the view
// VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA, one row per line and kind, with the columns
// ID_IMPORTACAO_DADOS_EPTA_ITEM, ID_IMPORTACAO_DADOS_EPTA, TIPO_ALERTA, LINHA and MENSAGEM_ALERTA (the text,
// as the warnings have always been worded), then the stored figures. The view is plain SQL that both
// engines read the same way: numbers are formatted from whole units (the thousandths of a reading,
// the cents of an amount) and dates by TO_CHAR, so the text is the same on the embedded file and on a
// server. On a server the view reads with the rights of whoever reads it (row security applies).

#include <QString>

namespace vorta::db {
class Connection;
}

namespace vorta::server {

/// CREATE TABLE of the stored warnings (with IF NOT EXISTS when asked).
QString warningValuesTable(bool pg, bool ifNotExists = false);
/// CREATE VIEW VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA; the table must exist.
QString warningsViewSql(bool pg);
/// Its index on the import (the warnings of an import are replaced and counted together).
QString warningValuesIndexSql();

/// Upgrade to layout 12: the warnings of the table that kept their texts move, texts and all, into
/// the compact table, and the view takes the old table's name.
void moveWarningsToValues(db::Connection& conn);

}   // namespace vorta::server
