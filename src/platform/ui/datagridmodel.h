#pragma once
// A table model over a dataset, kept in step with it through its data source: a reset when the
// dataset opens, closes or changes its fields, a row inserted or removed when the dataset inserts or
// deletes one, changed cells when a field changes, and the dataset's current record as currentRow().
// Typed values reach the dataset as the host's grids send them: the dataset goes into editing at the
// first keystroke (beginEdit), and a committed text that fills the column's edit mask runs the
// column's validation, then the field's setAsString; a partly typed one is refused. The model does
// not post unless autoPost is set.

#include "gridcolumn.h"
#include "uiexport.h"

#include "platform/db/datasource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QVector>

namespace vorta::db {
class Field;
class Query;
}   // namespace vorta::db

namespace vorta::ui {

class VORTA_UI_EXPORT DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(QObject* parent = nullptr);
    ~DataGridModel() override;

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_source; }
    /// The dataset of the data source, or nullptr.
    db::Query* dataSet() const;

    /// The columns shown; with none given, one per field of the open dataset.
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    /// The column showing a field (without regard to case), or -1.
    int columnOf(const QString& fieldName) const;
    /// The field a column shows, when the dataset is open and has it.
    db::Field* fieldOf(int column) const;

    /// A read-only grid refuses every edit.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    /// Post the record after every accepted value.
    void setAutoPost(bool on) { m_autoPost = on; }
    bool autoPost() const { return m_autoPost; }
    /// Neither the grid, the column nor the field is read-only, and the dataset is open.
    bool isEditable(int column) const;

    /// The row of the dataset's current record; -1 when there is none.
    int currentRow() const { return m_currentRow; }
    /// Makes a row the current record; the dataset posts a pending edit first and throws what that throws.
    void setCurrentRow(int row);
    /// Moves to the cell's row and puts the dataset into editing; false when the cell cannot be edited.
    bool beginEdit(const QModelIndex& index);

    /// Holds the views while a run changes many records: until the last release the model stops
    /// following the dataset (rows, cells, current row), then catches up in one step — changed cells
    /// when the rows are the same ones, a reset otherwise. Cells read while held show the dataset as
    /// it is (a row that is gone shows empty). Holds nest.
    void holdViews() { ++m_holds; }
    void releaseViews();

    /// The last memo column (GridColumn::memo), which takes the view's width the others leave, or -1.
    int memoColumn() const { return m_memoColumns.isEmpty() ? -1 : m_memoColumns.last(); }
    /// Whether a column is a memo column.
    bool isMemoColumn(int column) const { return m_memoColumns.contains(column); }
    /// The memo columns' texts of a row, in column order, with their lines broken by line feeds; empty
    /// without one. This is what the row's tooltip and its read-only box show.
    QString memoText(int row) const;
    /// How many lines the row's tallest memo has (1 when they are empty or there is none).
    int memoLines(int row) const;

    QVariant value(int row, const QString& fieldName) const;
    QString text(int row, int column) const;
    /// A cell as the grid shows it: text(), through the column's display picture for a number.
    QString shownText(int row, int column) const;
    QString text(int row, const QString& fieldName) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    /// Commits a typed text (EditRole): validation, then the field (unless the validation posted the
    /// record itself, which stores it as the handler left it). False when the cell is read-only,
    /// the value was refused (valueRejected) or the dataset raised; what it raised goes through the
    /// event guard.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    /// Whether a typed text fills a QLineEdit input mask (a blank text or no mask does).
    static bool fillsMask(const QString& mask, const QString& text);

Q_SIGNALS:
    void currentRowChanged(int row);
    /// The column's validation refused a typed value; errorText is empty for a silent refusal.
    void valueRejected(const QModelIndex& index, const QString& typedText, const QString& errorText);

private:
    void onDataSetChanged();
    void onRecordChanged();
    void onStateChanged();
    /// While the views are held, notes that the dataset told something; true then.
    bool held();
    void resetFromDataSet();
    void rebuildColumns();
    void emitRowChanged(int row);
    void updateCurrentRow();
    bool inStep() const;

    QPointer<db::DataSource> m_source;
    QList<GridColumn> m_givenColumns;
    QList<GridColumn> m_columns;
    QVector<int> m_fieldIndex;   // per column; -1 when the dataset has no such field
    QList<int> m_memoColumns;
    QStringList m_layout;   // field names of the open dataset
    bool m_active = false;
    int m_rowCount = 0;
    int m_currentRow = -1;
    bool m_readOnly = false;
    bool m_autoPost = false;
    int m_holds = 0;
    bool m_missedWhileHeld = false;   // the dataset told something while the views were held
};

}   // namespace vorta::ui
