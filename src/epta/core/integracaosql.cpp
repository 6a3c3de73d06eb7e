/*
 * Builds the Oracle statements that list, store, check, process and undo imports of fuelling
 * files, and those that keep the parameters and the product and plate mappings; nothing is
 * executed here. Statements come back as lists of lines and lookups as one string, with values
 * left as named parameters apart from a few numbers written into the text. Shared column lists
 * feed the insert and update texts, so that columns and parameters stay in step. Queries with
 * clause markers wrap their select in a derived table, so that added criteria and sorts can name
 * its output columns. Some blocks commit by themselves; the others leave the transaction to the
 * caller.
 */
#include "integracaosql.h"

#include "platform/db/updatesql.h"

namespace vorta::epta::sql {

namespace {

// Turns literals into the list form of a statement, one element per line. The texts are decoded as
// UTF-8 because some aliases carry accents ("Código"). A comma forgotten between two literals
// still compiles: C++ joins them into one element, and the SQL words at the seam may run together.
QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList l;
    for (const char* t : texts)
        l << QString::fromUtf8(t);
    return l;
}

/// An insert of the given columns into a table, each bound to its field.
QStringList insertInto(const char* table, const QStringList& columns)
{
    // The parameter names are made from the same list and in the same order as the columns, so
    // value and column cannot be mismatched: columns A and B give "(A, B)" and "(:A, :B)".
    QStringList values;
    for (const QString& c : columns)
        values << QLatin1Char(':') + c;
    return {QStringLiteral("INSERT INTO %1").arg(QLatin1String(table)),
            QStringLiteral("  (%1)").arg(columns.join(QStringLiteral(", "))), QStringLiteral("VALUES"),
            QStringLiteral("  (%1)").arg(values.join(QStringLiteral(", ")))};
}

/// An update of the given columns by the old key.
QStringList updateByKey(const char* table, const QStringList& columns, const QString& key)
{
    // One arg() call fills both places of %1, so column PLACA becomes "PLACA = :PLACA".
    QStringList sets;
    for (const QString& c : columns)
        sets << QStringLiteral("%1 = :%1").arg(c);
    // The key may be among the columns being set, so its new value and the one that finds the row
    // need separate parameters, :X and :OLD_X. With a single parameter, a changed key would look
    // for a row that does not exist yet. Only the key is compared, not the other old values, so a
    // row changed meanwhile by another session still matches.
    return {QStringLiteral("UPDATE %1").arg(QLatin1String(table)),
            QStringLiteral("   SET %1").arg(sets.join(QStringLiteral(",\n       "))),
            QStringLiteral(" WHERE %1 = :OLD_%1").arg(key)};
}

// The single parameter is the old key, as in updateByKey(), so the row is found by the key it was
// read with even if the field was edited since.
QStringList deleteByKey(const char* table, const QString& key)
{
    return {QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)), QStringLiteral(" WHERE %1 = :OLD_%1").arg(key)};
}

// The header columns that importacoesUpdate() writes. The counts and the situation's description
// in importacoes() are computed there and have no place here; the stored file and its hash are
// left out too, as armazenarArquivo() writes them, so saving a header does not touch them.
const QStringList& colunasCabecalho()
{
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid.
    static const QStringList columns{QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"),
                                     QStringLiteral("CODIGO_EMPRESA"),
                                     QStringLiteral("USUARIO_IMPORTACAO"),
                                     QStringLiteral("DATA_IMPORTACAO"),
                                     QStringLiteral("NOME_ARQUIVO"),
                                     QStringLiteral("EXTENSAO_ARQUIVO"),
                                     QStringLiteral("SITUACAO")};
    return columns;
}

// The columns of a plate's parameters that parametroPlacaUpdate() writes. The names and
// descriptions that parametroPlaca() joins in belong to other tables, and listing one of them here
// would make the insert and the update fail.
const QStringList& colunasPlaca()
{
    static const QStringList columns{QStringLiteral("ID_PARAMETRO_PLACA_EPTA"),
                                     QStringLiteral("PLACA"),
                                     QStringLiteral("CODIGO_MATERIAL"),
                                     QStringLiteral("CODIGO_CONTA_CONTABIL"),
                                     QStringLiteral("CODIGO_OBJETO_CUSTO"),
                                     QStringLiteral("CODIGO_EQUIPAMENTO"),
                                     QStringLiteral("PLACA_PARA"),
                                     QStringLiteral("CODIGO_EQUIPAMENTO_PARA"),
                                     QStringLiteral("CAPACIDADE_TANQUE_LITROS")};
    return columns;
}

}   // namespace

// The columns of an imported line, used by importacaoItem() to read and by importacaoItemUpdate()
// to write. A name added here enters the select, the insert and the update at once, so the column
// must exist in the item table and the row being saved must supply a value for its parameters.
const QStringList& colunasItem()
{
    static const QStringList columns = lines({
        "ID_IMPORTACAO_DADOS_EPTA_ITEM",
        "ID_IMPORTACAO_DADOS_EPTA",
        "IDENTIFICACAO_VEICULO",
        "HODOMETRO",
        "HORIMETRO",
        "IDENTIFICADOR_CUSTOMIZADO",
        "CODIGO_EMPRESA",
        "CODIGO_FILIAL",
        "NUMERO_POSTO",
        "NUMERO_TANQUE",
        "NUMERO_BOMBA",
        "NUMERO_BICO",
        "IDENTIFICADOR_PRODUTO",
        "DATA_ABASTECIMENTO",
        "CODIGO_FRENTISTA",
        "QUANTIDADE",
        "CPF_CNPJ_FRENTISTA",
        "CPF_CNPJ_MOTORISTA",
        "VALOR_UNITARIO",
        "VALOR_TOTAL_ABASTECIMENTO",
        "NUMERO_CUPOM",
        "ENCERRANTE_BOMBA",
        "ANO_REQUISICAO",
        "NUMERO_REQUISICAO",
        "MENSAGEM_ERRO",
    });
    return columns;
}

