/*
 * Builds the column definitions of three grids, plus one loose line-number column, as plain values
 * created afresh on each call. Two of the grids come as a list of band titles followed by the
 * columns, each column naming its band by position in that list; the warnings grid is a bare
 * column list without bands. The functions share no state and read no data: a column is tied to
 * its data only by the text of its field name. ExportacaoPlanilha takes the same column lists, so
 * a change to a caption, picture, memo flag or order also changes an exported sheet.
 */
#include "gradesepta.h"

namespace vorta::epta {

// The band numbers count from zero into the title list, so 1 is "Informações Abastecimento" and 5
// is "Alertas". Inserting or removing a title means renumbering the columns of the bands after it.
GradeEPTA gradeItens()
{
    // Field names pass through fromLatin1 and must stay plain ASCII, while captions carry accents
    // and need fromUtf8. The designated initializers have to follow the member order of GridColumn
    // or the code does not compile.
    auto coluna = [](const char* field, const char* caption, int band, const char* picture = "") {
        return ui::GridColumn{.fieldName = QString::fromLatin1(field),
                              .caption = QString::fromUtf8(caption),
                              .band = band,
                              .readOnly = true,
                              .displayFormat = QString::fromLatin1(picture)};
    };
    // Litres with three decimals, money with two, thousands grouped; the unit price keeps the third
    // decimal the pump prices in.
    const char* const tresDecimais = ",0.000";
    // The exporter's lerPicture counts what follows the point: ",0.00" has five characters with
    // the point at index 2, so 5 - 2 - 1 gives two decimals, and the comma before the point turns
    // grouping on. An xlsx cell then gets "#,##0.00".
    const char* const duasDecimais = ",0.00";
    // A field name the data set lacks raises no error in an export; its column just stays empty
    // under its caption, so a misspelling here is easy to overlook.
    return {
        {QString(), QStringLiteral("Informações Abastecimento"), QStringLiteral("Informações do Veículo"),
         QStringLiteral("Requisição"), QStringLiteral("Erro"), QStringLiteral("Alertas")},
        {
            coluna("CODIGO_EMPRESA", "Empresa", 0),
            coluna("CODIGO_FILIAL", "Filial", 0),
            coluna("NUMERO_POSTO", "Número Posto", 0),
            coluna("NUMERO_TANQUE", "Tanque", 1),
            coluna("NUMERO_BOMBA", "Bomba", 1),
            coluna("NUMERO_BICO", "Bico", 1),
            coluna("IDENTIFICADOR_PRODUTO", "Identificador", 1),
            coluna("DESCRICAO_MATERIAL_DE", "Produto", 1),
            coluna("DATA_ABASTECIMENTO", "Data e Hora", 1),
            coluna("NOME_FRENTISTA", "Frentista", 1),
            coluna("QUANTIDADE", "Quantidade", 1, tresDecimais),
            coluna("VALOR_UNITARIO", "Valor Unitário", 1, tresDecimais),
            coluna("VALOR_TOTAL_ABASTECIMENTO", "Valor Total", 1, duasDecimais),
            coluna("NUMERO_CUPOM", "Cupom", 1),
            coluna("ENCERRANTE_BOMBA", "Encerrante Bomba", 1, tresDecimais),
            coluna("IDENTIFICACAO_VEICULO", "Placa", 2),
            coluna("CPF_CNPJ_MOTORISTA", "Motorista", 2),
            coluna("NOME_MOTORISTA", "Nome Motorista", 2),
            coluna("HODOMETRO", "Hodômetro", 2),
            coluna("HORIMETRO", "Horímetro", 2),
            coluna("ANO_REQUISICAO", "Ano", 3),
            coluna("NUMERO_REQUISICAO", "Número", 3),
            // The messages of a line, one per line of the cell, readable from anywhere on the line.
            ui::GridColumn{.fieldName = QStringLiteral("MENSAGEM_ERRO"),
                           .caption = QStringLiteral("Mensagem"),
                           .band = 4,
                           .readOnly = true,
                           .memo = true},
            // The warnings, read like the messages; they do not make the line invalid.
            ui::GridColumn{.fieldName = QStringLiteral("ALERTAS"),
                           .caption = QStringLiteral("Alertas"),
                           .band = 5,
                           .readOnly = true,
                           .memo = true},
        },
    };
}

// None of the lists here includes this column; a caller adds it. With band 0 it joins the first
// group of the grid it is put in, which in gradeItens is the one holding "Empresa".
ui::GridColumn colunaLinha()
{
    return {.fieldName = QStringLiteral("LINHA"), .caption = QStringLiteral("Linha"), .band = 0, .readOnly = true};
}

// Band 0 describes the imported file and band 1 holds its record counts.
GradeEPTA gradeImportacoes()
{
    return {
        {QStringLiteral("Arquivo"), QStringLiteral("Registros")},
        {
            {.fieldName = QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"),
             .caption = QStringLiteral("Id Importação"),
             .band = 0,
             .readOnly = true,
             .alignment = Qt::AlignCenter},
            {.fieldName = QStringLiteral("USUARIO_IMPORTACAO"),
             .caption = QStringLiteral("Usuário"),
             .band = 0,
             .readOnly = true},
            {.fieldName = QStringLiteral("DATA_IMPORTACAO"),
             .caption = QStringLiteral("Data"),
             .band = 0,
             .readOnly = true},
            {.fieldName = QStringLiteral("NOME_ARQUIVO"),
             .caption = QStringLiteral("Nome do Arquivo"),
             .band = 0,
             .readOnly = true,
             .button = true},
            {.fieldName = QStringLiteral("DESCRICAO_SITUACAO"),
             .caption = QStringLiteral("Situação"),
             .band = 0,
             .readOnly = true},
            {.fieldName = QStringLiteral("QTDE_IMPORTADOS"),
             .caption = QStringLiteral("Importados"),
             .band = 1,
             .readOnly = true},
            {.fieldName = QStringLiteral("QTDE_PROCESSADOS"),
             .caption = QStringLiteral("Processados"),
             .band = 1,
             .readOnly = true},
            {.fieldName = QStringLiteral("QTDE_ALERTAS"),
             .caption = QStringLiteral("Alertas"),
             .band = 1,
             .readOnly = true},
        },
    };
}

QList<ui::GridColumn> colunasAlertas()
{
    // The width applies to the grid alone: an xlsx export works out its own from the caption and
    // the field, so "Placa" starts at max(5 + 4, 12) = 12 whatever is given here.
    auto coluna = [](const char* field, const char* caption, int width = 0) {
        return ui::GridColumn{.fieldName = QString::fromLatin1(field),
                              .caption = QString::fromUtf8(caption),
                              .readOnly = true,
                              .width = width};
    };
    return {
        coluna("DATA_ABASTECIMENTO", "Data e Hora", 150),
        coluna("TIPO_ALERTA", "Tipo", 150),
        coluna("PLACA", "Placa", 80),
        // Not a memo column: a double-click on a warning opens its import (a memo column's double-click
        // opens its text); a warning's text is one line, and the column widens to it.
        ui::GridColumn{.fieldName = QStringLiteral("MENSAGEM_ALERTA"),
                       .caption = QStringLiteral("Alerta"),
                       .readOnly = true,
                       .width = 360,
                       .fitContents = true},
        coluna("CODIGO_FRENTISTA", "Frentista", 70),
        coluna("NOME_FRENTISTA", "Nome Frentista", 140),
        coluna("CPF_CNPJ_MOTORISTA", "Motorista", 120),
        coluna("NOME_MOTORISTA", "Nome Motorista", 140),
        coluna("NUMERO_POSTO", "Posto", 60),
        coluna("ID_IMPORTACAO_DADOS_EPTA", "Importação", 80),
        coluna("IDENTIFICADOR_CUSTOMIZADO", "Identificador", 160),
    };
}

}   // namespace vorta::epta
