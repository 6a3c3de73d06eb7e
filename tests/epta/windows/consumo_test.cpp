// Consumption per vehicle: the figures worked out from a small set of fuellings written straight into
// the import tables, checked against the same figures worked out by hand; the window "Consumo por
// Veículo" with its period boxes, grid, totals and charts, shown offscreen; and the console's way to it.

#include "forms/formsfixture.h"
#include "forms/reportfixture.h"
#include "forms/whenmodal.h"
#include "testdatabase.h"

#include "epta/core/consumoveiculo.h"
#include "epta/windows/tf_consumoveiculo.h"
#include "epta/windows/tf_integracaoepta.h"
#include "forms/tf_listagem5.h"
#include "frame/routines.h"
#include "platform/db/oradate.h"
#include "platform/report/reportdatasource.h"
#include "platform/report/reportelement.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dbdateedit.h"
#include "platform/ui/toolbarbutton.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTest>
#include <QToolTip>

#include <cmath>

using namespace vorta;
using epta::ConsumoVeiculo;
using epta::TF_ConsumoVeiculo;
using Call = ui::ScriptedDialogService::Call;

namespace {

QDateTime em(int dia, int mes, int hora = 8, int minuto = 0, int segundo = 0)
{
    return QDateTime(QDate(2025, mes, dia), QTime(hora, minuto, segundo));
}

const QDate kDe(2025, 3, 1);
const QDate kAte(2025, 3, 31);

}   // namespace

