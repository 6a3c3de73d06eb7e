#pragma once
// The statements of the integration: the data sets of the console and of the detail window with
// their update statements, and the statements issued directly. All run on "Data_Base"; every value
// is bound.

#include "eptacoreexport.h"

#include <QStringList>

namespace vorta::db {
class UpdateSql;
}

namespace vorta::epta::sql {

/// The 25 item columns in the order every statement on the item table lists them.
VORTA_EPTA_CORE_EXPORT const QStringList& colunasItem();

// --- data sets ---------------------------------------------------------------------------------------
/// Imports of a company and period in the ticked situations, with their line counts, newest first.
VORTA_EPTA_CORE_EXPORT QStringList importacoes();
/// Insert, update and delete of the seven header columns (never ARQUIVO_IMPORTADO).
VORTA_EPTA_CORE_EXPORT void importacoesUpdate(db::UpdateSql& upd);
/// The lines of one import with the product, attendant and driver names.
VORTA_EPTA_CORE_EXPORT QStringList importacaoItem();
VORTA_EPTA_CORE_EXPORT void importacaoItemUpdate(db::UpdateSql& upd);
/// A row when some line of the import has messages.
VORTA_EPTA_CORE_EXPORT QStringList validaRegistrosErro();
VORTA_EPTA_CORE_EXPORT QStringList parametros();
VORTA_EPTA_CORE_EXPORT void parametrosUpdate(db::UpdateSql& upd);
VORTA_EPTA_CORE_EXPORT QStringList deParaProdutos();
VORTA_EPTA_CORE_EXPORT void deParaProdutosUpdate(db::UpdateSql& upd);
VORTA_EPTA_CORE_EXPORT QStringList parametroPlaca();
VORTA_EPTA_CORE_EXPORT void parametroPlacaUpdate(db::UpdateSql& upd);
/// Companies that are not branches, as "code-name".
VORTA_EPTA_CORE_EXPORT QStringList empresas();

// --- issued directly ---------------------------------------------------------------------------------
VORTA_EPTA_CORE_EXPORT QStringList armazenarArquivo();
VORTA_EPTA_CORE_EXPORT QStringList apagarItens();
VORTA_EPTA_CORE_EXPORT QStringList arquivoImportado();
VORTA_EPTA_CORE_EXPORT QStringList placaMaterial();
VORTA_EPTA_CORE_EXPORT QStringList processarImportacao();
VORTA_EPTA_CORE_EXPORT QStringList desfazerImportacao();

} // namespace vorta::epta::sql
