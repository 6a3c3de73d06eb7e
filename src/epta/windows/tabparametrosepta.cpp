/*
 * Builds the tab where the movement type, the file folder, the warning limits, the product mapping
 * and the plate parameters are edited, and wires its controls to ParametrosEPTA, which takes the
 * decisions. The constructor prepares the data sets, hangs them on the caller's data sources,
 * creates the controls and only then subscribes to state changes. From there clicks, exits and
 * cell validations go down to m_parametros, and its state comes back through aoMudarEstado to
 * mostrarEstado, which sets colours, captions and what is enabled. The destructor undoes the
 * wiring while the controls still exist, because the data sources belong to the caller.
 */
#include "tabparametrosepta.h"

#include "painelbotoes.h"
#include "platform/db/datasource.h"
#include "platform/db/query.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/dbtext.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/toolbarbutton.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorta::epta {

namespace {

// "De Veículo" and "Para Veículo" of the plate grid.
constexpr int kDe = 0;
// The values index the list criarPlacas gives to setBands, where "De Veículo" comes first and
// "Para Veículo" second; reordering that list without changing these would put the columns under
// the wrong heading.
constexpr int kPara = 1;

// The parent owns the label, so callers pass the result straight to a layout and keep no pointer
// to it.
QLabel* rotulo(const QString& texto, QWidget* parent)
{
    auto* l = new QLabel(texto, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

/// The plate grid's columns: the plate and what it takes ("De Veículo"), and where its fuel is charged
/// ("Para Veículo").
QList<ui::GridColumn> colunasPlacas(ParametrosEPTA& p)
{
    // Captions such as "Placa" and "Descrição" occur in both bands, so a column is told apart by
    // its fieldName. The three columns with button = true are the ones cxGridPlacasButtonClick
    // answers for, and a new button column needs a branch there too. The onValidate lambdas hold p
    // by reference: it has to live as long as the grid may validate a cell, which is why the tab
    // passes its own member.
    return {
        {.fieldName = QStringLiteral("PLACA"),
         .caption = QStringLiteral("Placa"),
         .band = kDe,
         .width = 80,
         .editMask = ParametrosEPTA::mascaraPlaca,
         .incompleteText = ParametrosEPTA::placaIncompleta,
         .onValidate = [&p](ui::CellValidation& v) { p.placaValidate(v); }},
        {.fieldName = QStringLiteral("CODIGO_MATERIAL"),
         .caption = QStringLiteral("Material"),
         .band = kDe,
         .width = 65,
         .button = true,
         .onValidate = [&p](ui::CellValidation& v) { p.materialValidate(v); }},
        {.fieldName = QStringLiteral("NOME"),
         .caption = QStringLiteral("Descrição"),
         .band = kDe,
         .readOnly = true,
         .width = 150,
         .fitContents = true},
        {.fieldName = QStringLiteral("CODIGO_EQUIPAMENTO"),
         .caption = QStringLiteral("Veículo"),
         .band = kDe,
         .readOnly = true,
         .width = 55},
        {.fieldName = QStringLiteral("CAPACIDADE_TANQUE_LITROS"),
         .caption = QStringLiteral("Capacidade Tanque (L)"),
         .band = kDe,
         .width = 85},
        {.fieldName = QStringLiteral("CODIGO_OBJETO_CUSTO_VEICULO"),
         .caption = QStringLiteral("Obj. Custo"),
         .band = kDe,
         .readOnly = true,
         .width = 65},
        {.fieldName = QStringLiteral("DESC_OBJETO_CUSTO_VEICULO"),
         .caption = QStringLiteral("Descrição"),
         .band = kDe,
         .readOnly = true,
         .width = 150,
         .fitContents = true},
        {.fieldName = QStringLiteral("CONTA_CONTABIL"),
         .caption = QStringLiteral("Conta Contábil"),
         .band = kPara,
         .width = 95,
         .button = true,
         .onValidate = [&p](ui::CellValidation& v) { p.contaContabilValidate(v); }},
        {.fieldName = QStringLiteral("DESCRICAO_CONTA_CONTABIL"),
         .caption = QStringLiteral("Descrição"),
         .band = kPara,
         .readOnly = true,
         .width = 190,
         .fitContents = true},
        {.fieldName = QStringLiteral("PLACA_PARA"),
         .caption = QStringLiteral("Placa"),
         .band = kPara,
         .width = 80,
         .editMask = ParametrosEPTA::mascaraPlaca,
         .incompleteText = ParametrosEPTA::placaIncompleta,
         .onValidate = [&p](ui::CellValidation& v) { p.placaParaValidate(v); }},
        {.fieldName = QStringLiteral("CODIGO_EQUIPAMENTO_PARA"),
         .caption = QStringLiteral("Veículo"),
         .band = kPara,
         .width = 55},
        {.fieldName = QStringLiteral("CODIGO_OBJETO_CUSTO"),
         .caption = QStringLiteral("Obj. Custo"),
         .band = kPara,
         .width = 80,
         .button = true,
         .onValidate = [&p](ui::CellValidation& v) { p.objetoCustoValidate(v); }},
        {.fieldName = QStringLiteral("DESC_OBJETO_CUSTO"),
         .caption = QStringLiteral("Descrição"),
         .band = kPara,
         .readOnly = true,
         .width = 150,
         .fitContents = true},
    };
}

}   // namespace

// The data sets come in dados and the data sources as references; the tab owns neither and keeps
// only pointers to them in m_fontes. The order of the body matters: data sets prepared and
// attached first, controls bound to the sources next, the state shown last.
TabParametrosEPTA::TabParametrosEPTA(DadosParametros dados, db::DataSource& dsParametros,
                                     db::DataSource& dsDeParaProdutos, db::DataSource& dsParametroPlaca,
                                     QWidget* parent)
    : QWidget(parent),
      m_parametros(dados)
{
    setObjectName(QStringLiteral("tabParametrosEPTA"));
    // Done before the sources receive the data sets, so that the controls bound below meet data
    // sets that are already prepared.
    ParametrosEPTA::prepararDataSets(dados);
    dsParametros.setDataSet(&dados.parametros);
    dsDeParaProdutos.setDataSet(&dados.deParaProdutos);
    dsParametroPlaca.setDataSet(&dados.parametroPlaca);
    // Remembers which data set each source was given. The destructor compares the two to learn
    // whether the data sets are still there; the source is a QPointer and becomes null by itself
    // when the source is deleted.
    m_fontes = {{&dsParametros, &dados.parametros},
                {&dsDeParaProdutos, &dados.deParaProdutos},
                {&dsParametroPlaca, &dados.parametroPlaca}};

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Creates Panel2, so it has to run before the layout takes that panel in.
    criarParametros(dsParametros);
    layout->addWidget(Panel2);

    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    // The two pages must exist before criarDePara and criarPlacas run, since these install their
    // layouts on them.
    tabDeParaProdutos = new QWidget(PageControl2);
    tabDeParaProdutos->setObjectName(QStringLiteral("tabDeParaProdutos"));
    tabPlacas = new QWidget(PageControl2);
    tabPlacas->setObjectName(QStringLiteral("tabPlacas"));
    PageControl2->addTab(tabDeParaProdutos, QStringLiteral("De Para (Produtos)"));
    PageControl2->addTab(tabPlacas, QStringLiteral("Placas"));
    criarDePara(dsDeParaProdutos);
    criarPlacas(dsParametroPlaca);
    // The stretch of 1 gives the spare height to the grids; Panel2 above keeps the height it asks
    // for.
    layout->addWidget(PageControl2, 1);

    // Subscribed only now because mostrarEstado dereferences the edits, buttons and grids made
    // above, and a notification during their creation would meet null pointers. The direct call
    // that follows shows the state the tab starts with.
    m_parametros.aoMudarEstado = [this] { mostrarEstado(); };
    mostrarEstado();
}

// Runs while the child widgets are still alive: QWidget's own destructor deletes them later, when
// m_parametros and m_fontes are already gone.
TabParametrosEPTA::~TabParametrosEPTA()
{
    // Unhooked first, so nothing done below can call back into mostrarEstado during the teardown.
    m_parametros.aoMudarEstado = nullptr;
    // A source that is gone, or that no longer holds the data set it was given, means the data
    // sets were destroyed before the tab, and m_parametros is told so. The stored data set pointer
    // is only compared here, never dereferenced, as it may point to a destroyed object. With more
    // than one such source the call is repeated.
    for (const auto& [fonte, dataSet] : m_fontes) {
        if (!fonte || fonte->dataSet() != dataSet)
            m_parametros.dataSetsDestruidos();
    }
    // The data sources outlive the tab: the controls let go of them first.
    cxGridDeParaProdutos->setDataSource(nullptr);
    cxGridPlacas->setDataSource(nullptr);
    for (ui::FieldLink* link :
         {&edtTipoMovimentacaoREQ->dataLink(), &txtTipoMovimentacaoREQ->dataLink(), &edtCaminhoArquivo->dataLink()})
        link->setDataSource(nullptr);
    // The limit edits are made in a loop and have no member of their own, so this list is the way
    // to reach them.
    for (ui::DbEdit* edit : std::as_const(edtLimites))
        edit->dataLink().setDataSource(nullptr);
}

// Fills the upper panel: row 0 has the movement type, row 1 the folder and row 2 the group of
// warning limits. The edits made here are bound to the single source dsParametros, and
// mostrarEstado later switches them together between reading and editing.
void TabParametrosEPTA::criarParametros(db::DataSource& dsParametros)
{
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(Panel2);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);

    edtTipoMovimentacaoREQ = new ui::DbEdit(Panel2);
    edtTipoMovimentacaoREQ->setObjectName(QStringLiteral("edtTipoMovimentacaoREQ"));
    edtTipoMovimentacaoREQ->setFixedWidth(80);
    edtTipoMovimentacaoREQ->dataLink().bind(&dsParametros, QStringLiteral("CODIGO_TIPO_MOVIMENTACAO_REQ"));
    // The exit goes through the data link's handler, which lets edtTipoMovimentacaoREQExit judge
    // the typed code and bring the focus back when it is refused.
    edtTipoMovimentacaoREQ->dataLink().setOnExit([this](QObject*) { edtTipoMovimentacaoREQExit(); });

    btnTipoMovimentacaoREQ = new QToolButton(Panel2);
    btnTipoMovimentacaoREQ->setObjectName(QStringLiteral("btnTipoMovimentacaoREQ"));
    btnTipoMovimentacaoREQ->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnTipoMovimentacaoREQ->setAutoRaise(true);
    // The button never takes the focus, neither by click nor by Tab, so pressing it does not by
    // itself leave the edit and set off the exit check before the lookup opens.
    btnTipoMovimentacaoREQ->setFocusPolicy(Qt::NoFocus);
    ui::EventGuard::connect(btnTipoMovimentacaoREQ, &QAbstractButton::clicked, this,
                            [this] { btnTipoMovimentacaoREQClick(); });

    txtTipoMovimentacaoREQ = new ui::DbText(Panel2);
    txtTipoMovimentacaoREQ->setObjectName(QStringLiteral("txtTipoMovimentacaoREQ"));
    txtTipoMovimentacaoREQ->setNavyBold(true);
    txtTipoMovimentacaoREQ->dataLink().bind(&dsParametros, QStringLiteral("DESCRICAO_TIPO_MOVIMENTACAO"));

    edtCaminhoArquivo = new ui::DbEdit(Panel2);
    edtCaminhoArquivo->setObjectName(QStringLiteral("edtCaminhoArquivo"));
    edtCaminhoArquivo->dataLink().bind(&dsParametros, QStringLiteral("CAMINHO_ARQUIVO_EPTA"));

    // legendaEditar is just the starting caption; mostrarEstado replaces it with the state's
    // legendaGravar, so the same button serves to start editing and to save.
    btnGravarConfiguracao = new ui::ToolbarButton(QStringLiteral("btnGravarConfiguracao"),
                                                  ParametrosEPTA::legendaEditar,
                                                  QStringLiteral("Gravar Alterações nas Configurações"),
                                                  style()->standardIcon(QStyle::SP_DialogSaveButton), Panel2);
    ui::EventGuard::connect(btnGravarConfiguracao, &QAbstractButton::clicked, this,
                            [this] { btnGravarConfiguracaoClick(); });

    auto* tipo = new QHBoxLayout;
    tipo->setSpacing(2);
    tipo->addWidget(edtTipoMovimentacaoREQ);
    tipo->addWidget(btnTipoMovimentacaoREQ);
    tipo->addSpacing(6);
    tipo->addWidget(txtTipoMovimentacaoREQ, 1);
    grid->addWidget(rotulo(QStringLiteral("Tipo Movimentação"), Panel2), 0, 0);
    grid->addLayout(tipo, 0, 1);
    grid->addWidget(rotulo(QStringLiteral("Caminho Arquivo"), Panel2), 1, 0);
    grid->addWidget(edtCaminhoArquivo, 1, 1);
    // Column 2, spanning rows 0 and 1, so the button stands centred beside both fields.
    grid->addWidget(btnGravarConfiguracao, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);

    grpAlertas = new QGroupBox(QStringLiteral("Alertas"), Panel2);
    grpAlertas->setObjectName(QStringLiteral("grpAlertas"));
    grpAlertas->setToolTip(
        QStringLiteral("Limites dos alertas dos abastecimentos; um limite vazio desliga a verificação."));
    // The limits in rows of five, each caption before its field.
    auto* alertas = new QGridLayout(grpAlertas);
    alertas->setContentsMargins(6, 2, 6, 4);
    alertas->setHorizontalSpacing(6);
    constexpr int porLinha = 5;
    int n = 0;
    // The fields come from limitesAlerta(), so a limit added there gets its caption, edit and
    // binding here without further code. The column name also gives the edit's object name.
    for (const ParametrosEPTA::LimiteAlerta& l : ParametrosEPTA::limitesAlerta()) {
        auto* edit = new ui::DbEdit(grpAlertas);
        edit->setObjectName(QStringLiteral("edt") + QString::fromLatin1(l.campo));
        edit->setFixedWidth(70);
        edit->dataLink().bind(&dsParametros, QString::fromLatin1(l.campo));
        // Each limit takes two grid columns, caption then field. With five to a row, n = 7 falls
        // in row 7 / 5 = 1, its caption in column 2 * (7 % 5) = 4 and its edit in column 5.
        alertas->addWidget(rotulo(QString::fromUtf8(l.nome), grpAlertas), n / porLinha, 2 * (n % porLinha));
        alertas->addWidget(edit, n / porLinha, 2 * (n % porLinha) + 1);
        // mostrarEstado and the destructor both go through this list; an edit left out of it would
        // miss the read-only state and stay linked to the data source.
        edtLimites << edit;
        ++n;
    }
    // The five pairs fill columns 0 to 9; the empty column 10 takes the spare width and keeps the
    // fields together on the left.
    alertas->setColumnStretch(2 * porLinha, 1);
    grid->addWidget(grpAlertas, 2, 0, 1, 3);
    // Column 1, with the fields, grows with the window, while column 2 keeps at least 90 pixels
    // for the button.
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 90);
}

