#pragma once
// A dialog service for tests: question boxes answer from a queue, the file dialog from its own
// queue, the clipboard is a text in memory, and every call is recorded (kind, title, text).
// An OK box needs no answer. A question without a queued answer is recorded as unanswered and
// gets the answer that changes nothing: No for Yes/No, Cancel for Yes/No/Cancel.
//
//     ScriptedDialogService dialogs;            // installs itself while it lives
//     dialogs.answer(mrYes);
//     window.B_ExcluiClick();
//     EXPECT_EQ(dialogs.calls().at(0).text, "Deseja excluir?");

#include "dialogservice.h"
#include "uiexport.h"

#include <QList>
#include <QQueue>
#include <QStringList>

namespace vorta::ui {

class VORTA_UI_EXPORT ScriptedDialogService : public DialogService {
public:
    enum class Call {
        Warning,
        Error,
        Information,
        Confirm,
        ConfirmCancel,
        OpenFile,
        SaveFile,
        SetClipboard,
        ShellOpen
    };
    struct Record {
        Call call;
        QString title;   ///< box or dialog title
        QString text;   ///< box text; the filter of a file dialog; the clipboard text; the opened path
        QString
            detail;   ///< initial folder of a file dialog; for a save dialog, then a line break and the name offered
    };

    /// Installs itself; the destructor puts back the service installed before.
    ScriptedDialogService();
    ~ScriptedDialogService() override;

    /// Queues the modal result of the next question box.
    void answer(int modalResult) { m_answers.enqueue(modalResult); }
    /// Queues the result of the next file dialog, open or save (an empty path: the user cancelled).
    void answerFile(const QString& path) { m_files.enqueue(path); }
    int pendingAnswers() const { return int(m_answers.size() + m_files.size()); }
    int unanswered() const { return m_unanswered; }

    const QList<Record>& calls() const { return m_calls; }
    QList<Record> callsOf(Call call) const;
    /// The texts of the calls of one kind, in order.
    QStringList textsOf(Call call) const;
    void clear();

    void setShellOpenResult(bool ok) { m_shellOpenResult = ok; }
    void setTempPath(const QString& path) { m_tempPath = path; }

    QString openFile(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFile(const QString& title, const QString& filter, const QString& folder,
                     const QString& fileName) override;
    void setClipboardText(const QString& text) override;
    QString clipboardText() override { return m_clipboard; }
    bool shellOpen(const QString& path) override;
    QString tempPath() override;

protected:
    int showMessage(Kind kind, Buttons buttons, const QString& title, const QString& text) override;

private:
    DialogService* m_previous;
    QQueue<int> m_answers;
    QQueue<QString> m_files;
    QList<Record> m_calls;
    int m_unanswered = 0;
    QString m_clipboard;
    bool m_shellOpenResult = true;
    QString m_tempPath;
};

}   // namespace vorta::ui
