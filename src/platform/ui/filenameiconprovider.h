#pragma once
// Icons and type names for lists of files, decided by the names alone: a file is never opened to
// learn its type. Qt's own providers sniff a file's first bytes when its extension says nothing
// (the database, its -wal and -shm), and closing that descriptor drops every POSIX lock the process
// holds on the file, SQLite's included. Folders and drives are told by their stat flags.

#include "uiexport.h"

#include <QFileIconProvider>

namespace vorta::ui {

class VORTA_UI_EXPORT FileNameIconProvider : public QFileIconProvider {
public:
    FileNameIconProvider();

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

    /// The provider every file list of the program uses; it lives as long as the program.
    static FileNameIconProvider& shared();
};

}   // namespace vorta::ui
