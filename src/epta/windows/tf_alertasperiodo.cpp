/*
 * Shows the warnings of a company over a period as a grid, a list of groups that works as a
 * filter, and a chart of stacked bars by week. The period and filters live in m_alertas; a search
 * or a filter change goes through reabrir, which opens MainTable again, and MainTableAfterOpen
 * then reads the rows into m_listados, from which groups and chart are drawn. m_aberto stays unset
 * until a first period is accepted, and until then the list counts as empty. Changing the grouping
 * only redraws the groups from the rows already read.
 */
#include "tf_alertasperiodo.h"

#include "dialogoexportacao.h"
#include "painelbotoes.h"
#include "painelperiodo.h"

#include "epta/core/exportacaoimportacao.h"
#include "epta/core/gradesepta.h"
#include "epta/core/integracaosql.h"
#include "epta/core/periodo.h"

#include "frame/routines.h"
#include "platform/db/field.h"
#include "platform/db/regionalsettings.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dbdateedit.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLegend>
#include <QListWidget>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QValueAxis>

namespace vorta::epta {

namespace {

// The order of the combo's entries; the first, Tipo, is the grouping the window starts with.
const DimensaoAlerta kDimensoes[] = {DimensaoAlerta::Tipo, DimensaoAlerta::Placa, DimensaoAlerta::Frentista,
                                     DimensaoAlerta::Motorista, DimensaoAlerta::Posto};

/// Item data of the groups' list: whether an item is a group (not "Todos") and its key.
constexpr int kEhGrupo = Qt::UserRole;
constexpr int kChave = Qt::UserRole + 1;

}   // namespace

// Shared by the disabled row of the groups' list and the title of the empty chart, so both say the
// same.
QString TF_AlertasPeriodo::semDados()
{
    return QStringLiteral("Não há alertas da empresa no período.");
}

// The default period ends on the date frame::DataHoraServidor gives and starts where ultimosDias
// puts it for diasPadrao days; the rest is left to the other constructor.
TF_AlertasPeriodo::TF_AlertasPeriodo(double codigoEmpresa, const QString& empresa, QWidget* parent)
    : TF_AlertasPeriodo(codigoEmpresa, empresa,
                        ultimosDias(frame::DataHoraServidor().date(), AlertasPeriodo::diasPadrao).de,
                        frame::DataHoraServidor().date(), parent)
{
}

TF_AlertasPeriodo::TF_AlertasPeriodo(double codigoEmpresa, const QString& empresa, const QDate& de, const QDate& ate,
                                     QWidget* parent)
    : forms::TF_EntryGrid5(parent),
      m_empresa(empresa),
      m_alertas(codigoEmpresa, de, ate)
{
    setObjectName(QStringLiteral("F_AlertasPeriodo"));
    // Warnings to read, narrow, print and export; the groups filter.
    const TopoPeriodo topo = montarTopoPeriodo(*this, m_client, de, ate);
    B_Localiza->setToolTip(QStringLiteral("Mostra os alertas do período escolhido"));
    MainTable.setSql(sql::alertasAbastecimentos());

    // The export button goes into the bar that holds B_Localiza, right after B_Print: with B_Print
    // at index 4 it is placed at 5. When the bar has no box layout the position passed is -1.
    QWidget* barra = B_Localiza->parentWidget();
    auto* layoutBarra = qobject_cast<QBoxLayout*>(barra->layout());
    montarPainel(
        *this, barra, layoutBarra, layoutBarra ? layoutBarra->indexOf(B_Print) + 1 : -1,
        {{&B_Exportar, "B_Exportar", QStringLiteral("&Exportar"),
          QStringLiteral("Exportar os alertas listados para o Excel (.xlsx) ou CSV (Ctrl+E)"),
          QStyle::SP_DialogSaveButton, [this] { B_ExportarClick(); }, "Exportar1", QKeySequence(Qt::CTRL | Qt::Key_E)}},
        PopupMenu1);

    // The period, how the groups go and what narrows the list.
    QVBoxLayout* layout = topo.layout;
    QHBoxLayout* filtro = topo.linha;
    edtDataInicial = topo.caixas.de;
    edtDataFinal = topo.caixas.ate;
    filtro->addWidget(new QLabel(QStringLiteral("Agrupar por"), m_client));
    cmbAgrupamento = new QComboBox(m_client);
    cmbAgrupamento->setObjectName(QStringLiteral("cmbAgrupamento"));
    // Each entry carries its dimension as item data, and agrupamento() reads it from there, so
    // neither caption nor position matters.
    for (DimensaoAlerta d : kDimensoes)
        cmbAgrupamento->addItem(AlertasPeriodo::nomeDimensao(d), int(d));
    filtro->addWidget(cmbAgrupamento);
    filtro->addSpacing(12);
    lblFiltros = new QLabel(m_client);
    lblFiltros->setObjectName(QStringLiteral("lblFiltros"));
    filtro->addWidget(lblFiltros, 1);
    montarPainel(*this, m_client, filtro, -1,
                 {{&B_LimparFiltros, "B_LimparFiltros", QStringLiteral("Limpar &filtros"),
                   QStringLiteral("Mostra de novo todos os alertas do período"), QStyle::SP_DialogResetButton,
                   [this] { B_LimparFiltrosClick(); }}});

    auto* splitter = new QSplitter(Qt::Vertical, m_client);
    splitter->setObjectName(QStringLiteral("splitter"));
    layout->addWidget(splitter, 1);
    auto* lista = new QSplitter(Qt::Horizontal, splitter);
    lstGrupos = new QListWidget(lista);
    lstGrupos->setObjectName(QStringLiteral("lstGrupos"));
    lstGrupos->setMinimumWidth(180);
    cxGridAlertas = new ui::DataGrid(lista);
    cxGridAlertas->setObjectName(QStringLiteral("cxGridAlertas"));
    cxGridAlertas->setColumns(colunasAlertas());
    cxGridAlertas->setGridStyle(QStringLiteral("Default"));
    cxGridAlertas->setReadOnly(true);
    cxGridAlertas->setDataSource(&DS_MainTable);
    cxGridTV = cxGridAlertas;   // what the listing prints
    lista->setStretchFactor(0, 0);
    lista->setStretchFactor(1, 1);
    lista->setSizes({230, 1000});

    chartSemanas = new QChartView(new QChart, splitter);
    chartSemanas->setObjectName(QStringLiteral("chartSemanas"));
    chartSemanas->setRenderHint(QPainter::Antialiasing);
    chartSemanas->setMinimumHeight(220);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({420, 300});

    // itemClicked answers to the user alone. A signal for a changed current item would also fire
    // when mostrarGrupos selects one, and would start another search from inside the redraw.
    ui::EventGuard::connect(lstGrupos, &QListWidget::itemClicked, this,
                            [this](QListWidgetItem* item) { lstGruposClick(item); });
    // Connected after the combo was filled: the first addItem already changes the current index,
    // which would have called mostrarGrupos before lstGrupos existed.
    ui::EventGuard::connect(cmbAgrupamento, &QComboBox::currentIndexChanged, this, [this] { cmbAgrupamentoChange(); });
    ui::EventGuard::connect(cxGridAlertas, &QAbstractItemView::doubleClicked, this,
                            [this] { cxGridAlertasDblClick(); });
    // Title and filter line show the initial period even before the first search, which FormShow
    // starts.
    mostrarCabecalho();
    resize(1250, 780);
}

TF_AlertasPeriodo::~TF_AlertasPeriodo()
{
    // The grid is a child widget, deleted by QWidget's destructor after DS_MainTable is gone, so
    // it lets go of the source here.
    cxGridAlertas->setDataSource(nullptr);
}

DimensaoAlerta TF_AlertasPeriodo::agrupamento() const
{
    return DimensaoAlerta(cmbAgrupamento->currentData().toInt());
}

void TF_AlertasPeriodo::FormShow()
{
    forms::TF_EntryGrid5::FormShow();
    B_LocalizaClick();
}

void TF_AlertasPeriodo::B_LocalizaClick()
{
    // The period as typed: the focused date box gives its text first.
    forms::TF_EntryGrid5::B_LocalizaClick();
    // The new period is tried on a copy. When conferir reports a problem, m_alertas still
    // describes what is listed, and so do the title, the filters and the export's file name.
    AlertasPeriodo pedido = m_alertas;
    pedido.setPeriodo(edtDataInicial->value(), edtDataFinal->value());
    const QString problema = pedido.conferir();
    if (!problema.isEmpty()) {
        ui::DialogService::instance().warning(problema);
        return;
    }
    m_alertas = pedido;
    // Must be set before reabrir, because MainTableAfterOpen reads the rows only when it is true.
    m_aberto = true;
    reabrir();
}

// Used after a change to the period or filters and after a row was opened. Only the header is set
// here; groups and chart are redrawn by MainTableAfterOpen once the table is open.
void TF_AlertasPeriodo::reabrir()
{
    mostrarCabecalho();
    m_alertas.abrir(MainTable);
}

void TF_AlertasPeriodo::MainTableAfterOpen()
{
    forms::TF_EntryGrid5::MainTableAfterOpen();
    // An opening before any period was accepted gives an empty list, whatever the table holds.
    m_listados = m_aberto ? AlertasPeriodo::ler(MainTable) : QList<AlertaPeriodo>();
    mostrarGrupos();
    mostrarGrafico();
}

void TF_AlertasPeriodo::mostrarCabecalho()
{
    const auto& rs = db::RegionalSettings::instance();
    // The listing's title is the window's: the period goes on the printed page too.
    setWindowTitle(QStringLiteral("Alertas do Período - %1 a %2")
                       .arg(rs.formatDate(m_alertas.de()), rs.formatDate(m_alertas.ate())));
    // An empty description means no filter: the label then says "nenhum" and the clear button is
    // disabled.
    const QString filtros = m_alertas.descricaoFiltros();
    lblFiltros->setText(QStringLiteral("Empresa: %1    Filtros: %2")
                            .arg(m_empresa, filtros.isEmpty() ? QStringLiteral("nenhum") : filtros));
    B_LimparFiltros->setEnabled(!filtros.isEmpty());
}

void TF_AlertasPeriodo::mostrarGrupos()
{
    const DimensaoAlerta dimensao = agrupamento();
    const std::optional<QVariant> filtro = m_alertas.filtro(dimensao);
    lstGrupos->clear();
    auto* todos = new QListWidgetItem(QStringLiteral("Todos (%1)").arg(m_listados.size()), lstGrupos);
    todos->setData(kEhGrupo, false);
    if (!filtro)
        lstGrupos->setCurrentItem(todos);
    // The item is selected when both sides are null or both have a value and the values are equal.
    // The null test comes first so that a missing value is not taken for an empty text or a zero.
    for (const GrupoAlertas& g : AlertasPeriodo::agrupar(m_listados, dimensao)) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 (%2)").arg(g.rotulo).arg(g.quantidade), lstGrupos);
        item->setData(kEhGrupo, true);
        item->setData(kChave, g.chave);
        if (filtro && filtro->isNull() == g.chave.isNull() && (filtro->isNull() || *filtro == g.chave))
            lstGrupos->setCurrentItem(item);
    }
    if (m_aberto && m_listados.isEmpty()) {
        auto* vazio = new QListWidgetItem(semDados(), lstGrupos);
        // Without flags the row cannot be selected, and lstGruposClick ignores it.
        vazio->setFlags(Qt::NoItemFlags);
    }
}

