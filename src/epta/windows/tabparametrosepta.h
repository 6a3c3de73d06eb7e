#pragma once
// The console's "Parâmetros" tab: the movement type and the EPTA folder above, the product mapping
// and the plate parameters in the inner tabs below. It works on the console's data sets, which it
// prepares (statements, update objects, cached updates); ParametrosEPTA decides, the tab shows.
//
//     auto* parametros = new TabParametrosEPTA({qryParametros, updParametros, qryDeParaProdutos, updDeParaProdutos,
//                                               qryParametroPlaca, updParametroPlaca},
//                                              dsParametros, dsDeParaProdutos, dsParametroPlaca, tabParametros);
//     (new QVBoxLayout(tabParametros))->addWidget(parametros);
//
// The console may destroy its data sets before or after the tab: a tab that outlives them (as a child
// widget deleted after the console's members) finds their data sources empty or gone and leaves them.

#include "eptaexport.h"
#include "epta/core/parametrosepta.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QGroupBox;
class QTabWidget;
class QToolButton;

namespace vorta::db {
class DataSource;
}

namespace vorta::ui {
class DataGrid;
class DbEdit;
class DbText;
class ToolbarButton;
}   // namespace vorta::ui

namespace vorta::epta {

class VORTA_EPTA_EXPORT TabParametrosEPTA : public QWidget {
    Q_OBJECT
public:
    TabParametrosEPTA(DadosParametros dados, db::DataSource& dsParametros, db::DataSource& dsDeParaProdutos,
                      db::DataSource& dsParametroPlaca, QWidget* parent = nullptr);
    ~TabParametrosEPTA() override;

    /// The tab's work; its lookup (pesquisar) is set by whoever owns the lookup dialog.
    ParametrosEPTA& parametros() { return m_parametros; }

    QFrame* Panel2 = nullptr;
    ui::DbEdit* edtTipoMovimentacaoREQ = nullptr;
    QToolButton* btnTipoMovimentacaoREQ = nullptr;
    ui::DbText* txtTipoMovimentacaoREQ = nullptr;
    ui::DbEdit* edtCaminhoArquivo = nullptr;
    ui::ToolbarButton* btnGravarConfiguracao = nullptr;
    /// The limits of the warnings; empty turns a check off.
    QGroupBox* grpAlertas = nullptr;
    /// One per limit, in ParametrosEPTA::limitesAlerta()'s order, each named "edt" and its column.
    QList<ui::DbEdit*> edtLimites;
    QTabWidget* PageControl2 = nullptr;
    QWidget* tabDeParaProdutos = nullptr;
    QWidget* tabPlacas = nullptr;
    ui::DataGrid* cxGridDeParaProdutos = nullptr;
    ui::DataGrid* cxGridPlacas = nullptr;
    QFrame* Panel3 = nullptr;
    ui::ToolbarButton* btnIncluirPlaca = nullptr;
    ui::ToolbarButton* btnAlterarPlaca = nullptr;
    ui::ToolbarButton* btnExcluirPlaca = nullptr;

    void btnGravarConfiguracaoClick();
    void btnTipoMovimentacaoREQClick();
    void edtTipoMovimentacaoREQExit();
    /// The console's tab became active: the inner tab "De Para (Produtos)" shows first.
    void PageControl1Change();

protected:
    /// Showing the tab (its page became active) does what PageControl1Change does.
    void showEvent(QShowEvent* event) override;

private:
    void criarParametros(db::DataSource& dsParametros);
    void criarDePara(db::DataSource& dsDeParaProdutos);
    void criarPlacas(db::DataSource& dsParametroPlaca);
    void mostrarEstado();
    void cxGridDeParaProdutosButtonClick(int column);
    void cxGridPlacasButtonClick(int column);

    ParametrosEPTA m_parametros;
    // Each data set with its data source: a data set destroyed first leaves its source without one.
    QList<QPair<QPointer<db::DataSource>, db::Query*>> m_fontes;
};

}   // namespace vorta::epta
