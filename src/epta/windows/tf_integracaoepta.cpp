/*
 * Runs the console that lists a company's fuel imports and starts the work on them. The filter
 * panel's company, dates and situation ticks feed B_LocalizaClick, which fills MainTable; the
 * grid, the detail window and the export work on that same table. Adding, altering and the two
 * runs over the period are followed by another B_LocalizaClick, so that the list shows their
 * result. FormShow has to fill the company box before the first search. On the way out FormDestroy
 * ends the detail window and detaches the widgets before the data sets go.
 */
#include "tf_integracaoepta.h"

#include "epta/core/cabecalhoepta.h"
#include "epta/core/integracaosql.h"
#include "epta/core/sessaoimportacao.h"
#include "epta/core/consumoveiculo.h"
#include "dialogoexportacao.h"
#include "painelbotoes.h"
#include "painelperiodo.h"
#include "epta/core/exportacaoimportacao.h"
#include "epta/core/gradesepta.h"
#include "tabparametrosepta.h"
#include "tf_alertasperiodo.h"
#include "tf_consumoveiculo.h"
#include "tf_integracaoeptadetalhe.h"

#include "forms/tf_pesquisaglobal.h"
#include "frame/routines.h"
#include "frame/tdatamodule_library.h"
#include "platform/db/field.h"
#include "platform/ui/abort.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dbdateedit.h"
#include "platform/ui/dblookupcombobox.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/textwindow.h"
#include "platform/ui/toolbarbutton.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vorta::epta {

QStringList TF_IntegracaoEPTA::listStatement()
{
    return sql::importacoes();
}

