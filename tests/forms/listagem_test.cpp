// The listing of a list window: columns taken from the grid (captions, widths, alignment, hidden
// columns per kind of grid), the turn to landscape, columns left out, the printed pages, the logo,
// and the print action of the list base.

#include "reportfixture.h"

#include "forms/tf_entrygrid5.h"
#include "forms/tf_listagem5.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportunits.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/datagridmodel.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QAction>
#include <QVBoxLayout>

using namespace vorta;
using forms::GridKind;
using forms::TF_Listagem5;

namespace {

/// A list window over the employees with a grid of the columns given.
class Employees : public forms::TF_EntryGrid5 {
public:
    // Leaves MainTable closed, so a test decides when to open it. The base's own grid pointers
    // (Grid, cxGridTV, cxGridBandTV) are not set either, so the window has no print source until a
    // test assigns one.
    explicit Employees(const QList<ui::GridColumn>& columns, const QString& where = QStringLiteral("1 = 1"))
    {
        setWindowTitle(QStringLiteral("Funcionários"));
        // The default 1 = 1 keeps the WHERE line valid when no filter is given. The fixed order by
        // code lets tests compare printed lines with rows by position.
        MainTable.setSql(
            {QStringLiteral("SELECT CODIGO_FUNCIONARIO, NOME, CPF, DATA_ADMISSAO FROM VORTA_RH.FUNCIONARIO"),
             QStringLiteral("WHERE ") + where, QStringLiteral("/* Clausula WHERE */"),
             QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY CODIGO_FUNCIONARIO")});
        auto* layout = new QVBoxLayout(clientArea());
        grid = new ui::DataGrid(clientArea());
        grid->setColumns(columns);
        grid->setDataSource(&DS_MainTable);
        layout->addWidget(grid);
    }
    // The data source is a member of the base class and is destroyed before QWidget deletes its
    // child widgets. Detaching the grid here keeps it from holding a pointer to a source that is
    // already gone.
    ~Employees() override { grid->setDataSource(nullptr); }
    ui::DataGrid* grid;
};

// CPF is hidden on purpose: it is the column that tells the kinds of grid apart. With the default
// widths the four columns take 60 + 200 + 100 + 80 plus three gaps of 10, which is 470 and fits a
// portrait page.
QList<ui::GridColumn> employeeColumns(int nameWidth = 200)
{
    return {{.fieldName = QStringLiteral("CODIGO_FUNCIONARIO"), .caption = QStringLiteral("Código"), .width = 60},
            {.fieldName = QStringLiteral("NOME"), .caption = QStringLiteral("Nome"), .width = nameWidth},
            {.fieldName = QStringLiteral("CPF"), .caption = QStringLiteral("CPF"), .visible = false, .width = 100},
            {.fieldName = QStringLiteral("DATA_ADMISSAO"), .caption = QStringLiteral("Admissão"), .width = 80}};
}

}   // namespace

using Listagem = ReportFixture;

// The same columns go through CriaRelatorio once for each kind, with a new window and listing each
// time, so differences in columns and alignment come from the kind alone.
TEST_F(Listagem, ColumnsFollowTheGridAndItsKind)
{
    struct Case {
        const char* name;
        GridKind kind;
        QStringList captions;
        QList<Qt::Alignment> alignments;
    };
    const Qt::Alignment L = Qt::AlignLeft, R = Qt::AlignRight;
    const Case cases[] = {
        {"plain grid: hidden columns print, only numbers to the right",
         GridKind::DBGrid,
         {"Código", "Nome", "CPF", "Admissão"},
         {R, L, L, L}},
        {"table view: hidden columns print, texts and dates to the right too",
         GridKind::TableView,
         {"Código", "Nome", "CPF", "Admissão"},
         {R, R, R, R}},
        {"banded view: hidden columns are left out",
         GridKind::BandedTableView,
         {"Código", "Nome", "Admissão"},
         {R, R, R}},
    };
    for (const Case& c : cases) {
        Employees w(employeeColumns());
        w.MainTable.open();
        TF_Listagem5 l;
        l.CriaRelatorio(w.grid, c.kind);
        QStringList captions;
        QList<Qt::Alignment> alignments;
        // Follows the left edge each column should have: 0, 70, 280 and 390 with CPF printed, and
        // 0, 70 and 280 when it is left out, as Admissão then moves into its place.
        qreal expectedLeft = 0;
        const QList<report::DataText*> data = l.dataTexts();
        // Captions and data texts are read with the same index below, so a difference in their
        // numbers has to stop the test first.
        ASSERT_EQ(l.captions().size(), data.size()) << c.name;
        for (int i = 0; i < l.captions().size(); ++i) {
            report::Label* label = l.captions().at(i);
            captions << label->caption();
            alignments << label->alignment();
            EXPECT_EQ(data.at(i)->alignment(), label->alignment()) << c.name;
            EXPECT_EQ(label->left(), expectedLeft) << c.name << " column " << i;
            EXPECT_EQ(data.at(i)->left(), label->left()) << c.name;
            EXPECT_EQ(data.at(i)->width(), label->width()) << c.name;
            EXPECT_TRUE(label->font().bold()) << c.name;
            EXPECT_FALSE(label->background().isValid()) << c.name << ": the band's silver shows through";
            expectedLeft = label->right() + 10;
        }
        EXPECT_EQ(captions, c.captions) << c.name;
        EXPECT_EQ(alignments, c.alignments) << c.name;
        EXPECT_EQ(l.captions().first()->width(), 60) << c.name;
        EXPECT_EQ(data.at(1)->fieldName(), QStringLiteral("NOME")) << c.name;
        // Even with CPF the columns end at 470, well inside the 718 of the portrait band, so the
        // page must not turn.
        EXPECT_EQ(l.QuickRep().orientation(), QPageLayout::Portrait) << c.name;
    }
}

// Columns are placed from left to right. The first that passes the right edge turns the page to
// landscape, and the page stays that way; one that still does not fit is dropped, and the next is
// tried at the same left position.
TEST_F(Listagem, WideColumnsTurnThePageOnceAndWhatDoesNotFitIsLeftOut)
{
    struct Case {
        const char* name;
        QList<int> widths;
        bool landscape;
        QStringList kept;
    };
    // Portrait band 718, landscape 1046; columns are 10 apart.
    const Case cases[] = {
        {"exactly the portrait width", {354, 354}, false, {"A", "B"}},
        {"one unit more turns the page", {354, 355}, true, {"A", "B"}},
        {"too wide even in landscape, a narrower one takes its place", {600, 500, 400}, true, {"A", "C"}},
        {"the first column alone too wide", {1100, 100}, true, {"B"}},
    };
    // Traced through the cases: 354 + 10 + 354 = 718 just fits and 719 turns the page. After 600,
    // a width of 500 would end at 1110, beyond 1046, so it is dropped, while 400 ends at 1010 and
    // stays. A first column of 1100 is dropped and B takes its place.
    for (const Case& c : cases) {
        QList<ui::GridColumn> columns;
        const QStringList fields{QStringLiteral("NOME"), QStringLiteral("CPF"), QStringLiteral("CODIGO_FUNCIONARIO")};
        // Captions are letters by position, so the kept list tells which columns survived. There
        // are three fields to draw from, so a case can have at most three widths.
        for (int i = 0; i < c.widths.size(); ++i)
            columns << ui::GridColumn{
                .fieldName = fields.at(i), .caption = QString(QChar(u'A' + i)), .width = c.widths.at(i)};
        Employees w(columns);
        w.MainTable.open();
        TF_Listagem5 l;
        l.CriaRelatorio(w.grid, GridKind::DBGrid);
        QStringList kept;
        for (report::Label* label : l.captions())
            kept << label->caption();
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ(l.dataTexts().size(), c.kept.size()) << c.name;
        EXPECT_EQ(l.QuickRep().orientation() == QPageLayout::Landscape, c.landscape) << c.name;
        // 328 is what the band gains in landscape, 1046 - 718. The items at the right move by that
        // much, QRLabel5 from 393 to 721 for instance, while QRLabel4 stays at the left edge.
        const int shift = c.landscape ? 328 : 0;
        EXPECT_EQ(l.QRLabel5->left(), 393 + shift) << c.name;
        EXPECT_EQ(l.QRSysData1->left(), 451 + shift) << c.name;
        EXPECT_EQ(l.QRLabel6->left(), 624 + shift) << c.name;
        EXPECT_EQ(l.QRSysData2->left(), 672 + shift) << c.name;
        EXPECT_EQ(l.QRLabel4->left(), 0) << c.name;
        for (report::DataText* d : l.dataTexts())
            EXPECT_LE(d->right(), l.DetailBand1->width()) << c.name;
        // Two columns kept out of three picks the 600, 500, 400 case; the dropped column would
        // have begun at 600 + 10 = 610.
        if (c.kept.size() == 2 && c.widths.size() == 3) {   // the narrower column starts where the removed one began
            EXPECT_EQ(l.captions().at(1)->left(), 610) << c.name;
        }
    }
}

// Works on the laid-out pages, whose items can be looked up by name, so nothing has to be sent to
// a printer.
TEST_F(Listagem, PrintedPagesShowTitleCaptionsRowsAndFooter)
{
    Employees w(employeeColumns());
    w.MainTable.open();
    const int rows = w.MainTable.recordCount();
    // With no employees the row loop below would pass without comparing anything.
    ASSERT_GT(rows, 0);
    TF_Listagem5 l;
    l.CriaRelatorio(w.grid, GridKind::DBGrid);
    l.setTitle(QStringLiteral("Listagem Funcionários"));
    // A fixed print time makes the issue date in the footer predictable; it is compared as text
    // below.
    l.QuickRep().setPrintTime(QDateTime(QDate(2025, 1, 8), QTime(9, 30, 0)));
    const QList<report::ReportPage> pages = l.QuickRep().layout();
    // The expectations read a single page, so the test data must hold few enough employees to fit
    // on one.
    ASSERT_EQ(pages.size(), 1);
    const report::ReportPage& p = pages.first();
    const report::PageItem* title = p.item(QStringLiteral("QRLabel1"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, QStringLiteral("Listagem Funcionários"));
    // The title ends at the right edge of the portrait band: the 10 mm left margin plus 718.
    EXPECT_NEAR(title->rect.right(), report::mmToUnits(10) + 718, 0.01);
    EXPECT_EQ(p.item(QStringLiteral("QRShape2")), nullptr);
    EXPECT_EQ(p.item(QStringLiteral("ShapeRodape")), nullptr);
    for (const char* caption :
         {"Código", "Nome", "CPF", "Admissão", "Emissão:", "Página:", " VORTA - Sistemas Corporativos"})
        EXPECT_TRUE(p.texts().contains(QString::fromUtf8(caption))) << caption;
    EXPECT_EQ(p.item(QStringLiteral("QRSysData1"))->text, QStringLiteral("08/01/2025 09:30:00"));
    EXPECT_EQ(p.item(QStringLiteral("QRSysData2"))->text, QStringLiteral("1"));
    // One detail line per employee, in the grid's order and as the grid shows them.
    const QStringList names = texts(pages, QStringLiteral("QRDBText_1"));
    ASSERT_EQ(names.size(), rows);
    // The walk must begin at the first row, since names is compared with the dataset by position.
    w.MainTable.first();
    for (int i = 0; i < rows; ++i, w.MainTable.next()) {
        EXPECT_EQ(names.at(i), w.MainTable.fieldByName(QStringLiteral("NOME")).asString());
        // Data texts are numbered from 0 like the grid's columns, so QRDBText_3 is the admission
        // date. It is held against the grid's text because the date's format matters here too.
        EXPECT_EQ(texts(pages, QStringLiteral("QRDBText_3")).at(i), w.grid->gridModel()->text(i, 3));
    }
    l.QuickRep().renderImages(96).first().save(QStringLiteral("/tmp/listagem.png"));
    // The silver column header band under the page header.
    bool silver = false;
    // The band's colour arrives as a filled rectangle among its items, so the search is by kind
    // and fill and not by name.
    for (const report::PageItem* i : p.itemsOfBand(QStringLiteral("ColumnHeaderBand1")))
        silver = silver || (i->kind == report::PageItem::Kind::Rect && i->fill == QColor(192, 192, 192));
    EXPECT_TRUE(silver);
}

// A column with a display picture prints its numbers as the grid shows them (grouped, with the
// decimals of the picture); the others as the field gives them.
TEST_F(Listagem, AColumnsDisplayPicturePrintsAsTheGridShowsIt)
{
    QList<ui::GridColumn> columns = employeeColumns();
    // The code alone gets a picture; the name keeps none and serves as the contrast at the end.
    columns[0].displayFormat = QStringLiteral(",0.00");
    Employees w(columns);
    w.MainTable.open();
    ASSERT_GT(w.MainTable.recordCount(), 0);
    TF_Listagem5 l;
    l.CriaRelatorio(w.grid, GridKind::DBGrid);
    const QList<report::ReportPage> pages = l.QuickRep().layout();
    const QStringList codes = texts(pages, QStringLiteral("QRDBText_0"));
    ASSERT_EQ(codes.size(), w.MainTable.recordCount());
    w.MainTable.first();
    // Code 7 must print as 7,00. Appending ",00" to the field's text is right for codes below
    // 1000; from there on the picture's grouping would put a separator into the number as well.
    for (int i = 0; i < codes.size(); ++i, w.MainTable.next())
        EXPECT_EQ(codes.at(i),
                  w.MainTable.fieldByName(QStringLiteral("CODIGO_FUNCIONARIO")).asString() + QStringLiteral(",00"));
    // The loop has run past the last row, so the dataset goes back to the first to match the first
    // printed name.
    w.MainTable.first();
    EXPECT_EQ(texts(pages, QStringLiteral("QRDBText_1")).first(),
              w.MainTable.fieldByName(QStringLiteral("NOME")).asString());
}

TEST_F(Listagem, ManyRowsRunOverPagesAndTheLogoIsReadOnce)
{
    // Adds codes 1000 to 1119 to the employees already there, enough to fill at least three pages.
    // CPF and admission date stay null in these rows.
    for (int i = 0; i < 120; ++i)
        host->execNative(
            QStringLiteral("INSERT INTO \"VORTA_RH.FUNCIONARIO\" (CODIGO_FUNCIONARIO, NOME) VALUES (?1, ?2)"),
            {1000 + i, QStringLiteral("FUNCIONARIO %1").arg(i)});
    Employees w(employeeColumns());
    w.MainTable.open();
    TF_Listagem5 l;
    int reads = 0;
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // Set before CriaRelatorio and counting its calls: one read over three or more pages shows
    // that the image is kept and reused, not fetched again for each page.
    l.logotipo = [&] {
        ++reads;
        return std::make_unique<QImage>(logo);
    };
    l.CriaRelatorio(w.grid, GridKind::DBGrid);
    const QList<report::ReportPage> pages = l.QuickRep().layout();
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(texts(pages, QStringLiteral("QRDBText_1")).size(), w.MainTable.recordCount());
    for (const report::ReportPage& p : pages) {
        ASSERT_NE(p.item(QStringLiteral("QRImage1")), nullptr);
        EXPECT_EQ(p.item(QStringLiteral("QRImage1"))->image, logo);
        // The column captions must be repeated on each page, once per page.
        EXPECT_EQ(p.itemsOf(QStringLiteral("QRLabel_0")).size(), 1);
        EXPECT_EQ(p.item(QStringLiteral("QRSysData2"))->text, QString::number(p.number));
    }

    // A logo that cannot be read leaves the designed picture, without a message.
    TF_Listagem5 failing;
    // The exception must not leave the listing: the layout goes on with the designed picture, and
    // no dialog may have been recorded.
    failing.logotipo = []() -> std::unique_ptr<QImage> { throw std::runtime_error("sem logotipo"); };
    failing.CriaRelatorio(w.grid, GridKind::DBGrid);
    const QList<report::ReportPage> p2 = failing.QuickRep().layout();
    EXPECT_EQ(p2.first().item(QStringLiteral("QRImage1"))->image, forms::TF_Relatorio_Default5::designedPicture());
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

// The grid has neither columns nor a data source. CriaRelatorio must accept that and give no
// captions, and the layout must still produce one page with title and page number.
TEST_F(Listagem, AGridWithoutDatasetPrintsOnlyHeaderAndFooter)
{
    ui::DataGrid grid;
    TF_Listagem5 l;
    l.CriaRelatorio(&grid, GridKind::TableView);
    EXPECT_TRUE(l.captions().isEmpty());
    const QList<report::ReportPage> pages = l.QuickRep().layout();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_NE(pages.first().item(QStringLiteral("QRLabel1")), nullptr);
    EXPECT_NE(pages.first().item(QStringLiteral("QRSysData2")), nullptr);
}

TEST_F(Listagem, ThePrintActionPreviewsTheWindowsGrid)
{
    struct Case {
        const char* name;
        int source;
        QStringList captions;
    };
    // 0: Grid, 1: cxGridTV, 2: cxGridBandTV; the banded view leaves the hidden CPF out.
    const Case cases[] = {
        {"plain grid", 0, {"Código", "Nome", "CPF", "Admissão"}},
        {"table view", 1, {"Código", "Nome", "CPF", "Admissão"}},
        {"banded view", 2, {"Código", "Nome", "Admissão"}},
    };
    for (const Case& c : cases) {
        // Clears the recorded output so that the counts start from zero in each case: one preview
        // after the button, two after the menu item.
        output = {};
        Employees w(employeeColumns());
        (c.source == 0 ? w.Grid : c.source == 1 ? w.cxGridTV : w.cxGridBandTV) = w.grid;
        // The pointer set above is what differs between the cases, and the print action has to
        // take both the grid and its kind from it.
        w.show();
        ASSERT_TRUE(w.B_Print->isEnabled()) << c.name;
        w.B_Print->click();
        ASSERT_EQ(output.previews, 1) << c.name;
        ASSERT_FALSE(output.pages.isEmpty()) << c.name;
        const QStringList t = output.pages.first().texts();
        // The title is "Listagem " followed by the window's caption, which the Employees
        // constructor sets to "Funcionários".
        EXPECT_TRUE(t.contains(QStringLiteral("Listagem Funcionários"))) << c.name;
        QStringList captions;
        for (const report::PageItem* i : output.pages.first().itemsOfBand(QStringLiteral("ColumnHeaderBand1")))
            if (i->kind == report::PageItem::Kind::Text)
                captions << i->text;
        EXPECT_EQ(captions, c.captions) << c.name;
        // Ctrl+P goes the same way.
        w.PopupMenu1->item(QStringLiteral("Imprime1"))->trigger();
        EXPECT_EQ(output.previews, 2) << c.name;
        w.close();
    }
    // Without a print source nothing is shown.
    output = {};
    // This window has a grid too, but none of the base's pointers leads to it, so the print action
    // finds no source.
    Employees none(employeeColumns());
    none.show();
    none.B_Print->click();
    EXPECT_EQ(output.previews, 0);
    // An exception thrown inside a click is recorded by the fixture's handler and does not fail
    // the test by itself, so the list is checked at the end.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}
