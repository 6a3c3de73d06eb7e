/*
 * Shows several records at once with a single set of live controls: the panel lies over the
 * current record's row and the other rows are painted. Keys, wheel, clicks and the scroll bar end
 * in moveTo() or in an insert on the dataset, and the data source's signals lead back to sync().
 * That method alone fits m_top, the scroll bar and the panel to the dataset, and paintEvent() then
 * draws from m_top. The dataset holds the current record; the grid keeps no copy of it.
 */
#include "dbctrlgrid.h"

#include "eventguard.h"
#include "fieldlink.h"

#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QWheelEvent>

namespace vorta::ui {

DbCtrlGrid::DbCtrlGrid(QWidget* parent)
    : QFrame(parent),
      m_panel(new QWidget(this)),
      m_scroll(new QScrollBar(Qt::Vertical, this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->setAutoFillBackground(true);
    QPalette pal = m_panel->palette();
    // The current row stands out from the rows drawn beside it.
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight).lighter(185));
    m_panel->setPalette(pal);
    m_panel->installEventFilter(this);
    m_scroll->setRange(0, 0);
    m_scroll->setSingleStep(1);
    m_scroll->setPageStep(m_rows);
    // The bar's value is a record index, not the top row. sync() sets range and value itself, and
    // without the m_syncing test those changes would come back as moves.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncing)
            moveTo(value);
    });
}

void DbCtrlGrid::setDataSource(db::DataSource* source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &db::DataSource::dataSetChanged, this, &DbCtrlGrid::sync);
        connect(source, &db::DataSource::recordChanged, this, &DbCtrlGrid::sync);
        connect(source, &db::DataSource::stateChanged, this, &DbCtrlGrid::sync);
    }
    // sync() scrolls down from here if the new dataset's current record lies further on.
    m_top = 0;
    sync();
}

void DbCtrlGrid::setRowCount(int rows)
{
    // At least one row, since panelHeight() divides by m_rows.
    m_rows = std::max(1, rows);
    m_scroll->setPageStep(m_rows);
    sync();
}

int DbCtrlGrid::panelHeight() const
{
    // Whole pixels only: 100 pixels over 3 rows give 33 each, and the last pixel belongs to no
    // row.
    return std::max(1, contentsRect().height() / m_rows);
}

QRect DbCtrlGrid::rowRect(int row) const
{
    const QRect c = contentsRect();
    return QRect(c.left(), c.top() + row * panelHeight(), c.width() - m_scroll->sizeHint().width(), panelHeight());
}

// Points over the scroll bar's strip or in the pixels left below the last row give -1.
int DbCtrlGrid::rowAt(const QPoint& pos) const
{
    for (int row = 0; row < m_rows; ++row)
        if (rowRect(row).contains(pos))
            return row;
    return -1;
}

int DbCtrlGrid::currentRecord() const
{
    const db::Query* q = m_source ? m_source->dataSet() : nullptr;
    // Records count from 0 here and from 1 in the dataset, so recNo 1 becomes 0; moveTo() adds the
    // 1 back.
    return q && q->active() ? q->recNo() - 1 : -1;
}

int DbCtrlGrid::recordOnRow(int row) const
{
    const db::Query* q = m_source ? m_source->dataSet() : nullptr;
    if (!q || !q->active() || row < 0 || row >= m_rows)
        return -1;
    const int record = m_top + row;
    return record < q->recordCount() ? record : -1;
}

void DbCtrlGrid::sync()
{
    // Puts the former value back on leaving, also when something throws.
    QScopedValueRollback<bool> syncing(m_syncing, true);
    const db::Query* q = m_source ? m_source->dataSet() : nullptr;
    const int count = q && q->active() ? q->recordCount() : 0;
    const int cur = currentRecord();
    // First the top is kept within the dataset, then moved just far enough to show the current
    // record. With 10 records and 3 rows the top is at most 7; from top 0, current record 5 gives
    // 5 - 3 + 1 = 3, so it lands on the last row.
    m_top = std::clamp(m_top, 0, std::max(0, count - m_rows));
    if (cur >= 0) {
        if (cur < m_top)
            m_top = cur;
        else if (cur >= m_top + m_rows)
            m_top = cur - m_rows + 1;
    }
    m_scroll->setRange(0, std::max(0, count - 1));
    m_scroll->setValue(std::max(0, cur));
    m_scroll->setEnabled(count > 1);
    // Without a current record the panel rests on the first row, and it stays enabled while the
    // dataset is open, even an empty one.
    m_panel->setGeometry(rowRect(cur >= 0 ? cur - m_top : 0));
    m_panel->setEnabled(q && q->active());
    update();
}

