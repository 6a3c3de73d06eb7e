#include "eptaprocessing.h"
#include "server/engine/rights.h"

#include "server/engine/accounting.h"
#include "server/engine/decimal.h"
#include "fuellingidentity.h"
#include "linenumbers.h"
#include "platform/db/connection.h"
#include "platform/db/oradate.h"
#include "platform/db/sqlerror.h"
#include "platform/db/unitofwork.h"
#include "server/engine/runcache.h"
#include "server/engine/stockwrites.h"
#include "server/engine/values.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace vorta::server {

namespace {

/// The key of the server lock under which a year's requisition numbers are taken (held from the moment
/// the numbers are taken, at the end of a run, to its commit).
constexpr qint64 kRequisitionNumbersLock = 0x56524551;   // "VREQ"

enum Refusal : int {
    ImportNotFound = 20001,
    WrongSituation = 20002,
    MovementTypeMissing = 20003,
    MovementTypeInvalid = 20004,
    LineNotProcessable = 20005,
    PlateNotParameterized = 20006,
    ProductNotMapped = 20007,
    MaterialInactive = 20008,
    VehicleNotFound = 20009,
    StockInsufficient = 20010,
    RequisitionInvalid = 20011,
    FuellingAlreadyCharged = 20012,
};

db::SqlError refuse(Refusal code, const QString& text)
{
    return db::SqlError::oracle(int(code), text);
}

// Litres to the thousandth, unit prices to the ten-thousandth, money to the cent, as their columns.
constexpr int kQuantityScale = 3;
constexpr int kPriceScale = 4;
constexpr int kMoneyScale = 2;

QString shown(const Decimal& d)
{
    return d.toString(QLatin1Char(','));
}

/// Integer keys as an SQL list (they come from the database's own key columns).
std::optional<qint64> optionalKey(const QVariant& v)
{
    return values::integer(v);
}

QVariant nullable(const std::optional<qint64>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// Columns of an import line, in the order of kLineColumns.
enum LineColumn {
    L_ID,
    L_PLACA,
    L_PRODUTO,
    L_DATA,
    L_QUANTIDADE,
    L_VALOR_UNITARIO,
    L_VALOR_TOTAL,
    L_CUPOM,
    L_FRENTISTA,
    L_IDENTIFICADOR,
    L_MENSAGEM,
    L_ANO,
    L_NUMERO,
    L_EMPRESA,
    L_FILIAL,
    L_POSTO
};
const char* const kLineColumns =
    "ID_IMPORTACAO_DADOS_EPTA_ITEM, IDENTIFICACAO_VEICULO, IDENTIFICADOR_PRODUTO, DATA_ABASTECIMENTO, "
    "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL_ABASTECIMENTO, NUMERO_CUPOM, CODIGO_FRENTISTA, "
    "IDENTIFICADOR_CUSTOMIZADO, MENSAGEM_ERRO, ANO_REQUISICAO, NUMERO_REQUISICAO, CODIGO_EMPRESA, CODIGO_FILIAL, "
    "NUMERO_POSTO";

QString removeBlanks(const QString& s)
{
    QString r = s;
    return r.remove(QLatin1Char(' '));
}

}   // namespace

/// A company's balance of a material as a run keeps it.
struct EptaProcessing::Stock {
    Decimal balance = Decimal::fromUnits(0, kQuantityScale);
    double lastMove = 0;   ///< date of the latest movement, DATA_ULTIMO_MOVIMENTO
    bool stored = false;   ///< the row exists in VORTA_MAT.ESTOQUE_MATERIAL
    bool pending = false;   ///< balance and date still to be written
};

/// What processing writes for one line, worked out before its requisition number is known.
struct EptaProcessing::Charge {
    qint64 itemId = 0;
    QString identification;
    qint64 year = 0;
    double date = 0;
    qint64 material = 0;
    QString materialName;
    Decimal quantity;
    QVariant unitPrice;
    Decimal value;
    std::optional<qint64> equipment, costObject, attendant;
    qint64 account = 0;
    QString vehiclePlate;
    QString history;
};

/// What undo reverses for one line: its requisition's items and ledger entries.
struct EptaProcessing::Reversal {
    qint64 itemId = 0;
    qint64 year = 0, number = 0;
    qint64 company = 0, movementType = 0;
    struct Item {
        qint64 material;
        Decimal quantity, value;
    };
    std::vector<Item> items;
    struct Entry {
        qint64 id, account;
        std::optional<qint64> costObject;
        char side;
        Decimal value;
        QString document;
    };
    std::vector<Entry> entries;
};

// What one call has looked up and what it keeps count of. A call first reads and checks everything
// (holding only its import's header), then takes the rows other desks share, the stock balances in one
// order and the years' requisition numbers, and writes: another desk waits for those rows only while
// this one writes, never for its whole run. Everything the call registers carries one moment, its start.
struct EptaProcessing::Run {
    Run(db::Connection& conn, qint64 importId) : import(importId), numbers(conn) { }
    const double now = db::toDays(db::nowToSecond());
    const qint64 import;
    /// Where a person finds a line (its import's keys read only when a refusal names one).
    LineNumbers numbers;
    /// A line of this import as a refusal names it: "Importação 12, linha 3 (identificação "A1")".
    QString lineName(qint64 itemId, const QString& identification)
    {
        return QStringLiteral("Importação %1, linha %2 (identificação \"%3\")")
            .arg(import)
            .arg(numbers.number(import, itemId))
            .arg(identification);
    }
    QString lineName(const QVariantList& line)
    {
        return lineName(line[L_ID].toLongLong(), line[L_IDENTIFICADOR].toString().trimmed());
    }
    QHash<QString, std::optional<QVariantList>> plates;   ///< plate without blanks: its parameter row
    QHash<QString, QVariant> mappings;   ///< product code: CODIGO_MATERIAL_PARA
    QHash<qint64, std::optional<QVariantList>> materials;   ///< NOME, SITUACAO
    QHash<qint64, bool> equipment;   ///< registered or not
    std::map<std::pair<qint64, qint64>, Stock> stock;   ///< by company and material
    QHash<qint64, qint64> nextNumber;   ///< by year
    // Undo: the requisitions (with their items) and the ledger entries of the lines of the slice being
    // undone, read once per slice, by year and number; the requisitions cancelled so far.
    std::map<std::pair<qint64, qint64>, std::vector<QVariantList>> requisitions;
    std::map<std::pair<qint64, qint64>, std::vector<QVariantList>> entries;
    std::set<std::pair<qint64, qint64>> cancelled;
    // Processing: the lines whose fuelling another import has already charged, with where; the key of
    // the first line of each fuelling of this import.
    QHash<qint64, QString> chargedElsewhere;
    QHash<FuellingKey, qint64> fuellings;
    std::vector<Charge> charges;
    std::vector<Reversal> reversals;
    // Rows written in bulk, a slice of lines at a time, in the order their keys require.
    std::vector<QVariantList> requisitionRows, itemRows, movementRows;
};

namespace {

/// Lines whose rows are written together: big enough that a server takes few round trips, small
/// enough that the rows waiting stay a few megabytes.
constexpr size_t kWriteSlice = 2000;

const QStringList kRequisitionColumns = {QStringLiteral("ANO_REQUISICAO"),
                                         QStringLiteral("NUMERO_REQUISICAO"),
                                         QStringLiteral("CODIGO_EMPRESA"),
                                         QStringLiteral("DATA_REQUISICAO"),
                                         QStringLiteral("CODIGO_TIPO_MOVIMENTACAO"),
                                         QStringLiteral("CODIGO_EQUIPAMENTO"),
                                         QStringLiteral("PLACA"),
                                         QStringLiteral("CODIGO_CONTA_CONTABIL"),
                                         QStringLiteral("CODIGO_OBJETO_CUSTO"),
                                         QStringLiteral("CODIGO_FUNCIONARIO"),
                                         QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM"),
                                         QStringLiteral("OBSERVACAO"),
                                         QStringLiteral("SITUACAO"),
                                         QStringLiteral("USUARIO_CADASTRO"),
                                         QStringLiteral("DATA_CADASTRO")};
const QStringList kItemColumns = {QStringLiteral("ANO_REQUISICAO"), QStringLiteral("NUMERO_REQUISICAO"),
                                  QStringLiteral("SEQUENCIA_ITEM"), QStringLiteral("CODIGO_MATERIAL"),
                                  QStringLiteral("QUANTIDADE"),     QStringLiteral("VALOR_UNITARIO"),
                                  QStringLiteral("VALOR_TOTAL")};
const QStringList kMovementColumns = {QStringLiteral("ID_MOVIMENTO_ESTOQUE"),
                                      QStringLiteral("CODIGO_EMPRESA"),
                                      QStringLiteral("CODIGO_MATERIAL"),
                                      QStringLiteral("DATA_MOVIMENTO"),
                                      QStringLiteral("ENTRADA_SAIDA"),
                                      QStringLiteral("QUANTIDADE"),
                                      QStringLiteral("VALOR_TOTAL"),
                                      QStringLiteral("SALDO_ANTERIOR"),
                                      QStringLiteral("CODIGO_TIPO_MOVIMENTACAO"),
                                      QStringLiteral("ANO_REQUISICAO"),
                                      QStringLiteral("NUMERO_REQUISICAO"),
                                      QStringLiteral("HISTORICO"),
                                      QStringLiteral("USUARIO")};

}   // namespace

void EptaProcessing::flushWrites(Run& run, Accounting& accounting)
{
    // Requisitions before their items, movements and entries, which refer to them.
    // On a server they go to the session's batches, which the server's own functions check and write.
    m_conn.insertRowsNative(stockwrites::target(m_conn, QStringLiteral("VORTA_MAT.REQUISICAO")), kRequisitionColumns,
                            run.requisitionRows);
    m_conn.insertRowsNative(stockwrites::target(m_conn, QStringLiteral("VORTA_MAT.ITEM_REQUISICAO")), kItemColumns,
                            run.itemRows);
    m_conn.insertRowsNative(stockwrites::target(m_conn, QStringLiteral("VORTA_MAT.MOVIMENTO_ESTOQUE")),
                            kMovementColumns, run.movementRows);
    run.requisitionRows.clear();
    run.itemRows.clear();
    run.movementRows.clear();
    accounting.flush();
}

QString importSituationCaption(const QString& letter)
{
    if (letter == QLatin1String("P"))
        return QStringLiteral("Pendente");
    if (letter == QLatin1String("I"))
        return QStringLiteral("Importado");
    if (letter == QLatin1String("R"))
        return QStringLiteral("Processado");
    return QStringLiteral("Cancelado");
}

EptaProcessing::EptaProcessing(db::Connection& conn) : m_conn(conn) { }

void EptaProcessing::registerPackage(db::Connection& conn)
{
    conn.registerProcedure(QStringLiteral("VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.PROCESSAR_IMPORTACAO"),
                           [](db::Connection& c, const db::RoutineArgs& a) {
                               EptaProcessing(c).process(a.value(0));
                               return QVariant();
                           });
    conn.registerProcedure(QStringLiteral("VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.DESFAZER_IMPORTACAO"),
                           [](db::Connection& c, const db::RoutineArgs& a) {
                               EptaProcessing(c).undo(a.value(0));
                               return QVariant();
                           });
}

EptaProcessing::Header EptaProcessing::header(const QVariant& importId, const QString& expected, const QString& refusal)
{
    const auto id = values::integer(importId);
    if (!id)
        throw refuse(ImportNotFound, QStringLiteral("Importação EPTA não informada."));
    // Two sessions may run the same import at once. On SQLite the unit of work already holds the
    // database's write lock; on PostgreSQL the header's row lock makes the second wait for the first and
    // then read the situation the first left, so it is refused instead of running the import again.
    const bool rowLock = m_conn.engineKind() == db::EngineKind::PostgreSQL;
    const auto rows = m_conn.queryNative(
        QStringLiteral("SELECT CODIGO_EMPRESA, SITUACAO FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" "
                       "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1%1")
            .arg(rowLock ? QStringLiteral(" FOR UPDATE") : QString()),
        {*id});
    if (rows.empty())
        throw refuse(ImportNotFound, QStringLiteral("Importação EPTA %1 não encontrada.").arg(*id));
    const QString situation = rows.front()[1].toString();
    if (situation != expected)
        throw refuse(WrongSituation,
                     QStringLiteral("A importação EPTA %1 está na situação %2 (%3); %4")
                         .arg(*id)
                         .arg(situation, importSituationCaption(situation), refusal));
    return {*id, rows.front()[0].toLongLong()};
}

qint64 EptaProcessing::movementType()
{
    const QVariant code = m_conn.queryValueNative(QStringLiteral(
        "SELECT CODIGO_TIPO_MOVIMENTACAO_REQ FROM \"VORTA_FRO.PARAMETRO_EPTA\" ORDER BY ID_PARAMETRO_EPTA LIMIT 1"));
    const auto type = values::integer(code);
    if (!type)
        throw refuse(MovementTypeMissing,
                     QStringLiteral("Tipo de movimentação das requisições não informado na "
                                    "aba Parâmetros da tela principal."));
    const auto rows = m_conn.queryNative(
        QStringLiteral(
            "SELECT DESCRICAO, TIPO FROM \"VORTA_MAT.TIPO_MOVIMENTACAO\" WHERE CODIGO_TIPO_MOVIMENTACAO = ?1"),
        {*type});
    if (rows.empty())
        throw refuse(MovementTypeInvalid,
                     QStringLiteral("Tipo de movimentação %1, informado na aba Parâmetros da "
                                    "tela principal, não está cadastrado.")
                         .arg(*type));
    if (rows.front()[1].toString() != QLatin1String("S"))
        throw refuse(MovementTypeInvalid,
                     QStringLiteral("O tipo de movimentação %1 - %2 não é de saída de estoque "
                                    "e não pode gerar requisições.")
                         .arg(*type)
                         .arg(rows.front()[0].toString()));
    return *type;
}

void EptaProcessing::setSituation(qint64 importId, const QString& situation)
{
    // In the same unit of work as the requisitions, stock and ledger: a committed processing is never
    // left 'I', nor a committed undo 'R'. The library's own header save afterwards writes the same letter.
    m_conn.execNative(QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" SET SITUACAO = ?1 "
                                     "WHERE ID_IMPORTACAO_DADOS_EPTA = ?2"),
                      {situation, importId});
}

