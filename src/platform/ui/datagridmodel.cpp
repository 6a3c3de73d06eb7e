/*
 * Presents a dataset as a table whose cells are read live; only the row count, the field layout,
 * the column list and the current row are remembered. Signals from the data source are compared
 * with that remembered state and become the smallest notice that fits: changed cells, one row in
 * or out, or a reset. While views are held, signals are only noted, and the last release catches
 * up in one step. Edits go the other way: the row is made current, the dataset enters editing, the
 * text is checked, and then the field is written.
 */
#include "datagridmodel.h"

#include "eventguard.h"
#include "fieldtext.h"

#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"

#include <QSize>

#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace vorta::ui {

using db::DataSetState;

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) { }

DataGridModel::~DataGridModel() = default;

db::Query* DataGridModel::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DataGridModel::setDataSource(db::DataSource* source)
{
    if (m_source == source)
        return;
    // Without this the former source would go on driving the model with the signals of another
    // dataset.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &db::DataSource::dataSetChanged, this, &DataGridModel::onDataSetChanged);
        connect(source, &db::DataSource::recordChanged, this, &DataGridModel::onRecordChanged);
        connect(source, &db::DataSource::stateChanged, this, &DataGridModel::onStateChanged);
        connect(source, &QObject::destroyed, this, [this] { resetFromDataSet(); });
    }
    resetFromDataSet();
}

void DataGridModel::setColumns(const QList<GridColumn>& columns)
{
    // Kept apart from m_columns, which each reset builds again; an empty list therefore follows
    // the fields of whatever dataset is open at the time.
    m_givenColumns = columns;
    resetFromDataSet();
}

int DataGridModel::columnOf(const QString& fieldName) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// Null when the dataset is closed, the column is out of range or its name matches no field. The
// last test covers a dataset whose fields became fewer before the model was reset.
db::Field* DataGridModel::fieldOf(int column) const
{
    db::Query* q = dataSet();
    if (!q || !q->active() || column < 0 || column >= m_fieldIndex.size() || m_fieldIndex.at(column) < 0
        || m_fieldIndex.at(column) >= q->fieldCount())
        return nullptr;
    return &q->field(m_fieldIndex.at(column));
}

bool DataGridModel::isEditable(int column) const
{
    // A field found here also proves that the column is in range, because m_fieldIndex has one
    // entry for each entry of m_columns; the at() calls below rely on it.
    const db::Field* f = fieldOf(column);
    // A memo is shown read-only: a one-line editor would lose its lines.
    return !m_readOnly && f && !f->readOnly() && !m_columns.at(column).readOnly && !m_columns.at(column).memo;
}

// --- following the dataset -------------------------------------------------------------------------

// Rows are read live from the dataset, so the only question is what the views are told: a reset,
// one row in or out, or changed cells.
void DataGridModel::onDataSetChanged()
{
    if (held())
        return;
    db::Query* q = dataSet();
    const bool active = q && q->active();
    const int count = active ? q->recordCount() : 0;
    // Opening, closing or other field names change the columns themselves, which only a reset can
    // tell the views.
    if (active != m_active || (active && q->fieldNames() != m_layout)) {
        resetFromDataSet();
        return;
    }
    if (count == m_rowCount + 1 && q->state() == DataSetState::Insert) {
        // The new record is the current one and recNo counts from 1: with recNo 3 the views are
        // told of a new row 2.
        const int row = q->recNo() - 1;
        beginInsertRows({}, row, row);
        m_rowCount = count;
        endInsertRows();
    } else if (count == m_rowCount - 1 && m_currentRow >= 0 && m_currentRow < m_rowCount) {
        // m_currentRow still holds the position from before the change, since it is updated only
        // at the end; the removed row is taken to be that one.
        beginRemoveRows({}, m_currentRow, m_currentRow);
        m_rowCount = count;
        endRemoveRows();
    } else if (count == m_rowCount) {
        if (count > 0)
            Q_EMIT dataChanged(index(0, 0), index(count - 1, columnCount() - 1));
    } else {
        resetFromDataSet();
        return;
    }
    updateCurrentRow();
}

