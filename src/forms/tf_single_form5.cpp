/*
 * Builds the toolbar window in two constructor stages: the base creates the strip, and
 * TF_Single_Form5 adds the exit button, the Esc menu item and Enter navigation. Both ways out meet
 * in B_SairClick, because the menu item clicks the button instead of closing the window itself.
 */
#include "tf_single_form5.h"

#include "platform/ui/enterkeynavigator.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QStyle>

namespace vorta::forms {

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    ToolBar1 = buildToolbar(false);
    addSeparator(ToolBar1, QStringLiteral("Panel_Separator_1"), 1);
}

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    B_Sair = new ui::ToolbarButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"),
                                   style()->standardIcon(QStyle::SP_DialogCloseButton), ToolBar1->parentWidget());
    ToolBar1->addWidget(B_Sair);
    ToolBar1->addStretch();
    ui::EventGuard::connect(B_Sair, &QAbstractButton::clicked, this, [this] { B_SairClick(); });
    PopupMenu3 = new ui::PopupMenu(QStringLiteral("PopupMenu3"), this);
    PopupMenu3->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape),
                        [this] { Sair1Click(); });
    new ui::EnterKeyNavigator(this);   // key preview: Enter moves on, memos keep it
    // Virtual dispatch stops at this class during construction, so a derived FormCreate is not
    // reached from here and needs a call of its own.
    FormCreate();
}

void TF_Single_Form5::FormCreate()
{
    // Pending events are handled while construction is still under way, before a derived
    // constructor's body has run.
    QCoreApplication::processEvents();
}

void TF_Single_Form5::B_SairClick()
{
    close();
}

void TF_Single_Form5::Sair1Click()
{
    B_Sair->click();
}

}   // namespace vorta::forms
