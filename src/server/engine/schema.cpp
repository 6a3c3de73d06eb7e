#include "schema.h"

#include "catalog.h"
#include "platform/db/connection.h"
#include "platform/db/sqlerror.h"
#include "pgbuiltins.h"
#include "rights.h"
#include "stockwrites.h"
#include "server.h"
#include "tablebuilder.h"
#include "warningstore.h"

#include <QCryptographicHash>
#include <QStringList>

namespace vorta::server {

namespace {

QString fk(const char* columns, const char* table, const char* keys)
{
    return QStringLiteral("FOREIGN KEY (%1) REFERENCES \"%2\" (%3)")
        .arg(QLatin1String(columns), QLatin1String(table), QLatin1String(keys));
}

QString pk(const char* columns)
{
    return QStringLiteral("PRIMARY KEY (%1)").arg(QLatin1String(columns));
}

// Amounts are exact decimals at a fixed scale: litres to the thousandth, unit prices to the
// ten-thousandth, money to the cent; balances hold more whole digits than a single line.
constexpr const char* kQuantity = "NUMBER(15,3)";
constexpr const char* kBalance = "NUMBER(18,3)";
constexpr const char* kPrice = "NUMBER(15,4)";
constexpr const char* kMoney = "NUMBER(15,2)";

struct AmountColumn {
    const char* table;
    const char* column;
    const char* type;
    int scale;
};
// Every amount column, for an older database whose columns carry no scale yet.
const AmountColumn kAmountColumns[] = {
    {"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM", "QUANTIDADE", kQuantity, 3},
    {"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM", "VALOR_UNITARIO", kPrice, 4},
    {"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM", "VALOR_TOTAL_ABASTECIMENTO", kMoney, 2},
    {"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM", "ENCERRANTE_BOMBA", kBalance, 3},
    {"VORTA_MAT.ITEM_REQUISICAO", "QUANTIDADE", kQuantity, 3},
    {"VORTA_MAT.ITEM_REQUISICAO", "VALOR_UNITARIO", kPrice, 4},
    {"VORTA_MAT.ITEM_REQUISICAO", "VALOR_TOTAL", kMoney, 2},
    {"VORTA_MAT.ESTOQUE_MATERIAL", "QUANTIDADE_SALDO", kBalance, 3},
    {"VORTA_MAT.MOVIMENTO_ESTOQUE", "QUANTIDADE", kQuantity, 3},
    {"VORTA_MAT.MOVIMENTO_ESTOQUE", "VALOR_TOTAL", kMoney, 2},
    {"VORTA_MAT.MOVIMENTO_ESTOQUE", "SALDO_ANTERIOR", kBalance, 3},
    {"VORTA_FIS.LANCAMENTO_CONTABIL", "VALOR", kMoney, 2},
};

// Defaults of the warnings' limits: a truck's tankful takes it well under 2,000 km, a machine's
// under 100 hours; pump totalisers read to the hundredth of a litre; two fuellings of a vehicle within
// an hour are worth a look.
struct LimitColumn {
    const char* name;
    const char* constraint;
};
const LimitColumn kWarningLimits[] = {
    {"LIMITE_HODOMETRO_KM", "DEFAULT 2000 CHECK (LIMITE_HODOMETRO_KM >= 0)"},
    {"LIMITE_HORIMETRO_HORAS", "DEFAULT 100 CHECK (LIMITE_HORIMETRO_HORAS >= 0)"},
    {"TOLERANCIA_ENCERRANTE_LITROS", "DEFAULT 1 CHECK (TOLERANCIA_ENCERRANTE_LITROS >= 0)"},
    {"INTERVALO_MINIMO_MINUTOS", "DEFAULT 60 CHECK (INTERVALO_MINIMO_MINUTOS >= 0)"},
    // Layout 12: a vehicle's consumption against the median of its last 10 periods (warned below 0.6
    // times it or above 1.6 times); a fuelling above the tank's capacity by more than 5 %; a product none
    // of the vehicle's last 10 fuellings had; a unit price more than 10 % away from the station's median.
    {"CONSUMO_PERIODOS", "DEFAULT 10 CHECK (CONSUMO_PERIODOS >= 0)"},
    {"CONSUMO_FATOR_MINIMO", "DEFAULT 0.6 CHECK (CONSUMO_FATOR_MINIMO >= 0)"},
    {"CONSUMO_FATOR_MAXIMO", "DEFAULT 1.6 CHECK (CONSUMO_FATOR_MAXIMO >= 0)"},
    {"TOLERANCIA_CAPACIDADE_PERCENTUAL", "DEFAULT 5 CHECK (TOLERANCIA_CAPACIDADE_PERCENTUAL >= 0)"},
    {"PRODUTO_ABASTECIMENTOS", "DEFAULT 10 CHECK (PRODUTO_ABASTECIMENTOS >= 0)"},
    {"TOLERANCIA_PRECO_PERCENTUAL", "DEFAULT 10 CHECK (TOLERANCIA_PRECO_PERCENTUAL >= 0)"},
};

const LimitColumn kTankCapacity = {"CAPACIDADE_TANQUE_LITROS", "CHECK (CAPACIDADE_TANQUE_LITROS >= 0)"};

QString warningsTable(bool pg, bool ifNotExists = false)
{
    return TableBuilder("VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA",
                        {{"ID_IMPORTACAO_DADOS_EPTA_ITEM", "NUMBER", "NOT NULL"},
                         {"ID_IMPORTACAO_DADOS_EPTA", "NUMBER", "NOT NULL"},
                         {"TIPO_ALERTA", "VARCHAR2(30)", "NOT NULL"},
                         {"MENSAGEM_ALERTA", "VARCHAR2(1000)", "NOT NULL"}})
        .constraint(pk("ID_IMPORTACAO_DADOS_EPTA_ITEM, TIPO_ALERTA"))
        .constraint(
            fk("ID_IMPORTACAO_DADOS_EPTA_ITEM", "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM", "ID_IMPORTACAO_DADOS_EPTA_ITEM")
            + QStringLiteral(" ON DELETE CASCADE"))
        .sql(ifNotExists, pg);
}

// Master data of the ERP that the integration reads.
QStringList masterTables(bool pg)
{
    return {
        TableBuilder("VORTA_FIS.EMPRESA",
                     {{"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
                      {"RAZAO_SOCIAL", "VARCHAR2(100)", "NOT NULL"},
                      {"NOME_FANTASIA", "VARCHAR2(60)"},
                      {"CGC", "VARCHAR2(18)"},
                      {"INSCRICAO_ESTADUAL", "VARCHAR2(20)"},
                      {"LOGOTIPO", "BLOB"}})
            .constraint(pk("CODIGO_EMPRESA"))
            .sql(false, pg),
        // A row (head, branch) with head <> branch makes the branch company a branch of the head.
        TableBuilder("VORTA_FIS.FILIAL",
                     {{"CODIGO_EMPRESA", "NUMBER", "NOT NULL"}, {"CODIGO_EMPRESA_FILIAL", "NUMBER", "NOT NULL"}})
            .constraint(pk("CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL"))
            .constraint(fk("CODIGO_EMPRESA", "VORTA_FIS.EMPRESA", "CODIGO_EMPRESA"))
            .constraint(fk("CODIGO_EMPRESA_FILIAL", "VORTA_FIS.EMPRESA", "CODIGO_EMPRESA"))
            .sql(false, pg),
        TableBuilder("VORTA_GER.OBJETO_CUSTO",
                     {{"CODIGO_OBJETO_CUSTO", "NUMBER", "NOT NULL"},
                      {"DESCRICAO", "VARCHAR2(100)", "NOT NULL"},
                      {"ATIVO", "NUMBER(1)", "DEFAULT 1 NOT NULL"}})
            .constraint(pk("CODIGO_OBJETO_CUSTO"))
            .sql(false, pg),
        // CONTA is the reduced account number users type; CLASSIFICACAO the structured one.
        TableBuilder("VORTA_FIS.CONTA_CONTABIL",
                     {{"CODIGO_CONTA_CONTABIL", "NUMBER", "NOT NULL"},
                      {"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
                      {"CONTA", "NUMBER", "NOT NULL"},
                      {"CLASSIFICACAO", "VARCHAR2(30)", "NOT NULL"},
                      {"DESCRICAO", "VARCHAR2(100)", "NOT NULL"},
                      {"CODIGO_CONTA_PAI", "NUMBER"},
                      {"POSSUI_CENTRO_CUSTO", "NUMBER(1)", "DEFAULT 0 NOT NULL"},
                      {"ATIVA", "NUMBER(1)", "DEFAULT 1 NOT NULL"}})
            .constraint(pk("CODIGO_CONTA_CONTABIL"))
            .constraint(fk("CODIGO_EMPRESA", "VORTA_FIS.EMPRESA", "CODIGO_EMPRESA"))
            .constraint(fk("CODIGO_CONTA_PAI", "VORTA_FIS.CONTA_CONTABIL", "CODIGO_CONTA_CONTABIL"))
            .sql(false, pg),
        // TIPO: 'E' moves stock in, 'S' moves it out.
        TableBuilder("VORTA_MAT.TIPO_MOVIMENTACAO",
                     {{"CODIGO_TIPO_MOVIMENTACAO", "NUMBER", "NOT NULL"},
                      {"DESCRICAO", "VARCHAR2(60)", "NOT NULL"},
                      {"TIPO", "VARCHAR2(1)", "NOT NULL CHECK (TIPO IN ('E', 'S'))"}})
            .constraint(pk("CODIGO_TIPO_MOVIMENTACAO"))
            .sql(false, pg),
        // SITUACAO 'D' (disponível) is an active material; anything else is not offered.
        TableBuilder("VORTA_MAT.MATERIAL",
                     {{"CODIGO_MATERIAL", "NUMBER", "NOT NULL"},
                      {"NOME", "VARCHAR2(100)", "NOT NULL"},
                      {"UNIDADE", "VARCHAR2(6)"},
                      {"SITUACAO", "VARCHAR2(1)", "DEFAULT 'D' NOT NULL"}})
            .constraint(pk("CODIGO_MATERIAL"))
            .sql(false, pg),
        TableBuilder("VORTA_FRO.EQUIPAMENTO",
                     {{"CODIGO_EQUIPAMENTO", "NUMBER", "NOT NULL"},
                      {"NUMERO_PLACA", "VARCHAR2(8)"},
                      {"DESCRICAO", "VARCHAR2(100)"},
                      {"CODIGO_OBJETO_CUSTO", "NUMBER"},
                      {"DATA_BAIXA", "DATE"}})
            .constraint(pk("CODIGO_EQUIPAMENTO"))
            .constraint(fk("CODIGO_OBJETO_CUSTO", "VORTA_GER.OBJETO_CUSTO", "CODIGO_OBJETO_CUSTO"))
            .sql(false, pg),
        // An employee is active while DATA_DEMISSAO is empty.
        TableBuilder("VORTA_RH.FUNCIONARIO",
                     {{"CODIGO_FUNCIONARIO", "NUMBER", "NOT NULL"},
                      {"NOME", "VARCHAR2(100)", "NOT NULL"},
                      {"CPF", "VARCHAR2(14)"},
                      {"DATA_ADMISSAO", "DATE"},
                      {"DATA_DEMISSAO", "DATE"}})
            .constraint(pk("CODIGO_FUNCIONARIO"))
            .sql(false, pg),
        TableBuilder("VORTA_VEN.ENTIDADE",
                     {{"CODIGO_ENTIDADE", "NUMBER", "NOT NULL"},
                      {"NOME", "VARCHAR2(100)", "NOT NULL"},
                      {"CPF_CNPJ", "VARCHAR2(14)"},
                      {"TIPO_PESSOA", "VARCHAR2(1)"}})
            .constraint(pk("CODIGO_ENTIDADE"))
            .sql(false, pg),
    };
}

// The integration's own tables. Text widths are those of the EPTA file fields.
QStringList integrationTables(bool pg)
{
    return {
        TableBuilder("VORTA_FRO.IMPORTACAO_DADOS_EPTA",
                     {{"ID_IMPORTACAO_DADOS_EPTA", "NUMBER", "NOT NULL"},
                      {"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
                      {"USUARIO_IMPORTACAO", "VARCHAR2(30)"},
                      {"DATA_IMPORTACAO", "DATE", "NOT NULL"},
                      {"NOME_ARQUIVO", "VARCHAR2(255)"},
                      {"EXTENSAO_ARQUIVO", "VARCHAR2(30)"},
                      {"SITUACAO", "VARCHAR2(1)", "NOT NULL"},
                      {"ARQUIVO_IMPORTADO", "CLOB"},
                      {"SHA256_ARQUIVO", "VARCHAR2(64)"}})
            .constraint(pk("ID_IMPORTACAO_DADOS_EPTA"))
            .constraint(fk("CODIGO_EMPRESA", "VORTA_FIS.EMPRESA", "CODIGO_EMPRESA"))
            .sql(false, pg),
        // Company, attendant and product of a line are kept as the file gives them (no foreign keys):
        // a line that does not match the master data is stored and then flagged by the validation.
        TableBuilder("VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM",
                     {{"ID_IMPORTACAO_DADOS_EPTA_ITEM", "NUMBER", "NOT NULL"},
                      {"ID_IMPORTACAO_DADOS_EPTA", "NUMBER", "NOT NULL"},
                      {"IDENTIFICACAO_VEICULO", "VARCHAR2(7)"},
                      {"HODOMETRO", "NUMBER"},
                      {"HORIMETRO", "NUMBER"},
                      {"IDENTIFICADOR_CUSTOMIZADO", "VARCHAR2(20)"},
                      {"CODIGO_EMPRESA", "NUMBER"},
                      {"CODIGO_FILIAL", "NUMBER"},
                      {"NUMERO_POSTO", "NUMBER"},
                      {"NUMERO_TANQUE", "NUMBER"},
                      {"NUMERO_BOMBA", "NUMBER"},
                      {"NUMERO_BICO", "NUMBER"},
                      {"IDENTIFICADOR_PRODUTO", "VARCHAR2(3)"},
                      {"DATA_ABASTECIMENTO", "DATE"},
                      {"CODIGO_FRENTISTA", "NUMBER"},
                      {"QUANTIDADE", kQuantity},
                      {"CPF_CNPJ_FRENTISTA", "VARCHAR2(14)"},
                      {"CPF_CNPJ_MOTORISTA", "VARCHAR2(14)"},
                      {"VALOR_UNITARIO", kPrice},
                      {"VALOR_TOTAL_ABASTECIMENTO", kMoney},
                      {"NUMERO_CUPOM", "VARCHAR2(10)"},
                      {"ENCERRANTE_BOMBA", kBalance},
                      {"ANO_REQUISICAO", "NUMBER(4)"},
                      {"NUMERO_REQUISICAO", "NUMBER"},
                      {"MENSAGEM_ERRO", "VARCHAR2(4000)"}})
            .constraint(pk("ID_IMPORTACAO_DADOS_EPTA_ITEM"))
            .constraint(fk("ID_IMPORTACAO_DADOS_EPTA", "VORTA_FRO.IMPORTACAO_DADOS_EPTA", "ID_IMPORTACAO_DADOS_EPTA"))
            .sql(false, pg),
        // The warnings of a line, apart from its messages: one row per kind, its figures (the text is
        // made when read, by the view of the old table's name). They go with their line.
        warningValuesTable(pg),
        // The movement type may hold a code that no longer exists (the screen lets it be stored); the
        // processing checks it.
        TableBuilder("VORTA_FRO.PARAMETRO_EPTA",
                     {{"ID_PARAMETRO_EPTA", "NUMBER", "NOT NULL"},
                      {"CODIGO_TIPO_MOVIMENTACAO_REQ", "NUMBER"},
                      {"CAMINHO_ARQUIVO_EPTA", "VARCHAR2(500)"},
                      // The limits of the warnings (empty: that check is off), with their defaults.
                      {kWarningLimits[0].name, "NUMBER", kWarningLimits[0].constraint},
                      {kWarningLimits[1].name, "NUMBER", kWarningLimits[1].constraint},
                      {kWarningLimits[2].name, "NUMBER", kWarningLimits[2].constraint},
                      {kWarningLimits[3].name, "NUMBER", kWarningLimits[3].constraint},
                      {kWarningLimits[4].name, "NUMBER", kWarningLimits[4].constraint},
                      {kWarningLimits[5].name, "NUMBER", kWarningLimits[5].constraint},
                      {kWarningLimits[6].name, "NUMBER", kWarningLimits[6].constraint},
                      {kWarningLimits[7].name, "NUMBER", kWarningLimits[7].constraint},
                      {kWarningLimits[8].name, "NUMBER", kWarningLimits[8].constraint},
                      {kWarningLimits[9].name, "NUMBER", kWarningLimits[9].constraint}})
            .constraint(pk("ID_PARAMETRO_EPTA"))
            .sql(false, pg),
        TableBuilder("VORTA_FRO.MATERIAL_DE_PARA_EPTA",
                     {{"ID_MATERIAL_DE_PARA_EPTA", "NUMBER", "NOT NULL"},
                      {"CODIGO_MATERIAL_DE", "VARCHAR2(3)", "NOT NULL"},
                      {"DESCRICAO_MATERIAL_DE", "VARCHAR2(100)"},
                      {"CODIGO_MATERIAL_PARA", "NUMBER"}})
            .constraint(pk("ID_MATERIAL_DE_PARA_EPTA"))
            .constraint(fk("CODIGO_MATERIAL_PARA", "VORTA_MAT.MATERIAL", "CODIGO_MATERIAL"))
            .sql(false, pg),
        // The replacement vehicle is typed without a check on screen: no foreign key on it, the
        // processing checks it.
        TableBuilder("VORTA_FRO.PARAMETRO_PLACA_EPTA",
                     {{"ID_PARAMETRO_PLACA_EPTA", "NUMBER", "NOT NULL"},
                      {"PLACA", "VARCHAR2(8)", "NOT NULL"},
                      {"CODIGO_MATERIAL", "NUMBER", "NOT NULL"},
                      {"CODIGO_CONTA_CONTABIL", "NUMBER", "NOT NULL"},
                      {"CODIGO_OBJETO_CUSTO", "NUMBER"},
                      {"CODIGO_EQUIPAMENTO", "NUMBER"},
                      {"PLACA_PARA", "VARCHAR2(8)"},
                      {"CODIGO_EQUIPAMENTO_PARA", "NUMBER"},
                      // The tank's capacity in litres (empty: not checked).
                      {kTankCapacity.name, "NUMBER", kTankCapacity.constraint}})
            .constraint(pk("ID_PARAMETRO_PLACA_EPTA"))
            .constraint(fk("CODIGO_MATERIAL", "VORTA_MAT.MATERIAL", "CODIGO_MATERIAL"))
            .constraint(fk("CODIGO_CONTA_CONTABIL", "VORTA_FIS.CONTA_CONTABIL", "CODIGO_CONTA_CONTABIL"))
            .constraint(fk("CODIGO_OBJETO_CUSTO", "VORTA_GER.OBJETO_CUSTO", "CODIGO_OBJETO_CUSTO"))
            .constraint(fk("CODIGO_EQUIPAMENTO", "VORTA_FRO.EQUIPAMENTO", "CODIGO_EQUIPAMENTO"))
            .sql(false, pg),
    };
}

// The files a folder import took (layout 5): a file counts as imported by its content, so a renamed
// copy or a file delivered again is not imported twice. The primary key on the company and the
// content's SHA-256 is what keeps two runs at once from importing one file twice: the second run's
// insert waits for the first's and is then refused. The row goes with its import (a pending import
// deleted in the console frees its file); its foreign key is checked at commit, so the row can be
// written before the import's header in the same unit of work.
QString importedFilesTable(bool pg)
{
    return TableBuilder("VORTA_FRO.ARQUIVO_EPTA_IMPORTADO",
                        {{"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
                         {"SHA256", "VARCHAR2(64)", "NOT NULL"},
                         {"NOME_ARQUIVO", "VARCHAR2(255)", "NOT NULL"},
                         {"TAMANHO", "NUMBER", "NOT NULL"},
                         {"ID_IMPORTACAO_DADOS_EPTA", "NUMBER", "NOT NULL"},
                         {"DATA_IMPORTACAO", "DATE", "NOT NULL"}})
        .constraint(pk("CODIGO_EMPRESA, SHA256"))
        .constraint(fk("CODIGO_EMPRESA", "VORTA_FIS.EMPRESA", "CODIGO_EMPRESA"))
        .constraint(fk("ID_IMPORTACAO_DADOS_EPTA", "VORTA_FRO.IMPORTACAO_DADOS_EPTA", "ID_IMPORTACAO_DADOS_EPTA")
                    + QStringLiteral(" ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED"))
        .sql(false, pg);
}

const char* const kImportedFilesIndexes = R"SQL(
CREATE INDEX "IX_ARQUIVO_EPTA_IMPORTACAO" ON "VORTA_FRO.ARQUIVO_EPTA_IMPORTADO" (ID_IMPORTACAO_DADOS_EPTA);
CREATE INDEX "IX_ARQUIVO_EPTA_NOME" ON "VORTA_FRO.ARQUIVO_EPTA_IMPORTADO" (CODIGO_EMPRESA, NOME_ARQUIVO);
)SQL";

void createImportedFiles(db::Connection& conn)
{
    conn.execNative(importedFilesTable(conn.engineKind() == db::EngineKind::PostgreSQL));
    conn.execScriptNative(QString::fromUtf8(kImportedFilesIndexes));
}

// Every import's file by its content (layout 11), however it came (the window, epta import, the folder):
// SHA256_ARQUIVO is the SHA-256 of the file's text as the header stores it (decoded, one line per CR
// LF), so the fingerprint of an import made before can be worked out from that text. The folder import
// skips a file whose content an import of the company holds.
const char* const kImportFileIndex = R"SQL(
CREATE INDEX "IX_IMPORTACAO_EPTA_SHA256" ON "VORTA_FRO.IMPORTACAO_DADOS_EPTA" (SHA256_ARQUIVO);
)SQL";

// What the processing writes: requisitions, stock and the ledger.
QStringList processingTables(bool pg)
{
    return {
        // SITUACAO 'A' active, 'C' cancelled by an undo (kept, so numbers are never given twice).
        TableBuilder("VORTA_MAT.REQUISICAO",
                     {{"ANO_REQUISICAO", "NUMBER(4)", "NOT NULL"},
                      {"NUMERO_REQUISICAO", "NUMBER", "NOT NULL"},
                      {"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
                      {"DATA_REQUISICAO", "DATE", "NOT NULL"},
                      {"CODIGO_TIPO_MOVIMENTACAO", "NUMBER", "NOT NULL"},
                      {"CODIGO_EQUIPAMENTO", "NUMBER"},
                      {"PLACA", "VARCHAR2(8)"},
                      {"CODIGO_CONTA_CONTABIL", "NUMBER"},
                      {"CODIGO_OBJETO_CUSTO", "NUMBER"},
                      {"CODIGO_FUNCIONARIO", "NUMBER"},
                      {"ID_IMPORTACAO_DADOS_EPTA_ITEM", "NUMBER"},
                      {"OBSERVACAO", "VARCHAR2(200)"},
                      {"SITUACAO", "VARCHAR2(1)", "DEFAULT 'A' NOT NULL CHECK (SITUACAO IN ('A', 'C'))"},
                      {"USUARIO_CADASTRO", "VARCHAR2(30)"},
                      {"DATA_CADASTRO", "DATE"},
                      {"USUARIO_CANCELAMENTO", "VARCHAR2(30)"},
                      {"DATA_CANCELAMENTO", "DATE"}})
            .constraint(pk("ANO_REQUISICAO, NUMERO_REQUISICAO"))
            .constraint(fk("CODIGO_EMPRESA", "VORTA_FIS.EMPRESA", "CODIGO_EMPRESA"))
            .constraint(fk("CODIGO_TIPO_MOVIMENTACAO", "VORTA_MAT.TIPO_MOVIMENTACAO", "CODIGO_TIPO_MOVIMENTACAO"))
            .constraint(fk("CODIGO_EQUIPAMENTO", "VORTA_FRO.EQUIPAMENTO", "CODIGO_EQUIPAMENTO"))
            .constraint(fk("CODIGO_CONTA_CONTABIL", "VORTA_FIS.CONTA_CONTABIL", "CODIGO_CONTA_CONTABIL"))
            .constraint(fk("CODIGO_OBJETO_CUSTO", "VORTA_GER.OBJETO_CUSTO", "CODIGO_OBJETO_CUSTO"))
            .constraint(fk("ID_IMPORTACAO_DADOS_EPTA_ITEM", "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM",
                           "ID_IMPORTACAO_DADOS_EPTA_ITEM"))
            .sql(false, pg),
        TableBuilder("VORTA_MAT.ITEM_REQUISICAO",
                     {{"ANO_REQUISICAO", "NUMBER(4)", "NOT NULL"},
                      {"NUMERO_REQUISICAO", "NUMBER", "NOT NULL"},
                      {"SEQUENCIA_ITEM", "NUMBER", "NOT NULL"},
                      {"CODIGO_MATERIAL", "NUMBER", "NOT NULL"},
                      {"QUANTIDADE", kQuantity, "NOT NULL"},
                      {"VALOR_UNITARIO", kPrice},
                      {"VALOR_TOTAL", kMoney}})
            .constraint(pk("ANO_REQUISICAO, NUMERO_REQUISICAO, SEQUENCIA_ITEM"))
            .constraint(
                fk("ANO_REQUISICAO, NUMERO_REQUISICAO", "VORTA_MAT.REQUISICAO", "ANO_REQUISICAO, NUMERO_REQUISICAO"))
            .constraint(fk("CODIGO_MATERIAL", "VORTA_MAT.MATERIAL", "CODIGO_MATERIAL"))
            .sql(false, pg),
        TableBuilder("VORTA_MAT.ESTOQUE_MATERIAL",
                     {{"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
                      {"CODIGO_MATERIAL", "NUMBER", "NOT NULL"},
                      {"QUANTIDADE_SALDO", kBalance, "DEFAULT 0 NOT NULL"},
                      {"DATA_ULTIMO_MOVIMENTO", "DATE"}})
            .constraint(pk("CODIGO_EMPRESA, CODIGO_MATERIAL"))
            .constraint(fk("CODIGO_EMPRESA", "VORTA_FIS.EMPRESA", "CODIGO_EMPRESA"))
            .constraint(fk("CODIGO_MATERIAL", "VORTA_MAT.MATERIAL", "CODIGO_MATERIAL"))
            .sql(false, pg),
        // ENTRADA_SAIDA 'S' takes stock out (a requisition), 'E' puts it back (its cancellation).
        TableBuilder("VORTA_MAT.MOVIMENTO_ESTOQUE",
                     {{"ID_MOVIMENTO_ESTOQUE", "NUMBER", "NOT NULL"},
                      {"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
                      {"CODIGO_MATERIAL", "NUMBER", "NOT NULL"},
                      {"DATA_MOVIMENTO", "DATE", "NOT NULL"},
                      {"ENTRADA_SAIDA", "VARCHAR2(1)", "NOT NULL CHECK (ENTRADA_SAIDA IN ('E', 'S'))"},
                      {"QUANTIDADE", kQuantity, "NOT NULL"},
                      {"VALOR_TOTAL", kMoney},
                      {"SALDO_ANTERIOR", kBalance},
                      {"CODIGO_TIPO_MOVIMENTACAO", "NUMBER"},
                      {"ANO_REQUISICAO", "NUMBER(4)"},
                      {"NUMERO_REQUISICAO", "NUMBER"},
                      {"HISTORICO", "VARCHAR2(200)"},
                      {"USUARIO", "VARCHAR2(30)"}})
            .constraint(pk("ID_MOVIMENTO_ESTOQUE"))
            .constraint(
                fk("CODIGO_EMPRESA, CODIGO_MATERIAL", "VORTA_MAT.ESTOQUE_MATERIAL", "CODIGO_EMPRESA, CODIGO_MATERIAL"))
            .constraint(
                fk("ANO_REQUISICAO, NUMERO_REQUISICAO", "VORTA_MAT.REQUISICAO", "ANO_REQUISICAO, NUMERO_REQUISICAO"))
            .sql(false, pg),
        // One leg per row; a cancellation adds the opposite leg pointing at the entry it reverses.
        TableBuilder("VORTA_FIS.LANCAMENTO_CONTABIL",
                     {{"ID_LANCAMENTO_CONTABIL", "NUMBER", "NOT NULL"},
                      {"CODIGO_EMPRESA", "NUMBER", "NOT NULL"},
                      {"DATA_LANCAMENTO", "DATE", "NOT NULL"},
                      {"CODIGO_CONTA_CONTABIL", "NUMBER", "NOT NULL"},
                      {"CODIGO_OBJETO_CUSTO", "NUMBER"},
                      {"DEBITO_CREDITO", "VARCHAR2(1)", "NOT NULL CHECK (DEBITO_CREDITO IN ('D', 'C'))"},
                      {"VALOR", kMoney, "NOT NULL"},
                      {"HISTORICO", "VARCHAR2(250)"},
                      {"ESPECIE", "VARCHAR2(30)"},
                      {"DOCUMENTO", "VARCHAR2(30)"},
                      {"ANO_REQUISICAO", "NUMBER(4)"},
                      {"NUMERO_REQUISICAO", "NUMBER"},
                      {"ID_LANCAMENTO_ESTORNADO", "NUMBER"},
                      {"USUARIO", "VARCHAR2(30)"},
                      {"DATA_CADASTRO", "DATE"}})
            .constraint(pk("ID_LANCAMENTO_CONTABIL"))
            .constraint(fk("CODIGO_EMPRESA", "VORTA_FIS.EMPRESA", "CODIGO_EMPRESA"))
            .constraint(fk("CODIGO_CONTA_CONTABIL", "VORTA_FIS.CONTA_CONTABIL", "CODIGO_CONTA_CONTABIL"))
            .constraint(fk("CODIGO_OBJETO_CUSTO", "VORTA_GER.OBJETO_CUSTO", "CODIGO_OBJETO_CUSTO"))
            .constraint(
                fk("ANO_REQUISICAO, NUMERO_REQUISICAO", "VORTA_MAT.REQUISICAO", "ANO_REQUISICAO, NUMERO_REQUISICAO"))
            .constraint(fk("ID_LANCAMENTO_ESTORNADO", "VORTA_FIS.LANCAMENTO_CONTABIL", "ID_LANCAMENTO_CONTABIL"))
            .sql(false, pg),
    };
}

const char* const kViews = R"SQL(
CREATE VIEW "VORTA_RH.V_FUNCIONARIO_ATIVO" AS
SELECT F.CODIGO_FUNCIONARIO, F.NOME, F.CPF
  FROM "VORTA_RH.FUNCIONARIO" F
 WHERE F.DATA_DEMISSAO IS NULL;

CREATE VIEW "VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA" AS
SELECT P.ID_PARAMETRO_PLACA_EPTA,
       P.PLACA,
       replace(P.PLACA, ' ', '') AS PLACA_SEM_ESPACO,
       M.ID_MATERIAL_DE_PARA_EPTA,
       M.CODIGO_MATERIAL_DE,
       M.DESCRICAO_MATERIAL_DE,
       M.CODIGO_MATERIAL_PARA,
       P.CODIGO_CONTA_CONTABIL,
       C.POSSUI_CENTRO_CUSTO,
       P.CODIGO_OBJETO_CUSTO,
       P.CODIGO_EQUIPAMENTO,
       P.PLACA_PARA,
       P.CODIGO_EQUIPAMENTO_PARA
  FROM "VORTA_FRO.PARAMETRO_PLACA_EPTA" P
  JOIN "VORTA_FRO.MATERIAL_DE_PARA_EPTA" M ON M.CODIGO_MATERIAL_PARA = P.CODIGO_MATERIAL
  LEFT JOIN "VORTA_FIS.CONTA_CONTABIL" C ON C.CODIGO_CONTA_CONTABIL = P.CODIGO_CONTA_CONTABIL;
)SQL";

// Every query of the screens and of the processing reaches its rows through a key or one of these.
// Plates are compared without blanks and drivers by their taxpayer number padded to 14 digits, so
// those indexes are on the expressions, written exactly as the translated queries write them (SQLite
// matches an expression index only to the same expression). LPAD is the database layer's Oracle
// function, registered on every connection: writing VORTA_VEN.ENTIDADE needs a connection of ours.
const char* const kIndexes = R"SQL(
CREATE INDEX "IX_FILIAL_FILIAL" ON "VORTA_FIS.FILIAL" (CODIGO_EMPRESA_FILIAL, CODIGO_EMPRESA);
CREATE INDEX "IX_CONTA_CONTABIL_EMPRESA" ON "VORTA_FIS.CONTA_CONTABIL" (CODIGO_EMPRESA, CONTA);
CREATE INDEX "IX_CONTA_CONTABIL_CONTA" ON "VORTA_FIS.CONTA_CONTABIL" (CONTA);
CREATE INDEX "IX_CONTA_CONTABIL_PAI" ON "VORTA_FIS.CONTA_CONTABIL" (CODIGO_CONTA_PAI);
CREATE INDEX "IX_MATERIAL_SITUACAO" ON "VORTA_MAT.MATERIAL" (SITUACAO, NOME);
CREATE INDEX "IX_EQUIPAMENTO_PLACA" ON "VORTA_FRO.EQUIPAMENTO" (replace(NUMERO_PLACA, ' ', ''));
CREATE INDEX "IX_EQUIPAMENTO_OBJETO_CUSTO" ON "VORTA_FRO.EQUIPAMENTO" (CODIGO_OBJETO_CUSTO);
CREATE INDEX "IX_ENTIDADE_CPF_CNPJ_14" ON "VORTA_VEN.ENTIDADE" (LPAD(CPF_CNPJ, 14, '0'));
CREATE INDEX "IX_IMPORTACAO_EMPRESA_DATA" ON "VORTA_FRO.IMPORTACAO_DADOS_EPTA" (CODIGO_EMPRESA, DATA_IMPORTACAO);
CREATE INDEX "IX_IMPORTACAO_ITEM_IMPORTACAO" ON "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM" (ID_IMPORTACAO_DADOS_EPTA, NUMERO_REQUISICAO);
CREATE INDEX "IX_IMPORTACAO_ITEM_ABASTECIMENTO" ON "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM" (CODIGO_EMPRESA, trim(IDENTIFICADOR_CUSTOMIZADO));
CREATE INDEX "IX_IMPORTACAO_ITEM_VEICULO_DATA" ON "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM" (IDENTIFICACAO_VEICULO, DATA_ABASTECIMENTO);
CREATE INDEX "IX_IMPORTACAO_ITEM_COM_ERRO" ON "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM" (ID_IMPORTACAO_DADOS_EPTA) WHERE MENSAGEM_ERRO IS NOT NULL;
CREATE UNIQUE INDEX "UK_MATERIAL_DE_PARA_DE" ON "VORTA_FRO.MATERIAL_DE_PARA_EPTA" (CODIGO_MATERIAL_DE);
CREATE INDEX "IX_MATERIAL_DE_PARA_PARA" ON "VORTA_FRO.MATERIAL_DE_PARA_EPTA" (CODIGO_MATERIAL_PARA);
CREATE UNIQUE INDEX "UK_PARAMETRO_PLACA_PLACA" ON "VORTA_FRO.PARAMETRO_PLACA_EPTA" (replace(PLACA, ' ', ''));
CREATE INDEX "IX_PARAMETRO_PLACA_MATERIAL" ON "VORTA_FRO.PARAMETRO_PLACA_EPTA" (CODIGO_MATERIAL);
CREATE INDEX "IX_PARAMETRO_PLACA_CONTA" ON "VORTA_FRO.PARAMETRO_PLACA_EPTA" (CODIGO_CONTA_CONTABIL);
CREATE INDEX "IX_PARAMETRO_PLACA_OBJETO_CUSTO" ON "VORTA_FRO.PARAMETRO_PLACA_EPTA" (CODIGO_OBJETO_CUSTO);
CREATE INDEX "IX_PARAMETRO_PLACA_EQUIPAMENTO" ON "VORTA_FRO.PARAMETRO_PLACA_EPTA" (CODIGO_EQUIPAMENTO);
CREATE INDEX "IX_REQUISICAO_ITEM_EPTA" ON "VORTA_MAT.REQUISICAO" (ID_IMPORTACAO_DADOS_EPTA_ITEM);
CREATE INDEX "IX_MOVIMENTO_ESTOQUE_REQUISICAO" ON "VORTA_MAT.MOVIMENTO_ESTOQUE" (ANO_REQUISICAO, NUMERO_REQUISICAO);
CREATE INDEX "IX_MOVIMENTO_ESTOQUE_MATERIAL" ON "VORTA_MAT.MOVIMENTO_ESTOQUE" (CODIGO_EMPRESA, CODIGO_MATERIAL, DATA_MOVIMENTO);
CREATE INDEX "IX_LANCAMENTO_REQUISICAO" ON "VORTA_FIS.LANCAMENTO_CONTABIL" (ANO_REQUISICAO, NUMERO_REQUISICAO);
CREATE INDEX "IX_LANCAMENTO_CONTA_DATA" ON "VORTA_FIS.LANCAMENTO_CONTABIL" (CODIGO_CONTA_CONTABIL, DATA_LANCAMENTO);
CREATE INDEX "IX_LANCAMENTO_ESTORNADO" ON "VORTA_FIS.LANCAMENTO_CONTABIL" (ID_LANCAMENTO_ESTORNADO);
)SQL";

// A fuelling charged by another import is found through these (layout 3).
const char* const kFuellingIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS "IX_IMPORTACAO_ITEM_ABASTECIMENTO" ON "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM" (CODIGO_EMPRESA, trim(IDENTIFICADOR_CUSTOMIZADO));
CREATE INDEX IF NOT EXISTS "IX_IMPORTACAO_ITEM_VEICULO_DATA" ON "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM" (IDENTIFICACAO_VEICULO, DATA_ABASTECIMENTO);
)SQL";

// The warnings (layout 4): their table, the limits in the parameters, and the readings of processed
// fuellings by pump. An index only of processed lines costs an import nothing; a vehicle's readings
// are found through its index by plate and date. (Layout 12 keeps the warnings in another table.)
const char* const kWarningTableIndex = R"SQL(
CREATE INDEX IF NOT EXISTS "IX_IMPORTACAO_ALERTA_IMPORTACAO" ON "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA" (ID_IMPORTACAO_DADOS_EPTA);
)SQL";
const char* const kWarningIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS "IX_IMPORTACAO_ITEM_BOMBA_PROCESSADO" ON "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM" (CODIGO_EMPRESA, CODIGO_FILIAL, NUMERO_POSTO, NUMERO_BOMBA, DATA_ABASTECIMENTO) WHERE NUMERO_REQUISICAO <> 0;
)SQL";
// The prices of a product at a station (layout 12), of processed fuellings only.
const char* const kPriceIndex = R"SQL(
CREATE INDEX IF NOT EXISTS "IX_IMPORTACAO_ITEM_POSTO_PRODUTO_PROCESSADO" ON "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM" (CODIGO_EMPRESA, CODIGO_FILIAL, NUMERO_POSTO, IDENTIFICADOR_PRODUTO, DATA_ABASTECIMENTO) WHERE NUMERO_REQUISICAO <> 0;
)SQL";

bool hasColumn(db::Connection& conn, const char* table, const char* column)
{
    try {
        conn.queryNative(
            QStringLiteral("SELECT %1 FROM \"%2\" WHERE 1 = 0").arg(QLatin1String(column), QLatin1String(table)));
        return true;
    } catch (const db::SqlError&) {
        return false;   // a failed statement of a transaction is undone alone
    }
}

/// The limits' columns a database does not have yet, with their defaults; and the plates' capacity.
void addWarningLimits(db::Connection& conn)
{
    const QString number = conn.engineKind() == db::EngineKind::PostgreSQL ? QStringLiteral("numeric")
                                                                           : QStringLiteral("NUMBER");
    const auto add = [&](const char* table, const LimitColumn& c) {
        if (!hasColumn(conn, table, c.name))
            conn.execScriptNative(
                QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN %2 %3 %4")
                    .arg(QLatin1String(table), QLatin1String(c.name), number, QLatin1String(c.constraint)));
    };
    for (const LimitColumn& c : kWarningLimits)
        add("VORTA_FRO.PARAMETRO_EPTA", c);
    add("VORTA_FRO.PARAMETRO_PLACA_EPTA", kTankCapacity);
}

void addWarnings(db::Connection& conn)
{
    const bool pg = conn.engineKind() == db::EngineKind::PostgreSQL;
    addWarningLimits(conn);
    conn.execNative(warningsTable(pg, true));
    conn.execScriptNative(QString::fromUtf8(kWarningTableIndex));
    conn.execScriptNative(QString::fromUtf8(kWarningIndexes));
}

// Routines that queries call with a column as argument run on the server itself (on SQLite the
// connection calls the C++ routine registered under the same name).
// Parameters are referred to by position: a name would lose to a column of the same name (CONTA is one).
const char* const kServerFunctions = R"SQL(
CREATE FUNCTION vorta_fis.pkg_conta_contabil__possui_filhos(conta numeric) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM vorta_fis.conta_contabil c WHERE c.codigo_conta_pai = $1) THEN 1 ELSE 0 END
$$;
)SQL";

