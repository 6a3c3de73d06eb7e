/*
 * Runs EPTA imports without a window: a session owns the data sets, hands them to ImportacaoEPTA
 * and gives it a callback that saves the header. Either novo or abrir must run before the import
 * is worked on, since both put the header into editing and open its lines. The functions at the
 * end collect the ids of a period first and then go through them one at a time, each in a session
 * of its own, adding up what came out.
 */
#include "sessaoimportacao.h"
#include "situacaoimportacao.h"

#include "cabecalhoepta.h"
#include "integracaosql.h"

#include "platform/db/field.h"

#include <QDate>
#include <QDateTime>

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
    // The importer gets the data sets once they are prepared, and its callback holds this, so the
    // session has to stay at its address. As the last member, m_importacao is destroyed before the
    // data sets it works on.
    m_importacao = std::make_unique<ImportacaoEPTA>(
        DadosImportacao{lista, itens, validaErros, parametros, deParaProdutos, mostrarLinhas}, progresso,
        [this] { gravarCabecalho(); });
}

SessaoImportacao::~SessaoImportacao() = default;

void SessaoImportacao::novo(double codigoEmpresa)
{
    const QDate hoje = QDate::currentDate();
    abrirImportacoes(lista, codigoEmpresa, hoje, hoje, {true, true, true, true});
    // Set before append, which fires it to fill in the new row. The hook stays on the list after
    // this method returns, hence the copy of codigoEmpresa.
    lista.afterInsert = [codigoEmpresa](db::Query& q) { preencherNovoCabecalho(q, codigoEmpresa); };
    lista.append();
    m_importacao->abrirItens();
}

void SessaoImportacao::abrir(double id)
{
    // The list is opened by company and day, not by id, so the import's own company and day are
    // looked up first.
    db::Query q;
    q.setSqlText(QStringLiteral(
        "SELECT CODIGO_EMPRESA, DATA_IMPORTACAO FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA WHERE ID_IMPORTACAO_DADOS_EPTA = :ID"));
    q.paramByName(QStringLiteral("ID")).setAsFloat(id);
    q.open();
    const auto naoEncontrada = [id] {
        return std::runtime_error(QStringLiteral("Importação %1 não encontrada.").arg(id).toStdString());
    };
    if (q.isEmpty())
        throw naoEncontrada();
    const QDate dia = q.fieldByName(QStringLiteral("DATA_IMPORTACAO")).asDateTime().date();
    abrirImportacoes(lista, q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(), dia, dia,
                     {true, true, true, true});
    // Puts the list on the import itself, as others of the same day may be in it; abrirItens below
    // takes the id from the current row.
    if (!lista.locate(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"), id))
        throw naoEncontrada();
    lista.edit();
    m_importacao->abrirItens();
}

void SessaoImportacao::gravarCabecalho()
{
    // Posting ends the editing, so the header is put back into it for the next change.
    db::postInTransaction(lista);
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

namespace {

/// The imports of a company imported within the period whose situation is one of the letters given
/// ("'P'", "'P', 'I'"), by id.
QList<double> importacoesDoPeriodo(double codigoEmpresa, const QDate& de, const QDate& ate, const char* situacoes)
{
    db::Query q;
    // The letters go into the SQL text itself, so situacoes must be a constant of this code and
    // not input. DE and ATE are bound at midnight; 0.99999 of a day is about 86,399 seconds, which
    // carries the upper bound to 23:59:59 of the last day.
    q.setSqlText(QStringLiteral("SELECT ID_IMPORTACAO_DADOS_EPTA FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA "
                                "WHERE CODIGO_EMPRESA = :EMPRESA AND SITUACAO IN (%1) "
                                "AND DATA_IMPORTACAO BETWEEN :DE AND :ATE + 0.99999 ORDER BY ID_IMPORTACAO_DADOS_EPTA")
                     .arg(QLatin1String(situacoes)));
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(codigoEmpresa);
    q.paramByName(QStringLiteral("DE")).setAsDateTime(QDateTime(de, QTime(0, 0)));
    q.paramByName(QStringLiteral("ATE")).setAsDateTime(QDateTime(ate, QTime(0, 0)));
    // Read to the end before an import is opened, so changes of SITUACAO made later cannot alter
    // the set being worked through.
    QList<double> ids;
    for (q.open(); !q.eof(); q.next())
        ids << q.field(0).asFloat();
    return ids;
}

/// An import left pending: its file and how many of its lines have messages.
ImportacaoPendente pendente(SessaoImportacao& sessao)
{
    ImportacaoPendente p;
    p.id = sessao.id();
    const QString extensao = sessao.lista.fieldByName(QStringLiteral("EXTENSAO_ARQUIVO")).asString();
    p.arquivo = sessao.lista.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString()
        + (extensao.isEmpty() ? QString() : QLatin1Char('.') + extensao);
    db::Query q;
    // COUNT of a column skips nulls: for 10 lines of which 3 have messages it gives 3. It returns
    // one row even without lines, so field(0) can be read without a check.
    q.setSqlText(QStringLiteral("SELECT COUNT(MENSAGEM_ERRO) FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM "
                                "WHERE ID_IMPORTACAO_DADOS_EPTA = :ID"));
    q.paramByName(QStringLiteral("ID")).setAsFloat(p.id);
    q.open();
    p.linhasComMensagens = int(q.field(0).asFloat());
    return p;
}

}   // namespace

ResultadoPendentes validarPendentes(ProgressoImportacao& progresso, double codigoEmpresa, const QDate& de,
                                    const QDate& ate)
{
    const QList<double> ids = importacoesDoPeriodo(codigoEmpresa, de, ate, "'P'");
    ResultadoPendentes resultado;
    resultado.pendentes = int(ids.size());
    for (const double id : ids) {
        SessaoImportacao sessao(progresso, false);
        sessao.abrir(id);
        sessao.importacao().validarErros();
        // An unknown letter gives no value, which compares unequal and leaves the import among the
        // remaining ones. With 5 pending and 3 turned to 'I', validadas is 3 and restantes holds
        // 2.
        if (situacaoDe(sessao.situacao()) == SituacaoImportacao::Importado)
            ++resultado.validadas;
        else
            resultado.restantes << pendente(sessao);
    }
    return resultado;
}

ResultadoAlertas recalcularAlertas(ProgressoImportacao& progresso, double codigoEmpresa, const QDate& de,
                                   const QDate& ate)
{
    const QList<double> ids = importacoesDoPeriodo(codigoEmpresa, de, ate, "'P', 'I'");
    ResultadoAlertas resultado;
    for (const double id : ids) {
        SessaoImportacao sessao(progresso, false);
        sessao.abrir(id);
        sessao.importacao().recalcularAlertas();
        ++resultado.importacoes;
        // Summed over the period: imports with 4 and 0 such lines give 4, with importacoes at 2.
        resultado.linhasComAlertas += sessao.importacao().linhasComAlertas();
    }
    return resultado;
}

}   // namespace vorta::epta
