#pragma once
// The base of detail windows: modal windows that show one record of a list window's main query and
// create, alter, view or delete it, saving through that query in a transaction. Without the alter
// right the window opens read-only (buttons, menu items and grids locked, and given back by the next
// new record); closing with unsaved changes asks whether to save.

#include "formbase.h"

#include "platform/db/query.h"

#include <QPointer>

#include <array>
#include <functional>

namespace vorta::lang {
class SiLang;
}
namespace vorta::ui {
class DataGrid;
class PopupMenu;
class ToolbarButton;
}   // namespace vorta::ui

namespace vorta::forms {

struct TSavedObject {
    QPointer<QObject> SavedObject;
    QString SavedClass;
    bool Enabled = false;
    bool ReadOnly = false;
    bool OnShow = false;   ///< entry 0: whether the window had its show handler
};
using TSavedObjects = std::array<TSavedObject, 513>;

class VORTA_FORMS_EXPORT TF_DetailGrid5 : public FormBase {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget* parent = nullptr);
    ~TF_DetailGrid5() override;

    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::PopupMenu* PopupMenu2 = nullptr;
    ui::ToolbarButton* B_Novo = nullptr;
    ui::ToolbarButton* B_Grava = nullptr;
    ui::ToolbarButton* B_Sair = nullptr;
    lang::SiLang* siLang_F_DetailGrid5 = nullptr;
    QHBoxLayout* ToolBar1 = nullptr;

    db::Query* MainTable = nullptr;
    QPointer<QWidget> FirstTabField;
    std::function<void(bool)> OnCommit;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    /// Names the layout's active control; it becomes FirstTabField unless the window chose another.
    void setActiveControl(QWidget* control) override;

    // --- entry methods ------------------------------------------------------------------------------
    void NovoRegistro(db::Query& MTable);
    void AlteraRegistro(db::Query& MTable);
    void ConsultaRegistro(db::Query& MTable);
    void ExcluiRegistro(db::Query& MTable, bool Pergunta, int Retorno);

    // --- operations ---------------------------------------------------------------------------------
    void Novo();
    void Altera();
    void Grava();
    void Cancela();
    void ExecutaOnExit();

    // --- handlers -----------------------------------------------------------------------------------
    virtual void FormCreate();
    virtual void B_NovoClick();
    virtual void B_GravaClick();
    virtual void B_SairClick();
    void Novo1Click();
    void Grava1Click();
    void Sair1Click();
    void CliqueTitulo(ui::DataGrid* grid, int column);

    int savedObjectsCount() const { return SavedObjectsCount; }
    const TSavedObjects& savedObjects() const { return SavedObjects; }
    /// Whether the next activation locks the window (read-only mode).
    bool saveObjectsNow() const { return SaveObjectsNow; }
    /// Marks a button or menu item whose action only reads (an export, a listing): the read-only mode
    /// leaves it as it is.
    static void marcarSomenteLeitura(QObject& acao);
    static bool somenteLeitura(const QObject& acao);

    /// Shows the window modally (tests replace it to act while it is "open").
    std::function<void(TF_DetailGrid5&)> showModal;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose(bool& accept) override;
    void FormKeyPress(QKeyEvent* event) override;

private:
    void readRights();
    void restoreSaved();
    void cancelPending();

    TSavedObjects SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
};

}   // namespace vorta::forms
