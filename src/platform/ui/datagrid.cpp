#include "datagrid.h"

#include "bandedheaderview.h"
#include "datagriddelegate.h"
#include "datagridmodel.h"
#include "eventguard.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

#include <stdexcept>

namespace vorta::ui {

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new DataGridModel(this))
    , m_header(new BandedHeaderView(this))
    , m_delegate(new DataGridDelegate(this))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    verticalHeader()->hide();
    setGridStyle(*GridStyle::find(QStringLiteral("Default")));

    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    connect(m_model, &DataGridModel::currentRowChanged, this, &DataGrid::syncFromDataSet);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        syncFromDataSet();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::syncFromDataSet);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::syncFromDataSet);
    connect(m_model, &DataGridModel::valueRejected, this, [this](const QModelIndex& index, const QString& typed, const QString& error) {
        m_rejection = {index, typed, error, true};
        QMetaObject::invokeMethod(this, &DataGrid::showRejection, Qt::QueuedConnection);
    });
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataSource(db::DataSource* source) { m_model->setDataSource(source); }
db::DataSource* DataGrid::dataSource() const { return m_model->dataSource(); }
const QList<GridColumn>& DataGrid::columns() const { return m_model->columns(); }
int DataGrid::columnOf(const QString& fieldName) const { return m_model->columnOf(fieldName); }
void DataGrid::setReadOnly(bool readOnly) { m_model->setReadOnly(readOnly); }
bool DataGrid::isReadOnly() const { return m_model->isReadOnly(); }
void DataGrid::setAutoPost(bool on) { m_model->setAutoPost(on); }

void DataGrid::setBands(const QStringList& captions)
{
    m_bands = captions;
    applyColumns();
}

void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    m_model->setColumns(columns);   // resets, which applies the columns
}

void DataGrid::applyColumns()
{
    const QList<GridColumn>& columns = m_model->columns();
    QVector<int> bandOf;
    m_naturalWidths.clear();
    for (int c = 0; c < columns.size(); ++c) {
        const GridColumn& column = columns.at(c);
        setColumnHidden(c, !column.visible);
        if (column.width > 0)
            setColumnWidth(c, column.width);
        else
            resizeColumnToContents(c);
        m_naturalWidths << columnWidth(c);
        bandOf << column.band;
    }
    m_header->setBands(m_bands, bandOf);
    fitColumns();
    updateGeometries();   // the header's height changes with the band row
}

void DataGrid::setColumnAutoWidth(bool on)
{
    m_autoWidth = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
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
    int last = -1;
    for (int c = 0; c < m_naturalWidths.size(); ++c) {
        if (!isColumnHidden(c)) {
            total += qMax(1, m_naturalWidths.at(c));
            last = c;
        }
    }
    const int available = viewport()->width();
    if (last < 0 || available <= 0)
        return;
    int used = 0;
    for (int c = 0; c < last; ++c) {
        if (isColumnHidden(c))
            continue;
        const int w = qMax(1, int(qint64(qMax(1, m_naturalWidths.at(c))) * available / total));
        setColumnWidth(c, w);
        used += w;
    }
    setColumnWidth(last, qMax(1, available - used));
}

void DataGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void DataGrid::setGridStyle(const GridStyle& style)
{
    m_style = style;
    QPalette p = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, style.content);
        p.setColor(group, QPalette::AlternateBase, style.contentEven);
        p.setColor(group, QPalette::Text, style.text);
        const bool active = group == QPalette::Active;
        p.setColor(group, QPalette::Highlight, active ? style.selectionBackground : style.inactiveSelectionBackground);
        p.setColor(group, QPalette::HighlightedText, active ? style.selectionText : style.inactiveSelectionText);
    }
    setPalette(p);
    setAlternatingRowColors(true);
    QFont f(style.fontFamily);
    f.setPixelSize(style.fontPixelSize);
    setFont(f);
    m_header->setColors(style.header, style.bandHeader);
    QPalette indicator = verticalHeader()->palette();
    indicator.setColor(QPalette::Button, style.indicator);
    verticalHeader()->setPalette(indicator);
}

bool DataGrid::setGridStyle(const QString& name)
{
    const GridStyle* style = GridStyle::find(name);
    if (style)
        setGridStyle(*style);
    return style != nullptr;
}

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
        auto* self = const_cast<DataGrid*>(this);
        QMetaObject::invokeMethod(self, [self, error = std::current_exception()] {
            self->m_drawFailureQueued = false;
            EventGuard::handle(self, error);
        }, Qt::QueuedConnection);
    }
}

// --- current row ----------------------------------------------------------------------------------

int DataGrid::firstShownColumn() const
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!isColumnHidden(c))
            return c;
    }
    return -1;
}

void DataGrid::syncFromDataSet()
{
    const int row = m_model->currentRow();
    const QModelIndex current = currentIndex();
    if (row < 0 || (current.isValid() && current.row() == row))
        return;
    const int column = current.isValid() ? current.column() : firstShownColumn();
    if (column < 0)
        return;
    QScopedValueRollback<bool> syncing(m_syncing, true);
    selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);   // commits an open editor
    if (m_syncing || !current.isValid() || current.row() == m_model->currentRow())
        return;
    // A refused value keeps the record where it is; showRejection brings the view back.
    const bool moved = !m_rejection.pending && EventGuard::run(this, [&] { m_model->setCurrentRow(current.row()); });
    if (!moved)
        QMetaObject::invokeMethod(this, &DataGrid::syncFromDataSet, Qt::QueuedConnection);
}

int DataGrid::focusedColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void DataGrid::setFocusedColumn(int column)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : m_model->currentRow();
    if (row >= 0 && column >= 0 && column < m_model->columnCount())
        setCurrentIndex(m_model->index(row, column));
}

// --- keys, editing, buttons ------------------------------------------------------------------------

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == 0 && state() != QAbstractItemView::EditingState) {
        moveToNextColumn();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::moveToNextColumn()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    if (QWidget* editor = indexWidget(current)) {
        commitData(editor);
        if (m_rejection.pending)
            return;
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    const int count = m_model->columnCount();
    for (int step = 1; step <= count; ++step) {
        const int column = (current.column() + step) % count;
        if (!isColumnHidden(column)) {
            setCurrentIndex(m_model->index(current.row(), column));
            return;
        }
    }
}

void DataGrid::showRejection()
{
    if (!m_rejection.pending)
        return;
    const Rejection r = m_rejection;
    m_rejection = {};
    if (!r.errorText.isEmpty())
        EventGuard::handle(this, std::make_exception_ptr(std::runtime_error(r.errorText.toStdString())));
    if (!r.index.isValid())
        return;
    // Back to the refused cell, with the typed text to correct.
    syncFromDataSet();
    setCurrentIndex(r.index);
    m_delegate->setPendingText(r.index, r.typedText);
    edit(r.index);
}

void DataGrid::clickButton(int column)
{
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    Q_EMIT buttonClicked(column);
}

void DataGrid::clickButtonAt(const QModelIndex& index)
{
    setCurrentIndex(index);
    if (m_model->currentRow() == index.row())
        clickButton(index.column());
}

} // namespace vorta::ui
