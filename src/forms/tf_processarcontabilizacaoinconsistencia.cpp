/*
 * Lists accounting inconsistencies in a read-only grid and prints them as a report. At load time
 * it hooks mostraInconsistencias into the error window. That function builds a window, reads the
 * rows again and shows it modally if there are any, then destroys it. The grid and the report
 * share one query, and the constructor lays out the report before it opens the query and loads the
 * header texts. Those texts reach the report's labels only when printing starts.
 */
#include "tf_processarcontabilizacaoinconsistencia.h"

#include "frame/routines.h"
#include "frame/tf_erro.h"
#include "platform/db/regionalsettings.h"
#include "platform/report/reportunits.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/toolbarbutton.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QStyle>

#include <memory>

namespace vorta::forms {

using namespace report;

// Set only while mostraInconsistencias runs and null otherwise. It does not own the window.
TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// The error window lists the accounting inconsistencies with this window.
const bool g_installed = [] {
    // Runs during static initialization, so the error window can reach this one through a function
    // pointer without including its header or waiting for a registration call.
    frame::TF_Erro::showAccountingInconsistencies = &TF_ProcessarContabilizacaoInconsistencia::mostraInconsistencias;
    return true;
}();

/// The report's columns: caption, field, left, width, right-justified.
struct ReportColumn {
    // The caption is decoded as UTF-8 because of its accented letters; the field name is plain
    // ASCII and read as Latin-1. Positions are in report units, counted from the left edge of the
    // band.
    const char* caption;
    const char* field;
    qreal left;
    qreal width;
    bool right;
};
// Used for both the header captions and the detail fields, so a change here moves the two
// together. DESCRICAO_ERRO must stay last, because it is given the rest of the band from its left
// edge onwards.
const ReportColumn kColumns[] = {
    {"Empresa", "CODIGO_EMPRESA", 0, 58, true},  {"Data", "DATA", 68, 66, false},
    {"Chave", "CHAVE", 138, 52, true},           {"Espécie", "ESPECIE", 202, 110, false},
    {"Documento", "DOCUMENTO", 318, 110, false}, {"Descrição", "DESCRICAO_ERRO", 436, 309, false},
};

}   // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent),
      Q_Inconsistencia(QStringLiteral("Data_Base"))
{
    (void)g_installed;
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    // The toolbar: a divider and the print button after the exit button.
    QWidget* bar = ToolBar1->parentWidget();
    // The last item is taken to be the stretch that pushes the buttons to the left. With exit
    // button and stretch the count is 2 and stretchAt is 1: the divider goes to 1, the print
    // button to 2, and the stretch ends at 3. Items inserted after the stretch would land at the
    // far right.
    const int stretchAt = ToolBar1->count() - 1;
    QWidget* divider = addSeparator(ToolBar1, QStringLiteral("Separator_Imprime"));
    ToolBar1->removeWidget(divider);
    ToolBar1->insertWidget(stretchAt, divider);
    B_Imprime = new ui::ToolbarButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                      QStringLiteral("Imprimir o relatório"),
                                      style()->standardIcon(QStyle::SP_DialogSaveButton), bar);
    ToolBar1->insertWidget(stretchAt + 1, B_Imprime);
    ui::EventGuard::connect(B_Imprime, &QAbstractButton::clicked, this, [this] { B_ImprimeClick(); });

    // DESCRICAO holds the first 250 characters of the error text for the grid, while the report
    // prints the complete DESCRICAO_ERRO that comes with I.*.
    Q_Inconsistencia.setSql({QStringLiteral("SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO"),
                             QStringLiteral("  FROM VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO I"),
                             QStringLiteral(" ORDER BY I.DATA, I.ESPECIE")});
    DS_Inconsistencia.setDataSet(&Q_Inconsistencia);

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    cxGrid1DBTableView1 = new ui::DataGrid(clientArea());
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    layout->setSpacing(0);
    layout->addWidget(cxGrid1DBTableView1);
    cxGrid1DBTableView1->setReadOnly(true);
    cxGrid1DBTableView1->setDataSource(&DS_Inconsistencia);
    // The columns are listed explicitly, so further fields that I.* brings in do not appear in the
    // grid.
    cxGrid1DBTableView1->setColumns(
        {{.fieldName = QStringLiteral("CODIGO_EMPRESA"), .caption = QStringLiteral("Empresa"), .width = 76},
         {.fieldName = QStringLiteral("DATA"), .caption = QStringLiteral("Data"), .width = 74},
         {.fieldName = QStringLiteral("CHAVE"), .caption = QStringLiteral("Chave"), .width = 69},
         {.fieldName = QStringLiteral("ESPECIE"), .caption = QStringLiteral("Espécie"), .width = 126},
         {.fieldName = QStringLiteral("DOCUMENTO"), .caption = QStringLiteral("Documento"), .width = 146},
         {.fieldName = QStringLiteral("DESCRICAO"), .caption = QStringLiteral("Descrição"), .width = 360}});
    cxGrid1DBTableView1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1DBTableView1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1DBTableView1->setFooterSummaries({{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Total:,0")}});
    layout->addWidget(cxGrid1DBTableView1->footerBar());
    cxGrid1DBTableView1->footerBar()->show();
    resize(885, 560);

    // montaRelatorio creates the labels that RelatorioBeforePrint fills, and FormCreate loads the
    // texts for them, so both must have run before anything can be printed.
    montaRelatorio();
    Q_Inconsistencia.open();
    FormCreate();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // The source and the query are members and are destroyed before the base class deletes the
    // grid, so the grid has to let go of them first.
    cxGrid1DBTableView1->setDataSource(nullptr);
    DS_Inconsistencia.setDataSet(nullptr);
}

void TF_ProcessarContabilizacaoInconsistencia::montaRelatorio()
{
    Relatorio.setPaper(QPageSize::A4);
    Relatorio.setOrientation(QPageLayout::Portrait);
    Relatorio.setMarginsMm({6.35, 6.35, 6.35, 19.05});
    Relatorio.setFont(arial(8));
    Relatorio.setTitle(QStringLiteral("Relação Inconsistências Contabilização"));
    // Read only after paper, orientation and margins are set, since the usable width depends on
    // them and the positions below are computed from it.
    const qreal width = Relatorio.bandWidth();

    // The band takes ownership of the label; the returned pointer is only borrowed and stays valid
    // as long as the report keeps the band. The height of 16 is a default that the title
    // overrides.
    auto label = [](Band* band, const QString& name, const QString& caption, qreal left, qreal top, qreal w,
                    const QFont& font) {
        auto* l = band->add(std::make_unique<Label>(name, caption));
        l->setGeometry(left, top, w, 16);
        l->setFont(font);
        return l;
    };
    auto line = [](Band* band, const QString& name, qreal top) {
        auto* s = band->add(std::make_unique<Shape>(name, Shape::Kind::HorizontalLine));
        // The width is given as 0 because setSpanBand makes the line follow the width of the band.
        s->setGeometry(0, top, 0, 2);
        s->setSpanBand(true);
    };

    Band* header = Relatorio.addBand(BandType::PageHeader, QStringLiteral("ppHeaderBand1"), mmToUnits(38.1));
    // Right-justified, so that it sits in the right half; the box may reach further left for a wide font.
    auto* title = label(header, QStringLiteral("ppLabelTitulo"),
                        QStringLiteral("Relação Inconsistências Contabilização"), 0, 6, width, arial(14, true));
    title->setHeight(26);
    title->setAlignment(Qt::AlignRight);
    line(header, QStringLiteral("ppLine1"), 34);
    label(header, QStringLiteral("ppLabelEmpresa"), QStringLiteral("Empresa:"), 0, 44, 70, arial(9, true));
    // The dash is a placeholder. The pointer is kept in a member so that RelatorioBeforePrint can
    // replace the caption, and pplbPeriodo works the same way.
    pplbEmpresa = label(header, QStringLiteral("pplbEmpresa"), QStringLiteral("-"), 72, 44, width - 72,
                        arial(9, false, true));
    label(header, QStringLiteral("ppLabelPeriodo"), QStringLiteral("Período:"), 0, 64, 70, arial(9, true));
    pplbPeriodo = label(header, QStringLiteral("pplbPeriodo"), QStringLiteral("-"), 72, 64, width - 72,
                        arial(9, false, true));
    line(header, QStringLiteral("ppLine2"), 110);
    for (const ReportColumn& c : kColumns) {
        // The comparison with QLatin1String looks at the characters; two plain const char pointers
        // would be compared by address.
        auto* l = label(header, QStringLiteral("ppCaption_") + QLatin1String(c.field), QString::fromUtf8(c.caption),
                        c.left, 120, c.field == QLatin1String("DESCRICAO_ERRO") ? width - c.left : c.width,
                        arial(8, true));
        l->setAlignment(c.right ? Qt::AlignRight : Qt::AlignLeft);
    }
    line(header, QStringLiteral("ppLine3"), 138);

    Band* detail = Relatorio.addBand(BandType::Detail, QStringLiteral("ppDetailBand1"), 17);
    for (const ReportColumn& c : kColumns) {
        auto* d = detail->add(
            std::make_unique<DataText>(QStringLiteral("ppDB_") + QLatin1String(c.field), QLatin1String(c.field)));
        const bool memo = c.field == QLatin1String("DESCRICAO_ERRO");
        d->setGeometry(c.left, 2, memo ? width - c.left : c.width, 14);
        d->setFont(arial(8));
        d->setAlignment(c.right ? Qt::AlignRight : Qt::AlignLeft);
        // Only the description may grow in height, so a long error text is not cut to one line.
        // The other fields keep their 14 units.
        d->setStretch(memo);
    }

    Band* footer = Relatorio.addBand(BandType::PageFooter, QStringLiteral("ppFooterBand1"), 30);
    line(footer, QStringLiteral("ppLine4"), 2);
    label(footer, QStringLiteral("ppLabelSistema"), QStringLiteral("Vorta - Sistemas Corporativos - RB"), 0, 10, 300,
          arial(9));
    label(footer, QStringLiteral("ppLabelEmissao"), QStringLiteral("Emissão:"), 400, 10, 60, arial(9));
    auto* date = footer->add(std::make_unique<SystemData>(QStringLiteral("ppSystemVariableData"), SystemValue::Date));
    date->setGeometry(460, 10, 100, 16);
    date->setFont(arial(9));
    // Placed from the right edge: the caption takes width - 90 to width - 50 and the page number
    // the last 50 units, so the two meet without overlapping.
    label(footer, QStringLiteral("ppLabelPagina"), QStringLiteral("Pag.:"), width - 90, 10, 40, arial(9));
    auto* page = footer->add(
        std::make_unique<SystemData>(QStringLiteral("ppSystemVariablePagina"), SystemValue::PageNumber));
    page->setGeometry(width - 50, 10, 50, 16);
    page->setFont(arial(9));
    page->setAlignment(Qt::AlignRight);

    Relatorio.setQuery(&Q_Inconsistencia);
    // The captions are set through this hook and not during layout, because FormCreate has not
    // loaded the company and period yet.
    Relatorio.beforePrint = [this](Report&) { RelatorioBeforePrint(); };
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    // Read once, when the window is built. A report printed later from the same window still shows
    // the company of that moment.
    sEmpresaContabil = frame::NomeEmpresa(frame::EmpresaAtual().toDouble());
    const auto& rs = db::RegionalSettings::instance();
    const QString inicio = rs.formatDate(frame::DataHoraServidor().date());
    sPeriodoContabil = inicio + QStringLiteral(" a ") + rs.formatDate(frame::DataHoraServidor().date());
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow()
{
    TF_Single_Form5::FormShow();
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    Relatorio.print();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    pplbEmpresa->setCaption(sEmpresaContabil);
    pplbPeriodo->setCaption(sPeriodoContabil);
}

void TF_ProcessarContabilizacaoInconsistencia::mostraInconsistencias()
{
    // Clears the global pointer in its destructor body, which runs before the window member is
    // destroyed. The pointer is therefore never left on a dead window, not even when the query or
    // the modal loop throws.
    struct Release {
        std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> window;
        ~Release() { F_ProcessarContabilizacaoInconsistencia = nullptr; }
    } release;
    release.window = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>();
    F_ProcessarContabilizacaoInconsistencia = release.window.get();
    TF_ProcessarContabilizacaoInconsistencia& w = *release.window;
    w.Q_Inconsistencia.close();
    w.Q_Inconsistencia.open();
    // Without rows the function returns silently and no window appears.
    if (!w.Q_Inconsistencia.isEmpty())
        w.exec();
}

}   // namespace vorta::forms