// Lists a company's imports by period and situation. Each situation has its own parameter, which
// lets its rows through when it is 1; with all four at 0 the list is empty. DATA_FINAL is expected
// at midnight: Oracle counts in days, and 0.99999 of a day is 86399 seconds, so the period runs to
// 23:59:59 of the last day. A line with warnings of kinds 2 and 5 adds 1 to QTDE_ALERTAS, since
// only the row of kind 2 has no lower kind beside it.
QStringList importacoes()
{
    // The list sits inside a derived table, so that the filter dialog's criteria (after the WHERE
    // marker) and the title sorts (after the ORDER BY marker) apply to its columns. Each header's lines
    // are counted by a subquery on the item table's index (import, requisition number), which holds
    // all it reads: no join of every line with its header to group and sort, and a header without
    // lines counts 0. A line without a requisition number is not processed (NULL <> 0 is not true).
    // QTDE_ALERTAS counts the lines that have warnings: a line's warning of the first kind, found by the
    // warnings' key (no set of distinct lines is built per import).
    return lines({
        "SELECT * FROM (",
        "SELECT IDE.ID_IMPORTACAO_DADOS_EPTA, IDE.CODIGO_EMPRESA, IDE.USUARIO_IMPORTACAO, IDE.DATA_IMPORTACAO,",
        "       IDE.NOME_ARQUIVO, IDE.EXTENSAO_ARQUIVO, IDE.SITUACAO,",
        "       CASE IDE.SITUACAO WHEN 'P' THEN 'Pendente' WHEN 'I' THEN 'Importado' WHEN 'R' THEN 'Processado'",
        "            ELSE 'Cancelado' END DESCRICAO_SITUACAO,",
        "       (SELECT COUNT(*) FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM IDEI",
        "         WHERE IDEI.ID_IMPORTACAO_DADOS_EPTA = IDE.ID_IMPORTACAO_DADOS_EPTA) QTDE_IMPORTADOS,",
        "       (SELECT COUNT(*) FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM IDEI",
        "         WHERE IDEI.ID_IMPORTACAO_DADOS_EPTA = IDE.ID_IMPORTACAO_DADOS_EPTA",
        "           AND IDEI.NUMERO_REQUISICAO <> 0) QTDE_PROCESSADOS,",
        "       (SELECT COUNT(*) FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR IDEA",
        "         WHERE IDEA.ID_IMPORTACAO_DADOS_EPTA = IDE.ID_IMPORTACAO_DADOS_EPTA",
        "           AND NOT EXISTS (SELECT 1 FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR IDEO",
        "                            WHERE IDEO.ID_IMPORTACAO_DADOS_EPTA_ITEM = IDEA.ID_IMPORTACAO_DADOS_EPTA_ITEM",
        "                              AND IDEO.TIPO_ALERTA < IDEA.TIPO_ALERTA)) QTDE_ALERTAS",
        "  FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA IDE",
        " WHERE IDE.CODIGO_EMPRESA = :CODIGO_EMPRESA",
        "   AND IDE.DATA_IMPORTACAO BETWEEN :DATA_INICIAL AND :DATA_FINAL + 0.99999",
        "   AND ((IDE.SITUACAO = 'P' AND :PENDENTE = 1) OR (IDE.SITUACAO = 'I' AND :IMPORTADO = 1)",
        "     OR (IDE.SITUACAO = 'R' AND :PROCESSADO = 1) OR (IDE.SITUACAO = 'C' AND :CANCELADO = 1))",
        ") IMPORTACOES",
        "/* Clausula WHERE */",
        "/* Clausula ORDER BY */",
        "ORDER BY DATA_IMPORTACAO DESC",
    });
}

namespace {

/// The processed fuellings of a company within a period of whole days: lines that carry a requisition
/// of imports in 'R' (a line without a requisition number is not processed: NULL <> 0 is not true).
/// COM_HODOMETRO is 1 for a reading, 0 for a fuelling without one (null or 0). `extra` narrows it.
QStringList abastecimentosProcessados(const char* extra)
{
    // This text is placed inside the parentheses of other statements, so the outer levels depend
    // on its aliases PLACA and COM_HODOMETRO, and its parameters become parameters of the whole
    // statement. It ends within its WHERE clause and has no ORDER BY, which is what allows a
    // condition to be appended.
    QStringList l = lines({
        "SELECT TRIM(IDEI.IDENTIFICACAO_VEICULO) PLACA, IDEI.ID_IMPORTACAO_DADOS_EPTA_ITEM, IDEI.DATA_ABASTECIMENTO,",
        "       IDEI.HODOMETRO, IDEI.QUANTIDADE, IDEI.VALOR_TOTAL_ABASTECIMENTO,",
        "       CASE WHEN NVL(IDEI.HODOMETRO, 0) <> 0 THEN 1 ELSE 0 END COM_HODOMETRO",
        "  FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM IDEI",
        "  JOIN VORTA_FRO.IMPORTACAO_DADOS_EPTA IDE ON IDE.ID_IMPORTACAO_DADOS_EPTA = IDEI.ID_IMPORTACAO_DADOS_EPTA",
        " WHERE IDE.CODIGO_EMPRESA = :CODIGO_EMPRESA",
        "   AND IDE.SITUACAO = 'R'",
        "   AND IDEI.NUMERO_REQUISICAO <> 0",
        "   AND IDEI.DATA_ABASTECIMENTO BETWEEN :DATA_INICIAL AND :DATA_FINAL + 0.99999",
    });
    // An empty text adds nothing; a null pointer is not allowed, as the first character is read.
    // Any other text has to start with AND, because it continues the WHERE clause above.
    if (*extra)
        l << QString::fromUtf8(extra);
    return l;
}

}   // namespace

