/*
 * Writes an import's lines, or the rows of a list already open, to a spreadsheet file. Both paths
 * build an ExportacaoPlanilha, feed it row by row and finish with concluir; exportarItens runs its
 * own query, while exportarLista walks the caller's data set through percorrerLista.
 */
#include "exportacaoimportacao.h"

#include "gradesepta.h"
#include "integracaosql.h"

#include "platform/db/field.h"
#include "platform/db/query.h"

namespace vorta::epta {

// Errors are tested first, so a line with both a message and a warning gets Erro.
DestaqueLinha destaqueDoItem(db::Query& itens)
{
    if (!itens.fieldByName(QStringLiteral("MENSAGEM_ERRO")).asString().isEmpty())
        return DestaqueLinha::Erro;
    if (!itens.fieldByName(QStringLiteral("ALERTAS")).asString().isEmpty())
        return DestaqueLinha::Alerta;
    return DestaqueLinha::Nenhum;
}

QString nomeAbaItens(double id)
{
    // Fixed notation without decimals keeps a large id whole: 1234567 would otherwise print as
    // 1.23457e+06.
    return QStringLiteral("Importação %1").arg(id, 0, 'f', 0);
}

int exportarItens(double id, const QString& caminho, FormatoPlanilha formato, bool somenteComMensagens)
{
    db::Query cabecalho;
    // Looked up before the sheet object exists, so an unknown id raises the error without starting
    // a file.
    cabecalho.setSqlText(QStringLiteral("SELECT ID_IMPORTACAO_DADOS_EPTA FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA "
                                        "WHERE ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA"));
    cabecalho.paramByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).setAsFloat(id);
    cabecalho.open();
    if (cabecalho.isEmpty())
        throw ErroExportacao(QStringLiteral("Importação %1 não encontrada.").arg(id, 0, 'f', 0));
    cabecalho.close();

    ExportacaoPlanilha planilha(caminho, formato, nomeAbaItens(id), gradeItens().colunas);
    QStringList statement = sql::importacaoItem(true);
    // Lines with only warnings are left out too. The condition has to be appended before the ORDER
    // BY.
    if (somenteComMensagens)
        statement << QStringLiteral("   AND IDEI.MENSAGEM_ERRO IS NOT NULL");
    // The lines as the file gave them.
    statement << QStringLiteral(" ORDER BY IDEI.ID_IMPORTACAO_DADOS_EPTA_ITEM");
    db::Query itens;
    itens.setSql(statement);
    itens.paramByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).setAsFloat(id);
    itens.stream([&] { planilha.escreverLinha(itens, destaqueDoItem(itens)); });
    planilha.concluir();
    return planilha.linhas();
}

// The callback must not move the cursor itself, or rows would be skipped.
void percorrerLista(db::Query& lista, const std::function<void()>& porLinha)
{
    const int atual = lista.recNo();
    lista.disableControls();
    const auto devolver = [&] {
        // Without a current row, as in an empty list, there is no position to return to.
        if (atual > 0)
            lista.setRecNo(atual);
        // Controls come back only after the row is restored, so they don't follow the walk.
        lista.enableControls();
    };
    try {
        for (lista.first(); !lista.eof(); lista.next())
            porLinha();
    } catch (...) {
        devolver();
        throw;
    }
    devolver();
}

int exportarImportacoes(db::Query& lista, const QString& caminho, FormatoPlanilha formato)
{
    return exportarLista(lista, caminho, formato, QStringLiteral("Importações"), gradeImportacoes().colunas);
}

int exportarLista(db::Query& lista, const QString& caminho, FormatoPlanilha formato, const QString& nomeAba,
                  const QList<ui::GridColumn>& colunas)
{
    ExportacaoPlanilha planilha(caminho, formato, nomeAba, colunas);
    percorrerLista(lista, [&] { planilha.escreverLinha(lista); });
    planilha.concluir();
    return planilha.linhas();
}

}   // namespace vorta::epta