void DataGridModel::onRecordChanged()
{
    if (held() || !inStep())
        return;
    // Both the row left and the row entered are redrawn; when the current row has not moved, one
    // notice is enough.
    const int before = m_currentRow;
    updateCurrentRow();
    emitRowChanged(before);
    if (m_currentRow != before)
        emitRowChanged(m_currentRow);
}

void DataGridModel::onStateChanged()
{
    if (!held() && inStep())
        emitRowChanged(m_currentRow);
}

// Asking has an effect: a true answer also records that a notice was missed, so call it only where
// a notice is really being dropped.
bool DataGridModel::held()
{
    if (m_holds == 0)
        return false;
    m_missedWhileHeld = true;
    return true;
}

void DataGridModel::releaseViews()
{
    // Holds nest. With two of them the first release takes the count from 2 to 1 and returns; the
    // second reaches 0 and goes on only if something was missed. The exchange comes last so that
    // the flag is not cleared while a hold remains.
    if (m_holds == 0 || --m_holds > 0 || !std::exchange(m_missedWhileHeld, false))
        return;
    db::Query* q = dataSet();
    const bool active = q && q->active();
    // With the same fields and number of rows, redrawing the cells is enough and the views keep
    // their selection; otherwise they start afresh.
    if (active == m_active && active && q->fieldNames() == m_layout && q->recordCount() == m_rowCount) {
        if (m_rowCount > 0 && !m_columns.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1));
        updateCurrentRow();
    } else {
        resetFromDataSet();
    }
}

// While the dataset's notifications are held back its rows may differ from what the views know.
bool DataGridModel::inStep() const
{
    db::Query* q = dataSet();
    return q && q->active() && m_active && q->recordCount() == m_rowCount;
}

void DataGridModel::resetFromDataSet()
{
    beginResetModel();
    db::Query* q = dataSet();
    // These three are set before rebuildColumns, which depends on m_active, and all of it between
    // begin and end, so that views never see new columns with old rows.
    m_active = q && q->active();
    m_layout = m_active ? q->fieldNames() : QStringList();
    m_rowCount = m_active ? q->recordCount() : 0;
    rebuildColumns();
    endResetModel();
    // Only after the reset has ended, so that a listener to currentRowChanged finds the new rows
    // in place.
    updateCurrentRow();
}

void DataGridModel::rebuildColumns()
{
    db::Query* q = dataSet();
    m_columns = m_givenColumns;
    if (m_columns.isEmpty() && m_active) {
        for (int i = 0; i < q->fieldCount(); ++i) {
            const db::Field& f = q->field(i);
            m_columns << GridColumn{.fieldName = f.fieldName(), .visible = f.visible()};
        }
    }
    m_fieldIndex.clear();
    m_memoColumns.clear();
    for (const GridColumn& c : m_columns) {
        db::Field* f = m_active ? q->findField(c.fieldName) : nullptr;
        // The size before the append below is this column's own position.
        if (c.memo)
            m_memoColumns << int(m_fieldIndex.size());
        // -1 keeps the two lists in step for a column without a field; fieldOf turns it into null.
        m_fieldIndex << (f ? f->index() : -1);
    }
}