// Gives one row per plate with litres, cost, distance and averages. Take readings of 1000, 1400
// and 1900 km with 40, 50 and 60 litres: LITROS is 150, DISTANCIA is 900, LITROS_MEDIA is 50 + 60
// = 110 and KM_POR_LITRO is 900 / 110 = 8.18. A plate with a single reading has distance 0, and
// one without readings has a null distance; in both cases the averages are null, and the CASE
// conditions also prevent a division by zero.
QStringList consumoPorVeiculo()
{
    // Readings are numbered per plate from the first and from the last by date (the key breaks ties);
    // fuellings without one make a partition of their own and count only in litres, cost and their
    // number. Full-tank rule: the distance runs from the first reading to the last, and the fuel that
    // covered it is that of the readings after the first.
    QStringList l = lines({
        "SELECT * FROM (",
        "SELECT C.PLACA, C.LITROS, C.DISTANCIA,",
        "       ROUND(CASE WHEN C.DISTANCIA > 0 AND C.LITROS_MEDIA > 0 THEN C.DISTANCIA / C.LITROS_MEDIA END, 2) KM_POR_LITRO,",
        "       C.CUSTO,",
        "       ROUND(CASE WHEN C.DISTANCIA > 0 AND C.LITROS_MEDIA > 0 THEN C.CUSTO_MEDIA / C.DISTANCIA END, 3) CUSTO_POR_KM,",
        "       C.ABASTECIMENTOS, C.SEM_HODOMETRO,",
        "       CASE WHEN C.DISTANCIA > 0 AND C.LITROS_MEDIA > 0 THEN ROUND(C.LITROS_MEDIA, 3) END LITROS_MEDIA,",
        "       CASE WHEN C.DISTANCIA > 0 AND C.LITROS_MEDIA > 0 THEN ROUND(C.CUSTO_MEDIA, 2) END CUSTO_MEDIA",
        "  FROM (SELECT A.PLACA, ROUND(SUM(A.QUANTIDADE), 2) LITROS,",
        "               MAX(CASE WHEN A.COM_HODOMETRO = 1 AND A.DO_FIM = 1 THEN A.HODOMETRO END)",
        "                 - MAX(CASE WHEN A.COM_HODOMETRO = 1 AND A.DO_INICIO = 1 THEN A.HODOMETRO END) DISTANCIA,",
        "               SUM(CASE WHEN A.COM_HODOMETRO = 1 AND A.DO_INICIO > 1 THEN A.QUANTIDADE ELSE 0 END) LITROS_MEDIA,",
        "               ROUND(SUM(A.VALOR_TOTAL_ABASTECIMENTO), 2) CUSTO,",
        "               SUM(CASE WHEN A.COM_HODOMETRO = 1 AND A.DO_INICIO > 1 THEN A.VALOR_TOTAL_ABASTECIMENTO ELSE 0 END) CUSTO_MEDIA,",
        "               COUNT(*) ABASTECIMENTOS, SUM(1 - A.COM_HODOMETRO) SEM_HODOMETRO",
        "          FROM (SELECT L.PLACA, L.HODOMETRO, L.QUANTIDADE, L.VALOR_TOTAL_ABASTECIMENTO, L.COM_HODOMETRO,",
        "                       ROW_NUMBER() OVER (PARTITION BY L.PLACA, L.COM_HODOMETRO",
        "                                          ORDER BY L.DATA_ABASTECIMENTO, L.ID_IMPORTACAO_DADOS_EPTA_ITEM) DO_INICIO,",
        "                       ROW_NUMBER() OVER (PARTITION BY L.PLACA, L.COM_HODOMETRO",
        "                                          ORDER BY L.DATA_ABASTECIMENTO DESC, L.ID_IMPORTACAO_DADOS_EPTA_ITEM DESC) DO_FIM",
        "                  FROM (",
    });
    // No further condition, so every plate of the company is included. The partition by
    // COM_HODOMETRO around it matters here: without it, a fuelling that has no reading could take
    // number 1 and the plate's first reading would be missed.
    l << abastecimentosProcessados("");
    // Closes the nested levels from the inside out. They cannot be merged: the row numbers must
    // exist before the grouping can pick the first and last reading, and the sums must exist
    // before the ratios can use them by name.
    l << lines({
        "                       ) L) A",
        "         GROUP BY A.PLACA) C",
        ") CONSUMO",
        "/* Clausula WHERE */",
        "/* Clausula ORDER BY */",
        "ORDER BY PLACA",
    });
    return l;
}

// Gives one row per reading of a single plate, from its second reading on, with the distance since
// the previous one. A reading of 1400 after 1000 with 50 litres gives 400 km and 8 km per litre.
// When the reading did not rise or the quantity is not positive, the row is still returned, with
// its distance (perhaps zero or negative) and a null KM_POR_LITRO.
QStringList consumoAoLongoDoTempo()
{
    QStringList l = lines({
        "SELECT S.ID_IMPORTACAO_DADOS_EPTA_ITEM, S.DATA_ABASTECIMENTO, S.HODOMETRO, S.QUANTIDADE,",
        "       S.HODOMETRO - S.HODOMETRO_ANTERIOR DISTANCIA,",
        "       ROUND(CASE WHEN S.HODOMETRO > S.HODOMETRO_ANTERIOR AND S.QUANTIDADE > 0",
        "                  THEN (S.HODOMETRO - S.HODOMETRO_ANTERIOR) / S.QUANTIDADE END, 2) KM_POR_LITRO",
        "  FROM (SELECT L.ID_IMPORTACAO_DADOS_EPTA_ITEM, L.DATA_ABASTECIMENTO, L.HODOMETRO, L.QUANTIDADE,",
        "               LAG(L.HODOMETRO) OVER (ORDER BY L.DATA_ABASTECIMENTO, L.ID_IMPORTACAO_DADOS_EPTA_ITEM) HODOMETRO_ANTERIOR",
        "          FROM (",
    });
    // The column is trimmed but the parameter is not, so :PLACA has to come without surrounding
    // spaces, as consumoPorVeiculo() returns it.
    l << abastecimentosProcessados("   AND TRIM(IDEI.IDENTIFICACAO_VEICULO) = :PLACA");
    // The COM_HODOMETRO filter works at the same level as LAG and is applied before it, so a
    // fuelling without a reading is passed over and the previous value is always a real reading.
    // The test on HODOMETRO_ANTERIOR needs the level outside, because a window function's result
    // cannot be used in the WHERE clause of its own select; it drops the first reading, which has
    // nothing to be compared with.
    l << lines({
        "               ) L",
        "         WHERE L.COM_HODOMETRO = 1) S",
        " WHERE S.HODOMETRO_ANTERIOR IS NOT NULL",
        " ORDER BY S.DATA_ABASTECIMENTO",
    });
    return l;
}

