/*
 * Turns bands and data rows into pages of positioned items, then paints those pages on a PDF, a
 * printer or images. layout() runs the report's beforePrint, then hands bands and context to a
 * Paginator, which moves m_y down the page and starts a new one when a detail or summary band
 * would run into the footer area. Items are placed in units of 1/96 inch and only paintPage()
 * scales them to device dots, so one layout suits different resolutions. PDF, printer and image
 * output each call layout() afresh, so the handlers run again for each of them.
 */
#include "report.h"

#include "reportoutput.h"
#include "reportunits.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace vorta::report {

// --- pages -----------------------------------------------------------------------------------------

QStringList ReportPage::texts() const
{
    QStringList list;
    for (const PageItem& i : items)
        if (i.kind == PageItem::Kind::Text)
            list << i.text;
    return list;
}

// The pointers lead into this page's items; they hold only while the page lives and its items stay
// unchanged.
QList<const PageItem*> ReportPage::itemsOf(const QString& element) const
{
    QList<const PageItem*> list;
    for (const PageItem& i : items)
        if (i.element == element)
            list << &i;
    return list;
}

// Gives the first match in printing order. TextElement::print adds a background before its text,
// so for such an element this is the Rect, not the Text item.
const PageItem* ReportPage::item(const QString& element) const
{
    for (const PageItem& i : items)
        if (i.element == element)
            return &i;
    return nullptr;
}

QList<const PageItem*> ReportPage::itemsOfBand(const QString& band) const
{
    QList<const PageItem*> list;
    for (const PageItem& i : items)
        if (i.band == band)
            list << &i;
    return list;
}

// --- setup -----------------------------------------------------------------------------------------

Report::Report()
{
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPointSizeF(10);
}

Report::~Report() = default;

