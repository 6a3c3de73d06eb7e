#include "fieldlink.h"

#include "eventguard.h"

#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

namespace vorta::ui {

using db::DataSetState;

FieldLink::FieldLink(QWidget* control, Show show, Store store)
    : QObject(control),
      m_control(control),
      m_show(std::move(show)),
      m_store(std::move(store))
{
    setObjectName(QStringLiteral("fieldLink"));
    control->installEventFilter(this);
}

FieldLink::~FieldLink()
{
    if (m_source)
        m_source->removeRecordUpdater(m_updater);
}

FieldLink* FieldLink::of(const QObject* control)
{
    return control ? control->findChild<FieldLink*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void FieldLink::bind(db::DataSource* source, const QString& fieldName)
{
    m_fieldName = fieldName;
    setDataSource(source);
}

void FieldLink::setDataSource(db::DataSource* source)
{
    if (m_source) {
        disconnect(m_source, nullptr, this, nullptr);
        m_source->removeRecordUpdater(m_updater);
        m_updater = 0;
    }
    m_source = source;
    if (source) {
        m_updater = source->addRecordUpdater([this] { updateRecord(); });
        connect(source, &db::DataSource::dataSetChanged, this, &FieldLink::dataSetChanged);
        connect(source, &db::DataSource::stateChanged, this, &FieldLink::stateChanged);
        connect(source, &db::DataSource::recordChanged, this, &FieldLink::recordChanged);
    }
    reset();
}

void FieldLink::setDataField(const QString& fieldName)
{
    m_fieldName = fieldName;
    reset();
}

db::Field* FieldLink::field() const
{
    db::Query* q = m_source ? m_source->dataSet() : nullptr;
    return q && q->active() && !m_fieldName.isEmpty() ? q->findField(m_fieldName) : nullptr;
}

bool FieldLink::canModify() const
{
    const db::Field* f = field();
    return f && m_store && !f->readOnly() && !m_control->property("readOnly").toBool();
}

bool FieldLink::modify()
{
    if (m_showing || m_modified)
        return true;
    // A control bound to no data set is a plain editor (a filter box): what the user gives stays.
    if (!m_source)
        return true;
    if (!canModify()) {
        reset();
        return false;
    }
    // The dataset's notifications while it goes into editing (an empty one inserts) must not show
    // the field over the user's change.
    m_modified = true;
    bool editing = false;
    {
        QScopedValueRollback<bool> beginning(m_beginning, true);
        editing = EventGuard::run(m_control, [this] { field()->dataSet()->edit(); });
    }
    if (!editing) {
        reset();
        return false;
    }
    m_shown = field() ? field()->value() : QVariant();
    return true;
}

void FieldLink::updateRecord()
{
    if (!m_modified)
        return;
    db::Field* f = field();
    if (!f) {
        m_modified = false;
        return;
    }
    db::Query* q = f->dataSet();
    if (q->state() != DataSetState::Edit && q->state() != DataSetState::Insert)
        q->edit();
    // Not modified while storing, so the field's change shows its value as the field holds it.
    m_modified = false;
    try {
        m_store(*f);
    } catch (...) {
        m_modified = true;
        throw;
    }
}

void FieldLink::reset()
{
    if (m_beginning)
        return;
    m_modified = false;
    db::Field* f = field();
    m_shown = f ? f->value() : QVariant();
    QScopedValueRollback<bool> showing(m_showing, true);
    if (!m_show)
        return;
    // Called from the data source's signals: a value that does not convert shows as nothing
    // rather than throwing through them.
    try {
        m_show(f);
    } catch (const std::exception& e) {
        qWarning("Cannot show field %s: %s", qPrintable(m_fieldName), e.what());
        m_show(nullptr);
    }
}

FieldLink::ExitHandler FieldLink::takeOnExit()
{
    ExitHandler handler = std::move(m_onExit);
    m_onExit = nullptr;
    return handler;
}

void FieldLink::leave()
{
    if (!EventGuard::run(m_control, [this] { updateRecord(); })) {
        QTimer::singleShot(0, m_control, [control = m_control] { control->setFocus(); });
        return;
    }
    if (const ExitHandler handler = m_onExit)
        EventGuard::run(m_control, [&] { handler(m_control); });
}

bool FieldLink::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_control && event->type() == QEvent::FocusOut) {
        // Another window coming up (a message box, a menu) is not leaving the control.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            leave();
    }
    return false;
}

void FieldLink::dataSetChanged()
{
    reset();
}

void FieldLink::stateChanged()
{
    // Editing begun (by this control or another) keeps what is typed; anything else shows the field.
    const db::Query* q = m_source ? m_source->dataSet() : nullptr;
    if (!q || q->state() != DataSetState::Edit)
        reset();
}

void FieldLink::recordChanged()
{
    const db::Field* f = field();
    if (!m_modified || !f || f->value() != m_shown)
        reset();
}

}   // namespace vorta::ui