void TF_AlertasPeriodo::mostrarGrafico()
{
    QChart* chart = chartSemanas->chart();
    chart->removeAllSeries();
    // removeAllSeries deletes the series, but removeAxis hands the axis back to the caller, who
    // has to delete it. Left in place, the old axes would pile up with each redraw.
    for (QAbstractAxis* eixo : chart->axes()) {
        chart->removeAxis(eixo);
        delete eixo;
    }
    if (m_listados.isEmpty()) {
        chart->legend()->hide();
        chart->setTitle(semDados());
        return;
    }
    chart->setTitle(QStringLiteral("Alertas por tipo e semana (semanas de segunda a domingo)"));
    const AlertasPorSemana semanas = AlertasPeriodo::porSemana(m_listados, m_alertas.de(), m_alertas.ate());
    auto* serie = new QStackedBarSeries;
    int maior = 0;
    // The total of each week over all types, which is the height of its stack. With 3 warnings of
    // one type and 4 of another the axis must reach 7, not 4.
    QList<int> porSemana(semanas.semanas.size(), 0);
    for (qsizetype t = 0; t < semanas.tipos.size(); ++t) {
        auto* barras = new QBarSet(semanas.tipos[t]);
        for (qsizetype w = 0; w < semanas.semanas.size(); ++w) {
            *barras << semanas.quantidades[t][w];
            porSemana[w] += semanas.quantidades[t][w];
        }
        serie->append(barras);
    }
    for (int n : porSemana)
        maior = std::max(maior, n);
    // The series must be in the chart before attachAxis can tie it to an axis, and each axis must
    // be added first too.
    chart->addSeries(serie);
    auto* eixoX = new QBarCategoryAxis;
    for (const QDate& segunda : semanas.semanas)
        eixoX->append(AlertasPorSemana::rotuloSemana(segunda));
    eixoX->setTitleText(QStringLiteral("Semana (segunda-feira)"));
    chart->addAxis(eixoX, Qt::AlignBottom);
    serie->attachAxis(eixoX);
    auto* eixoY = new QValueAxis;
    eixoY->setTitleText(QStringLiteral("Alertas"));
    eixoY->setLabelFormat(QStringLiteral("%d"));
    // At least 1, so the axis never has an empty range. The tick count is one more than the
    // maximum up to 5: a maximum of 3 gives 4 ticks at 0, 1, 2 and 3, and from 5 up there are six.
    eixoY->setRange(0, std::max(maior, 1));
    eixoY->setTickCount(std::min(std::max(maior, 1), 5) + 1);
    chart->addAxis(eixoY, Qt::AlignLeft);
    serie->attachAxis(eixoY);
    chart->legend()->show();
    chart->legend()->setAlignment(Qt::AlignRight);
}