// Builds the product mapping grid on its page. The bands are numbered by their place in setBands:
// 0 is "De", 1 is "Para".
void TabParametrosEPTA::criarDePara(db::DataSource& dsDeParaProdutos)
{
    auto* layout = new QVBoxLayout(tabDeParaProdutos);
    layout->setContentsMargins(2, 2, 2, 2);
    cxGridDeParaProdutos = new ui::DataGrid(tabDeParaProdutos);
    cxGridDeParaProdutos->setObjectName(QStringLiteral("cxGridDeParaProdutos"));
    cxGridDeParaProdutos->setBands({QStringLiteral("De"), QStringLiteral("Para")});
    // CODIGO_MATERIAL_PARA is the one column that takes input, typed and checked by onValidate or
    // picked through its button; the others are read-only and the id is hidden as well.
    cxGridDeParaProdutos->setColumns({
        {.fieldName = QStringLiteral("ID_MATERIAL_DE_PARA_EPTA"), .band = 0, .readOnly = true, .visible = false},
        {.fieldName = QStringLiteral("CODIGO_MATERIAL_DE"),
         .caption = QStringLiteral("Código"),
         .band = 0,
         .readOnly = true,
         .width = 90},
        {.fieldName = QStringLiteral("DESCRICAO_MATERIAL_DE"),
         .caption = QStringLiteral("Descrição"),
         .band = 0,
         .readOnly = true,
         .width = 300},
        {.fieldName = QStringLiteral("CODIGO_MATERIAL_PARA"),
         .caption = QStringLiteral("Código"),
         .band = 1,
         .width = 90,
         .button = true,
         .onValidate = [this](ui::CellValidation& v) { m_parametros.deParaMaterialParaValidate(v); }},
        {.fieldName = QStringLiteral("DESCRICAO_MATERIAL_PARA"),
         .caption = QStringLiteral("Descrição"),
         .band = 1,
         .readOnly = true,
         .width = 300},
    });
    cxGridDeParaProdutos->setGridStyle(QStringLiteral("Default2"));
    cxGridDeParaProdutos->setColumnAutoWidth(true);
    cxGridDeParaProdutos->setDataSource(&dsDeParaProdutos);
    ui::EventGuard::connect(cxGridDeParaProdutos, &ui::DataGrid::buttonClicked, this,
                            [this](int column) { cxGridDeParaProdutosButtonClick(column); });
    layout->addWidget(cxGridDeParaProdutos);
}

