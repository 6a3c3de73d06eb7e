// VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA: processing and undo, their effects and their refusals.

#include "servertestdb.h"

#include "platform/db/oradate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <numeric>
#include <thread>

using namespace servertest;
using vorta::db::Connection;

namespace {

const QDateTime kJan6 = QDateTime(QDate(2025, 1, 6), QTime(7, 12));
const QDateTime kJan7 = QDateTime(QDate(2025, 1, 7), QTime(13, 20));
const QDateTime kDec31 = QDateTime(QDate(2024, 12, 31), QTime(18, 0));

/// Material, quantity and the balance before, of the stock movements in one direction, in order.
std::vector<QVariantList> movements(Connection& c, char direction)
{
    return c.queryNative(
        QStringLiteral("SELECT CODIGO_MATERIAL, QUANTIDADE, SALDO_ANTERIOR FROM \"VORTA_MAT.MOVIMENTO_ESTOQUE\" "
                       "WHERE ENTRADA_SAIDA = ?1 ORDER BY ID_MOVIMENTO_ESTOQUE"),
        {QString(QLatin1Char(direction))});
}

/// Material, balance and date of the last movement of company 1's materials that have moved.
std::vector<QVariantList> stock(Connection& c)
{
    return c.queryNative(
        QStringLiteral("SELECT E.CODIGO_MATERIAL, E.QUANTIDADE_SALDO, E.DATA_ULTIMO_MOVIMENTO "
                       "  FROM \"VORTA_MAT.ESTOQUE_MATERIAL\" E WHERE E.CODIGO_EMPRESA = 1 "
                       "   AND EXISTS (SELECT 1 FROM \"VORTA_MAT.MOVIMENTO_ESTOQUE\" M "
                       "                WHERE M.CODIGO_EMPRESA = 1 AND M.CODIGO_MATERIAL = E.CODIGO_MATERIAL) "
                       " ORDER BY 1"));
}

QVariantList row(Connection& c, const QString& sql, const QVariantList& args)
{
    const auto rows = c.queryNative(sql, args);
    return rows.empty() ? QVariantList() : rows.front();
}

// Three fuellings of company 1: a truck in 2025, the written-off truck whose fuellings go to the reserve
// truck, and a support vehicle whose account needs no cost object, in 2024.
std::vector<Fuelling> threeFuellings()
{
    return {{QStringLiteral("ABC1D23"), QStringLiteral("001"), 100, 589.00, kJan6},
            {QStringLiteral("JKL0M12"), QStringLiteral("001"), 50, 294.50, kJan7},
            {QStringLiteral("VWX2Y34"), QStringLiteral("003"), 20.5, 126.90, kDec31}};
}

class ProcessingTest : public ::testing::Test {
protected:
    TestDatabase db;
    Connection& c = db.conn();

    std::vector<QVariantList> lineNumbers(qint64 importId)
    {
        return c.queryNative(
            QStringLiteral("SELECT ANO_REQUISICAO, NUMERO_REQUISICAO FROM "
                           "\"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1 "
                           "ORDER BY ID_IMPORTACAO_DADOS_EPTA_ITEM"),
            {importId});
    }
    QString situation(qint64 importId)
    {
        return scalar(c,
                      QStringLiteral("SELECT SITUACAO FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA "
                                     "WHERE ID_IMPORTACAO_DADOS_EPTA = :1"),
                      {importId})
            .toString();
    }
};

TEST_F(ProcessingTest, EveryLineBecomesARequisitionThatMovesStockAndIsPostedToTheLedger)
{
    const qint64 id = insertImport(c, 1, QStringLiteral("I"), threeFuellings());
    runImportBlock(c, "PROCESSAR_IMPORTACAO", id);

    // Numbered per year of the fuelling, written back to the lines.
    const auto numbers = lineNumbers(id);
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[0], (QVariantList{2025, 1}));
    EXPECT_EQ(numbers[1], (QVariantList{2025, 2}));
    EXPECT_EQ(numbers[2], (QVariantList{2024, 1}));

    // The written-off truck's fuelling is charged to its replacement and the parameter's cost object.
    const QString reqSql = QStringLiteral(
        "SELECT R.CODIGO_EMPRESA, R.CODIGO_TIPO_MOVIMENTACAO, R.CODIGO_EQUIPAMENTO, R.PLACA, R.CODIGO_CONTA_CONTABIL, "
        "       R.CODIGO_OBJETO_CUSTO, R.SITUACAO, I.CODIGO_MATERIAL, I.QUANTIDADE, I.VALOR_TOTAL "
        "  FROM \"VORTA_MAT.REQUISICAO\" R JOIN \"VORTA_MAT.ITEM_REQUISICAO\" I "
        "    ON I.ANO_REQUISICAO = R.ANO_REQUISICAO AND I.NUMERO_REQUISICAO = R.NUMERO_REQUISICAO "
        " WHERE R.ANO_REQUISICAO = ?1 AND R.NUMERO_REQUISICAO = ?2");
    EXPECT_EQ(row(c, reqSql, {2025, 1}), (QVariantList{1, 6, 1, "ABC 1D23", 1011, 10, "A", 101, 100, 589}));
    EXPECT_EQ(row(c, reqSql, {2025, 2}), (QVariantList{1, 6, 5, "MNO 3P45", 1011, 12, "A", 101, 50, 294.5}));
    EXPECT_EQ(row(c, reqSql, {2024, 1}), (QVariantList{1, 6, 8, "VWX 2Y34", 1012, QVariant(), "A", 103, 20.5, 126.9}));

