/*
 * Offers the rows of a list dataset as items, each with the list field's text and the key field's
 * value, and writes the chosen key to the bound field. reload() rebuilds the items on the list
 * source's signals, while setKeyValue() selects by key. m_key outlives both, so the selection
 * survives a rebuild.
 */
#include "dblookupcombobox.h"

#include "eventguard.h"
#include "fieldtext.h"

#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QSignalBlocker>

namespace vorta::ui {

namespace {

// Keys that both read as numbers compare by value, so 7 equals "007"; others compare as text. A
// null matches nothing, not even another null.
bool sameKey(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return false;
    bool okA = false;
    bool okB = false;
    const double x = a.toDouble(&okA);
    const double y = b.toDouble(&okB);
    return okA && okB ? x == y : a.toString() == b.toString();
}

}   // namespace

DbLookupComboBox::DbLookupComboBox(QWidget* parent)
    : QComboBox(parent),
      m_link(new FieldLink(
          this,
          [this](db::Field* f) {
              // Without a data source the box stands alone, and a key set by setKeyValue() must
              // not be wiped.
              if (m_link && m_link->dataSource())
                  setKeyValue(f ? f->value() : QVariant());
          },
          [this](db::Field& f) { f.setValue(keyValue()); }))
{
    connect(this, &QComboBox::activated, this, [this](int index) {
        m_key = itemData(index);
        if (m_link->modify())
            EventGuard::run(this, [this] { m_link->updateRecord(); });
    });
}

void DbLookupComboBox::setListSource(db::DataSource* source, const QString& keyField, const QString& listField)
{
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = source;
    m_keyField = keyField;
    m_listField = listField;
    if (source) {
        connect(source, &db::DataSource::dataSetChanged, this, &DbLookupComboBox::reload);
        connect(source, &db::DataSource::recordChanged, this, &DbLookupComboBox::reload);
    }
    reload();
}

void DbLookupComboBox::reload()
{
    const QSignalBlocker blocker(this);
    clear();
    db::Query* q = m_list ? m_list->dataSet() : nullptr;
    const db::Field* keyField = q && q->active() ? q->findField(m_keyField) : nullptr;
    const db::Field* listField = q && q->active() ? q->findField(m_listField) : nullptr;
    if (keyField && listField) {
        for (int row = 0; row < q->recordCount(); ++row)
            addItem(fieldText(*listField, q->valueAt(row, listField->index())), q->valueAt(row, keyField->index()));
    }
    // A key absent from the list shows no item but stays in m_key, so a later reload can find it.
    setKeyValue(m_key);
}

void DbLookupComboBox::setKeyValue(const QVariant& key)
{
    m_key = key;
    int found = -1;
    // Stops at the first match, so among duplicate keys the earliest row is shown.
    for (int i = 0; i < count() && found < 0; ++i) {
        if (sameKey(itemData(i), key))
            found = i;
    }
    setCurrentIndex(found);
}

}   // namespace vorta::ui
