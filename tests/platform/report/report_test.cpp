// The banded report engine: page setup, placement of added elements, the flow of bands down the
// pages, growing texts, the rows of a dataset and of a model, PDF and images, and the output seam.

#include "platform/db/dbfixture.h"
#include "platform/db/query.h"
#include "platform/report/report.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportunits.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vorta::report;

namespace {

/// A model of n rows: "NOME" = "linha <i>", "VALOR" = i.
std::unique_ptr<QStandardItemModel> rowsModel(int n)
{
    auto model = std::make_unique<QStandardItemModel>(n, 2);
    // The header labels serve as field names: the DataText elements find their column by them.
    model->setHorizontalHeaderLabels({QStringLiteral("NOME"), QStringLiteral("VALOR")});
    for (int i = 0; i < n; ++i) {
        // The model takes ownership of the items. Texts count from 1, so the last of n rows reads
        // "linha n", which the layout test looks for.
        model->setItem(i, 0, new QStandardItem(QStringLiteral("linha %1").arg(i + 1)));
        model->setItem(i, 1, new QStandardItem(QString::number(i + 1)));
    }
    return model;
}

/// A listing-like report: header with a title, column header, detail, summary, footer with the page.
struct SampleReport {
    Report report;
    Band* header;
    Band* title;
    Band* columns;
    Band* detail;
    Band* summary;
    Band* footer;

    // Builds one band of each type the tests need, with heights that the page counts in
    // BandsFlowDownThePages depend on: changing 40, 20, 20, 17, 20 or 30 changes the rows per
    // page. No data source is set, so a test adds its own or gets a report without detail rows.
    SampleReport()
    {
        // A fixed print time makes the text of Emissao predictable: 08/01/2025 14:05:09.
        report.setPrintTime(QDateTime(QDate(2025, 1, 8), QTime(14, 5, 9)));
        header = report.addBand(BandType::PageHeader, QStringLiteral("Header"), 40);
        header->add(std::make_unique<Label>(QStringLiteral("Titulo"), QStringLiteral("Relatório de Teste")))
            ->setGeometry(0, 10, 200, 20);
        title = report.addBand(BandType::Title, QStringLiteral("Title"), 20);
        title->add(std::make_unique<Label>(QStringLiteral("SoNaPrimeira"), QStringLiteral("Primeira página")))
            ->setGeometry(0, 0, 200, 17);
        columns = report.addBand(BandType::ColumnHeader, QStringLiteral("Columns"), 20);
        // addPlaced() chooses a left position by itself, but the setGeometry() that follows
        // replaces it, so the caption ends up at 0 like the detail text under it.
        columns->addPlaced(std::make_unique<Label>(QStringLiteral("CapNome"), QStringLiteral("Nome")))
            ->setGeometry(0, 2, 100, 17);
        detail = report.addBand(BandType::Detail, QStringLiteral("Detail"), 17);
        detail->addPlaced(std::make_unique<DataText>(QStringLiteral("Nome"), QStringLiteral("NOME")))
            ->setGeometry(0, 0, 100, 17);
        summary = report.addBand(BandType::Summary, QStringLiteral("Summary"), 20);
        summary->add(std::make_unique<Label>(QStringLiteral("Fim"), QStringLiteral("Fim do relatório")))
            ->setGeometry(0, 0, 200, 17);
        footer = report.addBand(BandType::PageFooter, QStringLiteral("Footer"), 30);
        auto* page = footer->add(std::make_unique<SystemData>(QStringLiteral("Pagina"), SystemValue::PageNumber));
        page->setGeometry(600, 8, 100, 17);
        // The prefix is put before the value, so page 2 prints "Página: 2".
        page->setPrefix(QStringLiteral("Página: "));
        footer->add(std::make_unique<SystemData>(QStringLiteral("Emissao"), SystemValue::DateTime))
            ->setGeometry(300, 8, 200, 17);
    }
};

}   // namespace

