#pragma once
// A grid of repeated row panels over a dataset (the host framework's data-aware control grid): a fixed
// number of rows shows at a time, one record per row. The window places its data-aware controls on
// panel() once; that panel sits on the row of the current record and edits it, and every other
// visible row is drawn with the same controls showing its own record. Clicking a row, the arrow and
// page keys, the wheel and the scroll bar move the current record (posting an edit in progress);
// with inserting allowed (the default), Down on the last record appends one and Insert inserts one.
// With no record the panel stays on the first row, so typing there starts the first record.
//
//     grid->setRowCount(8);
//     auto* edit = new DbEdit(grid->panel());
//     edit->setGeometry(300, 3, 120, 21);
//     edit->dataLink().bind(&dsCriterio, QStringLiteral("VALOR1"));
//     grid->setDataSource(&dsCriterio);

#include "uiexport.h"

#include "platform/db/datasource.h"

#include <QFrame>
#include <QPointer>

class QScrollBar;

namespace vorta::ui {

class VORTA_UI_EXPORT DbCtrlGrid : public QFrame {
    Q_OBJECT
public:
    explicit DbCtrlGrid(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_source; }
    int rowCount() const { return m_rows; }
    void setRowCount(int rows);
    /// The row panel that holds the controls; it edits the current record.
    QWidget* panel() const { return m_panel; }
    int panelHeight() const;
    /// Index (from 0) of the record on the first row.
    int topRecord() const { return m_top; }
    /// The record shown on a row, or -1 when the row is empty.
    int recordOnRow(int row) const;
    /// The row under a point of the grid, or -1.
    int rowAt(const QPoint& pos) const;
    QRect rowRect(int row) const;
    QScrollBar* scrollBar() const { return m_scroll; }
    bool allowInsert() const { return m_allowInsert; }
    void setAllowInsert(bool on) { m_allowInsert = on; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void moveTo(int record);
    int currentRecord() const;
    void paintRow(QPainter& p, int row, int record);

    QPointer<db::DataSource> m_source;
    QWidget* m_panel;
    QScrollBar* m_scroll;
    int m_rows = 3;
    int m_top = 0;
    bool m_syncing = false;
    bool m_allowInsert = true;
};

}   // namespace vorta::ui
