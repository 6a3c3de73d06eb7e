#pragma once
// A banded report: page setup (paper, orientation, margins in millimetres), bands of the kinds in
// BandType holding text, field, system-value, line and picture elements, and the rows of a data
// source (a dataset or a grid's rows). layout() runs the report into pages of items; the same pages
// are painted on a PDF, on images or on a printer, and shown in the preview.
//
//     Report r;
//     r.setMarginsMm({10, 10, 10, 10});
//     Band* header = r.addBand(BandType::PageHeader, "Header", 40);
//     header->add(std::make_unique<Label>("Title", "Relatório"))->setGeometry(0, 0, 200, 20);
//     Band* detail = r.addBand(BandType::Detail, "Detail", 17);
//     detail->addPlaced(std::make_unique<DataText>("Nome", "NOME"))->setWidth(120);
//     r.setQuery(&query);
//     r.exportPdf("/tmp/r.pdf");   // or r.preview(), r.print()

#include "band.h"
#include "reportdatasource.h"
#include "reportexport.h"
#include "reportpage.h"

#include <QDateTime>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace vorta::db {
class Query;
}

namespace vorta::report {

class VORTA_REPORT_EXPORT Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // --- page setup ------------------------------------------------------------------------------
    QPageSize::PageSizeId paper() const { return m_paper; }
    void setPaper(QPageSize::PageSizeId id) { m_paper = id; }
    QPageLayout::Orientation orientation() const { return m_orientation; }
    void setOrientation(QPageLayout::Orientation o) { m_orientation = o; }
    /// Left, top, right, bottom in millimetres.
    QMarginsF marginsMm() const { return m_margins; }
    void setMarginsMm(const QMarginsF& m) { m_margins = m; }
    QPageLayout pageLayout() const;
    /// The paper in report units, as oriented.
    QSizeF pageSize() const;
    /// The printable width in whole report units (the width of every band).
    int bandWidth() const;

    /// The title of the report (the preview window's caption, SystemValue::ReportTitle).
    QString title() const { return m_title; }
    void setTitle(const QString& t) { m_title = t; }
    /// The font new texts start with.
    QFont font() const { return m_font; }
    void setFont(const QFont& f) { m_font = f; }
    /// Page header also on the first page; page footer also on the last page.
    bool headerOnFirstPage = true;
    bool footerOnLastPage = true;
    /// Whether a report with no rows prints at all.
    bool printIfEmpty = true;

    // --- bands ------------------------------------------------------------------------------------
    Band* addBand(BandType type, const QString& name, qreal height);
    QList<Band*> bands() const;
    Band* band(const QString& name) const;
    /// The first enabled band of a kind, or nullptr.
    Band* band(BandType type) const;

    // --- data --------------------------------------------------------------------------------------
    /// The rows of the detail band (not owned); nullptr for none.
    void setDataSource(const ReportDataSource* source)
    {
        m_owned.reset();
        m_data = source;
    }
    const ReportDataSource* dataSource() const { return m_data; }
    /// Reads the rows of a dataset (not owned; the report does not move or close it).
    void setQuery(db::Query* query);

    /// The moment printed by the date and time values; now when not set.
    void setPrintTime(const QDateTime& t) { m_printTime = t; }

    /// Runs once before each run of the report.
    std::function<void(Report&)> beforePrint;

    // --- running ----------------------------------------------------------------------------------
    /// Runs the report: the pages as they print.
    QList<ReportPage> layout();
    /// Paints one page on a painter whose device has that resolution (dots per inch).
    static void paintPage(QPainter& painter, const ReportPage& page, qreal dpi);
    /// Runs the report onto a paged device (printer, PDF writer) set up with pageLayout() and no margins.
    void printTo(QPagedPaintDevice& device, qreal dpi);
    /// Writes the report as a PDF file; false when the file cannot be written.
    bool exportPdf(const QString& path);
    /// Runs the report into one image per page.
    QList<QImage> renderImages(qreal dpi = 96);

    /// Shows the preview, through the installed ReportOutput.
    void preview();
    /// Sends the report to the printer, through the installed ReportOutput.
    void print();

private:
    QPageSize::PageSizeId m_paper = QPageSize::A4;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_margins{10, 10, 10, 10};
    QString m_title;
    QFont m_font;
    std::vector<std::unique_ptr<Band>> m_bands;
    const ReportDataSource* m_data = nullptr;
    std::unique_ptr<ReportDataSource> m_owned;
    QDateTime m_printTime;
};

}   // namespace vorta::report
