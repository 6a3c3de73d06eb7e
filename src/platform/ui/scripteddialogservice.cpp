/*
 * Stands in for the real dialogs: each request is appended to a record and answered at once from
 * queues filled beforehand, without opening a window. Questions draw on one queue, open and save
 * dialogs share another, and an empty queue raises the unanswered count. Instances nest like a
 * stack, each remembering the service it replaced.
 */
#include "scripteddialogservice.h"

#include "qtdialogservice.h"

namespace vorta::ui {

ScriptedDialogService::ScriptedDialogService() : m_previous(install(this)) { }

ScriptedDialogService::~ScriptedDialogService()
{
    // Restores only while this service is still the installed one, so a service installed later is
    // not displaced.
    if (&instance() == this)
        install(m_previous);
}

QList<ScriptedDialogService::Record> ScriptedDialogService::callsOf(Call call) const
{
    QList<Record> out;
    for (const Record& r : m_calls) {
        if (r.call == call)
            out << r;
    }
    return out;
}

QStringList ScriptedDialogService::textsOf(Call call) const
{
    QStringList out;
    for (const Record& r : callsOf(call))
        out << r.text;
    return out;
}

// Keeps the clipboard text, the shellOpen result and the temp path; only records, queues and the
// count are reset.
void ScriptedDialogService::clear()
{
    m_calls.clear();
    m_answers.clear();
    m_files.clear();
    m_unanswered = 0;
}

int ScriptedDialogService::showMessage(Kind kind, Buttons buttons, const QString& title, const QString& text)
{
    // Indexed by Kind; the fourth entry records a question box with only an OK button as
    // Information.
    static const Call plain[] = {Call::Warning, Call::Error, Call::Information, Call::Information};
    if (buttons == Buttons::Ok) {
        m_calls << Record{plain[int(kind)], title, text, {}};
        return mrOk;
    }
    const bool withCancel = buttons == Buttons::YesNoCancel;
    m_calls << Record{withCancel ? Call::ConfirmCancel : Call::Confirm, title, text, {}};
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        return withCancel ? mrCancel : mrNo;
    }
    // Returned as queued, without checking that the box offers such a button.
    return m_answers.dequeue();
}

QString ScriptedDialogService::openFile(const QString& title, const QString& filter, const QString& folder)
{
    m_calls << Record{Call::OpenFile, title, filter, folder};
    if (m_files.isEmpty()) {
        ++m_unanswered;
        return {};
    }
    return m_files.dequeue();
}

QString ScriptedDialogService::saveFile(const QString& title, const QString& filter, const QString& folder,
                                        const QString& fileName)
{
    // Folder "C:/x" and name "a.txt" are stored as "C:/x", a line break, then "a.txt".
    m_calls << Record{Call::SaveFile, title, filter, folder + QLatin1Char('\n') + fileName};
    if (m_files.isEmpty()) {
        ++m_unanswered;
        return {};
    }
    return m_files.dequeue();
}

void ScriptedDialogService::setClipboardText(const QString& text)
{
    m_calls << Record{Call::SetClipboard, {}, text, {}};
    m_clipboard = text;
}

bool ScriptedDialogService::shellOpen(const QString& path)
{
    m_calls << Record{Call::ShellOpen, {}, path, {}};
    return m_shellOpenResult;
}

QString ScriptedDialogService::tempPath()
{
    // Without a set path the real temp folder is used.
    return m_tempPath.isEmpty() ? QtDialogService().tempPath() : m_tempPath;
}

}   // namespace vorta::ui
