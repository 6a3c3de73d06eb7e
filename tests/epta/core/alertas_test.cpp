// The warnings of an import's lines: what a fleet manager looks for in a fuel file (the same fuelling
// twice, amounts that do not add up, odometers going back, a pump totaliser that skips litres),
// worked out by the import and validation runs on the demo database, kept apart from the messages.

#include "importacaofixture.h"
#include "testdatabase.h"

#include "platform/db/connection.h"
#include "platform/db/query.h"

#include <algorithm>
#include <numeric>
#include <set>

using namespace vorta;
using epta::ImportacaoEPTA;

namespace {

/// One fuelling of an EPTA line; the defaults make a valid fuelling of truck ABC 1D23 at pump 1.
struct Abastecimento {
    QString ident = QStringLiteral("A1");
    QString placa = QStringLiteral("ABC1D23");
    QString produto = QStringLiteral("001");
    QString data = QStringLiteral("06/01/2025");
    QString hora = QStringLiteral("07:12:00");
    QString hodometro = QStringLiteral("152340");
    QString horimetro = QStringLiteral("0");
    QString bomba = QStringLiteral("00001");
    QString quantidade = QStringLiteral("350,000");
    QString unitario = QStringLiteral("5,890");
    QString total = QStringLiteral("2061,50");
    QString encerrante = QStringLiteral("125478,500");
    QString cupom = QStringLiteral("0000000101");
};

QString linhaDe(const Abastecimento& a)
{
    QString l = ImportacaoFixture::linha({{QStringLiteral("IDENTIFICADOR_CUSTOMIZADO"), a.ident},
                                          {QStringLiteral("IDENTIFICACAO_VEICULO"), a.placa},
                                          {QStringLiteral("IDENTIFICADOR_PRODUTO"), a.produto},
                                          {QStringLiteral("HODOMETRO"), a.hodometro},
                                          {QStringLiteral("HORIMETRO"), a.horimetro},
                                          {QStringLiteral("NUMERO_BOMBA"), a.bomba},
                                          {QStringLiteral("QUANTIDADE"), a.quantidade},
                                          {QStringLiteral("VALOR_UNITARIO"), a.unitario},
                                          {QStringLiteral("VALOR_TOTAL_ABASTECIMENTO"), a.total},
                                          {QStringLiteral("ENCERRANTE_BOMBA"), a.encerrante},
                                          {QStringLiteral("NUMERO_CUPOM"), a.cupom}});
    l.replace(80, 10, a.data);   // the date piece, then the time piece (one column, two fields)
    l.replace(90, 8, a.hora);
    return l;
}

/// A fuelling changed by a few fields.
Abastecimento com(std::initializer_list<std::pair<QString Abastecimento::*, const char*>> mudancas)
{
    Abastecimento a;
    for (const auto& [campo, valor] : mudancas)
        a.*campo = QString::fromLatin1(valor);
    return a;
}

using A = Abastecimento;

}   // namespace

class Alertas : public ImportacaoFixture {
protected:
    /// The warnings of the session's import as "line:KIND", lines numbered from 1 in key order.
    std::set<std::string> alertas() { return alertasDe(id()); }
    std::set<std::string> alertasDe(double importacao)
    {
        std::set<std::string> r;
        db::Query q;
        q.setSqlText(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM O WHERE O.ID_IMPORTACAO_DADOS_EPTA = A.ID_IMPORTACAO_DADOS_EPTA "
            "           AND O.ID_IMPORTACAO_DADOS_EPTA_ITEM <= A.ID_IMPORTACAO_DADOS_EPTA_ITEM) LINHA, A.TIPO_ALERTA "
            "  FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA A WHERE A.ID_IMPORTACAO_DADOS_EPTA = :ID"));
        q.paramByName(QStringLiteral("ID")).setAsFloat(importacao);
        for (q.open(); !q.eof(); q.next())
            r.insert(std::to_string(q.field(0).asInteger()) + ":" + q.field(1).asString().toStdString());
        return r;
    }
    QString texto(const char* tipo)
    {
        return scalar(QStringLiteral("SELECT MENSAGEM_ALERTA FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\" "
                                     "WHERE ID_IMPORTACAO_DADOS_EPTA = %1 AND TIPO_ALERTA = '%2'")
                          .arg(qint64(id()))
                          .arg(QLatin1String(tipo)))
            .toString();
    }
    void importarAbastecimentos(const QString& nome, const std::vector<Abastecimento>& abastecimentos)
    {
        QStringList linhas;
        for (const Abastecimento& a : abastecimentos)
            linhas << linhaDe(a);
        importar(escrever(nome, linhas));
    }
    /// A new import of company 1 in the session.
    void novaImportacao()
    {
        sessao = std::make_unique<epta::SessaoImportacao>(progresso);
        sessao->novo(1);
    }
    void processar()
    {
        dialogs.answer(ui::mrYes);
        importacao().processar();
        ASSERT_EQ(situacao(), QStringLiteral("R")) << progresso.last().toStdString();
    }
    void limite(const char* coluna, const char* valor)
    {
        host->execNative(QStringLiteral("UPDATE \"VORTA_FRO.PARAMETRO_EPTA\" SET %1 = %2")
                             .arg(QLatin1String(coluna), QLatin1String(valor)));
    }
};

