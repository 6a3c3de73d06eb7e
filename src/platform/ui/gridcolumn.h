#pragma once
// One column of a data grid: the field it shows and how.
//
//     {.fieldName = "PLACA", .caption = "Placa", .band = 0, .editMask = ">NNN 9N99; ",
//      .onValidate = [this](CellValidation& v) { validatePlaca(v); }}

#include "cellvalidation.h"

#include <QIcon>
#include <QString>

#include <functional>

namespace vorta::ui {

struct GridColumn {
    QString fieldName {};
    QString caption {};                       ///< empty: the field's display label
    int band = -1;                            ///< index into the grid's bands; -1 for none
    bool readOnly = false;
    bool visible = true;
    int width = 0;                            ///< pixels; 0 sizes the column to its contents
    Qt::Alignment alignment = {};             ///< empty: numbers to the right, the rest to the left
    QString editMask {};                      ///< QLineEdit input mask of the cell editor
    /// Refuses a typed text that does not fill the edit mask ("%1": the text), before the validation
    /// handler runs; empty: a general message. A blank text is not refused.
    QString incompleteText {};
    bool button = false;                      ///< a glyph button at the right of the cell
    QIcon buttonGlyph {};                     ///< empty: an ellipsis
    /// Runs when a typed value is committed, before it reaches the field.
    std::function<void(CellValidation&)> onValidate {};
};

} // namespace vorta::ui