// Gives one row per warning, so a line with three warnings appears three times and a line without
// any does not appear. Attendant and driver are left joins, so an unknown one leaves the name null
// instead of hiding the warning. Drivers are matched on 14 digits: an 11-digit 12345678901 in the
// entity table becomes 00012345678901. Grouping by that padded number keeps one name per number,
// so entities sharing it do not multiply the rows.
QStringList alertasAbastecimentos(const QStringList& condicoes)
{
    // The one statement that reads the warnings of lines by their fuelling: the kind and the text as
    // the warnings' table gives them, beside the line's vehicle, attendant, driver and station. A
    // cancelled import's lines were undone (and its file may have been imported again), so its
    // warnings are left out. A derived table, so that the conditions and the order name its columns.
    QStringList l = lines({
        "SELECT * FROM (",
        "SELECT IDEA.ID_IMPORTACAO_DADOS_EPTA, IDEA.ID_IMPORTACAO_DADOS_EPTA_ITEM, IDEI.DATA_ABASTECIMENTO,",
        "       IDEA.TIPO_ALERTA, IDEA.MENSAGEM_ALERTA, TRIM(IDEI.IDENTIFICACAO_VEICULO) PLACA,",
        "       IDEI.CODIGO_FRENTISTA, F.NOME NOME_FRENTISTA, IDEI.CPF_CNPJ_MOTORISTA, E.NOME NOME_MOTORISTA,",
        "       IDEI.NUMERO_POSTO, IDEI.IDENTIFICADOR_CUSTOMIZADO, IDE.SITUACAO",
        "  FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA IDE",
        "  JOIN VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM IDEI ON IDEI.ID_IMPORTACAO_DADOS_EPTA = IDE.ID_IMPORTACAO_DADOS_EPTA",
        "  JOIN VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA IDEA",
        "    ON IDEA.ID_IMPORTACAO_DADOS_EPTA_ITEM = IDEI.ID_IMPORTACAO_DADOS_EPTA_ITEM",
        "  LEFT JOIN VORTA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = IDEI.CODIGO_FRENTISTA",
        "  LEFT JOIN (SELECT LPAD(EN.CPF_CNPJ, 14, '0') CPF_CNPJ, MAX(EN.NOME) NOME",
        "               FROM VORTA_VEN.ENTIDADE EN",
        "              GROUP BY LPAD(EN.CPF_CNPJ, 14, '0')) E ON E.CPF_CNPJ = IDEI.CPF_CNPJ_MOTORISTA",
        " WHERE IDE.CODIGO_EMPRESA = :CODIGO_EMPRESA",
        "   AND IDE.SITUACAO <> 'C'",
        "   AND IDEI.DATA_ABASTECIMENTO BETWEEN :DATA_INICIAL AND :DATA_FINAL + 0.99999",
        ") ALERTAS",
        "/* Clausula WHERE */",
    });
    // The first condition opens the WHERE clause and the others continue it with AND; an empty
    // list leaves the statement without one. Each is inserted as it stands, so a condition
    // containing OR needs its own parentheses: "A OR B" followed by "C" would be read as A OR (B
    // AND C).
    for (qsizetype i = 0; i < condicoes.size(); ++i)
        l << (i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral("   AND ")) + condicoes[i];
    // Added after the conditions, since the ORDER BY clause has to follow the WHERE clause. The
    // line's key and the kind settle the order of warnings that share a date.
    l << lines({
        "/* Clausula ORDER BY */",
        "ORDER BY DATA_ABASTECIMENTO, ID_IMPORTACAO_DADOS_EPTA_ITEM, TIPO_ALERTA",
    });
    return l;
}

// Reads the company, date and situation of one import by its key; an unknown key gives no row.
QStringList cabecalhoImportacao()
{
    return lines({
        "SELECT IDE.CODIGO_EMPRESA, IDE.DATA_IMPORTACAO, IDE.SITUACAO",
        "  FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA IDE",
        " WHERE IDE.ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA",
    });
}

// Fills the three statements that save a header row. The list from importacoes() carries computed
// columns as well, but only those of colunasCabecalho() are written back.
void importacoesUpdate(db::UpdateSql& upd)
{
    const QString key = QStringLiteral("ID_IMPORTACAO_DADOS_EPTA");
    upd.insertSql() = insertInto("VORTA_FRO.IMPORTACAO_DADOS_EPTA", colunasCabecalho());
    upd.modifySql() = updateByKey("VORTA_FRO.IMPORTACAO_DADOS_EPTA", colunasCabecalho(), key);
    upd.deleteSql() = deleteByKey("VORTA_FRO.IMPORTACAO_DADOS_EPTA", key);
}