void EptaProcessing::forEachLine(qint64 importId, bool onlyProcessed,
                                 const std::function<void(const QVariantList&)>& fn,
                                 const std::function<void(const QVariant&, const QVariant&)>& beforeSlice)
{
    // The keys first, then the lines in slices of key ranges: memory stays small whatever the size of the
    // import, and a slice is read before any of its lines is written. A range may also hold lines of
    // another import, or lines the condition left out; only the listed keys count.
    QVariantList keys;
    for (const QVariantList& row : m_conn.queryNative(
             QStringLiteral("SELECT ID_IMPORTACAO_DADOS_EPTA_ITEM FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
                            "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1 %1 ORDER BY ID_IMPORTACAO_DADOS_EPTA_ITEM")
                 .arg(onlyProcessed ? QStringLiteral("AND NUMERO_REQUISICAO <> 0") : QString()),
             {importId}))
        keys.append(row.front());
    // Ten thousand lines: a server that joins a slice's requisitions by hash reads their whole table
    // once a slice, so a run reads it a few times, not once per thousand lines.
    constexpr qsizetype kSlice = 10000;
    const QString slice = QStringLiteral("SELECT %1 FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
                                         "WHERE ID_IMPORTACAO_DADOS_EPTA_ITEM BETWEEN ?1 AND ?2 "
                                         "ORDER BY ID_IMPORTACAO_DADOS_EPTA_ITEM")
                              .arg(QLatin1String(kLineColumns));
    for (qsizetype from = 0; from < keys.size(); from += kSlice) {
        const qsizetype to = std::min(from + kSlice, keys.size());
        if (beforeSlice)
            beforeSlice(keys[from], keys[to - 1]);
        qsizetype next = from;
        for (const QVariantList& line : m_conn.queryNative(slice, {keys[from], keys[to - 1]})) {
            if (next < to && line[L_ID] == keys[next]) {
                ++next;
                fn(line);
            }
        }
    }
}

