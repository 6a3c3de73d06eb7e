#pragma once
// A window's button panel described as a table: each row one button with its name, caption, hint,
// glyph and handler, and, when the window's popup menu offers the same action, its menu item and
// shortcut. The console and the import detail window build theirs from such tables.

#include "eptaexport.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStyle>

#include <functional>

class QBoxLayout;
class QWidget;

namespace vorta::ui {
class PopupMenu;
class ToolbarButton;
}   // namespace vorta::ui

namespace vorta::epta {

/// One button of a panel.
struct BotaoPainel {
    ui::ToolbarButton** botao;   ///< where the window keeps it
    const char* nome;   ///< its object name
    QString legenda;   ///< the caption; none for a glyph-only button
    QString dica;   ///< the hint
    QStyle::StandardPixmap icone;   ///< the glyph, from the window's style
    std::function<void()> clique;   ///< run inside the event guard when clicked
    const char* itemMenu = nullptr;   ///< the popup menu's item of the same action, named so; none without
    QKeySequence atalho = {};   ///< the menu item's shortcut
    bool somenteLeitura = false;   ///< the action only reads: a window opened read-only keeps it
};

/// Builds the buttons of the table in its order, children of parent, with the glyphs of the window's
/// style; places them one after the other in layout from position on (appended at its end when
/// position is negative; not placed without a layout), connects their clicks, and adds the menu items
/// (caption as the button's) to menu. Returns the buttons in the table's order.
VORTA_EPTA_EXPORT QList<ui::ToolbarButton*> montarPainel(QWidget& janela, QWidget* parent, QBoxLayout* layout,
                                                         int position, const QList<BotaoPainel>& botoes,
                                                         ui::PopupMenu* menu = nullptr);

}   // namespace vorta::epta