// Reads the lines of an import with product, attendant and driver names and their warnings in one
// cell. With alertasPorLinha the warnings come from a subquery for each line and there is no LINHA
// column; without it they come from one grouped join and LINHA is present. Code that uses LINHA
// therefore depends on the whole load.
QStringList importacaoItem(bool alertasPorLinha)
{
    // The prefix is needed because joined tables repeat some names: the grouped warnings also
    // expose ID_IMPORTACAO_DADOS_EPTA_ITEM, which would be ambiguous without it.
    QStringList columns;
    for (const QString& c : colunasItem())
        columns << QStringLiteral("IDEI.") + c;
    QStringList l{QStringLiteral("SELECT %1,").arg(columns.join(QStringLiteral(",\n       ")))};
    // The product's and the driver's names are grouped once per statement and joined, not looked up
    // again for every line (a driver's lookup by a padded number would read every entity per line).
    l << lines({
        "       V.DESCRICAO_MATERIAL_DE,",
        "       F.NOME NOME_FRENTISTA,",
        "       E.NOME NOME_MOTORISTA,",
    });
    // The warnings of a line, each after "- " and one per line of the cell, as its messages are.
    const QString alertas = QStringLiteral(
                                "LISTAGG('- ' || IDEA.MENSAGEM_ALERTA, '%1') WITHIN GROUP (ORDER BY IDEA.TIPO_ALERTA)")
                                .arg(QChar(13));
    // Read line by line, each line's warnings are found by its key (the table's primary key) and no
    // table of every warning of the import is built; a whole load groups them once.
    // A whole load also numbers the lines as in their file (their order in the import), where a person
    // finds the line a message names.
    if (!alertasPorLinha)
        l << QStringLiteral("       ROW_NUMBER() OVER (ORDER BY IDEI.ID_IMPORTACAO_DADOS_EPTA_ITEM) LINHA,");
    // Either form closes the select list, so it carries no trailing comma while every item before
    // it does. A new column has to go above this point. Both forms name the result ALERTAS, so
    // readers of that column need not know which was used.
    if (alertasPorLinha)
        l << QStringLiteral("       (SELECT %1").arg(alertas)
          << QStringLiteral("          FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA IDEA")
          << QStringLiteral(
                 "         WHERE IDEA.ID_IMPORTACAO_DADOS_EPTA_ITEM = IDEI.ID_IMPORTACAO_DADOS_EPTA_ITEM) ALERTAS");
    else
        l << QStringLiteral("       A.ALERTAS");
    // The view has rows per plate as well as per product, so it is reduced to one row per product
    // before the join; joined directly, it would repeat a line for each plate. The entities are
    // grouped for the same reason. Left joins keep the lines whose product, attendant or driver is
    // unknown.
    l << lines({
        "  FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM IDEI",
        "  LEFT JOIN VORTA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = IDEI.CODIGO_FRENTISTA",
        "  LEFT JOIN (SELECT VP.CODIGO_MATERIAL_DE, MAX(VP.DESCRICAO_MATERIAL_DE) DESCRICAO_MATERIAL_DE",
        "               FROM VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA VP",
        "              GROUP BY VP.CODIGO_MATERIAL_DE) V ON V.CODIGO_MATERIAL_DE = IDEI.IDENTIFICADOR_PRODUTO",
        "  LEFT JOIN (SELECT LPAD(EN.CPF_CNPJ, 14, '0') CPF_CNPJ, MAX(EN.NOME) NOME",
        "               FROM VORTA_VEN.ENTIDADE EN",
        "              GROUP BY LPAD(EN.CPF_CNPJ, 14, '0')) E ON E.CPF_CNPJ = IDEI.CPF_CNPJ_MOTORISTA",
    });
    // The warnings are limited to this import before they are grouped, so those of other imports
    // are not aggregated. The import's key then appears twice in the statement under one parameter
    // name, and both places need the same value. A line without warnings stays, with ALERTAS null.
    if (!alertasPorLinha)
        l << QStringLiteral("  LEFT JOIN (SELECT IDEA.ID_IMPORTACAO_DADOS_EPTA_ITEM, %1 ALERTAS").arg(alertas)
          << QStringLiteral("               FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA IDEA")
          << QStringLiteral("              WHERE IDEA.ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA")
          << QStringLiteral("              GROUP BY IDEA.ID_IMPORTACAO_DADOS_EPTA_ITEM) A")
          << QStringLiteral("         ON A.ID_IMPORTACAO_DADOS_EPTA_ITEM = IDEI.ID_IMPORTACAO_DADOS_EPTA_ITEM");
    // LINHA is numbered after this filter, so a further condition added here would renumber the
    // lines and they would no longer match their position in the file. There is no ORDER BY: a
    // reader that needs the order of the file has to sort.
    l << QStringLiteral(" WHERE IDEI.ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA");
    return l;
}

// Saves lines through the columns of colunasItem(); the names, LINHA and ALERTAS that
// importacaoItem() adds are for reading and do not reach the table.
void importacaoItemUpdate(db::UpdateSql& upd)
{
    const QString key = QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM");
    upd.insertSql() = insertInto("VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM", colunasItem());
    upd.modifySql() = updateByKey("VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM", colunasItem(), key);
    upd.deleteSql() = deleteByKey("VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM", key);
}

// Returns a row with 1 for each line of the import that has an error message, and no row when
// there is none, so the presence of a row is the answer and not its value.
QStringList validaRegistrosErro()
{
    return lines({
        "select  1 POSSUI_ERROS",
        "  from VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM",
        " where ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA",
        "   and MENSAGEM_ERRO is not null",
    });
}

// The columns of the parameters that parametrosUpdate() writes. The key must stay first, because
// that function takes the first name as the key of its UPDATE.
const QStringList& colunasParametros()
{
    static const QStringList columns = lines(
        {"ID_PARAMETRO_EPTA", "CODIGO_TIPO_MOVIMENTACAO_REQ", "CAMINHO_ARQUIVO_EPTA", "LIMITE_HODOMETRO_KM",
         "LIMITE_HORIMETRO_HORAS", "TOLERANCIA_ENCERRANTE_LITROS", "INTERVALO_MINIMO_MINUTOS", "CONSUMO_PERIODOS",
         "CONSUMO_FATOR_MINIMO", "CONSUMO_FATOR_MAXIMO", "TOLERANCIA_CAPACIDADE_PERCENTUAL", "PRODUTO_ABASTECIMENTOS",
         "TOLERANCIA_PRECO_PERCENTUAL"});
    return columns;
}