Decimal EptaProcessing::checkChargeable(const QVariantList& line, const Header& h, Run& run)
{
    const qint64 itemId = line[L_ID].toLongLong();
    if (const auto other = run.chargedElsewhere.constFind(itemId); other != run.chargedElsewhere.cend())
        throw refuse(FuellingAlreadyCharged,
                     QStringLiteral("%1: o abastecimento já foi cobrado na %2; processá-lo de novo "
                                    "o cobraria duas vezes do estoque e da contabilidade.")
                         .arg(run.lineName(line), other.value()));
    // The same fuelling twice in the import: processing would charge it twice. The user removes the
    // repeats first (the warnings name them).
    if (const auto key = fuellingKey(line[L_EMPRESA], line[L_FILIAL], line[L_POSTO], line[L_IDENTIFICADOR],
                                     line[L_PLACA], line[L_DATA], line[L_CUPOM])) {
        const auto first = run.fuellings.constFind(*key);
        if (first == run.fuellings.cend())
            run.fuellings.insert(*key, itemId);
        else
            throw refuse(FuellingAlreadyCharged,
                         QStringLiteral("%1: o abastecimento repete o da linha %2 desta importação; processá-la o "
                                        "cobraria duas vezes do estoque e da contabilidade. Exclua as linhas repetidas "
                                        "antes de processar.")
                             .arg(run.lineName(line))
                             .arg(run.numbers.number(run.import, first.value())));
    }
    if (!values::isNull(line[L_MENSAGEM]))
        throw refuse(LineNotProcessable,
                     QStringLiteral("%1 possui mensagens de validação; valide os erros antes "
                                    "de processar.")
                         .arg(run.lineName(line)));
    if (values::number(line[L_NUMERO]).value_or(0) != 0)
        throw refuse(LineNotProcessable,
                     QStringLiteral("%1 já foi processada (requisição %2/%3).")
                         .arg(run.lineName(line), values::text(line[L_ANO]), values::text(line[L_NUMERO])));
    if (values::integer(line[L_EMPRESA]).value_or(0) != h.company)
        throw refuse(LineNotProcessable,
                     QStringLiteral("%1 pertence à empresa %2, não à empresa %3 da importação.")
                         .arg(run.lineName(line), values::text(line[L_EMPRESA]))
                         .arg(h.company));
    const auto quantity = Decimal::fromVariant(line[L_QUANTIDADE], kQuantityScale);
    if (!quantity || *quantity <= Decimal())
        throw refuse(LineNotProcessable,
                     QStringLiteral("%1 não possui quantidade abastecida válida.").arg(run.lineName(line)));
    return *quantity;
}

