#include "tf_consumoveiculo.h"

#include "epta/core/consumoveiculo.h"
#include "epta/core/integracaosql.h"

#include "platform/db/field.h"
#include "platform/db/regionalsettings.h"
#include "platform/ui/datagrid.h"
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
#include <QLineSeries>
#include <QSplitter>
#include <QValueAxis>
#include <QVBoxLayout>

#include <stdexcept>

namespace vorta::epta {

namespace {

/// Takes a chart's series and axes away, leaving it with a title only.
void limpar(QChart* chart, const QString& titulo)
{
    chart->removeAllSeries();
    for (QAbstractAxis* eixo : chart->axes()) {
        chart->removeAxis(eixo);
        delete eixo;
    }
    chart->setTitle(titulo);
}

/// The grid's columns: one row per vehicle with its litres, distance, consumption and cost.
QList<ui::GridColumn> colunasConsumo()
{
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

TF_ConsumoVeiculo::TF_ConsumoVeiculo(double codigoEmpresa, const QString& empresa, const QDate& de, const QDate& ate,
                                     QWidget* parent)
    : forms::TF_EntryGrid5(parent),
      m_codigoEmpresa(codigoEmpresa),
      m_de(de),
      m_ate(ate)
{
    setObjectName(QStringLiteral("F_ConsumoVeiculo"));
    const auto& rs = db::RegionalSettings::instance();
    // The listing's title is the window's: the period goes on the printed page too.
    setWindowTitle(QStringLiteral("Consumo por Veículo - %1 a %2").arg(rs.formatDate(de), rs.formatDate(ate)));
    // Figures to read, sort and print: nothing to add, alter, delete or filter.
    B_Novo->setVisible(false);
    B_Altera->setVisible(false);
    B_Exclui->setVisible(false);
    Template_Separator2->setVisible(false);
    B_Filtro->setVisible(false);
    MainTable.setSql(sql::consumoPorVeiculo());
    MainTable.afterScroll = [this](db::Query&) { MainTableAfterScroll(); };

    auto* layout = new QVBoxLayout(m_client);
    layout->setContentsMargins(4, 4, 4, 4);
    lblFiltro = new QLabel(QStringLiteral("Empresa: %1    Período: %2 a %3    Somente abastecimentos processados")
                               .arg(empresa, rs.formatDate(de), rs.formatDate(ate)),
                           m_client);
    lblFiltro->setObjectName(QStringLiteral("lblFiltro"));
    layout->addWidget(lblFiltro);

    splitter = new QSplitter(Qt::Vertical, m_client);
    splitter->setObjectName(QStringLiteral("splitter"));
    layout->addWidget(splitter, 1);

    cxGridConsumo = new ui::DataGrid(splitter);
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
    splitter->setSizes({260, 420});

    resize(1200, 760);
}

TF_ConsumoVeiculo::~TF_ConsumoVeiculo()
{
    MainTable.afterScroll = nullptr;
    cxGridConsumo->setDataSource(nullptr);
}

void TF_ConsumoVeiculo::FormShow()
{
    forms::TF_EntryGrid5::FormShow();
    B_LocalizaClick();
}

void TF_ConsumoVeiculo::B_LocalizaClick()
{
    forms::TF_EntryGrid5::B_LocalizaClick();
    const QString problema = conferirConsumo(m_codigoEmpresa, m_de, m_ate);
    if (!problema.isEmpty())
        throw std::runtime_error(problema.toStdString());
    m_aberto = true;
    m_placaMostrada.clear();
    abrirConsumoPorVeiculo(MainTable, m_codigoEmpresa, m_de, m_ate);
}

void TF_ConsumoVeiculo::CliqueTituloConsumo(int column)
{
    const QHeaderView* titulos = cxGridConsumo->horizontalHeader();
    const QString campo = cxGridConsumo->columns().value(column).fieldName;
    if (campo.isEmpty())
        return;
    const bool descendente = titulos->sortIndicatorSection() == column
        && titulos->sortIndicatorOrder() == Qt::DescendingOrder;
    MainTable.setSql(
        ordenaInstrucao(MainTable.sql(), campo, descendente ? QStringLiteral("DESC") : QStringLiteral("ASC"), true));
    MainTable.open();
}

void TF_ConsumoVeiculo::MainTableAfterOpen()
{
    forms::TF_EntryGrid5::MainTableAfterOpen();
    mostrarVeiculos();
}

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
    auto* linha = new QLineSeries;
    linha->setName(placa);
    linha->setPointsVisible(true);
    double maior = 0;
    for (const PontoConsumo& p : pontos) {
        if (!p.kmPorLitro)
            continue;
        linha->append(double(p.data.toMSecsSinceEpoch()), *p.kmPorLitro);
        maior = std::max(maior, *p.kmPorLitro);
    }
    if (linha->count() == 0) {
        delete linha;
        limpar(chart, QStringLiteral("%1: são precisas duas leituras de hodômetro no período.").arg(placa));
        return;
    }
    limpar(chart, QStringLiteral("km/l de %1 a cada abastecimento").arg(placa));
    chart->addSeries(linha);
    auto* eixoX = new QDateTimeAxis;
    eixoX->setFormat(QStringLiteral("dd/MM/yyyy"));
    eixoX->setTitleText(QStringLiteral("Abastecimento"));
    if (linha->count() == 1) {
        // One point: a day either side, so that it does not sit on the edge.
        const QDateTime d = QDateTime::fromMSecsSinceEpoch(qint64(linha->at(0).x()));
        eixoX->setRange(d.addDays(-1), d.addDays(1));
    }
    chart->addAxis(eixoX, Qt::AlignBottom);
    linha->attachAxis(eixoX);
    auto* eixoY = new QValueAxis;
    eixoY->setTitleText(QStringLiteral("km/l"));
    eixoY->setLabelFormat(QStringLiteral("%.1f"));
    eixoY->setRange(0, maior * 1.15);
    eixoY->applyNiceNumbers();
    chart->addAxis(eixoY, Qt::AlignLeft);
    linha->attachAxis(eixoY);
}

}   // namespace vorta::epta