// Each kind on a small file, and lines that raise none. The demo parameters hold the default limits:
// 2,000 km, 100 h, 1 litre, 60 minutes.
struct AlertaCaso {
    const char* name;
    std::vector<Abastecimento> file;
    std::set<std::string> expected;
    const char* limitColumn = nullptr;   // a limit changed before the import
    const char* limitValue = nullptr;
    bool valid = true;   // no validation messages either
};

void PrintTo(const AlertaCaso& c, std::ostream* os)
{
    *os << c.name;
}

// Another truck at the first one's pump, 100 litres later on its totaliser reading: only the reading varies.
A outroVeiculo(const char* encerrante)
{
    return com({{&A::ident, "A2"},
                {&A::placa, "DEF4G56"},
                {&A::produto, "002"},
                {&A::hodometro, "98765"},
                {&A::hora, "09:30:00"},
                {&A::quantidade, "100,000"},
                {&A::total, "589,00"},
                {&A::encerrante, encerrante}});
}

std::vector<AlertaCaso> alertaCasos()
{
    const A segunda = com({{&A::ident, "A2"},
                           {&A::hora, "09:30:00"},
                           {&A::hodometro, "152700"},
                           {&A::quantidade, "100,000"},
                           {&A::total, "589,00"},
                           {&A::encerrante, "125578,500"},
                           {&A::cupom, "0000000102"}});
    return {
        {"TwoCleanFuellingsOfATruckAtOnePump", {A{}, segunda}, {}},
        {"ACleanFuellingOfAnotherTruckAtAnotherPump",
         {A{},
          com({{&A::ident, "B1"},
               {&A::placa, "DEF4G56"},
               {&A::produto, "002"},
               {&A::bomba, "00002"},
               {&A::hodometro, "98765"}})},
         {}},
        {"QuantityZero", {com({{&A::quantidade, "0,000"}, {&A::total, "0,00"}})}, {"1:QUANTIDADE"}},
        {"QuantityNegative", {com({{&A::quantidade, "-350,000"}, {&A::total, "-2061,50"}})}, {"1:QUANTIDADE"}},
        {"UnitPriceZero", {com({{&A::unitario, "0,000"}, {&A::total, "0,00"}})}, {"1:VALOR_UNITARIO"}},
        {"TotalOffByMoreThanACentALitre", {com({{&A::total, "2065,60"}})}, {"1:VALOR_TOTAL"}},
        {"TotalOffByACentALitre", {com({{&A::total, "2065,00"}})}, {}},
        {"TheSameFuellingThreeTimes",
         {A{}, A{}, A{}},
         {"1:REPETIDO_ARQUIVO", "2:REPETIDO_ARQUIVO", "3:REPETIDO_ARQUIVO"}},
        {"NoIdentificationTheSamePlateTimeAndReceipt",
         {com({{&A::ident, ""}}), com({{&A::ident, ""}})},
         {"1:REPETIDO_ARQUIVO", "2:REPETIDO_ARQUIVO"}},
        {"NoIdentificationNorPlateNothingToTellThemApartBy",
         {com({{&A::ident, ""}, {&A::placa, ""}}), com({{&A::ident, ""}, {&A::placa, ""}, {&A::bomba, "00002"}})},
         {},
         nullptr,
         nullptr,
         false},
        {"OdometerGoingBack",
         {A{}, com({{&A::ident, "A2"}, {&A::hora, "09:30:00"}, {&A::hodometro, "152000"}, {&A::bomba, "00002"}})},
         {"2:HODOMETRO_REGRESSIVO"}},
        {"OutOfOrderInTheFileInOrderInTime",
         {com({{&A::ident, "A2"}, {&A::hora, "09:30:00"}, {&A::hodometro, "152700"}, {&A::bomba, "00002"}}), A{}},
         {}},
        {"OdometerJumpingBeyondTheLimit",
         {A{}, com({{&A::ident, "A2"}, {&A::hora, "18:00:00"}, {&A::hodometro, "154400"}, {&A::bomba, "00002"}})},
         {"2:HODOMETRO_SALTO"}},
        {"HourMeterGoingBackAndJumping",
         {com({{&A::horimetro, "500"}}),
          com({{&A::ident, "A2"}, {&A::hora, "09:30:00"}, {&A::horimetro, "450"}, {&A::bomba, "00002"}}),
          com({{&A::ident, "A3"}, {&A::hora, "12:00:00"}, {&A::horimetro, "700"}, {&A::bomba, "00003"}})},
         {"2:HORIMETRO_REGRESSIVO", "3:HORIMETRO_SALTO"}},
        {"PumpTotaliserSkippingLitres", {A{}, outroVeiculo("125600,000")}, {"2:ENCERRANTE"}},
        {"PumpTotaliserWithinTheTolerance", {A{}, outroVeiculo("125579,000")}, {}},
        {"FuelledAgainWithinTheInterval",
         {A{}, com({{&A::ident, "A2"}, {&A::hora, "07:40:00"}, {&A::hodometro, "152400"}, {&A::bomba, "00002"}})},
         {"2:INTERVALO"}},
        {"AnEmptyLimitTurnsItsCheckOff",
         {A{}, com({{&A::ident, "A2"}, {&A::hora, "07:40:00"}, {&A::hodometro, "152400"}, {&A::bomba, "00002"}})},
         {},
         "INTERVALO_MINIMO_MINUTOS",
         "NULL"},
        {"ALowerLimitCatchesASmallerJump", {A{}, segunda}, {"2:HODOMETRO_SALTO"}, "LIMITE_HODOMETRO_KM", "300"},
        // Amounts compared exactly, at the decimal edge: 1.1 h after 1.0 h is exactly a limit of 0.1 h
        // (not 0.10000000000000009), a thousandth more is beyond it; 1 km after 0.7 km is exactly 0.3 km.
        {"HourMeterAdvancingExactlyAFractionalLimit",
         {com({{&A::horimetro, "1,0"}}),
          com({{&A::ident, "A2"}, {&A::hora, "09:30:00"}, {&A::horimetro, "1,1"}, {&A::bomba, "00002"}})},
         {},
         "LIMITE_HORIMETRO_HORAS",
         "0.1"},
        {"HourMeterAdvancingPastAFractionalLimit",
         {com({{&A::horimetro, "1,0"}}),
          com({{&A::ident, "A2"}, {&A::hora, "09:30:00"}, {&A::horimetro, "1,101"}, {&A::bomba, "00002"}})},
         {"2:HORIMETRO_SALTO"},
         "LIMITE_HORIMETRO_HORAS",
         "0.1"},
        {"OdometerAdvancingExactlyAFractionalLimit",
         {com({{&A::hodometro, "0,7"}}),
          com({{&A::ident, "A2"}, {&A::hora, "09:30:00"}, {&A::hodometro, "1"}, {&A::bomba, "00002"}})},
         {},
         "LIMITE_HODOMETRO_KM",
         "0.3"},
        {"PumpTotaliserOffByExactlyAFractionalTolerance",
         {com({{&A::encerrante, "0,100"}}), outroVeiculo("100,400")},
         {},
         "TOLERANCIA_ENCERRANTE_LITROS",
         "0.3"},
        {"PumpTotaliserOffByAThousandthMoreThanTheTolerance",
         {com({{&A::encerrante, "0,100"}}), outroVeiculo("100,401")},
         {"2:ENCERRANTE"},
         "TOLERANCIA_ENCERRANTE_LITROS",
         "0.3"},
        {"TotalOffByExactlyACentALitreOnAFraction",
         {com({{&A::quantidade, "0,300"}, {&A::unitario, "0,100"}, {&A::total, "0,04"}})},
         {}},
        {"TotalOffByMoreThanACentOnAFraction",
         {com({{&A::quantidade, "0,300"}, {&A::unitario, "0,100"}, {&A::total, "0,05"}})},
         {"1:VALOR_TOTAL"}},
    };
}