void EptaProcessing::findChargedMaterial(const QVariantList& line, Run& run, Charge& c)
{
    const QString plate = removeBlanks(line[L_PLACA].toString());
    const QString product = line[L_PRODUTO].toString();
    const auto params = cached(run.plates, plate, [&] {
        return firstRow(m_conn.queryNative(
            QStringLiteral(
                "SELECT PLACA, CODIGO_MATERIAL, CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO, CODIGO_EQUIPAMENTO, "
                "       PLACA_PARA, CODIGO_EQUIPAMENTO_PARA "
                "  FROM \"VORTA_FRO.PARAMETRO_PLACA_EPTA\" WHERE replace(PLACA, ' ', '') = ?1"),
            {plate}));
    });
    if (!params)
        throw refuse(PlateNotParameterized,
                     QStringLiteral("%1: a placa <%2> não está parametrizada na aba "
                                    "Parâmetros da tela principal.")
                         .arg(run.lineName(line), plate));
    const QVariantList& param = *params;
    const qint64 material = param[1].toLongLong();

    const QVariant mapped = cached(run.mappings, product, [&] {
        return m_conn.queryValueNative(
            QStringLiteral("SELECT CODIGO_MATERIAL_PARA FROM \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" "
                           "WHERE CODIGO_MATERIAL_DE = ?1"),
            {product});
    });
    if (values::isNull(mapped))
        throw refuse(ProductNotMapped,
                     QStringLiteral("%1: o material <%2> não possui um material correspondente "
                                    "(De Para) configurado na aba Parâmetros da tela principal.")
                         .arg(run.lineName(line), product));
    if (mapped.toLongLong() != material)
        throw refuse(ProductNotMapped,
                     QStringLiteral("%1: a placa <%2> está parametrizada para o material %3, mas o "
                                    "produto <%4> corresponde ao material %5.")
                         .arg(run.lineName(line), plate)
                         .arg(material)
                         .arg(product)
                         .arg(mapped.toLongLong()));
    const auto materialRow = cached(run.materials, material, [&] {
        return firstRow(m_conn.queryNative(
            QStringLiteral("SELECT NOME, SITUACAO FROM \"VORTA_MAT.MATERIAL\" WHERE CODIGO_MATERIAL = ?1"),
            {material}));
    });
    if (!materialRow || materialRow->at(1).toString() != QLatin1String("D"))
        throw refuse(MaterialInactive,
                     QStringLiteral("%1: o material %2 %3 não está ativo e não pode ser requisitado.")
                         .arg(run.lineName(line))
                         .arg(material)
                         .arg(materialRow ? materialRow->at(0).toString() : QString()));
    c.materialName = materialRow->at(0).toString();

    // The replacement vehicle, when there is one, is the vehicle charged.
    const bool replaced = !values::isNull(param[5]);
    const QString vehiclePlate = replaced ? param[5].toString() : param[0].toString();
    const auto equipment = optionalKey(replaced ? param[6] : param[4]);
    if (equipment && !cached(run.equipment, *equipment, [&] {
            return m_conn
                .queryValueNative(QStringLiteral("SELECT 1 FROM \"VORTA_FRO.EQUIPAMENTO\" "
                                                 "WHERE CODIGO_EQUIPAMENTO = ?1"),
                                  {*equipment})
                .isValid();
        }))
        throw refuse(VehicleNotFound,
                     QStringLiteral("%1: o veículo %2 (placa %3), parametrizado para a placa <%4>, "
                                    "não está cadastrado.")
                         .arg(run.lineName(line))
                         .arg(*equipment)
                         .arg(vehiclePlate, plate));
    c.material = material;
    c.equipment = equipment;
    c.costObject = optionalKey(param[3]);
    c.account = param[2].toLongLong();
    c.vehiclePlate = vehiclePlate;
}

