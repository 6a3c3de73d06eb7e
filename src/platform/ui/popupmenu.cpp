/*
 * Builds context menus whose actions belong both to the menu and to its owner widget, which is
 * what lets a shortcut fire while the menu is closed. A trigger looks its handler up by item name
 * in the menu's hash. When Qt reports a key as ambiguous, the item that receives the event asks
 * nearestItem which action should run, and that one may sit in another menu.
 */
#include "popupmenu.h"

#include "eventguard.h"

#include <QApplication>
#include <QShortcutEvent>

namespace vorta::ui {

namespace {

/// A menu item whose shortcut, when another menu of the same window has an item with the same key,
/// goes to the menu nearest to the focused control (its own menu, then its parents' menus outwards).
class MenuItem : public QAction {
public:
    using QAction::QAction;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Shortcut) {
            auto* se = static_cast<QShortcutEvent*>(e);
            // Qt does not trigger an action for an ambiguous key, so the choice is made here. The
            // event counts as handled even when no enabled item is found.
            if (se->isAmbiguous()) {
                if (QAction* nearest = PopupMenu::nearestItem(se->key()))
                    nearest->trigger();
                return true;
            }
        }
        return QAction::event(e);
    }
};

}   // namespace

PopupMenu::PopupMenu(const QString& name, QWidget* owner) : QMenu(owner), m_owner(owner)
{
    setObjectName(name);
    // Without this policy the owner does not emit customContextMenuRequested and the menu would
    // not open.
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(owner, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup(m_owner->mapToGlobal(at)); });
}

QAction* PopupMenu::addItem(const QString& name, const QString& caption, const QKeySequence& shortcut,
                            std::function<void()> handler)
{
    auto* action = new MenuItem(caption, this);
    action->setObjectName(name);
    QList<QKeySequence> shortcuts;
    if (!shortcut.isEmpty()) {
        shortcuts << shortcut;
        // Reading the first key is valid only because the sequence is not empty. Alt+Return also
        // gets Alt+Enter with the keypad modifier; a sequence of several keys is left as it is.
        const QKeyCombination key = shortcut[0];
        if (shortcut.count() == 1 && key.key() == Qt::Key_Return)
            shortcuts << QKeySequence(QKeyCombination(key.keyboardModifiers() | Qt::KeypadModifier, Qt::Key_Enter));
    }
    action->setShortcuts(shortcuts);
    // On a control the key works only with the focus in it or its children, so two controls can
    // use the same key.
    action->setShortcutContext(m_owner->isWindow() ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
    addAction(action);
    m_owner->addAction(action);
    m_handlers.insert(name, std::move(handler));
    EventGuard::connect(action, &QAction::triggered, this, [this, name] {
        // Looked up at each trigger, so setHandler takes effect without a new connection. The copy
        // keeps the running function alive if it replaces its own handler.
        if (const std::function<void()> stored = m_handlers.value(name))
            stored();
    });
    return action;
}

QAction* PopupMenu::addSeparatorItem(const QString& name)
{
    QAction* separator = addSeparator();
    separator->setObjectName(name);
    return separator;
}

QAction* PopupMenu::item(const QString& name) const
{
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void PopupMenu::setHandler(const QString& name, std::function<void()> handler)
{
    m_handlers.insert(name, std::move(handler));
}

}   // namespace vorta::ui

namespace vorta::ui {

QAction* PopupMenu::nearestItem(const QKeySequence& key)
{
    // Walks from the focused widget outwards and stops after its window. A disabled item is passed
    // over, so the key can reach an enabled one in an outer menu. With no focused widget the
    // result is nullptr.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        for (PopupMenu* menu : w->findChildren<PopupMenu*>(Qt::FindDirectChildrenOnly)) {
            if (menu->m_owner != w)
                continue;
            for (QAction* action : menu->actions())
                if (action->isEnabled() && action->shortcuts().contains(key))
                    return action;
        }
        if (w->isWindow())
            break;
    }
    return nullptr;
}

}   // namespace vorta::ui
