#pragma once
// Draws and edits the cells of a DataGrid: the custom cell drawing hook, the glyph button of a
// button column, line editors with the column's input mask, and Enter in an editor as a move to the
// next column. An editor keeps what the user typed when the record changes under it.

#include "uiexport.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace vorta::ui {

class DataGrid;

class VORTA_UI_EXPORT DataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DataGridDelegate(DataGrid* grid);

    /// The next editor opened on index starts with text instead of the field's value.
    void setPendingText(const QModelIndex& index, const QString& text);
    /// Where a button column draws its glyph in a cell.
    static QRect buttonRect(const QRect& cell);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    /// Commits what the user typed; an editor left unchanged commits nothing.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    bool hasButton(const QModelIndex& index) const;
    QIcon glyph(const QModelIndex& index) const;

    DataGrid* m_grid;
    mutable QPersistentModelIndex m_pendingIndex;
    mutable QString m_pendingText;
};

}   // namespace vorta::ui
