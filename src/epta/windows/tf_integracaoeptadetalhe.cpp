#include "tf_integracaoeptadetalhe.h"

#include "dialogoexportacao.h"
#include "painelbotoes.h"
#include "epta/core/exportacaoimportacao.h"
#include "epta/core/gradesepta.h"
#include "epta/core/integracaosql.h"
#include "epta/core/situacaoimportacao.h"
#include "tf_integracaoepta.h"

#include "frame/tf_erro.h"
#include "platform/db/field.h"
#include "platform/ui/customdrawcell.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/datagridmodel.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/dbtext.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace vorta::epta {

const QString TF_IntegracaoEPTADetalhe::legendaProcessar = QStringLiteral("&Processar");
const QString TF_IntegracaoEPTADetalhe::legendaDesfazer = QStringLiteral("&Desfazer");

namespace {

/// Marks a run under way (the window cannot be closed meanwhile) and holds the line grid, which would
/// otherwise follow every line the run writes; when the handler ends, whichever way it ends, the grid
/// catches up, the whole log of the run is shown and the buttons are refreshed.
struct AtualizaAoSair {
    TF_IntegracaoEPTADetalhe& janela;
    bool& executando;
    AtualizaAoSair(TF_IntegracaoEPTADetalhe& j, bool& e) : janela(j), executando(e)
    {
        executando = true;
        janela.grdDetalhe->gridModel()->holdViews();
    }
    ~AtualizaAoSair()
    {
        executando = false;
        try {
            janela.grdDetalhe->gridModel()->releaseViews();
            // The run's lines are read from their first column, not where the last ones were left.
            janela.grdDetalhe->horizontalScrollBar()->setValue(0);
            janela.mostrarProgresso();
            janela.atualizarBotoes();
        } catch (...) {
            // The handler's own error is the one to show.
        }
    }
};

QLabel* rotulo(const QString& texto, QWidget* parent)
{
    auto* l = new QLabel(texto, parent);
    return l;
}

}   // namespace

TF_IntegracaoEPTADetalhe::TF_IntegracaoEPTADetalhe(TF_IntegracaoEPTA& console, QWidget* parent)
    : forms::TF_DetailGrid5(parent),
      m_console(console)
{
    setObjectName(QStringLiteral("F_IntegracaoEPTADetalhe"));
    setWindowTitle(QStringLiteral("Detalhes Integração EPTA-ZNT"));
    B_Novo->setVisible(false);
    B_Grava->setVisible(false);
    montarBotoes();
    auto* client = new QVBoxLayout(m_client);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    // The header (with the runs' log) and the lines share the height: a taller window gives the log
    // more lines too, and the user moves the divide.
    divisor = new QSplitter(Qt::Vertical, m_client);
    divisor->setObjectName(QStringLiteral("divisor"));
    divisor->setChildrenCollapsible(false);
    divisor->addWidget(montarCabecalho());
    divisor->addWidget(montarGrade());
    divisor->setStretchFactor(0, 1);
    divisor->setStretchFactor(1, 3);
    client->addWidget(divisor, 1);
    // The lines are what the window is read for: the focus starts in their grid.
    setActiveControl(grdDetalhe);

    m_importacao = std::make_unique<ImportacaoEPTA>(DadosImportacao{m_console.MainTable, qryImportacaoItem,
                                                                    qryValidaRegistrosErro, m_console.qryParametros,
                                                                    m_console.qryDeParaProdutos},
                                                    *this, [this] {
                                                        Grava();
                                                        MainTable->edit();
                                                    });
    m_mostrarPendentes.setSingleShot(true);
    m_mostrarPendentes.setInterval(m_intervaloProgresso);
    connect(&m_mostrarPendentes, &QTimer::timeout, this, [this] { mostrarProgresso(); });
    resize(1020, 581 + 60);
}

void TF_IntegracaoEPTADetalhe::montarBotoes()
{
    // The five actions, left of the base's buttons; exporting is also the menu's Ctrl+E.
    montarPainel(
        *this, ToolBar1->parentWidget(), ToolBar1, 0,
        {
            {&B_ValidarErros, "B_ValidarErros", QStringLiteral("&Validar Erros"),
             QStringLiteral("Validar se os erros já foram corrigidos"), QStyle::SP_DialogApplyButton,
             [this] { B_ValidarErrosClick(); }},
            {&B_RecalcularAlertas, "B_RecalcularAlertas", QStringLiteral("&Recalcular Alertas"),
             QStringLiteral("Recalcular os alertas das linhas com os limites atuais dos Parâmetros"),
             QStyle::SP_BrowserReload, [this] { B_RecalcularAlertasClick(); }},
            {&B_Processar, "B_Processar", legendaProcessar, QStringLiteral("Processar Dados Importados"),
             QStyle::SP_MediaPlay, [this] { B_ProcessarClick(); }},
            {&B_Importar, "B_Importar", QStringLiteral("&Importar"), QStringLiteral("Importar Arquivo"),
             QStyle::SP_DialogOpenButton, [this] { B_ImportarClick(); }},
            {&B_Exportar, "B_Exportar", QStringLiteral("&Exportar"),
             QStringLiteral("Exportar as linhas para o Excel (.xlsx) ou CSV (Ctrl+E)"), QStyle::SP_DialogSaveButton,
             [this] { B_ExportarClick(); }, "Exportar1", QKeySequence(Qt::CTRL | Qt::Key_E), true},
        },
        PopupMenu1);
}

