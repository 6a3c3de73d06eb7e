/*
 * Ties a table view to a data set through a model, so the current record, the pending edit and the
 * column layout stay in step in both directions. A row change in the view moves the record, and a
 * record change moves the view, with m_syncing marking the second so that it is not sent back.
 * Column widths start from m_naturalWidths, which applyColumns fills and the fitting methods then
 * share out or stretch. A refused value is recorded in m_rejection at once but shown later from
 * the event loop; until then it blocks record moves.
 */
#include "datagrid.h"

#include "bandedheaderview.h"
#include "datagriddelegate.h"
#include "datagridmodel.h"
#include "eventguard.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QHelpEvent>

#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"

#include <cmath>
#include <stdexcept>

namespace vorta::ui {

namespace {

/// The footer row: one cell per shown column, under the grid, in step with its columns.
class FooterBar : public QWidget {
public:
    // Created without a parent; footerBar() gives it one, and a layout may later move it
    // elsewhere.
    explicit FooterBar(DataGrid* grid) : m_grid(grid)
    {
        setObjectName(QStringLiteral("Footer"));
        setFixedHeight(grid->fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!m_grid)
            return;
        // A style without a footer colour falls back to the palette's button colour.
        const QColor back = m_grid->gridStyle().footer.isValid() ? m_grid->gridStyle().footer
                                                                 : palette().color(QPalette::Button);
        p.fillRect(rect(), back);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setFont(m_grid->font());
        // Columns start where the grid's viewport starts.
        const int offset = m_grid->viewport()->mapToGlobal(QPoint()).x() - mapToGlobal(QPoint()).x();
        for (int c = 0; c < m_grid->model()->columnCount(); ++c) {
            if (m_grid->isColumnHidden(c))
                continue;
            const QString text = m_grid->footerText(c);
            if (text.isEmpty())
                continue;
            // Column positions are relative to the grid's viewport, so the offset brings them into
            // this widget. With an offset of 2, a column scrolled to -30 is drawn from -28 and its
            // left part is clipped, just as in the grid.
            const QRect cell(m_grid->columnViewportPosition(c) + offset, 1, m_grid->columnWidth(c), height() - 2);
            p.setPen(palette().color(QPalette::Text));
            p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | m_grid->footerAlignment(c), text);
        }
    }

private:
    // Guarded because a layout can give the bar another parent, and the bar may then outlive the
    // grid; paintEvent checks it before use.
    QPointer<DataGrid> m_grid;
};

}   // namespace

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent),
      m_model(new DataGridModel(this)),
      m_header(new BandedHeaderView(this)),
      m_delegate(new DataGridDelegate(this))
{
    setHorizontalHeader(m_header);
    // Sizing a column to its content looks at the rows in view and the first 200, not at a thousand
    // rows of every column each time the data set reopens (an import of many lines reopens it).
    m_header->setResizeContentsPrecision(200);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    // Sideways by pixels: stepping by columns gives the thumb a place and size by the count of columns,
    // so that with one wide column among narrow ones it sits far from the part that shows, and a drag
    // moves the view the other way than the eye expects.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    setGridStyle(*GridStyle::find(QStringLiteral("Default")));

    // A signal joined to a signal: title clicks are passed on unchanged.
    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    connect(m_model, &DataGridModel::currentRowChanged, this, &DataGrid::syncFromDataSet);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Cleared before applyColumns, whose layoutMemoRows would otherwise take the old flag as a
        // reason to resize every row again.
        m_tallMemoRows = false;   // the rows are back at their default height
        applyColumns();
        syncFromDataSet();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::syncFromDataSet);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::layoutMemoRows);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // One changed memo column is enough to lay out all rows, so the loop stops at the
                // first and the pass runs at most once per signal.
                for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
                    if (m_model->isMemoColumn(column)) {
                        layoutMemoRows();
                        break;
                    }
                refitContents(topLeft.column(), bottomRight.column());
            });
    // The memo column's own resizes are left out because fitMemoColumn makes them itself and would
    // be called again from its own change.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column) {
        if (column != m_model->memoColumn())
            fitMemoColumn();
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::syncFromDataSet);
    connect(m_model, &DataGridModel::valueRejected, this,
            [this](const QModelIndex& index, const QString& typed, const QString& error) {
                // Recorded immediately, because moveColumn and currentChanged test the pending
                // flag right after a commit. Only the message and the reopening of the editor wait
                // for the event loop, when the commit in progress has returned.
                m_rejection = {index, typed, error, true};
                QMetaObject::invokeMethod(this, &DataGrid::showRejection, Qt::QueuedConnection);
            });
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataSource(db::DataSource* source)
{
    m_model->setDataSource(source);
}
db::DataSource* DataGrid::dataSource() const
{
    return m_model->dataSource();
}
const QList<GridColumn>& DataGrid::columns() const
{
    return m_model->columns();
}
int DataGrid::columnOf(const QString& fieldName) const
{
    return m_model->columnOf(fieldName);
}
void DataGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
}
bool DataGrid::isReadOnly() const
{
    return m_model->isReadOnly();
}
void DataGrid::setAutoPost(bool on)
{
    m_model->setAutoPost(on);
}