struct SequenceDef {
    const char* name;
};

const SequenceDef kSequences[] = {
    {"VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA"}, {"VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA_ITEM"},
    {"VORTA_FRO.SQ_PARAMETRO_EPTA"},        {"VORTA_FRO.SQ_PARAMETRO_PLACA_EPTA"},
    {"VORTA_MAT.SQ_MOVIMENTO_ESTOQUE"},     {"VORTA_FIS.SQ_LANCAMENTO_CONTABIL"},
};

// The schemas of a server database: Oracle's built-ins and the catalog, one per Oracle schema of the
// tables, and the package state's.
QStringList serverSchemas()
{
    QStringList schemas{QStringLiteral("VORTA_ORA")};
    for (const QStringList& group : {masterTables(true), integrationTables(true), processingTables(true)})
        for (const QString& ddl : group) {
            const QString schema = ddl.section(QLatin1Char('"'), 1, 1).section(QLatin1Char('.'), 0, 0);
            if (!schemas.contains(schema))
                schemas << schema;
        }
    schemas << QStringLiteral("VORTA");
    return schemas;
}

// On a server: ownership and grants of every object of ours, from the database's roles. The master
// data of the ERP is read by the integration, never written; the catalog is the program's, and the
// logins' companies and rights the owner role's.
void applyRights(db::Connection& conn)
{
    if (conn.engineKind() != db::EngineKind::PostgreSQL)
        return;
    QStringList readOnly{QStringLiteral("vorta_ora.vorta_server_info"), QStringLiteral("vorta_ora.vorta_server_logins"),
                         QStringLiteral("vorta_ora.vorta_server_roles"), QStringLiteral("vorta.login_empresa")};
    for (const QString& ddl : masterTables(true))
        readOnly << ddl.section(QLatin1Char('"'), 1, 1);
    // Requisitions, stock and ledger are written by the owner-rights functions only (stockwrites.h).
    for (const QString& ddl : processingTables(true))
        readOnly << ddl.section(QLatin1Char('"'), 1, 1);
    rights::apply(conn, serverSchemas(), readOnly);
}

}   // namespace