// Puts the plate grid and, to its right, a narrow column of buttons on the "Placas" page. The
// buttons call m_parametros directly, with no handler of the tab in between.
void TabParametrosEPTA::criarPlacas(db::DataSource& dsParametroPlaca)
{
    auto* layout = new QHBoxLayout(tabPlacas);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    cxGridPlacas = new ui::DataGrid(tabPlacas);
    cxGridPlacas->setObjectName(QStringLiteral("cxGridPlacas"));
    cxGridPlacas->setBands({QStringLiteral("De Veículo"), QStringLiteral("Para Veículo")});
    // The lambdas below capture p by reference and therefore refer to m_parametros itself, not to
    // this local name, so they stay valid after the method returns.
    ParametrosEPTA& p = m_parametros;
    cxGridPlacas->setColumns(colunasPlacas(p));
    cxGridPlacas->setGridStyle(QStringLiteral("Default2"));
    cxGridPlacas->setColumnAutoWidth(true);
    cxGridPlacas->setDataSource(&dsParametroPlaca);
    ui::EventGuard::connect(cxGridPlacas, &ui::DataGrid::buttonClicked, this,
                            [this](int column) { cxGridPlacasButtonClick(column); });
    layout->addWidget(cxGridPlacas, 1);

    Panel3 = new QFrame(tabPlacas);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* botoes = new QVBoxLayout(Panel3);
    botoes->setContentsMargins(2, 2, 2, 2);
    // Glyph-only buttons, larger than the toolbars' ones.
    const QList<ui::ToolbarButton*> placas = montarPainel(
        *this, Panel3, botoes, -1,
        {
            {&btnIncluirPlaca, "btnIncluirPlaca", QString(), QStringLiteral("Incluir Placa"), QStyle::SP_FileIcon,
             [&p] { p.btnIncluirPlacaClick(); }},
            {&btnAlterarPlaca, "btnAlterarPlaca", QString(), QStringLiteral("Altera Placa"),
             QStyle::SP_FileDialogDetailedView, [&p] { p.btnAlterarPlacaClick(); }},
            {&btnExcluirPlaca, "btnExcluirPlaca", QString(), QStringLiteral("Excluir Placa"), QStyle::SP_TrashIcon,
             [&p] { p.btnExcluirPlacaClick(); }},
        });
    for (ui::ToolbarButton* b : placas) {
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(34, 34);
    }
    // The stretch after the last button pushes the three to the top of the panel.
    botoes->addStretch();
    layout->addWidget(Panel3);
}

