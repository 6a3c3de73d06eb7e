#include "filelistguard.h"

#include "filenameiconprovider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>

namespace vorta::ui {

FileListGuard::FileListGuard()
{
    m_nativeDialogsWereOff = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
#ifndef Q_OS_WIN
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
#endif
    QCoreApplication::instance()->installEventFilter(this);
}

FileListGuard::~FileListGuard()
{
    QCoreApplication::instance()->removeEventFilter(this);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, m_nativeDialogsWereOff);
}

void FileListGuard::apply(QObject& window)
{
    FileNameIconProvider& provider = FileNameIconProvider::shared();
    if (auto* dialog = qobject_cast<QFileDialog*>(&window)) {
        dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons);
        if (dialog->iconProvider() != &provider)
            dialog->setIconProvider(&provider);   // also refreshes the side bar
    }
    for (QFileSystemModel* model : window.findChildren<QFileSystemModel*>()) {
        if (model->iconProvider() != &provider)
            model->setIconProvider(&provider);
    }
}

bool FileListGuard::eventFilter(QObject* watched, QEvent* event)
{
    // A window is shown before its event loop runs, and a file list is filled only from that loop
    // (the folder is read on a thread that reports through queued events): the provider is in place
    // before the first file is looked at.
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
        apply(*watched);
    return QObject::eventFilter(watched, event);
}

}   // namespace vorta::ui