// The fuellings of March 2025, company 1. Only lines with a requisition of imports processed ('R') of
// company 1 whose date falls within 01/03 00:00 .. 31/03 23:59:59 count.
//
// Counted (import 901, 'R'):
//   AAA1A11  01/03  odo 10000  50 L  R$ 300   first reading
//   AAA1A11  05/03  odo 10380  40 L  R$ 240   (10380-10000)/40 =  9.50 km/l
//   AAA1A11  08/03  odo 0      20 L  R$ 120   no reading: counted apart, out of km/l
//   AAA1A11  10/03  odo 10900  50 L  R$ 310   (10900-10380)/50 = 10.40 km/l
//   AAA1A11  31/03 23:59:59 odo 11200 25 L R$ 150  (11200-10900)/25 = 12.00 km/l
//   BBB2B22  02/03  odo 5000   60 L  R$ 360   its only reading
//   BBB2B22  20/03  odo null   30 L  R$ 180   no reading
//   CCC3C33  03/03  odo null   10 L  R$  60   no reading at all
//   DDD4D44  04/03  odo 2000   30 L  R$ 180   first reading
//   DDD4D44  06/03  odo 2300   20 L  R$ 120   300/20 = 15.00 km/l
// Left out: a line of 901 without a requisition and one with requisition 0; AAA1A11 on 28/02 23:00 and
// on 01/04 00:00; the same plate in company 2 ('R'), in a cancelled import ('C') and in an imported one
// ('I') with a requisition number.
//
// By hand (full-tank rule: distance first..last reading; litres and cost of the readings after the first):
//   AAA1A11  litres 50+40+20+50+25 = 185.00; cost 300+240+120+310+150 = 1120.00; distance 11200-10000 = 1200;
//            km/l 1200/(40+50+25) = 1200/115 = 10.43; cost/km (240+310+150)/1200 = 0.583; 5 fuellings, 1 without
//   BBB2B22  litres 90.00; cost 540.00; distance 0 (one reading); no km/l, no cost/km; 2 fuellings, 1 without
//   CCC3C33  litres 10.00; cost 60.00; no distance; no km/l; 1 fuelling, 1 without
//   DDD4D44  litres 50.00; cost 300.00; distance 300; km/l 300/20 = 15.00; cost/km 120/300 = 0.400; 2, 0
class Consumo : public FormsFixture {
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        dm->SetEmpresa(1);
        cabecalho(901, 1, "R");
        linha(901, "AAA1A11", em(1, 3), 10000, 50, 300, 1);
        linha(901, "AAA1A11", em(5, 3), 10380, 40, 240, 2);
        linha(901, "AAA1A11", em(8, 3), 0, 20, 120, 3);
        linha(901, "AAA1A11", em(10, 3), 10900, 50, 310, 4);
        linha(901, "AAA1A11", em(31, 3, 23, 59, 59), 11200, 25, 150, 5);
        linha(901, "BBB2B22", em(2, 3), 5000, 60, 360, 6);
        linha(901, "BBB2B22", em(20, 3), QVariant(), 30, 180, 7);
        linha(901, "CCC3C33", em(3, 3), QVariant(), 10, 60, 8);
        linha(901, "DDD4D44", em(4, 3), 2000, 30, 180, 9);
        linha(901, "DDD4D44", em(6, 3), 2300, 20, 120, 10);
        // Not counted.
        linha(901, "AAA1A11", em(12, 3), 10950, 30, 180, QVariant());   // not processed
        linha(901, "AAA1A11", em(13, 3), 10960, 30, 180, 0);   // not processed
        linha(901, "AAA1A11", em(28, 2, 23), 9800, 45, 270, 11);   // before the period
        linha(901, "AAA1A11", em(1, 4, 0), 11500, 45, 270, 12);   // after the period
        cabecalho(902, 2, "R");
        linha(902, "AAA1A11", em(15, 3), 10600, 40, 240, 13);   // another company
        cabecalho(903, 1, "C");
        linha(903, "AAA1A11", em(15, 3), 10700, 40, 240, 14);   // undone
        cabecalho(904, 1, "I");
        linha(904, "AAA1A11", em(16, 3), 10800, 40, 240, 15);   // not yet processed
        // Consumption warnings: AAA1A11 on 10/03 (a point of its line) and on 01/03 (its first reading,
        // no point); another kind on 05/03, not marked.
        alerta(5004, 901, "CONSUMO");
        alerta(5001, 901, "CONSUMO");
        alerta(5002, 901, "QUANTIDADE");
    }

    void alerta(int item, int importacao, const char* tipo)
    {
        host->execNative(
            QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
                           "ID_IMPORTACAO_DADOS_EPTA, TIPO_ALERTA, MENSAGEM) VALUES (?1, ?2, ?3, 'alerta')"),
            {item, importacao, QString::fromLatin1(tipo)});
    }

    void cabecalho(int id, int empresa, const char* situacao)
    {
        host->execNative(
            QStringLiteral(
                "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, CODIGO_EMPRESA, USUARIO_IMPORTACAO, "
                "DATA_IMPORTACAO, SITUACAO) VALUES (?1, ?2, 'VORTA', ?3, ?4)"),
            {id, empresa, db::toDays(em(1, 4)), QString::fromLatin1(situacao)});
    }
    void linha(int importacao, const char* placa, const QDateTime& quando, const QVariant& hodometro, double litros,
               double valor, const QVariant& requisicao)
    {
        ++m_item;
        host->execNative(
            QStringLiteral(
                "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, ID_IMPORTACAO_DADOS_EPTA, "
                "IDENTIFICACAO_VEICULO, HODOMETRO, CODIGO_EMPRESA, DATA_ABASTECIMENTO, QUANTIDADE, VALOR_TOTAL_ABASTECIMENTO, "
                "ANO_REQUISICAO, NUMERO_REQUISICAO) VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, ?7, 2025, ?8)"),
            {m_item, importacao, QString::fromLatin1(placa), hodometro, db::toDays(quando), litros, valor, requisicao});
    }

    int m_item = 5000;
};

