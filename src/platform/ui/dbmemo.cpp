/*
 * Each text change goes to the link's modify(), which ignores the ones caused by the link showing
 * the field itself.
 */
#include "dbmemo.h"

#include "platform/db/field.h"

namespace vorta::ui {

DbMemo::DbMemo(QWidget* parent)
    : QPlainTextEdit(parent),
      m_link(new FieldLink(
          this, [this](db::Field* f) { setPlainText(f ? f->asString() : QString()); },
          [this](db::Field& f) { f.setAsString(toPlainText()); }))
{
    connect(this, &QPlainTextEdit::textChanged, m_link, &FieldLink::modify);
}

}   // namespace vorta::ui