void declareSessionTables(db::Connection& conn)
{
    const bool pg = conn.engineKind() == db::EngineKind::PostgreSQL;
    const TableBuilder tables[] = {
        TableBuilder("VORTA.VORTA_SESSION",
                     {{"NAME", "VARCHAR2(100)"}, {"C_VALUE", "VARCHAR2(4000)"}, {"N_VALUE", "NUMBER"}}, true),
        // CHAVE is the key of the line whose accounting failed.
        TableBuilder("VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO",
                     {{"CODIGO_EMPRESA", "NUMBER"},
                      {"DATA", "DATE"},
                      {"CHAVE", "NUMBER"},
                      {"ESPECIE", "VARCHAR2(30)"},
                      {"DOCUMENTO", "VARCHAR2(60)"},
                      {"DESCRICAO_ERRO", "VARCHAR2(4000)"}},
                     true),
    };
    for (const TableBuilder& t : tables)
        conn.declareSessionTable(t.name(), t.sql(true, pg), t.emptyRows(pg));
}

void createSessionGetters(db::Connection& conn)
{
    // VORTA.PKG_VORTA's getters read what the package keeps in the server session.
    for (const char* value : {"empresa", "no_insert", "no_update", "no_delete"})
        conn.execScriptNative(
            QStringLiteral(
                "CREATE OR REPLACE FUNCTION vorta.pkg_vorta__get_%1() RETURNS numeric LANGUAGE sql STABLE AS $$ "
                "SELECT NULLIF(pg_catalog.current_setting('vorta.%1', true), '')::numeric $$")
                .arg(QLatin1String(value)));
}