void EptaProcessing::prepareCharge(const QVariantList& line, const Header& h, Run& run)
{
    const Decimal quantity = checkChargeable(line, h, run);
    Charge c;
    findChargedMaterial(line, run, c);
    c.itemId = line[L_ID].toLongLong();
    c.identification = line[L_IDENTIFICADOR].toString().trimmed();
    c.date = values::number(line[L_DATA]).value_or(run.now);
    c.year = db::fromDays(c.date).date().year();
    c.quantity = quantity;
    // The total as the file gives it; without one, quantity × unit price, rounded once to the cent.
    const auto unitPrice = Decimal::fromVariant(line[L_VALOR_UNITARIO], kPriceScale);
    c.unitPrice = unitPrice ? unitPrice->toVariant() : QVariant();
    const auto total = Decimal::fromVariant(line[L_VALOR_TOTAL], kMoneyScale);
    c.value = total ? *total
                    : Decimal::product(c.quantity, unitPrice.value_or(Decimal::fromUnits(0, kPriceScale)), kMoneyScale);
    c.attendant = values::integer(line[L_FRENTISTA]);
    c.history = QStringLiteral("Abastecimento EPTA %1 - placa %2 - cupom %3")
                    .arg(c.identification, c.vehiclePlate, values::text(line[L_CUPOM]).trimmed());
    run.charges.push_back(std::move(c));
}

void EptaProcessing::process(const QVariant& importId)
{
    rights::requireRight(m_conn, rights::Right::Process);   // whichever program calls it
    db::UnitOfWork work(m_conn, db::Joined::Savepoint, db::TimeLimit::Long, kRoutineSavepoint);
    const Header h = header(importId, QStringLiteral("I"),
                            QStringLiteral("somente importações na situação Importado podem ser processadas."));
    const qint64 type = movementType();
    Run run(m_conn, h.id);
    findChargedElsewhere(h.id, run);
    forEachLine(h.id, false, [&](const QVariantList& line) { prepareCharge(line, h, run); });

    // The shared rows, in one order: the stock balances, then the years' numbers.
    std::set<qint64> materials, years;
    for (const Charge& c : run.charges) {
        materials.insert(c.material);
        years.insert(c.year);
    }
    lockStock(run, h.company, materials);
    if (m_conn.engineKind() == db::EngineKind::PostgreSQL) {
        // A desk that charged one of these fuellings while this one was reading has committed by now
        // (it held the same balances): look again.
        run.chargedElsewhere.clear();
        findChargedElsewhere(h.id, run);
        for (const Charge& c : run.charges)
            if (const auto other = run.chargedElsewhere.constFind(c.itemId); other != run.chargedElsewhere.cend())
                throw refuse(FuellingAlreadyCharged,
                             QStringLiteral("%1: o abastecimento já foi cobrado na %2; processá-lo de novo "
                                            "o cobraria duas vezes do estoque e da contabilidade.")
                                 .arg(run.lineName(c.itemId, c.identification), other.value()));
    }
    takeNumbers(run, years);

    Accounting accounting(m_conn, h.company);
    for (size_t k = 0; k < run.charges.size(); ++k) {
        writeCharge(run.charges[k], h, type, run, accounting);
        if ((k + 1) % kWriteSlice == 0)
            flushWrites(run, accounting);
    }
    flushWrites(run, accounting);
    accounting.finish();
    if (stockwrites::throughServer(m_conn)) {
        stockwrites::applyProcessing(m_conn, h.id);   // balances and line numbers too
    } else {
        writeStock(run);
        // Each line gets the number of its requisition, all in one statement.
        m_conn.execNative(
            QStringLiteral(
                "UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" AS L SET (ANO_REQUISICAO, NUMERO_REQUISICAO) = "
                "(SELECT R.ANO_REQUISICAO, R.NUMERO_REQUISICAO FROM \"VORTA_MAT.REQUISICAO\" R "
                "  WHERE R.ID_IMPORTACAO_DADOS_EPTA_ITEM = L.ID_IMPORTACAO_DADOS_EPTA_ITEM AND R.SITUACAO = 'A') "
                "WHERE L.ID_IMPORTACAO_DADOS_EPTA = ?1"),
            {h.id});
    }
    setSituation(h.id, QStringLiteral("R"));
    work.commit();
}

