/*
 * Keeps one import open for editing: its header in lista, its lines in itens, and the importer
 * that works on both. The constructor only prepares the list and opens the parameters and the
 * product mapping. After it, novo or abrir must run, since they open lista, put the header in
 * insert or edit state and then open the lines.
 */
#include "sessaoimportacao.h"

#include "cabecalhoepta.h"
#include "integracaosql.h"

#include "platform/db/field.h"

namespace vorta::epta {

SessaoImportacao::SessaoImportacao(ProgressoImportacao& progresso, bool mostrarLinhas)
{
    prepararImportacoes(lista, updLista);
    ImportacaoEPTA::prepararItens(itens, updItens);
    validaErros.setSql(sql::validaRegistrosErro());
    parametros.setSql(sql::parametros());
    sql::parametrosUpdate(updParametros);
    parametros.setUpdateObject(&updParametros);
    parametros.setCachedUpdates(true);
    parametros.open();
    deParaProdutos.setSql(sql::deParaProdutos());
    deParaProdutos.open();
    // The callback captures this, so the session must stay at its address for as long as the
    // importer may call it.
    m_importacao = std::make_unique<ImportacaoEPTA>(DadosImportacao{lista, itens, validaErros, parametros, deParaProdutos, mostrarLinhas}, progresso, [this] { gravarCabecalho(); });
}

SessaoImportacao::~SessaoImportacao() = default;

void SessaoImportacao::novo(double codigoEmpresa)
{
    const QDate hoje = QDate::currentDate();
    abrirImportacoes(lista, codigoEmpresa, hoje, hoje, {true, true, true, true});
    // Set before append, which triggers it; the company code is captured by value because the
    // handler outlives this call.
    lista.afterInsert = [codigoEmpresa](db::Query& q) { preencherNovoCabecalho(q, codigoEmpresa); };
    lista.append();
    m_importacao->abrirItens();
}

void SessaoImportacao::abrir(double id)
{
    db::Query q;
    q.setSqlText(QStringLiteral("SELECT CODIGO_EMPRESA, DATA_IMPORTACAO FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA WHERE ID_IMPORTACAO_DADOS_EPTA = :ID"));
    q.paramByName(QStringLiteral("ID")).setAsFloat(id);
    q.open();
    const auto naoEncontrada = [id] { return std::runtime_error(QStringLiteral("Importação %1 não encontrada.").arg(id).toStdString()); };
    if (q.isEmpty())
        throw naoEncontrada();
    const QDate dia = q.fieldByName(QStringLiteral("DATA_IMPORTACAO")).asDateTime().date();
    // The list is selected by company and period, not by id, so the header's own company and day
    // are read first. An import of 5 March at 14:30 gives the period 5 March to 5 March, and
    // locate then picks the row.
    abrirImportacoes(lista, q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(), dia, dia, {true, true, true, true});
    if (!lista.locate(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"), id))
        throw naoEncontrada();
    lista.edit();
    m_importacao->abrirItens();
}

void SessaoImportacao::gravarCabecalho()
{
    db::postInTransaction(lista);
    // Posting ends the edit state, so it is entered again for later changes to the header. If the
    // post throws, this line isn't reached.
    lista.edit();
}

QString SessaoImportacao::situacao()
{
    return lista.fieldByName(QStringLiteral("SITUACAO")).asString();
}

double SessaoImportacao::id()
{
    return lista.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).asFloat();
}

} // namespace vorta::epta
