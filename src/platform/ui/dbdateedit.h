#pragma once
// A date box in the short date format with a calendar, bound to a field or standing alone (the
// console's period boxes). A null date shows as an empty box; date() is then invalid.

#include "fieldlink.h"
#include "uiexport.h"

#include <QDateEdit>

namespace vorta::ui {

class VORTA_UI_EXPORT DbDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);
    FieldLink& dataLink() const { return *m_link; }

    /// The date shown; invalid when the box is empty.
    QDate value() const;
    /// Shows a date; an invalid one empties the box.
    void setValue(const QDate& date);

    /// The host's short date picture ("dd/mm/yyyy") as a Qt display format ("dd/MM/yyyy").
    static QString displayFormatOf(const QString& shortDateFormat, QChar dateSeparator);

private:
    FieldLink* m_link;
};

} // namespace vorta::ui
