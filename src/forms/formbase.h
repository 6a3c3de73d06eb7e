#pragma once
// What every window of the library shares: the handlers named as the host's framework names them
// (FormCreate, FormShow, FormActivate, FormClose, FormDestroy), run inside the event guard, and a
// show handler whose failure stops the show and reaches whoever showed the window (exec() or show()
// rethrow it) instead of crossing the event loop.

#include "formsexport.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPointer>

#include <exception>

namespace vorta::forms {

class VORTA_FORMS_EXPORT FormBase : public QDialog {
    Q_OBJECT
public:
    explicit FormBase(QWidget* parent = nullptr);
    ~FormBase() override;

    /// Shows modally; a failure of the show handler ends the window and is raised here.
    int exec() override;
    void setVisible(bool visible) override;

    /// Whether showing runs FormShow (the read-only mode of detail windows takes it away).
    bool hasShowHandler() const { return m_showHandler; }
    void setShowHandler(bool on) { m_showHandler = on; }

    /// The window's content area below its toolbar.
    QWidget* clientArea() const { return m_client; }

    /// The control the window's layout names as focused (the host's ActiveControl). A derived window
    /// names it once its controls exist, after the base's constructor (and its FormCreate) ran.
    QWidget* activeControl() const { return m_activeControl; }
    virtual void setActiveControl(QWidget* control) { m_activeControl = control; }

    /// Runs FormShow as a show does (for callers that want it again, e.g. after a new record).
    void runShowHandler();

    /// The user's rights in the current screen, as the host's functions give them: true means the
    /// action is not allowed (the function gave 1). A failing query raises.
    static void readUserRights(bool& noInsert, bool& noUpdate, bool& noDelete);

protected:
    virtual void FormShow() { }
    virtual void FormActivate() { }
    /// Closing; set accept to false to keep the window open.
    virtual void FormClose(bool& accept) { (void)accept; }
    virtual void FormKeyPress(QKeyEvent* event);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

    /// Builds the white toolbar strip at the top (Panel_ToolBar with Panel_TopToolBar, ToolBar1 and
    /// Bevel_Panel, inside Template_Panel1 when asked) and the client area below; gives ToolBar1's
    /// layout, to which the window adds its buttons.
    QHBoxLayout* buildToolbar(bool templatePanel);
    /// A separator in the toolbar.
    QWidget* addSeparator(QHBoxLayout* bar, const QString& name, int width = 8);

    QWidget* m_client = nullptr;

private:
    QPointer<QWidget> m_activeControl;
    std::exception_ptr m_showFailure;
    bool m_showHandler = true;
    bool m_inExec = false;
    bool m_inShow = false;
    bool m_closeAccepted = false;
};

}   // namespace vorta::forms
