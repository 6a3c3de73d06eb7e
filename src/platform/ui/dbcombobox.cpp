/*
 * Keeps a drop-down list and a text field in step through a FieldLink. The link calls showText()
 * to select the item for the field's value, and its write callback stores the chosen item's data,
 * or its text when the item carries none. A user's choice goes through modify() and then
 * updateRecord(), and changed() follows only when both succeed. Replacing the items resets the
 * link, so the selection is worked out afresh against the new list.
 */
#include "dbcombobox.h"

#include "eventguard.h"

#include "platform/db/field.h"

#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace vorta::ui {

DbComboBox::DbComboBox(QWidget* parent)
    : QComboBox(parent),
      m_link(new FieldLink(
          this, [this](db::Field* f) { showText(f && !f->isNull() ? f->asString() : QString()); },
          [this](db::Field& f) {
              const QVariant value = currentData();
              f.setAsString(value.isValid() ? value.toString() : currentText());
          }))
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
    setItems(items, {});
}

void DbComboBox::setItems(const QStringList& texts, const QStringList& values)
{
    QList<std::pair<QString, QString>> items;
    for (int i = 0; i < texts.size(); ++i)
        items.append({texts.at(i), values.value(i)});
    // Texts and values are sorted as pairs, so each value stays with its text; equal texts keep
    // their given order.
    if (m_sorted)
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
        });
    m_items.clear();
    m_values.clear();
    for (const auto& [text, value] : items) {
        m_items << text;
        m_values << value;
    }
    const bool withValues = !values.isEmpty();
    {
        const QSignalBlocker blocker(this);
        clear();
        for (int i = 0; i < m_items.size(); ++i)
            addItem(m_items.at(i), withValues ? QVariant(m_values.at(i)) : QVariant());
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
    // Items set without values hold only empty strings here, so one non-empty value shows that
    // values were given. Turning sorting off keeps the present order, as the earlier one is not
    // stored.
    const bool withValues = std::any_of(m_values.begin(), m_values.end(),
                                        [](const QString& v) { return !v.isEmpty(); });
    setItems(QStringList(m_items), withValues ? QStringList(m_values) : QStringList());
}

void DbComboBox::showText(const QString& text)
{
    const QSignalBlocker blocker(this);
    // Text fields of fixed width come back padded with blanks.
    const bool withValues = itemData(0).isValid();
    auto find = [&](const QString& t) {
        return withValues ? findData(t, Qt::UserRole, Qt::MatchFixedString) : findText(t, Qt::MatchExactly);
    };
    // The value is tried as it came first, then trimmed: "OU  " misses and "OU" is found.
    int index = find(text);
    if (index < 0)
        index = find(text.trimmed());
    setCurrentIndex(text.trimmed().isEmpty() ? -1 : index);
}

}   // namespace vorta::ui