TEST(ReportSetup, PrintableWidthFollowsPaperOrientationAndMargins)
{
    struct Case {
        const char* name;
        QPageLayout::Orientation orientation;
        QMarginsF margins;
        int width;
    };
    // Widths are in units of 1/96 inch with the fraction cut off. Portrait: 210 - 20 = 190 mm, and
    // 190 / 25.4 * 96 = 718.1, giving 718. Landscape: 297 - 20 = 277 mm gives 1046.9 and so 1046,
    // not 1047. In the third case the margins run left, top, right, bottom, so the 19.05 at the
    // bottom has no effect: 210 - 12.7 = 197.3 mm gives 745.7 and so 745.
    const Case cases[] = {
        {"A4 portrait, 10 mm", QPageLayout::Portrait, {10, 10, 10, 10}, 718},
        {"A4 landscape, 10 mm", QPageLayout::Landscape, {10, 10, 10, 10}, 1046},
        {"A4 portrait, 6.35 mm", QPageLayout::Portrait, {6.35, 6.35, 6.35, 19.05}, 745},
    };
    for (const Case& c : cases) {
        Report r;
        r.setOrientation(c.orientation);
        r.setMarginsMm(c.margins);
        EXPECT_EQ(r.bandWidth(), c.width) << c.name;
        // The band is added after the page setup and takes its width from it.
        Band* b = r.addBand(BandType::Detail, QStringLiteral("D"), 10);
        EXPECT_EQ(b->width(), c.width) << c.name;
    }
    // A new report starts as A4 portrait, without any setup call.
    Report r;
    EXPECT_NEAR(r.pageSize().width(), mmToUnits(210), 0.5);
    EXPECT_NEAR(r.pageSize().height(), mmToUnits(297), 0.5);
}

TEST(ReportSetup, AddedElementsArePlacedTenUnitsAfterTheRightmost)
{
    Report r;
    Band* b = r.addBand(BandType::ColumnHeader, QStringLiteral("H"), 20);
    auto* a = b->addPlaced(std::make_unique<Label>(QStringLiteral("A")));
    EXPECT_EQ(a->left(), 0);
    // The place of the next element depends on this width, so it has to be set before the next
    // addPlaced(): 0 + 50 + 10 = 60, and then 60 + 30 + 10 = 100.
    a->setWidth(50);
    auto* c = b->addPlaced(std::make_unique<Label>(QStringLiteral("B")));
    EXPECT_EQ(c->left(), 60);
    c->setWidth(30);
    auto* d = b->addPlaced(std::make_unique<Label>(QStringLiteral("C")));
    EXPECT_EQ(d->left(), 100);
    // A removed element frees its place for the next one.
    b->remove(d);
    EXPECT_EQ(b->element(QStringLiteral("C")), nullptr);
    EXPECT_EQ(b->addPlaced(std::make_unique<Label>(QStringLiteral("D")))->left(), 100);
}

