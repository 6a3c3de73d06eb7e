#pragma once
// What a grid column's validation handler receives when a typed value is committed: it may replace
// the text, or reject the value with a message for the user (no message: rejected silently).

#include <QString>

namespace vorta::ui {

struct CellValidation {
    int row = -1;
    int column = -1;
    QString fieldName{};
    QString text{};   ///< the typed text; the handler may replace it
    bool error = false;   ///< the value is refused: the field keeps what it held
    QString errorText{};   ///< shown to the user when refusing; empty refuses silently

    void reject(const QString& message = {})
    {
        error = true;
        errorText = message;
    }
};

}   // namespace vorta::ui