void EptaProcessing::writeCharge(const Charge& c, const Header& h, qint64 type, Run& run, Accounting& accounting)
{
    const Decimal available = stockOf(run, h.company, c.material).balance;
    if (available < c.quantity)
        throw refuse(StockInsufficient,
                     QStringLiteral("%1: saldo insuficiente do material %2 - %3 na empresa %4 "
                                    "(saldo %5, requisitado %6).")
                         .arg(run.lineName(c.itemId, c.identification))
                         .arg(c.material)
                         .arg(c.materialName)
                         .arg(h.company)
                         .arg(shown(available), shown(c.quantity)));
    const qint64 number = nextRequisition(run, c.year);
    run.requisitionRows.push_back({c.year, number, h.company, c.date, type, nullable(c.equipment), c.vehiclePlate,
                                   c.account, nullable(c.costObject), nullable(c.attendant), c.itemId,
                                   c.history.left(200), QStringLiteral("A"), m_conn.userName(), run.now});
    run.itemRows.push_back({c.year, number, 1, c.material, c.quantity.toVariant(), c.unitPrice, c.value.toVariant()});

    moveStock(run, h.company, c.material, 'S', c.quantity, c.value, c.date, type, c.year, number,
              QStringLiteral("Requisição %1/%2 - %3").arg(c.year).arg(number).arg(c.history));

    Accounting::Posting posting;
    posting.sourceKey = c.itemId;
    posting.date = c.date;
    posting.account = c.account;
    posting.costObject = c.costObject;
    posting.side = 'D';
    posting.value = c.value;
    posting.history = c.history;
    posting.kind = QStringLiteral("REQUISICAO");
    posting.document = QStringLiteral("%1/%2").arg(c.year).arg(number);
    posting.requisitionYear = c.year;
    posting.requisitionNumber = number;
    accounting.post(posting);
}

void EptaProcessing::takeNumbers(Run& run, const std::set<qint64>& years)
{
    // Numbers stay without gaps: a year's next number is read under a lock that this unit of work holds
    // until it commits (the embedded file has one writer at a time already). They are taken last, when
    // everything is checked, so another desk waits only for this one's writes.
    for (qint64 year : years) {
        if (m_conn.engineKind() == db::EngineKind::PostgreSQL)
            m_conn.queryNative(QStringLiteral("SELECT pg_advisory_xact_lock(?1, ?2)"), {kRequisitionNumbersLock, year});
        run.nextNumber.insert(
            year,
            m_conn
                .queryValueNative(QStringLiteral("SELECT COALESCE(MAX(NUMERO_REQUISICAO), 0) + 1 FROM "
                                                 "\"VORTA_MAT.REQUISICAO\" WHERE ANO_REQUISICAO = ?1"),
                                  {year})
                .toLongLong());
    }
}

qint64 EptaProcessing::nextRequisition(Run& run, qint64 year)
{
    auto it = run.nextNumber.find(year);
    if (it == run.nextNumber.end()) {
        takeNumbers(run, {year});
        it = run.nextNumber.find(year);
    }
    return it.value()++;
}

void EptaProcessing::lockStock(Run& run, qint64 company, const std::set<qint64>& materials)
{
    // Every desk takes the balances it moves in the same order (company, then material) before it
    // writes any, and reads them under that lock: two desks moving the same material one after the
    // other, never both from the same balance.
    if (materials.empty())
        return;
    for (const auto& [material, balance] : stockwrites::lockStock(m_conn, company, materials, kQuantityScale)) {
        Stock& stock = run.stock[{company, material}];
        stock.stored = true;
        stock.balance = balance;
    }
    for (qint64 material : materials)
        run.stock.try_emplace({company, material});
}

EptaProcessing::Stock& EptaProcessing::stockOf(Run& run, qint64 company, qint64 material)
{
    auto it = run.stock.find({company, material});
    if (it == run.stock.end()) {
        lockStock(run, company, {material});
        it = run.stock.find({company, material});
    }
    return it->second;
}

void EptaProcessing::storeStock(qint64 company, qint64 material, const Stock& stock)
{
    if (stockwrites::throughServer(m_conn))
        return;   // the server moves its balances from the movements it writes
    m_conn.queueNative(
        QStringLiteral(
            "INSERT INTO \"VORTA_MAT.ESTOQUE_MATERIAL\" (CODIGO_EMPRESA, CODIGO_MATERIAL, QUANTIDADE_SALDO, "
            "DATA_ULTIMO_MOVIMENTO) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT (CODIGO_EMPRESA, CODIGO_MATERIAL) DO UPDATE SET "
            "QUANTIDADE_SALDO = excluded.QUANTIDADE_SALDO, DATA_ULTIMO_MOVIMENTO = excluded.DATA_ULTIMO_MOVIMENTO"),
        {company, material, stock.balance.toVariant(), stock.lastMove});
}

void EptaProcessing::writeStock(Run& run)
{
    for (auto& [key, stock] : run.stock) {
        if (stock.pending)
            storeStock(key.first, key.second, stock);
        stock.pending = false;
    }
}

void EptaProcessing::moveStock(Run& run, qint64 company, qint64 material, char direction, const Decimal& quantity,
                               const Decimal& value, double date, qint64 movementType, qint64 year, qint64 number,
                               const QString& history)
{
    Stock& stock = stockOf(run, company, material);
    const Decimal previous = stock.balance;
    stock.balance = direction == 'S' ? previous - quantity : previous + quantity;
    stock.lastMove = date;
    if (stock.stored) {
        stock.pending = true;
    } else {
        // The movement refers to the balance row, so a missing one is made now.
        storeStock(company, material, stock);
        stock.stored = true;
    }
    run.movementRows.push_back({m_conn.nextVal(QStringLiteral("VORTA_MAT.SQ_MOVIMENTO_ESTOQUE")), company, material,
                                date, QString(QLatin1Char(direction)), quantity.toVariant(), value.toVariant(),
                                previous.toVariant(), movementType, year, number, history.left(200),
                                m_conn.userName()});
}

