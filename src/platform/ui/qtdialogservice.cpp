/*
 * Answers dialog requests with Qt's widgets and registers itself as the default service when the
 * library loads. Message boxes get their captions from the current language at each call and turn
 * the clicked button into a ModalResult. File dialogs run under a FileListGuard that must outlive
 * them, and their filters pass through qtFileFilter, which converts the host's bar-separated text
 * with qtPatterns.
 */
#include "qtdialogservice.h"

#include "filelistguard.h"

#include "platform/lang/silangdispatcher.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace vorta::ui {

namespace {

QString qtPatterns(const QString& hostPatterns)
{
    // "*.txt; .csv;*.*" becomes "*.txt *.csv *": semicolons turn into spaces, a bare extension
    // gains its star, and "*.*" becomes "*" so that names without a dot match too.
    QStringList out;
    for (QString p : hostPatterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        p = p.trimmed();
        if (p == QLatin1String("*.*"))
            p = QStringLiteral("*");
        else if (p.startsWith(QLatin1Char('.')))
            p.prepend(QLatin1Char('*'));
        out << p;
    }
    return out.join(QLatin1Char(' '));
}

DialogService& qtDialogService()
{
    // Built on the first call: the load-time registration hands over only this function, not the
    // object.
    static QtDialogService qt;
    return qt;
}

// Loading the window platform makes the Qt service the one used when none is installed.
[[maybe_unused]] const bool kDefaultAtLoad = (DialogService::setDefault(qtDialogService), true);

}   // namespace

int QtDialogService::showMessage(Kind kind, Buttons buttons, const QString& title, const QString& text)
{
    // Indexed by the number of the Kind, so the order must match that enum.
    static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical, QMessageBox::Information,
                                              QMessageBox::Question};
    const lang::DialogCaptions captions = lang::DialogCaptions::forLanguage(lang::SiLangDispatcher::currentLanguage());
    QMessageBox box(icons[int(kind)], title, text, QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* ok = nullptr;
    if (buttons == Buttons::Ok) {
        ok = box.addButton(captions.ok, QMessageBox::AcceptRole);
        box.setEscapeButton(ok);
    } else {
        yes = box.addButton(captions.yes, QMessageBox::YesRole);
        no = box.addButton(captions.no, QMessageBox::NoRole);
        if (buttons == Buttons::YesNoCancel)
            cancel = box.addButton(captions.cancel, QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        // Escape or closing the window counts as Cancel where there is one, otherwise as No.
        box.setEscapeButton(cancel ? cancel : no);
    }
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    // The pointer test matters because buttons that were not added are null, and a null clicked
    // button would otherwise equal them.
    if (clicked == yes && yes)
        return mrYes;
    if (clicked == no && no)
        return mrNo;
    if (clicked == ok && ok)
        return mrOk;
    // Reached by a click on Cancel and when no button was recorded; the result is then the one of
    // the escape button.
    return cancel ? mrCancel : (ok ? mrOk : mrNo);
}

QString QtDialogService::openFile(const QString& title, const QString& filter, const QString& folder)
{
    // The folder may hold the live database: its list must not open the files.
    FileListGuard guard;
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, qtFileFilter(filter));
}

QString QtDialogService::saveFile(const QString& title, const QString& filter, const QString& folder,
                                  const QString& fileName)
{
    // Declared before the dialog, so it is destroyed after it and covers its whole life.
    FileListGuard guard;
    QFileDialog dialog(QApplication::activeWindow(), title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(qtFileFilter(filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    // A name typed without an extension takes the chosen filter's.
    const auto sufixo = [&dialog](const QString& nameFilter) {
        const qsizetype ponto = nameFilter.indexOf(QStringLiteral("*."));
        QString s = ponto < 0 ? QString() : nameFilter.mid(ponto + 2);
        s = s.left(s.indexOf(QRegularExpression(QStringLiteral("[ );]"))));
        dialog.setDefaultSuffix(s.contains(QLatin1Char('*')) ? QString() : s);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, sufixo);
    // The signal comes only when a filter is selected, so the initial filter is applied by hand.
    sufixo(dialog.selectedNameFilter());
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void QtDialogService::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString QtDialogService::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

bool QtDialogService::shellOpen(const QString& path)
{
    // fromLocalFile keeps characters such as # as part of the path instead of reading them as URL
    // syntax.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString QtDialogService::tempPath()
{
    QString path = QDir::toNativeSeparators(QDir::tempPath());
    // Callers can append a file name directly, as the result ends in a separator.
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    return path;
}

QString QtDialogService::qtFileFilter(const QString& hostFilter)
{
    const QStringList parts = hostFilter.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return qtPatterns(hostFilter);
    QStringList filters;
    // Takes title and pattern in pairs; a last title without a pattern is dropped. The
    // two-argument arg fills both places at once, so a "%2" inside a title is not replaced.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), qtPatterns(parts.at(i + 1)));
    return filters.join(QStringLiteral(";;"));
}

}   // namespace vorta::ui