TEST(ReportLayout, BandsFlowDownThePages)
{
    // Printable height of A4 with 10 mm margins: 1122.5 - 2 * 37.8 = 1046.9; footer 30 leaves 1016.9.
    // Page 1: header 40 + title 20 + columns 20 = 80 -> (1016.9 - 80) / 17 = 55 rows.
    // Later pages: header 40 + columns 20 = 60 -> 56 rows each.
    struct Case {
        const char* name;
        int rows;
        int pages;
        int rowsOnLast;
    };
    // 55 rows fill page 1 up to 80 + 55 * 17 = 1015 of 1016.9, so the summary of 20 moves to a
    // second page that has no rows. 100 rows leave 100 - 55 = 45 for page 2. 166 rows split into
    // 55 + 56 + 55, and the last page ends its rows at 60 + 55 * 17 = 995, which leaves 21.9 and
    // room for the summary.
    const Case cases[] = {
        {"no rows", 0, 1, 0},      {"one row", 1, 1, 1},        {"first page full, summary on the next", 55, 2, 0},
        {"two pages", 100, 2, 45}, {"three pages", 166, 3, 55},
    };
    for (const Case& c : cases) {
        SampleReport s;
        auto model = rowsModel(c.rows);
        ModelDataSource data(*model);
        s.report.setDataSource(&data);
        const QList<ReportPage> pages = s.report.layout();
        ASSERT_EQ(pages.size(), c.pages) << c.name;
        int printed = 0;
        for (const ReportPage& p : pages) {
            EXPECT_EQ(p.itemsOf(QStringLiteral("Titulo")).size(), 1) << c.name << " page " << p.number;
            EXPECT_EQ(p.itemsOf(QStringLiteral("CapNome")).size(), 1) << c.name << " page " << p.number;
            // The title band prints on the first page alone, while page header and column header
            // repeat.
            EXPECT_EQ(p.itemsOf(QStringLiteral("SoNaPrimeira")).size(), p.number == 1 ? 1 : 0) << c.name;
            // The element lies 8 below the top of the 30-unit footer, which explains the position
            // expected below: page height less the 10 mm margin, less 30, plus 8.
            const PageItem* page = p.item(QStringLiteral("Pagina"));
            ASSERT_NE(page, nullptr) << c.name;
            EXPECT_EQ(page->text, QStringLiteral("Página: %1").arg(p.number)) << c.name;
            // The footer sits at the bottom margin.
            EXPECT_NEAR(page->rect.top(), p.size.height() - mmToUnits(10) - 30 + 8, 0.01) << c.name;
            printed += int(p.itemsOf(QStringLiteral("Nome")).size());
            // A row may not run into the footer. The 0.01 allows for floating-point rounding.
            for (const PageItem* row : p.itemsOf(QStringLiteral("Nome")))
                EXPECT_LE(row->rect.bottom(), p.size.height() - mmToUnits(10) - 30 + 0.01) << c.name;
        }
        // Summed over the pages, so a row lost or printed twice at a page break shows up here.
        EXPECT_EQ(printed, c.rows) << c.name;
        EXPECT_EQ(pages.last().itemsOf(QStringLiteral("Nome")).size(), c.rowsOnLast) << c.name;
        EXPECT_EQ(pages.last().itemsOf(QStringLiteral("Fim")).size(), 1) << c.name;
        // With 55 rows the last page holds just the summary, so the text of the last row must be
        // absent there. In the other cases it must be present.
        if (c.rows > 0) {
            // Rows in order: the last one printed is the last row.
            EXPECT_EQ(pages.last().texts().contains(QStringLiteral("linha %1").arg(c.rows)), c.rowsOnLast > 0)
                << c.name;
        }
    }
}

TEST(ReportLayout, HeaderAndFooterOptionsAndEmptyReports)
{
    SampleReport s;
    auto model = rowsModel(0);
    ModelDataSource data(*model);
    s.report.setDataSource(&data);
    // The single page of an empty report is both first and last, so the two options act on the
    // same page.
    s.report.headerOnFirstPage = false;
    s.report.footerOnLastPage = false;
    QList<ReportPage> pages = s.report.layout();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].item(QStringLiteral("Titulo")), nullptr);
    EXPECT_EQ(pages[0].item(QStringLiteral("Pagina")), nullptr);
    // The same report is laid out again: options are read at each layout(), and now there is not
    // even an empty page.
    s.report.printIfEmpty = false;
    EXPECT_TRUE(s.report.layout().isEmpty());
}

TEST(ReportLayout, SystemValuesAndAlignmentAgainstTheBand)
{
    SampleReport s;
    auto* right = s.header->add(std::make_unique<Label>(QStringLiteral("Direita"), QStringLiteral("À direita")));
    // The width of 10 is too small on purpose. Auto-size has to widen the element to its text, and
    // the alignment then has to use the new width, so that the right edge and not the left one
    // meets the band's edge.
    right->setGeometry(0, 0, 10, 20);
    right->setAutoSize(true);
    right->setAlignment(Qt::AlignRight);
    right->setAlignToBand(true);
    auto* title = s.header->add(std::make_unique<SystemData>(QStringLiteral("NomeRel"), SystemValue::ReportTitle));
    title->setGeometry(0, 20, 200, 17);
    // Set after the element was added: the title is looked up when the report is laid out.
    s.report.setTitle(QStringLiteral("Meu relatório"));
    const QList<ReportPage> pages = s.report.layout();
    ASSERT_EQ(pages.size(), 1);
    const PageItem* r = pages[0].item(QStringLiteral("Direita"));
    ASSERT_NE(r, nullptr);
    // Item rectangles are measured from the corner of the page, so the band's right edge is the
    // left margin plus the band width of 718.
    EXPECT_NEAR(r->rect.right(), mmToUnits(10) + 718, 0.01);
    EXPECT_GT(r->rect.width(), 30);
    EXPECT_EQ(pages[0].item(QStringLiteral("Emissao"))->text, QStringLiteral("08/01/2025 14:05:09"));
    EXPECT_EQ(pages[0].item(QStringLiteral("NomeRel"))->text, QStringLiteral("Meu relatório"));
}

