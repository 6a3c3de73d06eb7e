#pragma once
// "Alertas do Período": the fleet manager's weekly review of the warnings of a company's fuellings
// (alertasperiodo.h says which). Its own period boxes (the last 7 days up to today when it opens); the
// groups of one dimension (kind, plate, attendant, driver or station) with their counts, a click on one
// narrowing the list to it; the list itself, printed through the listing report and exported to xlsx or
// CSV as shown; and a bar chart of the warnings per kind and week. A double-click on a warning opens its
// import's detail window at that line (through abrirLinha, which the console gives).

#include "eptaexport.h"

#include "epta/core/alertasperiodo.h"

#include "forms/tf_entrygrid5.h"

#include <functional>

class QChartView;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QSplitter;

namespace vorta::ui {
class DataGrid;
class DbDateEdit;
class ToolbarButton;
}   // namespace vorta::ui

namespace vorta::epta {

class VORTA_EPTA_EXPORT TF_AlertasPeriodo : public forms::TF_EntryGrid5 {
    Q_OBJECT
public:
    /// empresa: the company as the console shows it ("code-name"), for the heading. The period boxes
    /// start with de and ate.
    TF_AlertasPeriodo(double codigoEmpresa, const QString& empresa, const QDate& de, const QDate& ate,
                      QWidget* parent = nullptr);
    /// With the last AlertasPeriodo::diasPadrao days up to the server's today.
    TF_AlertasPeriodo(double codigoEmpresa, const QString& empresa, QWidget* parent = nullptr);
    ~TF_AlertasPeriodo() override;

    ui::DbDateEdit* edtDataInicial = nullptr;
    ui::DbDateEdit* edtDataFinal = nullptr;
    QComboBox* cmbAgrupamento = nullptr;   ///< the dimension the groups follow
    QLabel* lblFiltros = nullptr;   ///< the company, the period and the filters in words
    ui::ToolbarButton* B_LimparFiltros = nullptr;
    ui::ToolbarButton* B_Exportar = nullptr;
    QListWidget* lstGrupos = nullptr;   ///< "Todos (n)", then each group "label (n)"
    ui::DataGrid* cxGridAlertas = nullptr;
    QChartView* chartSemanas = nullptr;   ///< warnings per kind and week, stacked bars

    /// Opens an import's detail window at a line: (ID_IMPORTACAO_DADOS_EPTA, ID_IMPORTACAO_DADOS_EPTA_ITEM).
    std::function<void(double, double)> abrirLinha;

    /// The list's company, period and filters.
    const AlertasPeriodo& alertas() const { return m_alertas; }
    /// The warnings listed now (the filters applied).
    const QList<AlertaPeriodo>& listados() const { return m_listados; }
    /// The dimension the groups follow.
    DimensaoAlerta agrupamento() const;

    /// The text an empty period shows in place of the chart and above the groups.
    static QString semDados();

    // --- handlers -------------------------------------------------------------------------------------
    /// Lists the period of the boxes; a period upside down or missing is told, and the list stays.
    void B_LocalizaClick() override;
    void MainTableAfterOpen() override;
    /// Narrows the list to a group of the dimension shown ("Todos": that dimension no longer narrows).
    void lstGruposClick(QListWidgetItem* item);
    void cmbAgrupamentoChange();
    void B_LimparFiltrosClick();
    /// Exports the list as shown to xlsx or CSV (also Ctrl+E).
    void B_ExportarClick();
    /// Opens the current warning's import at its line; the list is read again afterwards.
    void cxGridAlertasDblClick();

protected:
    void FormShow() override;

private:
    void reabrir();
    void mostrarCabecalho();
    void mostrarGrupos();
    void mostrarGrafico();

    QString m_empresa;
    AlertasPeriodo m_alertas;
    QList<AlertaPeriodo> m_listados;
    bool m_aberto = false;   ///< the period was searched (the base's show opens the list unbound)
};

}   // namespace vorta::epta
