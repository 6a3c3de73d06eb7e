#pragma once
// The base of list windows: a window over one main query with the shared toolbar and shortcut menu
// (new, alter, delete, search, filter, print, exit), buttons that follow the user's rights and the
// presence of rows, kept filter criteria, printing of a grid, sorting by a clicked column title and
// Enter as a move to the next field. A derived window overrides the handlers it specialises
// (calling the base's first) and hides the buttons it does not offer.

#include "formbase.h"

#include "platform/db/datasource.h"
#include "platform/db/query.h"
#include "platform/db/updatesql.h"

#include <functional>
#include <QHash>

#include <memory>

namespace vorta::lang {
class SiLang;
}
namespace vorta::ui {
class DataGrid;
class PopupMenu;
class ToolbarButton;
}   // namespace vorta::ui

namespace vorta::forms {

class TF_EntryGrid5;

/// The filter dialog a list window opens (TF_FiltroGlobal2).
class VORTA_FORMS_EXPORT FilterDialog {
public:
    virtual ~FilterDialog();
    virtual db::Query& Q_Criterio() = 0;
    /// The titles the list's grid shows its fields under (field name → title), which the dialog
    /// offers in place of the names; a field without one goes by its name.
    virtual void setLegendas(const QHash<QString, QString>& legendaDoCampo) { (void)legendaDoCampo; }
    /// May rewrite and reopen the main query.
    virtual void Filtro(db::Query& mainTable) = 0;
    virtual bool OK() const = 0;
};

/// Which kind of grid a print source is: a plain data-aware grid, a table view, a banded table view.
/// The listing takes their columns and aligns their texts each in its own way.
enum class GridKind { DBGrid, TableView, BandedTableView };

/// The listing report a list window prints its grid with (the house listing, TF_Listagem5, unless
/// criaListagem is replaced).
class VORTA_FORMS_EXPORT ListingReport {
public:
    virtual ~ListingReport();
    virtual void CriaRelatorio(ui::DataGrid* grid, GridKind kind) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void preview() = 0;
};

class VORTA_FORMS_EXPORT TF_EntryGrid5 : public FormBase {
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QWidget* parent = nullptr);
    ~TF_EntryGrid5() override;

    // --- components ---------------------------------------------------------------------------------
    ui::PopupMenu* PopupMenu1 = nullptr;
    db::Query MainTable;
    db::DataSource DS_MainTable;
    db::UpdateSql UPD_MainTable;
    db::Query Q_Criterio_Filtro2;
    db::UpdateSql Upd_Criterio;
    ui::ToolbarButton* B_Novo = nullptr;
    ui::ToolbarButton* B_Altera = nullptr;
    ui::ToolbarButton* B_Exclui = nullptr;
    ui::ToolbarButton* B_Localiza = nullptr;
    ui::ToolbarButton* B_Pesquisa_Principal = nullptr;
    ui::ToolbarButton* B_Filtro = nullptr;
    ui::ToolbarButton* B_Print = nullptr;
    ui::ToolbarButton* B_Sair = nullptr;
    QWidget* Template_Separator1 = nullptr;
    QWidget* Template_Separator2 = nullptr;
    QWidget* Template_Separator3 = nullptr;
    lang::SiLang* siLang_F_EntryGrid5 = nullptr;

    /// Print sources, set by the derived window: a plain grid, a table view, a banded view.
    ui::DataGrid* Grid = nullptr;
    ui::DataGrid* cxGridTV = nullptr;
    ui::DataGrid* cxGridBandTV = nullptr;

    /// Key preview: off by default, so Enter reaches the window's own handling only when no child
    /// control takes it; a derived window that turns it on gets Enter as "next field" everywhere.
    void setKeyPreview(bool on);
    bool keyPreview() const { return m_keyPreview != nullptr; }

    bool noInsert() const { return NO_Insert; }
    bool noUpdate() const { return NO_Update; }
    bool noDelete() const { return NO_Delete; }

    // --- handlers -----------------------------------------------------------------------------------
    virtual void FormCreate() { }
    virtual void FormDestroy();
    virtual void B_NovoClick() { }
    virtual void B_AlteraClick() { }
    virtual void B_ExcluiClick() { }
    virtual void B_LocalizaClick();
    virtual void B_FiltroClick();
    virtual void B_PrintClick();
    virtual void B_SairClick();
    void Novo1Click();
    void Altera1Click();
    void Exclui1Click();
    void Filtro1Click();
    void Imprime1Click();
    void Sair1Click();
    virtual void MainTableAfterOpen() { Ativa_Desativa_Botoes(); }
    virtual void MainTableAfterPost() { Ativa_Desativa_Botoes(); }
    virtual void MainTableAfterDelete() { Ativa_Desativa_Botoes(); }
    /// Sorts the grid's query by the clicked column, ascending.
    void CliqueTitulo(ui::DataGrid* grid, int column);
    /// Sorts a view's query by its focused column, toggling the direction the view shows.
    void CliqueTituloCxGrid(ui::DataGrid* pGrid, int Column);

    void Ativa_Desativa_Botoes();

    /// Copies the rows of source into target (emptied first), field by position.
    static void CopiaRegistros(db::Query& source, db::Query& target);
    /// The title-sort rewrite of a statement held as lines: drops the ORDER BY part (a marker on the
    /// first line counts as missing), adds the WHERE marker when checkWhere finds none (or always
    /// when it is false and no ORDER BY marker was found), then the ORDER BY marker and line.
    static QStringList ordenaInstrucao(const QStringList& sql, const QString& field, const QString& direction,
                                       bool checkWhere);

    /// Where the filter dialog (TF_FiltroGlobal2) and the listing report (TF_Listagem5) come from;
    /// tests may replace them.
    static std::function<std::unique_ptr<FilterDialog>(TF_EntryGrid5*)> criaFiltro;
    static std::function<std::unique_ptr<ListingReport>()> criaListagem;

protected:
    void FormShow() override;
    void FormClose(bool& accept) override;
    void FormKeyPress(QKeyEvent* event) override;

private:
    // The constructor's steps: the toolbar's buttons, the grid's shortcut menu, the captions of the
    // three languages.
    void montarBotoes();
    void montarMenu();
    void montarTraducoes();

    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    QObject* m_keyPreview = nullptr;
};

}   // namespace vorta::forms