void DataGrid::setBands(const QStringList& captions)
{
    // Kept here because the header takes captions together with each section's band, and those
    // bands are collected from the columns in applyColumns.
    m_bands = captions;
    applyColumns();
}

void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    m_model->setColumns(columns);   // resets, which applies the columns
}

// Runs after each model reset and whenever the bands change. The order matters: own widths are set
// and recorded first, since the fitting steps below calculate from the recorded list.
void DataGrid::applyColumns()
{
    const QList<GridColumn>& columns = m_model->columns();
    QVector<int> bandOf;
    for (int c = 0; c < columns.size(); ++c) {
        const GridColumn& column = columns.at(c);
        setColumnHidden(c, !column.visible);
        setColumnWidth(c, naturalWidth(c));
        bandOf << column.band;
    }
    m_naturalWidths.clear();
    // Read back from the view, so the list holds the widths the header accepted, not the ones
    // asked for.
    for (int c = 0; c < columns.size(); ++c)
        m_naturalWidths << columnWidth(c);
    m_header->setBands(m_bands, bandOf);
    // At most one of these two acts: fitColumns returns unless auto width is on, and fitMemoColumn
    // returns when it is on.
    fitColumns();
    fitMemoColumn();
    layoutMemoRows();
    updateGeometries();   // the header's height changes with the band row
}

// The width a column wants before any sharing out. A text column given 80 with a title needing 95
// gets 95, however long its rows are. A Float column given 80 whose widest row needs 130 gets 130,
// so for measured columns the given width is only a minimum.
int DataGrid::naturalWidth(int column) const
{
    const GridColumn& c = m_model->columns().at(column);
    // A given width still leaves the title whole.
    const int title = m_header->sectionSizeHint(column);
    if (c.width > 0 && !c.fitContents && !wholeValues(column))
        return std::max(c.width, title);
    // As resizeColumnToContents measures: the rows (the first 200 and those in view) and the title.
    return std::max({c.width, sizeHintForColumn(column), title});
}

// True for the types whose columns widen to their content even when a width is given. Other types
// keep the given width unless fitContents is set, and viewportEvent offers the text of a cut cell
// as a tooltip. A column without a field counts as not whole.
bool DataGrid::wholeValues(int column) const
{
    const db::Field* field = m_model->fieldOf(column);
    if (!field)
        return false;
    switch (field->dataType()) {
    case db::FieldType::Float:
    case db::FieldType::Integer:
    case db::FieldType::DateTime:
    case db::FieldType::Boolean:
        return true;
    default:
        return false;
    }
}

