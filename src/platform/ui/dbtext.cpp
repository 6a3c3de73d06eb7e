#include "dbtext.h"

#include "platform/db/field.h"

namespace vorta::ui {

DbText::DbText(QWidget* parent)
    : QLabel(parent),
      m_link(new FieldLink(this, [this](db::Field* f) { setText(f ? f->asString() : QString()); }, {}))
{
}

void DbText::setNavyBold(bool on)
{
    if (!on) {
        // Empty palette and font: back to what the parent gives.
        setPalette(QPalette());
        setFont(QFont());
        return;
    }
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    setPalette(p);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

}   // namespace vorta::ui
