#pragma once
// A window's (or a control's) shortcut menu whose items keep their shortcuts when the menu is
// closed: each item is also an action of its owner, so its shortcut works while the focus is inside
// the owner, also when the toolbar button doing the same job is hidden. Triggering an item runs its
// handler inside the event guard; a disabled item does nothing. A handler can be replaced by name.
// When menus of several controls of one window have an item with the same key, the key goes to the
// menu nearest to the focused control: the control's own menu, then its parents' menus outwards.
//
//     auto* menu = new PopupMenu(QStringLiteral("PopupMenu1"), this);
//     menu->addItem(QStringLiteral("Altera1"), QStringLiteral("&Altera"), QKeySequence(Qt::ALT | Qt::Key_Return),
//                   [this] { Altera1Click(); });
//     menu->addSeparatorItem(QStringLiteral("N1"));

#include "uiexport.h"

#include <QHash>
#include <QKeySequence>
#include <QMenu>

#include <functional>

namespace vorta::ui {

class VORTA_UI_EXPORT PopupMenu : public QMenu {
    Q_OBJECT
public:
    /// The shortcut menu of owner, shown when owner asks for a context menu.
    PopupMenu(const QString& name, QWidget* owner);

    /// Adds an item; a shortcut with Return also answers to the keypad's Enter.
    QAction* addItem(const QString& name, const QString& caption, const QKeySequence& shortcut = {},
                     std::function<void()> handler = {});
    QAction* addSeparatorItem(const QString& name);
    /// The item of that name, or nullptr.
    QAction* item(const QString& name) const;
    /// Replaces the handler of an item.
    void setHandler(const QString& name, std::function<void()> handler);

    /// The enabled item with that key in the menu nearest to the focused control, or nullptr.
    static QAction* nearestItem(const QKeySequence& key);

private:
    QWidget* m_owner;
    QHash<QString, std::function<void()>> m_handlers;
};

}   // namespace vorta::ui
