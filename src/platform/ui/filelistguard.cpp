#include "filelistguard.h"

#include "filenameiconprovider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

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
        // The name takes the width the size, type and date leave, and the dialog is wide enough for
        // long names (a fuel file's ends in its date) to show whole. After the dialog's own showing,
        // which restores the list's header as it was last left.
        QTimer::singleShot(0, dialog, [dialog] {
            if (const QScreen* screen = dialog->screen())
                dialog->resize(std::max(dialog->width(), std::min(960, screen->availableGeometry().width() - 40)),
                               dialog->height());
            if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
                details->header()->setStretchLastSection(false);
                details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
            }
        });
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
