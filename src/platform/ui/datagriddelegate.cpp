/*
 * Paints the grid's cells and runs the line editors opened on them. An edit starts with the model
 * putting the dataset into editing, and only then is an editor created. It is filled from a
 * pending text or from the field, and text the user changed goes back through the model's setData,
 * which checks it. Painting asks the grid's drawing hook first and then draws what the hook left
 * to do. Button clicks and the Enter and Tab keys are handed to the grid.
 */
#include "datagriddelegate.h"

#include "customdrawcell.h"
#include "datagrid.h"
#include "datagridmodel.h"
#include "eventguard.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace vorta::ui {

namespace {

// Built on first use, since a pixmap needs the running application, then shared by the button
// columns that give no glyph.
QIcon ellipsisIcon()
{
    static const QIcon icon = [] {
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (int x : {1, 5, 9})
            p.drawRect(x, 8, 2, 2);
        return QIcon(pixmap);
    }();
    return icon;
}

// The keypad's Enter carries KeypadModifier, so that one is masked out; Enter with Shift, Ctrl or
// Alt does not count.
bool isEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == 0;
}

}   // namespace

DataGridDelegate::DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) { }

// The index is kept as a persistent one, so the text stays with its cell when rows are inserted or
// removed before the editor opens.
void DataGridDelegate::setPendingText(const QModelIndex& index, const QString& text)
{
    m_pendingIndex = index;
    m_pendingText = text;
}

QRect DataGridDelegate::buttonRect(const QRect& cell)
{
    const int side = qMin(cell.height(), 18);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A cell 100 wide and 24
    // high at (0, 0) gives side 18, x = 99 - 18 + 1 = 82 and y = 3, so the button covers 82 to 99.
    return QRect(cell.right() - side + 1, cell.top() + (cell.height() - side) / 2, side, side);
}

bool DataGridDelegate::hasButton(const QModelIndex& index) const
{
    const auto& columns = m_grid->gridModel()->columns();
    return index.column() >= 0 && index.column() < columns.size() && columns.at(index.column()).button;
}

// Needs an index whose column exists: the list is read without a range check.
QIcon DataGridDelegate::glyph(const QModelIndex& index) const
{
    const QIcon& given = m_grid->gridModel()->columns().at(index.column()).buttonGlyph;
    return given.isNull() ? ellipsisIcon() : given;
}

QWidget* DataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    DataGridModel* model = m_grid->gridModel();
    bool editing = false;
    // editing stays false unless beginEdit succeeds, and the null returned then tells the view to
    // open no editor.
    EventGuard::run(m_grid, [&] { editing = model->beginEdit(index); });
    if (!editing)
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
    const GridColumn& column = model->columns().at(index.column());
    if (!column.editMask.isEmpty())
        editor->setInputMask(column.editMask);
    if (column.button) {
        QAction* button = editor->addAction(glyph(index), QLineEdit::TrailingPosition);
        // The column number is captured instead of the index, which may no longer be valid by the
        // time the button is clicked.
        const int c = index.column();
        connect(button, &QAction::triggered, m_grid, [grid = m_grid, c] { grid->clickButton(c); });
    }
    return editor;
}

void DataGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit)
        return QStyledItemDelegate::setEditorData(editor, index);
    if (m_pendingIndex.isValid() && m_pendingIndex == index) {
        edit->setText(m_pendingText);
        // setText clears the modified flag, and setModelData skips an unmodified editor; without
        // this the reopened text could be left uncorrected and would never be checked again.
        edit->setModified(true);
        // The pending text serves one editor only; later calls for this cell read the field again.
        m_pendingIndex = QPersistentModelIndex();
        return;
    }
    // The view calls this again when the cell's data changes, so text already typed must not be
    // overwritten.
    if (!edit->isModified())
        edit->setText(index.data(Qt::EditRole).toString());
}

void DataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit)
        return QStyledItemDelegate::setModelData(editor, model, index);
    // One refusal, one message: an editor that loses the focus to the message of its own refusal
    // does not commit again.
    if (!edit->isModified() || m_grid->isRefusing())
        return;
    QString text = edit->text();
    // A masked editor left blank still holds the mask's literals.
    if (!edit->inputMask().isEmpty() && text.trimmed().isEmpty())
        text.clear();
    // The result is not needed here: the model reports a refused value through valueRejected.
    model->setData(index, text, Qt::EditRole);
}

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    // The hook's colours are read from and written back to this same group and role, the ones that
    // match the cell's state.
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (opt.state & QStyle::State_Active)                                ? QPalette::Active
                                                                            : QPalette::Inactive;
    const QPalette::ColorRole textRole = selected ? QPalette::HighlightedText : QPalette::Text;

    CustomDrawCell cell;
    cell.row = index.row();
    cell.column = index.column();
    cell.selected = selected;
    cell.bounds = opt.rect;
    cell.painter = painter;
    cell.text = opt.text;
    cell.textColor = opt.palette.color(group, textRole);
    cell.font = opt.font;
    cell.model = m_grid->gridModel();
    // Pen, font or clipping changed by the hook must not carry over into the drawing below or into
    // the next cell.
    painter->save();
    m_grid->customDrawCell(cell);
    painter->restore();
    // The hook drew the whole cell itself, so the glyph button is left out as well.
    if (cell.done)
        return;

    opt.text = cell.text;
    opt.font = cell.font;
    opt.palette.setColor(group, textRole, cell.textColor);
    // A selected cell is filled with the highlight colour, which would cover backgroundBrush, so
    // the hook's colour goes into the palette there.
    if (cell.background.isValid()) {
        if (selected)
            opt.palette.setColor(group, QPalette::Highlight, cell.background);
        else
            opt.backgroundBrush = cell.background;
    }
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    if (!hasButton(index)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return;
    }
    // The whole cell's background first, then the text beside the glyph button.
    QStyleOptionViewItem back(opt);
    back.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &back, painter, opt.widget);
    const QRect buttonArea = buttonRect(opt.rect);
    opt.rect.setRight(buttonArea.left() - 1);
    // The focus frame was drawn around the whole cell by the first pass; a second one would frame
    // the text alone.
    opt.state &= ~QStyle::State_HasFocus;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    QStyleOptionButton button;
    button.rect = buttonArea;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.icon = glyph(index);
    button.iconSize = QSize(12, 12);
    style->drawControl(QStyle::CE_PushButton, &button, painter, opt.widget);
}

bool DataGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    // The click counts on release. The press and the double-click are still consumed, so that they
    // do not open an editor under the button.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if ((press || event->type() == QEvent::MouseButtonRelease) && hasButton(index)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
            if (!press)
                m_grid->clickButtonAt(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool DataGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab leaves the cell as Enter does, through the column's checks: Qt's own handling keeps a
        // partly filled mask silently.
        const bool tab = key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == 0;
        // Shift+Tab arrives as a key of its own, usually with Shift still set, so its modifiers
        // are not tested.
        const bool backtab = key->key() == Qt::Key_Backtab;
        if (isEnter(key) || tab) {
            m_grid->moveToNextColumn();
            return true;
        }
        if (backtab) {
            m_grid->moveToPreviousColumn();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}   // namespace vorta::ui
