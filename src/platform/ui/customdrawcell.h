#pragma once
// What a grid's custom cell drawing handler receives for each cell it draws. The handler may change
// the colours, font or text the grid then draws, or draw the cell itself with the painter and set
// done. The row's values are at hand, so a whole line can be coloured by one of its columns:
//
//     grid->setOnCustomDrawCell([](CustomDrawCell& cell) {
//         if (!cell.selected && !cell.displayText("MENSAGEM_ERRO").isEmpty())
//             cell.textColor = QColor(255, 0, 0);
//     });

#include "uiexport.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QVariant>

class QPainter;

namespace vorta::ui {

class DataGridModel;

struct VORTA_UI_EXPORT CustomDrawCell {
    int row = -1;
    int column = -1;
    bool selected = false;   ///< the cell's row is the selected row
    QRect bounds;   ///< the cell in the painter's coordinates
    QPainter* painter = nullptr;
    QString text;   ///< what the grid will draw
    QColor textColor;   ///< preset from the grid's style
    QColor background;   ///< invalid: the style's background
    QFont font;
    bool done = false;   ///< the handler drew the cell itself
    const DataGridModel* model = nullptr;

    /// The value of a field in this cell's row.
    QVariant value(const QString& fieldName) const;
    /// A field's value in this cell's row as the grid shows it.
    QString displayText(const QString& fieldName) const;
};

}   // namespace vorta::ui
