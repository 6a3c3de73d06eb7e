#include "filenameiconprovider.h"

#include <QCoreApplication>
#include <QMimeDatabase>

namespace vorta::ui {

namespace {

QMimeType byName(const QFileInfo& info)
{
    // MatchExtension looks at the name only; the default mode reads the file when the name is not
    // conclusive.
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

}   // namespace

FileNameIconProvider::FileNameIconProvider()
{
    // A custom folder icon is read from a file inside the folder.
    setOptions(DontUseCustomDirectoryIcons);
}

QIcon FileNameIconProvider::icon(const QFileInfo& info) const
{
    if (info.filePath().isEmpty() || info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return QIcon::fromTheme(QStringLiteral("folder"), icon(Folder));
    const QMimeType mime = byName(info);
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), icon(File)));
}

QString FileNameIconProvider::type(const QFileInfo& info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);   // drive, folder, link, unknown: no file is read
    const QMimeType mime = byName(info);
    if (!mime.isDefault())
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    return info.suffix().isEmpty()
        ? QCoreApplication::translate("QAbstractFileIconProvider", "File")
        : QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(info.suffix());
}

FileNameIconProvider& FileNameIconProvider::shared()
{
    static FileNameIconProvider provider;
    return provider;
}

}   // namespace vorta::ui