void EptaProcessing::findChargedElsewhere(qint64 importId, Run& run)
{
    // Charged elsewhere: a line of another import with the same fuelling that has a requisition (undo
    // takes it away).
    for (const QVariantList& row : sameFuellingElsewhere(
             m_conn, importId, QStringLiteral("O.NUMERO_REQUISICAO IS NOT NULL AND O.NUMERO_REQUISICAO <> 0"))) {
        const qint64 line = row[0].toLongLong();
        if (!run.chargedElsewhere.contains(line))
            run.chargedElsewhere.insert(line, run.numbers.place(row[1].toLongLong(), row[2].toLongLong()));
    }
}

void EptaProcessing::readRequisitions(Run& run, const QVariant& firstLine, const QVariant& lastLine)
{
    // What undoLine reads per line, for the requisitions made from the lines of a slice: two reads a
    // slice instead of two a line. Reversals written for one requisition do not touch another's entries.
    run.requisitions.clear();
    run.entries.clear();
    for (const QVariantList& row : m_conn.queryNative(
             QStringLiteral("SELECT R.ANO_REQUISICAO, R.NUMERO_REQUISICAO, R.SITUACAO, R.CODIGO_EMPRESA, "
                            "       R.CODIGO_TIPO_MOVIMENTACAO, I.CODIGO_MATERIAL, I.QUANTIDADE, I.VALOR_TOTAL "
                            "  FROM \"VORTA_MAT.REQUISICAO\" R "
                            "  LEFT JOIN \"VORTA_MAT.ITEM_REQUISICAO\" I "
                            "    ON I.ANO_REQUISICAO = R.ANO_REQUISICAO AND I.NUMERO_REQUISICAO = R.NUMERO_REQUISICAO "
                            " WHERE R.ID_IMPORTACAO_DADOS_EPTA_ITEM BETWEEN ?1 AND ?2 "
                            " ORDER BY R.ANO_REQUISICAO, R.NUMERO_REQUISICAO, I.SEQUENCIA_ITEM"),
             {firstLine, lastLine}))
        run.requisitions[{row[0].toLongLong(), row[1].toLongLong()}].push_back(row.mid(2));
    for (
        const QVariantList& row : m_conn.queryNative(
            QStringLiteral(
                "SELECT L.ANO_REQUISICAO, L.NUMERO_REQUISICAO, L.ID_LANCAMENTO_CONTABIL, L.CODIGO_CONTA_CONTABIL, "
                "       L.CODIGO_OBJETO_CUSTO, L.DEBITO_CREDITO, L.VALOR, L.DOCUMENTO "
                "  FROM \"VORTA_MAT.REQUISICAO\" R "
                "  CROSS JOIN \"VORTA_FIS.LANCAMENTO_CONTABIL\" L "   // the slice's requisitions lead (SQLite keeps the order)
                " WHERE R.ID_IMPORTACAO_DADOS_EPTA_ITEM BETWEEN ?1 AND ?2 "
                "   AND L.ANO_REQUISICAO = R.ANO_REQUISICAO AND L.NUMERO_REQUISICAO = R.NUMERO_REQUISICAO "
                "   AND L.ID_LANCAMENTO_ESTORNADO IS NULL "
                "   AND NOT EXISTS (SELECT 1 FROM \"VORTA_FIS.LANCAMENTO_CONTABIL\" E "
                "                    WHERE E.ID_LANCAMENTO_ESTORNADO = L.ID_LANCAMENTO_CONTABIL) "
                " ORDER BY L.ID_LANCAMENTO_CONTABIL"),
            {firstLine, lastLine}))
        run.entries[{row[0].toLongLong(), row[1].toLongLong()}].push_back(row.mid(2));
}

void EptaProcessing::undo(const QVariant& importId)
{
    rights::requireRight(m_conn, rights::Right::Process);
    db::UnitOfWork work(m_conn, db::Joined::Savepoint, db::TimeLimit::Long, kRoutineSavepoint);
    const Header h = header(importId, QStringLiteral("R"),
                            QStringLiteral("somente importações na situação Processado podem ser desfeitas."));
    Run run(m_conn, h.id);
    forEachLine(
        h.id, true, [&](const QVariantList& line) { prepareReversal(line, run); },
        [&](const QVariant& first, const QVariant& last) { readRequisitions(run, first, last); });
    run.requisitions.clear();
    run.entries.clear();

    // The balances the undo moves, in one order, then the writes.
    std::map<qint64, std::set<qint64>> materials;
    for (const Reversal& r : run.reversals)
        for (const Reversal::Item& item : r.items)
            materials[r.company].insert(item.material);
    for (const auto& [company, ofCompany] : materials)
        lockStock(run, company, ofCompany);
    Accounting accounting(m_conn, h.company);
    for (size_t k = 0; k < run.reversals.size(); ++k) {
        writeReversal(run.reversals[k], run, accounting);
        if ((k + 1) % kWriteSlice == 0)
            flushWrites(run, accounting);
    }
    flushWrites(run, accounting);
    accounting.finish();
    if (stockwrites::throughServer(m_conn)) {
        stockwrites::applyUndo(m_conn, h.id, run.now);   // balances, cancellations and lines too
    } else {
        writeStock(run);
        // The requisitions are cancelled and the lines let go of them, each in one statement.
        m_conn.execNative(
            QStringLiteral(
                "UPDATE \"VORTA_MAT.REQUISICAO\" SET SITUACAO = 'C', USUARIO_CANCELAMENTO = ?1, DATA_CANCELAMENTO = ?2 "
                "WHERE (ANO_REQUISICAO, NUMERO_REQUISICAO) IN (SELECT ANO_REQUISICAO, NUMERO_REQUISICAO FROM "
                "\"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?3 AND NUMERO_REQUISICAO <> 0)"),
            {m_conn.userName(), run.now, h.id});
        m_conn.execNative(QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
                                         "SET ANO_REQUISICAO = NULL, NUMERO_REQUISICAO = NULL "
                                         "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1 AND NUMERO_REQUISICAO <> 0"),
                          {h.id});
    }
    setSituation(h.id, QStringLiteral("C"));
    work.commit();
}

