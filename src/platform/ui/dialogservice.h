#pragma once
// Message boxes, the file-open dialog, the clipboard, the shell's "open" and the temporary folder,
// behind one interface. The application uses the installed service (instance()); by default that is
// the Qt one, and tests install a scripted one that answers from a queue and records every call.
// The interface needs no widgets: the Qt service lives in the window platform (vorta_platform_ui),
// which makes itself the default when it is loaded.
//
//     if (DialogService::instance().confirm(QStringLiteral("Deseja excluir?")) != mrYes)
//         throw Abort();

#include "modalresult.h"
#include "uicoreexport.h"

#include <QString>

namespace vorta::ui {

class VORTA_UI_CORE_EXPORT DialogService {
public:
    enum class Kind { Warning, Error, Information, Confirmation };
    enum class Buttons { Ok, YesNo, YesNoCancel };

    virtual ~DialogService();

    // --- message boxes; an empty title takes the kind's standard title in the active language ------
    /// Warning with OK; gives mrOk.
    int warning(const QString& text, const QString& title = {});
    /// Error with OK; gives mrOk.
    int error(const QString& text, const QString& title = {});
    /// Information with OK; gives mrOk.
    int information(const QString& text, const QString& title = {});
    /// Confirmation with Yes and No; gives mrYes or mrNo.
    int confirm(const QString& text, const QString& title = {});
    /// Confirmation with Yes, No and Cancel; gives mrYes, mrNo or mrCancel.
    int confirmCancel(const QString& text, const QString& title = {});

    /// The standard title of a kind of box in the current dispatcher's language.
    static QString standardTitle(Kind kind);

    // --- shell services --------------------------------------------------------------------------
    /// Asks for an existing file. filter is the host's filter text ("Texto|*.txt|Todos|*.*", or a
    /// bare ".txt"); gives the chosen path, or an empty text when the user cancelled.
    virtual QString openFile(const QString& title, const QString& filter, const QString& folder) = 0;
    /// Asks where to save a file, offering fileName in folder; filter as openFile's. A name typed
    /// without an extension takes the first pattern's of the filter chosen. Gives the path, or an
    /// empty text when the user cancelled.
    virtual QString saveFile(const QString& title, const QString& filter, const QString& folder,
                             const QString& fileName) = 0;
    virtual void setClipboardText(const QString& text) = 0;
    virtual QString clipboardText() = 0;
    /// Opens a file with the program the desktop associates with it; false when that failed.
    virtual bool shellOpen(const QString& path) = 0;
    /// The temporary folder, ending in a separator.
    virtual QString tempPath() = 0;

    // --- the installed service -------------------------------------------------------------------
    static DialogService& instance();
    /// Installs a service (not owned; nullptr goes back to the Qt one); gives the one installed before.
    static DialogService* install(DialogService* service);
    /// The service instance() gives when none is installed (the window platform sets the Qt one).
    /// Without either, instance() throws std::logic_error.
    static void setDefault(DialogService& (*service)());

protected:
    /// Shows one box and gives its modal result.
    virtual int showMessage(Kind kind, Buttons buttons, const QString& title, const QString& text) = 0;

private:
    int show(Kind kind, Buttons buttons, const QString& title, const QString& text);
};

}   // namespace vorta::ui