TEST(ReportLayout, GrowingTextsMakeTheirBandTaller)
{
    SampleReport s;
    // The element shows VALOR, which holds a long text in the first row and a short one in the
    // second, so a growing and a fixed height are compared in one layout.
    auto* memo = s.detail->add(std::make_unique<DataText>(QStringLiteral("Obs"), QStringLiteral("VALOR")));
    memo->setGeometry(120, 1, 150, 16);
    memo->setStretch(true);
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("NOME"), QStringLiteral("VALOR")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("a")));
    model.setItem(0, 1,
                  new QStandardItem(QString(QStringLiteral("texto longo que quebra em várias linhas ")).repeated(6)));
    model.setItem(1, 0, new QStandardItem(QStringLiteral("b")));
    model.setItem(1, 1, new QStandardItem(QStringLiteral("curto")));
    ModelDataSource data(model);
    s.report.setDataSource(&data);
    const QList<ReportPage> pages = s.report.layout();
    ASSERT_EQ(pages.size(), 1);
    const QList<const PageItem*> memos = pages[0].itemsOf(QStringLiteral("Obs"));
    const QList<const PageItem*> names = pages[0].itemsOf(QStringLiteral("Nome"));
    ASSERT_EQ(memos.size(), 2);
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(memos[0]->wordWrap);
    EXPECT_GT(memos[0]->rect.height(), 50);
    // The growth of the first row does not carry over: the second goes back to the height set in
    // the design.
    EXPECT_EQ(memos[1]->rect.height(), 16);
    // The second row starts below the whole first memo.
    EXPECT_GE(names[1]->rect.top(), memos[0]->rect.bottom());
}

class ReportData : public DbFixture { };

TEST_F(ReportData, ReadsTheRowsOfADatasetWithoutMovingIt)
{
    // The dot is part of the table's name, hence the quotes around T.ITEM as a whole. The bound
    // value 45665.0 is the date that prints as 08/01/2025 below.
    conn->execNative(
        QStringLiteral("INSERT INTO \"T.ITEM\" (ID, ID_PAI, NOME, VALOR, DATA) VALUES "
                       "(1, 1, 'primeiro', 1234.5, ?1), (2, 1, 'segundo', 7, NULL), (3, 2, NULL, NULL, NULL)"),
        {45665.0});
    vorta::db::Query q;
    q.setSqlText(QStringLiteral("SELECT ID, NOME, VALOR, DATA FROM T.ITEM ORDER BY ID"));
    q.open();
    // Moves away from the first record, so that a layout that started at the current row or left
    // the query elsewhere would be noticed: three rows must print and the record number must still
    // be 2 afterwards.
    q.setRecNo(2);
    SampleReport s;
    // Field names without regard to case.
    for (const auto& [name, field] : {std::pair{"Valor", "VALOR"}, std::pair{"Data", "data"}}) {
        auto* d = s.detail->addPlaced(
            std::make_unique<DataText>(QString::fromLatin1(name), QString::fromLatin1(field)));
        // Set before the next addPlaced() so that the columns do not overlap: Nome ends at 100,
        // Valor starts at 110, and with a width of 80 Data starts at 200.
        d->setWidth(80);
        d->setHeight(17);
    }
    s.report.setQuery(&q);
    const QList<ReportPage> pages = s.report.layout();
    ASSERT_EQ(pages.size(), 1);
    QStringList names, values, dates;
    for (const PageItem* i : pages[0].itemsOf(QStringLiteral("Nome")))
        names << i->text;
    for (const PageItem* i : pages[0].itemsOf(QStringLiteral("Valor")))
        values << i->text;
    for (const PageItem* i : pages[0].itemsOf(QStringLiteral("Data")))
        dates << i->text;
    // A NULL field still yields an item, with empty text, so the lists keep one entry per row.
    EXPECT_EQ(names, (QStringList{QStringLiteral("primeiro"), QStringLiteral("segundo"), QString()}));
    // Numbers print with a decimal comma, no thousands separator and no trailing zeros.
    EXPECT_EQ(values, (QStringList{QStringLiteral("1234,5"), QStringLiteral("7"), QString()}));
    EXPECT_EQ(dates, (QStringList{QStringLiteral("08/01/2025"), QString(), QString()}));
    EXPECT_EQ(q.recNo(), 2);
    q.close();
    // Without a data source there is still a page to take with first(), but it has no detail rows.
    EXPECT_TRUE(SampleReport().report.layout().first().itemsOf(QStringLiteral("Nome")).isEmpty());
}

