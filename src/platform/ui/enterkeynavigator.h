#pragma once
// Enter as "next field" for a window, seeing every key pressed inside it (as the host's key preview):
// in a data grid Enter moves to the next column (from the last back to the first) without leaving
// the grid; in a multi-line text box it is left alone unless asked otherwise; elsewhere it is
// swallowed and the focus moves to the next control in tab order. Keys with modifiers (Alt+Enter)
// pass untouched.
//
//     new EnterKeyNavigator(this);                                   // a detail window
//     new EnterKeyNavigator(this, EnterKeyNavigator::MultiLine::MovesFocus);

#include "uiexport.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace vorta::ui {

class VORTA_UI_EXPORT EnterKeyNavigator : public QObject {
    Q_OBJECT
public:
    enum class MultiLine { KeepsEnter, MovesFocus };

    /// Works for window while it lives (it is the window's child).
    explicit EnterKeyNavigator(QWidget* window, MultiLine multiLine = MultiLine::KeepsEnter);

    /// What Enter does from the focused control; false when Enter is left to the control.
    static bool nextField(QWidget* focus, MultiLine multiLine = MultiLine::KeepsEnter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    MultiLine m_multiLine;
};

}   // namespace vorta::ui
