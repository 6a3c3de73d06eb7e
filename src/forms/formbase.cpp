/*
 * Gives dialogs a common toolbar and wraps Qt's show, close, activation and key events around
 * overridable handlers. Showing runs FormShow from showEvent(); an exception there is stored in
 * m_showFailure and raised again by exec() or setVisible() once Qt's own code has returned.
 * Closing by the user and closing by code both ask FormClose first, and a flag keeps one close
 * from asking twice.
 */
#include "formbase.h"

#include "platform/ui/toolbarbutton.h"

#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/abort.h"
#include "platform/ui/eventguard.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>

namespace vorta::forms {

FormBase::FormBase(QWidget* parent) : QDialog(parent)
{
    // Takes the "?" button off the title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

FormBase::~FormBase() = default;

// Installs the window's own layout and creates the client area, so it is to be called once per
// window; until then clientArea() is null.
QHBoxLayout* FormBase::buildToolbar(bool templatePanel)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Room for a toolbar button's glyph and caption under the top strip, above the bevel.
    const int buttons = ui::ToolbarButton(QString(), QStringLiteral("X"), QString(),
                                          style()->standardIcon(QStyle::SP_FileIcon))
                            .sizeHint()
                            .height();
    // The 5 and 3 are the heights of the top strip and the bevel below. A button 28 high needs 36,
    // so the minimum of 41 or 37 holds; one 40 high makes the strip 48.
    const int height = std::max(templatePanel ? 41 : 37, 5 + buttons + 3);
    QWidget* holder = this;
    if (templatePanel) {
        auto* t = new QWidget(this);
        t->setObjectName(QStringLiteral("Template_Panel1"));
        t->setFixedHeight(height);
        outer->addWidget(t);
        holder = t;
    }
    auto* panel = new QWidget(holder);
    panel->setObjectName(QStringLiteral("Panel_ToolBar"));
    // A plain child widget doesn't paint its palette's window colour by itself; without this the
    // white set below would not show.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    panel->setFixedHeight(height);
    auto* pv = new QVBoxLayout(panel);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(0);
    auto* top = new QWidget(panel);
    top->setObjectName(QStringLiteral("Panel_TopToolBar"));
    top->setFixedHeight(5);
    pv->addWidget(top);
    auto* bar = new QWidget(panel);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(0);
    pv->addWidget(bar, 1);
    auto* bevel = new QFrame(panel);
    bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(3);
    pv->addWidget(bevel);
    if (templatePanel) {
        auto* tl = new QVBoxLayout(holder);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->addWidget(panel);
    } else {
        outer->addWidget(panel);
    }
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    // The stretch gives the client area all the height the fixed toolbar leaves.
    outer->addWidget(m_client, 1);
    return h;
}

QWidget* FormBase::addSeparator(QHBoxLayout* bar, const QString& name, int width)
{
    auto* sep = new QFrame(bar->parentWidget());
    sep->setObjectName(name);
    sep->setFrameShape(QFrame::VLine);
    sep->setFrameShadow(QFrame::Sunken);
    sep->setFixedWidth(width);
    bar->addWidget(sep);
    return sep;
}

// A null from the database counts as 0, so the action is allowed; only 1 forbids it. The three
// flags are set after the query has opened, so if that raises they keep the caller's values.
void FormBase::readUserRights(bool& noInsert, bool& noUpdate, bool& noDelete)
{
    db::Query rights(QStringLiteral("Data_Base"));
    rights.setSqlText(QStringLiteral(
        "SELECT NVL(vorta.pkg_vorta.get_NO_INSERT,0) NO_INSERT, NVL(vorta.pkg_vorta.get_NO_UPDATE,0) NO_UPDATE, "
        "NVL(vorta.pkg_vorta.get_NO_DELETE,0) NO_DELETE from DUAL"));
    rights.open();
    noInsert = rights.fieldByName(QStringLiteral("NO_INSERT")).asInteger() == 1;
    noUpdate = rights.fieldByName(QStringLiteral("NO_UPDATE")).asInteger() == 1;
    noDelete = rights.fieldByName(QStringLiteral("NO_DELETE")).asInteger() == 1;
}

void FormBase::runShowHandler()
{
    if (m_showHandler)
        FormShow();
}

void FormBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored, and must not run FormShow again. m_inShow stops a show that the handler itself
    // causes from starting it a second time.
    if (event->spontaneous() || m_inShow)
        return;
    m_inShow = true;
    try {
        runShowHandler();
    } catch (const ui::Abort&) {
    } catch (...) {
        m_showFailure = std::current_exception();
        // The window does not stay up; the failure goes to whoever showed it.
        QTimer::singleShot(0, this, [this] { QDialog::done(QDialog::Rejected); });
    }
    m_inShow = false;
}

int FormBase::exec()
{
    m_showFailure = nullptr;
    // QDialog::exec() shows the window through setVisible(); the flag tells that method to leave
    // the failure alone, so that it is raised here after the modal loop has ended.
    m_inExec = true;
    const int result = QDialog::exec();
    m_inExec = false;
    if (m_showFailure) {
        // The member is cleared before the rethrow, so the failure isn't reported again at a later
        // show.
        std::exception_ptr failure = m_showFailure;
        m_showFailure = nullptr;
        std::rethrow_exception(failure);
    }
    return result;
}

void FormBase::setVisible(bool visible)
{
    if (visible && !m_inExec)
        m_showFailure = nullptr;
    QDialog::setVisible(visible);
    // Qt delivers the show event inside the call above, so a failure of FormShow is already stored
    // here. The window is hidden before the exception leaves.
    if (visible && !m_inExec && m_showFailure) {
        std::exception_ptr failure = m_showFailure;
        m_showFailure = nullptr;
        QDialog::setVisible(false);
        std::rethrow_exception(failure);
    }
}

void FormBase::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Qt sends this event when the window loses activation too; the second test lets only the gain
    // through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        ui::EventGuard::run(this, [this] { FormActivate(); });
}

void FormBase::closeEvent(QCloseEvent* event)
{
    bool accept = true;
    const bool ok = ui::EventGuard::run(this, [&] { FormClose(accept); });
    // A handler that fails counts as a refusal, and the window stays open.
    if (!ok || !accept) {
        event->ignore();
        return;
    }
    // QDialog::closeEvent() calls reject(), which ends in done(); without the flag FormClose would
    // run a second time there.
    m_closeAccepted = true;
    QDialog::closeEvent(event);
    m_closeAccepted = false;
}

void FormBase::done(int result)
{
    // Closing by code goes through the same closing handler as closing by hand.
    if (!isVisible() || m_closeAccepted) {
        QDialog::done(result);
        return;
    }
    bool accept = true;
    const bool ok = ui::EventGuard::run(this, [&] { FormClose(accept); });
    if (ok && accept)
        QDialog::done(result);
}

void FormBase::keyPressEvent(QKeyEvent* event)
{
    // Key events arrive marked as accepted, so an override of FormKeyPress must call ignore() on
    // the keys it leaves to QDialog; otherwise they stop here.
    ui::EventGuard::run(this, [&] { FormKeyPress(event); });
    if (!event->isAccepted())
        QDialog::keyPressEvent(event);
}

void FormBase::FormKeyPress(QKeyEvent* event)
{
    // Enter and Esc belong to the windows' own handling, never to a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    event->ignore();
}

}   // namespace vorta::forms
