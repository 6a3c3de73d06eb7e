#pragma once
// A row of buttons that move through and edit a dataset (the host framework's data navigator): first,
// prior, next, last, insert, delete, edit, post and cancel. A window shows only the buttons it wants;
// delete asks "Exclui o registro?" first unless confirmation is off. Buttons are enabled as the
// dataset allows: moving needs rows in that direction, delete needs a row, post and cancel need an
// edit or insert in progress.
//
//     nav->setDataSource(&dsCriterio);
//     nav->setVisibleButtons(DbNavigator::Insert | DbNavigator::Delete);
//     nav->setConfirmDelete(false);

#include "uiexport.h"

#include "platform/db/datasource.h"

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace vorta::ui {

class VORTA_UI_EXPORT DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit DbNavigator(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_source; }
    void setVisibleButtons(Buttons buttons);
    Buttons visibleButtons() const { return m_visible; }
    bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool on) { m_confirmDelete = on; }

    QToolButton* button(Button which) const;
    /// Does what the button does (inside the event guard, as a click).
    void click(Button which);

private:
    void act(Button which);
    void updateButtons();

    QPointer<db::DataSource> m_source;
    Buttons m_visible;
    bool m_confirmDelete = true;
    QList<QPair<Button, QToolButton*>> m_buttons;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DbNavigator::Buttons)

}   // namespace vorta::ui