QWidget* TF_IntegracaoEPTADetalhe::montarCabecalho()
{
    // The import's id, date and file, and the progress of the runs.
    Panel1 = new QWidget(m_client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMinimumHeight(141);
    auto* header = new QHBoxLayout(Panel1);
    auto* fields = new QGridLayout;
    auto texto = [this](const char* name, const char* field) {
        auto* t = new ui::DbText(Panel1);
        t->setObjectName(QString::fromLatin1(name));
        t->setNavyBold(true);
        t->dataLink().bind(&m_console.DS_MainTable, QString::fromLatin1(field));
        return t;
    };
    txtIdImportacao = texto("txtIdImportacao", "ID_IMPORTACAO_DADOS_EPTA");
    txtData = texto("txtData", "DATA_IMPORTACAO");
    txtArquivo = texto("txtArquivo", "NOME_ARQUIVO");
    fields->addWidget(rotulo(QStringLiteral("ID Importação"), Panel1), 0, 0);
    fields->addWidget(txtIdImportacao, 0, 1);
    fields->addWidget(rotulo(QStringLiteral("Data"), Panel1), 1, 0);
    fields->addWidget(txtData, 1, 1);
    fields->addWidget(rotulo(QStringLiteral("Arquivo"), Panel1), 2, 0);
    fields->addWidget(txtArquivo, 2, 1);
    fields->setColumnMinimumWidth(1, 220);
    fields->setRowStretch(3, 1);
    header->addLayout(fields);
    header->addWidget(montarProgresso(), 1);
    return Panel1;
}

QWidget* TF_IntegracaoEPTADetalhe::montarProgresso()
{
    GroupBoxProgresso = new QGroupBox(QStringLiteral("Progresso"), Panel1);
    GroupBoxProgresso->setObjectName(QStringLiteral("GroupBoxProgresso"));
    auto* progress = new QVBoxLayout(GroupBoxProgresso);
    // A plain text box still draws each line in its own colour and weight, and it lays out only the
    // lines in view: a run's thousands of lines cost little to add.
    richProgresso = new QPlainTextEdit(GroupBoxProgresso);
    richProgresso->setObjectName(QStringLiteral("richProgresso"));
    richProgresso->setReadOnly(true);
    richProgresso->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    richProgresso->setUndoRedoEnabled(false);   // a log: nothing to undo, and every line would be kept twice
    barraProgresso = new QProgressBar(GroupBoxProgresso);
    barraProgresso->setObjectName(QStringLiteral("barraProgresso"));
    barraProgresso->setTextVisible(false);
    barraProgresso->setFixedHeight(14);
    progress->setContentsMargins(4, 2, 4, 4);
    progress->addWidget(richProgresso);
    progress->addWidget(barraProgresso);
    return GroupBoxProgresso;
}

QWidget* TF_IntegracaoEPTADetalhe::montarGrade()
{
    ImportacaoEPTA::prepararItens(qryImportacaoItem, updImportacaoItem);
    qryValidaRegistrosErro.setSql(sql::validaRegistrosErro());
    dsImportacaoItem.setDataSet(&qryImportacaoItem);
    grdDetalhe = new ui::DataGrid(m_client);
    grdDetalhe->setObjectName(QStringLiteral("grdDetalhe"));
    // The same columns as the export of the lines, after the line's number in its file.
    GradeEPTA grade = gradeItens();
    grade.colunas.prepend(colunaLinha());
    grdDetalhe->setBands(grade.bandas);
    grdDetalhe->setColumns(grade.colunas);
    m_colunaAlertas = grdDetalhe->columnOf(QStringLiteral("ALERTAS"));   // looked up once, not per cell drawn
    grdDetalhe->setGridStyle(QStringLiteral("Default2"));
    grdDetalhe->setReadOnly(true);
    grdDetalhe->setDataSource(&dsImportacaoItem);
    grdDetalhe->setOnCustomDrawCell([this](ui::CustomDrawCell& cell) { grdDetalheCustomDrawCell(cell); });
    return grdDetalhe;
}

TF_IntegracaoEPTADetalhe::~TF_IntegracaoEPTADetalhe()
{
    grdDetalhe->setDataSource(nullptr);
    for (ui::DbText* t : {txtIdImportacao, txtData, txtArquivo})
        t->dataLink().setDataSource(nullptr);
    m_importacao.reset();
}

void TF_IntegracaoEPTADetalhe::FormShow()
{
    forms::TF_DetailGrid5::FormShow();
    // An import the user may not alter (the host's update right) opens read only: the base locks the
    // window when it activates, and no action is offered meanwhile.
    m_direitos = saveObjectsNow() ? DireitosImportacao::nenhum() : DireitosImportacao{};
    m_importacao->abrirItens();
    if (const std::optional<double> linha = std::exchange(m_linhaEscolhida, std::nullopt)) {
        qryImportacaoItem.locate(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM"), *linha);
        grdDetalhe->scrollTo(grdDetalhe->currentIndex(), QAbstractItemView::PositionAtCenter);
    }
    limparProgresso();
    iniciarBarra(0);
    m_console.qryParametroPlaca.close();
    m_console.qryParametroPlaca.open();
    atualizarBotoes();
}

void TF_IntegracaoEPTADetalhe::B_ImportarClick()
{
    AtualizaAoSair atualiza(*this, m_executando);
    m_importacao->importarArquivo();
}

void TF_IntegracaoEPTADetalhe::B_ValidarErrosClick()
{
    AtualizaAoSair atualiza(*this, m_executando);
    m_importacao->validarErros();
}

void TF_IntegracaoEPTADetalhe::B_RecalcularAlertasClick()
{
    AtualizaAoSair atualiza(*this, m_executando);
    m_importacao->recalcularAlertas();
}

void TF_IntegracaoEPTADetalhe::B_ProcessarClick()
{
    {
        AtualizaAoSair atualiza(*this, m_executando);
        // The button processes an imported import and undoes a processed one.
        const QString situacao = m_console.MainTable.fieldByName(QStringLiteral("SITUACAO")).asString();
        if (situacaoDe(situacao) == SituacaoImportacao::Processado)
            m_importacao->desfazer();
        else
            m_importacao->processar();
        // The server has filled the requisition of every line.
        m_importacao->abrirItens();
    }
    // With the red line shown and the buttons refreshed, a refusal of the online accounting goes on
    // to the application's error handling: the error window's accounting road records the
    // inconsistencies and lists them. Other refusals stay a line of the log.
    if (const std::exception_ptr recusa = m_importacao->recusaDoServidor();
        recusa && frame::TF_Erro::ehErroContabil(ui::EventGuard::messageOf(recusa)))
        std::rethrow_exception(recusa);
}

void TF_IntegracaoEPTADetalhe::B_ExportarClick()
{
    if (m_executando)
        return;
    if (qryImportacaoItem.isEmpty()) {
        ui::DialogService::instance().warning(QStringLiteral("A importação não tem linhas a exportar."));
        return;
    }
    const double id = MainTable->fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).asFloat();
    bool somenteComMensagens = false;
    if (m_importacao->possuiErros()) {
        const int resposta = ui::DialogService::instance().confirmCancel(QStringLiteral(
            "Exportar somente as linhas com mensagens?\n\nSim: somente as linhas com mensagens. Não: todas as linhas."));
        if (resposta == ui::mrCancel)
            return;
        somenteComMensagens = resposta == ui::mrYes;
    }
    const QString nome = QStringLiteral("Importacao_%1%2.xlsx")
                             .arg(id, 0, 'f', 0)
                             .arg(somenteComMensagens ? QStringLiteral("_mensagens") : QString());
    exportarComDialogo(QStringLiteral("Exportar linhas da importação"), nome,
                       [id, somenteComMensagens](const QString& caminho, FormatoPlanilha formato) {
                           return exportarItens(id, caminho, formato, somenteComMensagens);
                       });
}

void TF_IntegracaoEPTADetalhe::FormClose(bool& accept)
{
    // The log lets the window repaint during a run; closing it then would pull the header from under
    // the run.
    if (m_executando) {
        accept = false;
        return;
    }
    forms::TF_DetailGrid5::FormClose(accept);
}

void TF_IntegracaoEPTADetalhe::atualizarBotoes()
{
    const std::optional<SituacaoImportacao> situacao = situacaoDe(
        m_console.MainTable.fieldByName(QStringLiteral("SITUACAO")).asString());
    const AcoesImportacao acoes = acoesPermitidas(situacao, m_importacao->possuiErros(), m_direitos);
    B_Importar->setEnabled(acoes.importar);
    B_Processar->setEnabled(acoes.processar || acoes.desfazer);
    // While lines may still come the button says what comes next; afterwards, what can be undone.
    const bool linhasPorVir = situacao == SituacaoImportacao::Pendente || situacao == SituacaoImportacao::Importado;
    B_Processar->setText(linhasPorVir ? legendaProcessar : legendaDesfazer);
    B_ValidarErros->setEnabled(acoes.validarErros);
    B_RecalcularAlertas->setEnabled(acoes.recalcularAlertas);
}

void TF_IntegracaoEPTADetalhe::adicionarProgresso(const QString& texto, const QColor& cor)
{
    m_linhasPendentes.append({texto, cor});
    // Repaint during long runs, at a bounded rate; typing and clicking wait until the run ends.
    if (mostrarSeVencido())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TF_IntegracaoEPTADetalhe::limparProgresso()
{
    m_linhasPendentes.clear();
    richProgresso->clear();
    m_linhasProgresso = 0;
    m_mostradoHa.invalidate();   // the first line of the next run shows at once
}

void TF_IntegracaoEPTADetalhe::iniciarBarra(int maximo)
{
    m_maximoBarra = std::max(maximo, 0);
    m_posicaoBarra = 0;
    // An empty range would make Qt show the bar busy, an endless animation: a run without lines shows
    // an empty bar.
    barraProgresso->setRange(0, std::max(m_maximoBarra, 1));
    barraProgresso->setValue(0);
}

void TF_IntegracaoEPTADetalhe::avancarBarra()
{
    if (m_posicaoBarra < m_maximoBarra)
        ++m_posicaoBarra;
    mostrarSeVencido();
}

void TF_IntegracaoEPTADetalhe::setIntervaloProgresso(int milliseconds)
{
    m_intervaloProgresso = std::max(milliseconds, 0);
    m_mostrarPendentes.setInterval(m_intervaloProgresso);
}

bool TF_IntegracaoEPTADetalhe::mostrarSeVencido()
{
    if (m_mostradoHa.isValid() && m_mostradoHa.elapsed() < m_intervaloProgresso) {
        if (!m_mostrarPendentes.isActive())
            m_mostrarPendentes.start();
        return false;
    }
    mostrarProgresso();
    return true;
}

void TF_IntegracaoEPTADetalhe::mostrarProgresso()
{
    m_mostrarPendentes.stop();
    m_mostradoHa.start();
    if (!m_linhasPendentes.isEmpty()) {
        // All pending lines in one edit: the document lays itself out and tells the view once.
        QTextCursor cursor(richProgresso->document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        // Lines of one colour in a row go in as one text: a line break inside it starts a new line
        // of the box with the same colour, as a carriage return inside a line does.
        for (qsizetype i = 0; i < m_linhasPendentes.size();) {
            const QColor cor = m_linhasPendentes[i].cor;
            QStringList linhas;
            for (; i < m_linhasPendentes.size() && m_linhasPendentes[i].cor == cor; ++i)
                linhas << m_linhasPendentes[i].texto;
            QString texto = linhas.join(QLatin1Char('\n'));
            texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            if (m_linhasProgresso++ > 0)
                cursor.insertBlock();
            QTextCharFormat format;
            format.setForeground(cor);
            format.setFontWeight(cor == QColor(Qt::black) ? QFont::Normal : QFont::Bold);
            cursor.setBlockCharFormat(format);
            cursor.insertText(texto, format);
        }
        cursor.endEditBlock();
        m_linhasPendentes.clear();
        richProgresso->setTextCursor(cursor);
        richProgresso->ensureCursorVisible();
    }
    if (barraProgresso->value() != m_posicaoBarra)
        barraProgresso->setValue(m_posicaoBarra);
    if (richProgresso->isVisible() && richProgresso->isEnabled())
        richProgresso->setFocus();
}

void TF_IntegracaoEPTADetalhe::grdDetalheCustomDrawCell(ui::CustomDrawCell& cell) const
{
    if (cell.selected) {
        cell.textColor = Qt::white;
        cell.background = QColor(10, 36, 106);
        if (cell.painter)
            cell.painter->fillRect(cell.bounds, cell.background);
    } else if (!cell.displayText(QStringLiteral("MENSAGEM_ERRO")).isEmpty()) {
        cell.textColor = ImportacaoEPTA::vermelho;
    } else if (!cell.displayText(QStringLiteral("ALERTAS")).isEmpty()) {
        cell.textColor = ImportacaoEPTA::laranja;   // valid, but worth a look
    } else {
        cell.textColor = Qt::black;
    }
    // The warnings are always in their colour, beside the line's messages.
    if (!cell.selected && cell.column == m_colunaAlertas)
        cell.textColor = ImportacaoEPTA::laranja;
}

}   // namespace vorta::epta
