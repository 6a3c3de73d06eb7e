#pragma once
// A flat toolbar button as the windows' toolbars have them: the glyph above a bold navy caption,
// 65 pixels wide; without a caption, a glyph-only button. Disabled, its caption greys with its glyph.

#include "uiexport.h"

#include <QToolButton>

namespace vorta::ui {

class VORTA_UI_EXPORT ToolbarButton : public QToolButton {
    Q_OBJECT
public:
    ToolbarButton(const QString& name, const QString& caption, const QString& hint, const QIcon& glyph = {},
                  QWidget* parent = nullptr);
};

}   // namespace vorta::ui