// Has no WHERE clause, so it returns all the parameter rows there are. The movement type is a left
// join: a row whose type is not set or not found is still read, with a null description.
QStringList parametros()
{
    return lines({
        "SELECT P.ID_PARAMETRO_EPTA, P.CODIGO_TIPO_MOVIMENTACAO_REQ, P.CAMINHO_ARQUIVO_EPTA,",
        "       P.LIMITE_HODOMETRO_KM, P.LIMITE_HORIMETRO_HORAS, P.TOLERANCIA_ENCERRANTE_LITROS, P.INTERVALO_MINIMO_MINUTOS,",
        "       P.CONSUMO_PERIODOS, P.CONSUMO_FATOR_MINIMO, P.CONSUMO_FATOR_MAXIMO, P.TOLERANCIA_CAPACIDADE_PERCENTUAL,",
        "       P.PRODUTO_ABASTECIMENTOS, P.TOLERANCIA_PRECO_PERCENTUAL,",
        "       TM.DESCRICAO DESCRICAO_TIPO_MOVIMENTACAO",
        "  FROM VORTA_FRO.PARAMETRO_EPTA P",
        "  LEFT JOIN VORTA_MAT.TIPO_MOVIMENTACAO TM ON TM.CODIGO_TIPO_MOVIMENTACAO = P.CODIGO_TIPO_MOVIMENTACAO_REQ",
    });
}

// Allows parameters to be inserted and changed, but not deleted.
void parametrosUpdate(db::UpdateSql& upd)
{
    const QStringList& columns = colunasParametros();
    upd.insertSql() = insertInto("VORTA_FRO.PARAMETRO_EPTA", columns);
    upd.modifySql() = updateByKey("VORTA_FRO.PARAMETRO_EPTA", columns, columns.first());
    // Emptied rather than left alone, so that a delete statement already held by the object does
    // not remain.
    upd.deleteSql().clear();
}

// Lists the products of the files with the material each one stands for. The left join keeps
// products that have no material yet, which are the ones a user has to complete.
QStringList deParaProdutos()
{
    return lines({
        "SELECT DP.ID_MATERIAL_DE_PARA_EPTA, DP.CODIGO_MATERIAL_DE, DP.DESCRICAO_MATERIAL_DE, DP.CODIGO_MATERIAL_PARA,",
        "       M.NOME DESCRICAO_MATERIAL_PARA",
        "  FROM VORTA_FRO.MATERIAL_DE_PARA_EPTA DP",
        "  LEFT JOIN VORTA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = DP.CODIGO_MATERIAL_PARA",
    });
}

// The only change that can be saved is the material a product is mapped to. The insert and delete
// texts are emptied, and the product's own code and description are not in the UPDATE, so edits to
// them are not stored.
void deParaProdutosUpdate(db::UpdateSql& upd)
{
    upd.insertSql().clear();
    upd.modifySql() = updateByKey("VORTA_FRO.MATERIAL_DE_PARA_EPTA", {QStringLiteral("CODIGO_MATERIAL_PARA")},
                                  QStringLiteral("ID_MATERIAL_DE_PARA_EPTA"));
    upd.deleteSql().clear();
}

// Reads the plates' parameters with the names behind their codes. The cost object table is joined
// twice: OCV through the plate's equipment, OC through the code kept in the row itself, so the two
// descriptions can differ. PLACA_PESQUISA is the plate without spaces, "ABC 1234" as "ABC1234", so
// that a search need not know how it was typed.
QStringList parametroPlaca()
{
    return lines({
        "SELECT PP.ID_PARAMETRO_PLACA_EPTA, PP.PLACA, REPLACE(PP.PLACA, ' ', '') PLACA_PESQUISA, PP.CODIGO_MATERIAL,",
        "       PP.CODIGO_CONTA_CONTABIL, PP.CODIGO_OBJETO_CUSTO, PP.CODIGO_EQUIPAMENTO, PP.PLACA_PARA, PP.CODIGO_EQUIPAMENTO_PARA,",
        "       PP.CAPACIDADE_TANQUE_LITROS,",
        "       EQ.CODIGO_OBJETO_CUSTO CODIGO_OBJETO_CUSTO_VEICULO, OCV.DESCRICAO DESC_OBJETO_CUSTO_VEICULO,",
        "       CC.CONTA CONTA_CONTABIL, CC.POSSUI_CENTRO_CUSTO, CC.DESCRICAO DESCRICAO_CONTA_CONTABIL,",
        "       OC.DESCRICAO DESC_OBJETO_CUSTO, M.NOME",
        "  FROM VORTA_FRO.PARAMETRO_PLACA_EPTA PP",
        "  LEFT JOIN VORTA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = PP.CODIGO_EQUIPAMENTO",
        "  LEFT JOIN VORTA_GER.OBJETO_CUSTO OCV ON OCV.CODIGO_OBJETO_CUSTO = EQ.CODIGO_OBJETO_CUSTO",
        "  LEFT JOIN VORTA_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = PP.CODIGO_CONTA_CONTABIL",
        "  LEFT JOIN VORTA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = PP.CODIGO_OBJETO_CUSTO",
        "  LEFT JOIN VORTA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PP.CODIGO_MATERIAL",
    });
}

// Writes the columns of colunasPlaca(); PLACA_PESQUISA and the joined descriptions are not among
// them.
void parametroPlacaUpdate(db::UpdateSql& upd)
{
    const QString key = QStringLiteral("ID_PARAMETRO_PLACA_EPTA");
    upd.insertSql() = insertInto("VORTA_FRO.PARAMETRO_PLACA_EPTA", colunasPlaca());
    upd.modifySql() = updateByKey("VORTA_FRO.PARAMETRO_PLACA_EPTA", colunasPlaca(), key);
    upd.deleteSql() = deleteByKey("VORTA_FRO.PARAMETRO_PLACA_EPTA", key);
}

