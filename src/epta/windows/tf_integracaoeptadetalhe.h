#pragma once
// The import detail window: one import's header, the progress of its runs and the grid of its
// lines with their messages (red when a line has any). Its buttons import a file, validate the
// lines again and process or undo the import; the work itself is ImportacaoEPTA's. It works on the
// console's current header row and reads the console's parameter and mapping data sets.

#include "eptaexport.h"
#include "epta/core/importacaoepta.h"
#include "epta/core/situacaoimportacao.h"

#include "forms/tf_detailgrid5.h"
#include "platform/db/datasource.h"
#include "platform/db/query.h"
#include "platform/db/updatesql.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPlainTextEdit;
class QSplitter;

namespace vorta::ui {
class DataGrid;
class DbText;
class ToolbarButton;
struct CustomDrawCell;
}   // namespace vorta::ui

namespace vorta::epta {

class TF_IntegracaoEPTA;

class VORTA_EPTA_EXPORT TF_IntegracaoEPTADetalhe : public forms::TF_DetailGrid5, public ProgressoImportacao {
    Q_OBJECT
public:
    /// console: whose header list, parameters and product mapping the window works on.
    explicit TF_IntegracaoEPTADetalhe(TF_IntegracaoEPTA& console, QWidget* parent = nullptr);
    ~TF_IntegracaoEPTADetalhe() override;

    static const QString legendaProcessar;   ///< "&Processar"
    static const QString legendaDesfazer;   ///< "&Desfazer"

    ui::ToolbarButton* B_ValidarErros = nullptr;
    ui::ToolbarButton* B_RecalcularAlertas = nullptr;
    ui::ToolbarButton* B_Processar = nullptr;
    ui::ToolbarButton* B_Importar = nullptr;
    ui::ToolbarButton* B_Exportar = nullptr;
    QWidget* Panel1 = nullptr;
    ui::DbText* txtIdImportacao = nullptr;
    ui::DbText* txtData = nullptr;
    ui::DbText* txtArquivo = nullptr;
    QGroupBox* GroupBoxProgresso = nullptr;
    QPlainTextEdit* richProgresso = nullptr;
    QProgressBar* barraProgresso = nullptr;
    ui::DataGrid* grdDetalhe = nullptr;
    /// Between the header with the log and the lines.
    QSplitter* divisor = nullptr;

    db::Query qryImportacaoItem;
    db::DataSource dsImportacaoItem;
    db::UpdateSql updImportacaoItem;
    db::Query qryValidaRegistrosErro;

    ImportacaoEPTA& importacao() { return *m_importacao; }
    /// The line (ID_IMPORTACAO_DADOS_EPTA_ITEM) the grid chooses when the window shows next; once.
    void selecionarLinha(double idItem) { m_linhaEscolhida = idItem; }
    /// Whether one of the window's runs (import, validation, processing) is under way.
    bool executando() const { return m_executando; }

    // --- handlers -----------------------------------------------------------------------------------
    void B_ImportarClick();
    void B_ValidarErrosClick();
    void B_RecalcularAlertasClick();
    void B_ProcessarClick();
    /// Exports the import's lines to xlsx or CSV (also Ctrl+E); when some line has messages, first
    /// asks whether only those lines go.
    void B_ExportarClick();
    void atualizarBotoes();
    void adicionarProgresso(const QString& texto, const QColor& cor) override;
    bool apagarRegistrosImportados() { return m_importacao->apagarRegistrosImportados(); }
    void grdDetalheCustomDrawCell(ui::CustomDrawCell& cell) const;

    void limparProgresso() override;
    void iniciarBarra(int maximo) override;
    void avancarBarra() override;
    /// Puts the log lines and the bar position the runs gave so far on screen now. During a run the
    /// log shows them, and lets the window repaint, at most once per interval (50 ms unless set), so
    /// that a long run spends its time on the work; the run's handler shows the rest when the run
    /// ends, and the event loop does when it runs again.
    void mostrarProgresso();
    void setIntervaloProgresso(int milliseconds);
    int intervaloProgresso() const { return m_intervaloProgresso; }

protected:
    void FormShow() override;
    void FormClose(bool& accept) override;

private:
    struct LinhaProgresso {
        QString texto;
        QColor cor;
    };
    /// Shows what is pending once intervaloProgresso has passed since the log was last shown.
    bool mostrarSeVencido();
    // The constructor's steps: the toolbar's actions, the header panel (with the progress box), the
    // grid of the lines.
    void montarBotoes();
    QWidget* montarCabecalho();
    QWidget* montarProgresso();
    QWidget* montarGrade();

    TF_IntegracaoEPTA& m_console;
    std::unique_ptr<ImportacaoEPTA> m_importacao;
    int m_linhasProgresso = 0;
    QList<LinhaProgresso> m_linhasPendentes;
    int m_maximoBarra = 0;
    int m_posicaoBarra = 0;
    int m_intervaloProgresso = 50;
    QElapsedTimer m_mostradoHa;   ///< since the log was last shown; invalid: show the next line at once
    QTimer m_mostrarPendentes;   ///< shows what is left pending once the event loop runs
    bool m_executando = false;
    DireitosImportacao m_direitos;   ///< what the user may do with the import shown
    int m_colunaAlertas = -1;   ///< the grid column of the warnings
    std::optional<double> m_linhaEscolhida;   ///< the line to choose when the window shows
};

}   // namespace vorta::epta
