#pragma once
// Binds one control to a field of a dataset (through its data source), as data-aware controls are
// bound: the control shows the field of the current record; the user's first change puts the dataset
// into editing; when the control loses the focus its value goes to the field and then its exit
// handler runs, once, inside the event guard. A change of record, a cancel or a post shows the field
// again; a change of the field by code shows it too, dropping what the user typed.
//
// The exit handler can be taken away and given back, so that a window can make the focused control
// give its value to its field without running it, then run it once itself:
//
//     QWidget* active = focusWidget();
//     FieldLink* link = FieldLink::of(active);
//     FieldLink::ExitHandler handler = link ? link->takeOnExit() : nullptr;
//     active->clearFocus();                     // the value reaches its field; no handler runs
//     if (handler) handler(active);
//     if (link) link->setOnExit(handler);
//
// The control's own "readOnly" property, when it has one, keeps the field from changing.

#include "uiexport.h"

#include "platform/db/datasource.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class QWidget;

namespace vorta::db {
class Field;
}

namespace vorta::ui {

class VORTA_UI_EXPORT FieldLink : public QObject {
    Q_OBJECT
public:
    using ExitHandler = std::function<void(QObject* sender)>;
    /// Puts the field's value on the control; nullptr when there is no field to show.
    using Show = std::function<void(db::Field*)>;
    /// Writes the control's value into the field.
    using Store = std::function<void(db::Field&)>;

    /// The link of control (its child); store may be empty for a control that only shows.
    FieldLink(QWidget* control, Show show, Store store);
    ~FieldLink() override;
    /// The link of a data-aware control, or nullptr.
    static FieldLink* of(const QObject* control);

    void bind(db::DataSource* source, const QString& fieldName);
    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_source; }
    void setDataField(const QString& fieldName);
    const QString& dataField() const { return m_fieldName; }
    /// The bound field of the open dataset, or nullptr.
    db::Field* field() const;

    /// Bound to a writable field of an open dataset, and the control is not read-only.
    bool canModify() const;
    bool isModified() const { return m_modified; }
    /// The user changed the control. The first change puts the dataset into editing; false (and the
    /// field shown again) when the field cannot change.
    bool modify();
    /// Writes a changed value to the field, putting the dataset into editing when it is not.
    void updateRecord();
    /// Shows the field again, dropping a change not yet written.
    void reset();

    void setOnExit(ExitHandler handler) { m_onExit = std::move(handler); }
    const ExitHandler& onExit() const { return m_onExit; }
    /// Takes the exit handler away (it no longer runs) and gives it to the caller.
    ExitHandler takeOnExit();
    /// The control lost the focus: the value goes to the field, then the exit handler runs; a value
    /// the field refuses brings the focus back instead.
    void leave();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dataSetChanged();
    void stateChanged();
    void recordChanged();

    QWidget* m_control;
    Show m_show;
    Store m_store;
    QPointer<db::DataSource> m_source;
    QString m_fieldName;
    ExitHandler m_onExit;
    QVariant m_shown;   // the field's value when last shown
    bool m_modified = false;
    bool m_showing = false;
    bool m_beginning = false;   // the control is putting the dataset into editing
    int m_updater = 0;   // registration with the data source's updaters
};

}   // namespace vorta::ui
