// The list-window base: rights, button states, the kept criteria, title sorts, Enter.

#include "formsfixture.h"

#include "forms/tf_entrygrid5.h"
#include "platform/lang/silang.h"
#include "platform/db/field.h"
#include "platform/db/sqlerror.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace vorta;
using forms::TF_EntryGrid5;

namespace {

/// A list window over the companies, with a grid and a scratch statement to make it empty.
class Companies : public TF_EntryGrid5 {
public:
    // The empty flag swaps the fixed WHERE line for one that matches no company, so a test gets an
    // open query without rows. The statement ends in a descending order, which makes company 3 the
    // first row until a title sort replaces that last line.
    explicit Companies(bool empty = false)
    {
        MainTable.setSql({QStringLiteral("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM VORTA_FIS.EMPRESA"),
                          empty ? QStringLiteral("WHERE CODIGO_EMPRESA = 999") : QStringLiteral("WHERE 1 = 1"),
                          QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
                          QStringLiteral("ORDER BY CODIGO_EMPRESA DESC")});
        auto* layout = new QVBoxLayout(clientArea());
        edit = new QLineEdit(clientArea());
        layout->addWidget(edit);
        grid = new ui::DataGrid(clientArea());
        grid->setColumns(
            {{.fieldName = QStringLiteral("CODIGO_EMPRESA")}, {.fieldName = QStringLiteral("RAZAO_SOCIAL")}});
        grid->setDataSource(&DS_MainTable);
        layout->addWidget(grid);
        Grid = grid;
    }
    // The grid is a child widget, and Qt deletes children only after the members of the window's
    // classes are gone. Detaching it here, while DS_MainTable still exists, keeps the grid from
    // holding a pointer to a destroyed data source.
    ~Companies() override { grid->setDataSource(nullptr); }
    // Counts the calls after the base handler has done its work, so a test can tell that a key
    // press arrived here exactly once.
    void B_AlteraClick() override
    {
        TF_EntryGrid5::B_AlteraClick();
        ++alterations;
    }
    ui::DataGrid* grid;
    QLineEdit* edit;
    int alterations = 0;
};

// The item is looked up by name and dereferenced at once, so the name must be one that PopupMenu1
// really has.
bool menuEnabled(TF_EntryGrid5& w, const char* item)
{
    return w.PopupMenu1->item(QString::fromLatin1(item))->isEnabled();
}

}   // namespace

using EntryGrid = FormsFixture;

