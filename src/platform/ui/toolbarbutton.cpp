#include "toolbarbutton.h"

#include <QFontMetrics>

#include <algorithm>

namespace vorta::ui {

ToolbarButton::ToolbarButton(const QString& name, const QString& caption, const QString& hint, const QIcon& glyph,
                             QWidget* parent)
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
    setMinimumHeight(26);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    // 65 pixels, or what a longer caption needs ("&Validar Erros").
    setFixedWidth(std::max(65, QFontMetrics(f).horizontalAdvance(QString(caption).remove(QLatin1Char('&'))) + 12));
    // Navy while it can be pressed; a disabled caption keeps the style's grey, as the glyph does.
    QPalette p = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::ButtonText, QColor(0, 0, 128));
    setPalette(p);
}

}   // namespace vorta::ui