// The one place where the state of m_parametros becomes visible. It sets everything anew from
// estado() on each call, so it can run at any time once the controls exist and does not depend on
// what was shown before.
void TabParametrosEPTA::mostrarEstado()
{
    const EstadoParametros& e = m_parametros.estado();
    // corEdicao is a palette role, turned into a colour through the application's palette. The
    // edits' own palettes are no source for it, because their Base is overwritten below.
    const QColor fundo = QApplication::palette().color(e.corEdicao);
    QList<ui::DbEdit*> edits{edtTipoMovimentacaoREQ, edtCaminhoArquivo};
    // The limits follow the same rule as the movement type and the folder: read-only unless the
    // state is in edicao.
    edits << edtLimites;
    for (ui::DbEdit* edit : std::as_const(edits)) {
        edit->setReadOnly(!e.edicao);
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, fundo);
        edit->setPalette(p);
    }
    // The lookup follows edicao, like the edit it fills, while the buttons and grids below follow
    // alteravel.
    btnTipoMovimentacaoREQ->setEnabled(e.edicao);
    btnGravarConfiguracao->setText(e.legendaGravar);
    btnGravarConfiguracao->setEnabled(e.alteravel);
    btnIncluirPlaca->setEnabled(e.alteravel);
    // Changing and deleting also need e.placas, inserting does not: with alteravel true and placas
    // false only btnIncluirPlaca is enabled of the three.
    btnAlterarPlaca->setEnabled(e.placas && e.alteravel);
    btnExcluirPlaca->setEnabled(e.placas && e.alteravel);
    cxGridDeParaProdutos->setReadOnly(!e.alteravel);
    cxGridPlacas->setReadOnly(!e.alteravel);
}