class AlertasPorCaso : public Alertas, public ::testing::WithParamInterface<AlertaCaso> { };

TEST_P(AlertasPorCaso, OnASmallFile)
{
    const AlertaCaso& c = GetParam();
    if (c.limitColumn)
        limite(c.limitColumn, c.limitValue);
    importarAbastecimentos(QStringLiteral("ALERTAS.txt"), c.file);
    EXPECT_EQ(alertas(), c.expected);
    // Warnings never make a line invalid nor change the situation.
    if (c.valid) {
        EXPECT_EQ(messages(), QStringList(int(c.file.size()), QString()));
        EXPECT_EQ(situacao(), QStringLiteral("I"));
        EXPECT_EQ(
            progresso.last(),
            QStringLiteral("Arquivo Importado Com Sucesso! Utilize o Botão processar para gerar os dados no sistema!"));
    }
    // The log lists them in orange, before the run's last word, and counts the lines.
    int laranjas = 0;
    for (const auto& l : progresso.lines)
        laranjas += l.color == ImportacaoEPTA::laranja
            && l.text.startsWith(QStringLiteral("Alertas da importação %1, linha ").arg(qint64(id())));
    std::set<std::string> linhas;
    for (const std::string& a : c.expected)
        linhas.insert(a.substr(0, a.find(':')));
    EXPECT_EQ(laranjas, int(linhas.size()));
    EXPECT_EQ(importacao().linhasComAlertas(), int(linhas.size()));
    if (!linhas.empty()) {
        EXPECT_TRUE(progresso.texts().contains(QStringLiteral("%1 abastecimento%2 com alertas")
                                                   .arg(linhas.size())
                                                   .arg(QLatin1String(linhas.size() == 1 ? "" : "s"))));
    }
}

