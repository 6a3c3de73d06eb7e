#pragma once
// The error window: every exception that escapes a handler of the library's windows ends here. It
// asks the server to word the message for the user, shows that, and keeps the raw text as technical
// information the user can copy. Accounting errors ("CTB_ONLINE") take another road: the server
// records the inconsistencies and the inconsistency list shows them.

#include "frameexport.h"

#include <QDialog>

#include <exception>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace vorta::ui {
class PopupMenu;
}

namespace vorta::frame {

class VORTA_FRAME_EXPORT TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    /// Handles one exception that escaped a handler; returns normally unless the wording query fails.
    void Translate(QObject* Sender, const QString& message);
    /// Whether a message is a refusal by the online accounting, which takes the accounting road.
    static bool ehErroContabil(const QString& message);
    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

    /// Shows the recorded accounting inconsistencies (creates the list window, reopens its query,
    /// shows it modally when it has rows, releases it). Set by whoever provides that window; without
    /// it the accounting road only records and clears.
    static std::function<void()> showAccountingInconsistencies;

    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    QString technicalMessage() const { return sMensagemTecnica; }

    /// Whether Translate shows the window modally (tests turn it off to look at it without a loop).
    static bool showModal;

    /// Every showing is centred on the screen the user works on (the active window's, else the
    /// pointer's), wherever the window was left before.
    void setVisible(bool visible) override;

private:
    QString sMensagemTecnica;
};

}   // namespace vorta::frame
