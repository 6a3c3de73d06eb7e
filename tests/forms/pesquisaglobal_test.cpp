// The lookup dialogs on the demo database: what the user sees, searching and sorting through the
// statement markers, the typed word kept out of the statement, and what Open gives back.

#include "formsfixture.h"

#include "forms/statementmarkers.h"
#include "forms/tf_pesquisaglobal.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/modalresult.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace vorta;
using forms::pgSingle;
using forms::pgWordSearch;
using forms::TF_PesquisaGlobal;
using forms::TF_PesquisaGlobal2;
using forms::TF_PesquisaGlobal5;
using forms::TF_PesquisaGlobalBase;
using forms::TF_PesquisaPorColuna;
using Call = ui::ScriptedDialogService::Call;

namespace {

// The double-quoted aliases matter: the dialogs offer them as field names and quote them again in
// the conditions and orderings they build. Open counts the columns from 1, so here 1 is the code
// and 2 the description. The demo table gives six rows.
const QString kMateriais = QStringLiteral(
    "SELECT CODIGO_MATERIAL \"Código\", NOME \"Descrição\" FROM VORTA_MAT.MATERIAL");
// The same rows with ROWID in front, which shifts each number given to Open by one: the code
// becomes 2 and the description 3.
const QString kMateriaisRowId = QStringLiteral(
    "SELECT ROWID, CODIGO_MATERIAL \"Código\", NOME \"Descrição\" FROM VORTA_MAT.MATERIAL");
// The whole condition line that a "Contendo" search on the description writes with upper case
// chosen. It is the same for each word typed, because the word travels as the parameter
// PALAVRA_PESQUISA.
const QString kCondicao = QStringLiteral("WHERE Upper(\"Descrição\") LIKE :PALAVRA_PESQUISA");

/// The values of one column of every row the dialog's query shows, in order.
QStringList coluna(db::Query& q, int field)
{
    // field counts from 0, unlike the column numbers given to Open: the code is 0 here and 1
    // there. The rows are read by index, so no caller has to move the current record first.
    QStringList values;
    for (int i = 0; i < q.recordCount(); ++i)
        values << q.valueAt(i, field).toString();
    return values;
}

/// Lets the user act on the shown window while Open waits, then closes it as the title bar would.
void enquantoAberta(TF_PesquisaGlobalBase& w, std::function<void(TF_PesquisaGlobalBase&)> acao)
{
    // Open calls showModal where it would wait for the user, so acao runs inside Open, with the
    // query still open. The function stays set for later calls of Open until it is replaced, so
    // whatever acao captures by reference must still exist then. The result is cleared first
    // because the tests open the same window several times, and an old confirmation would
    // otherwise count again.
    w.showModal = [acao](TF_PesquisaGlobalBase& self) {
        self.setResult(0);
        self.show();
        self.activateWindow();
        // Key presses and the focus checks in the tests depend on the window being active, so
        // nothing is done before it is.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&self));
        acao(self);
        // An action that confirmed or cancelled has already hidden the window. Closing it here
        // covers the actions that only look, and leaves a result that Open does not take as a
        // confirmation.
        if (self.isVisible())
            self.close();
        return self.result();
    };
}

void clicaTitulo(ui::DataGrid* grid, int column)
{
    // column is the grid's own index from 0 and counts hidden columns too. The click goes to the
    // header's viewport, in the middle of the section and 6 pixels above the lower edge, so it
    // takes the same path as a user's click.
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() - 6);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

/// Types into a word box as the keyboard would (accented letters too), after emptying it.
void digita(QLineEdit* box, const QString& text)
{
    // The box is emptied with a key rather than with clear(), so it sees nothing but keyboard
    // input. Without the selection, a second word would be added to the first.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    for (const QChar c : text) {
        // The character form of keyClick is made for ASCII. For "óleo", the ó has code 243 and is
        // sent as a key event that carries its text, while l, e and o go through keyClick.
        if (c.unicode() < 128)
            QTest::keyClick(box, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}   // namespace

// Adds nothing to the base fixture but the suite name. Tests that open a window use it; the
// PesquisaInstrucao tests call functions on plain text and do without it.
class Pesquisa : public FormsFixture { };

// --- what the user sees ------------------------------------------------------------------------------

TEST_F(Pesquisa, WindowsCaptionsSizesAndOperatorLists)
{
    // None of the windows is opened in this test, so what it checks must already hold once they
    // are constructed.
    TF_PesquisaGlobal5 w5;
    TF_PesquisaGlobal2 w2;
    TF_PesquisaGlobal w1;
    // Both lists hold the same nine operators, but the first three stand in a different order.
    // Open takes the operator by its position from 1, so 3 means "Contendo" in the first list and
    // "Finalizado" in the second, while 4 to 9 mean the same in both.
    const QStringList ops5{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
    const QStringList ops2{"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
    struct Case {
        TF_PesquisaGlobalBase* w;
        const char* name;
        QSize size;
        const char* searchButton;
        const char* pesquisar1;
    };
    // The first window names its search button B_Localiza and the other two B_Pesquisa. The loop
    // therefore reaches the button through botaoPesquisa(), which works on the base class.
    const Case cases[] = {{&w5, "F_PesquisaGlobal5", {540, 438}, "B_Localiza", "&Localizar"},
                          {&w2, "F_PesquisaGlobal2", {705, 440}, "B_Pesquisa", "&Pesquisar"},
                          {&w1, "F_PesquisaGlobal", {426, 336}, "B_Pesquisa", "&Pesquisar"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.w->objectName(), QLatin1String(c.name));
        EXPECT_EQ(c.w->windowTitle(), QStringLiteral("Pesquisa "));
        EXPECT_EQ(c.w->size(), c.size);
        EXPECT_EQ(c.w->B_OK->text(), QStringLiteral("&OK"));
        EXPECT_EQ(c.w->B_Cancela->text(), QStringLiteral("&Cancela"));
        EXPECT_EQ(c.w->botaoPesquisa()->objectName(), QLatin1String(c.searchButton));
        EXPECT_EQ(c.w->PopupMenu1->item(QStringLiteral("Pesquisar1"))->text(), QLatin1String(c.pesquisar1));
        EXPECT_EQ(c.w->Query.databaseName(), QStringLiteral("Data_Base"));
        EXPECT_TRUE(c.w->DBGrid1->isReadOnly());
    }
    auto items = [](QComboBox* box) {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    };
    EXPECT_EQ(items(w5.ComboBox2), ops5);
    EXPECT_EQ(items(w2.ComboBox2), ops2);
    EXPECT_EQ(w5.B_Localiza->toolTip(), QStringLiteral("Localiza um registro"));
    EXPECT_FALSE(w5.B_Localiza->isEnabled());   // until a word is typed
    EXPECT_TRUE(w2.B_Pesquisa->isEnabled());
    EXPECT_TRUE(w5.RadioMaiuscula->isChecked());
    EXPECT_EQ(w5.RadioMinuscula->text(), QStringLiteral("Mi&núsculas"));
    EXPECT_EQ(w5.RadioIdentico->text(), QStringLiteral("&Idêntico"));
    EXPECT_TRUE(w1.RadioButton1->isChecked());
    EXPECT_EQ(w1.RadioButton2->toolTip(), QStringLiteral("Considera o início do campo para executar a pesquisa"));
    EXPECT_EQ(w1.RadioButton3->text(), QStringLiteral("Finalizado por"));
    EXPECT_NE(w1.PopupMenu2->item(QStringLiteral("Pesquisar2")), nullptr);
    EXPECT_NE(w5.PopupMenu2->item(QStringLiteral("Localizar1")), nullptr);
}

// Visibility and final geometry exist only while the window is shown, so the checks run inside
// Open. The word must find more than one row: "óleo" finds three, whereas a single match would
// confirm itself and hide the window before the checks.
TEST_F(Pesquisa, ShownPanelAboveTheGridAndTheLook)
{
    TF_PesquisaGlobal5 w;
    enquantoAberta(w, [](TF_PesquisaGlobalBase& base) {
        auto& self = static_cast<TF_PesquisaGlobal5&>(base);
        digita(self.Word_Search, QStringLiteral("óleo"));
        QTest::keyClick(self.Word_Search, Qt::Key_Return);
        EXPECT_TRUE(self.Panel1->isVisible());
        EXPECT_TRUE(self.B_Localiza->isVisible());
        // Both rectangles are mapped to the window's coordinates, since positions relative to
        // different parents could not be compared.
        const QRect panel(self.Panel1->mapTo(&self, QPoint()), self.Panel1->size());
        const QRect grid(self.DBGrid1->mapTo(&self, QPoint()), self.DBGrid1->size());
        EXPECT_LE(panel.bottom(), grid.top());
        EXPECT_GT(grid.height(), 200);
        EXPECT_TRUE(self.rect().contains(self.Word_Search->geometry().translated(self.Panel1->mapTo(&self, QPoint()))));
        // A picture is saved only when VORTA_GRAB_DIR is set, so an ordinary run writes no files.
        const QString grabDir = qEnvironmentVariable("VORTA_GRAB_DIR");
        if (!grabDir.isEmpty())
            self.grab().save(grabDir + QStringLiteral("/pesquisaglobal5.png"));
    });
    w.Open(kMateriais, 1, 2, 3, pgWordSearch, QString());

    // The other two generations, for a look only.
    const QString grabDir = qEnvironmentVariable("VORTA_GRAB_DIR");
    // Ends the test here without the variable: the two windows below are opened for their pictures
    // and carry no checks of their own.
    if (grabDir.isEmpty())
        return;
    TF_PesquisaGlobal2 w2;
    enquantoAberta(
        w2, [&](TF_PesquisaGlobalBase& self) { self.grab().save(grabDir + QStringLiteral("/pesquisaglobal2.png")); });
    w2.Open(kMateriaisRowId, 1, 2, 3, pgWordSearch);
    TF_PesquisaGlobal w1;
    // The oldest dialog takes its statement and options from its members, and Open has no
    // arguments. The statement itself must hold the condition with the :WordSearch parameter.
    w1.Query.setSqlText(
        QStringLiteral("SELECT CODIGO_MATERIAL, NOME FROM VORTA_MAT.MATERIAL WHERE UPPER(NOME) LIKE :WordSearch"));
    w1.WordSearch = true;
    enquantoAberta(
        w1, [&](TF_PesquisaGlobalBase& self) { self.grab().save(grabDir + QStringLiteral("/pesquisaglobal.png")); });
    w1.Open();
}

// --- Open and its results ----------------------------------------------------------------------------

TEST_F(Pesquisa, SearchTitleClickAndConfirm)
{
    TF_PesquisaGlobal5 w;
    enquantoAberta(w, [](TF_PesquisaGlobalBase& base) {
        auto& self = static_cast<TF_PesquisaGlobal5&>(base);
        EXPECT_EQ(self.Query.recordCount(), 6);   // every row first
        EXPECT_EQ(QApplication::focusWidget(), self.Word_Search);
        // These two selections come from the numbers given to Open below: field 2 is the
        // description, and operator 3 is the third entry of this window's list.
        EXPECT_EQ(self.ComboBox1->currentText(), QStringLiteral("Descrição"));
        EXPECT_EQ(self.ComboBox2->currentText(), QStringLiteral("Contendo"));
        digita(self.Word_Search, QStringLiteral("diesel"));
        EXPECT_TRUE(self.B_Localiza->isEnabled());
        QTest::keyClick(self.Word_Search, Qt::Key_Return);
        // Two rows: the window stays on the first, the focus stays in the word box.
        EXPECT_TRUE(self.isVisible());
        EXPECT_EQ(coluna(self.Query, 0), (QStringList{"101", "102"}));
        EXPECT_EQ(self.Query.recNo(), 1);
        EXPECT_EQ(QApplication::focusWidget(), self.Word_Search);
        clicaTitulo(self.DBGrid1, 1);
        clicaTitulo(self.DBGrid1, 1);   // ascending again, never toggled
        // mid(3) skips the three lines that wrap the caller's statement. Open got an empty
        // ordering name, so the ORDER BY line comes from the title clicks, and the condition of
        // the search has to survive them.
        EXPECT_EQ(self.Query.sql().mid(3),
                  (QStringList{forms::whereMarker(), kCondicao, forms::orderMarker(), "ORDER BY \"Descrição\""}));
        EXPECT_EQ(coluna(self.Query, 1), (QStringList{"ÓLEO DIESEL S10", "ÓLEO DIESEL S500"}));
        // Moving to the second of the two rows shows that Enter confirms the current row and not
        // simply the first: the code that comes back is 102, not 101.
        self.Query.last();
        self.DBGrid1->setFocus();
        QTest::keyClick(self.DBGrid1, Qt::Key_Return);
    });
    // The three numbers are the column to give back, the field to search and the operator. The
    // query is closed when Open returns, so the tests read its rows inside the action.
    EXPECT_EQ(w.Open(kMateriais, 1, 2, 3, pgWordSearch, QString()).toInt(), 102);
    EXPECT_FALSE(w.Query.active());
    EXPECT_EQ(w.Word_Search->text(), QStringLiteral("diesel"));   // kept for the next call
}

TEST_F(Pesquisa, OneRowFoundConfirmsAtOnceAndNoneLeavesAnEmptyGrid)
{
    TF_PesquisaGlobal5 w;
    enquantoAberta(w, [](TF_PesquisaGlobalBase& base) {
        auto& self = static_cast<TF_PesquisaGlobal5&>(base);
        digita(self.Word_Search, QStringLiteral("nada assim"));
        QTest::keyClick(self.Word_Search, Qt::Key_Return);
        EXPECT_TRUE(self.isVisible());
        EXPECT_TRUE(self.Query.isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), self.DBGrid1);   // the search ended normally: on to the grid
        // The word is bound as %S500% and matches only "ÓLEO DIESEL S500". One match confirms
        // itself in this window, so the click on the button is enough to close it and to make Open
        // return 102.
        digita(self.Word_Search, QStringLiteral("s500"));
        QTest::mouseClick(self.B_Localiza, Qt::LeftButton);
        EXPECT_FALSE(self.isVisible());
    });
    EXPECT_EQ(w.Open(kMateriais, 1, 2, 3, pgWordSearch, QString()).toInt(), 102);
    // ResultField picks the column that comes back.
    enquantoAberta(w, [](TF_PesquisaGlobalBase& base) {
        // Only "ARLA 32" contains the word, so Enter confirms at once, and result column 2 gives
        // the description instead of the code.
        digita(base.Word_Search, QStringLiteral("arla"));
        QTest::keyClick(base.Word_Search, Qt::Key_Return);
    });
    EXPECT_EQ(w.Open(kMateriais, 2, 2, 3, pgWordSearch, QString()).toString(), QStringLiteral("ARLA 32"));
}

// Each way out runs on both newer dialogs, and the two windows are reused from case to case, so
// nothing left over from one cancelled call may turn the next into a confirmation.
TEST_F(Pesquisa, EveryOtherWayOutGivesNull)
{
    struct Case {
        const char* name;
        std::function<void(TF_PesquisaGlobalBase&)> acao;
    };
    const Case cases[] = {
        {"Cancela", [](TF_PesquisaGlobalBase& w) { QTest::mouseClick(w.B_Cancela, Qt::LeftButton); }},
        {"Esc in the grid",
         [](TF_PesquisaGlobalBase& w) {
             w.DBGrid1->setFocus();
             QTest::keyClick(w.DBGrid1, Qt::Key_Escape);
         }},
        {"Esc in the word box", [](TF_PesquisaGlobalBase& w) { QTest::keyClick(w.Word_Search, Qt::Key_Escape); }},
        {"title bar", [](TF_PesquisaGlobalBase& w) { w.close(); }},
    };
    TF_PesquisaGlobal5 w5;
    TF_PesquisaGlobal2 w2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The casts give the list a single element type, which it could not deduce from pointers
        // to two different classes.
        for (TF_PesquisaGlobalBase* w :
             {static_cast<TF_PesquisaGlobalBase*>(&w5), static_cast<TF_PesquisaGlobalBase*>(&w2)}) {
            // Guards against an empty success: Null would also come back, and the window would
            // also be hidden, if it had never been shown or had no rows to choose from.
            bool wasShown = false;
            enquantoAberta(*w, [&](TF_PesquisaGlobalBase& self) {
                wasShown = self.isVisible() && self.Query.recordCount() == 6;
                c.acao(self);
                EXPECT_FALSE(self.isVisible());
            });
            // The newest dialog takes one argument more, the column to order by, so Open cannot be
            // called through the base pointer here.
            const QVariant r = w == &w5 ? w5.Open(kMateriais, 1, 2, 3, pgWordSearch, QString())
                                        : w2.Open(kMateriais, 1, 2, 3, pgWordSearch);
            EXPECT_TRUE(wasShown);
            EXPECT_TRUE(r.isNull());
            EXPECT_FALSE(w->Query.active());
        }
    }
}

TEST_F(Pesquisa, TheSameDefaultOperatorPicksDifferentOperators)
{
    TF_PesquisaGlobal5 w5;
    TF_PesquisaGlobal2 w2;
    // The codes found are copied out while the windows are open, because the queries are closed by
    // the time the results are compared.
    QStringList achados5, achados2;
    enquantoAberta(w5, [&](TF_PesquisaGlobalBase& self) {
        auto& w = static_cast<TF_PesquisaPorColuna&>(self);
        EXPECT_EQ(w.ComboBox2->currentText(), QStringLiteral("Contendo"));
        digita(w.Word_Search, QStringLiteral("diesel"));
        QTest::keyClick(w.Word_Search, Qt::Key_Return);
        achados5 = coluna(w.Query, 0);
    });
    enquantoAberta(w2, [&](TF_PesquisaGlobalBase& self) {
        auto& w = static_cast<TF_PesquisaPorColuna&>(self);
        EXPECT_EQ(w.ComboBox2->currentText(), QStringLiteral("Finalizado"));
        digita(w.Word_Search, QStringLiteral("diesel"));
        w.ComboBox2->setFocus();   // Enter in the panel searches (its menu comes before the window's)
        QTest::keyClick(w.ComboBox2, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), w.DBGrid1);
        achados2 = coluna(w.Query, 0);
        // "Finalizado" binds %S10, which fits only "ÓLEO DIESEL S10". The newest dialog would
        // confirm that single row; this one leaves the choice to the user, so Open gives Null once
        // the window is closed.
        digita(w.Word_Search, QStringLiteral("s10"));
        QTest::keyClick(w.Word_Search, Qt::Key_Return);
        EXPECT_EQ(coluna(w.Query, 0), QStringList{"101"});
        EXPECT_TRUE(w.isVisible());   // one row found does not confirm it here
    });
    w5.Open(kMateriais, 1, 2, 3, pgWordSearch, QString());
    EXPECT_TRUE(w2.Open(kMateriais, 1, 2, 3, pgWordSearch).isNull());
    EXPECT_EQ(achados5, (QStringList{"101", "102"}));
    EXPECT_TRUE(achados2.isEmpty());   // no description ends with DIESEL
}

TEST_F(Pesquisa, PlainPickListWithoutThePanel)
{
    TF_PesquisaGlobal5 w;
    enquantoAberta(w, [](TF_PesquisaGlobalBase& base) {
        auto& self = static_cast<TF_PesquisaGlobal5&>(base);
        EXPECT_FALSE(self.Panel1->isVisible());
        EXPECT_FALSE(self.B_Localiza->isVisible());
        EXPECT_FALSE(self.PopupMenu1->item(QStringLiteral("Pesquisar1"))->isEnabled());
        EXPECT_EQ(self.Tag, 0);
        EXPECT_EQ(QApplication::focusWidget(), self.DBGrid1);
        QTest::keyClick(self.DBGrid1, Qt::Key_F3);   // no search
        // Six lines are the three of the wrapper, the two markers and the ORDER BY line. A search
        // would have put a condition between the markers and made them seven.
        EXPECT_EQ(self.Query.sql().size(), 6);
        EXPECT_EQ(coluna(self.Query, 0).first(), QStringLiteral("105"));   // the initial ordering
        // In the order of the descriptions the second row is material 104. Open giving back 104
        // shows that the double click confirms the row under the mouse and not the first one,
        // which is 105.
        const QPoint second = self.DBGrid1->visualRect(self.DBGrid1->model()->index(1, 0)).center();
        QTest::mouseClick(self.DBGrid1->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseDClick(self.DBGrid1->viewport(), Qt::LeftButton, {}, second);
    });
    // The ordering name is trimmed before it is quoted. With its blanks kept, the quoted name
    // would fit no column of the statement.
    EXPECT_EQ(w.Open(kMateriais, 1, 2, 3, pgSingle, QStringLiteral("  Descrição ")).toInt(), 104);
}

// --- the statement markers ---------------------------------------------------------------------------

TEST_F(Pesquisa, SearchReplacesTheConditionAndTitleClickOnlyTheOrdering)
{
    TF_PesquisaGlobal5 w;
    enquantoAberta(w, [](TF_PesquisaGlobalBase& base) {
        auto& self = static_cast<TF_PesquisaGlobal5&>(base);
        // The statement as Open builds it before any search. The two markers are neighbours, which
        // is where a condition goes later, and the ordering follows the second marker.
        const QStringList inicio{"SELECT * FROM (",    kMateriais,           ")",
                                 forms::whereMarker(), forms::orderMarker(), "ORDER BY \"Descrição\""};
        EXPECT_EQ(self.Query.sql(), inicio);
        EXPECT_EQ(coluna(self.Query, 0).first(), QStringLiteral("105"));
        digita(self.Word_Search, QStringLiteral("óleo"));
        QTest::keyClick(self.Word_Search, Qt::Key_Return);
        self.ComboBox1->setCurrentIndex(0);
        self.ComboBox2->setCurrentIndex(3);   // "="
        // "=" binds the word without wildcards, so 10 matches no code, while "Contendo" would have
        // found 101 and others. The empty result therefore also shows that the earlier search for
        // "óleo" no longer applies.
        digita(self.Word_Search, QStringLiteral("10"));
        QTest::keyClick(self.Word_Search, Qt::Key_F3);
        // The second search replaced the first; the ordering stayed.
        EXPECT_EQ(self.Query.sql().mid(3),
                  (QStringList{forms::whereMarker(), "WHERE Upper(\"Código\") = :PALAVRA_PESQUISA",
                               forms::orderMarker(), "ORDER BY \"Descrição\""}));
        EXPECT_TRUE(self.Query.isEmpty());
        self.ComboBox1->setCurrentIndex(1);
        self.ComboBox2->setCurrentIndex(2);   // "Contendo"
        digita(self.Word_Search, QStringLiteral("óleo"));
        QTest::keyClick(self.Word_Search, Qt::Key_F3);
        // The title click replaces the ordering line and opens the query again. The condition and
        // its bound value must both outlive that, otherwise the three rows found would change.
        clicaTitulo(self.DBGrid1, 0);
        EXPECT_EQ(self.Query.sql().mid(3),
                  (QStringList{forms::whereMarker(), kCondicao, forms::orderMarker(), "ORDER BY \"Código\""}));
        EXPECT_EQ(coluna(self.Query, 0), (QStringList{"101", "102", "106"}));
        EXPECT_EQ(self.Query.paramByName(QStringLiteral("PALAVRA_PESQUISA")).asString(), QStringLiteral("%ÓLEO%"));
        // Several searches have run by now. Conditions that piled up, instead of replacing each
        // other, would show as a second copy.
        EXPECT_EQ(self.Query.sql().count(kCondicao), 1);
    });
    w.Open(kMateriais, 1, 2, 3, pgWordSearch, QStringLiteral("Descrição"));
    // The next call starts from every row again.
    enquantoAberta(w, [](TF_PesquisaGlobalBase& self) { EXPECT_EQ(self.Query.recordCount(), 6); });
    w.Open(kMateriais, 1, 2, 3, pgWordSearch, QString());
}

TEST(PesquisaInstrucao, MarkerRewrites)
{
    const QString W = forms::whereMarker();
    const QString O = forms::orderMarker();
    EXPECT_EQ(TF_PesquisaPorColuna::montaInstrucao(QStringLiteral("SELECT 1 \"A\" FROM DUAL"), QString()),
              (QStringList{"SELECT * FROM (", "SELECT 1 \"A\" FROM DUAL", ")", W, O}));
    // An ordering name is trimmed, its inner quotes are doubled, and the whole is quoted: NO"ME
    // becomes "NO""ME". Without the doubling, the quote inside the name would end the identifier
    // early.
    EXPECT_EQ(TF_PesquisaPorColuna::montaInstrucao(QStringLiteral("x"), QStringLiteral(" NO\"ME ")),
              (QStringList{"SELECT * FROM (", "x", ")", W, O, "ORDER BY \"NO\"\"ME\""}));
    struct Case {
        const char* name;
        QStringList sql;
        QStringList expected;
    };
    // Whatever lies between the markers is replaced: nothing in the first case, "old" in the
    // second, and the lines after the order marker stay. In the third case a line of the caller's
    // own contains the marker's text; it and "b" are kept, and only "old" becomes "C".
    const Case cases[] = {
        {"first search", {"a", W, O}, {"a", W, "C", O}},
        {"second search", {"a", W, "old", O, "ORDER BY x"}, {"a", W, "C", O, "ORDER BY x"}},
        {"marker inside the caller's text: the last one counts",
         {"a " + W, "b", W, "old", O},
         {"a " + W, "b", W, "C", O}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TF_PesquisaPorColuna::trocaCondicao(c.sql, QStringLiteral("C")), c.expected) << c.name;
}

TEST(PesquisaInstrucao, PredicadoBindsTheWord)
{
    struct Case {
        const char* operador;
        const char* word;
        const char* texto;
        const char* valor;
    };
    // The three word operators become LIKE and put the percent sign into the bound value, before,
    // after or around the trimmed word. The comparison operators keep their own sign and bind the
    // word without wildcards. In each case the word appears in valor and not in texto, and an
    // empty word stays an empty value.
    const Case cases[] = {
        {"Contendo", " ab ", "LIKE :PALAVRA_PESQUISA", "%ab%"},
        {"Iniciado", "ab", "LIKE :PALAVRA_PESQUISA", "ab%"},
        {"Finalizado", "ab", "LIKE :PALAVRA_PESQUISA", "%ab"},
        {">=", "x' OR '1'='1", ">= :PALAVRA_PESQUISA", "x' OR '1'='1"},
        {"<>", "", "<> :PALAVRA_PESQUISA", ""},
    };
    for (const Case& c : cases) {
        const forms::Comparacao r = TF_PesquisaPorColuna::Predicado(QString::fromUtf8(c.operador),
                                                                    QString::fromUtf8(c.word));
        EXPECT_EQ(r.texto, QString::fromUtf8(c.texto)) << c.operador;
        EXPECT_EQ(r.valor, QString::fromUtf8(c.valor)) << c.operador;
    }
}

// --- case options and the typed word -----------------------------------------------------------------

TEST_F(Pesquisa, CaseOptions)
{
    struct Case {
        const char* name;
        // A pointer to member lets the table name a radio button before it is tied to a window;
        // self.*c.radio resolves it inside the action.
        QRadioButton* TF_PesquisaPorColuna::*radio;
        const char* word;
        const char* expression;
        QStringList found;
    };
    // The column and the word are brought to the same case, so "óleo" finds the upper-case
    // descriptions with the first option and "ÓLEO" with the second. With the identical option
    // neither is changed: "óleo" finds nothing, and "ÓLEO" finds the same three rows.
    const Case cases[] = {
        {"upper case, word upper-cased",
         &TF_PesquisaPorColuna::RadioMaiuscula,
         "óleo",
         "Upper(\"Descrição\")",
         {"101", "102", "106"}},
        {"lower case, word lower-cased",
         &TF_PesquisaPorColuna::RadioMinuscula,
         "ÓLEO",
         "Lower(\"Descrição\")",
         {"101", "102", "106"}},
        {"identical, word as typed", &TF_PesquisaPorColuna::RadioIdentico, "óleo", "\"Descrição\"", {}},
        {"identical, matching case",
         &TF_PesquisaPorColuna::RadioIdentico,
         "ÓLEO",
         "\"Descrição\"",
         {"101", "102", "106"}},
    };
    TF_PesquisaGlobal2 w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enquantoAberta(w, [&](TF_PesquisaGlobalBase& base) {
            auto& self = static_cast<TF_PesquisaGlobal2&>(base);
            QTest::mouseClick(self.*c.radio, Qt::LeftButton);
            digita(self.Word_Search, QString::fromUtf8(c.word));
            QTest::mouseClick(self.B_Pesquisa, Qt::LeftButton);
            // Index 4 is the condition line: 0 to 2 are the wrapper and 3 is the marker in front
            // of it.
            EXPECT_EQ(self.Query.sql().at(4),
                      QStringLiteral("WHERE %1 LIKE :PALAVRA_PESQUISA").arg(QString::fromUtf8(c.expression)));
            EXPECT_EQ(coluna(self.Query, 0), c.found);
        });
        w.Open(kMateriais, 1, 2, 1, pgWordSearch);   // "Contendo" on "Descrição"
    }
}

TEST_F(Pesquisa, TypedTextNeverChangesTheStatement)
{
    // A statement with a quote in its data, to find it by a typed quote.
    const QString sql = QStringLiteral(
        "SELECT 1 \"Código\", 'D''AVILA' \"Nome\" FROM DUAL UNION ALL SELECT 2, 'SILVA' FROM DUAL "
        "UNION ALL SELECT 3, 'SOUZA' FROM DUAL");
    // Words that would mean something if they became part of the statement: quotes that end a
    // string or a name, comment signs, a UNION and a second statement. Bound as a parameter, they
    // are only characters to compare with.
    const QStringList ataques{"' OR '1'='1", "%' OR 1=1 --",
                              "x') /* Clausula ORDER BY */ UNION SELECT 9, USER FROM DUAL --",
                              "\" OR \"Nome\" IS NOT NULL OR \"", "'; DELETE FROM VORTA_MAT.MATERIAL; --"};
    TF_PesquisaGlobal2 w;
    for (const QString& ataque : ataques) {
        SCOPED_TRACE(ataque.toStdString());
        enquantoAberta(w, [&](TF_PesquisaGlobalBase& base) {
            auto& self = static_cast<TF_PesquisaGlobal2&>(base);
            // With this option the condition uses the bare column name, so the expected line needs
            // no Upper or Lower around it.
            self.RadioIdentico->setChecked(true);
            for (int op = 0; op < self.ComboBox2->count(); ++op) {
                self.ComboBox2->setCurrentIndex(op);
                digita(self.Word_Search, ataque);
                QTest::keyClick(self.Word_Search, Qt::Key_Return);
                const QStringList s = self.Query.sql();
                // The fatal form is needed because s.at(4) and s.at(5) below require six lines. It
                // leaves only the action, not the whole test. No ordering is asked for here, so
                // the six are the wrapper, the two markers and the condition.
                ASSERT_EQ(s.size(), 6);
                EXPECT_EQ(s.mid(0, 4), (QStringList{"SELECT * FROM (", sql, ")", forms::whereMarker()}));
                EXPECT_EQ(s.at(4),
                          QStringLiteral("WHERE \"Nome\" %1 :PALAVRA_PESQUISA")
                              .arg(op < 3 ? QStringLiteral("LIKE") : self.ComboBox2->currentText()));
                EXPECT_EQ(s.at(5), forms::orderMarker());
                // Only the three LIKE operators must find nothing, since no name contains such a
                // text. A comparison may rightly return rows: with "<>", for example, the names
                // differ from the typed word.
                if (op < 3) {
                    EXPECT_TRUE(self.Query.isEmpty()) << self.ComboBox2->currentText().toStdString();
                }
            }
        });
        w.Open(sql, 1, 2, 1, pgWordSearch);
    }
    // The count is read apart from the dialogs and shows that the DELETE among the typed words had
    // no effect on the table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_MAT.MATERIAL\"")).toInt(), 6);

    // A typed quote finds the row that holds one.
    TF_PesquisaGlobal5 w5;
    enquantoAberta(w5, [](TF_PesquisaGlobalBase& self) {
        // Bound as %D'A%, the word fits only D'AVILA, so the single row confirms itself. The quote
        // needs no doubling as a bound value, unlike in the literal of the statement above.
        digita(self.Word_Search, QStringLiteral("d'a"));
        QTest::keyClick(self.Word_Search, Qt::Key_Return);
    });
    EXPECT_EQ(w5.Open(sql, 2, 2, 3, pgWordSearch, QString()).toString(), QStringLiteral("D'AVILA"));
}

// --- ROWID and the empty word ------------------------------------------------------------------------

TEST_F(Pesquisa, RowIdColumnHiddenByTheNewestGenerationOnly)
{
    TF_PesquisaGlobal5 w5;
    enquantoAberta(w5, [](TF_PesquisaGlobalBase& base) {
        auto& self = static_cast<TF_PesquisaGlobal5&>(base);
        // ROWID is left out of the field box, although the numbers given to Open still count it.
        // The fatal check stops the action before it reads entries of a box that was filled
        // differently.
        ASSERT_EQ(self.ComboBox1->count(), 2);
        EXPECT_EQ(self.ComboBox1->itemText(0), QStringLiteral("Código"));
        EXPECT_EQ(self.ComboBox1->currentText(), QStringLiteral("Código"));   // DefaultField 2 counts ROWID
        EXPECT_TRUE(self.DBGrid1->isColumnHidden(0));
        // Grid index 2 is the description, as the hidden ROWID keeps index 0. Sorting opens the
        // query again, so the column has to be hidden anew each time.
        clicaTitulo(self.DBGrid1, 2);   // still hidden after reopening
        EXPECT_TRUE(self.DBGrid1->isColumnHidden(0));
        EXPECT_FALSE(self.DBGrid1->isColumnHidden(1));
        digita(self.Word_Search, QStringLiteral("105"));
        QTest::keyClick(self.Word_Search, Qt::Key_Return);
    });
    // Operator 4 is "=", so the typed 105 has to equal the code and finds one row. Result column 3
    // is the description once ROWID is counted.
    EXPECT_EQ(w5.Open(kMateriaisRowId, 3, 2, 4, pgWordSearch, QString()).toString(), QStringLiteral("ARLA 32"));

    TF_PesquisaGlobal2 w2;
    enquantoAberta(w2, [](TF_PesquisaGlobalBase& base) {
        auto& self = static_cast<TF_PesquisaGlobal2&>(base);
        // The older dialog treats ROWID like any other column: it is offered in the box as the
        // first of three fields and stays visible in the grid.
        EXPECT_EQ(self.ComboBox1->count(), 3);
        EXPECT_EQ(self.ComboBox1->currentText(), QStringLiteral("Código"));
        EXPECT_FALSE(self.DBGrid1->isColumnHidden(0));
    });
    w2.Open(kMateriaisRowId, 1, 2, 4, pgWordSearch);
}

TEST_F(Pesquisa, EmptyWordDisablesTheButtonButEnterStillSearches)
{
    TF_PesquisaGlobal5 w;
    enquantoAberta(w, [](TF_PesquisaGlobalBase& base) {
        auto& self = static_cast<TF_PesquisaGlobal5&>(base);
        self.Word_Search->clear();
        EXPECT_FALSE(self.B_Localiza->isEnabled());
        // The button's state does not stop the key. An empty word under "Contendo" is bound as %%,
        // which matches all six descriptions, and with more than one row found the window stays
        // open.
        QTest::keyClick(self.Word_Search, Qt::Key_Return);
        EXPECT_EQ(self.Query.sql().at(4), kCondicao);
        EXPECT_EQ(self.Query.paramByName(QStringLiteral("PALAVRA_PESQUISA")).asString(), QStringLiteral("%%"));
        EXPECT_EQ(self.Query.recordCount(), 6);
        EXPECT_TRUE(self.isVisible());
    });
    w.Open(kMateriais, 1, 2, 3, pgWordSearch, QString());
}

TEST_F(Pesquisa, ABrokenStatementReachesTheCaller)
{
    TF_PesquisaGlobal5 w;
    bool shown = false;
    enquantoAberta(w, [&](TF_PesquisaGlobalBase&) { shown = true; });
    // The query is opened before the window is shown, so a statement that cannot run ends Open
    // with an exception and the action is never called. The query must not be left open on that
    // path either.
    EXPECT_ANY_THROW(w.Open(QStringLiteral("SELECT NADA FROM VORTA_MAT.NAO_EXISTE"), 1, 2, 3, pgWordSearch, QString()));
    EXPECT_FALSE(shown);
    EXPECT_FALSE(w.Query.active());
}

// --- the oldest generation ---------------------------------------------------------------------------

class PesquisaAntiga : public Pesquisa {
protected:
    // w already exists when this runs, because members are built with the fixture object. Each
    // test therefore starts from a new window with this statement and these options, and may
    // change them before Open.
    void SetUp() override
    {
        Pesquisa::SetUp();
        w.Query.setSqlText(
            QStringLiteral("SELECT CODIGO_MATERIAL, NOME FROM VORTA_MAT.MATERIAL WHERE UPPER(NOME) LIKE :WordSearch"));
        w.ResultField = 2;
        w.WordSearch = true;
    }
    TF_PesquisaGlobal w;
};

TEST_F(PesquisaAntiga, ModesSortingAndResults)
{
    enquantoAberta(w, [](TF_PesquisaGlobalBase& base) {
        auto& self = static_cast<TF_PesquisaGlobal&>(base);
        EXPECT_TRUE(self.Panel1->isVisible());
        EXPECT_EQ(self.Query.recordCount(), 6);   // the bare % matches every row
        EXPECT_EQ(QApplication::focusWidget(), self.Word_Search);
        struct Mode {
            QRadioButton* radio;
            const char* word;
            const char* value;
            int rows;
        };
        // The word is trimmed and upper-cased, then gets its percent sign by mode. DIESEL% finds
        // nothing because those descriptions begin with ÓLEO. The "contains" mode comes last on
        // purpose of what follows: the sorting steps below work on its two rows.
        const Mode modes[] = {{self.RadioButton2, " diesel ", "DIESEL%", 0},
                              {self.RadioButton3, "s10", "%S10", 1},
                              {self.RadioButton1, "diesel", "%DIESEL%", 2}};
        for (const Mode& m : modes) {
            QTest::mouseClick(m.radio, Qt::LeftButton);
            digita(self.Word_Search, QString::fromUtf8(m.word));
            QTest::keyClick(self.Word_Search, Qt::Key_Return);   // searches, then on to the grid
            EXPECT_EQ(self.Query.paramByName(QStringLiteral("WordSearch")).asString(), QString::fromUtf8(m.value));
            EXPECT_EQ(self.Query.recordCount(), m.rows) << m.word;
        }
        EXPECT_EQ(QApplication::focusWidget(), self.DBGrid1);
        clicaTitulo(self.DBGrid1, 0);
        EXPECT_EQ(coluna(self.Query, 0), (QStringList{"101", "102"}));
        clicaTitulo(self.DBGrid1, 0);
        EXPECT_EQ(coluna(self.Query, 0), (QStringList{"102", "101"}));   // descending, the search still applied
        // The direction is written into the statement as a trailing comment. The next click finds
        // DESC there and goes back to ascending, which the third click below shows.
        EXPECT_TRUE(
            self.Query.sqlText().contains(QStringLiteral("order by \"CODIGO_MATERIAL\" DESC /* ORDER DESC */")));
        clicaTitulo(self.DBGrid1, 0);
        EXPECT_EQ(coluna(self.Query, 0), (QStringList{"101", "102"}));
        self.Query.last();
        QTest::keyClick(self.DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(w.Open().toString(), QStringLiteral("ÓLEO DIESEL S500"));
    // GetResults gives any column of the confirmed row, counted from 1, and not only the one
    // chosen by ResultField. It works after the query is closed, so the values must have been kept
    // at the confirmation.
    EXPECT_EQ(w.GetResults(1).toInt(), 102);
    EXPECT_FALSE(w.Query.active());

    // Cancelled: Null, and the last confirmed row stays.
    enquantoAberta(w, [](TF_PesquisaGlobalBase& self) {
        EXPECT_TRUE(self.Word_Search->text().isEmpty());   // emptied at every show
        // Moves the current record before cancelling, so that the values read afterwards can be
        // told apart from a row that was merely visited.
        self.Query.first();
        QTest::mouseClick(self.B_Cancela, Qt::LeftButton);
    });
    EXPECT_TRUE(w.Open().isNull());
    EXPECT_EQ(w.GetResults(1).toInt(), 102);
    EXPECT_EQ(w.GetResults(2).toString(), QStringLiteral("ÓLEO DIESEL S500"));
}

TEST_F(PesquisaAntiga, WithoutWordSearchTheCallersParameterStays)
{
    w.WordSearch = false;
    // With WordSearch off, the dialog leaves the parameter alone, where it would otherwise put its
    // own pattern at each show. The single row found is not confirmed by itself; it takes Enter in
    // the grid.
    w.Query.paramByName(QStringLiteral("WordSearch")).setAsString(QStringLiteral("GASOLINA%"));
    enquantoAberta(w, [](TF_PesquisaGlobalBase& self) {
        EXPECT_FALSE(self.Panel1->isVisible());
        EXPECT_FALSE(self.PopupMenu1->item(QStringLiteral("Pesquisar1"))->isEnabled());
        EXPECT_EQ(self.Query.recordCount(), 1);
        self.DBGrid1->setFocus();
        QTest::keyClick(self.DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(w.Open().toString(), QStringLiteral("GASOLINA COMUM"));
}

TEST_F(PesquisaAntiga, FailedSortSaysSoAndKeepsTheOldStatement)
{
    w.WordSearch = false;
    // Its first "where" and "order by" belong to the inner statement, which the sort cannot handle.
    const QString sql = QStringLiteral(
        "SELECT * FROM (SELECT CODIGO_MATERIAL, NOME FROM VORTA_MAT.MATERIAL WHERE NOME LIKE 'Ó%' ORDER BY NOME) X");
    w.Query.setSqlText(sql);
    enquantoAberta(w, [&](TF_PesquisaGlobalBase& self) {
        clicaTitulo(self.DBGrid1, 0);
        EXPECT_EQ(dialogs.textsOf(Call::Error), QStringList{"Erro no filtro!"});
        // The failed sort must put the earlier text back and open it again: the three descriptions
        // beginning with Ó are still shown. The text is trimmed because blanks at its ends do not
        // matter here.
        EXPECT_EQ(self.Query.sqlText().trimmed(), sql);
        EXPECT_EQ(self.Query.recordCount(), 3);
        EXPECT_TRUE(errors.isEmpty());   // ended silently
    });
    w.Open();
}

TEST(PesquisaInstrucao, TitleSortOfTheOldestGeneration)
{
    struct Case {
        const char* name;
        QString texto;
        QString esperado;
    };
    const QString asc = QStringLiteral(" ASC /* ORDER ASC */");
    // The function gets only the text and the column, so it has to read the earlier direction from
    // the text itself. Clauses are written again in lower case with a blank in front: "T ORDER BY
    // B" keeps the blank after T and gains another, hence the two blanks in the expected text. The
    // final line break goes when a clause was found and stays when there was none.
    const Case cases[] = {
        {"no clauses", "SELECT A FROM T\n", "SELECT A FROM T\n order by \"A\"" + asc},
        {"where", "SELECT A FROM T\nWHERE B LIKE :W\n", "SELECT A FROM T\n where B LIKE :W order by \"A\"" + asc},
        {"own order by replaced", "SELECT A FROM T ORDER BY B\n", "SELECT A FROM T  order by \"A\"" + asc},
        {"second click descends", "SELECT A FROM T where X = 1 order by \"A\"" + asc + "\n",
         "SELECT A FROM T  where X = 1 order by \"A\" DESC /* ORDER DESC */"},
        {"third click ascends", "SELECT A FROM T order by \"A\" DESC /* ORDER DESC */\n",
         "SELECT A FROM T  order by \"A\"" + asc},
    };
    for (const Case& c : cases)
        EXPECT_EQ(forms::ordenaTextoPorColuna(c.texto, QStringLiteral("A")), c.esperado) << c.name;
}
