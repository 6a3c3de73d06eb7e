/*
 * Shows a company's fuel consumption per vehicle over a period, as a grid with fleet totals and
 * two charts. B_LocalizaClick checks the typed period, stores it in m_de and m_ate, marks the
 * window as searched and opens MainTable with it; MainTableAfterOpen then draws the bars and the
 * totals, while moving through the rows redraws the line of the current vehicle. The period shown
 * is thus the stored one, not what the boxes hold at the moment. m_aberto and m_placaMostrada must
 * be set before the table opens, since the handlers that follow read them.
 */
#include "tf_consumoveiculo.h"

#include "painelperiodo.h"

#include "epta/core/consumoveiculo.h"
#include "epta/core/integracaosql.h"
#include "epta/core/periodo.h"

#include "frame/routines.h"
#include "platform/db/field.h"
#include "platform/db/regionalsettings.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dbdateedit.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/toolbarbutton.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSplitter>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <QSet>

namespace vorta::epta {

namespace {

/// The display picture of a figure with that many decimals, thousands grouped (",0.00").
QString picture(int casas)
{
    return casas > 0 ? QStringLiteral(",0.") + QString(casas, QLatin1Char('0')) : QStringLiteral(",0");
}

/// Takes a chart's series and axes away, leaving it with a title only.
void limpar(QChart* chart, const QString& titulo)
{
    // removeAllSeries also deletes the series, so a pointer to one must not be kept across a call
    // to this function. They go before the axes, which then have nothing attached.
    chart->removeAllSeries();
    chart->legend()->hide();
    // axes() returns a list of its own, so taking axes away inside the loop does not disturb it.
    // removeAxis hands the axis back to the caller, hence the delete.
    for (QAbstractAxis* eixo : chart->axes()) {
        chart->removeAxis(eixo);
        delete eixo;
    }
    chart->setTitle(titulo);
}

/// The grid's columns: one row per vehicle with its litres, distance, consumption and cost.
QList<ui::GridColumn> colunasConsumo()
{
    // The field names do more than bind the cells: CliqueTituloConsumo sorts by them and
    // mostrarTotais places each total by them.
    return {
        {.fieldName = QStringLiteral("PLACA"), .caption = QStringLiteral("Placa"), .readOnly = true, .width = 90},
        {.fieldName = QStringLiteral("LITROS"),
         .caption = QStringLiteral("Litros"),
         .readOnly = true,
         .width = 90,
         .displayFormat = QStringLiteral(",0.00")},
        {.fieldName = QStringLiteral("DISTANCIA"),
         .caption = QStringLiteral("Distância (km)"),
         .readOnly = true,
         .width = 100,
         .displayFormat = QStringLiteral(",0.0")},
        {.fieldName = QStringLiteral("KM_POR_LITRO"),
         .caption = QStringLiteral("km/l"),
         .readOnly = true,
         .width = 70,
         .displayFormat = QStringLiteral(",0.00")},
        {.fieldName = QStringLiteral("CUSTO"),
         .caption = QStringLiteral("Custo (R$)"),
         .readOnly = true,
         .width = 100,
         .displayFormat = QStringLiteral(",0.00")},
        {.fieldName = QStringLiteral("CUSTO_POR_KM"),
         .caption = QStringLiteral("Custo por km"),
         .readOnly = true,
         .width = 90,
         .displayFormat = QStringLiteral(",0.000")},
        {.fieldName = QStringLiteral("ABASTECIMENTOS"),
         .caption = QStringLiteral("Abastecimentos"),
         .readOnly = true,
         .width = 100},
        {.fieldName = QStringLiteral("SEM_HODOMETRO"),
         .caption = QStringLiteral("Sem hodômetro"),
         .readOnly = true,
         .width = 100},
    };
}

}   // namespace

QString TF_ConsumoVeiculo::semDados()
{
    return QStringLiteral("Não há abastecimentos processados no período.");
}

TF_ConsumoVeiculo::TF_ConsumoVeiculo(double codigoEmpresa, const QString& empresa, QWidget* parent)
    : TF_ConsumoVeiculo(codigoEmpresa, empresa, ultimosDias(frame::DataHoraServidor().date(), diasPadrao).de,
                        frame::DataHoraServidor().date(), parent)
{
}

// Builds and wires the widgets but searches nothing: the first search waits for FormShow. m_de and
// m_ate are set in the initialiser list because mostrarPeriodo, called from the body, already
// writes them into the heading.
TF_ConsumoVeiculo::TF_ConsumoVeiculo(double codigoEmpresa, const QString& empresa, const QDate& de, const QDate& ate,
                                     QWidget* parent)
    : forms::TF_EntryGrid5(parent),
      m_codigoEmpresa(codigoEmpresa),
      m_de(de),
      m_ate(ate),
      m_empresa(empresa)
{
    setObjectName(QStringLiteral("F_ConsumoVeiculo"));
    // The period of fuelling dates, then what the list holds.
    const TopoPeriodo topo = montarTopoPeriodo(*this, m_client, de, ate);
    B_Localiza->setToolTip(QStringLiteral("Mostra o consumo do período escolhido"));
    MainTable.setSql(sql::consumoPorVeiculo());
    MainTable.afterScroll = [this](db::Query&) { MainTableAfterScroll(); };
    QVBoxLayout* layout = topo.layout;
    QHBoxLayout* filtro = topo.linha;
    edtDataInicial = topo.caixas.de;
    edtDataFinal = topo.caixas.ate;
    lblFiltro = new QLabel(m_client);
    lblFiltro->setObjectName(QStringLiteral("lblFiltro"));
    filtro->addWidget(lblFiltro, 1);
    mostrarPeriodo(empresa);

    splitter = new QSplitter(Qt::Vertical, m_client);
    splitter->setObjectName(QStringLiteral("splitter"));
    layout->addWidget(splitter, 1);

    // The grid and, under it, its footer row with the fleet's totals (sorting moves the rows, not them).
    auto* lista = new QWidget(splitter);
    auto* layoutLista = new QVBoxLayout(lista);
    layoutLista->setContentsMargins(0, 0, 0, 0);
    layoutLista->setSpacing(0);
    cxGridConsumo = new ui::DataGrid(lista);
    layoutLista->addWidget(cxGridConsumo, 1);
    cxGridConsumo->setObjectName(QStringLiteral("cxGridConsumo"));
    cxGridConsumo->setColumns(colunasConsumo());
    cxGridConsumo->setGridStyle(QStringLiteral("Default"));
    cxGridConsumo->setReadOnly(true);
    cxGridConsumo->setDataSource(&DS_MainTable);
    cxGridTV = cxGridConsumo;   // what the listing prints
    // A title click sorts by that column, and again the other way: the header turns its indicator
    // before it tells of the click, so the indicator is the order asked for.
    QHeaderView* titulos = cxGridConsumo->horizontalHeader();
    titulos->setSortIndicatorShown(true);
    titulos->setSortIndicator(0, Qt::AscendingOrder);
    ui::EventGuard::connect(cxGridConsumo, &ui::DataGrid::titleClicked, this,
                            [this](int column) { CliqueTituloConsumo(column); });

    QWidget* totais = cxGridConsumo->footerBar();
    layoutLista->addWidget(totais);
    totais->show();

    auto* graficos = new QSplitter(Qt::Horizontal, splitter);
    auto grafico = [graficos](const char* nome) {
        auto* view = new QChartView(new QChart, graficos);
        view->setObjectName(QString::fromLatin1(nome));
        view->setRenderHint(QPainter::Antialiasing);
        view->chart()->legend()->hide();
        view->setMinimumHeight(240);
        return view;
    };
    chartVeiculos = grafico("chartVeiculos");
    chartEvolucao = grafico("chartEvolucao");
    // The charts take the larger part; the grid holds a fleet's rows and scrolls past them.
    cxGridConsumo->setMinimumHeight(120);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({270, 420});

    resize(1200, 760);
}

// MainTable and DS_MainTable belong to the base and outlive this part of the object. The callback
// is cleared so that a late scroll cannot reach members already gone, and the grid is detached
// because, as a child widget, it is deleted only in QWidget's destructor, after the data source.
TF_ConsumoVeiculo::~TF_ConsumoVeiculo()
{
    MainTable.afterScroll = nullptr;
    cxGridConsumo->setDataSource(nullptr);
}

// On the first show the base opens the table before a period is searched; m_aberto is still false
// then, so the charts show only the empty text. The search that follows opens it with the real
// period.
void TF_ConsumoVeiculo::FormShow()
{
    forms::TF_EntryGrid5::FormShow();
    B_LocalizaClick();
}

void TF_ConsumoVeiculo::B_LocalizaClick()
{
    // The period as typed: the focused date box gives its text first.
    forms::TF_EntryGrid5::B_LocalizaClick();
    const QDate de = edtDataInicial->value();
    const QDate ate = edtDataFinal->value();
    // Checked before anything is stored: a refused period leaves m_de, m_ate, the heading and the
    // list as they were.
    const QString problema = conferirConsumo(m_codigoEmpresa, de, ate);
    if (!problema.isEmpty()) {
        ui::DialogService::instance().warning(problema);
        return;
    }
    m_de = de;
    m_ate = ate;
    mostrarPeriodo(m_empresa);
    m_aberto = true;
    // Forgetting the plate forces a redraw. Were the same vehicle first in the new period too,
    // MainTableAfterScroll would otherwise take its line as already shown and keep the one of the
    // old period.
    m_placaMostrada.clear();
    abrirConsumoPorVeiculo(MainTable, m_codigoEmpresa, m_de, m_ate);
}

// Takes the dates from m_de and m_ate, not from the boxes, so the heading keeps naming the listed
// period while another is being typed.
void TF_ConsumoVeiculo::mostrarPeriodo(const QString& empresa)
{
    const auto& rs = db::RegionalSettings::instance();
    // The listing's title is the window's: the period goes on the printed page too.
    setWindowTitle(QStringLiteral("Consumo por Veículo - %1 a %2").arg(rs.formatDate(m_de), rs.formatDate(m_ate)));
    lblFiltro->setText(QStringLiteral("Empresa: %1    Período: %2 a %3    Somente abastecimentos processados")
                           .arg(empresa, rs.formatDate(m_de), rs.formatDate(m_ate)));
}

void TF_ConsumoVeiculo::CliqueTituloConsumo(int column)
{
    const QHeaderView* titulos = cxGridConsumo->horizontalHeader();
    const QString campo = cxGridConsumo->columns().value(column).fieldName;
    if (campo.isEmpty())
        return;
    // Descending needs both: the indicator on this very column and pointing down. Otherwise the
    // sort is ascending.
    const bool descendente = titulos->sortIndicatorSection() == column
        && titulos->sortIndicatorOrder() == Qt::DescendingOrder;
    // The vehicle chosen before the sort is found again in the new order.
    const QString escolhida = MainTable.active() && !MainTable.isEmpty()
        ? MainTable.fieldByName(QStringLiteral("PLACA")).asString()
        : QString();
    // Sorts in the SQL, not in the grid, so the table has to be opened again; the bars are then
    // redrawn in the new order.
    MainTable.setSql(
        ordenaInstrucao(MainTable.sql(), campo, descendente ? QStringLiteral("DESC") : QStringLiteral("ASC"), true));
    MainTable.open();
    if (!escolhida.isEmpty())
        MainTable.locate(QStringLiteral("PLACA"), escolhida);
}

// Draws the bars and the footer for the rows just opened. The line chart is left to
// MainTableAfterScroll, except for an empty list, where mostrarVeiculos clears it itself.
void TF_ConsumoVeiculo::MainTableAfterOpen()
{
    forms::TF_EntryGrid5::MainTableAfterOpen();
    mostrarVeiculos();
    mostrarTotais();
}

void TF_ConsumoVeiculo::mostrarTotais()
{
    // With no rows, or before a search, the footer is emptied; otherwise the totals of the
    // previous list would stay under the new one.
    if (!m_aberto || !MainTable.active() || MainTable.isEmpty()) {
        cxGridConsumo->setFooterSummaries({});
        return;
    }
    const TotalConsumo t = totalConsumo(MainTable);
    // Under each column its total, in the column's picture; km/l and cost per km only when some vehicle
    // has them.
    QList<ui::DataGrid::FooterSummary> totais;
    const auto total = [&totais](const char* campo, const QString& picture, double valor) {
        totais << ui::DataGrid::FooterSummary{QString::fromLatin1(campo), picture, valor, Qt::AlignRight};
    };
    totais << ui::DataGrid::FooterSummary{QStringLiteral("PLACA"), QStringLiteral("Frota: ,0"), double(t.veiculos)};
    total("LITROS", picture(2), t.litros);
    total("DISTANCIA", picture(1), t.distancia);
    if (t.kmPorLitro)
        total("KM_POR_LITRO", picture(2), *t.kmPorLitro);
    total("CUSTO", picture(2), t.custo);
    if (t.custoPorKm)
        total("CUSTO_POR_KM", picture(3), *t.custoPorKm);
    total("ABASTECIMENTOS", picture(0), t.abastecimentos);
    total("SEM_HODOMETRO", picture(0), t.semHodometro);
    cxGridConsumo->setFooterSummaries(totais);
}

// A plate already shown is not drawn again, which spares fetching its points and warnings; an
// empty plate goes through each time, so that the chart gets its message.
void TF_ConsumoVeiculo::MainTableAfterScroll()
{
    if (!m_aberto || !MainTable.active())
        return;
    const QString placa = MainTable.isEmpty() ? QString() : MainTable.fieldByName(QStringLiteral("PLACA")).asString();
    if (placa != m_placaMostrada || placa.isEmpty())
        mostrarEvolucao(placa);
}

void TF_ConsumoVeiculo::mostrarVeiculos()
{
    QChart* chart = chartVeiculos->chart();
    if (!m_aberto || MainTable.isEmpty()) {
        limpar(chart, semDados());
        mostrarEvolucao(QString());
        return;
    }
    limpar(chart, QStringLiteral("km/l por veículo"));
    // The bars follow the grid's order; a vehicle without km/l has an empty bar.
    auto* barras = new QBarSet(QStringLiteral("km/l"));
    QStringList placas;
    const int placa = MainTable.fieldByName(QStringLiteral("PLACA")).index();
    const int kml = MainTable.fieldByName(QStringLiteral("KM_POR_LITRO")).index();
    // Bar and category pair up by position, so each row adds one of both. A vehicle without km/l
    // adds 0: leaving it out would put the next vehicle's bar over its plate. Rows with 9.5, none
    // and 7 give the bars 9.5, 0 and 7.
    for (int r = 0; r < MainTable.recordCount(); ++r) {
        placas << MainTable.valueAt(r, placa).toString();
        *barras << MainTable.valueAt(r, kml).toDouble();
    }
    auto* serie = new QBarSeries;
    serie->append(barras);
    serie->setLabelsVisible(true);
    serie->setLabelsFormat(QStringLiteral("@value"));
    chart->addSeries(serie);
    auto* eixoX = new QBarCategoryAxis;
    eixoX->append(placas);
    // An axis can be attached to a series only once both are in the chart; hence addSeries,
    // addAxis, attachAxis in this order.
    chart->addAxis(eixoX, Qt::AlignBottom);
    serie->attachAxis(eixoX);
    auto* eixoY = new QValueAxis;
    eixoY->setTitleText(QStringLiteral("km/l"));
    eixoY->setLabelFormat(QStringLiteral("%.1f"));
    eixoY->setMin(0);
    chart->addAxis(eixoY, Qt::AlignLeft);
    serie->attachAxis(eixoY);
    eixoY->applyNiceNumbers();
}

// Redraws the line of one vehicle. The series are filled before the chart is touched, so that a
// vehicle with no point can still get a message instead; until addSeries they belong to this
// method, which deletes them in that case.
void TF_ConsumoVeiculo::mostrarEvolucao(const QString& placa)
{
    m_placaMostrada = placa;
    QChart* chart = chartEvolucao->chart();
    if (!m_aberto || MainTable.isEmpty()) {
        limpar(chart, semDados());
        return;
    }
    if (placa.isEmpty()) {
        limpar(chart, QStringLiteral("Escolha um veículo na lista."));
        return;
    }
    const QList<PontoConsumo> pontos = consumoAoLongoDoTempo(m_codigoEmpresa, m_de, m_ate, placa);
    QSet<double> comAlerta;
    for (const AlertaAbastecimento& a :
         alertasDoVeiculo(m_codigoEmpresa, m_de, m_ate, placa, QStringLiteral("CONSUMO")))
        comAlerta.insert(a.idItem);
    auto* linha = new QLineSeries;
    linha->setName(placa);
    linha->setPointsVisible(true);
    auto* alertas = new QScatterSeries;
    alertas->setObjectName(QStringLiteral("alertasConsumo"));
    alertas->setName(QStringLiteral("Alerta de consumo"));
    alertas->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    alertas->setMarkerSize(14);
    alertas->setColor(QColor(220, 20, 20));
    alertas->setBorderColor(QColor(120, 0, 0));
    double maior = 0;
    for (const PontoConsumo& p : pontos) {
        // A fuelling without km/l leaves no point, rather than a dip to zero, and its warning, if
        // it has one, gets no mark.
        if (!p.kmPorLitro)
            continue;
        const QPointF ponto(double(p.data.toMSecsSinceEpoch()), *p.kmPorLitro);
        linha->append(ponto);
        if (comAlerta.contains(p.idItem))
            alertas->append(ponto);
        maior = std::max(maior, *p.kmPorLitro);
    }
    if (linha->count() == 0) {
        delete linha;
        delete alertas;
        limpar(chart, QStringLiteral("%1: são precisas duas leituras de hodômetro no período.").arg(placa));
        return;
    }
    limpar(chart, QStringLiteral("km/l de %1 a cada abastecimento").arg(placa));
    chart->addSeries(linha);
    // The chart owns a series from addSeries on. The marks are added only when there are some;
    // otherwise they are deleted and the pointer set to null, which the code below uses as its
    // test.
    if (alertas->count() > 0) {
        chart->addSeries(alertas);
        chart->legend()->show();
        chart->legend()->setAlignment(Qt::AlignBottom);
        // Only the marks need telling apart: the line is the vehicle the title names.
        chart->legend()->markers(linha).value(0)->setVisible(false);
    } else {
        delete alertas;
        alertas = nullptr;
        chart->legend()->hide();
    }
    // The value under the pointer, on the line's points and on the marks alike.
    const auto dica = [](const QPointF& ponto, bool sobre) {
        if (sobre)
            QToolTip::showText(QCursor::pos(), dicaPonto(QDateTime::fromMSecsSinceEpoch(qint64(ponto.x())), ponto.y()));
        else
            QToolTip::hideText();
    };
    connect(linha, &QLineSeries::hovered, this, dica);
    if (alertas)
        connect(alertas, &QScatterSeries::hovered, this, dica);

    // A date axis: each point at its fuelling's moment. Ticks a whole day apart at most once a day, and
    // the hour when the points fall within two days, so that no label repeats another.
    auto* eixoX = new QDateTimeAxis;
    eixoX->setTitleText(QStringLiteral("Abastecimento"));
    // Takes the first and last points as the ends of the range, which counts on the fuellings
    // coming in order of time.
    QDateTime inicio = QDateTime::fromMSecsSinceEpoch(qint64(linha->at(0).x()));
    QDateTime fim = QDateTime::fromMSecsSinceEpoch(qint64(linha->at(linha->count() - 1).x()));
    if (linha->count() == 1) {
        // One point: a day either side, so that it does not sit on the edge.
        inicio = inicio.addDays(-1);
        fim = fim.addDays(1);
    }
    const qint64 dias = inicio.date().daysTo(fim.date());
    if (dias <= 2) {
        eixoX->setFormat(QStringLiteral("dd/MM HH:mm"));
        // One tick more than the points, kept between 3 and 7. A single point on 05/03 at 08:00
        // was widened to 04/03 and 06/03 at 08:00, which is 2 days, and 1 + 1 = 2 is raised to 3
        // ticks: one on each day at 08:00.
        eixoX->setTickCount(int(std::clamp<qint64>(linha->count() + 1, 3, 7)));
    } else {
        // From midnight of the first day to midnight after the last, the range is exactly dias + 1
        // days, which the division below needs.
        inicio = QDateTime(inicio.date(), QTime(0, 0));
        fim = QDateTime(fim.date().addDays(1), QTime(0, 0));
        eixoX->setFormat(QStringLiteral("dd/MM/yyyy"));
        // n ticks split the range into n - 1 steps: whole days each, at most 8 labels.
        qint64 passo = 1;
        // For 30 days, steps 1 to 3 give more than 7 parts and 4 leaves a remainder; 5 gives 6
        // parts, so 7 ticks five days apart. The loop ends at the latest with a step as long as
        // the range: 31 days give one step and 2 ticks.
        while ((dias + 1) / passo > 7 || (dias + 1) % passo != 0)
            ++passo;
        eixoX->setTickCount(int((dias + 1) / passo + 1));
    }
    eixoX->setRange(inicio, fim);
    chart->addAxis(eixoX, Qt::AlignBottom);
    linha->attachAxis(eixoX);
    auto* eixoY = new QValueAxis;
    eixoY->setTitleText(QStringLiteral("km/l"));
    eixoY->setLabelFormat(QStringLiteral("%.1f"));
    eixoY->setRange(0, maior * 1.15);
    eixoY->applyNiceNumbers();
    chart->addAxis(eixoY, Qt::AlignLeft);
    linha->attachAxis(eixoY);
    if (alertas) {
        alertas->attachAxis(eixoX);
        alertas->attachAxis(eixoY);
    }
}

// Looks the marks up in the chart rather than keeping a pointer, since limpar deletes them at each
// drawing. The marks are the one scatter series mostrarEvolucao adds, so the first found is the
// right one.
QScatterSeries* TF_ConsumoVeiculo::alertasConsumo() const
{
    for (QAbstractSeries* s : chartEvolucao->chart()->series())
        if (auto* marcas = qobject_cast<QScatterSeries*>(s))
            return marcas;
    return nullptr;
}

QString TF_ConsumoVeiculo::dicaPonto(const QDateTime& quando, double kmPorLitro)
{
    const auto& rs = db::RegionalSettings::instance();
    return QStringLiteral("%1 - %2 km/l").arg(rs.formatDateTime(quando), rs.formatPicture(picture(2), kmPorLitro));
}

}   // namespace vorta::epta