TF_IntegracaoEPTA::TF_IntegracaoEPTA(QWidget* parent) : forms::TF_EntryGrid5(parent)
{
    setObjectName(QStringLiteral("F_IntegracaoEPTA"));
    setWindowTitle(QStringLiteral("Integração EPTA-ZNT"));
    // The console offers its own add, alter and delete buttons; the base's stay for their shortcuts.
    B_Novo->setVisible(false);
    B_Altera->setVisible(false);
    B_Exclui->setVisible(false);
    Template_Separator2->setVisible(false);
    B_Filtro->setVisible(false);
    B_Print->setVisible(false);
    prepararImportacoes(MainTable, UPD_MainTable);
    MainTable.afterInsert = [this](db::Query&) { MainTableAfterInsert(); };
    montarAcoes();

    qryEmpresa.setSql(sql::empresas());
    dsEmpresa.setDataSet(&qryEmpresa);

    auto* layout = new QVBoxLayout(m_client);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(montarFiltro());
    PageControl1 = new QTabWidget(m_client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    PageControl1->addTab(montarAbaImportacoes(), QStringLiteral("Importações"));
    PageControl1->addTab(montarAbaParametros(), QStringLiteral("Parâmetros"));

    ui::EventGuard::connect(cxGridImportacoes, &QAbstractItemView::doubleClicked, this,
                            [this] { cxGridImportacoesDBBandedTableView1DblClick(); });
    ui::EventGuard::connect(cxGridImportacoes, &ui::DataGrid::buttonClicked, this,
                            [this] { cxGridImportacoesDBBandedTableView1NOME_ARQUIVOPropertiesButtonClick(); });
    // Connected once both tabs are in place, so the currentChanged that Qt sends when the first
    // tab is added reaches no handler.
    ui::EventGuard::connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

    // Comes last, since the detail window is given the console itself. Holding it also tells
    // FormDestroy that there is something to take down.
    m_detalhe = std::make_unique<TF_IntegracaoEPTADetalhe>(*this);
    resize(1100, 650);
}

void TF_IntegracaoEPTA::montarAcoes()
{
    // The console's own actions, in the toolbar after "Localiza": after a mapping fix, the pending
    // imports of the company and period validated again; after a limit changed, the warnings of their
    // pending and imported imports worked out again; the consumption of each vehicle of the company
    // and period, from their processed fuellings; the warnings of the company's fuellings over a
    // period, for the weekly review; the list as shown, to a spreadsheet.
    QWidget* barra = B_Localiza->parentWidget();
    auto* layoutBarra = qobject_cast<QBoxLayout*>(barra->layout());
    // indexOf(B_Localiza) + 1 puts the buttons right after that one. The letters after the
    // ampersands are the buttons' Alt keys, V, R, O, D and E, so a new entry needs another letter;
    // Ctrl+K, Ctrl+L and Ctrl+E are taken too.
    montarPainel(
        *this, barra, layoutBarra, layoutBarra ? layoutBarra->indexOf(B_Localiza) + 1 : -1,
        {
            {&B_ValidarPendentes, "B_ValidarPendentes", QStringLiteral("&Validar Pendentes"),
             QStringLiteral("Valida de novo as importações pendentes da empresa no período"), QStyle::SP_BrowserReload,
             [this] { B_ValidarPendentesClick(); }},
            {&B_RecalcularAlertas, "B_RecalcularAlertas", QStringLiteral("&Recalcular Alertas"),
             QStringLiteral("Recalcula os alertas das importações pendentes e importadas da empresa no período"),
             QStyle::SP_BrowserReload, [this] { B_RecalcularAlertasClick(); }},
            {&B_ConsumoVeiculo, "B_ConsumoVeiculo", QStringLiteral("C&onsumo por Veículo"),
             QStringLiteral("Consumo de combustível por veículo da empresa no período (Ctrl+K)"),
             QStyle::SP_FileDialogInfoView, [this] { B_ConsumoVeiculoClick(); }, "ConsumoVeiculo1",
             QKeySequence(Qt::CTRL | Qt::Key_K)},
            {&B_AlertasPeriodo, "B_AlertasPeriodo", QStringLiteral("Alertas do Perío&do"),
             QStringLiteral("Alertas dos abastecimentos da empresa num período, por tipo, placa, frentista, "
                            "motorista e posto (Ctrl+L)"),
             QStyle::SP_MessageBoxWarning, [this] { B_AlertasPeriodoClick(); }, "AlertasPeriodo1",
             QKeySequence(Qt::CTRL | Qt::Key_L)},
            {&B_Exportar, "B_Exportar", QStringLiteral("&Exportar"),
             QStringLiteral("Exportar a lista de importações para o Excel (.xlsx) ou CSV (Ctrl+E)"),
             QStyle::SP_DialogSaveButton, [this] { B_ExportarClick(); }, "Exportar1",
             QKeySequence(Qt::CTRL | Qt::Key_E)},
        },
        PopupMenu1);
}

QWidget* TF_IntegracaoEPTA::montarFiltro()
{
    // Company, period and situations.
    Panel1 = new QWidget(m_client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* filtro = new QHBoxLayout(Panel1);
    filtro->setContentsMargins(4, 4, 4, 4);
    filtro->addWidget(new QLabel(QStringLiteral("Empresa"), Panel1));
    cmbEmpresa = new ui::DbLookupComboBox(Panel1);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    // CODIGO_EMPRESA is the key that empresaEscolhida reads; EMPRESA is the text shown, which the
    // consumption and warnings windows take for their heading. The rows come only with FormShow.
    cmbEmpresa->setListSource(&dsEmpresa, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("EMPRESA"));
    cmbEmpresa->setMinimumWidth(280);
    filtro->addWidget(cmbEmpresa);
    filtro->addSpacing(12);
    const CaixasPeriodo periodo = montarPeriodo(Panel1, filtro);
    edtDataInicial = periodo.de;
    edtDataFinal = periodo.ate;
    filtro->addSpacing(12);
    filtro->addWidget(new QLabel(QStringLiteral("Situação"), Panel1));
    auto caixa = [this, filtro](const char* name, const char* caption, bool ticked) {
        auto* c = new QCheckBox(QString::fromUtf8(caption), Panel1);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(ticked);
        filtro->addWidget(c);
        return c;
    };
    // Cancelled imports are left out at first. A new situation needs its place in the ticks
    // B_LocalizaClick passes, which go by position, and in the pairs of abrirImportacaoNaLinha
    // too.
    ckbPendentes = caixa("ckbPendentes", "Pendentes", true);
    ckbImportados = caixa("ckbImportados", "Importados", true);
    ckbProcessados = caixa("ckbProcessados", "Processados", true);
    ckbCancelados = caixa("ckbCancelados", "Cancelados", false);
    filtro->addStretch();
    return Panel1;
}

QWidget* TF_IntegracaoEPTA::montarAbaImportacoes()
{
    // The list and its three buttons.
    tabImportacoes = new QWidget;
    tabImportacoes->setObjectName(QStringLiteral("tabImportacoes"));
    auto* importacoes = new QHBoxLayout(tabImportacoes);
    importacoes->setContentsMargins(2, 2, 2, 2);
    cxGridImportacoes = new ui::DataGrid(tabImportacoes);
    cxGridImportacoes->setObjectName(QStringLiteral("cxGridImportacoes"));
    const GradeEPTA grade = gradeImportacoes();
    cxGridImportacoes->setBands(grade.bandas);
    cxGridImportacoes->setColumns(grade.colunas);
    cxGridImportacoes->setGridStyle(QStringLiteral("Default2"));
    cxGridImportacoes->setReadOnly(true);
    cxGridImportacoes->setColumnAutoWidth(true);
    cxGridImportacoes->setDataSource(&DS_MainTable);
    importacoes->addWidget(cxGridImportacoes, 1);
    pnlPedido = new QWidget(tabImportacoes);
    pnlPedido->setObjectName(QStringLiteral("pnlPedido"));
    auto* botoes = new QVBoxLayout(pnlPedido);
    botoes->setContentsMargins(2, 0, 2, 0);
    // -1 adds the buttons at the end of the column; the stretch added afterwards keeps them at the
    // top.
    montarPainel(*this, pnlPedido, botoes, -1,
                 {
                     {&B_Adiciona, "B_Adiciona", QString(), QStringLiteral("Inclui Importação EPTA-ZNT"),
                      QStyle::SP_FileDialogNewFolder, [this] { B_AdicionaClick(); }},
                     {&B_Alterar, "B_Alterar", QString(), QStringLiteral("Altera Importação EPTA-ZNT"),
                      QStyle::SP_FileDialogDetailedView, [this] { B_AlteraClick(); }},
                     {&B_Excluir, "B_Excluir", QString(), QStringLiteral("Exclui Importação EPTA-ZNT"),
                      QStyle::SP_TrashIcon, [this] { B_ExcluiClick(); }},
                 });
    botoes->addStretch();
    importacoes->addWidget(pnlPedido);
    return tabImportacoes;
}

QWidget* TF_IntegracaoEPTA::montarAbaParametros()
{
    // The parameters and mappings, on the console's data sets.
    tabParametros = new QWidget;
    tabParametros->setObjectName(QStringLiteral("tabParametros"));
    m_parametros = new TabParametrosEPTA(
        {qryParametros, updParametros, qryDeParaProdutos, updDeParaProdutos, qryParametroPlaca, updParametroPlaca},
        dsParametros, dsDeParaProdutos, dsParametroPlaca, tabParametros);
    auto* parametros = new QVBoxLayout(tabParametros);
    parametros->setContentsMargins(0, 0, 0, 0);
    parametros->addWidget(m_parametros);
    m_parametros->parametros().pesquisar = [this](const QString& statement, int resultado, int campo, int operador) {
        return pesquisaGlobal().Open(statement, resultado, campo, operador, forms::pgWordSearch, QString());
    };
    return tabParametros;
}

// Repeats FormDestroy in case the form is deleted without it; when it already ran, the second call
// stops at the missing detail window.
TF_IntegracaoEPTA::~TF_IntegracaoEPTA()
{
    FormDestroy();
}

void TF_IntegracaoEPTA::FormDestroy()
{
    // Stands before the test below, so the copies are removed on each call. The test takes a
    // missing m_detalhe to mean that the rest was already done.
    removerCopiasTemporarias();
    if (!m_detalhe)
        return;
    forms::TF_EntryGrid5::FormDestroy();
    // The detail window was given a reference to the console, so it goes while the console is
    // still whole.
    m_detalhe.reset();
    // The grid and the combo are child widgets, deleted only in QWidget's destructor, after the
    // data sources they point to. Detached here, they no longer refer to them by then.
    cxGridImportacoes->setDataSource(nullptr);
    cmbEmpresa->setListSource(nullptr, QString(), QString());
}

void TF_IntegracaoEPTA::FormShow()
{
    forms::TF_EntryGrid5::FormShow();
    // Closed and opened again, so that each show reads the companies afresh; the rows must be
    // there before the current company can be set as the key.
    qryEmpresa.close();
    qryEmpresa.open();
    cmbEmpresa->setKeyValue(frame::EmpresaAtual());
    const QDate hoje = frame::DataHoraServidor().date();
    edtDataInicial->setValue(hoje);
    edtDataFinal->setValue(hoje);
    B_LocalizaClick();
    PageControl1->setCurrentWidget(tabImportacoes);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// With no company chosen the key is no number, and the exception stops the caller before its run,
// search or window starts.
double TF_IntegracaoEPTA::empresaEscolhida() const
{
    bool numero = false;
    const double codigo = cmbEmpresa->keyValue().toDouble(&numero);
    if (!numero)
        throw std::runtime_error("'' não é um valor numérico válido");
    return codigo;
}

void TF_IntegracaoEPTA::B_LocalizaClick()
{
    forms::TF_EntryGrid5::B_LocalizaClick();
    // A server shows and writes only the rows of the session's company: the company chosen becomes it,
    // and one the login may not use is refused there with the reason.
    const double empresa = empresaEscolhida();
    // Comes before the list is opened, since the rows shown depend on the session's company;
    // skipped when it is already the one chosen.
    if (frame::EmpresaAtual().toDouble() != empresa)
        frame::TDataModule_Library::SetEmpresa(empresa);
    abrirImportacoes(MainTable, empresa, edtDataInicial->value(), edtDataFinal->value(),
                     {ckbPendentes->isChecked(), ckbImportados->isChecked(), ckbProcessados->isChecked(),
                      ckbCancelados->isChecked()});
    // Unsaved parameter changes go with the reload.
    m_parametros->parametros().abrir();
}

namespace {

/// The runs' own logs belong to the detail window; the console tells only their result.
struct SemLog : ProgressoImportacao {
    // The runs need a ProgressoImportacao to report to; these empty bodies drop the log and the
    // bar, and the counts returned are enough for the message.
    void limparProgresso() override { }
    void adicionarProgresso(const QString&, const QColor&) override { }
    void iniciarBarra(int) override { }
    void avancarBarra() override { }
};

}   // namespace

void TF_IntegracaoEPTA::B_ValidarPendentesClick()
{
    SemLog semLog;
    // Passes the company and the dates only, so pending imports are validated even when their
    // situation is unticked in the filter.
    const ResultadoPendentes r = validarPendentes(semLog, empresaEscolhida(), edtDataInicial->value(),
                                                  edtDataFinal->value());
    B_LocalizaClick();
    ui::DialogService::instance().information(
        r.pendentes == 0 ? QStringLiteral("Não há importações pendentes da empresa no período.")
                         : QStringLiteral("Importações pendentes validadas: %1. Passaram a Importado: %2.")
                               .arg(r.pendentes)
                               .arg(r.validadas));
}

// Like B_ValidarPendentesClick it runs over the period of the boxes, whatever the ticks, but it
// reports two different things: the imports gone through and, in them, the fuellings with
// warnings.
void TF_IntegracaoEPTA::B_RecalcularAlertasClick()
{
    SemLog semLog;
    const ResultadoAlertas r = recalcularAlertas(semLog, empresaEscolhida(), edtDataInicial->value(),
                                                 edtDataFinal->value());
    B_LocalizaClick();
    ui::DialogService::instance().information(
        r.importacoes == 0
            ? QStringLiteral("Não há importações pendentes ou importadas da empresa no período.")
            : QStringLiteral("Alertas recalculados em %1 importação(ões): %2 abastecimento(s) com alertas.")
                  .arg(r.importacoes)
                  .arg(r.linhasComAlertas));
}

// Calls only the base's B_LocalizaClick, by its qualified name: what is typed in a focused box is
// taken over, but the list is not loaded again.
void TF_IntegracaoEPTA::B_ConsumoVeiculoClick()
{
    // For the chosen company; the window has its own period of fuelling dates.
    forms::TF_EntryGrid5::B_LocalizaClick();
    TF_ConsumoVeiculo consumo(empresaEscolhida(), cmbEmpresa->currentText(), this);
    consumo.exec();
}

void TF_IntegracaoEPTA::B_AlertasPeriodoClick()
{
    forms::TF_EntryGrid5::B_LocalizaClick();
    TF_AlertasPeriodo alertas(empresaEscolhida(), cmbEmpresa->currentText(), this);
    // Lets a double-click in the warnings window open the detail window from here, while exec
    // still runs; the console outlives the window that holds the callback.
    alertas.abrirLinha = [this](double id, double idItem) { abrirImportacaoNaLinha(id, idItem); };
    alertas.exec();
}

// Opens the detail window of an import at one of its lines. It looks in the list as it stands, and
// only if the import is not there changes the filter and searches again, so a hit leaves the
// filter alone.
void TF_IntegracaoEPTA::abrirImportacaoNaLinha(double id, double idItem)
{
    const QString chave = QStringLiteral("ID_IMPORTACAO_DADOS_EPTA");
    if (!MainTable.active() || !MainTable.locate(chave, id)) {
        // Outside the list's period or situations: the list shows the import's day in its situation.
        const std::optional<CabecalhoImportacao> cabecalho = lerCabecalho(id);
        // Format f with 0 decimals keeps a long id readable: 1234567 would otherwise come out as
        // 1.23457e+06.
        const QString naoEncontrada = QStringLiteral("Importação %1 não encontrada.").arg(id, 0, 'f', 0);
        if (!cabecalho) {
            ui::DialogService::instance().warning(naoEncontrada);
            return;
        }
        edtDataInicial->setValue(cabecalho->data);
        edtDataFinal->setValue(cabecalho->data);
        const std::optional<SituacaoImportacao> situacao = situacaoDe(cabecalho->situacao);
        // Only adds the import's own tick; the others stay as the user left them. A situation not
        // recognised ticks nothing.
        for (auto [caixa, sua] : {std::pair{ckbPendentes, SituacaoImportacao::Pendente},
                                  std::pair{ckbImportados, SituacaoImportacao::Importado},
                                  std::pair{ckbProcessados, SituacaoImportacao::Processado},
                                  std::pair{ckbCancelados, SituacaoImportacao::Cancelado}})
            if (situacao == sua)
                caixa->setChecked(true);
        B_LocalizaClick();
        if (!MainTable.locate(chave, id)) {
            // Another company's (the list shows the chosen one's).
            ui::DialogService::instance().warning(naoEncontrada);
            return;
        }
    }
    // Must come before B_AlteraClick, which opens the detail window: the line has to be known by
    // then. MainTable already stands on the import, the record B_AlteraClick takes.
    m_detalhe->selecionarLinha(idItem);
    B_AlteraClick();
}

void TF_IntegracaoEPTA::B_ExportarClick()
{
    if (!MainTable.active() || MainTable.isEmpty()) {
        ui::DialogService::instance().warning(QStringLiteral("Não há importações na lista a exportar."));
        return;
    }
    // The dialog supplies the path and the format, and the callback writes the rows MainTable
    // holds, so the file follows the filter of the last search.
    exportarComDialogo(QStringLiteral("Exportar lista de importações"), QStringLiteral("Importacoes.xlsx"),
                       [this](const QString& caminho, FormatoPlanilha formato) {
                           return exportarImportacoes(MainTable, caminho, formato);
                       });
}

// Reached through MainTable.afterInsert, so a header begun in the detail window starts with the
// company chosen here.
void TF_IntegracaoEPTA::MainTableAfterInsert()
{
    preencherNovoCabecalho(MainTable, cmbEmpresa->keyValue().toDouble());
}

// The detail window gets MainTable itself to add the record to. The reload follows whether or not
// the user saved.
void TF_IntegracaoEPTA::B_AdicionaClick()
{
    m_detalhe->NovoRegistro(MainTable);
    B_LocalizaClick();
}

void TF_IntegracaoEPTA::B_AlteraClick()
{
    forms::TF_EntryGrid5::B_AlteraClick();
    if (MainTable.isEmpty())
        return;
    m_detalhe->AlteraRegistro(MainTable);
    B_LocalizaClick();
}

// Deletes an import in a fixed order: the question, then the lines, then the header. An answer
// other than yes, or lines that cannot be deleted, ends it before the header is touched.
void TF_IntegracaoEPTA::B_ExcluiClick()
{
    forms::TF_EntryGrid5::B_ExcluiClick();
    if (MainTable.isEmpty())
        return;
    auto campo = [this](const char* nome) -> db::Field& { return MainTable.fieldByName(QString::fromLatin1(nome)); };
    const QString pergunta = perguntaExclusao(campo("ID_IMPORTACAO_DADOS_EPTA").asFloat(),
                                              campo("NOME_ARQUIVO").asString(), campo("EXTENSAO_ARQUIVO").asString());
    if (ui::DialogService::instance().confirm(pergunta) != ui::mrYes)
        return;
    // The header must not go while lines remain.
    if (!m_detalhe->apagarRegistrosImportados()) {
        ui::DialogService::instance().error(
            QStringLiteral("Não foi possível excluir os itens da importação. A importação não foi excluída."));
        return;
    }
    MainTable.deleteRecord();
    try {
        // deleteRecord only queues the deletion; applyUpdates sends it to the server, and
        // commitUpdates, reached only on success, then empties the queue.
        MainTable.applyUpdates();
    } catch (...) {
        // The deletion must not stay queued for the next save of a header.
        MainTable.cancelUpdates();
        // Shows what the database really holds after the failure, and then passes the error on, so
        // the caller still learns of it.
        B_LocalizaClick();
        throw;
    }
    MainTable.commitUpdates();
}

void TF_IntegracaoEPTA::cxGridImportacoesDBBandedTableView1NOME_ARQUIVOPropertiesButtonClick()
{
    if (MainTable.isEmpty())
        return;
    const ArquivoAberto arquivo = abrirArquivoImportado(
        MainTable.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).asFloat());
    if (arquivo.caminho.isEmpty())
        return;
    if (!m_copiasTemporarias.contains(arquivo.caminho))
        m_copiasTemporarias << arquivo.caminho;
    // Without a program for the file on this workstation, its text in a window of ours.
    if (!arquivo.aberto)
        (new ui::TextWindow(QFileInfo(arquivo.caminho).fileName(), arquivo.texto, this))->show();
}

void TF_IntegracaoEPTA::removerCopiasTemporarias()
{
    for (const QString& caminho : std::as_const(m_copiasTemporarias))
        QFile::remove(caminho);
    // Emptied so that FormClose and FormDestroy can both call this.
    m_copiasTemporarias.clear();
}

void TF_IntegracaoEPTA::FormClose(bool& accept)
{
    forms::TF_EntryGrid5::FormClose(accept);
    // A refused close leaves the window in use, and a copy may still be open in another program.
    if (accept)
        removerCopiasTemporarias();
}

void TF_IntegracaoEPTA::PageControl1Change()
{
    if (PageControl1->currentWidget() == tabParametros)
        m_parametros->PageControl1Change();
}

forms::TF_PesquisaGlobal5& TF_IntegracaoEPTA::pesquisaGlobal()
{
    // The module's lookup dialog; a console living outside the plug-in keeps one of its own.
    if (forms::TF_PesquisaGlobal5* modulo = forms::TF_PesquisaGlobal5::moduleInstance())
        return *modulo;
    // Made at the first search that needs it and kept for later ones, so the reference given back
    // stays valid as long as the console does.
    if (!m_pesquisaPropria)
        m_pesquisaPropria = std::make_unique<forms::TF_PesquisaGlobal5>();
    return *m_pesquisaPropria;
}

}   // namespace vorta::epta