    // Each movement starts from what the one before it left; each balance row ends with the date of
    // its material's last movement.
    EXPECT_EQ(movements(c, 'S'), (std::vector<QVariantList>{{101, 100, 30000}, {101, 50, 29900}, {103, 20.5, 5000}}));
    EXPECT_EQ(
        stock(c),
        (std::vector<QVariantList>{{101, 29850, vorta::db::toDays(kJan7)}, {103, 4979.5, vorta::db::toDays(kDec31)}}));
    const auto ledger = c.queryNative(
        QStringLiteral("SELECT CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO, DEBITO_CREDITO, VALOR, DOCUMENTO "
                       "  FROM \"VORTA_FIS.LANCAMENTO_CONTABIL\" ORDER BY ID_LANCAMENTO_CONTABIL"));
    ASSERT_EQ(ledger.size(), 3u);
    EXPECT_EQ(ledger[0], (QVariantList{1011, 10, "D", 589, "2025/1"}));
    EXPECT_EQ(ledger[1], (QVariantList{1011, 12, "D", 294.5, "2025/2"}));
    EXPECT_EQ(ledger[2], (QVariantList{1012, QVariant(), "D", 126.9, "2024/1"}));

    // Committed with the work it stands for.
    EXPECT_EQ(situation(id), "R");
}

TEST_F(ProcessingTest, UndoReversesExactlyWhatProcessingDid)
{
    const qint64 id = insertImport(c, 1, QStringLiteral("I"), threeFuellings());
    runImportBlock(c, "PROCESSAR_IMPORTACAO", id);
    runImportBlock(c, "DESFAZER_IMPORTACAO", id);
    EXPECT_EQ(situation(id), "C");

    const double today = std::floor(c.queryValueNative(QStringLiteral("SELECT MIN(DATA_CANCELAMENTO) FROM "
                                                                      "\"VORTA_MAT.REQUISICAO\""))
                                        .toDouble());
    EXPECT_EQ(movements(c, 'E'), (std::vector<QVariantList>{{101, 100, 29850}, {101, 50, 29950}, {103, 20.5, 4979.5}}));
    EXPECT_EQ(stock(c), (std::vector<QVariantList>{{101, 30000, today}, {103, 5000, today}}));
    for (const QVariantList& n : lineNumbers(id))
        EXPECT_EQ(n, (QVariantList{QVariant(), QVariant()}));
    EXPECT_EQ(c.queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_MAT.REQUISICAO\" "
                                                "WHERE SITUACAO = 'C' AND DATA_CANCELAMENTO IS NOT NULL"))
                  .toInt(),
              3);
    // Every entry has its reversal, so every account and cost object nets to zero.
    EXPECT_EQ(
        c
            .queryValueNative(QStringLiteral(
                "SELECT count(*) FROM (SELECT CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO FROM \"VORTA_FIS.LANCAMENTO_CONTABIL\" "
                "GROUP BY 1, 2 HAVING abs(SUM(CASE DEBITO_CREDITO WHEN 'D' THEN VALOR ELSE -VALOR END)) > 0.001) T"))
            .toInt(),
        0);
    EXPECT_EQ(c.queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_FIS.LANCAMENTO_CONTABIL\" "
                                                "WHERE ID_LANCAMENTO_ESTORNADO IS NOT NULL"))
                  .toInt(),
              3);

    // Cancelled requisitions keep their numbers: a later processing goes on counting.
    const qint64 next = insertImport(c, 1, QStringLiteral("I"), {threeFuellings().front()});
    runImportBlock(c, "PROCESSAR_IMPORTACAO", next);
    EXPECT_EQ(lineNumbers(next).front(), (QVariantList{2025, 3}));
}

