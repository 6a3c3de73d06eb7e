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
    QString fieldName{};
    QString caption{};   ///< empty: the field's display label
    int band = -1;   ///< index into the grid's bands; -1 for none
    bool readOnly = false;
    bool visible = true;
    int width = 0;   ///< pixels (at least its title's); 0 sizes the column to its contents
    /// With a width: that is the least, and the column widens to its contents (the rows' text as they are
    /// read and as they change) when they need more.
    bool fitContents = false;
    Qt::Alignment alignment = {};   ///< empty: numbers to the right, the rest to the left
    /// A number's display picture (",0.00": thousands grouped, two decimals; RegionalSettings::formatPicture);
    /// empty: as the field shows it. Only what is shown changes; editing and the value do not.
    QString displayFormat{};
    QString editMask{};   ///< QLineEdit input mask of the cell editor
    /// Refuses a typed text that does not fill the edit mask ("%1": the text), before the validation
    /// handler runs; empty: a general message. A blank text is not refused.
    QString incompleteText{};
    bool button = false;   ///< a glyph button at the right of the cell
    QIcon buttonGlyph{};   ///< empty: an ellipsis
    /// A text of several lines, shown through a read-only memo: a carriage return or line feed starts
    /// a new line and the row grows to show them all; the column takes the width the other columns
    /// leave in the view; the whole text is the tooltip of every cell of its row, and a double-click
    /// on the row opens it in a read-only memo popup. One such column per grid.
    bool memo = false;
    /// Runs when a typed value is committed, before it reaches the field.
    std::function<void(CellValidation&)> onValidate{};
};

}   // namespace vorta::ui