bool DataGrid::isCut(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    const QString text = m_model->data(index, Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    QRect cell = visualRect(index);
    // The button covers the right end of the cell, so only the part to its left is available for
    // text.
    if (m_model->columns().value(index.column()).button)
        cell.setRight(DataGridDelegate::buttonRect(cell).left() - 1);
    // The item delegate's text margins, each side.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    // Each line is measured by itself and the widest decides. With a widest line of 92 and margins
    // of 3, 98 are needed, so a cell 95 wide is cut and one 98 wide is not.
    return widest + 2 * margin > cell.width();
}

bool DataGrid::viewportEvent(QEvent* event)
{
    // A cut cell's text is its tooltip; a tooltip of the model's own (a memo's lines) comes first.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && m_model->data(index, Qt::ToolTipRole).toString().isEmpty()) {
            if (isCut(index))
                QToolTip::showText(help->globalPos(), m_model->data(index, Qt::DisplayRole).toString(), viewport(),
                                   visualRect(index));
            else
                QToolTip::hideText();
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

// Follows changed data without a full applyColumns. Only shown columns measured by content are
// looked at, and the range is held within both the column list and the recorded widths.
void DataGrid::refitContents(int first, int last)
{
    const QList<GridColumn>& columns = m_model->columns();
    bool changed = false;
    for (int c = std::max(first, 0); c <= last && c < columns.size() && c < m_naturalWidths.size(); ++c) {
        if (!(columns.at(c).fitContents || wholeValues(c)) || isColumnHidden(c))
            continue;
        const int width = naturalWidth(c);
        // Compared with the recorded width, not the one on screen, so a column the user dragged
        // keeps that size until its content asks for a different width.
        if (width == m_naturalWidths.at(c))
            continue;
        m_naturalWidths[c] = width;
        // With auto width the recorded widths are only proportions, so nothing is resized here and
        // fitColumns shares the view out once after the loop.
        if (!m_autoWidth)
            setColumnWidth(c, width);
        changed = true;
    }
    if (changed)
        fitColumns();
}

// The (last) memo column takes what the other columns leave of the view, and never less than its
// content (its widest line among the rows sized) needs.
void DataGrid::fitMemoColumn()
{
    const int memo = m_model->memoColumn();
    if (m_autoWidth || memo < 0 || memo >= m_naturalWidths.size() || isColumnHidden(memo))
        return;
    int others = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (c != memo && !isColumnHidden(c))
            others += columnWidth(c);
    }
    // In a view 500 wide with other columns taking 380, a memo needing 90 is stretched to 120. If
    // the others take 450, it keeps 90 and the view scrolls.
    setColumnWidth(memo, std::max(m_naturalWidths.at(memo), viewport()->width() - others));
}

// Rows take the height of their memo's lines. The header asks sizeHintForRow() of every row in one
// pass, which costs a count of line breaks per row; setting rows one by one would cost far more. While
// every memo has one line, the rows keep the height they had.
void DataGrid::layoutMemoRows()
{
    bool tall = false;
    if (m_model->memoColumn() >= 0) {
        for (int row = 0, rows = m_model->rowCount(); row < rows && !tall; ++row)
            tall = m_model->memoLines(row) > 1;
    }
    // The flag still tells how the last pass ended. It forces one more pass after the last memo of
    // several lines has gone, so that tall rows shrink back.
    if (tall || m_tallMemoRows)
        verticalHeader()->resizeSections(QHeaderView::ResizeToContents);
    m_tallMemoRows = tall;
}

// Keeps the default row's padding and replaces its one line of text by the memo's lines. With a
// default height of 20, a font height of 14 and a line spacing of 14, three lines give 3 * 14 + 20
// - 14 = 48.
int DataGrid::sizeHintForRow(int row) const
{
    if (m_model->memoColumn() < 0)
        return QTableView::sizeHintForRow(row);
    const int single = verticalHeader()->defaultSectionSize();
    const int lines = m_model->memoLines(row);
    return lines <= 1 ? single
                      : std::max(single, lines * fontMetrics().lineSpacing() + single - fontMetrics().height());
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // An editable cell keeps the ordinary double click of the view; the popup is for cells that
    // cannot be edited, in rows whose memo has text.
    if (index.isValid() && !(m_model->flags(index) & Qt::ItemIsEditable) && !m_model->memoText(index.row()).isEmpty()) {
        setCurrentIndex(index);
        showMemo(index.row());
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

// Returns null when the row has no memo text. The popup deletes itself when closed, so a caller
// must not keep the pointer beyond that.
QDialog* DataGrid::showMemo(int row)
{
    const QString text = m_model->memoText(row);
    if (text.isEmpty())
        return nullptr;
    auto* popup = new QDialog(this, Qt::Popup);
    popup->setObjectName(QStringLiteral("MemoPopup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* memo = new QPlainTextEdit(text, popup);
    memo->setReadOnly(true);
    memo->setFont(font());
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);   // a line longer than the popup wraps
    layout->addWidget(memo);
    // Under the row, wide enough for its longest line (a longer one than the screen wraps), on the screen.
    const int column = m_model->memoColumn();
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Everything in the popup that is not text: document margins, frame, the layout's one pixel on
    // each side, and room for a vertical scroll bar.
    const int chrome = 2 * (int(memo->document()->documentMargin()) + memo->frameWidth() + 1)
        + memo->verticalScrollBar()->sizeHint().width();
    const int screenWidth = this->screen() ? this->screen()->availableGeometry().width() : 1024;
    // The upper limit is kept from falling below 360, since std::clamp needs ordered bounds. A
    // longest line of 200 with 30 of chrome makes 238, which is raised to 360.
    const int width = std::clamp(widest + chrome + 8, 360, std::max(360, screenWidth - 16));
    const int height = std::clamp(int(lines.size()) * metrics.lineSpacing() + chrome, 80, 400);
    const QRect cell = visualRect(m_model->index(row, 0));
    // Starts at the memo column but moves left to stay within the view: in a view 800 wide, a
    // popup of 360 for a column at 700 starts at 440. A view narrower than the popup puts it at 0.
    const int left = std::clamp(columnViewportPosition(column), 0, std::max(0, viewport()->width() - width));
    QPoint at = viewport()->mapToGlobal(QPoint(left, cell.bottom() + 1));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The screen has the last word on both axes. If the popup is larger than the free area,
        // its left or top edge stays visible.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width)));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height)));
    }
    popup->setGeometry(QRect(at, QSize(width, height)));
    popup->show();
    memo->setFocus();
    return popup;
}

// Turning it off puts back the recorded widths, so sizes changed by sharing out or by dragging are
// lost.
void DataGrid::setColumnAutoWidth(bool on)
{
    m_autoWidth = on;
    if (on) {
        fitColumns();
    } else {
        for (int c = 0; c < m_naturalWidths.size(); ++c)
            setColumnWidth(c, m_naturalWidths.at(c));
    }
}

void DataGrid::fitColumns()
{
    if (!m_autoWidth)
        return;
    int total = 0;
    QVector<int> shown;
    for (int c = 0; c < m_naturalWidths.size(); ++c) {
        if (!isColumnHidden(c)) {
            shown << c;
            // Counting at least 1 per column keeps the total above zero, since it is the divisor
            // below.
            total += std::max(1, m_naturalWidths.at(c));
        }
    }
    const int available = viewport()->width();
    if (shown.isEmpty() || available <= 0)
        return;
    // A view too narrow for the columns' own widths keeps them and scrolls, rather than cut their text.
    if (total > available) {
        for (int c : shown)
            setColumnWidth(c, std::max(1, m_naturalWidths.at(c)));
        return;
    }
    // Proportional shares; the last shown column takes what rounding left over.
    int used = 0;
    // Widths of 100, 50 and 50 in a view of 301 become 150, 75 and, for the last, 301 - 225 = 76.
    // The product is calculated in 64 bits so that it cannot overflow before the division.
    for (int i = 0; i < shown.size(); ++i) {
        const int c = shown.at(i);
        const int width = i + 1 == shown.size() ? available - used
                                                : int(qint64(available) * std::max(1, m_naturalWidths.at(c)) / total);
        setColumnWidth(c, std::max(width, 8));
        used += width;
    }
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
    fitMemoColumn();
}

void DataGrid::setGridStyle(const GridStyle& style)
{
    m_style = style;
    QPalette p = palette();
    // The two groups differ only in the selection colours, so a selected row looks different when
    // the window is not the active one. The disabled group keeps its colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, style.content);
        p.setColor(group, QPalette::AlternateBase, style.contentEven);
        p.setColor(group, QPalette::Text, style.text);
        const bool active = group == QPalette::Active;
        p.setColor(group, QPalette::Highlight, active ? style.selectionBackground : style.inactiveSelectionBackground);
        p.setColor(group, QPalette::HighlightedText, active ? style.selectionText : style.inactiveSelectionText);
    }
    setPalette(p);
    // Without this the view would not use the AlternateBase colour set above.
    setAlternatingRowColors(true);
    QFont f(style.fontFamily);
    f.setPixelSize(style.fontPixelSize);
    setFont(f);
    m_header->setColors(style.header, style.bandHeader);
    QPalette indicator = verticalHeader()->palette();
    indicator.setColor(QPalette::Button, style.indicator);
    verticalHeader()->setPalette(indicator);
}

// An unknown name changes nothing and returns false.
bool DataGrid::setGridStyle(const QString& name)
{
    const GridStyle* style = GridStyle::find(name);
    if (style)
        setGridStyle(*style);
    return style != nullptr;
}

// Lets the handler change the cell, and keeps its exceptions from passing through the painting
// code. A handler that fails usually does so for many cells in one paint, so only the first
// failure is queued and later ones are dropped until it is dealt with.
void DataGrid::customDrawCell(CustomDrawCell& cell) const
{
    if (!m_onCustomDrawCell)
        return;
    try {
        m_onCustomDrawCell(cell);
    } catch (...) {
        // Not from inside the paint: a message box there would ask for another paint.
        if (m_drawFailureQueued)
            return;
        m_drawFailureQueued = true;
        // Painting is const, but reporting the error needs the grid itself. It is also the context
        // of the queued call, which Qt drops if the grid is destroyed first.
        auto* self = const_cast<DataGrid*>(this);
        QMetaObject::invokeMethod(
            self,
            [self, error = std::current_exception()] {
                self->m_drawFailureQueued = false;
                EventGuard::handle(self, error);
            },
            Qt::QueuedConnection);
    }
}

// --- current row ----------------------------------------------------------------------------------

int DataGrid::firstShownColumn() const
{
    // Goes by logical index, not by the order on screen, and gives -1 when every column is hidden.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!isColumnHidden(c))
            return c;
    }
    return -1;
}

// Brings the view to the data set's record and keeps the column the user was in. It does nothing
// without a current record or when the view is already on that row, so it can be called after any
// change.
void DataGrid::syncFromDataSet()
{
    const int row = m_model->currentRow();
    const QModelIndex current = currentIndex();
    if (row < 0 || (current.isValid() && current.row() == row))
        return;
    const int column = current.isValid() ? current.column() : firstShownColumn();
    if (column < 0)
        return;
    // Makes currentChanged ignore the move below; otherwise it could try to move the data set in
    // answer to the data set's own move.
    QScopedValueRollback<bool> syncing(m_syncing, true);
    selectionModel()->setCurrentIndex(m_model->index(row, column),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Comes first because a refusal during this commit sets m_rejection.pending, which decides
    // below whether the record may move.
    QTableView::currentChanged(current, previous);   // commits an open editor
    // Moving between columns of the current record ends here and leaves the data set alone.
    if (m_syncing || !current.isValid() || current.row() == m_model->currentRow())
        return;
    // A refused value keeps the record where it is; showRejection brings the view back.
    const bool moved = !m_rejection.pending && EventGuard::run(this, [&] { m_model->setCurrentRow(current.row()); });
    // Queued because the selection is still in the middle of its own change; moving it back from
    // here would nest one change in another.
    if (!moved)
        QMetaObject::invokeMethod(this, &DataGrid::syncFromDataSet, Qt::QueuedConnection);
}

int DataGrid::focusedColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void DataGrid::setFocusedColumn(int column)
{
    // Falls back to the data set's record when the view has no current cell yet.
    const int row = currentIndex().isValid() ? currentIndex().row() : m_model->currentRow();
    if (row >= 0 && column >= 0 && column < m_model->columnCount())
        setCurrentIndex(m_model->index(row, column));
}

// --- keys, editing, buttons ------------------------------------------------------------------------

bool DataGrid::rowPending() const
{
    const db::Query* q = m_model->dataSet();
    // A read-only grid never counts the row as pending, even while its data set is being edited
    // elsewhere.
    return q && q->isEditing() && !m_model->isReadOnly();
}

bool DataGrid::event(QEvent* event)
{
    // Escape gives up a pending row before a window's own Escape (closing it) takes the key.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && state() != QAbstractItemView::EditingState && rowPending()) {
        // Accepting the override makes Qt deliver Escape as an ordinary key press, which reaches
        // keyPressEvent and cancelRow. With an editor open the state is EditingState, and the key
        // is left to the editor.
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter on the numeric keypad carries the keypad modifier, so that one is not counted.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == 0;
    const bool editing = state() == QAbstractItemView::EditingState;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && plain && !editing) {
        moveToNextColumn();
        event->accept();
        return;
    }
    // cancelRow stands last because it acts as well as answers: it must run only for a plain
    // Escape outside an editor. When it has nothing to cancel, the key goes on to the view.
    if (event->key() == Qt::Key_Escape && plain && !editing && cancelRow()) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool DataGrid::cancelRow()
{
    if (!rowPending())
        return false;
    // The editor is closed without a commit before the data set cancels, so its text cannot reach
    // the row afterwards.
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    // A refusal still waiting in the event loop then finds nothing pending and shows no message.
    m_rejection = {};
    EventGuard::run(this, [this] { m_model->dataSet()->cancel(); });
    return true;
}

void DataGrid::moveToNextColumn()
{
    moveColumn(1);
}

void DataGrid::moveToPreviousColumn()
{
    moveColumn(-1);
}

// Moves within the row and wraps at its ends, never to another record. An open editor is committed
// first, and a refused value keeps the cell where it is.
void DataGrid::moveColumn(int direction)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    if (QWidget* editor = indexWidget(current)) {
        commitData(editor);
        if (m_rejection.pending)
            return;
        // No hint is given, because the hints for the next or previous item would make the view
        // move as well.
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    const int count = m_model->columnCount();
    for (int step = 1; step <= count; ++step) {
        // The second addition and remainder turn a negative result positive: with 4 columns, going
        // back from column 0 gives (-1 + 4) % 4 = 3. The last step returns to the starting column,
        // so a single shown column stays current.
        const int column = ((current.column() + direction * step) % count + count) % count;
        if (!isColumnHidden(column)) {
            setCurrentIndex(m_model->index(current.row(), column));
            return;
        }
    }
}

void DataGrid::showRejection()
{
    // cancelRow may have cleared the refusal between the queued call and now.
    if (!m_rejection.pending)
        return;
    const Rejection r = m_rejection;
    // The refused editor is closed before the message shows, without committing: the message's
    // window takes the focus, and an editor losing it would commit (and be refused) again. Until the
    // message is read, nothing typed is committed and the record does not move.
    QScopedValueRollback<bool> refusing(m_refusing, true);
    if (QWidget* editor = r.index.isValid() ? indexWidget(r.index) : nullptr)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    // Wrapped as an exception so that it reaches the user by the same route as other errors. An
    // empty text is a silent refusal.
    if (!r.errorText.isEmpty())
        EventGuard::handle(this, std::make_exception_ptr(std::runtime_error(r.errorText.toStdString())));
    // Cleared only after the message, since currentChanged holds the record in place while it is
    // pending.
    m_rejection = {};
    if (!r.index.isValid())
        return;
    // Back to the refused cell, with the typed text to correct.
    syncFromDataSet();
    setCurrentIndex(r.index);
    // Handed to the delegate before edit() opens the editor that is to show it.
    m_delegate->setPendingText(r.index, r.typedText);
    edit(r.index);
}

// --- footer --------------------------------------------------------------------------------------

void DataGrid::setFooterSummaries(const QList<FooterSummary>& summaries)
{
    m_footerSummaries = summaries;
    // The bar may not have been asked for yet; when it exists it reads the summaries anew at each
    // paint.
    if (m_footer)
        m_footer->update();
}

// Created on first request and hidden until the caller shows it, so a grid without a footer pays
// nothing for it.
QWidget* DataGrid::footerBar()
{
    if (!m_footer) {
        m_footer = new FooterBar(this);
        m_footer->setParent(this);   // until a layout takes it
        m_footer->hide();
        auto repaint = [this] {
            if (m_footer)
                m_footer->update();
        };
        // The bar is the context object of these connections, so they end with it.
        connect(m_model, &QAbstractItemModel::modelReset, m_footer, repaint);
        connect(m_model, &QAbstractItemModel::rowsInserted, m_footer, repaint);
        connect(m_model, &QAbstractItemModel::rowsRemoved, m_footer, repaint);
        connect(m_header, &QHeaderView::sectionResized, m_footer, repaint);
        connect(m_header, &QHeaderView::sectionMoved, m_footer, repaint);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaint);
    }
    return m_footer;
}

QString DataGrid::footerText(int column) const
{
    const FooterSummary* s = footerSummary(column);
    // A summary without a value of its own shows the number of rows. A column without a summary
    // gives an empty text, which the bar skips.
    return s ? formatSummary(s->displayFormat, s->value ? *s->value : m_model->rowCount()) : QString();
}

Qt::Alignment DataGrid::footerAlignment(int column) const
{
    const FooterSummary* s = footerSummary(column);
    // Only the horizontal part is passed on, since the bar adds its own vertical centring.
    return s ? s->alignment & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
}

// Matches by field name regardless of case, and the first match wins. A column without a field
// name matches nothing. The pointer leads into m_footerSummaries and is good only until the
// summaries are replaced.
const DataGrid::FooterSummary* DataGrid::footerSummary(int column) const
{
    const QString field = m_model->columns().value(column).fieldName;
    for (const FooterSummary& s : m_footerSummaries)
        if (!field.isEmpty() && s.fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QString DataGrid::formatSummary(const QString& format, double value)
{
    return db::RegionalSettings::instance().formatPicture(format, value);
}

void DataGrid::clickButton(int column)
{
    // Text typed but not committed is dropped, so it is not committed while the button's handler
    // runs.
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    Q_EMIT buttonClicked(column);
}

// Selecting the cell may try to move the record, which can be refused. The button counts as
// clicked only if the data set really reached that row, so its handler does not act on another
// record.
void DataGrid::clickButtonAt(const QModelIndex& index)
{
    setCurrentIndex(index);
    if (m_model->currentRow() == index.row())
        clickButton(index.column());
}

}   // namespace vorta::ui
