#pragma once
// The dialog service on Qt: QMessageBox with the translated titles and button captions, QFileDialog
// (under FileListGuard, so listing a folder opens none of its files), QClipboard, QDesktopServices.

#include "dialogservice.h"
#include "uiexport.h"

namespace vorta::ui {

class VORTA_UI_EXPORT QtDialogService : public DialogService {
public:
    QString openFile(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFile(const QString& title, const QString& filter, const QString& folder,
                     const QString& fileName) override;
    void setClipboardText(const QString& text) override;
    QString clipboardText() override;
    bool shellOpen(const QString& path) override;
    QString tempPath() override;

    /// The host's filter text as Qt's name filters: "Texto|*.txt|Todos|*.*" gives
    /// "Texto (*.txt);;Todos (*)"; a bare pattern or extension (".txt", "*.txt") gives "*.txt".
    static QString qtFileFilter(const QString& hostFilter);

protected:
    int showMessage(Kind kind, Buttons buttons, const QString& title, const QString& text) override;
};

}   // namespace vorta::ui