// A figure that cannot be worked out is std::nullopt; the others to the cent (cost per km to 0.001).
TEST_F(Consumo, FiguresPerVehicleMatchTheHandCalculation)
{
    const std::optional<double> nenhum;
    struct Esperado {
        const char* placa;
        double litros;
        std::optional<double> distancia, kmPorLitro;
        double custo;
        std::optional<double> custoPorKm;
        int abastecimentos, semHodometro;
    };
    const Esperado esperados[] = {
        {"AAA1A11", 185.00, 1200, 10.43, 1120.00, 0.583, 5, 1},
        {"BBB2B22", 90.00, 0, nenhum, 540.00, nenhum, 2, 1},
        {"CCC3C33", 10.00, nenhum, nenhum, 60.00, nenhum, 1, 1},
        {"DDD4D44", 50.00, 300, 15.00, 300.00, 0.400, 2, 0},
    };
    const QList<ConsumoVeiculo> consumo = epta::consumoPorVeiculo(1, kDe, kAte);
    ASSERT_EQ(consumo.size(), std::size(esperados));
    const auto igual = [](const std::optional<double>& a, const std::optional<double>& b) {
        return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 0.0005);
    };
    for (int i = 0; i < consumo.size(); ++i) {
        const ConsumoVeiculo& c = consumo[i];
        const Esperado& e = esperados[i];
        SCOPED_TRACE(e.placa);
        EXPECT_EQ(c.placa, QString::fromLatin1(e.placa));
        EXPECT_NEAR(c.litros, e.litros, 0.005);
        EXPECT_TRUE(igual(c.distancia, e.distancia)) << c.distancia.value_or(-1);
        EXPECT_TRUE(igual(c.kmPorLitro, e.kmPorLitro)) << c.kmPorLitro.value_or(-1);
        EXPECT_NEAR(c.custo, e.custo, 0.005);
        EXPECT_TRUE(igual(c.custoPorKm, e.custoPorKm)) << c.custoPorKm.value_or(-1);
        EXPECT_EQ(c.abastecimentos, e.abastecimentos);
        EXPECT_EQ(c.semHodometro, e.semHodometro);
    }

    // Company 2 sees only its own processed fuelling; another period sees nothing.
    const QList<ConsumoVeiculo> outra = epta::consumoPorVeiculo(2, kDe, kAte);
    ASSERT_EQ(outra.size(), 1);
    EXPECT_EQ(outra[0].abastecimentos, 1);
    EXPECT_FALSE(outra[0].kmPorLitro.has_value());
    EXPECT_TRUE(epta::consumoPorVeiculo(1, QDate(2024, 3, 1), QDate(2024, 3, 31)).isEmpty());
}

// The fleet's totals: litres, cost and fuellings of every vehicle; distance, km/l and cost per km of the
// vehicles with a km/l: (1200 + 300) km over (115 + 20) L = 11.11 km/l, (700.00 + 120.00) / 1500 = 0.547.
TEST_F(Consumo, TheFleetsTotalsAddTheVehiclesUp)
{
    const epta::TotalConsumo t = epta::totalConsumo(epta::consumoPorVeiculo(1, kDe, kAte));
    EXPECT_EQ(t.veiculos, 4);
    EXPECT_NEAR(t.litros, 335.00, 0.005);
    EXPECT_NEAR(t.distancia, 1500, 0.05);
    ASSERT_TRUE(t.kmPorLitro.has_value());
    EXPECT_NEAR(*t.kmPorLitro, 11.11, 0.005);
    EXPECT_NEAR(t.custo, 2020.00, 0.005);
    ASSERT_TRUE(t.custoPorKm.has_value());
    EXPECT_NEAR(*t.custoPorKm, 0.547, 0.0005);
    EXPECT_EQ(t.abastecimentos, 10);
    EXPECT_EQ(t.semHodometro, 3);
    // No vehicle with a km/l: none for the fleet either.
    const epta::TotalConsumo semMedia = epta::totalConsumo(epta::consumoPorVeiculo(2, kDe, kAte));
    EXPECT_FALSE(semMedia.kmPorLitro.has_value());
    EXPECT_FALSE(semMedia.custoPorKm.has_value());
    EXPECT_EQ(epta::totalConsumo(QList<ConsumoVeiculo>()).veiculos, 0);
}

// Over time: one point per fuelling with a reading after the first, from the reading before; the
// fuelling without one in between is skipped, not taken as a reading of 0.
TEST_F(Consumo, KmPerLitreOverTimeRunsFromEachReadingToTheNext)
{
    struct Caso {
        const char* placa;
        QList<double> kmPorLitro;
        QList<QDateTime> datas;
    };
    const Caso casos[] = {
        {"AAA1A11", {9.50, 10.40, 12.00}, {em(5, 3), em(10, 3), em(31, 3, 23, 59, 59)}},
        {"DDD4D44", {15.00}, {em(6, 3)}},
        {"BBB2B22", {}, {}},
        {"CCC3C33", {}, {}},
        {"ZZZ9Z99", {}, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.placa);
        const QList<epta::PontoConsumo> pontos = epta::consumoAoLongoDoTempo(1, kDe, kAte,
                                                                             QString::fromLatin1(caso.placa));
        ASSERT_EQ(pontos.size(), caso.kmPorLitro.size());
        for (int i = 0; i < pontos.size(); ++i) {
            ASSERT_TRUE(pontos[i].kmPorLitro.has_value());
            EXPECT_NEAR(*pontos[i].kmPorLitro, caso.kmPorLitro[i], 0.005);
            EXPECT_EQ(pontos[i].data, caso.datas[i]);
        }
    }
}