// A large import is read in slices of its keys. Lines of another import whose keys fall between its
// own are neither processed nor undone with it, and the lines are numbered in key order throughout.
TEST_F(ProcessingTest, LinesAreTakenInKeyOrderAndOnlyTheImportsOwn)
{
    const int perImport = 1201;   // more than one slice
    const qint64 mine = insertImport(c, 1, QStringLiteral("I"), {});
    const qint64 other = insertImport(c, 1, QStringLiteral("I"), {});
    c.begin();
    for (int i = 0; i < perImport; ++i) {
        for (qint64 id : {mine, other})
            insertLines(c, id, {{QStringLiteral("ABC1D23"), QStringLiteral("001"), 1, 5.89, kJan6}});
    }
    c.commit();
    const auto numbered = [&](qint64 id) {
        std::vector<qint64> numbers;
        for (const QVariantList& n : lineNumbers(id))
            numbers.push_back(n[1].isNull() ? 0 : n[1].toLongLong());
        return numbers;
    };
    const auto counting = [&](qint64 from) {
        std::vector<qint64> numbers(perImport);
        std::iota(numbers.begin(), numbers.end(), from);
        return numbers;
    };
    const std::vector<qint64> none(perImport, 0);

    runImportBlock(c, "PROCESSAR_IMPORTACAO", mine);
    EXPECT_EQ(numbered(mine), counting(1));
    EXPECT_EQ(numbered(other), none);
    EXPECT_EQ(situation(other), "I");

    runImportBlock(c, "PROCESSAR_IMPORTACAO", other);
    EXPECT_EQ(numbered(other), counting(perImport + 1));

    runImportBlock(c, "DESFAZER_IMPORTACAO", mine);
    EXPECT_EQ(numbered(mine), none);
    EXPECT_EQ(numbered(other), counting(perImport + 1));
    EXPECT_EQ(
        c.queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_MAT.REQUISICAO\" R "
                                          "  JOIN \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" I "
                                          "    ON I.ID_IMPORTACAO_DADOS_EPTA_ITEM = R.ID_IMPORTACAO_DADOS_EPTA_ITEM "
                                          " WHERE R.SITUACAO = 'C' AND I.ID_IMPORTACAO_DADOS_EPTA = ?1"),
                           {mine})
            .toInt(),
        perImport);
    EXPECT_EQ(c.queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_MAT.REQUISICAO\" WHERE SITUACAO = 'C'"))
                  .toInt(),
              perImport);
}

// The same import processed from two sessions at once: the second waits for the first to finish and
// is then refused by the situation the first left; the lines get one requisition each, not two.
TEST_F(ProcessingTest, TwoSessionsProcessingOneImportEndWithOneWinner)
{
    const qint64 id = insertImport(c, 1, QStringLiteral("I"), threeFuellings());
    const auto first = db.open();
    const auto second = db.open();
    first->begin();
    first->callProcedure(QStringLiteral("VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.PROCESSAR_IMPORTACAO"), {id});

    std::atomic<bool> finished = false;
    QString refusal;
    std::thread other([&] {
        refusal = errorOf([&] {
            second->callProcedure(QStringLiteral("VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.PROCESSAR_IMPORTACAO"), {id});
        });
        finished = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(finished) << "the second session must wait for the first one's unit of work";
    first->commit();
    other.join();

    EXPECT_TRUE(refusal.startsWith(QStringLiteral("ORA-20002"))) << refusal.toStdString();
    EXPECT_EQ(situation(id), "R");
    EXPECT_EQ(c.queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_MAT.REQUISICAO\"")).toInt(), 3);
    EXPECT_EQ(movements(c, 'S').size(), 3u);
    EXPECT_FALSE(second->inTransaction());
}

// Two desks processing two different imports at once: the second waits for the first one's
// requisition numbers instead of taking the same ones, and both end processed.
TEST_F(ProcessingTest, TwoImportsProcessedAtOnceTakeRequisitionNumbersOfTheirOwn)
{
    const qint64 one = insertImport(c, 1, QStringLiteral("I"), threeFuellings());
    const qint64 two = insertImport(c, 1, QStringLiteral("I"), threeFuellings());
    const auto first = db.open();
    const auto second = db.open();
    first->begin();
    first->callProcedure(QStringLiteral("VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.PROCESSAR_IMPORTACAO"), {one});

    std::atomic<bool> finished = false;
    QString failure;
    std::thread other([&] {
        failure = errorOf([&] {
            second->callProcedure(QStringLiteral("VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.PROCESSAR_IMPORTACAO"), {two});
        });
        finished = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(finished) << "the second desk must wait for the first one's numbers";
    first->commit();
    other.join();

    EXPECT_EQ(failure, QString()) << failure.toStdString();
    EXPECT_EQ(situation(one), "R");
    EXPECT_EQ(situation(two), "R");
    EXPECT_EQ(c.queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_MAT.REQUISICAO\"")).toInt(), 6);
    EXPECT_EQ(
        c.queryValueNative(QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT ANO_REQUISICAO, NUMERO_REQUISICAO "
                                          "FROM \"VORTA_MAT.REQUISICAO\") T"))
            .toInt(),
        6);
}

// A desk that reads while another imports sees only what the other has committed.
TEST_F(ProcessingTest, AnotherDeskSeesOnlyCommittedLines)
{
    const auto writer = db.open();
    const auto reader = db.open();
    const auto linesOf = [&](qint64 id) {
        return reader
            ->queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
                                              "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
                               {id})
            .toInt();
    };
    writer->begin();
    const qint64 id = insertImport(*writer, 1, QStringLiteral("P"), threeFuellings());
    EXPECT_EQ(linesOf(id), 0);
    EXPECT_FALSE(reader
                     ->queryValueNative(QStringLiteral("SELECT 1 FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" "
                                                       "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
                                        {id})
                     .isValid());
    writer->commit();
    EXPECT_EQ(linesOf(id), 3);
}

