#pragma once
// A data-aware grid over a dataset (through its data source): a table view on a DataGridModel with
// an optional band row over the column titles, the look of a named style sheet ("Default",
// "Default2"), read-only columns, column buttons, edit masks, validation of typed values, a memo
// column (GridColumn::memo), a custom cell drawing hook, title clicks, and Enter as a move to the next
// column.
//
// The view's current row and the dataset's current record follow each other. Typing puts the
// dataset into editing; a committed value goes through the column's validation to the field, and a
// refused one is shown to the user (its text through the event guard, so the application's
// exception handler shows it) with the editor opened again on the typed text. The grid posts only
// when autoPost is set; moving to another row posts, as the dataset does. Tab leaves a cell as Enter
// does. Escape in a cell's editor gives up what was typed in it; Escape with no editor open gives up
// the row being inserted or edited (the dataset cancels it, unvalidated).
//
//     grid->setDataSource(&dsParametroPlaca);
//     grid->setBands({"De Veículo", "Para Veículo"});
//     grid->setColumns({{.fieldName = "PLACA", .caption = "Placa", .band = 0, .editMask = ">NNN 9N99; "},
//                       {.fieldName = "NOME", .caption = "Descrição", .band = 0, .readOnly = true}});
//     grid->setGridStyle(QStringLiteral("Default2"));
//     EventGuard::connect(grid, &DataGrid::buttonClicked, this, [this](int column) { ... });

#include "customdrawcell.h"
#include "gridcolumn.h"
#include "gridstyle.h"
#include "uiexport.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <optional>

class QDialog;

namespace vorta::db {
class DataSource;
}

namespace vorta::ui {

class BandedHeaderView;
class DataGridDelegate;
class DataGridModel;

class VORTA_UI_EXPORT DataGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
public:
    using CustomDrawHandler = std::function<void(CustomDrawCell&)>;

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    DataGridModel* gridModel() const { return m_model; }
    BandedHeaderView* bandedHeader() const { return m_header; }

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const;
    /// Band captions; a column names its band by index.
    void setBands(const QStringList& captions);
    const QStringList& bands() const { return m_bands; }
    /// The columns; with none, one per field of the open dataset.
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const;
    int columnOf(const QString& fieldName) const;

    void setGridStyle(const GridStyle& style);
    /// The style sheet of that name; false (and nothing changed) when there is none.
    bool setGridStyle(const QString& name);
    const GridStyle& gridStyle() const { return m_style; }

    /// Columns sized to the view: the shown columns share the view's width in proportion to their
    /// own widths, and follow it when the grid is resized; a view narrower than their own widths
    /// scrolls instead of cutting them. Off by default.
    void setColumnAutoWidth(bool on);
    bool columnAutoWidth() const { return m_autoWidth; }

    /// A read-only grid refuses every edit.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    void setAutoPost(bool on);

    /// Called for every cell drawn; see CustomDrawCell.
    void setOnCustomDrawCell(CustomDrawHandler handler)
    {
        m_onCustomDrawCell = std::move(handler);
        viewport()->update();
    }
    /// Runs the custom drawing hook for one cell. What it throws is reported once, after the paint.
    void customDrawCell(CustomDrawCell& cell) const;

    /// A cell whose text is wider than the cell shows it: its text is then the cell's tooltip.
    bool isCut(const QModelIndex& index) const;

    /// The column of the current cell, -1 when there is none.
    int focusedColumn() const;
    void setFocusedColumn(int column);
    /// Commits an open editor, then makes the next shown column of the row current; from the last
    /// back to the first. A refused value keeps the cell.
    void moveToNextColumn();
    /// As moveToNextColumn, towards the first column; from the first to the last.
    void moveToPreviousColumn();
    /// Gives up the row being inserted or edited: an open editor closes without committing and the
    /// dataset cancels the record, without its checks. False when no row was being inserted or edited.
    bool cancelRow();
    /// A refused value waits for its message or is being shown: no typed value is committed meanwhile.
    bool isRefusing() const { return m_rejection.pending || m_refusing; }
    /// The glyph button of a column for the current row: closes an open editor without committing it,
    /// then emits buttonClicked.
    void clickButton(int column);
    /// The glyph button of a cell: makes its row current first.
    void clickButtonAt(const QModelIndex& index);

    /// Opens the memo column's text of a row in a read-only memo popup under the row (the window a
    /// double-click on the row opens); nullptr when the row has no such text. The popup closes with
    /// Escape or a click outside and deletes itself.
    QDialog* showMemo(int row);

    /// A footer row under the rows: under a column, the number of rows in a display format, or a value
    /// the window gives (a total it worked out).
    struct FooterSummary {
        QString fieldName;
        QString displayFormat;   ///< host picture: literal text, then digits ("Total:,0")
        std::optional<double> value{};   ///< shown instead of the number of rows
        Qt::Alignment alignment = Qt::AlignLeft;   ///< within the column's cell
    };
    /// The footer row's summaries. The row itself is footerBar(), which the window puts under the grid.
    void setFooterSummaries(const QList<FooterSummary>& summaries);
    bool hasFooter() const { return !m_footerSummaries.isEmpty(); }
    /// The footer row: one cell per shown column, in step with the columns, the horizontal scroll and
    /// the rows. Created on first use; it belongs to the layout it is put in (else to the grid).
    QWidget* footerBar();
    /// The footer's text under a column; empty where there is no summary.
    QString footerText(int column) const;
    /// Where the footer's text sits in the column's cell.
    Qt::Alignment footerAlignment(int column) const;
    /// A number in a host display picture, with the regional settings (RegionalSettings::formatPicture).
    static QString formatSummary(const QString& format, double value);

Q_SIGNALS:
    void titleClicked(int column);
    void buttonClicked(int column);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    /// With a memo column, the height its lines need (rows are laid out from it); else the view's.
    int sizeHintForRow(int row) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    struct Rejection {
        QPersistentModelIndex index;
        QString typedText;
        QString errorText;
        bool pending = false;
    };

    void applyColumns();
    void fitColumns();
    void fitMemoColumn();
    /// A column's own width: the given one, its contents', or the larger (fitContents, and always for
    /// numbers and dates, which are never cut); never less than its title needs.
    int naturalWidth(int column) const;
    /// A column of numbers, dates or flags: whole values that are never cut.
    bool wholeValues(int column) const;
    /// Measures again the fitContents columns among these, after their text changed.
    void refitContents(int first, int last);
    void layoutMemoRows();
    void syncFromDataSet();
    void showRejection();
    int firstShownColumn() const;
    /// Commits an open editor, then makes the next shown column in that direction (+1 or -1) current.
    void moveColumn(int direction);
    /// The dataset is inserting or editing a record that the grid may give up.
    bool rowPending() const;

    DataGridModel* m_model;
    BandedHeaderView* m_header;
    DataGridDelegate* m_delegate;
    QStringList m_bands;
    GridStyle m_style;
    CustomDrawHandler m_onCustomDrawCell;
    Rejection m_rejection;
    bool m_syncing = false;
    bool m_refusing = false;
    bool m_autoWidth = false;
    bool m_tallMemoRows = false;   ///< some row is laid out taller for its memo's lines
    QVector<int> m_naturalWidths;   ///< the columns' widths before fitting them to the view
    mutable bool m_drawFailureQueued = false;
    QList<FooterSummary> m_footerSummaries;
    /// The summary under a column, by its field; none without one.
    const FooterSummary* footerSummary(int column) const;
    QPointer<QWidget> m_footer;
};

}   // namespace vorta::ui
