#pragma once
// The look of a data grid, as the style repository of the console names it: "Default" for plain
// views and "Default2" for banded views, both "Windows Standard".

#include "uiexport.h"

#include <QColor>
#include <QString>

namespace vorta::ui {

struct VORTA_UI_EXPORT GridStyle {
    QString name;
    QString caption;
    QColor content;   ///< background of the rows
    QColor contentEven;   ///< background of the even rows (the second, the fourth...)
    QColor text;
    QString fontFamily;
    int fontPixelSize = 0;
    QColor selectionText;
    QColor selectionBackground;
    QColor inactiveSelectionText;   ///< the selected row while the grid has no focus
    QColor inactiveSelectionBackground;
    QColor header;   ///< column headers
    QColor bandHeader;
    QColor footer;
    QColor indicator;   ///< the row indicator at the left

    /// The sheet of that name ("Default", "Default2"), or nullptr.
    static const GridStyle* find(const QString& name);
};

}   // namespace vorta::ui
