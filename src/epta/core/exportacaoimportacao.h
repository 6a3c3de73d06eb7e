#pragma once
// The exports of the integration to xlsx or CSV (ExportacaoPlanilha): an import's lines with the
// columns of the detail window's grid, and the console's list of imports with the columns of its grid.
// The detail window's "Exportar", the console's "Exportar" and `epta export` run these.

#include "eptacoreexport.h"
#include "exportacaoplanilha.h"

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

}   // namespace vorta::epta