// A fuelling charged by one import is not charged again by another: its processing is refused, naming
// where it was charged, and nothing of it is written; once the first import is undone it goes through.
// A fuelling is its company, branch, station and identification, or without one its plate, date and
// time and receipt.
TEST_F(ProcessingTest, AFuellingChargedByAnotherImportIsRefusedUntilThatOneIsUndone)
{
    struct Case {
        const char* name;
        const char* change;   // on the second import's lines, after both were made alike
        bool refused;
    };
    const Case cases[] = {
        {"the same identification", "", true},
        {"the same identification at another station", "NUMERO_POSTO = 2", false},
        {"the same identification, branch and station left blank in both", "CODIGO_FILIAL = NULL, NUMERO_POSTO = NULL",
         true},
        {"no identification, the same plate, time and receipt", "IDENTIFICADOR_CUSTOMIZADO = NULL", true},
        {"no identification, another receipt", "IDENTIFICADOR_CUSTOMIZADO = NULL, NUMERO_CUPOM = '9' || NUMERO_CUPOM",
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestDatabase fresh;
        Connection& conn = fresh.conn();
        const qint64 first = insertImport(conn, 1, QStringLiteral("I"), threeFuellings());
        const qint64 second = insertImport(conn, 1, QStringLiteral("I"), threeFuellings());
        conn.execNative(
            QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET CODIGO_FILIAL = 1, NUMERO_POSTO = 1"));
        conn.execNative(
            QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET IDENTIFICADOR_CUSTOMIZADO = "
                           "replace(IDENTIFICADOR_CUSTOMIZADO, ?1, ?2) WHERE ID_IMPORTACAO_DADOS_EPTA = ?3"),
            {QStringLiteral("T%1-").arg(second), QStringLiteral("T%1-").arg(first), second});
        if (QString::fromLatin1(k.change).contains(QLatin1String("CODIGO_FILIAL")))
            conn.execNative(
                QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET %1").arg(QLatin1String(k.change)));
        if (QString::fromLatin1(k.change).contains(QLatin1String("NULL")))
            conn.execNative(
                QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET IDENTIFICADOR_CUSTOMIZADO = NULL"));
        if (*k.change)
            conn.execNative(
                QStringLiteral(
                    "UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET %1 WHERE ID_IMPORTACAO_DADOS_EPTA = ?1")
                    .arg(QLatin1String(k.change)),
                {second});
        runImportBlock(conn, "PROCESSAR_IMPORTACAO", first);
        const QVariant firstLine = conn.queryValueNative(
            QStringLiteral("SELECT MIN(ID_IMPORTACAO_DADOS_EPTA_ITEM) FROM "
                           "\"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
            {first});
        const QString before = processingState(conn);
        const QString refusal = errorOf([&] { runImportBlock(conn, "PROCESSAR_IMPORTACAO", second); });
        if (!k.refused) {
            EXPECT_EQ(refusal, QString());
            continue;
        }
        // Both imports are named, each line by its number in its file: the second import's keys go on
        // from the first's, its first line is still line 1.
        ASSERT_GT(firstLine.toLongLong(), 0);
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("ORA-20012: Importação %1, linha 1 (identificação").arg(second))
                    && refusal.contains(QStringLiteral("já foi cobrado na importação %1, linha 1;").arg(first)))
            << refusal.toStdString();
        EXPECT_EQ(processingState(conn), before) << "nothing of the refused run is written";
        runImportBlock(conn, "DESFAZER_IMPORTACAO", first);
        EXPECT_EQ(errorOf([&] { runImportBlock(conn, "PROCESSAR_IMPORTACAO", second); }), QString());
    }
}

// A refusal names a line as a person finds it: its import and its number in the file (1 for the
// import's first line), never its key, which goes on from the imports before it.
TEST_F(ProcessingTest, ARefusalNamesTheImportAndTheLinesNumberInItsFile)
{
    insertImport(c, 1, QStringLiteral("I"), threeFuellings());
    const qint64 id = insertImport(c, 1, QStringLiteral("I"), threeFuellings());
    c.execNative(QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET IDENTIFICACAO_VEICULO = 'ZZZ9Z99' "
                                "WHERE ID_IMPORTACAO_DADOS_EPTA_ITEM = (SELECT MAX(ID_IMPORTACAO_DADOS_EPTA_ITEM) FROM "
                                "\"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1)"),
                 {id});
    const QString refusal = errorOf([&] { runImportBlock(c, "PROCESSAR_IMPORTACAO", id); });
    EXPECT_EQ(refusal,
              QStringLiteral("ORA-20006: Importação %1, linha 3 (identificação \"EPTA-T%1-000003\"): a placa "
                             "<ZZZ9Z99> não está parametrizada na aba Parâmetros da tela principal.")
                  .arg(id));
}

// The same fuelling twice in one import is refused as a whole, naming the repeat and its first line,
// nothing written; once the repeat is deleted the import is processed, each fuelling charged once.
// The second import's keys go on from the first's, its lines are numbered from 1.
TEST_F(ProcessingTest, AFuellingTwiceInOneImportIsRefusedUntilTheRepeatIsDeleted)
{
    struct Case {
        const char* name;
        const char* change;   // on the third line, making it the first's fuelling (or not)
        bool refused;
        bool withoutIdentification = false;   // no line of the import has one
    };
    const Case cases[] = {
        {"the same identification", "IDENTIFICADOR_CUSTOMIZADO = F.IDENTIFICADOR_CUSTOMIZADO", true},
        {"the same identification, padded", "IDENTIFICADOR_CUSTOMIZADO = '  ' || F.IDENTIFICADOR_CUSTOMIZADO || ' '",
         true},
        {"the same identification at another station",
         "IDENTIFICADOR_CUSTOMIZADO = F.IDENTIFICADOR_CUSTOMIZADO, NUMERO_POSTO = 2", false},
        {"no identification, the same plate, time and receipt",
         "IDENTIFICACAO_VEICULO = F.IDENTIFICACAO_VEICULO, IDENTIFICADOR_PRODUTO = F.IDENTIFICADOR_PRODUTO, "
         "DATA_ABASTECIMENTO = F.DATA_ABASTECIMENTO, NUMERO_CUPOM = F.NUMERO_CUPOM",
         true, true},
        {"no identification, the same plate and time, another receipt",
         "IDENTIFICACAO_VEICULO = F.IDENTIFICACAO_VEICULO, IDENTIFICADOR_PRODUTO = F.IDENTIFICADOR_PRODUTO, "
         "DATA_ABASTECIMENTO = F.DATA_ABASTECIMENTO",
         false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestDatabase fresh;
        Connection& conn = fresh.conn();
        insertImport(conn, 1, QStringLiteral("I"), threeFuellings());
        const qint64 id = insertImport(conn, 1, QStringLiteral("I"), threeFuellings());
        const auto keys = conn.queryNative(
            QStringLiteral("SELECT ID_IMPORTACAO_DADOS_EPTA_ITEM FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
                           "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1 ORDER BY 1"),
            {id});
        ASSERT_EQ(keys.size(), 3u);
        ASSERT_GT(keys[0][0].toLongLong(), 1) << "the keys do not start at 1";
        conn.execNative(
            QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET CODIGO_FILIAL = 1, "
                           "NUMERO_POSTO = 1%1 WHERE ID_IMPORTACAO_DADOS_EPTA = ?1")
                .arg(k.withoutIdentification ? QStringLiteral(", IDENTIFICADOR_CUSTOMIZADO = NULL") : QString()),
            {id});
        // The first line's values, copied into the third by the case's change.
        const auto first = conn.queryNative(
            QStringLiteral("SELECT IDENTIFICADOR_CUSTOMIZADO, IDENTIFICACAO_VEICULO, DATA_ABASTECIMENTO, NUMERO_CUPOM, "
                           "IDENTIFICADOR_PRODUTO "
                           "FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA_ITEM = ?1"),
            {keys[0][0]});
        QString change = QString::fromLatin1(k.change);
        const char* const columns[] = {"IDENTIFICADOR_CUSTOMIZADO", "IDENTIFICACAO_VEICULO", "DATA_ABASTECIMENTO",
                                       "NUMERO_CUPOM", "IDENTIFICADOR_PRODUTO"};
        QVariantList args{keys[2][0]};
        for (int i = 0; i < 5; ++i) {
            const QString from = QStringLiteral("F.") + QLatin1String(columns[i]);
            if (change.contains(from)) {
                args << first.front()[i];
                change.replace(from, QStringLiteral("?%1").arg(args.size()));
            }
        }
        conn.execNative(
            QStringLiteral(
                "UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET %1 WHERE ID_IMPORTACAO_DADOS_EPTA_ITEM = ?1")
                .arg(change),
            args);
        const QString before = processingState(conn);
        const QString refusal = errorOf([&] { runImportBlock(conn, "PROCESSAR_IMPORTACAO", id); });
        if (!k.refused) {
            EXPECT_EQ(refusal, QString());
            continue;
        }
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("ORA-20012: Importação %1, linha 3 (identificação").arg(id))
                    && refusal.contains(QStringLiteral("o abastecimento repete o da linha 1 desta importação;"))
                    && refusal.contains(QLatin1String("Exclua as linhas repetidas antes de processar.")))
            << refusal.toStdString();
        EXPECT_EQ(processingState(conn), before) << "nothing of the refused run is written, stock unchanged";

        if (testdb::onPostgres()) {
            // The server's own function refuses it too, whatever batch a program hands it.
            const QString server = errorOf(
                [&] { conn.queryNative(QStringLiteral("SELECT vorta.gravar_processamento(?1)"), {id}); });
            EXPECT_TRUE(server.contains(QLatin1String("ORA-20013"))
                        && server.contains(QLatin1String("o abastecimento da linha 3 repete o da linha 1")))
                << server.toStdString();
            EXPECT_EQ(processingState(conn), before);
        }

        // The repeat deleted, the two fuellings left are each charged once.
        conn.execNative(
            QStringLiteral(
                "DELETE FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA_ITEM = ?1"),
            {keys[2][0]});
        if (testdb::onPostgres()) {
            const QString server = errorOf(
                [&] { conn.queryNative(QStringLiteral("SELECT vorta.gravar_processamento(?1)"), {id}); });
            EXPECT_TRUE(server.contains(QStringLiteral("o lote não tem exatamente uma requisição para cada linha")))
                << "refused for its empty batch only: " << server.toStdString();
        }
        EXPECT_EQ(errorOf([&] { runImportBlock(conn, "PROCESSAR_IMPORTACAO", id); }), QString());
        EXPECT_EQ(conn.queryValueNative(QStringLiteral("SELECT SITUACAO FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" "
                                                       "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
                                        {id})
                      .toString(),
                  QStringLiteral("R"));
        EXPECT_EQ(movements(conn, 'S'), (std::vector<QVariantList>{{101, 100, 30000}, {101, 50, 29900}}));
    }
}