TEST_F(EntryGrid, ButtonsFollowRightsAndRows)
{
    struct Case {
        const char* name;
        QVariant noInsert;
        QVariant noDelete;
        bool empty;
        bool hideNovo;
        bool novo, altera, exclui, print;
    };
    // Only the value 1 takes a right away: 0, 2 and null all leave the button enabled. Without
    // rows, change, delete and print go off whatever the rights say, while new stays on because it
    // needs no current record.
    const Case cases[] = {
        {"all allowed, rows", 0, 0, false, false, true, true, true, true},
        {"rights null count as allowed", QVariant(), QVariant(), false, false, true, true, true, true},
        {"no delete, rows", 0, 1, false, false, true, true, false, true},
        {"value other than 1 is allowed", 2, 2, false, false, true, true, true, true},
        {"no insert, invisible new button", 1, 0, false, true, false, true, true, true},
        {"empty list", 0, 0, true, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rights have to be in place before show(), because the window queries them while it
        // is being shown.
        rights(c.noInsert, 0, c.noDelete);
        Companies w(c.empty);
        // Hiding the button must not change the outcome for its menu item: in the case without the
        // insert right, Novo1 is still expected to be disabled although nobody can see B_Novo.
        w.B_Novo->setVisible(!c.hideNovo);
        w.show();
        EXPECT_TRUE(w.MainTable.active());
        EXPECT_EQ(w.B_Novo->isEnabled(), c.novo);
        EXPECT_EQ(menuEnabled(w, "Novo1"), c.novo);
        EXPECT_EQ(w.B_Altera->isEnabled(), c.altera);
        EXPECT_EQ(menuEnabled(w, "Altera1"), c.altera);
        EXPECT_EQ(w.B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(menuEnabled(w, "Exclui1"), c.exclui);
        EXPECT_EQ(w.B_Print->isEnabled(), c.print);
        EXPECT_EQ(menuEnabled(w, "Imprime1"), c.print);
        EXPECT_TRUE(menuEnabled(w, "Filtro1"));
        EXPECT_TRUE(menuEnabled(w, "Sair1"));
    }
}

TEST_F(EntryGrid, PostingTheFirstRowEnablesTheButtons)
{
    Companies w(true);
    w.show();
    EXPECT_FALSE(w.B_Altera->isEnabled());
    // The list opened empty, so the buttons start disabled. They have to follow the posted row by
    // themselves, since the test neither reopens the query nor shows the window again.
    w.MainTable.append();
    w.MainTable.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(50);
    w.MainTable.post();   // cached: nothing reaches the database here
    EXPECT_TRUE(w.B_Altera->isEnabled());
    EXPECT_TRUE(w.B_Exclui->isEnabled());
    EXPECT_TRUE(menuEnabled(w, "Altera1"));
}

TEST_F(EntryGrid, AFailingRightsQueryStopsTheShowAndReachesTheCaller)
{
    Companies w;
    dm->Database1->close();   // no session: the rights query fails
    dm->Database1->setParams({});
    // The error has to leave show() as an exception instead of being swallowed on the way. The two
    // checks after it make sure that no half-opened window remains: it is not visible and its main
    // query is closed.
    EXPECT_THROW(w.show(), db::SqlError);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.MainTable.active());
}

TEST_F(EntryGrid, HiddenButtonsKeepTheirShortcuts)
{
    Companies w;
    w.B_Altera->setVisible(false);
    w.show();
    w.activateWindow();
    // Qt delivers shortcuts only to the active window, so without this wait the key press could be
    // lost and the count would stay 0.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.grid->setFocus();
    // Qt does not fire a shortcut that belongs to a hidden widget, so Alt+Enter reaches
    // B_AlteraClick here only if the window handles the key in some other way.
    QTest::keyClick(w.grid, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(w.alterations, 1);
}

TEST(TitleSort, StatementRewrite)
{
    const QString W = QStringLiteral("/* Clausula WHERE */");
    const QString O = QStringLiteral("/* Clausula ORDER BY */");
    struct Case {
        const char* name;
        QStringList sql;
        bool listRule;
        QString direction;
        QStringList expected;
    };
    const Case cases[] = {
        {"no markers", {"SELECT A FROM T"}, true, {}, {"SELECT A FROM T", W, O, "ORDER BY \"A\""}},
        {"filter kept, old ordering replaced",
         {"SELECT A FROM T", W, "WHERE A = 1", O, "ORDER BY \"B\""},
         true,
         {},
         {"SELECT A FROM T", W, "WHERE A = 1", O, "ORDER BY \"A\""}},
        {"marker on the first line counts as missing",
         {O, "SELECT A FROM T"},
         true,
         {},
         {O, "SELECT A FROM T", W, O, "ORDER BY \"A\""}},
        {"direction", {"SELECT A FROM T"}, true, "DESC", {"SELECT A FROM T", W, O, "ORDER BY \"A\" DESC"}},
        {"detail rule: WHERE marker without ORDER BY marker gets a second one",
         {"SELECT A FROM T", W},
         false,
         {},
         {"SELECT A FROM T", W, W, O, "ORDER BY \"A\""}},
        {"detail rule with both markers",
         {"SELECT A FROM T", W, O, "ORDER BY \"B\""},
         false,
         {},
         {"SELECT A FROM T", W, O, "ORDER BY \"A\""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TF_EntryGrid5::ordenaInstrucao(c.sql, QStringLiteral("A"), c.direction, c.listRule), c.expected)
            << c.name;
    // A quote inside a column name is doubled, so X"Y is written as "X""Y" and remains a single
    // quoted identifier.
    EXPECT_EQ(TF_EntryGrid5::ordenaInstrucao({"SELECT 1"}, QStringLiteral("X\"Y"), {}, true).last(),
              QStringLiteral("ORDER BY \"X\"\"Y\""));
}

TEST_F(EntryGrid, TitleClicksReopenSorted)
{
    Companies w;
    w.show();
    EXPECT_EQ(w.MainTable.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 3);   // designed DESC
    // Sorting by column 0 replaces the designed DESC line, so the first row changes from company 3
    // to company 1. The query must come back open, with its own WHERE line untouched.
    w.CliqueTitulo(w.grid, 0);
    EXPECT_TRUE(w.MainTable.active());
    EXPECT_EQ(w.MainTable.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 1);
    EXPECT_TRUE(w.MainTable.sql().contains(QStringLiteral("WHERE 1 = 1")));

    // The view's focused column, toggled from the direction it shows.
    w.grid->setFocusedColumn(0);
    // The 1 passed here does not select the column: the ordering is written for the focused column
    // 0. The first click gives ASC and the second, seeing that direction, gives DESC.
    w.CliqueTituloCxGrid(w.grid, 1);
    EXPECT_EQ(w.MainTable.sql().last(), QStringLiteral("ORDER BY \"CODIGO_EMPRESA\" ASC"));
    w.CliqueTituloCxGrid(w.grid, 1);
    EXPECT_EQ(w.MainTable.sql().last(), QStringLiteral("ORDER BY \"CODIGO_EMPRESA\" DESC"));
    EXPECT_EQ(w.MainTable.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 3);
}

TEST_F(EntryGrid, KeptCriteriaAreCopiedRowByRowAndDroppedOnClose)
{
    Companies w;
    w.show();
    // A second query with the same statement stands in for the filter dialog's rows. Cached
    // updates are switched on before it opens, so its posts stay in memory.
    db::Query other(QStringLiteral("Data_Base"));
    other.setSql(w.Q_Criterio_Filtro2.sql());
    other.setCachedUpdates(true);
    other.setUpdateObject(&w.Upd_Criterio);
    other.open();
    for (const char* campo : {"CODIGO_EMPRESA", "RAZAO_SOCIAL"}) {
        other.append();
        other.field(0).setAsString(QStringLiteral("E"));
        other.field(1).setAsString(QString::fromLatin1(campo));
        other.field(2).setAsString(QStringLiteral("IGUAL"));
        other.post();
    }
    // The source comes first and the target second. Finding RAZAO_SOCIAL on the last row shows
    // that the rows were copied in their order.
    TF_EntryGrid5::CopiaRegistros(other, w.Q_Criterio_Filtro2);
    EXPECT_EQ(w.Q_Criterio_Filtro2.recordCount(), 2);
    w.Q_Criterio_Filtro2.last();
    EXPECT_EQ(w.Q_Criterio_Filtro2.field(1).asString(), QStringLiteral("RAZAO_SOCIAL"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_FIS.EMPRESA\"")).toInt(),
              3);   // nothing reached the database
    // Closing the window closes the criteria query and with it the cached rows. Showing the window
    // again opens the query afresh, and it comes back empty because the rows were never saved.
    w.close();
    EXPECT_FALSE(w.Q_Criterio_Filtro2.active());
    w.show();
    EXPECT_TRUE(w.Q_Criterio_Filtro2.isEmpty());
}

TEST_F(EntryGrid, EnterFollowsTheKeyPreview)
{
    Companies w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Key preview off (the base's default): Enter in a child control stays with it.
    w.edit->setFocus();
    QTest::keyClick(w.edit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.edit);
    EXPECT_TRUE(w.isVisible());   // and it is no default button that closes the window

    // Key preview on: Enter moves to the next field; in the grid to the next column, wrapping.
    w.setKeyPreview(true);
    QTest::keyClick(w.edit, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), w.edit);
    w.grid->setFocus();
    // The grid has two columns, so column 1 is the last and Enter has to wrap to column 0 without
    // the focus leaving the grid.
    w.grid->setFocusedColumn(1);
    QTest::keyClick(w.grid, Qt::Key_Return);
    EXPECT_EQ(w.grid->focusedColumn(), 0);
    EXPECT_EQ(QApplication::focusWidget(), w.grid);
}

TEST_F(EntryGrid, TranslatedCaptions)
{
    Companies w;
    // The change must reach a window that already exists, without showing or recreating it.
    // Language 3 gives the English texts here and language 1 the Portuguese ones.
    dm->siLangDispatcher_Main->setActiveLanguage(3);
    EXPECT_EQ(w.B_Sair->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(w.siLang_F_EntryGrid5->text(QStringLiteral("IDS_0")), QStringLiteral("Report"));
    Companies later;   // a window created afterwards is translated too
    EXPECT_EQ(later.B_Localiza->text(), QStringLiteral("&Find"));
    dm->siLangDispatcher_Main->setActiveLanguage(1);
    EXPECT_EQ(w.B_Sair->text(), QStringLiteral("&Sair"));
}
