#pragma once
// While a FileListGuard lives, every window the application shows that lists files — a file dialog,
// the print dialog's file-name completer, a dialog those open — gets FileNameIconProvider before its
// list is filled, so nothing in the process opens a file of a listed folder to learn its type. On
// Unix the dialogs are Qt's own meanwhile: a native dialog in the process would sniff the files itself,
// out of our reach. (Windows' file locks belong to the handle, not to the process.)
//
//     FileListGuard guard;
//     return QFileDialog::getOpenFileName(parent, title, folder, filter);

#include "uiexport.h"

#include <QObject>

namespace vorta::ui {

class VORTA_UI_EXPORT FileListGuard : public QObject {
public:
    FileListGuard();
    ~FileListGuard() override;

    /// Gives every file list inside a window the name-only provider.
    static void apply(QObject& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_nativeDialogsWereOff = false;
};

}   // namespace vorta::ui