void TF_AlertasPeriodo::lstGruposClick(QListWidgetItem* item)
{
    if (!item || !m_aberto || !(item->flags() & Qt::ItemIsEnabled))
        return;
    if (item->data(kEhGrupo).toBool())
        m_alertas.filtrar(agrupamento(), item->data(kChave));
    else
        m_alertas.removerFiltro(agrupamento());
    // Redrawing the groups clears the list and deletes item, so nothing may read it after this
    // call.
    reabrir();
}

void TF_AlertasPeriodo::cmbAgrupamentoChange()
{
    mostrarGrupos();
}

void TF_AlertasPeriodo::B_LimparFiltrosClick()
{
    m_alertas.removerFiltros();
    if (m_aberto)
        reabrir();
}

void TF_AlertasPeriodo::B_ExportarClick()
{
    if (!MainTable.active() || MainTable.isEmpty()) {
        ui::DialogService::instance().warning(QStringLiteral("Não há alertas na lista a exportar."));
        return;
    }
    // The name uses the period of the last accepted search, not what the date boxes hold now, so
    // it matches the rows exported.
    const QString nome = QStringLiteral("Alertas_%1_a_%2.xlsx")
                             .arg(m_alertas.de().toString(QStringLiteral("yyyyMMdd")),
                                  m_alertas.ate().toString(QStringLiteral("yyyyMMdd")));
    exportarComDialogo(
        QStringLiteral("Exportar alertas do período"), nome, [this](const QString& caminho, FormatoPlanilha formato) {
            return exportarLista(MainTable, caminho, formato, AlertasPeriodo::nomeAba(), colunasAlertas());
        });
}

void TF_AlertasPeriodo::cxGridAlertasDblClick()
{
    if (!abrirLinha || !MainTable.active() || MainTable.isEmpty())
        return;
    // Copied out before abrirLinha, because the table is opened again afterwards and its current
    // row is lost.
    const double id = MainTable.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).asFloat();
    const double item = MainTable.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM")).asFloat();
    const QString tipo = MainTable.fieldByName(QStringLiteral("TIPO_ALERTA")).asString();
    abrirLinha(id, item);
    // The import may have been validated, processed or undone meanwhile: the list is read again, on
    // the same warning when it is still there.
    reabrir();
    // The item's id alone is not enough, as the same item can appear with more than one type of
    // warning. The loop returns with the table on the matching row; if none is left, the first row
    // becomes current.
    for (MainTable.first(); !MainTable.eof(); MainTable.next())
        if (MainTable.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM")).asFloat() == item
            && MainTable.fieldByName(QStringLiteral("TIPO_ALERTA")).asString() == tipo)
            return;
    MainTable.first();
}

}   // namespace vorta::epta