// Records out of range are refused here, so callers may pass cur - 1 or cur + 1 unchecked.
void DbCtrlGrid::moveTo(int record)
{
    db::Query* q = m_source ? m_source->dataSet() : nullptr;
    if (!q || !q->active() || record < 0 || record >= q->recordCount() || record == currentRecord())
        return;
    EventGuard::run(this, [&] { q->setRecNo(record + 1); });
    // Needed even when the move failed: a dragged scroll bar then returns to the record that is
    // still current.
    sync();
}

void DbCtrlGrid::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const QRect c = contentsRect();
    const int w = m_scroll->sizeHint().width();
    // QRect::right() is the last pixel inside, hence the + 1. sync() does not place the bar, only
    // the panel.
    m_scroll->setGeometry(c.right() - w + 1, c.top(), w, c.height());
    sync();
}

void DbCtrlGrid::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const int cur = currentRecord();
    for (int row = 0; row < m_rows; ++row) {
        const QRect r = rowRect(row);
        const int record = recordOnRow(row);
        // The current record's row is left to the live panel; empty rows get just their dividing
        // line.
        if (record >= 0 && record != cur)
            paintRow(p, row, record);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

// Draws the panel's visible direct children at the same offsets within another row. Values are
// read by record index, so the dataset's current record does not move while painting. The caller
// passes only records from recordOnRow(), which implies an open dataset.
void DbCtrlGrid::paintRow(QPainter& p, int row, int record)
{
    const db::Query* q = m_source->dataSet();
    const QPoint origin = rowRect(row).topLeft();
    for (QObject* child : m_panel->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isHidden())
            continue;
        const QRect r = w->geometry().translated(origin);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r, int(label->alignment()), label->text());
            continue;
        }
        const FieldLink* link = FieldLink::of(w);
        db::Field* field = link ? link->field() : nullptr;
        const QString text = field ? field->textOf(q->valueAt(record, field->index())) : QString();
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(combo);
            opt.rect = r;
            opt.currentText = text;
            opt.editable = combo->isEditable();
            // The options start from the live control's state; its focus and hover must not show
            // on the painted copies.
            opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
            style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, combo);
            style()->drawControl(QStyle::CE_ComboBoxLabel, &opt, &p, combo);
        } else {
            QStyleOptionFrame opt;
            opt.initFrom(w);
            opt.rect = r;
            opt.lineWidth = 1;
            opt.state |= QStyle::State_Sunken;
            opt.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
            style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, w);
            p.setPen(palette().color(QPalette::Text));
            p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        }
    }
}

void DbCtrlGrid::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    // A click outside the rows gives row -1, which recordOnRow() also turns into -1.
    const int record = recordOnRow(row);
    if (record < 0) {
        QFrame::mousePressEvent(event);
        return;
    }
    const QPoint inPanel = event->position().toPoint() - rowRect(row).topLeft();
    // Taking the focus before the move makes a control being edited lose it while its own record
    // is still current.
    setFocus(Qt::MouseFocusReason);
    moveTo(record);
    // The click meant the control drawn there: it gets the focus on the live panel.
    if (currentRecord() == record) {
        // Reached only if the move succeeded; otherwise the panel still stands on another row and
        // the grid keeps the focus.
        if (QWidget* target = m_panel->childAt(inPanel); target && target->focusPolicy() != Qt::NoFocus)
            target->setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

void DbCtrlGrid::keyPressEvent(QKeyEvent* event)
{
    const int cur = currentRecord();
    db::Query* q = m_source ? m_source->dataSet() : nullptr;
    switch (event->key()) {
    case Qt::Key_Up:
        moveTo(cur - 1);
        break;
    case Qt::Key_Down:
        // Below the last record comes a new one.
        if (q && q->active() && m_allowInsert && cur == q->recordCount() - 1)
            EventGuard::run(this, [q] { q->append(); });
        else
            moveTo(cur + 1);
        break;
    case Qt::Key_Insert:
        if (q && q->active() && m_allowInsert)
            EventGuard::run(this, [q] { q->insert(); });
        break;
    case Qt::Key_PageUp:
        // Clamped so that a short last step still moves: from record 1 with 3 rows it goes to 0,
        // not to a refused -2.
        moveTo(std::max(0, cur - m_rows));
        break;
    case Qt::Key_PageDown:
        moveTo(std::min(q ? q->recordCount() - 1 : -1, cur + m_rows));
        break;
    default:
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DbCtrlGrid::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120 units, positive when turned away from the user, which leads to
    // earlier records. The division drops fractions, so 60 gives no step.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        moveTo(currentRecord() - steps);
    event->accept();
}

bool DbCtrlGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The panel's own size follows the grid, whatever its controls ask for.
    if (watched == m_panel && event->type() == QEvent::LayoutRequest)
        return true;
    return QFrame::eventFilter(watched, event);
}

}   // namespace vorta::ui