QPageLayout Report::pageLayout() const
{
    // Margins stay zero because the Paginator already adds them to the item positions; margins
    // here would move the painter's origin and count them twice.
    return QPageLayout(QPageSize(m_paper), m_orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QSizeF Report::pageSize() const
{
    const QSizeF mm = pageLayout().fullRect(QPageLayout::Millimeter).size();
    return {mmToUnits(mm.width()), mmToUnits(mm.height())};
}

int Report::bandWidth() const
{
    const QSizeF mm = pageLayout().fullRect(QPageLayout::Millimeter).size();
    // Whole units, as the designer counts them (190 mm give 718, 277 mm give 1046).
    return int(std::floor(mmToUnits(mm.width() - m_margins.left() - m_margins.right()) + 1e-6));
}

Band* Report::addBand(BandType type, const QString& name, qreal height)
{
    // Each band has its own allocation, so the returned pointer stays valid as more bands are
    // added. Bands of one kind print in the order they were added.
    m_bands.push_back(std::make_unique<Band>(*this, type, name, height));
    return m_bands.back().get();
}

QList<Band*> Report::bands() const
{
    QList<Band*> list;
    for (const auto& b : m_bands)
        list << b.get();
    return list;
}

Band* Report::band(const QString& name) const
{
    for (const auto& b : m_bands)
        if (b->name() == name)
            return b.get();
    return nullptr;
}

Band* Report::band(BandType type) const
{
    for (const auto& b : m_bands)
        if (b->type() == type && b->enabled())
            return b.get();
    return nullptr;
}

void Report::setQuery(db::Query* query)
{
    // Cleared first so that m_data does not point at the old source while reset() deletes it. The
    // new source refers to the query, which must outlive its use here.
    m_data = nullptr;
    m_owned.reset(query ? new QueryDataSource(*query) : nullptr);
    m_data = m_owned.get();
}

// --- layout ----------------------------------------------------------------------------------------

namespace {

/// Runs the bands of a report down its pages.
class Paginator {
public:
    Paginator(Report& report, const QList<Band*>& bands, PrintContext ctx)
        : m_report(report),
          m_bands(bands),
          m_ctx(std::move(ctx))
    {
        const QSizeF size = report.pageSize();
        const QMarginsF m = report.marginsMm();
        m_pageSize = size;
        m_left = mmToUnits(m.left());
        m_top = mmToUnits(m.top());
        qreal footer = 0;
        // The space for the enabled footers is set aside once, from their set heights, so
        // m_footerTop is the same limit on every page.
        for (Band* b : ofType(BandType::PageFooter))
            footer += b->height();
        m_footerTop = size.height() - mmToUnits(m.bottom()) - footer;
    }

    QList<ReportPage> run()
    {
        startPage();
        const int rows = m_ctx.data ? m_ctx.data->rowCount() : 0;
        for (int row = 0; row < rows; ++row) {
            // The detail bands are looked up again for each row, so a band that a handler disables
            // is left out from the next row on.
            m_ctx.row = row;
            for (Band* b : ofType(BandType::Detail))
                flow(b);
        }
        m_ctx.row = -1;
        for (Band* b : ofType(BandType::Summary))
            flow(b);
        finishPage(true);
        return m_pages;
    }

private:
    QList<Band*> ofType(BandType type) const
    {
        QList<Band*> list;
        for (Band* b : m_bands)
            if (b->type() == type && b->enabled())
                list << b;
        return list;
    }

    void startPage()
    {
        ReportPage page;
        page.number = int(m_pages.size()) + 1;
        page.size = m_pageSize;
        m_pages << page;
        // Set before any band is placed, since a page number in a header reads it from the
        // context.
        m_ctx.pageNumber = page.number;
        m_y = m_top;
        m_flowedOnPage = false;
        // A page break can fall in the middle of a row. Headers must print without a row, but the
        // band that caused the break still needs its own, so the row is put back at the end.
        const int row = m_ctx.row;
        m_ctx.row = -1;
        if (page.number > 1 || m_report.headerOnFirstPage)
            for (Band* b : ofType(BandType::PageHeader))
                place(b);
        if (page.number == 1)
            for (Band* b : ofType(BandType::Title))
                place(b);
        for (Band* b : ofType(BandType::ColumnHeader))
            place(b);
        m_ctx.row = row;
    }

    void finishPage(bool last)
    {
        // A footer left out here still had its space kept free, as m_footerTop does not depend on
        // the page.
        if (last && !m_report.footerOnLastPage)
            return;
        const int row = m_ctx.row;
        m_ctx.row = -1;
        m_y = m_footerTop;
        for (Band* b : ofType(BandType::PageFooter))
            place(b);
        m_ctx.row = row;
    }

    /// A band of the flow (detail, summary): on the next page when it does not fit this one.
    void flow(Band* band)
    {
        // Runs before measuring, because the handler may change texts, the height or whether the
        // band prints at all.
        if (band->beforePrint)
            band->beforePrint(*band);
        if (!band->enabled())
            return;
        const qreal h = band->heightFor(m_ctx);
        // Without the m_flowedOnPage test a band taller than the free space would break again on
        // each new page; it prints on a page of its own start instead. Example: A4 portrait, 10 mm
        // margins, a 40 unit header and no footer leave 77.8 to 1084.7, so 59 rows of 17 units fit
        // and the 60th moves on.
        if (m_y + h > m_footerTop + 1e-6 && m_flowedOnPage) {
            finishPage(false);
            startPage();
        }
        band->print(m_ctx, m_left, m_y, h, m_pages.last().items);
        m_y += h;
        m_flowedOnPage = true;
    }

    void place(Band* band)
    {
        // Unlike flow(), this neither breaks the page nor sets m_flowedOnPage, so headers alone do
        // not count as content and placing them cannot start another page.
        if (band->beforePrint)
            band->beforePrint(*band);
        if (!band->enabled())
            return;
        const qreal h = band->heightFor(m_ctx);
        band->print(m_ctx, m_left, m_y, h, m_pages.last().items);
        m_y += h;
    }

    Report& m_report;
    QList<Band*> m_bands;
    PrintContext m_ctx;
    QList<ReportPage> m_pages;
    QSizeF m_pageSize;
    qreal m_left = 0;
    qreal m_top = 0;
    qreal m_footerTop = 0;
    qreal m_y = 0;
    bool m_flowedOnPage = false;
};

}   // namespace

QList<ReportPage> Report::layout()
{
    // Comes before everything else, so the handler can still change the data source, the bands or
    // the title used below.
    if (beforePrint)
        beforePrint(*this);
    if (!printIfEmpty && (!m_data || m_data->rowCount() == 0))
        return {};
    PrintContext ctx;
    ctx.data = m_data;
    // Taken once, so all pages of a run show the same moment.
    ctx.printedAt = m_printTime.isValid() ? m_printTime : QDateTime::currentDateTime();
    ctx.reportTitle = m_title;
    return Paginator(*this, bands(), ctx).run();
}

// --- painting --------------------------------------------------------------------------------------

void Report::paintPage(QPainter& painter, const ReportPage& page, qreal dpi)
{
    // At 300 dpi the scale is 3.125, so a band 718 units wide covers about 2244 dots.
    const qreal scale = dpi / kUnitsPerInch;
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const qreal deviceDpi = painter.device() ? painter.device()->logicalDpiY() : dpi;
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Rect:
            if (item.fill.isValid())
                painter.fillRect(item.rect, item.fill);
            // The test is needed because QPen draws width 0 as a line one device pixel wide, which
            // would outline plain backgrounds.
            if (item.penWidth > 0) {
                painter.setPen(QPen(item.color, item.penWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(item.rect);
            }
            break;
        case PageItem::Kind::Line:
            painter.setPen(QPen(item.color, item.penWidth));
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            break;
        case PageItem::Kind::Image:
            painter.drawImage(item.rect, item.image);
            break;
        case PageItem::Kind::Text: {
            // A point size is resolved against the device and then scaled again; undo the scale.
            QFont f = item.font;
            // At 300 dpi, 10 points become 3.2; the device makes that 13.33 pixels and the scale
            // 41.67, which is 10 points again. A font sized in pixels reports -1 here and is left
            // alone, its pixels counting as units.
            if (f.pointSizeF() > 0)
                f.setPointSizeF(f.pointSizeF() * kUnitsPerInch / deviceDpi);
            painter.setFont(f);
            painter.setPen(item.color);
            painter.save();
            // Cuts text that is too wide for its element but leaves 2 units below for descenders.
            // The inner save and restore keep the clip from reaching the next item.
            painter.setClipRect(item.rect.adjusted(0, 0, 0, 2));
            const int flags = int(item.alignment) | Qt::AlignTop | (item.wordWrap ? Qt::TextWordWrap : 0);
            painter.drawText(item.rect, flags, item.text);
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

void Report::printTo(QPagedPaintDevice& device, qreal dpi)
{
    const QList<ReportPage> pages = layout();
    QPainter painter;
    if (!painter.begin(&device))
        return;
    for (int i = 0; i < pages.size(); ++i) {
        // begin() already opened the first page, so a new one is needed only between pages.
        if (i > 0)
            device.newPage();
        paintPage(painter, pages.at(i), dpi);
    }
    painter.end();
}

bool Report::exportPdf(const QString& path)
{
    QPdfWriter writer(path);
    // Fixes the dots per inch that the loop below passes to paintPage(); the two must agree or the
    // page is drawn at the wrong size.
    writer.setResolution(300);
    writer.setPageLayout(pageLayout());
    writer.setTitle(m_title);
    writer.setCreator(QStringLiteral("VORTA"));
    const QList<ReportPage> pages = layout();
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        paintPage(painter, pages.at(i), writer.resolution());
    }
    // A failure to finish the painting is reported as false, like a failure to start it.
    return painter.end();
}

QList<QImage> Report::renderImages(qreal dpi)
{
    QList<QImage> images;
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    for (const ReportPage& page : layout()) {
        QImage image(QSize(int(std::ceil(page.size.width() * dpi / kUnitsPerInch)),
                           int(std::ceil(page.size.height() * dpi / kUnitsPerInch))),
                     QImage::Format_RGB32);
        // The resolution must be set before painting, as paintPage() reads it back from the device
        // to size fonts.
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        // A new QImage holds undefined pixels, and the items paint no paper of their own.
        image.fill(Qt::white);
        QPainter painter(&image);
        paintPage(painter, page, dpi);
        painter.end();
        images << image;
    }
    return images;
}

// Passes on the report itself, not finished pages; no layout has run at this point.
void Report::preview()
{
    ReportOutput::instance().preview(*this);
}

void Report::print()
{
    ReportOutput::instance().print(*this);
}

}   // namespace vorta::report
