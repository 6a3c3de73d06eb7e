#pragma once
// A date box in the short date format with a calendar, bound to a field or standing alone (the
// console's period boxes). A null date shows as an empty box; date() is then invalid.
//
// A date is typed whole, as into a text box: with the text selected, the cursor at its start (Home)
// or the box empty, the keys typed ("01/12/2026", or the digits alone) replace the date, which
// changes once they make a whole date; Backspace takes a key back and Escape gives the date back.
// A part of a date left behind is dropped when the box is left. Tab leaves the box at once (no
// stepping through day, month and year); the arrows still step the section under the cursor.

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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    /// Takes one typed key into the date being typed; false when it is no part of one.
    bool typeKey(QChar key);
    /// Shows the keys typed so far as they are.
    void showTyped();
    /// Ends the typing of a date; what was typed and is no date gives the date shown before back.
    void endTyping();
    /// The date the keys typed so far make, when they make a whole one.
    QDate typedDate() const;

    FieldLink* m_link;
    QString m_typed;   ///< the keys of a date being typed; empty when none is
};

}   // namespace vorta::ui
