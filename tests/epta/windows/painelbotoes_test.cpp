/*
 * Checks how montarPainel turns a table of button rows into toolbar buttons and menu items. Each
 * test builds its own Janela, whose table hands over the addresses of its button pointers and
 * handlers that raise its counters, so what was built and what ran is read back from that one
 * object. The first test goes through the places in the layout, the second through looks, clicks
 * and the menu.
 */
#include "epta/windows/painelbotoes.h"

#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vorta;
using epta::BotaoPainel;
using epta::montarPainel;

namespace {

/// A window with a toolbar holding two buttons already, and a menu.
struct Janela {
    // Declared first because the initialisers below use its address; the bar and its layout are
    // freed with it through Qt's parent ownership.
    QWidget janela;
    QWidget* barra = new QWidget(&janela);
    QHBoxLayout* layout = new QHBoxLayout(barra);
    ui::PopupMenu* menu = new ui::PopupMenu(QStringLiteral("PopupMenu1"), &janela);
    // Null until montarPainel writes the new buttons through the addresses given in the table.
    ui::ToolbarButton* primeiro = nullptr;
    ui::ToolbarButton* segundo = nullptr;
    ui::ToolbarButton* antes = new ui::ToolbarButton(QStringLiteral("Antes"), QStringLiteral("&Antes"), {}, {}, barra);
    ui::ToolbarButton* depois = new ui::ToolbarButton(QStringLiteral("Depois"), QStringLiteral("&Depois"), {}, {},
                                                      barra);
    int cliquesPrimeiro = 0;
    int cliquesSegundo = 0;
    Janela()
    {
        layout->addWidget(antes);
        layout->addWidget(depois);
    }
    // The second row stops after its handler, so its menu name and shortcut stay at their
    // defaults, and its caption is empty: it is the glyph-only, menu-less case.
    QList<BotaoPainel> tabela()
    {
        return {
            {&primeiro, "B_Primeiro", QStringLiteral("&Primeiro"), QStringLiteral("O primeiro (Ctrl+P)"),
             QStyle::SP_DialogSaveButton, [this] { ++cliquesPrimeiro; }, "Primeiro1",
             QKeySequence(Qt::CTRL | Qt::Key_P)},
            {&segundo, "B_Segundo", QString(), QStringLiteral("Só o glifo"), QStyle::SP_TrashIcon,
             [this] { ++cliquesSegundo; }},
        };
    }
    QStringList ordem() const
    {
        QStringList nomes;
        // Items without a widget, such as spacers, are skipped.
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* w = layout->itemAt(i)->widget())
                nomes << w->objectName();
        return nomes;
    }
};

}   // namespace

TEST(PainelBotoes, ButtonsAreBuiltInTheTablesOrderWhereTheWindowPutsThem)
{
    struct Case {
        const char* name;
        // Index the first new button takes: at 1, Antes keeps 0, the new ones get 1 and 2, and
        // Depois moves to 3. -1 appends.
        int position;
        bool comLayout;
        QStringList ordem;
    };
    const Case cases[] = {
        {"after the first button", 1, true, {"Antes", "B_Primeiro", "B_Segundo", "Depois"}},
        {"at the start", 0, true, {"B_Primeiro", "B_Segundo", "Antes", "Depois"}},
        {"appended", -1, true, {"Antes", "Depois", "B_Primeiro", "B_Segundo"}},
        {"no layout", 0, false, {"Antes", "Depois"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Janela j;
        // Without a layout the buttons are still made and returned, but the bar's order stays as
        // it was.
        const QList<ui::ToolbarButton*> feitos = montarPainel(j.janela, j.barra, c.comLayout ? j.layout : nullptr,
                                                              c.position, j.tabela(), j.menu);
        ASSERT_EQ(feitos.size(), 2);
        EXPECT_EQ(feitos[0], j.primeiro);
        EXPECT_EQ(feitos[1], j.segundo);
        EXPECT_EQ(j.ordem(), c.ordem);
        for (ui::ToolbarButton* b : feitos)
            EXPECT_EQ(b->parentWidget(), j.barra);
    }
}

TEST(PainelBotoes, EachButtonShowsItsRowAndRunsItsHandler)
{
    Janela j;
    montarPainel(j.janela, j.barra, j.layout, 1, j.tabela(), j.menu);
    ASSERT_TRUE(j.primeiro && j.segundo);

    EXPECT_EQ(j.primeiro->objectName(), QStringLiteral("B_Primeiro"));
    EXPECT_EQ(j.primeiro->text(), QStringLiteral("&Primeiro"));
    EXPECT_EQ(j.primeiro->toolTip(), QStringLiteral("O primeiro (Ctrl+P)"));
    EXPECT_EQ(j.primeiro->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_FALSE(j.primeiro->icon().isNull());
    EXPECT_EQ(j.segundo->text(), QString());
    EXPECT_EQ(j.segundo->toolTip(), QStringLiteral("Só o glifo"));
    // Follows from the empty caption; the captioned button has its text under the icon.
    EXPECT_EQ(j.segundo->toolButtonStyle(), Qt::ToolButtonIconOnly);

    j.primeiro->click();
    j.segundo->click();
    j.segundo->click();
    EXPECT_EQ(j.cliquesPrimeiro, 1);
    EXPECT_EQ(j.cliquesSegundo, 2);

    // Only the row that names a menu item gets one, with the button's caption and the row's shortcut.
    QAction* item = j.menu->item(QStringLiteral("Primeiro1"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("&Primeiro"));
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    item->trigger();
    // One click and one trigger: the menu item runs the button's own handler.
    EXPECT_EQ(j.cliquesPrimeiro, 2);
    // Separators are left out of the count.
    int itens = 0;
    for (QAction* a : j.menu->actions())
        itens += a->isSeparator() ? 0 : 1;
    EXPECT_EQ(itens, 1);
}
