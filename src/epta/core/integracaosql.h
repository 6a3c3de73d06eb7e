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
/// Imports of a company and period in the ticked situations, with their line counts (imported,
/// processed, with warnings), newest first.
VORTA_EPTA_CORE_EXPORT QStringList importacoes();
/// One import's company, date and situation (ID_IMPORTACAO_DADOS_EPTA).
VORTA_EPTA_CORE_EXPORT QStringList cabecalhoImportacao();
/// Insert, update and delete of the seven header columns (never ARQUIVO_IMPORTADO).
VORTA_EPTA_CORE_EXPORT void importacoesUpdate(db::UpdateSql& upd);
/// The lines of one import with the product, attendant and driver names and their warnings (ALERTAS).
/// alertasPorLinha: each line's warnings looked up by its key, for reading the lines one at a time
/// (an export) without a table of all the import's warnings; else grouped once, for a whole load,
/// which also gives each line's number in its file (LINHA: 1 for the import's first line).
VORTA_EPTA_CORE_EXPORT QStringList importacaoItem(bool alertasPorLinha = false);
VORTA_EPTA_CORE_EXPORT void importacaoItemUpdate(db::UpdateSql& upd);
/// A row when some line of the import has messages.
VORTA_EPTA_CORE_EXPORT QStringList validaRegistrosErro();
/// The parameter row's table columns: movement type, folder and the limits of the warnings.
VORTA_EPTA_CORE_EXPORT const QStringList& colunasParametros();
VORTA_EPTA_CORE_EXPORT QStringList parametros();
VORTA_EPTA_CORE_EXPORT void parametrosUpdate(db::UpdateSql& upd);
VORTA_EPTA_CORE_EXPORT QStringList deParaProdutos();
VORTA_EPTA_CORE_EXPORT void deParaProdutosUpdate(db::UpdateSql& upd);
VORTA_EPTA_CORE_EXPORT QStringList parametroPlaca();
VORTA_EPTA_CORE_EXPORT void parametroPlacaUpdate(db::UpdateSql& upd);
/// Companies that are not branches, as "code-name".
VORTA_EPTA_CORE_EXPORT QStringList empresas();

// --- consumption per vehicle (parameters CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL) --------------------
/// Per plate, from the processed fuellings of a company whose date falls within the period: litres,
/// distance, km/l, cost, cost per km, fuellings and those without odometer (consumoveiculo.h says how
/// each is worked out), and the litres and cost the km/l and the cost per km were worked out from
/// (LITROS_MEDIA, CUSTO_MEDIA: null without a km/l), which the fleet's totals add up. A derived table, so that title sorts and filters apply to its columns.
VORTA_EPTA_CORE_EXPORT QStringList consumoPorVeiculo();
/// One plate's (PLACA) fuellings with an odometer reading after its first in the period, in date
/// order, each with its line's key, the distance from the reading before and its km/l.
VORTA_EPTA_CORE_EXPORT QStringList consumoAoLongoDoTempo();

// --- warnings of fuellings (parameters CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL) -----------------------
/// Every warning of the lines of a company's imports (not cancelled) whose fuelling date falls within
/// the period, one row per warning: ID_IMPORTACAO_DADOS_EPTA, ID_IMPORTACAO_DADOS_EPTA_ITEM,
/// DATA_ABASTECIMENTO, TIPO_ALERTA, MENSAGEM_ALERTA, PLACA, CODIGO_FRENTISTA, NOME_FRENTISTA,
/// CPF_CNPJ_MOTORISTA, NOME_MOTORISTA, NUMERO_POSTO, IDENTIFICADOR_CUSTOMIZADO, SITUACAO; by fuelling date,
/// line and kind. condicoes: conditions on those columns, joined by AND (their values bound by the
/// caller). Every statement that lists warnings by their fuelling reads them through this one.
VORTA_EPTA_CORE_EXPORT QStringList alertasAbastecimentos(const QStringList& condicoes = {});

// --- issued directly ---------------------------------------------------------------------------------
VORTA_EPTA_CORE_EXPORT QStringList armazenarArquivo();
VORTA_EPTA_CORE_EXPORT QStringList apagarItens();
VORTA_EPTA_CORE_EXPORT QStringList arquivoImportado();
VORTA_EPTA_CORE_EXPORT QStringList placaMaterial();
VORTA_EPTA_CORE_EXPORT QStringList processarImportacao();
VORTA_EPTA_CORE_EXPORT QStringList desfazerImportacao();
/// The server works out the warnings of an import's lines again (no commit: the run's unit commits).
VORTA_EPTA_CORE_EXPORT QStringList calcularAlertas();
/// The warnings of an import: line key, its identification, the warning's text and the line's number in its
/// file (1 for the import's first line), by line and kind; at most `fatia` of them, of the lines after the
/// key :DEPOIS_DA_LINHA (0 for the first slice).
VORTA_EPTA_CORE_EXPORT QStringList alertasImportacao(int fatia);

// --- parameters and mappings: the lookups (one text each, first column the code) ------------------------
VORTA_EPTA_CORE_EXPORT QString pesquisaTipoMovimentacao();
/// Materials that can be chosen ('D').
VORTA_EPTA_CORE_EXPORT QString pesquisaMaterial();
/// Materials that can be chosen and are the "para" of some product mapping.
VORTA_EPTA_CORE_EXPORT QString pesquisaMaterialPlaca();
/// Active accounts without child accounts of a company or of the head company it is a branch of.
/// The company is the session's, written into the text as a number.
VORTA_EPTA_CORE_EXPORT QString pesquisaContaContabil(qint64 codigoEmpresa);
VORTA_EPTA_CORE_EXPORT QString pesquisaObjetoCusto();

// --- parameters and mappings: the checks of typed values (values bound) ---------------------------------
/// The equipment registered under a plate (blanks ignored; NUMERO_PLACA) with its cost object; with
/// emUso only vehicles not written off.
VORTA_EPTA_CORE_EXPORT QStringList equipamentoPlaca(bool emUso);
/// A material that can be chosen for a plate (CODIGO_MATERIAL).
VORTA_EPTA_CORE_EXPORT QStringList materialPlaca();
/// An account by its number (CONTA) for a company (CODIGO_EMPRESA), as the account lookup offers them.
VORTA_EPTA_CORE_EXPORT QStringList contaContabil();
/// An active cost object (CODIGO_OBJETO_CUSTO).
VORTA_EPTA_CORE_EXPORT QStringList objetoCusto();

}   // namespace vorta::epta::sql
