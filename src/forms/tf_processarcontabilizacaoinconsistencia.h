#pragma once
// The accounting-inconsistency list: the rows the server recorded when the online accounting refused
// an operation, in a read-only grid with a row count, and a button that prints them. The error window
// opens it for errors of the online accounting (installed as TF_Erro::showAccountingInconsistencies).

#include "tf_single_form5.h"

#include "platform/db/datasource.h"
#include "platform/db/query.h"
#include "platform/report/report.h"

namespace vorta::ui {
class DataGrid;
class ToolbarButton;
}   // namespace vorta::ui

namespace vorta::forms {

class VORTA_FORMS_EXPORT TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    db::Query Q_Inconsistencia;
    db::DataSource DS_Inconsistencia;
    ui::ToolbarButton* B_Imprime = nullptr;
    ui::DataGrid* cxGrid1DBTableView1 = nullptr;

    /// The company and period lines of the printed report.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    /// The printed report and its company and period labels.
    report::Report Relatorio;
    report::Label* pplbEmpresa = nullptr;
    report::Label* pplbPeriodo = nullptr;

    void FormCreate() override;
    void B_ImprimeClick();
    void RelatorioBeforePrint();

    /// The error window's road: creates the window, reopens its query, shows it modally when it has
    /// rows and releases it, also when showing fails.
    static void mostraInconsistencias();

protected:
    void FormShow() override;

private:
    void montaRelatorio();
};

/// The window while the error window's road shows it; null otherwise.
extern VORTA_FORMS_EXPORT TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

}   // namespace vorta::forms
