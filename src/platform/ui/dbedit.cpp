/*
 * Ties a line edit to its FieldLink; textEdited fires for typing only, so showing the field never
 * calls modify().
 */
#include "dbedit.h"

#include "platform/db/field.h"

namespace vorta::ui {

DbEdit::DbEdit(QWidget* parent)
    : QLineEdit(parent),
      m_link(new FieldLink(
          this, [this](db::Field* f) { setText(f ? f->asString() : QString()); },
          [this](db::Field& f) { f.setAsString(text()); }))
{
    connect(this, &QLineEdit::textEdited, m_link, &FieldLink::modify);
}

}   // namespace vorta::ui
