#pragma once
// The hourglass while an action runs: set on construction, the default cursor back when it goes out
// of scope, also when the action fails.
//
//     WaitCursor cursor;
//     query.open();

#include <QApplication>

namespace vorta::ui {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}   // namespace vorta::ui