// The situation is written inside the unit of work, not after it: when writing it fails, the
// requisitions, stock and ledger of the run go with it, and the import keeps its letter. Called
// directly, outside any transaction, the procedure's own transaction is the only one that can hold both.
TEST_F(ProcessingTest, ASituationThatCannotBeWrittenTakesTheWholeRunWithIt)
{
    struct Case {
        const char* procedure;
        const char* from;
        bool inBlock;
    };
    for (const Case& k : {Case{"PROCESSAR_IMPORTACAO", "I", true}, Case{"PROCESSAR_IMPORTACAO", "I", false},
                          Case{"DESFAZER_IMPORTACAO", "R", true}, Case{"DESFAZER_IMPORTACAO", "R", false}}) {
        SCOPED_TRACE(std::string(k.procedure) + (k.inBlock ? " in the block" : " called directly"));
        TestDatabase fresh;
        Connection& conn = fresh.conn();
        const qint64 id = insertImport(conn, 1, QStringLiteral("I"), threeFuellings());
        if (QLatin1String(k.from) == QLatin1String("R"))
            runImportBlock(conn, "PROCESSAR_IMPORTACAO", id);
        conn.execScriptNative(testdb::failingWrites(QStringLiteral("SITUACAO_BLOQUEADA"),
                                                    QStringLiteral("VORTA_FRO.IMPORTACAO_DADOS_EPTA"),
                                                    QStringLiteral("UPDATE OF SITUACAO"),
                                                    QStringLiteral("situação bloqueada"))
                                  .create);
        const QString before = processingState(conn);
        const QString error = errorOf([&] {
            if (k.inBlock)
                runImportBlock(conn, k.procedure, id);
            else
                conn.callProcedure(QStringLiteral("VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.") + QLatin1String(k.procedure),
                                   {id});
        });
        EXPECT_TRUE(error.contains(QStringLiteral("situação bloqueada"))) << error.toStdString();
        EXPECT_EQ(processingState(conn), before);
        EXPECT_FALSE(conn.inTransaction());
    }
}