// Lists the companies that are not a branch of another one. With branch rows (1, 1) and (1, 2),
// company 1 stays, because its row points to itself, and company 2 is left out. The <> test also
// removes null branch codes, and a single null in the list would make NOT IN reject every company.
// The order is that of the joined text, so "10-" comes before "2-".
QStringList empresas()
{
    return lines({
        "SELECT E.CODIGO_EMPRESA, E.RAZAO_SOCIAL, E.CODIGO_EMPRESA || '-' || E.RAZAO_SOCIAL EMPRESA, E.CGC, E.INSCRICAO_ESTADUAL",
        "  FROM VORTA_FIS.EMPRESA E",
        " WHERE E.CODIGO_EMPRESA NOT IN (SELECT F.CODIGO_EMPRESA_FILIAL",
        "                                  FROM VORTA_FIS.FILIAL F",
        "                                 WHERE F.CODIGO_EMPRESA <> F.CODIGO_EMPRESA_FILIAL)",
        " ORDER BY EMPRESA",
    });
}

// Stores the file and its hash in a header that already exists, both in the same UPDATE so that
// they change together. If the header has not been inserted yet, no row is updated and the
// database raises no error. The commit is left to the caller.
QStringList armazenarArquivo()
{
    return lines({
        "   UPDATE VORTA_FRO.IMPORTACAO_DADOS_EPTA                                        ",
        "   SET ARQUIVO_IMPORTADO  = :ARQUIVO,                                            ",
        "       SHA256_ARQUIVO     = :SHA256                                              ",
        " WHERE ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA                      ",
    });
}

// Deletes all the lines of an import and keeps its header. The block does not commit, so the
// caller can still roll back, and an import without lines is not an error.
QStringList apagarItens()
{
    return lines({
        "  begin                                                                         ",
        "    delete VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM IDEI                            ",
        "     where ID_IMPORTACAO_DADOS_EPTA =  :ID_IMPORTACAO_DADOS_EPTA ;              ",
        "  end ;                                                                         ",
    });
}

// Returns the stored file with its name put together again, "abast" and "txt" giving "abast.txt";
// the dot is added here, so the extension is expected without one.
QStringList arquivoImportado()
{
    return lines({
        "SELECT IDE.NOME_ARQUIVO || '.' || IDE.EXTENSAO_ARQUIVO NOME_ARQUIVO, ",
        "       IDE.ARQUIVO_IMPORTADO ",
        "  FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA IDE ",
        " WHERE IDE.ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA",
    });
}

// The parameter is compared with the plate without spaces, and nothing is stripped from it here,
// so the caller has to remove the spaces first: "ABC 1234" would find nothing.
QStringList placaMaterial()
{
    return lines({
        "SELECT T.*                                                                      ",
        "  FROM VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA T                                ",
        " WHERE T.PLACA_SEM_ESPACO      = :PLACA                                         ",
        "  AND  T.CODIGO_MATERIAL_DE    = :CODIGO_MATERIAL                               ",
    });
}

// Runs the package's processing and commits in the same block. The commit covers the whole
// transaction of the session, including earlier work of the caller still pending, which can no
// longer be rolled back. If the procedure raises an error, the commit is not reached.
QStringList processarImportacao()
{
    return lines({
        "begin                                                                           ",
        "  VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.PROCESSAR_IMPORTACAO(:ID_IMPORTACAO_DADOS_EPTA);",
        "  commit ;                                                                      ",
        "end ;                                                                           ",
    });
}

// Undoes an import under the same terms as processarImportacao(): success commits everything
// pending in the session, and an error leaves the block before the commit.
QStringList desfazerImportacao()
{
    return lines({
        "begin                                                                           ",
        "  VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.DESFAZER_IMPORTACAO(:ID_IMPORTACAO_DADOS_EPTA);",
        "  commit ;                                                                      ",
        "end ;                                                                           ",
    });
}

// Unlike the processing and undoing blocks, this one has no commit of its own, so ending the
// transaction remains with the caller.
QStringList calcularAlertas()
{
    return lines({
        "begin",
        "  VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.CALCULAR_ALERTAS(:ID_IMPORTACAO_DADOS_EPTA);",
        "end;",
    });
}

// ROWNUM is tested outside the ordered select because Oracle assigns it before sorting; inside, it
// would take arbitrary rows and then sort them. fatia limits warnings, while :DEPOIS_DA_LINHA
// moves by lines: a slice of 100 can end between two warnings of one line, and starting again
// after that line passes over the rest of them.
QStringList alertasImportacao(int fatia)
{
    // A slice of the import's warnings after a line, in the order of the warnings' index (line, kind):
    // nothing is sorted, and no more than a slice is held at a time (a server sends a result whole).
    return lines({
               "SELECT * FROM (",
               "SELECT IDEA.ID_IMPORTACAO_DADOS_EPTA_ITEM, IDEI.IDENTIFICADOR_CUSTOMIZADO, IDEA.MENSAGEM_ALERTA, IDEA.LINHA",
               "  FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA IDEA",
               "  JOIN VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM IDEI ON IDEI.ID_IMPORTACAO_DADOS_EPTA_ITEM = IDEA.ID_IMPORTACAO_DADOS_EPTA_ITEM",
               " WHERE IDEA.ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA",
               "   AND IDEA.ID_IMPORTACAO_DADOS_EPTA_ITEM > :DEPOIS_DA_LINHA",
               " ORDER BY IDEA.ID_IMPORTACAO_DADOS_EPTA_ITEM, IDEA.TIPO_ALERTA)",
           })
        << QStringLiteral(" WHERE ROWNUM <= %1").arg(fatia);
}

namespace {

// The accounts a company can charge: its own and those of the head company it is a branch of,
// active and without child accounts. The company is the one value that differs between the
// lookup's text and the check's statement.
QString condicaoContas(const QString& empresa)
{
    // For company 2, a branch of company 1, this admits the accounts of both; for company 1 it
    // admits its own and those of its head, if it has one. Both places of %1 are filled by the one
    // arg() call, with a number or with a parameter name. The text ends without a line break, so
    // what follows has to start a new line.
    return QStringLiteral("   WHERE (CC.CODIGO_EMPRESA = %1\n"
                          "          OR CC.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA\n"
                          "                                     FROM VORTA_FIS.FILIAL F\n"
                          "                                    WHERE F.CODIGO_EMPRESA_FILIAL = %1))\n"
                          "     AND CC.ATIVA = 1\n"
                          "     AND VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0")
        .arg(empresa);
}

}   // namespace

