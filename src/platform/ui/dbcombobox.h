#pragma once
// A drop-down list of fixed texts bound to a text field (the host framework's data-aware combo box
// in its drop-down-list style): the item whose text is the field's shows chosen, none when no item
// has it; choosing an item writes its text to the field (see FieldLink). With sorting on, the items
// are kept in alphabetical order.
//
//     auto* cmb = new DbComboBox(panel);
//     cmb->setItems({QStringLiteral("E"), QStringLiteral("OU")});
//     cmb->dataLink().bind(&dsCriterio, QStringLiteral("CONECTOR"));

#include "fieldlink.h"
#include "uiexport.h"

#include <QComboBox>

namespace vorta::ui {

class VORTA_UI_EXPORT DbComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DbComboBox(QWidget* parent = nullptr);
    FieldLink& dataLink() const { return *m_link; }

    /// Replaces the items (sorted when sorting is on) and shows the field again.
    void setItems(const QStringList& items);
    /// Items that show one text and write another: values[i] is what texts[i] writes to the field
    /// (and the field's value shows its text).
    void setItems(const QStringList& texts, const QStringList& values);
    QStringList items() const;
    bool sorted() const { return m_sorted; }
    void setSorted(bool on);

Q_SIGNALS:
    /// The user chose an item; emitted after its text reached the field.
    void changed();

private:
    void showText(const QString& text);

    FieldLink* m_link;
    QStringList m_items;
    QStringList m_values;   ///< per item, what it writes; empty: its text
    bool m_sorted = false;
};

}   // namespace vorta::ui
