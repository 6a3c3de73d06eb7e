#pragma once
// The exports of the integration to xlsx or CSV (ExportacaoPlanilha): an import's lines with the
// columns of the detail window's grid, and a window's list (the console's imports, the warnings of a
// period) with the columns of its grid. The windows' "Exportar" and `epta export` run these.

#include "eptacoreexport.h"
#include "exportacaoplanilha.h"

#include <functional>

namespace vorta::db {
class Query;
}

namespace vorta::epta {

/// How a line of an import stands out: red with messages (MENSAGEM_ERRO), orange with only warnings
/// (ALERTAS), as the detail window draws it.
VORTA_EPTA_CORE_EXPORT DestaqueLinha destaqueDoItem(db::Query& itens);

/// The sheet an import's lines go to: "Importação 12".
VORTA_EPTA_CORE_EXPORT QString nomeAbaItens(double id);

/// Writes the lines of import `id`, in the order of the file, read from the database one at a time;
/// somenteComMensagens: only the lines with messages. Gives the number of lines written. Raises
/// ErroExportacao for an import that does not exist or a file that cannot be written (before any line
/// is read; no file is left).
VORTA_EPTA_CORE_EXPORT int exportarItens(double id, const QString& caminho, FormatoPlanilha formato,
                                         bool somenteComMensagens);

/// Writes the rows of an open list of imports (the console's, as filtered and sorted), keeping its
/// current row; gives the number of rows written.
VORTA_EPTA_CORE_EXPORT int exportarImportacoes(db::Query& lista, const QString& caminho, FormatoPlanilha formato);

/// Makes each row of an open data set in turn its current row while porLinha runs, without the
/// controls bound to it following, and puts the current row back afterwards (also after a failure).
VORTA_EPTA_CORE_EXPORT void percorrerLista(db::Query& lista, const std::function<void()>& porLinha);

/// Writes every row of an open data set (a window's list, as filtered and sorted) with a grid's columns
/// to a sheet named nomeAba, keeping its current row; gives the number of rows written.
VORTA_EPTA_CORE_EXPORT int exportarLista(db::Query& lista, const QString& caminho, FormatoPlanilha formato,
                                         const QString& nomeAba, const QList<ui::GridColumn>& colunas);

}   // namespace vorta::epta
