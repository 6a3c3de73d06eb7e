#pragma once
// Layout-only base with the white toolbar strip (TF_Global_Form5), and the simple window on it
// (TF_Single_Form5): an exit button, Esc to leave, Enter as a move to the next field (left alone in
// multi-line text boxes).

#include "formbase.h"

namespace vorta::ui {
class PopupMenu;
class ToolbarButton;
}   // namespace vorta::ui

namespace vorta::forms {

class VORTA_FORMS_EXPORT TF_Global_Form5 : public FormBase {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
    QHBoxLayout* ToolBar1 = nullptr;
};

class VORTA_FORMS_EXPORT TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);

    ui::ToolbarButton* B_Sair = nullptr;
    ui::PopupMenu* PopupMenu3 = nullptr;

    virtual void FormCreate();
    virtual void B_SairClick();
    void Sair1Click();
};

}   // namespace vorta::forms