// The minimum interval in whole seconds, at any time of day and across midnight, with the default
// limit of 60 minutes: exactly the limit is not warned, a second short of it is, worded to the second.
struct IntervaloCaso {
    const char* name;
    const char* data1;
    const char* hora1;
    const char* data2;
    const char* hora2;
    const char* warned;   // the span as the warning words it; nullptr: not warned
};

void PrintTo(const IntervaloCaso& c, std::ostream* os)
{
    *os << c.name;
}

const IntervaloCaso kIntervalos[] = {
    {"AfterMidnight59m59s", "06/01/2025", "00:00:30", "06/01/2025", "01:00:29", "59 min 59 s"},
    {"AfterMidnight60m", "06/01/2025", "00:00:30", "06/01/2025", "01:00:30", nullptr},
    {"AfterMidnight60m01s", "06/01/2025", "00:00:30", "06/01/2025", "01:00:31", nullptr},
    {"AtNoon59m59s", "06/01/2025", "11:59:59", "06/01/2025", "12:59:58", "59 min 59 s"},
    {"AtNoon60m", "06/01/2025", "11:59:59", "06/01/2025", "12:59:59", nullptr},
    {"AtNoon60m01s", "06/01/2025", "11:59:59", "06/01/2025", "13:00:00", nullptr},
    {"AcrossMidnight59m59s", "06/01/2025", "23:59:30", "07/01/2025", "00:59:29", "59 min 59 s"},
    {"AcrossMidnight60m", "06/01/2025", "23:59:30", "07/01/2025", "00:59:30", nullptr},
    {"AcrossMidnight60m01s", "06/01/2025", "23:59:30", "07/01/2025", "00:59:31", nullptr},
    {"WholeMinutesAreWordedWithoutSeconds", "06/01/2025", "07:12:00", "06/01/2025", "07:40:00", "28 min"},
};

class IntervaloPorCaso : public Alertas, public ::testing::WithParamInterface<IntervaloCaso> { };

TEST_P(IntervaloPorCaso, InWholeSeconds)
{
    const IntervaloCaso& c = GetParam();
    importarAbastecimentos(QStringLiteral("INTERVALO.txt"),
                           {com({{&A::data, c.data1}, {&A::hora, c.hora1}}),
                            com({{&A::ident, "A2"},
                                 {&A::data, c.data2},
                                 {&A::hora, c.hora2},
                                 {&A::hodometro, "152400"},
                                 {&A::bomba, "00002"}})});
    if (!c.warned) {
        EXPECT_EQ(alertas(), std::set<std::string>{});
        return;
    }
    EXPECT_EQ(alertas(), std::set<std::string>{"2:INTERVALO"});
    EXPECT_EQ(texto("INTERVALO"),
              QStringLiteral("Abastecimento %1 após o anterior do veículo (importação %2, linha 1, %3 %4); o intervalo "
                             "mínimo é 60 min.")
                  .arg(QLatin1String(c.warned))
                  .arg(qint64(id()))
                  .arg(QLatin1String(c.data1), QLatin1String(c.hora1).left(5)));
}