void EptaProcessing::prepareReversal(const QVariantList& line, Run& run)
{
    Reversal r;
    r.itemId = line[L_ID].toLongLong();
    r.year = line[L_ANO].toLongLong();
    r.number = line[L_NUMERO].toLongLong();
    // The requisition and its items: one row per item, in item order (one row with empty item columns
    // when it has none); read with the slice's, or alone when it belongs to no line of the slice.
    const auto key = std::make_pair(r.year, r.number);
    const auto prefetched = run.requisitions.find(key);
    std::vector<QVariantList> reqs = prefetched != run.requisitions.end()
        ? prefetched->second
        : m_conn.queryNative(
            QStringLiteral("SELECT R.SITUACAO, R.CODIGO_EMPRESA, R.CODIGO_TIPO_MOVIMENTACAO, "
                           "       I.CODIGO_MATERIAL, I.QUANTIDADE, I.VALOR_TOTAL "
                           "  FROM \"VORTA_MAT.REQUISICAO\" R "
                           "  LEFT JOIN \"VORTA_MAT.ITEM_REQUISICAO\" I "
                           "    ON I.ANO_REQUISICAO = R.ANO_REQUISICAO AND I.NUMERO_REQUISICAO = R.NUMERO_REQUISICAO "
                           " WHERE R.ANO_REQUISICAO = ?1 AND R.NUMERO_REQUISICAO = ?2 "
                           " ORDER BY I.SEQUENCIA_ITEM"),
            {r.year, r.number});
    if (reqs.empty())
        throw refuse(RequisitionInvalid,
                     QStringLiteral("%1: a requisição %2/%3 gerada no processamento não existe.")
                         .arg(run.lineName(line))
                         .arg(r.year)
                         .arg(r.number));
    if (reqs.front()[0].toString() != QLatin1String("A") || run.cancelled.count(key))
        throw refuse(RequisitionInvalid,
                     QStringLiteral("%1: a requisição %2/%3 já está cancelada.")
                         .arg(run.lineName(line))
                         .arg(r.year)
                         .arg(r.number));
    r.company = reqs.front()[1].toLongLong();
    r.movementType = reqs.front()[2].toLongLong();
    const Decimal zero = Decimal::fromUnits(0, kMoneyScale);
    for (const QVariantList& item : reqs) {
        if (!values::isNull(item[3]))
            r.items.push_back({item[3].toLongLong(), *Decimal::fromVariant(item[4], kQuantityScale),
                               Decimal::fromVariant(item[5], kMoneyScale).value_or(zero)});
    }

    const auto prefetchedEntries = run.entries.find(key);
    const std::vector<QVariantList> entries = prefetched != run.requisitions.end()
        ? (prefetchedEntries != run.entries.end() ? prefetchedEntries->second : std::vector<QVariantList>())
        : m_conn.queryNative(
            QStringLiteral("SELECT L.ID_LANCAMENTO_CONTABIL, L.CODIGO_CONTA_CONTABIL, L.CODIGO_OBJETO_CUSTO, "
                           "       L.DEBITO_CREDITO, L.VALOR, L.DOCUMENTO "
                           "  FROM \"VORTA_FIS.LANCAMENTO_CONTABIL\" L "
                           " WHERE L.ANO_REQUISICAO = ?1 AND L.NUMERO_REQUISICAO = ?2 "
                           "   AND L.ID_LANCAMENTO_ESTORNADO IS NULL "
                           "   AND NOT EXISTS (SELECT 1 FROM \"VORTA_FIS.LANCAMENTO_CONTABIL\" E "
                           "                    WHERE E.ID_LANCAMENTO_ESTORNADO = L.ID_LANCAMENTO_CONTABIL) "
                           " ORDER BY L.ID_LANCAMENTO_CONTABIL"),
            {r.year, r.number});
    for (const QVariantList& entry : entries)
        r.entries.push_back({entry[0].toLongLong(), entry[1].toLongLong(), optionalKey(entry[2]),
                             entry[3].toString() == QLatin1String("D") ? 'C' : 'D',
                             Decimal::fromVariant(entry[4], kMoneyScale).value_or(zero), entry[5].toString()});
    run.cancelled.insert(key);
    run.reversals.push_back(std::move(r));
}

void EptaProcessing::writeReversal(const Reversal& r, Run& run, Accounting& accounting)
{
    const double today = std::floor(run.now);
    const QString history =
        QStringLiteral("Cancelamento da requisição %1/%2 (importação EPTA desfeita)").arg(r.year).arg(r.number);
    for (const Reversal::Item& item : r.items)
        moveStock(run, r.company, item.material, 'E', item.quantity, item.value, today, r.movementType, r.year,
                  r.number, history);
    for (const Reversal::Entry& entry : r.entries) {
        Accounting::Posting posting;
        posting.sourceKey = r.itemId;
        posting.date = today;
        posting.account = entry.account;
        posting.costObject = entry.costObject;
        posting.side = entry.side;
        posting.value = entry.value;
        posting.history = history;
        posting.kind = QStringLiteral("ESTORNO REQUISICAO");
        posting.document = entry.document;
        posting.requisitionYear = r.year;
        posting.requisitionNumber = r.number;
        posting.reverses = entry.id;
        accounting.post(posting);
    }
}

}   // namespace vorta::server