// A refusal: how the database is prepared, which procedure runs, and the error it must raise.
struct Refusal {
    const char* name;
    std::function<void(Connection&, qint64 importId)> prepare;
    const char* procedure;
    int oraCode;
    const char* fragment;
};

void exec(Connection& c, const char* sql)
{
    c.execNative(QString::fromUtf8(sql));
}

void processed(Connection& c, qint64 id)
{
    runImportBlock(c, "PROCESSAR_IMPORTACAO", id);
}

// A processed import set back to 'I' by hand, its lines keeping their requisitions. A server refuses
// that itself; with its check switched off, the routine's own check is the one that answers.
void backToImported(Connection& c)
{
    const char* update = "UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" SET SITUACAO = 'I'";
    if (c.engineKind() != vorta::db::EngineKind::PostgreSQL)
        return exec(c, update);
    const QString refused = errorOf([&] { exec(c, update); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("ORA-20014: A situação da importação EPTA")))
        << refused.toStdString();
    exec(c, "ALTER TABLE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" DISABLE TRIGGER situacao_da_importacao");
    exec(c, update);
    exec(c, "ALTER TABLE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" ENABLE TRIGGER situacao_da_importacao");
}

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class RefusalTest : public ::testing::TestWithParam<Refusal> {
protected:
    TestDatabase db;
};

// The import always has a good first line and a second line that the case spoils, so a refusal on the
// second line proves that the work done for the first is undone too. The compared state holds the
// import's situation and every line's requisition: a refused run leaves both as they were.
TEST_P(RefusalTest, RaisesAnOracleErrorAndLeavesNothingHalfDone)
{
    const Refusal& r = GetParam();
    Connection& c = db.conn();
    const qint64 id = insertImport(c, 1, QStringLiteral("I"),
                                   {{QStringLiteral("ABC1D23"), QStringLiteral("001"), 100, 589.00, kJan6},
                                    {QStringLiteral("DEF4G56"), QStringLiteral("002"), 80, 463.20, kJan7}});
    r.prepare(c, id);
    const QString before = processingState(c);

    // Through the library's block, and called directly outside any transaction (the procedure must be
    // atomic on its own, not only inside the block).
    const QString procedure = QStringLiteral("VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.") + QLatin1String(r.procedure);
    for (const QString& error :
         {errorOf([&] { runImportBlock(c, r.procedure, id); }), errorOf([&] { c.callProcedure(procedure, {id}); })}) {
        EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-%1: ").arg(r.oraCode))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(r.fragment))) << error.toStdString();
        EXPECT_EQ(processingState(c), before);
        EXPECT_FALSE(c.inTransaction());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Server, RefusalTest,
    ::testing::Values(
        Refusal{"PendingImport",
                [](Connection& c, qint64) { exec(c, "UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" SET SITUACAO = 'P'"); },
                "PROCESSAR_IMPORTACAO", 20002, "situação P (Pendente)"},
        Refusal{"UndoOfAnImportNotProcessed", [](Connection&, qint64) {}, "DESFAZER_IMPORTACAO", 20002,
                "situação I (Importado)"},
        Refusal{"UnknownImport",
                [](Connection& c, qint64) {
                    exec(c, "DELETE FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\"");
                    exec(c, "DELETE FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\"");
                },
                "PROCESSAR_IMPORTACAO", 20001, "não encontrada"},
        Refusal{"NoMovementType",
                [](Connection& c, qint64) {
                    exec(c, "UPDATE \"VORTA_FRO.PARAMETRO_EPTA\" SET CODIGO_TIPO_MOVIMENTACAO_REQ = NULL");
                },
                "PROCESSAR_IMPORTACAO", 20003, "Tipo de movimentação das requisições não informado"},
        Refusal{"NoParameterRow", [](Connection& c, qint64) { exec(c, "DELETE FROM \"VORTA_FRO.PARAMETRO_EPTA\""); },
                "PROCESSAR_IMPORTACAO", 20003, "Tipo de movimentação"},
        Refusal{"MovementTypeThatAddsStock",
                [](Connection& c, qint64) {
                    exec(c, "UPDATE \"VORTA_FRO.PARAMETRO_EPTA\" SET CODIGO_TIPO_MOVIMENTACAO_REQ = 1");
                },
                "PROCESSAR_IMPORTACAO", 20004, "não é de saída"},
        Refusal{"PlateWithoutParameter",
                [](Connection& c, qint64) {
                    exec(c, "DELETE FROM \"VORTA_FRO.PARAMETRO_PLACA_EPTA\" WHERE PLACA = 'DEF 4G56'");
                },
                "PROCESSAR_IMPORTACAO", 20006, "placa <DEF4G56> não está parametrizada"},
        Refusal{
            "ProductWithoutMaterial",
            [](Connection& c, qint64) {
                exec(
                    c,
                    "UPDATE \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" SET CODIGO_MATERIAL_PARA = NULL WHERE CODIGO_MATERIAL_DE = '002'");
            },
            "PROCESSAR_IMPORTACAO", 20007, "material <002> não possui um material correspondente"},
        Refusal{
            "ProductMappedToAnotherMaterial",
            [](Connection& c, qint64) {
                exec(
                    c,
                    "UPDATE \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" SET CODIGO_MATERIAL_PARA = 106 WHERE CODIGO_MATERIAL_DE = '002'");
            },
            "PROCESSAR_IMPORTACAO", 20007, "corresponde ao material 106"},
        Refusal{"InactiveMaterial",
                [](Connection& c, qint64) {
                    exec(c, "UPDATE \"VORTA_MAT.MATERIAL\" SET SITUACAO = 'I' WHERE CODIGO_MATERIAL = 102");
                },
                "PROCESSAR_IMPORTACAO", 20008, "não está ativo"},
        Refusal{
            "NotEnoughStock",
            [](Connection& c, qint64) {
                exec(
                    c,
                    "UPDATE \"VORTA_MAT.ESTOQUE_MATERIAL\" SET QUANTIDADE_SALDO = 79.5 WHERE CODIGO_EMPRESA = 1 AND CODIGO_MATERIAL = 102");
            },
            "PROCESSAR_IMPORTACAO", 20010, "saldo 79,500, requisitado 80,000"},
        Refusal{
            "StockThatTheFirstLineUsedUp",
            [](Connection& c, qint64) {
                // Both lines on material 101: each fits the stored balance, together they do not.
                exec(c, "UPDATE \"VORTA_FRO.PARAMETRO_PLACA_EPTA\" SET CODIGO_MATERIAL = 101 WHERE PLACA = 'DEF 4G56'");
                exec(
                    c,
                    "UPDATE \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" SET CODIGO_MATERIAL_PARA = 101 WHERE CODIGO_MATERIAL_DE = '002'");
                exec(
                    c,
                    "UPDATE \"VORTA_MAT.ESTOQUE_MATERIAL\" SET QUANTIDADE_SALDO = 150 WHERE CODIGO_EMPRESA = 1 AND CODIGO_MATERIAL = 101");
            },
            "PROCESSAR_IMPORTACAO", 20010, "saldo 50,000, requisitado 80,000"},
        Refusal{
            "LineWithValidationMessages",
            [](Connection& c, qint64) {
                exec(
                    c,
                    "UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET MENSAGEM_ERRO = '- ATENÇÃO!' WHERE IDENTIFICACAO_VEICULO = 'DEF4G56'");
            },
            "PROCESSAR_IMPORTACAO", 20005, "possui mensagens de validação"},
        Refusal{
            "LineOfAnotherCompany",
            [](Connection& c, qint64) {
                exec(
                    c,
                    "UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET CODIGO_EMPRESA = 2 WHERE IDENTIFICACAO_VEICULO = 'DEF4G56'");
            },
            "PROCESSAR_IMPORTACAO", 20005, "pertence à empresa 2, não à empresa 1"},
        Refusal{"SecondProcessingOfTheSameLines",
                [](Connection& c, qint64 id) {
                    processed(c, id);
                    backToImported(c);
                },
                "PROCESSAR_IMPORTACAO", 20005, "já foi processada (requisição 2025/1)"},
        Refusal{"AccountClosedBeforeProcessing",
                [](Connection& c, qint64) {
                    exec(c, "UPDATE \"VORTA_FIS.CONTA_CONTABIL\" SET ATIVA = 0 WHERE CODIGO_CONTA_CONTABIL = 1011");
                },
                "PROCESSAR_IMPORTACAO", 20900, "CTB_ONLINE"},
        Refusal{"CostObjectClosedBeforeProcessing",
                [](Connection& c, qint64) {
                    exec(c, "UPDATE \"VORTA_GER.OBJETO_CUSTO\" SET ATIVO = 0 WHERE CODIGO_OBJETO_CUSTO = 10");
                },
                "PROCESSAR_IMPORTACAO", 20900, "CTB_ONLINE"},
        Refusal{"AccountClosedBeforeUndo",
                [](Connection& c, qint64 id) {
                    processed(c, id);
                    exec(c, "UPDATE \"VORTA_FIS.CONTA_CONTABIL\" SET ATIVA = 0 WHERE CODIGO_CONTA_CONTABIL = 1011");
                },
                "DESFAZER_IMPORTACAO", 20900, "CTB_ONLINE"},
        Refusal{"UndoOfACancelledRequisition",
                [](Connection& c, qint64 id) {
                    processed(c, id);
                    exec(c, "UPDATE \"VORTA_MAT.REQUISICAO\" SET SITUACAO = 'C' WHERE NUMERO_REQUISICAO = 2");
                },
                "DESFAZER_IMPORTACAO", 20011, "requisição 2025/2 já está cancelada"}),
    [](const ::testing::TestParamInfo<Refusal>& caso) { return std::string(caso.param.name); });

// The error window's road for accounting errors, with the library's own statements.
TEST(AccountingRoad, RefusedPostingsAreRecordedForTheSessionThenListedAndCleared)
{
    TestDatabase db;
    Connection& c = db.conn();
    c.execNative(
        QStringLiteral("UPDATE \"VORTA_FIS.CONTA_CONTABIL\" SET ATIVA = 0 WHERE CODIGO_CONTA_CONTABIL = 1011"));
    const qint64 id = insertImport(c, 1, QStringLiteral("I"),
                                   {{QStringLiteral("ABC1D23"), QStringLiteral("001"), 100, 589.00, kJan6},
                                    {QStringLiteral("VWX2Y34"), QStringLiteral("003"), 20, 123.80, kJan6},
                                    {QStringLiteral("DEF4G56"), QStringLiteral("002"), 80, 463.20, kJan7}});
    const QString error = errorOf([&] { runImportBlock(c, "PROCESSAR_IMPORTACAO", id); });
    ASSERT_TRUE(error.contains(QLatin1String("CTB_ONLINE"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("2 inconsistência(s)"))) << error.toStdString();

    const QString grava = QStringLiteral("BEGIN")
        + QStringLiteral("  VORTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") + QStringLiteral("END;");
    const QString zera = QStringLiteral("BEGIN")
        + QStringLiteral("  VORTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
        + QStringLiteral("  DELETE VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");
    const QString list = QStringLiteral("SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO "
                                        "FROM VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO ORDER BY DATA, CHAVE");
    const auto listed = [&](Connection& conn) {
        auto st = conn.prepare(list);
        st->execute();
        std::vector<QVariantList> rows;
        while (st->next()) {
            QVariantList r;
            for (int i = 0; i < st->columnCount(); ++i)
                r << st->value(i);
            rows.push_back(r);
        }
        return rows;
    };

    c.execute(grava);
    const auto rows = listed(c);
    ASSERT_EQ(rows.size(), 2u);
    const auto lineIds = c.queryNative(QStringLiteral("SELECT ID_IMPORTACAO_DADOS_EPTA_ITEM FROM "
                                                      "\"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" ORDER BY 1"));
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), vorta::db::toDays(QDateTime(kJan6.date(), QTime(0, 0))));
    EXPECT_EQ(rows[0][2], lineIds[0][0]);
    EXPECT_EQ(rows[1][2], lineIds[2][0]);   // the line charged to the open account was fine
    EXPECT_EQ(rows[0][3].toString(), "REQUISICAO");
    EXPECT_TRUE(rows[0][5].toString().contains(
        QStringLiteral("3101 - COMBUSTÍVEIS E LUBRIFICANTES - FROTA PESADA está inativa")))
        << rows[0][5].toString().toStdString();

    // The rows are the session's own.
    EXPECT_TRUE(listed(*db.open()).empty());

    c.execute(zera);
    EXPECT_TRUE(listed(c).empty());
    c.execute(grava);
    EXPECT_TRUE(listed(c).empty()) << "zera_inconsistencia forgets what grava_inconsistencia writes";
}

}   // namespace
