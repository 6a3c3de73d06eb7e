#include "toolbarbutton.h"

namespace vorta::ui {

ToolbarButton::ToolbarButton(const QString& name, const QString& caption, const QString& hint, const QIcon& glyph, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(name);
    setText(caption);
    setToolTip(hint);
    setIcon(glyph);
    setIconSize(QSize(16, 16));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    if (caption.isEmpty()) {
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        return;
    }
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setFixedWidth(65);
    setMinimumHeight(26);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    setPalette(p);
}

} // namespace vorta::ui