TEST_F(Consumo, AQuestionThatCannotBeAnsweredIsToldInWords)
{
    struct Caso {
        const char* nome;
        double empresa;
        QDate de, ate;
        QString mensagem;
    };
    const Caso casos[] = {
        {"valid", 1, kDe, kAte, QString()},
        {"one day", 1, kAte, kAte, QString()},
        {"unknown company", 77, kDe, kAte, QStringLiteral("Empresa 77 não cadastrada.")},
        {"upside down", 1, kAte, kDe,
         QStringLiteral("A data inicial (31/03/2025) é posterior à data final (01/03/2025).")},
        {"no date", 1, QDate(), kAte, QStringLiteral("Informe o período: data inicial e data final.")},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(epta::conferirConsumo(c.empresa, c.de, c.ate), c.mensagem) << c.nome;
}

namespace {

QBarSet* barras(TF_ConsumoVeiculo& w)
{
    const QList<QAbstractSeries*> series = w.chartVeiculos->chart()->series();
    if (series.size() != 1)
        return nullptr;
    auto* bar = qobject_cast<QBarSeries*>(series[0]);
    return bar && bar->count() == 1 ? bar->barSets().at(0) : nullptr;
}

/// The chosen vehicle's line (a scatter series of marks may be beside it; it is a line series too).
QLineSeries* linhaDe(TF_ConsumoVeiculo& w)
{
    for (QAbstractSeries* s : w.chartEvolucao->chart()->series())
        if (s->type() == QAbstractSeries::SeriesTypeLine)
            return static_cast<QLineSeries*>(s);
    return nullptr;
}

QStringList placas(TF_ConsumoVeiculo& w)
{
    QStringList p;
    for (int r = 0; r < w.MainTable.recordCount(); ++r)
        p << w.MainTable.valueAt(r, w.MainTable.fieldByName(QStringLiteral("PLACA")).index()).toString();
    return p;
}

/// The listing as the window builds it, without the preview: what it would print.
struct ListagemGravada : forms::TF_Listagem5 {
    static inline QStringList legendas;
    static inline QString titulo;
    static inline QStringList placas;
    static inline QStringList custos;
    void preview() override
    {
        custos = texts(m_report.layout(), QStringLiteral("QRDBText_4"));
        legendas.clear();
        for (report::Label* l : captions())
            legendas << l->caption();
        titulo = QRLabel1->caption();
        placas.clear();
        if (const report::ReportDataSource* dados = m_report.dataSource())
            for (int r = 0; r < dados->rowCount(); ++r)
                placas << dados->text(r, QStringLiteral("PLACA"));
    }
};

}   // namespace

// The window on the set above: a row and a bar per vehicle in the grid's order, the chosen vehicle's
// km/l as a line, a title click sorting grid and bars alike, and the listing printing the grid.
TEST_F(Consumo, TheWindowShowsAGridABarPerVehicleAndTheChosenVehiclesLine)
{
    TF_ConsumoVeiculo w(1, QStringLiteral("1-EMPRESA"), kDe, kAte);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(placas(w),
              QStringList({QStringLiteral("AAA1A11"), QStringLiteral("BBB2B22"), QStringLiteral("CCC3C33"),
                           QStringLiteral("DDD4D44")}));
    EXPECT_TRUE(w.lblFiltro->text().contains(QStringLiteral("01/03/2025 a 31/03/2025")))
        << w.lblFiltro->text().toStdString();

    QBarSet* set = barras(w);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count(), 4);
    EXPECT_NEAR(set->at(0), 10.43, 0.001);
    EXPECT_EQ(set->at(1), 0.0);   // no km/l: an empty bar
    EXPECT_NEAR(set->at(3), 15.0, 0.001);
    auto* categorias = qobject_cast<QBarCategoryAxis*>(w.chartVeiculos->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(categorias, nullptr);
    EXPECT_EQ(categorias->categories(), placas(w));

    // The current row is the first vehicle: its line.
    QLineSeries* linha = linhaDe(w);
    ASSERT_NE(linha, nullptr);
    EXPECT_EQ(linha->name(), QStringLiteral("AAA1A11"));
    EXPECT_EQ(linha->count(), 3);

    // Choosing a row in the grid: that vehicle's line; one with a single reading says why it has none.
    const auto escolher = [&w](int row) {
        w.cxGridConsumo->setCurrentIndex(w.cxGridConsumo->model()->index(row, 0));
        QApplication::processEvents();
    };
    escolher(3);
    linha = linhaDe(w);
    ASSERT_NE(linha, nullptr);
    EXPECT_EQ(linha->name(), QStringLiteral("DDD4D44"));
    ASSERT_EQ(linha->count(), 1);
    EXPECT_NEAR(linha->at(0).y(), 15.0, 0.001);
    escolher(1);
    EXPECT_EQ(linhaDe(w), nullptr);
    EXPECT_TRUE(w.chartEvolucao->chart()->title().startsWith(QStringLiteral("BBB2B22: ")))
        << w.chartEvolucao->chart()->title().toStdString();

    // Title clicks on "km/l": ascending, then descending; the bars follow the grid.
    const int coluna = w.cxGridConsumo->columnOf(QStringLiteral("KM_POR_LITRO"));
    QHeaderView* titulos = w.cxGridConsumo->horizontalHeader();
    const auto clicar = [&] {
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                          QPoint(titulos->sectionViewportPosition(coluna) + 5, titulos->height() / 2));
        QApplication::processEvents();
    };
    clicar();
    QStringList ordem = placas(w);
    EXPECT_LT(ordem.indexOf(QStringLiteral("AAA1A11")), ordem.indexOf(QStringLiteral("DDD4D44")))
        << ordem.join(QLatin1Char(' ')).toStdString();
    clicar();
    ordem = placas(w);
    EXPECT_GT(ordem.indexOf(QStringLiteral("AAA1A11")), ordem.indexOf(QStringLiteral("DDD4D44")))
        << ordem.join(QLatin1Char(' ')).toStdString();
    set = barras(w);
    ASSERT_NE(set, nullptr);
    EXPECT_NEAR(set->at(int(ordem.indexOf(QStringLiteral("DDD4D44")))), 15.0, 0.001);
    categorias = qobject_cast<QBarCategoryAxis*>(w.chartVeiculos->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(categorias, nullptr);
    EXPECT_EQ(categorias->categories(), ordem);

    // Printing: the listing report with the grid's columns and rows, titled with the period.
    const auto anterior = forms::TF_EntryGrid5::criaListagem;
    forms::TF_EntryGrid5::criaListagem = [] {
        return std::unique_ptr<forms::ListingReport>(std::make_unique<ListagemGravada>());
    };
    ASSERT_TRUE(w.B_Print->isEnabled());
    w.B_Print->click();
    forms::TF_EntryGrid5::criaListagem = anterior;
    EXPECT_EQ(ListagemGravada::legendas,
              QStringList({QStringLiteral("Placa"), QStringLiteral("Litros"), QStringLiteral("Distância (km)"),
                           QStringLiteral("km/l"), QStringLiteral("Custo (R$)"), QStringLiteral("Custo por km"),
                           QStringLiteral("Abastecimentos"), QStringLiteral("Sem hodômetro")}));
    EXPECT_EQ(ListagemGravada::placas, ordem);
    EXPECT_TRUE(ListagemGravada::custos.contains(QStringLiteral("1.120,00")))
        << ListagemGravada::custos.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(ListagemGravada::titulo.contains(QStringLiteral("Consumo por Veículo - 01/03/2025 a 31/03/2025")))
        << ListagemGravada::titulo.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Consumo, AnEmptyPeriodShowsChartsThatSaySo)
{
    TF_ConsumoVeiculo w(1, QStringLiteral("1-EMPRESA"), QDate(2024, 3, 1), QDate(2024, 3, 31));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.MainTable.isEmpty());
    EXPECT_TRUE(w.chartVeiculos->chart()->series().isEmpty());
    EXPECT_EQ(w.chartVeiculos->chart()->title(), TF_ConsumoVeiculo::semDados());
    EXPECT_EQ(w.chartVeiculos->chart()->title(), QStringLiteral("Não há abastecimentos processados no período."));
    EXPECT_TRUE(w.chartEvolucao->chart()->series().isEmpty());
    EXPECT_FALSE(w.B_Print->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// From the console: the toolbar button and Ctrl+K open the window for the chosen company over its own
// period of fuelling dates, the last 30 days up to today, whatever the console's period of imports.
TEST_F(Consumo, TheConsoleOpensItForItsCompanyOverTheLast30Days)
{
    epta::TF_IntegracaoEPTA console;
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    console.edtDataInicial->setValue(kDe);
    console.edtDataFinal->setValue(kAte);
    QStringList vistas;
    const auto olhar = [&vistas](TF_ConsumoVeiculo* w) {
        vistas << QString::number(w->MainTable.recordCount()) + QLatin1Char(' ') + w->windowTitle();
        w->close();
    };
    whenModal<TF_ConsumoVeiculo>(olhar);
    console.B_ConsumoVeiculo->click();
    console.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&console));
    whenModal<TF_ConsumoVeiculo>(olhar);
    QTest::keyClick(&console, Qt::Key_K, Qt::ControlModifier);
    const QDate hoje = frame::DataHoraServidor().date();
    const QString titulo = QStringLiteral("0 Consumo por Veículo - %1 a %2")
                               .arg(hoje.addDays(-29).toString(QStringLiteral("dd/MM/yyyy")),
                                    hoje.toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(vistas, QStringList({titulo, titulo}));
    EXPECT_TRUE(dialogs.textsOf(Call::Warning).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The window's own period: the boxes start with the last 30 days; another period is listed by
// "Localiza" and titles the window; one upside down is told and the list stays.
TEST_F(Consumo, TheWindowListsThePeriodOfItsOwnBoxes)
{
    TF_ConsumoVeiculo w(1, QStringLiteral("1-EMPRESA"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QDate hoje = frame::DataHoraServidor().date();
    EXPECT_EQ(w.edtDataInicial->value(), hoje.addDays(-29));
    EXPECT_EQ(w.edtDataFinal->value(), hoje);
    EXPECT_TRUE(w.MainTable.isEmpty());
    EXPECT_FALSE(w.cxGridConsumo->hasFooter()) << "no totals without vehicles";

    w.edtDataInicial->setValue(kDe);
    w.edtDataFinal->setValue(kAte);
    w.B_Localiza->click();
    EXPECT_EQ(placas(w).size(), 4);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Consumo por Veículo - 01/03/2025 a 31/03/2025"));
    EXPECT_TRUE(w.lblFiltro->text().contains(QStringLiteral("01/03/2025 a 31/03/2025")))
        << w.lblFiltro->text().toStdString();

    w.edtDataInicial->setValue(kAte.addDays(1));
    w.B_Localiza->click();
    EXPECT_EQ(dialogs.textsOf(Call::Warning),
              QStringList({QStringLiteral("A data inicial (01/04/2025) é posterior à data final (31/03/2025).")}));
    EXPECT_EQ(placas(w).size(), 4);
    EXPECT_EQ(w.de(), kDe);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Under the grid the fleet's totals; a title sort keeps the chosen vehicle chosen (grid and line); the
// line's axis is a date axis whose ticks are whole days apart, each point at its fuelling's moment, its
// consumption warnings marked and the value under the pointer.
TEST_F(Consumo, TotalsSortKeepsTheVehicleAndTheLineIsDatedWithItsWarningsMarked)
{
    TF_ConsumoVeiculo w(1, QStringLiteral("1-EMPRESA"), kDe, kAte);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The footer row: under each column the fleet's total, in the column's picture.
    const auto totais = [&w] {
        QStringList t;
        for (int c = 0; c < w.cxGridConsumo->columns().size(); ++c)
            t << w.cxGridConsumo->footerText(c);
        return t;
    };
    const QStringList esperados{QStringLiteral("Frota: 4"), QStringLiteral("335,00"),   QStringLiteral("1.500,0"),
                                QStringLiteral("11,11"),    QStringLiteral("2.020,00"), QStringLiteral("0,547"),
                                QStringLiteral("10"),       QStringLiteral("3")};
    EXPECT_EQ(totais(), esperados);
    EXPECT_TRUE(w.cxGridConsumo->footerBar()->isVisible());
    EXPECT_EQ(w.cxGridConsumo->footerAlignment(1), Qt::AlignRight);

    // DDD4D44 chosen, then the "km/l" title twice: it stays the chosen row wherever it goes.
    w.cxGridConsumo->setCurrentIndex(w.cxGridConsumo->model()->index(3, 0));
    QApplication::processEvents();
    const int coluna = w.cxGridConsumo->columnOf(QStringLiteral("KM_POR_LITRO"));
    QHeaderView* titulos = w.cxGridConsumo->horizontalHeader();
    for (int vez = 0; vez < 2; ++vez) {
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                          QPoint(titulos->sectionViewportPosition(coluna) + 5, titulos->height() / 2));
        QApplication::processEvents();
        SCOPED_TRACE(vez);
        EXPECT_EQ(w.MainTable.fieldByName(QStringLiteral("PLACA")).asString(), QStringLiteral("DDD4D44"));
        EXPECT_EQ(w.cxGridConsumo->currentIndex().row(), placas(w).indexOf(QStringLiteral("DDD4D44")));
        ASSERT_NE(linhaDe(w), nullptr);
        EXPECT_EQ(linhaDe(w)->name(), QStringLiteral("DDD4D44"));
    }
    EXPECT_EQ(totais(), esperados) << "the totals do not move";
    EXPECT_EQ(w.alertasConsumo(), nullptr) << "DDD4D44 has no consumption warning";

    // AAA1A11: its three points at their moments on a date axis.
    w.MainTable.locate(QStringLiteral("PLACA"), QStringLiteral("AAA1A11"));
    QApplication::processEvents();
    QLineSeries* linha = linhaDe(w);
    ASSERT_NE(linha, nullptr);
    ASSERT_EQ(linha->count(), 3);
    auto* eixo = qobject_cast<QDateTimeAxis*>(w.chartEvolucao->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(eixo, nullptr) << "a date axis";
    EXPECT_EQ(linha->attachedAxes().count(eixo), 1);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(linha->at(0).x())), em(5, 3));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(linha->at(2).x())), em(31, 3, 23, 59, 59));
    EXPECT_LE(eixo->min(), em(5, 3));
    EXPECT_GE(eixo->max(), em(31, 3, 23, 59, 59));
    // Ticks whole days apart (no label repeats a date), at most 8.
    const qint64 dias = eixo->min().daysTo(eixo->max());
    ASSERT_GE(eixo->tickCount(), 2);
    EXPECT_LE(eixo->tickCount(), 8);
    EXPECT_EQ(dias % (eixo->tickCount() - 1), 0) << dias << " days, " << eixo->tickCount() << " ticks";
    EXPECT_EQ(eixo->min().time(), QTime(0, 0));
    EXPECT_EQ(eixo->format(), QStringLiteral("dd/MM/yyyy"));

    // Its consumption warning on 10/03 marked over that point; the one on its first reading has no point.
    QScatterSeries* marcas = w.alertasConsumo();
    ASSERT_NE(marcas, nullptr);
    ASSERT_EQ(marcas->count(), 1);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(marcas->at(0).x())), em(10, 3));
    EXPECT_NEAR(marcas->at(0).y(), 10.40, 0.001);
    EXPECT_NE(marcas->color(), linha->color());

    // Under the pointer: the fuelling's moment and its km/l.
    EXPECT_EQ(TF_ConsumoVeiculo::dicaPonto(em(5, 3), 9.5), QStringLiteral("05/03/2025 08:00:00 - 9,50 km/l"));
    Q_EMIT linha->hovered(linha->at(0), true);
    EXPECT_EQ(QToolTip::text(), TF_ConsumoVeiculo::dicaPonto(em(5, 3), 9.5));
    Q_EMIT linha->hovered(linha->at(0), false);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}