void DataGridModel::emitRowChanged(int row)
{
    if (row >= 0 && row < m_rowCount && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DataGridModel::updateCurrentRow()
{
    db::Query* q = dataSet();
    // recNo 1 is row 0, and -1 stands for no open dataset. The signal goes out only when the
    // number differs from the last one.
    const int row = m_active && q && q->active() ? q->recNo() - 1 : -1;
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    Q_EMIT currentRowChanged(row);
}

// Read as the cell's editor reads it, so that the rule is the editor's own: every position the mask
// requires is typed. A blank text clears the field and is no partial value.
bool DataGridModel::fillsMask(const QString& mask, const QString& text)
{
    if (mask.isEmpty() || text.trimmed().isEmpty())
        return true;
    // With the mask ">NNN 9N99" the text "ABC 1D" fails, as two required digits are missing, while
    // "ABC 1D23" passes. The probe is a widget, so this belongs to the GUI thread.
    QLineEdit probe;
    probe.setInputMask(mask);
    probe.setText(text);
    return probe.hasAcceptableInput();
}

// --- moving and editing ----------------------------------------------------------------------------

void DataGridModel::setCurrentRow(int row)
{
    db::Query* q = dataSet();
    // A row that is already current returns here, so that editing a second cell of the same record
    // does not move the dataset, which would post it.
    if (!q || !q->active() || row < 0 || row >= m_rowCount || row == q->recNo() - 1)
        return;
    q->setRecNo(row + 1);
}

bool DataGridModel::beginEdit(const QModelIndex& index)
{
    if (!index.isValid() || !isEditable(index.column()))
        return false;
    // The move comes first: edit() works on the current record, whichever cell was asked for.
    setCurrentRow(index.row());
    db::Query* q = dataSet();
    q->edit();
    // The state is read back instead of assuming that edit() took effect; a record being inserted
    // accepts values as well.
    return q->state() == DataSetState::Edit || q->state() == DataSetState::Insert;
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !isEditable(index.column()))
        return false;
    bool written = false;
    // written becomes true only at the end of a successful path, so a refusal or an exception on
    // the way leaves false as the result.
    EventGuard::run(parent() ? parent() : this, [&] {
        if (!beginEdit(index))
            return;
        const GridColumn& column = m_columns.at(index.column());
        CellValidation v{index.row(), index.column(), column.fieldName, value.toString()};
        // Tested before onValidate, so a column's handler is not called with a partly filled mask.
        if (!fillsMask(column.editMask, v.text)) {
            const QString message = column.incompleteText.isEmpty()
                ? QStringLiteral("O valor '%1' está incompleto: preencha todas as posições do campo.")
                : column.incompleteText;
            // The text goes out as it was typed, which lets the editor open again on it; only the
            // message gets the trimmed form in place of %1.
            Q_EMIT valueRejected(index, value.toString(), message.arg(v.text.trimmed()));
            return;
        }
        if (column.onValidate)
            column.onValidate(v);
        // The handler works on v itself: setting error refuses the value, and a changed v.text is
        // what gets written below.
        if (v.error) {
            Q_EMIT valueRejected(index, value.toString(), v.errorText);
            return;
        }
        // A handler that stored the record itself has written the value already.
        if (dataSet()->state() == DataSetState::Browse) {
            written = true;
            return;
        }
        if (db::Field* f = fieldOf(index.column()))
            f->setAsString(v.text);
        if (m_autoPost)
            dataSet()->post();
        written = true;
    });
    return written;
}

// --- reading -----------------------------------------------------------------------------------------

QVariant DataGridModel::value(int row, const QString& fieldName) const
{
    // Looked up by field name, so a field that no column shows can be read too.
    db::Query* q = dataSet();
    if (!q || !q->active())
        return {};
    const db::Field* f = q->findField(fieldName);
    return f ? q->valueAt(row, f->index()) : QVariant();
}

QString DataGridModel::text(int row, int column) const
{
    const db::Field* f = fieldOf(column);
    return f ? fieldText(*f, dataSet()->valueAt(row, f->index())) : QString();
}

QString DataGridModel::shownText(int row, int column) const
{
    const QString& picture = m_columns.at(column).displayFormat;
    const db::Field* f = picture.isEmpty() ? nullptr : fieldOf(column);
    // A display picture applies to numbers only; other types keep their plain text.
    if (!f || (f->dataType() != db::FieldType::Float && f->dataType() != db::FieldType::Integer))
        return text(row, column);
    const QVariant v = dataSet()->valueAt(row, f->index());
    bool number = false;
    const double d = v.toDouble(&number);
    // A null would convert to 0 and be shown as a number, so it takes the plain text path.
    return v.isNull() || !number ? text(row, column) : db::RegionalSettings::instance().formatPicture(picture, d);
}

QString DataGridModel::text(int row, const QString& fieldName) const
{
    db::Query* q = dataSet();
    if (!q || !q->active())
        return {};
    const db::Field* f = q->findField(fieldName);
    return f ? fieldText(*f, q->valueAt(row, f->index())) : QString();
}

namespace {

// The lines of a memo are separated by a carriage return, a line feed or both.
QString memoLinesText(QString text)
{
    // The pair goes first, or each "\r\n" would turn into two line ends. "a\r\nb\rc" becomes
    // "a\nb\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}   // namespace

QString DataGridModel::memoText(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return {};
    QStringList texts;
    // Several memo columns are joined in column order, and empty ones are skipped so that they
    // leave no blank line.
    for (int column : m_memoColumns)
        if (const QString t = memoLinesText(text(row, column)); !t.isEmpty())
            texts << t;
    return texts.join(QLatin1Char('\n'));
}

// The tallest memo of the row decides, and the result is at least 1, also for a row out of range
// or without text.
int DataGridModel::memoLines(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return 1;
    int tallest = 1;
    for (int column : m_memoColumns) {
        const db::Field* f = fieldOf(column);
        if (!f)
            continue;
        // Counted on the stored value: this runs for every row when the rows are laid out.
        const QVariant v = dataSet()->valueAt(row, f->index());
        if (v.userType() != QMetaType::QString)
            continue;
        const QString s = v.toString();
        int lines = 1;
        for (qsizetype i = 0; i < s.size(); ++i) {
            // A carriage return counts only when no line feed follows, which agrees with
            // memoLinesText: "a\r\nb\rc" gives 3. A line end at the very end adds a line too, so
            // "a\n" gives 2.
            if (s.at(i) == QLatin1Char('\n')
                || (s.at(i) == QLatin1Char('\r') && (i + 1 == s.size() || s.at(i + 1) != QLatin1Char('\n'))))
                ++lines;
        }
        tallest = std::max(tallest, lines);
    }
    return tallest;
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0, here and in columnCount.
    return parent.isValid() ? 0 : m_rowCount;
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return isMemoColumn(index.column()) ? memoLinesText(text(index.row(), index.column()))
                                            : shownText(index.row(), index.column());
    case Qt::EditRole:
        // The editor gets the text without the display picture, so the decoration is not written
        // back to the field.
        return text(index.row(), index.column());
    case Qt::ToolTipRole: {
        // A row's memo can be read from wherever the pointer rests on the row.
        const QString memo = memoText(index.row());
        return memo.isEmpty() ? QVariant() : QVariant(memo);
    }
    case Qt::TextAlignmentRole: {
        const Qt::Alignment given = m_columns.at(index.column()).alignment;
        // An alignment given on the column is used as it stands; otherwise numbers go to the right
        // and the rest to the left.
        if (given)
            return QVariant::fromValue(given);
        const db::Field* f = fieldOf(index.column());
        const bool numeric = f && (f->dataType() == db::FieldType::Float || f->dataType() == db::FieldType::Integer);
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows are sized from their cells alone (a memo's lines): no row title to measure.
    if (orientation == Qt::Vertical && role == Qt::SizeHintRole)
        return QSize(0, 0);
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        const GridColumn& c = m_columns.at(section);
        if (!c.caption.isEmpty())
            return c.caption;
        const db::Field* f = fieldOf(section);
        // A column without caption takes the field's label, or its own field name while there is
        // no field to ask.
        return f ? f->displayLabel() : c.fieldName;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Asked anew on each call, so cells stop being editable as soon as the dataset closes or the
    // grid turns read-only.
    if (isEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

}   // namespace vorta::ui
