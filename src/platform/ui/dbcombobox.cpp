#include "dbcombobox.h"

#include "eventguard.h"

#include "platform/db/field.h"

#include <QSignalBlocker>

namespace vorta::ui {

DbComboBox::DbComboBox(QWidget* parent)
    : QComboBox(parent),
      m_link(new FieldLink(
          this, [this](db::Field* f) { showText(f && !f->isNull() ? f->asString() : QString()); },
          [this](db::Field& f) { f.setAsString(currentText()); }))
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!m_link->modify())
            return;
        if (EventGuard::run(this, [this] { m_link->updateRecord(); }))
            Q_EMIT changed();
    });
}

void DbComboBox::setItems(const QStringList& items)
{
    m_items = items;
    if (m_sorted)
        m_items.sort(Qt::CaseInsensitive);
    {
        const QSignalBlocker blocker(this);
        clear();
        addItems(m_items);
    }
    m_link->reset();
}

QStringList DbComboBox::items() const
{
    return m_items;
}

void DbComboBox::setSorted(bool on)
{
    m_sorted = on;
    setItems(m_items);
}

void DbComboBox::showText(const QString& text)
{
    const QSignalBlocker blocker(this);
    // Text fields of fixed width come back padded with blanks.
    int index = findText(text, Qt::MatchExactly);
    if (index < 0)
        index = findText(text.trimmed(), Qt::MatchExactly);
    setCurrentIndex(text.trimmed().isEmpty() ? -1 : index);
}

}   // namespace vorta::ui
