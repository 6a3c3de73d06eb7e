#pragma once
// The integration console the host opens: the imports of a company and period filtered by
// situation, with adding, altering and deleting an import through the detail window and opening the
// file an import stored; its second tab keeps the parameters and mappings.

#include "eptaexport.h"

#include "forms/tf_entrygrid5.h"

#include <memory>

class QCheckBox;
class QTabWidget;

namespace vorta::forms {
class TF_PesquisaGlobal5;
}
namespace vorta::ui {
class DataGrid;
class DbDateEdit;
class DbLookupComboBox;
class ToolbarButton;
}   // namespace vorta::ui

namespace vorta::epta {

class TabParametrosEPTA;
class TF_IntegracaoEPTADetalhe;

class VORTA_EPTA_EXPORT TF_IntegracaoEPTA : public forms::TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TF_IntegracaoEPTA(QWidget* parent = nullptr);
    ~TF_IntegracaoEPTA() override;

    // --- filter panel ---------------------------------------------------------------------------------
    QWidget* Panel1 = nullptr;
    ui::DbLookupComboBox* cmbEmpresa = nullptr;
    ui::DbDateEdit* edtDataInicial = nullptr;
    ui::DbDateEdit* edtDataFinal = nullptr;
    QCheckBox* ckbPendentes = nullptr;
    QCheckBox* ckbImportados = nullptr;
    QCheckBox* ckbProcessados = nullptr;
    QCheckBox* ckbCancelados = nullptr;

    // --- tabs -----------------------------------------------------------------------------------------
    QTabWidget* PageControl1 = nullptr;
    QWidget* tabImportacoes = nullptr;
    QWidget* tabParametros = nullptr;
    ui::DataGrid* cxGridImportacoes = nullptr;
    QWidget* pnlPedido = nullptr;
    ui::ToolbarButton* B_Adiciona = nullptr;
    ui::ToolbarButton* B_Alterar = nullptr;
    ui::ToolbarButton* B_Excluir = nullptr;
    ui::ToolbarButton* B_ValidarPendentes = nullptr;
    ui::ToolbarButton* B_RecalcularAlertas = nullptr;
    ui::ToolbarButton* B_ConsumoVeiculo = nullptr;
    ui::ToolbarButton* B_AlertasPeriodo = nullptr;
    ui::ToolbarButton* B_Exportar = nullptr;

    // --- data sets ------------------------------------------------------------------------------------
    db::Query qryEmpresa;
    db::DataSource dsEmpresa;
    db::Query qryParametros;
    db::UpdateSql updParametros;
    db::DataSource dsParametros;
    db::Query qryDeParaProdutos;
    db::UpdateSql updDeParaProdutos;
    db::DataSource dsDeParaProdutos;
    db::Query qryParametroPlaca;
    db::UpdateSql updParametroPlaca;
    db::DataSource dsParametroPlaca;

    TF_IntegracaoEPTADetalhe* detalhe() const { return m_detalhe.get(); }
    TabParametrosEPTA* parametros() const { return m_parametros; }
    /// The lookup dialog the parameter grids open.
    forms::TF_PesquisaGlobal5& pesquisaGlobal();

    /// The list of imports: header outer-joined to its lines, grouped, newest first.
    static QStringList listStatement();

    // --- handlers -------------------------------------------------------------------------------------
    void B_LocalizaClick() override;
    /// Validates every pending import of the chosen company and period again (after a mapping fix)
    /// and says how many became imported.
    void B_ValidarPendentesClick();
    void B_RecalcularAlertasClick();
    /// Opens "Consumo por Veículo" for the chosen company (also Ctrl+K); it has its own period.
    void B_ConsumoVeiculoClick();
    /// Opens "Alertas do Período" for the chosen company (also Ctrl+L); it has its own period.
    void B_AlertasPeriodoClick();
    /// Opens the detail window of import id with its line idItem chosen. An import the list does not
    /// show (another day or situation) is shown by putting its day and situation in the filter panel.
    void abrirImportacaoNaLinha(double id, double idItem);
    /// Exports the list of imports as shown, with its columns, to xlsx or CSV (also Ctrl+E).
    void B_ExportarClick();
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    void B_AdicionaClick();
    void MainTableAfterInsert();
    void cxGridImportacoesDBBandedTableView1DblClick() { B_AlteraClick(); }
    void cxGridImportacoesDBBandedTableView1NOME_ARQUIVOPropertiesButtonClick();
    void PageControl1Change();
    void FormDestroy() override;
    /// The stored files written to the temporary folder and not yet removed (they go when the console
    /// closes).
    const QStringList& copiasTemporarias() const { return m_copiasTemporarias; }

protected:
    void FormShow() override;
    void FormClose(bool& accept) override;

private:
    /// The company chosen in the filter panel; the conversion error when there is none.
    double empresaEscolhida() const;
    // The constructor's steps: the toolbar's actions, the filter panel, the two tabs.
    void montarAcoes();
    QWidget* montarFiltro();
    QWidget* montarAbaImportacoes();
    QWidget* montarAbaParametros();

    std::unique_ptr<TF_IntegracaoEPTADetalhe> m_detalhe;
    TabParametrosEPTA* m_parametros = nullptr;
    std::unique_ptr<forms::TF_PesquisaGlobal5> m_pesquisaPropria;
    QStringList m_copiasTemporarias;
    void removerCopiasTemporarias();
};

}   // namespace vorta::epta