void TabParametrosEPTA::btnGravarConfiguracaoClick()
{
    m_parametros.btnGravarConfiguracaoClick();
}

void TabParametrosEPTA::btnTipoMovimentacaoREQClick()
{
    // The method is public and can be called without a click, so the disabled state is checked
    // here too; otherwise the lookup would open outside editing.
    if (!btnTipoMovimentacaoREQ->isEnabled())
        return;
    // The focus goes to the edit before the lookup starts, since the button itself takes none and
    // it could still be in another control.
    edtTipoMovimentacaoREQ->setFocus();
    m_parametros.btnTipoMovimentacaoREQClick();
}

void TabParametrosEPTA::edtTipoMovimentacaoREQExit()
{
    // A refused code sends the user back to the edit. The focus is still moving at this moment, so
    // a direct setFocus could be undone by the widget about to receive it; the zero timer waits
    // until the event loop has finished the move. With the edit as context object, the call is
    // dropped if the edit is deleted first.
    if (!m_parametros.edtTipoMovimentacaoREQExit())
        QTimer::singleShot(0, edtTipoMovimentacaoREQ, [edit = edtTipoMovimentacaoREQ] { edit->setFocus(); });
}

void TabParametrosEPTA::PageControl1Change()
{
    PageControl2->setCurrentWidget(tabDeParaProdutos);
}

void TabParametrosEPTA::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. They are left out so that the user returns to the inner tab that was open; only a
    // show made by the program goes back to the first one.
    QWidget::showEvent(event);
    if (!event->spontaneous())
        PageControl1Change();
}

void TabParametrosEPTA::cxGridDeParaProdutosButtonClick(int column)
{
    // Compared by field name, so columns can be moved in criarDePara without touching this method.
    if (cxGridDeParaProdutos->columns().at(column).fieldName == QLatin1String("CODIGO_MATERIAL_PARA"))
        m_parametros.deParaMaterialParaButtonClick();
}

void TabParametrosEPTA::cxGridPlacasButtonClick(int column)
{
    // Maps the clicked column to its lookup; a column without a branch here does nothing.
    const QString& campo = cxGridPlacas->columns().at(column).fieldName;
    if (campo == QLatin1String("CODIGO_MATERIAL"))
        m_parametros.materialButtonClick();
    else if (campo == QLatin1String("CONTA_CONTABIL"))
        m_parametros.contaContabilButtonClick();
    else if (campo == QLatin1String("CODIGO_OBJETO_CUSTO"))
        m_parametros.objetoCustoButtonClick();
}

}   // namespace vorta::epta
