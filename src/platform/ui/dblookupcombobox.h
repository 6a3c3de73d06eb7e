#pragma once
// A drop-down list of the rows of a list dataset: each item shows a list field and stands for a key
// field. It may be bound to a field that takes the chosen key (see FieldLink), or stand alone and be
// read with keyValue() (the console's company box).
//
//     cmbEmpresa->setListSource(&dsEmpresa, QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("EMPRESA"));
//     cmbEmpresa->setKeyValue(EmpresaAtual());

#include "fieldlink.h"
#include "uiexport.h"

#include "platform/db/datasource.h"

#include <QComboBox>
#include <QPointer>

namespace vorta::ui {

class VORTA_UI_EXPORT DbLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DbLookupComboBox(QWidget* parent = nullptr);
    FieldLink& dataLink() const { return *m_link; }

    /// The list: its rows, the key field each item stands for and the field it shows.
    void setListSource(db::DataSource* source, const QString& keyField, const QString& listField);
    /// The chosen key; it stays when the list is reloaded, and shows no item when the list lacks it.
    const QVariant& keyValue() const { return m_key; }
    /// Chooses the item of that key (numbers compare as numbers); none when no item has it.
    void setKeyValue(const QVariant& key);

private:
    void reload();

    FieldLink* m_link;
    QPointer<db::DataSource> m_list;
    QString m_keyField;
    QString m_listField;
    QVariant m_key;
};

}   // namespace vorta::ui
