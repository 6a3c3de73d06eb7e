#include "enterkeynavigator.h"

#include "datagrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vorta::ui {

namespace {

template <typename T> T* enclosing(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (auto* found = qobject_cast<T*>(w))
            return found;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

}   // namespace

EnterKeyNavigator::EnterKeyNavigator(QWidget* window, MultiLine multiLine)
    : QObject(window),
      m_window(window),
      m_multiLine(multiLine)
{
    qApp->installEventFilter(this);
}

bool EnterKeyNavigator::nextField(QWidget* focus, MultiLine multiLine)
{
    if (!focus)
        return false;
    if (DataGrid* grid = enclosing<DataGrid>(focus)) {
        grid->moveToNextColumn();
        return true;
    }
    const bool multiLineBox = enclosing<QPlainTextEdit>(focus) || enclosing<QTextEdit>(focus);
    if (multiLineBox && multiLine == MultiLine::KeepsEnter)
        return false;
    // Tab sent to the window moves the focus along the tab order, whatever the focused control does with Tab.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(focus->window(), &tab);
    return true;
}

bool EnterKeyNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier) != 0)
        return false;
    // Once per key: when it reaches the focused control of this window.
    QWidget* focus = QApplication::focusWidget();
    if (watched != focus || !focus || focus->window() != m_window)
        return false;
    return nextField(focus, m_multiLine);
}

}   // namespace vorta::ui
