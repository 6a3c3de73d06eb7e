/*
 * Sends a report to the preview window or the printer through the installed output, or through the
 * Qt one when none is installed. Both Qt paths set up a high-resolution QPrinter from the report,
 * hold a file list guard while a modal dialog runs, and let the report paint itself at the
 * printer's resolution. The installed output is one non-owned pointer shared by the whole process.
 */
#include "reportoutput.h"

#include "platform/ui/dialogservice.h"
#include "platform/ui/filelistguard.h"

#include "report.h"

#include <QAction>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace vorta::report {

namespace {
ReportOutput*& installed()
{
    static ReportOutput* output = nullptr;
    return output;
}

void setUp(QPrinter& printer, Report& report)
{
    // Full page mode puts the painter's origin at the paper's corner, from which page items are
    // measured, rather than at the printable area.
    printer.setFullPage(true);
    printer.setPageLayout(report.pageLayout());
    printer.setDocName(report.title());
}
}   // namespace

ReportOutput::~ReportOutput()
{
    // Only the installed output clears the pointer, so destroying an earlier one leaves its
    // replacement in place.
    if (installed() == this)
        installed() = nullptr;
}

ReportOutput& ReportOutput::instance()
{
    if (ReportOutput* o = installed())
        return *o;
    static QtReportOutput qt;
    return qt;
}

ReportOutput* ReportOutput::install(ReportOutput* output)
{
    ReportOutput* before = installed();
    installed() = output;
    // Passing this value back to install() restores the former state; nullptr stands for the Qt
    // output.
    return before;
}

void QtReportOutput::preview(Report& report)
{
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, report);
    // Saving as PDF lists a folder, which may hold the live database.
    ui::FileListGuard guard;
    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(report.title().isEmpty() ? QStringLiteral("Visualização") : report.title());
    // The dialog emits this when its pages need painting. Capturing the report by reference works
    // because exec() below blocks until the dialog closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter* p) { report.printTo(*p, p->resolution()); });
    // Saving goes to PDF.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* save = bar->addAction(QStringLiteral("Salvar PDF"));
        save->setToolTip(QStringLiteral("Salvar o relatório em PDF"));
        QObject::connect(save, &QAction::triggered, &dialog, [&dialog, &report] {
            QString path = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Salvar"),
                                                        report.title() + QStringLiteral(".pdf"),
                                                        QStringLiteral("PDF (*.pdf)"));
            if (path.isEmpty())
                return;
            // A typed name "vendas" becomes "vendas.pdf", while "vendas.PDF" is kept as it is.
            if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                path += QStringLiteral(".pdf");
            if (!report.exportPdf(path))
                ui::DialogService::instance().error(
                    QStringLiteral("Não foi possível salvar o arquivo \"%1\".").arg(path));
        });
    }
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
        view->fitInView();
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.exec();
}

void QtReportOutput::print(Report& report)
{
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, report);
    // The print dialog completes file names from the home folder, which may hold the live database.
    ui::FileListGuard guard;
    QPrintDialog dialog(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The resolution is read only now, since the dialog may have changed the printer's settings.
    report.printTo(printer, printer.resolution());
}

}   // namespace vorta::report
