/*
 * Sets up, opens and fills a list of imports in a data set the caller owns. prepararImportacoes
 * comes first, since it gives the statement whose parameters abrirImportacoes binds on every
 * reopening. preencherNovoCabecalho works on the current row, which the caller must already have
 * inserted.
 */
#include "cabecalhoepta.h"

#include "integracaosql.h"

#include "frame/routines.h"
#include "platform/db/query.h"
#include "platform/db/updatesql.h"

namespace vorta::epta {

void prepararImportacoes(db::Query& lista, db::UpdateSql& upd)
{
    lista.setSql(sql::importacoes());
    sql::importacoesUpdate(upd);
    lista.setUpdateObject(&upd);
    lista.setCachedUpdates(true);
}

void abrirImportacoes(db::Query& lista, double codigoEmpresa, const QDate& inicial, const QDate& final, const SituacoesFiltro& situacoes)
{
    lista.close();
    lista.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    // Both ends are bound at 00:00, so a final date of the 31st is passed as the start of that
    // day; taking in the rest of the day is up to the statement.
    lista.paramByName(QStringLiteral("DATA_INICIAL")).setAsDateTime(QDateTime(inicial, QTime(0, 0)));
    lista.paramByName(QStringLiteral("DATA_FINAL")).setAsDateTime(QDateTime(final, QTime(0, 0)));
    // Each tick travels as the number 1 or 0, so the statement's text stays the same for every
    // combination.
    lista.paramByName(QStringLiteral("PENDENTE")).setAsFloat(situacoes.pendentes ? 1 : 0);
    lista.paramByName(QStringLiteral("IMPORTADO")).setAsFloat(situacoes.importados ? 1 : 0);
    lista.paramByName(QStringLiteral("PROCESSADO")).setAsFloat(situacoes.processados ? 1 : 0);
    lista.paramByName(QStringLiteral("CANCELADO")).setAsFloat(situacoes.cancelados ? 1 : 0);
    lista.open();
}

void preencherNovoCabecalho(db::Query& lista, double codigoEmpresa)
{
    lista.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"))
        .setAsFloat(frame::ProximaSequencia(QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA")));
    lista.fieldByName(QStringLiteral("DATA_IMPORTACAO")).setAsDateTime(frame::DataHoraServidor());
    lista.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    lista.fieldByName(QStringLiteral("SITUACAO")).setAsString(QStringLiteral("P"));
    lista.fieldByName(QStringLiteral("USUARIO_IMPORTACAO")).setAsString(frame::UsuarioAtual());
}

} // namespace vorta::epta