// A lookup's text: the quoted aliases keep their capitals and accents in Oracle, so they arrive
// exactly as written and must match wherever a column is read by name.
QString pesquisaTipoMovimentacao()
{
    return QStringLiteral("  SELECT TM.CODIGO_TIPO_MOVIMENTACAO \"Código\",\n"
                          "         TM.DESCRICAO \"Descrição\"\n"
                          "    FROM VORTA_MAT.TIPO_MOVIMENTACAO TM\n"
                          "   ORDER BY TM.DESCRICAO");
}

QString pesquisaMaterial()
{
    return QStringLiteral("  SELECT M.CODIGO_MATERIAL \"Código\",\n"
                          "         M.NOME \"Descrição\"\n"
                          "    FROM VORTA_MAT.MATERIAL M\n"
                          "   WHERE M.SITUACAO = 'D'\n"
                          "   ORDER BY M.NOME ASC");
}

// Narrows pesquisaMaterial() to materials that some product of the files is mapped to.
// materialPlaca() repeats these conditions for a single code, so a change to one has to be made in
// the other, or a material could be chosen and then refused.
QString pesquisaMaterialPlaca()
{
    return QStringLiteral("  SELECT M.CODIGO_MATERIAL \"Código\",\n"
                          "         M.NOME \"Descrição\"\n"
                          "    FROM VORTA_MAT.MATERIAL M\n"
                          "   WHERE M.SITUACAO = 'D'\n"
                          "     AND EXISTS (SELECT 1\n"
                          "                   FROM VORTA_FRO.MATERIAL_DE_PARA_EPTA DP\n"
                          "                  WHERE DP.CODIGO_MATERIAL_PARA = M.CODIGO_MATERIAL)\n"
                          "   ORDER BY M.NOME ASC");
}

// The company is written into the text as digits, since a lookup is a plain string without
// parameters; being a qint64, it can only produce a number. contaContabil() checks a typed account
// with the same condition.
QString pesquisaContaContabil(qint64 codigoEmpresa)
{
    return QStringLiteral("  SELECT CC.CONTA \"Conta\",\n"
                          "         CC.CLASSIFICACAO \"Classificação\",\n"
                          "         CC.DESCRICAO \"Descrição\"\n"
                          "    FROM VORTA_FIS.CONTA_CONTABIL CC\n")
        + condicaoContas(QString::number(codigoEmpresa)) + QStringLiteral("\n   ORDER BY CC.CLASSIFICACAO ASC");
}

// Offers the active cost objects, the same set that objetoCusto() accepts for a code.
QString pesquisaObjetoCusto()
{
    return QStringLiteral("  select codigo_objeto_custo \"Código\",\n"
                          "         descricao \"Descrição\"\n"
                          "    from vorta_ger.objeto_custo\n"
                          "   where ativo = 1\n"
                          "   order by descricao");
}

// Finds the equipment that has a plate, ignoring spaces on both sides, so "ABC1234" and "ABC 1234"
// match each other. The cost object is a left join, so a vehicle without one is still found.
QStringList equipamentoPlaca(bool emUso)
{
    QStringList l = lines({
        "SELECT EP.CODIGO_EQUIPAMENTO, EP.CODIGO_OBJETO_CUSTO, OC.DESCRICAO DESCRICAO_OBJETO_CUSTO",
        "  FROM VORTA_FRO.EQUIPAMENTO EP",
        "  LEFT JOIN VORTA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = EP.CODIGO_OBJETO_CUSTO",
        " WHERE REPLACE(EP.NUMERO_PLACA, ' ', '') = REPLACE(:NUMERO_PLACA, ' ', '')",
    });
    // With emUso, equipment that has a write-off date is left out; without it, such equipment is
    // found as well.
    if (emUso)
        l << QStringLiteral("   AND EP.DATA_BAIXA IS NULL");
    return l;
}

// Checks one material code against the conditions of pesquisaMaterialPlaca(); no row means that
// the code cannot be used for a plate. The aliases are the same as in the lookup, so both results
// can be read by the same names.
QStringList materialPlaca()
{
    return lines({
        "SELECT M.CODIGO_MATERIAL \"Código\", M.NOME \"Descrição\"",
        "  FROM VORTA_MAT.MATERIAL M",
        " WHERE M.SITUACAO = 'D'",
        "   AND EXISTS (SELECT 1",
        "                 FROM VORTA_FRO.MATERIAL_DE_PARA_EPTA DP",
        "                WHERE DP.CODIGO_MATERIAL_PARA = M.CODIGO_MATERIAL)",
        "   AND M.CODIGO_MATERIAL = :CODIGO_MATERIAL",
    });
}

// Finds an account by its number among those the company can charge. The number may belong to the
// company or to its head, and nothing here limits the answer to one row.
QStringList contaContabil()
{
    QStringList l{
        QStringLiteral(
            "  SELECT CC.CODIGO_CONTA_CONTABIL, CC.CONTA, CC.CLASSIFICACAO, CC.DESCRICAO, CC.POSSUI_CENTRO_CUSTO"),
        QStringLiteral("    FROM VORTA_FIS.CONTA_CONTABIL CC")};
    // The shared condition is one string with line breaks, so it is split to keep one line per
    // element like the rest of the list. Passing the parameter's name instead of a number puts
    // :CODIGO_EMPRESA in two places, both taking the same value.
    l << condicaoContas(QStringLiteral(":CODIGO_EMPRESA")).split(QLatin1Char('\n'));
    l << QStringLiteral("     AND CC.CONTA = :CONTA");
    return l;
}

// Gives a row only when the cost object exists and is active, so an inactive code looks the same
// to the caller as an unknown one.
QStringList objetoCusto()
{
    return lines({
        "SELECT OC.CODIGO_OBJETO_CUSTO, OC.DESCRICAO",
        "  FROM VORTA_GER.OBJETO_CUSTO OC",
        " WHERE OC.ATIVO = 1",
        "   AND OC.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO",
    });
}

}   // namespace vorta::epta::sql