static void fixAmountScales(db::Connection& conn)
{
    const bool pg = conn.engineKind() == db::EngineKind::PostgreSQL;
    for (const AmountColumn& a : kAmountColumns) {
        const QString table = QString::fromLatin1(a.table), column = QString::fromLatin1(a.column);
        // Values written as 17-digit doubles carry noise (1000.5599999999999): rounded to the scale.
        if (pg)
            conn.execScriptNative(
                QStringLiteral("ALTER TABLE \"%1\" ALTER COLUMN %2 TYPE %3 USING pg_catalog.round(%2::numeric, %4)")
                    .arg(table, column, TableBuilder::postgresType(QString::fromLatin1(a.type)))
                    .arg(a.scale));
        else
            conn.execNative(
                QStringLiteral("UPDATE \"%1\" SET %2 = round(%2, %3) WHERE %2 IS NOT NULL AND %2 <> round(%2, %3)")
                    .arg(table, column)
                    .arg(a.scale));
    }
}

QString fingerprintOfStoredText(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

/// The fingerprint of each import that has none, from its stored text; an import without a stored
/// text gets none, and is named in the notices.
static void fillImportFingerprints(db::Connection& conn, QStringList& notices)
{
    const QString table = QStringLiteral("\"VORTA_FRO.IMPORTACAO_DADOS_EPTA\"");
    // One text at a time: an import of a large file holds tens of megabytes.
    const auto ids = conn.queryNative(QStringLiteral("SELECT ID_IMPORTACAO_DADOS_EPTA FROM %1 "
                                                     "WHERE SHA256_ARQUIVO IS NULL ORDER BY ID_IMPORTACAO_DADOS_EPTA")
                                          .arg(table));
    for (const QVariantList& row : ids) {
        const QVariant id = row.value(0);
        const QString text =
            conn.queryValueNative(
                    QStringLiteral("SELECT ARQUIVO_IMPORTADO FROM %1 WHERE ID_IMPORTACAO_DADOS_EPTA = ?1").arg(table),
                    {id})
                .toString();
        if (text.isEmpty()) {
            notices << QStringLiteral(
                           "Importação %1: sem o texto do arquivo armazenado, o conteúdo não foi registrado.")
                           .arg(id.toLongLong());
            continue;
        }
        conn.execNative(
            QStringLiteral("UPDATE %1 SET SHA256_ARQUIVO = ?1 WHERE ID_IMPORTACAO_DADOS_EPTA = ?2").arg(table),
            {fingerprintOfStoredText(text), id});
    }
}

static void addImportFingerprints(db::Connection& conn, QStringList& notices)
{
    // The column as a new table has it: on SQLite with the length check the table builder writes.
    if (!hasColumn(conn, "VORTA_FRO.IMPORTACAO_DADOS_EPTA", "SHA256_ARQUIVO"))
        conn.execScriptNative(
            conn.engineKind() == db::EngineKind::PostgreSQL
                ? QStringLiteral(
                    "ALTER TABLE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" ADD COLUMN SHA256_ARQUIVO varchar(64)")
                : QStringLiteral(
                    "ALTER TABLE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" ADD COLUMN SHA256_ARQUIVO VARCHAR2(64) "
                    "CONSTRAINT \"LEN$VORTA_FRO.IMPORTACAO_DADOS_EPTA.SHA256_ARQUIVO$64\" "
                    "CHECK (length(SHA256_ARQUIVO) <= 64)"));
    conn.execScriptNative(QString::fromUtf8(kImportFileIndex)
                              .replace(QLatin1String("CREATE INDEX"), QLatin1String("CREATE INDEX IF NOT EXISTS")));
    fillImportFingerprints(conn, notices);
}

int upgradeDatabase(const QString& path, QStringList* notices)
{
    QStringList said;
    db::ConnectOptions options = db::ConnectOptions::fromSettings(path);
    options.upgrade = true;
    auto conn = db::Connection::open(options);
    const int from = catalog::version(*conn);
    if (from >= kFormatVersion)
        return from;
    conn->begin();
    try {
        // Oracle's built-ins on a server are this build's (they are replaced as they stand; an older
        // build's may overflow or grow without limit where these refuse).
        if (conn->engineKind() == db::EngineKind::PostgreSQL)
            conn->execScriptNative(oracleBuiltinsSql());
        // One step per version, in order.
        if (from < 2 && conn->engineKind() == db::EngineKind::PostgreSQL)
            createSessionGetters(*conn);
        if (from < 3)
            conn->execScriptNative(QString::fromUtf8(kFuellingIndexes));
        if (from < 4)
            addWarnings(*conn);
        // Layout 12 keeps the warnings compactly; done here, before the rights of layout 8 name its table.
        if (from < 12) {
            moveWarningsToValues(*conn);
            addWarningLimits(*conn);
            conn->execScriptNative(QString::fromUtf8(kPriceIndex));
        }
        if (from < 5)
            createImportedFiles(*conn);
        if (from < 6)
            fixAmountScales(*conn);
        // Layout 8 made the logins' companies and rights, layout 9 added GET_NO_PARAMETROS to them.
        if (from < 9 && conn->engineKind() == db::EngineKind::PostgreSQL)
            rights::createCompanyRights(*conn);
        // Layout 9 made the owner-rights write functions, layout 10 brought them up to date.
        if (from < 10 && conn->engineKind() == db::EngineKind::PostgreSQL)
            stockwrites::create(*conn);
        if (from < 11)
            addImportFingerprints(*conn, said);
        // The row security of the warnings' new table (a database before layout 9 got it above).
        if (from >= 9 && from < 12 && conn->engineKind() == db::EngineKind::PostgreSQL)
            rights::createCompanyRights(*conn);
        // Layout 7 has the roles; every upgrade gives what it made the same owner and grants.
        applyRights(*conn);
        catalog::setInfo(*conn, QStringLiteral("format_version"), QString::number(kFormatVersion));
        conn->commit();
    } catch (...) {
        conn->rollback();
        throw;
    }
    if (notices)
        *notices << said;
    return from;
}

void createSchema(db::Connection& conn)
{
    if (catalog::inspect(conn) != catalog::FileState::Empty)
        throw db::SqlError::oracle(
            955,
            QStringLiteral("name is already used by an existing object: '%1' already holds a VORTA schema")
                .arg(conn.path()));
    const bool pg = conn.engineKind() == db::EngineKind::PostgreSQL;
    if (pg)
        rights::requireRightToGrant(conn);   // before anything is made
    conn.begin();
    try {
        catalog::create(conn);
        if (pg)
            for (const QString& schema : serverSchemas())
                conn.execScriptNative(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schema));
        for (const QStringList& group : {masterTables(pg), integrationTables(pg), processingTables(pg)})
            for (const QString& ddl : group)
                conn.execNative(ddl);
        conn.execScriptNative(QString::fromUtf8(kViews));
        conn.execScriptNative(warningsViewSql(pg));
        // The expression indexes are written as the translated queries write them: on PostgreSQL the
        // Oracle functions are those of schema vorta_ora.
        QString indexes = QString::fromUtf8(kIndexes);
        if (pg)
            indexes.replace(QLatin1String("(replace("), QLatin1String("(vorta_ora.replace("))
                .replace(QLatin1String("(LPAD("), QLatin1String("(vorta_ora.lpad("));
        conn.execScriptNative(indexes);
        conn.execScriptNative(QString::fromUtf8(kWarningIndexes));
        conn.execScriptNative(warningValuesIndexSql());
        conn.execScriptNative(QString::fromUtf8(kPriceIndex));
        conn.execScriptNative(QString::fromUtf8(kImportFileIndex));
        createImportedFiles(conn);
        for (const SequenceDef& s : kSequences)
            conn.createSequence(QString::fromLatin1(s.name), 1, 1);
        if (pg) {
            conn.execScriptNative(QString::fromUtf8(kServerFunctions));
            createSessionGetters(conn);
            rights::createCompanyRights(conn);
            stockwrites::create(conn);
        }
        applyRights(conn);
        conn.commit();
    } catch (...) {
        conn.rollback();
        throw;
    }
    conn.invalidateCatalog();
}

}   // namespace vorta::server
