/*
 * Builds a strip of tool buttons from a table and turns each click into one call on the data
 * source's dataset. A click goes through click(), which runs act() inside the event guard and then
 * has updateButtons() work out again what is enabled. The data source's signals lead to that same
 * refresh, so moves and edits made elsewhere show here too. Visibility is separate: it follows the
 * chosen flags and not the dataset.
 */
#include "dbnavigator.h"

#include "dialogservice.h"
#include "eventguard.h"

#include "platform/db/query.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace vorta::ui {

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    struct ButtonDef {
        Button which;
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
        const char* glyph;
    };
    // The order of the rows is the order on screen. Where a glyph is given the icon is not read,
    // so SP_CustomBase only fills the column.
    const ButtonDef buttons[] = {
        {First, "First", "Primeiro registro", QStyle::SP_MediaSkipBackward, nullptr},
        {Prior, "Prior", "Registro anterior", QStyle::SP_MediaSeekBackward, nullptr},
        {Next, "Next", "Próximo registro", QStyle::SP_MediaSeekForward, nullptr},
        {Last, "Last", "Último registro", QStyle::SP_MediaSkipForward, nullptr},
        {Insert, "Insert", "Inclui registro", QStyle::SP_CustomBase, "+"},
        {Delete, "Delete", "Exclui registro", QStyle::SP_CustomBase, "\u2212"},
        {Edit, "Edit", "Altera registro", QStyle::SP_CustomBase, "\u25B2"},
        {Post, "Post", "Grava alterações", QStyle::SP_DialogApplyButton, nullptr},
        {Cancel, "Cancel", "Cancela alterações", QStyle::SP_DialogCancelButton, nullptr},
    };
    for (const ButtonDef& s : buttons) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(s.name));
        b->setToolTip(QString::fromUtf8(s.hint));
        if (s.glyph) {
            b->setText(QString::fromUtf8(s.glyph));
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
        } else {
            b->setIcon(style()->standardIcon(s.icon));
        }
        // A click leaves the focus in the control being edited, so the button itself does not set
        // off that control's exit handling.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(25, 25);
        layout->addWidget(b);
        m_buttons.append({s.which, b});
        // Copied for the lambda, because the table is local and gone by the time a click comes.
        const Button which = s.which;
        connect(b, &QToolButton::clicked, this, [this, which] { click(which); });
    }
    // 0x1FF is the sum of the nine flags, 0x1 up to 0x100, so every button starts visible.
    setVisibleButtons(Buttons(0x1FF));
}

QToolButton* DbNavigator::button(Button which) const
{
    for (const auto& [w, b] : m_buttons)
        if (w == which)
            return b;
    return nullptr;
}

void DbNavigator::setDataSource(db::DataSource* source)
{
    // Without this the former source would go on refreshing the buttons, and setting the same
    // source twice would connect it twice.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &db::DataSource::stateChanged, this, &DbNavigator::updateButtons);
        connect(source, &db::DataSource::recordChanged, this, &DbNavigator::updateButtons);
        connect(source, &db::DataSource::dataSetChanged, this, &DbNavigator::updateButtons);
    }
    // Needed for a null source too: it gives no signals, and this call disables all the buttons.
    updateButtons();
}

void DbNavigator::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    for (const auto& [w, b] : m_buttons)
        b->setVisible(buttons.testFlag(w));
}

void DbNavigator::click(Button which)
{
    // The guard keeps exceptions in, so the refresh below runs even when the action failed or was
    // aborted.
    EventGuard::run(this, [&] { act(which); });
    updateButtons();
}

void DbNavigator::act(Button which)
{
    db::Query* q = m_source ? m_source->dataSet() : nullptr;
    if (!q || !q->active())
        return;
    switch (which) {
    case First:
        q->first();
        break;
    case Prior:
        q->prior();
        break;
    case Next:
        q->next();
        break;
    case Last:
        q->last();
        break;
    case Insert:
        q->insert();
        break;
    case Delete:
        // With no rows there is nothing to delete, except that an insert in progress is still let
        // through.
        if (q->isEmpty() && q->state() != db::DataSetState::Insert)
            return;
        // Any answer other than mrYes, including a closed box that gives another result, keeps the
        // record.
        if (m_confirmDelete && DialogService::instance().confirm(QStringLiteral("Exclui o registro?")) != mrYes)
            return;
        q->deleteRecord();
        break;
    case Edit:
        q->edit();
        break;
    case Post:
        q->post();
        break;
    case Cancel:
        q->cancel();
        break;
    }
}

// The dataset is touched only behind the active test: when that is false, rows is false and both
// end tests stop at !rows.
void DbNavigator::updateButtons()
{
    db::Query* q = m_source ? m_source->dataSet() : nullptr;
    const bool active = q && q->active();
    const bool editing = active && (q->state() == db::DataSetState::Edit || q->state() == db::DataSetState::Insert);
    const bool rows = active && !q->isEmpty();
    // Positions count from 1. With 5 rows, record 1 turns First and Prior off, record 5 turns Next
    // and Last off, and record 3 leaves all four on; a single row turns all four off.
    const bool atStart = !rows || q->recNo() <= 1;
    const bool atEnd = !rows || q->recNo() >= q->recordCount();
    for (const auto& [w, b] : m_buttons) {
        bool on = false;
        switch (w) {
        case First:
        case Prior:
            on = active && !atStart;
            break;
        case Next:
        case Last:
            on = active && !atEnd;
            break;
        case Insert:
            on = active;
            break;
        case Delete:
            on = rows;
            break;
        case Edit:
            on = rows && !editing;
            break;
        case Post:
        case Cancel:
            on = editing;
            break;
        }
        b->setEnabled(on);
    }
}

}   // namespace vorta::ui