TEST(ReportOutputs, PdfAndImagesHoldEveryPage)
{
    SampleReport s;
    auto model = rowsModel(100);
    ModelDataSource data(*model);
    s.report.setDataSource(&data);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(s.report.exportPdf(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The word boundary keeps the page tree's "/Type /Pages" out of the count. 100 rows make two
    // pages.
    EXPECT_EQ(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 2);
    // The folder does not exist, and the failure is reported through the return value.
    EXPECT_FALSE(s.report.exportPdf(dir.filePath(QStringLiteral("nao/existe/r.pdf"))));

    const QList<QImage> images = s.report.renderImages(48);
    if (qEnvironmentVariableIsSet("REPORT_PNG"))
        images[0].save(qEnvironmentVariable("REPORT_PNG"));
    ASSERT_EQ(images.size(), 2);
    // The argument of renderImages() is the resolution in dots per inch: 210 / 25.4 * 48 = 396.9
    // pixels, give or take one for rounding.
    EXPECT_NEAR(images[0].width(), 210 / 25.4 * 48, 1);
    // Something is drawn where the first row's text is, and the margin stays white.
    // The pages are held while their items are read: layout() gives a list of its own each time.
    const QList<ReportPage> pages = s.report.layout();
    ASSERT_FALSE(pages.isEmpty());
    const PageItem* row = pages.first().item(QStringLiteral("Nome"));
    ASSERT_NE(row, nullptr);
    // Tells whether the rectangle holds a dark pixel, stopping at the first one. The rectangle is
    // in image pixels and has to lie within the image.
    auto inked = [](const QImage& img, QRectF r) {
        for (int y = int(r.top()); y < int(r.bottom()); ++y)
            for (int x = int(r.left()); x < int(r.right()); ++x)
                if (img.pixelColor(x, y).lightness() < 128)
                    return true;
        return false;
    };
    // Layout units are 1/96 inch and the images have 48 dots per inch, so positions are halved:
    // the first row's top at 37.8 + 80 = 117.8 units is near pixel 59.
    const qreal k = 48.0 / 96;
    EXPECT_TRUE(inked(images[0], QRectF(row->rect.topLeft() * k, row->rect.size() * k)));
    // Looks at 9 of the 10 mm, about 17 of 18.9 pixels, so that smoothed edges of text at the
    // margin do not count.
    EXPECT_FALSE(inked(images[0], QRectF(0, 0, mmToUnits(9) * k, images[0].height())));
}

TEST(ReportOutputs, PreviewAndPrintGoThroughTheInstalledOutput)
{
    struct Recorder : ReportOutput {
        QStringList calls;
        int pages = 0;
        void preview(Report& r) override
        {
            calls << QStringLiteral("preview:") + r.title();
            // Laying out from inside the output shows that the report it receives is ready to be
            // used.
            pages = int(r.layout().size());
        }
        void print(Report& r) override { calls << QStringLiteral("print:") + r.title(); }
    } recorder;
    // install() returns the output that was active. It is put back below because recorder is a
    // local object and must not stay installed after the test.
    ReportOutput* before = ReportOutput::install(&recorder);
    SampleReport s;
    s.report.setTitle(QStringLiteral("T"));
    s.report.preview();
    s.report.print();
    ReportOutput::install(before);
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("preview:T"), QStringLiteral("print:T")}));
    EXPECT_EQ(recorder.pages, 1);
}