INSTANTIATE_TEST_SUITE_P(Alertas, IntervaloPorCaso, ::testing::ValuesIn(kIntervalos),
                         [](const ::testing::TestParamInfo<IntervaloCaso>& caso) {
                             return std::string(caso.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Alertas, AlertasPorCaso, ::testing::ValuesIn(alertaCasos()),
                         [](const ::testing::TestParamInfo<AlertaCaso>& caso) { return std::string(caso.param.name); });

// The guards against a vehicle's own history and the station's prices, each warned and not warned at
// its edge, off when its limit is empty, and not checked on too short a history. A series is truck
// ABC 1D23 fuelling every hour 100 litres at 5,890 (3 km/l, its odometer 300 km on each time), without a
// totaliser reading; a case changes its last fuelling. Demo limits: the median of the last 10 periods,
// warned below 0.6 or above 1.6 times it; 5 % over the tank's capacity; a product none of the last 10
// fuellings had; a price 10 % away from the station's median of the last 7 days.
struct GuardaCaso {
    const char* name;
    int earlier;   ///< fuellings of the series before the last one
    std::vector<std::pair<QString Abastecimento::*, const char*>> last;   ///< the last one's changes
    bool warned;   ///< the last line has the kind's warning (no other line has any warning)
    const char* kind;
    std::vector<std::pair<const char*, const char*>> limits = {};   ///< column and value changed first
    const char* capacity = nullptr;   ///< the plate's tank capacity
    bool valid = true;
    bool machine = false;   ///< no odometer: its hour meter goes on 10 h a fuelling from 1000
};

void PrintTo(const GuardaCaso& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Abastecimento> serie(const GuardaCaso& c)
{
    std::vector<Abastecimento> file;
    for (int i = 0; i <= c.earlier; ++i) {
        const QByteArray ident = "S" + QByteArray::number(i),
                         hora = QByteArray::number(i).rightJustified(2, '0') + ":00:00",
                         km = QByteArray::number(100000 + 300 * i), cupom = QByteArray::number(500 + i);
        Abastecimento a = com({{&A::ident, ident.constData()},
                               {&A::hora, hora.constData()},
                               {&A::hodometro, km.constData()},
                               {&A::quantidade, "100,000"},
                               {&A::total, "589,00"},
                               {&A::encerrante, "0"},
                               {&A::cupom, cupom.constData()}});
        if (c.machine) {
            a.hodometro = QStringLiteral("0");
            a.horimetro = QString::number(1000 + 10 * i);
        }
        if (i == c.earlier)
            for (const auto& [campo, valor] : c.last)
                a.*campo = QString::fromLatin1(valor);
        file.push_back(a);
    }
    return file;
}

std::vector<GuardaCaso> guardaCasos()
{
    // The last of five at 300 km a fuelling is at 101200 km; of four, at 100900.
    return {
        {"ConsumptionBelowTheMedian", 4, {{&A::hodometro, "101079"}}, true, "CONSUMO"},
        {"ConsumptionAtTheLowerEdge", 4, {{&A::hodometro, "101080"}}, false, "CONSUMO"},
        {"ConsumptionAboveTheMedian", 4, {{&A::hodometro, "101381"}}, true, "CONSUMO"},
        {"ConsumptionAtTheUpperEdge", 4, {{&A::hodometro, "101380"}}, false, "CONSUMO"},
        {"ConsumptionWithTwoEarlierPeriodsOnly", 3, {{&A::hodometro, "100650"}}, false, "CONSUMO"},
        {"ConsumptionWithoutOdometer", 4, {{&A::hodometro, "0"}}, false, "CONSUMO"},
        {"ConsumptionOffWhenItsPeriodsAreEmpty",
         4,
         {{&A::hodometro, "101079"}},
         false,
         "CONSUMO",
         {{"CONSUMO_PERIODOS", "NULL"}}},
        {"ConsumptionOfAMachineInLitresAnHour", 4, {{&A::horimetro, "1035"}}, true, "CONSUMO", {}, nullptr, true, true},
        {"ConsumptionOfAMachineWithinItsMedian",
         4,
         {{&A::horimetro, "1038"}},
         false,
         "CONSUMO",
         {},
         nullptr,
         true,
         true},
        {"CapacityExceededBeyondTheTolerance",
         0,
         {{&A::quantidade, "420,001"}, {&A::total, "2473,81"}},
         true,
         "CAPACIDADE",
         {},
         "400"},
        {"CapacityAtTheTolerance",
         0,
         {{&A::quantidade, "420,000"}, {&A::total, "2473,80"}},
         false,
         "CAPACIDADE",
         {},
         "400"},
        {"CapacityOfAPlateWithoutOne", 0, {{&A::quantidade, "1000,000"}, {&A::total, "5890,00"}}, false, "CAPACIDADE"},
        {"CapacityOffWhenItsToleranceIsEmpty",
         0,
         {{&A::quantidade, "420,001"}, {&A::total, "2473,81"}},
         false,
         "CAPACIDADE",
         {{"TOLERANCIA_CAPACIDADE_PERCENTUAL", "NULL"}},
         "400"},
        {"ProductNoneOfTheLastHad", 3, {{&A::produto, "002"}}, true, "PRODUTO", {}, nullptr, false},
        {"ProductWithTwoEarlierFuellingsOnly", 2, {{&A::produto, "002"}}, false, "PRODUTO", {}, nullptr, false},
        {"ProductOffWhenItsCountIsEmpty",
         3,
         {{&A::produto, "002"}},
         false,
         "PRODUTO",
         {{"PRODUTO_ABASTECIMENTOS", "NULL"}},
         nullptr,
         false},
        {"PriceAboveTheTolerance", 3, {{&A::unitario, "6,480"}, {&A::total, "648,00"}}, true, "PRECO"},
        {"PriceAtTheUpperTolerance", 3, {{&A::unitario, "6,479"}, {&A::total, "647,90"}}, false, "PRECO"},
        {"PriceBelowTheTolerance", 3, {{&A::unitario, "5,300"}, {&A::total, "530,00"}}, true, "PRECO"},
        {"PriceAtTheLowerTolerance", 3, {{&A::unitario, "5,301"}, {&A::total, "530,10"}}, false, "PRECO"},
        {"PriceWithTwoEarlierFuellingsOnly", 2, {{&A::unitario, "6,480"}, {&A::total, "648,00"}}, false, "PRECO"},
        {"PriceEightDaysLater",
         3,
         {{&A::data, "14/01/2025"}, {&A::unitario, "6,480"}, {&A::total, "648,00"}},
         false,
         "PRECO"},
        {"PriceOffWhenItsToleranceIsEmpty",
         3,
         {{&A::unitario, "6,480"}, {&A::total, "648,00"}},
         false,
         "PRECO",
         {{"TOLERANCIA_PRECO_PERCENTUAL", "NULL"}}},
    };
}

class GuardaPorCaso : public Alertas, public ::testing::WithParamInterface<GuardaCaso> { };

TEST_P(GuardaPorCaso, AtItsEdge)
{
    const GuardaCaso& c = GetParam();
    for (const auto& [coluna, valor] : c.limits)
        limite(coluna, valor);
    if (c.capacity)
        host->execNative(QStringLiteral("UPDATE \"VORTA_FRO.PARAMETRO_PLACA_EPTA\" SET CAPACIDADE_TANQUE_LITROS = %1 "
                                        "WHERE replace(PLACA, ' ', '') = 'ABC1D23'")
                             .arg(QLatin1String(c.capacity)));
    const std::vector<Abastecimento> file = serie(c);
    importarAbastecimentos(QStringLiteral("GUARDA.txt"), file);
    const std::string last = std::to_string(file.size()) + ":" + c.kind;
    EXPECT_EQ(alertas(), c.warned ? std::set<std::string>{last} : std::set<std::string>{});
    if (c.valid) {
        EXPECT_EQ(situacao(), QStringLiteral("I")) << "warnings never make a line invalid";
    }
}

INSTANTIATE_TEST_SUITE_P(Alertas, GuardaPorCaso, ::testing::ValuesIn(guardaCasos()),
                         [](const ::testing::TestParamInfo<GuardaCaso>& caso) { return std::string(caso.param.name); });

// The guards' texts name both figures, as a person checks them.
TEST_F(Alertas, TheGuardsTextsNameWhatTheyCompared)
{
    host->execNative(QStringLiteral(
        "UPDATE \"VORTA_FRO.PARAMETRO_PLACA_EPTA\" SET CAPACIDADE_TANQUE_LITROS = 400 WHERE replace(PLACA, ' ', '') = "
        "'ABC1D23'"));
    importarAbastecimentos(
        QStringLiteral("TEXTOS.txt"),
        serie(
            {"",
             4,
             {{&A::hodometro, "101050"}, {&A::quantidade, "450,000"}, {&A::unitario, "6,480"}, {&A::total, "2916,00"}},
             true,
             ""}));
    EXPECT_EQ(alertas(), (std::set<std::string>{"5:CONSUMO", "5:CAPACIDADE", "5:PRECO"}));
    EXPECT_EQ(texto("CONSUMO"),
              QStringLiteral("Consumo de 0,333 km/l desde a leitura anterior (importação %1, linha 4, 06/01/2025 "
                             "03:00), fora da mediana do veículo nos seus últimos 3 períodos, 3 km/l.")
                  .arg(qint64(id())));
    EXPECT_EQ(texto("CAPACIDADE"),
              QStringLiteral("Quantidade abastecida 450 L acima da capacidade do tanque do veículo, 400 L, com a "
                             "tolerância de 5 %."));
    EXPECT_EQ(texto("PRECO"),
              QStringLiteral("Valor unitário 6,48 difere mais de 10 % da mediana do produto no posto "
                             "nos últimos 7 dias, 5,89 (4 abastecimentos)."));
}

// The log reads the warnings a slice at a time: a file with more of them than a slice still lists every
// warned line once, with all its warnings, in the order of the file.
TEST_F(Alertas, TheLogListsEveryWarnedLineOnceAlsoBeyondOneSlice)
{
    // Each line without quantity and price; after the first, each also the truck again within the hour.
    std::vector<Abastecimento> file;
    for (int i = 0; i < 2100; ++i) {
        const QByteArray ident = "Z" + QByteArray::number(i);
        file.push_back(com(
            {{&A::ident, ident.constData()}, {&A::quantidade, "0,000"}, {&A::unitario, "0,000"}, {&A::total, "0,00"}}));
    }
    importarAbastecimentos(QStringLiteral("MUITOS.txt"), file);
    std::vector<int> linhas;
    int alertasListados = 0;
    const QString inicio = QStringLiteral("Alertas da importação %1, linha ").arg(qint64(id()));
    for (const auto& l : progresso.lines)
        if (l.color == ImportacaoEPTA::laranja && l.text.startsWith(inicio)) {
            linhas.push_back(l.text.mid(inicio.size()).section(QLatin1Char(' '), 0, 0).toInt());
            alertasListados += int(l.text.count(QStringLiteral("\r- ")));
        }
    std::vector<int> esperadas(file.size());
    std::iota(esperadas.begin(), esperadas.end(), 1);
    EXPECT_EQ(linhas, esperadas);
    EXPECT_EQ(alertasListados, 2 + 3 * (int(file.size()) - 1));
    EXPECT_EQ(importacao().linhasComAlertas(), int(file.size()));
}

// A second import in the database: its keys go on from the first's, yet its warnings, and the log that
// lists them, name its lines by their number in the file, 1 for its first line.
TEST_F(Alertas, WarningsNameTheImportAndTheLinesNumberInItsFile)
{
    importarAbastecimentos(QStringLiteral("DIA1.txt"), {com({{&A::ident, "X1"}}), com({{&A::ident, "X2"}})});
    novaImportacao();
    progresso.lines.clear();
    importarAbastecimentos(
        QStringLiteral("DIA2.txt"),
        {A{}, com({{&A::ident, "A2"}, {&A::hora, "07:40:00"}, {&A::hodometro, "152000"}, {&A::bomba, "00002"}}), A{}});
    const qint64 importacao = qint64(id());
    ASSERT_GT(
        scalar(QStringLiteral("SELECT MIN(ID_IMPORTACAO_DADOS_EPTA_ITEM) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
                              "WHERE ID_IMPORTACAO_DADOS_EPTA = %1")
                   .arg(importacao))
            .toLongLong(),
        1)
        << "the keys do not start at 1";
    EXPECT_EQ(
        alertas(),
        (std::set<std::string>{"1:REPETIDO_ARQUIVO", "2:HODOMETRO_REGRESSIVO", "2:INTERVALO", "3:REPETIDO_ARQUIVO"}));
    const auto mensagem = [&](int linha, const char* tipo) {
        return scalar(
                   QStringLiteral("SELECT A.MENSAGEM_ALERTA FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\" A "
                                  "WHERE A.ID_IMPORTACAO_DADOS_EPTA = %1 AND A.TIPO_ALERTA = '%2' AND "
                                  "A.ID_IMPORTACAO_DADOS_EPTA_ITEM = (SELECT MIN(ID_IMPORTACAO_DADOS_EPTA_ITEM) + %3 "
                                  "FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = %1)")
                       .arg(importacao)
                       .arg(QLatin1String(tipo))
                       .arg(linha - 1))
            .toString();
    };
    const QString anterior = QStringLiteral("importação %1, linha 1, 06/01/2025 07:12").arg(importacao);
    EXPECT_EQ(mensagem(1, "REPETIDO_ARQUIVO"),
              QStringLiteral("Abastecimento repetido nesta importação: importação %1, linha 3.").arg(importacao));
    EXPECT_EQ(mensagem(3, "REPETIDO_ARQUIVO"),
              QStringLiteral("Abastecimento repetido nesta importação: importação %1, linha 1.").arg(importacao));
    EXPECT_EQ(mensagem(2, "HODOMETRO_REGRESSIVO"),
              QStringLiteral("Hodômetro 152000 menor que a última leitura do veículo, 152340 (%1).").arg(anterior));
    EXPECT_EQ(mensagem(2, "INTERVALO"),
              QStringLiteral("Abastecimento 28 min após o anterior do veículo (%1); o intervalo mínimo é 60 min.")
                  .arg(anterior));
    // The log heads each line's warnings with the same place.
    for (const char* linha : {"1 (identificação A1):", "2 (identificação A2):", "3 (identificação A1):"}) {
        const QString inicio =
            QStringLiteral("Alertas da importação %1, linha %2").arg(importacao).arg(QString::fromUtf8(linha));
        EXPECT_TRUE(std::any_of(progresso.lines.cbegin(), progresso.lines.cend(), [&](const RecordedProgress::Line& l) {
            return l.text.startsWith(inicio);
        })) << inicio.toStdString();
    }
}

// A warning says what it found, in numbers a person can check.
TEST_F(Alertas, ATextNamesTheReadingsAndWhereTheyCameFrom)
{
    importarAbastecimentos(QStringLiteral("T.txt"), {A{}, outroVeiculo("125600,000")});
    const QString primeira = QString::number(
        scalar(QStringLiteral("SELECT MIN(ID_IMPORTACAO_DADOS_EPTA_ITEM) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
                              "WHERE ID_IMPORTACAO_DADOS_EPTA = %1")
                   .arg(qint64(id())))
            .toLongLong());
    EXPECT_EQ(texto("ENCERRANTE"),
              QStringLiteral("Encerrante da bomba 125600 não continua do abastecimento anterior da bomba (importação "
                             "%1, linha 1, 06/01/2025 07:12: 125478,5 + 100 L = 125578,5); diferença de 21,5 L.")
                  .arg(qint64(id())));
    ASSERT_FALSE(primeira.isEmpty());
}

// The vehicle's last reading before the file comes from its processed fuellings: a file that goes
// back on them is warned, naming the processed import; a pump goes on from its last processed fuelling.
TEST_F(Alertas, ReadingsGoOnFromTheProcessedFuellings)
{
    importarAbastecimentos(QStringLiteral("DIA1.txt"), {A{}});
    processar();
    const double primeira = id();
    novaImportacao();
    importarAbastecimentos(QStringLiteral("DIA2.txt"),
                           {com({{&A::ident, "B1"},
                                 {&A::data, "07/01/2025"},
                                 {&A::hodometro, "152000"},
                                 {&A::quantidade, "100,000"},
                                 {&A::total, "589,00"},
                                 {&A::encerrante, "125578,500"}}),
                            com({{&A::ident, "B2"},
                                 {&A::data, "07/01/2025"},
                                 {&A::hora, "12:00:00"},
                                 {&A::placa, "DEF4G56"},
                                 {&A::produto, "002"},
                                 {&A::hodometro, "98765"},
                                 {&A::quantidade, "100,000"},
                                 {&A::total, "589,00"},
                                 {&A::encerrante, "125700,000"}})});
    EXPECT_EQ(alertas(), (std::set<std::string>{"1:HODOMETRO_REGRESSIVO", "2:ENCERRANTE"}));
    EXPECT_TRUE(texto("HODOMETRO_REGRESSIVO").contains(QStringLiteral("importação %1").arg(qint64(primeira))))
        << texto("HODOMETRO_REGRESSIVO").toStdString();
    EXPECT_EQ(situacao(), QStringLiteral("I"));
}

// The same file imported twice: the second import is warned at once, its processing is refused while
// the first stands, and it goes through once the first is undone.
TEST_F(Alertas, ASecondImportOfTheSameFileIsWarnedRefusedAndAcceptedAfterTheFirstIsUndone)
{
    const std::vector<Abastecimento> arquivo{A{},
                                             com({{&A::ident, "A2"},
                                                  {&A::placa, "DEF4G56"},
                                                  {&A::produto, "002"},
                                                  {&A::hodometro, "98765"},
                                                  {&A::bomba, "00002"}})};
    importarAbastecimentos(QStringLiteral("DIA.txt"), arquivo);
    EXPECT_EQ(alertas(), std::set<std::string>{});
    const double primeira = id();
    novaImportacao();
    importarAbastecimentos(QStringLiteral("DIA.txt"), arquivo);
    const double segunda = id();
    EXPECT_EQ(alertas(), (std::set<std::string>{"1:OUTRA_IMPORTACAO", "2:OUTRA_IMPORTACAO"}));
    EXPECT_EQ(alertasDe(primeira), std::set<std::string>{}) << "the first one is worked out again only by its own runs";
    EXPECT_TRUE(
        texto("OUTRA_IMPORTACAO")
            .startsWith(
                QStringLiteral("Abastecimento já importado: importação %1 (Importado), linha ").arg(qint64(primeira))))
        << texto("OUTRA_IMPORTACAO").toStdString();
    EXPECT_EQ(situacao(), QStringLiteral("I")) << "warnings alone leave the import ready to process";

    // The first is processed; the second, validated again, names it processed and is refused.
    sessao->abrir(primeira);
    processar();
    sessao->abrir(segunda);
    importacao().validarErros();
    EXPECT_TRUE(texto("OUTRA_IMPORTACAO").contains(QStringLiteral("(Processado)")))
        << texto("OUTRA_IMPORTACAO").toStdString();
    EXPECT_EQ(situacao(), QStringLiteral("I"));
    dialogs.answer(ui::mrYes);
    importacao().processar();
    EXPECT_EQ(situacao(), QStringLiteral("I"));
    EXPECT_TRUE(importacao().falhou());
    EXPECT_TRUE(progresso.last().contains(QLatin1String("ORA-20012"))) << progresso.last().toStdString();

    // Undone, the first no longer holds the fuellings: the second is processed, and its warnings,
    // worked out again, are gone.
    sessao->abrir(primeira);
    dialogs.answer(ui::mrYes);
    importacao().desfazer();
    ASSERT_EQ(situacao(), QStringLiteral("C"));
    sessao->abrir(segunda);
    importacao().validarErros();
    EXPECT_EQ(alertas(), std::set<std::string>{});
    processar();
}

// A validation run works the warnings out again and keeps them apart from the messages: a line with
// a message and a warning keeps both; fixing the message leaves the warning and makes the import 'I'.
TEST_F(Alertas, ValidationWorksThemOutAgainBesideTheMessages)
{
    importarAbastecimentos(QStringLiteral("V.txt"), {com({{&A::placa, "ZZZ9Z99"}, {&A::total, "2100,00"}})});
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    EXPECT_FALSE(messages().front().isEmpty());
    EXPECT_EQ(alertas(), std::set<std::string>{"1:VALOR_TOTAL"});
    host->execNative(
        QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET IDENTIFICACAO_VEICULO = 'ABC1D23' "
                       "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
        {id()});
    importacao().validarErros();
    EXPECT_EQ(messages(), QStringList({QString()}));
    EXPECT_EQ(alertas(), std::set<std::string>{"1:VALOR_TOTAL"});
    EXPECT_EQ(situacao(), QStringLiteral("I"));
    EXPECT_EQ(importacao().linhasComAlertas(), 1);
    // Removing the lines takes their warnings with them.
    host->execNative(
        QStringLiteral("DELETE FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
        {id()});
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\"")).toInt(), 0);
}

// A totaliser that does not convert ends the import at its line, as any such field does; the lines
// before it are kept with their warnings worked out.
TEST_F(Alertas, AReadingThatDoesNotConvertEndsTheRunAndTheLinesBeforeGetTheirWarnings)
{
    importarAbastecimentos(QStringLiteral("C.txt"),
                           {com({{&A::total, "2100,00"}}), com({{&A::ident, "A2"}, {&A::encerrante, "12X,5"}})});
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    EXPECT_EQ(storedLines(), 1);
    EXPECT_EQ(alertas(), std::set<std::string>{"1:VALOR_TOTAL"});
    EXPECT_EQ(progresso.lines.last().color, ImportacaoEPTA::vermelho) << "the run's last word is the conversion error";
}
