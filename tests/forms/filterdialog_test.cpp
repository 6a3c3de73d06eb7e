// The filter dialog of the list windows: criteria typed in the real dialog over a list window on the
// demo database, the statement it writes after the WHERE marker, its errors, and values that cannot
// change what the statement does.

#include "formsfixture.h"

#include "forms/filterstatement.h"
#include "forms/tf_entrygrid5.h"
#include "forms/tf_filtroglobal2.h"
#include "platform/db/field.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dbcombobox.h"
#include "platform/ui/dbctrlgrid.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace vorta;
using forms::FilterCriterion;
using forms::FilterStatement;
using forms::TF_EntryGrid5;
using forms::TF_FiltroGlobal2;

namespace {

// Tests compare these markers with whole lines of the statement, so their text must match the
// forms' markers character for character.
const QString W = QStringLiteral("/* Clausula WHERE */");
const QString O = QStringLiteral("/* Clausula ORDER BY */");
const QString kErro = QStringLiteral("Erro no Critério de Seleção!");
// The message breaks its line with \n\r, in that order, and the tests compare the whole text, so
// swapping the two characters would make them fail.
const QString kData = QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA");

// The two markers stand next to each other, meaning that no filter is set yet. A filter is written
// between them, and the ordering after the second one stays last.
QStringList equipmentStatement()
{
    return {QStringLiteral("SELECT CODIGO_EQUIPAMENTO, NUMERO_PLACA, DESCRICAO, CODIGO_OBJETO_CUSTO, DATA_BAIXA"),
            QStringLiteral("  FROM VORTA_FRO.EQUIPAMENTO"), W, O, QStringLiteral("ORDER BY CODIGO_EQUIPAMENTO")};
}

/// A list window over the vehicles, with a grid over its main query.
class Vehicles : public TF_EntryGrid5 {
public:
    // The grid shows only two of the five selected columns. The filter dialog still offers all
    // five, because it goes by the fields of the query and not by the grid's columns.
    explicit Vehicles(const QStringList& sql = equipmentStatement())
    {
        setWindowTitle(QStringLiteral("Veículos"));
        MainTable.setSql(sql);
        auto* layout = new QVBoxLayout(clientArea());
        grid = new ui::DataGrid(clientArea());
        grid->setColumns(
            {{.fieldName = QStringLiteral("CODIGO_EQUIPAMENTO")}, {.fieldName = QStringLiteral("NUMERO_PLACA")}});
        grid->setDataSource(&DS_MainTable);
        layout->addWidget(grid);
    }
    // Same order as in the companies window: the grid lets go of the data source before the base
    // class destroys it.
    ~Vehicles() override { grid->setDataSource(nullptr); }

    /// The codes of the rows the list shows, in order.
    QList<int> codes()
    {
        // Values are read by row index, so the current record does not move. The code must be the
        // first column of whatever statement a test passes in.
        QList<int> list;
        for (int i = 0; i < MainTable.recordCount(); ++i)
            list << MainTable.valueAt(i, 0).toInt();
        return list;
    }
    /// The statement's lines from the WHERE marker to the ORDER BY marker.
    QStringList filterPart() const
    {
        // With the lines SELECT, FROM, W, WHERE, one criterion, O and ORDER BY, w is 2 and o is 5,
        // so three lines starting at W are returned. Without an ORDER BY marker the part runs to
        // the end, and without a WHERE marker the result is empty.
        const QStringList& s = MainTable.sql();
        const int w = int(s.lastIndexOf(W));
        const int o = int(s.lastIndexOf(O));
        return w < 0 ? QStringList() : s.mid(w, (o < 0 ? s.size() : o) - w);
    }
    ui::DataGrid* grid;
};

/// Runs act on the filter dialog once it is up (modal); the dialog is cancelled afterwards if act
/// left it open, so that a failing test cannot hang.
void whenDialogOpens(const std::function<void(TF_FiltroGlobal2&)>& act)
{
    // Call this before the click that opens the dialog. That click blocks in the dialog's own
    // event loop, and it is this loop that runs the zero timer. The function object is copied into
    // the timer because this helper has returned long before it runs; whatever the caller captures
    // by reference must live until the click is over.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<TF_FiltroGlobal2*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this lambda, not the test that queued it. It also guards
        // the dereference below when no filter dialog is the active modal window.
        ASSERT_NE(dlg, nullptr);
        act(*dlg);
        if (dlg->isVisible())
            dlg->B_Cancela->click();
    });
}

/// What the user does to choose an item of a drop-down list.
void choose(ui::DbComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    // findText gives -1 for a text the list does not have. Stopping here reports the missing text
    // instead of clearing the box by selecting index -1, but it ends only this helper and the
    // calling test goes on.
    ASSERT_GE(index, 0) << qPrintable(text);
    box->setFocus();
    box->setCurrentIndex(index);
    // Qt emits activated only when a user picks an item, not when setCurrentIndex is called, so
    // the signal is sent by hand to make the dialog react as it would to a real choice.
    Q_EMIT box->activated(index);
}

// The click comes before the keys because a value box shows whether it accepts text, according to
// the operator, once it has been clicked. Selecting everything first makes the typed text replace
// the old value instead of being added to it.
void type(ui::DbEdit* edit, const QString& text)
{
    edit->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

/// Adds a criteria row below the others as the user does: Down on the last row, then the boxes.
void addRow(TF_FiltroGlobal2& dlg, const FilterCriterion& c)
{
    // Down adds a row only from the last one, so the query is moved there first; an empty query
    // has no row to move to. An empty string in c skips its box, which leaves what the new row
    // starts with. To test an explicitly emptied box, a test has to do more than pass "".
    db::Query& q = dlg.Q_Criterio();
    if (!q.isEmpty())
        q.last();
    dlg.DBCtrlGrid1->setFocus();
    QTest::keyClick(dlg.DBCtrlGrid1, Qt::Key_Down);
    if (!c.conector.isEmpty())
        choose(dlg.DBComboBox3, c.conector);
    if (!c.campo.isEmpty())
        choose(dlg.DBComboBox1, c.campo);
    // The operator has to be chosen before the values are typed. The second box refuses text
    // unless the operator is ENTRE, and changing the operator afterwards can empty values that
    // were already entered.
    if (!c.operador.isEmpty())
        choose(dlg.DBComboBox2, c.operador);
    if (!c.valor1.isEmpty())
        type(dlg.DBEdit1, c.valor1);
    if (!c.valor2.isEmpty())
        type(dlg.DBEdit2, c.valor2);
}

/// Keeps criteria rows as a list window keeps them (for rows no user could type).
void keep(TF_EntryGrid5& w, const QList<FilterCriterion>& rows)
{
    // Writes straight into the window's kept rows and so gets round the dialog's boxes. The window
    // must have been shown, since that opens the query. The fields go by position: connector,
    // column, operator, first value, second value.
    db::Query& q = w.Q_Criterio_Filtro2;
    for (const FilterCriterion& c : rows) {
        q.append();
        q.field(0).setAsString(c.conector);
        q.field(1).setAsString(c.campo);
        q.field(2).setAsString(c.operador);
        q.field(3).setAsString(c.valor1);
        q.field(4).setAsString(c.valor2);
        q.post();
    }
}

/// Opens the filter from the list window, types the rows and confirms.
void filterWith(Vehicles& w, const QList<FilterCriterion>& rows)
{
    // The rows are captured by value and the action is queued before the click. The click returns
    // only when the dialog has closed, so a caller can check the list's statement and rows right
    // after this helper.
    whenDialogOpens([rows](TF_FiltroGlobal2& dlg) {
        for (const FilterCriterion& c : rows)
            addRow(dlg, c);
        dlg.B_OK->click();
    });
    w.B_Filtro->click();
}

// Reads by row index and leaves the current record alone, so it can be called before and after a
// filter to compare the two states.
QList<FilterCriterion> keptCriteria(TF_EntryGrid5& w)
{
    QList<FilterCriterion> rows;
    db::Query& q = w.Q_Criterio_Filtro2;
    for (int i = 0; i < q.recordCount(); ++i)
        rows.append({q.valueAt(i, 0).toString(), q.valueAt(i, 1).toString(), q.valueAt(i, 2).toString(),
                     q.valueAt(i, 3).toString(), q.valueAt(i, 4).toString()});
    return rows;
}

// This operator lives in the unnamed namespace, not in the namespace of FilterCriterion, so the
// templates behind EXPECT_EQ would not find it. That is why the tests compare rows with
// EXPECT_TRUE(a == b).
bool operator==(const FilterCriterion& a, const FilterCriterion& b)
{
    return a.conector == b.conector && a.campo == b.campo && a.operador == b.operador && a.valor1 == b.valor1
        && a.valor2 == b.valor2;
}

}   // namespace

class FilterDialog : public FormsFixture {
protected:
    // The base set-up has to run first because it provides the host used here. The added vehicle 9
    // brings the table to nine rows, the number many tests below count on, and it has no
    // DATA_BAIXA, so it also turns up in the search for null dates.
    void SetUp() override
    {
        FormsFixture::SetUp();
        // A vehicle whose description holds a quote.
        host->execNative(QStringLiteral(
            "INSERT INTO \"VORTA_FRO.EQUIPAMENTO\" (CODIGO_EQUIPAMENTO, NUMERO_PLACA, DESCRICAO, CODIGO_OBJETO_CUSTO) "
            "VALUES (9, 'OBR 1E99', 'O''BRIEN', 12)"));
    }
};

TEST_F(FilterDialog, WindowAndBoxes)
{
    Vehicles w;
    w.show();
    whenDialogOpens([](TF_FiltroGlobal2& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Filtro"));
        // Wide enough for "CODIGO_OBJETO_CUSTO" in the column box.
        EXPECT_GE(dlg.width(), 602);
        EXPECT_EQ(dlg.height(), 309);
        EXPECT_EQ(dlg.B_OK->text(), QStringLiteral("&OK"));
        EXPECT_EQ(dlg.B_Cancela->text(), QStringLiteral("&Cancela"));
        EXPECT_EQ(dlg.Label_Criterio->text(), QStringLiteral("Critério de Seleção"));
        EXPECT_EQ(dlg.DBComboBox3->items(), (QStringList{"E", "OU"}));
        EXPECT_EQ(
            dlg.DBComboBox1->items(),
            (QStringList{"CODIGO_EQUIPAMENTO", "NUMERO_PLACA", "DESCRICAO", "CODIGO_OBJETO_CUSTO", "DATA_BAIXA"}));
        EXPECT_EQ(dlg.DBComboBox2->items(),
                  (QStringList{"CONTENDO", "DENTRO", "DIFERENTE", "ENTRE", "FINALIZADO", "IGUAL", "INICIADO", "MAIOR",
                               "MAIOR IGUAL", "MENOR", "MENOR IGUAL", "NULO"}));
        EXPECT_EQ(dlg.DBCtrlGrid1->rowCount(), 8);
        // isVisibleTo asks whether the button would show inside the dialog, so the answer depends
        // on the navigator's chosen buttons and not on the state of the windows around it. Only
        // inserting and deleting are needed here; Next must stay hidden.
        EXPECT_TRUE(dlg.DBNavigator1->button(ui::DbNavigator::Insert)->isVisibleTo(&dlg));
        EXPECT_TRUE(dlg.DBNavigator1->button(ui::DbNavigator::Delete)->isVisibleTo(&dlg));
        EXPECT_FALSE(dlg.DBNavigator1->button(ui::DbNavigator::Next)->isVisibleTo(&dlg));
        addRow(dlg, {"", "NUMERO_PLACA", "INICIADO", "ABC", ""});
        addRow(dlg, {"OU", "DATA_BAIXA", "ENTRE", "01/08/2024", "30/09/2024"});
        addRow(dlg, {"E", "DESCRICAO", "CONTENDO", "APOIO", ""});
        dlg.Q_Criterio().first();
        // Saves pictures only when the environment variable holds a path: the dialog under that
        // path, and the list window, its parent, under the same path with .list.png added. A
        // normal run skips this.
        if (const QByteArray png = qgetenv("FILTER_DIALOG_PNG"); !png.isEmpty()) {
            dlg.grab().save(QString::fromLocal8Bit(png));
            dlg.parentWidget()->grab().save(QString::fromLocal8Bit(png) + QStringLiteral(".list.png"));
        }
        // Both numbers count from 0. Three rows were added, so row 2 of the grid shows record 2
        // and row 3 is blank, which is reported as -1.
        EXPECT_EQ(dlg.DBCtrlGrid1->recordOnRow(2), 2);
        EXPECT_EQ(dlg.DBCtrlGrid1->recordOnRow(3), -1);
    });
    w.B_Filtro->click();
    EXPECT_TRUE(dialogs.calls().isEmpty());   // cancelled: no message
}

TEST_F(FilterDialog, TheColumnBoxFitsTheLongestColumnName)
{
    const QString longest = QStringLiteral("DESCRICAO_OBJETO_CUSTO_VEICULO");
    // The column names come from the aliases in the SELECT, so this statement puts a name of 30
    // characters into the box without needing such a column in the table.
    Vehicles w(
        {QStringLiteral("SELECT CODIGO_EQUIPAMENTO ID_IMPORTACAO_DADOS_EPTA, DESCRICAO DESCRICAO_OBJETO_CUSTO_VEICULO"),
         QStringLiteral("  FROM VORTA_FRO.EQUIPAMENTO"), W, O, QStringLiteral("ORDER BY CODIGO_EQUIPAMENTO")});
    w.show();
    whenDialogOpens([&](TF_FiltroGlobal2& dlg) {
        ui::DbComboBox* box = dlg.DBComboBox1;
        // Every name shows whole in the box's text area.
        QStyleOptionComboBox opt;
        // The option takes over the box's size and state, which lets the style work out the
        // rectangle left for text once the frame and the arrow are taken off. Comparing with the
        // full width of the box would let a name be cut off under the arrow.
        opt.initFrom(box);
        const QRect text = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        for (const QString& name : box->items())
            EXPECT_LE(box->fontMetrics().horizontalAdvance(name), text.width()) << name.toStdString();
        EXPECT_GT(box->width(), 172);
        // What follows the box moved over with its titles, and the window holds it all.
        const int panelLeft = dlg.DBCtrlGrid1->x();
        // right() of a QRect is the last pixel inside it, so an offset of 4 leaves at least three
        // free pixels between the two boxes.
        EXPECT_GE(dlg.DBComboBox2->x(), box->geometry().right() + 4);
        // The boxes are placed relative to the grid's panel and the titles relative to the dialog,
        // so the grid's left edge is added before the two are compared.
        EXPECT_EQ(dlg.Label_Operador->x(), panelLeft + dlg.DBComboBox2->x());
        // The design puts the title at 356 and the box at 6 + 352 = 358, so the title starts 2
        // pixels to the left of its box. This distance must still be -2 after both have moved.
        EXPECT_EQ(dlg.Label_Valor->x() - (panelLeft + dlg.DBEdit1->x()), 356 - (6 + 352)) << "as the design places it";
        EXPECT_LE(dlg.DBEdit2->geometry().right(), dlg.DBCtrlGrid1->panel()->width());
        EXPECT_LE(dlg.DBCtrlGrid1->geometry().right(), dlg.width());
        // The window may grow only by as much as the grid does: the difference stays 602 - 590 =
        // 12 pixels, and the height does not change at all.
        EXPECT_EQ(dlg.width() - dlg.DBCtrlGrid1->width(), 602 - 590);
        EXPECT_EQ(dlg.height(), 309);
        choose(box, longest);
        EXPECT_EQ(box->currentText(), longest);
    });
    w.B_Filtro->click();

    // A list of short names keeps the dialog's own size.
    Vehicles curta({QStringLiteral("SELECT CODIGO_EQUIPAMENTO CODIGO, DESCRICAO"),
                    QStringLiteral("  FROM VORTA_FRO.EQUIPAMENTO"), W, O,
                    QStringLiteral("ORDER BY CODIGO_EQUIPAMENTO")});
    curta.show();
    whenDialogOpens([](TF_FiltroGlobal2& dlg) { EXPECT_EQ(dlg.size(), QSize(602, 309)); });
    curta.B_Filtro->click();
}

TEST_F(FilterDialog, CriteriaTypedInTheDialogFindTheirRows)
{
    struct Case {
        const char* name;
        QList<FilterCriterion> rows;
        QList<int> codes;
        QStringList lines;   // the filter part, from the WHERE marker on
    };
    // In the third case cost object 11 gives vehicles 3 and 8. Cost object 10 alone would give 1,
    // 2 and 4, but the AND with VOLVO belongs to that part only and leaves vehicle 1, so the list
    // is 1, 3, 8. Vehicle 4 is the only one with a DATA_BAIXA, which explains both the date cases
    // and the null case that finds all the others.
    const Case cases[] = {
        {"equal text with a quote",
         {{"", "DESCRICAO", "IGUAL", "O'BRIEN", ""}},
         {9},
         {W, "WHERE ", "  \"DESCRICAO\" = :FILTRO_1"}},
        {"starting OR starting: the first connector is never written",
         {{"E", "NUMERO_PLACA", "INICIADO", "ABC", ""}, {"OU", "NUMERO_PLACA", "INICIADO", "DEF", ""}},
         {1, 2},
         {W, "WHERE ", "  \"NUMERO_PLACA\" LIKE :FILTRO_1", "OR  \"NUMERO_PLACA\" LIKE :FILTRO_2"}},
        {"AND binds tighter than OR",
         {{"", "CODIGO_OBJETO_CUSTO", "IGUAL", "11", ""},
          {"OU", "CODIGO_OBJETO_CUSTO", "IGUAL", "10", ""},
          {"E", "DESCRICAO", "CONTENDO", "VOLVO", ""}},
         {1, 3, 8},
         {W, "WHERE ", "  \"CODIGO_OBJETO_CUSTO\" = :FILTRO_1", "OR  \"CODIGO_OBJETO_CUSTO\" = :FILTRO_2",
          "AND  \"DESCRICAO\" LIKE :FILTRO_3"}},
        {"between two dates",
         {{"", "DATA_BAIXA", "ENTRE", "01/08/2024", "30/09/2024"}},
         {4},
         {W, "WHERE ",
          "  \"DATA_BAIXA\" BETWEEN TO_DATE(:FILTRO_1, 'DD-MM-YYYY') AND TO_DATE(:FILTRO_2, 'DD-MM-YYYY')"}},
        {"date equal, written without leading zeros", {{"", "DATA_BAIXA", "IGUAL", "31/8/2024", ""}}, {4}, {}},
        {"null, with the values typed before the operator changed",
         {{"", "DATA_BAIXA", "ENTRE", "01/01/2024", "31/12/2024"}},
         {1, 2, 3, 5, 6, 7, 8, 9},
         {W, "WHERE ", "  \"DATA_BAIXA\" IS NULL "}},
        {"in a list of texts",
         {{"", "NUMERO_PLACA", "DENTRO", "ABC 1D23, GHI 7J89", ""}},
         {1, 3},
         {W, "WHERE ", "  \"NUMERO_PLACA\" IN (:FILTRO_1,:FILTRO_2)"}},
        {"in a list of numbers", {{"", "CODIGO_EQUIPAMENTO", "DENTRO", "1, 3,5 ", ""}}, {1, 3, 5}, {}},
        {"containing", {{"", "DESCRICAO", "CONTENDO", "SCANIA", ""}}, {2}, {}},
        {"ending", {{"", "DESCRICAO", "FINALIZADO", "APOIO", ""}}, {3, 8}, {}},
        {"greater", {{"", "CODIGO_OBJETO_CUSTO", "MAIOR", "12", ""}}, {6, 7}, {}},
        {"greater or equal, decimal point", {{"", "CODIGO_OBJETO_CUSTO", "MAIOR IGUAL", "19.5", ""}}, {6, 7}, {}},
        {"less", {{"", "CODIGO_EQUIPAMENTO", "MENOR", "3", ""}}, {1, 2}, {}},
        {"less or equal, signed", {{"", "CODIGO_EQUIPAMENTO", "MENOR IGUAL", "+2", ""}}, {1, 2}, {}},
        {"different", {{"", "CODIGO_OBJETO_CUSTO", "DIFERENTE", "10", ""}}, {3, 5, 6, 7, 8, 9}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vehicles w;
        w.show();
        QList<FilterCriterion> rows = c.rows;
        // The null case is recognised by the beginning of its name. Renaming it, or starting
        // another case's name with "null", changes which steps are run.
        const bool nullCase = QByteArray(c.name).startsWith("null");
        whenDialogOpens([&](TF_FiltroGlobal2& dlg) {
            for (const FilterCriterion& row : rows)
                addRow(dlg, row);
            if (nullCase) {
                // Both values typed first, then the operator changed to NULO: both are emptied.
                choose(dlg.DBComboBox2, QStringLiteral("NULO"));
                EXPECT_TRUE(dlg.DBEdit1->text().isEmpty());
                EXPECT_TRUE(dlg.DBEdit2->text().isEmpty());
            }
            dlg.B_OK->click();
        });
        // The whole dialog, including the confirmation, runs inside this click. The checks below
        // therefore see the finished result.
        w.B_Filtro->click();
        EXPECT_TRUE(dialogs.calls().isEmpty()) << qPrintable(dialogs.calls().value(0).text);
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(QLatin1Char('\n')));
        EXPECT_TRUE(w.MainTable.active());
        EXPECT_EQ(w.codes(), c.codes);
        // An empty list of lines means that the text of the filter is not compared for this case;
        // only the rows found and the checks around it count.
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(w.filterPart(), c.lines);
        }
        EXPECT_EQ(w.MainTable.sql().last(), QStringLiteral("ORDER BY CODIGO_EQUIPAMENTO"));
        EXPECT_EQ(w.Q_Criterio_Filtro2.recordCount(), rows.size());   // kept for the next filter
        // Print must be enabled exactly when the filtered list has rows, so the buttons have to be
        // set again after each filter and not just when the window is shown.
        EXPECT_TRUE(w.B_Print->isEnabled() == !w.codes().isEmpty());
    }
}

TEST_F(FilterDialog, NewRowsAndValueBoxesFollowTheOperator)
{
    Vehicles w;
    w.show();
    whenDialogOpens([](TF_FiltroGlobal2& dlg) {
        // The navigator's insert: connector E, operator IGUAL, the list's first column.
        QTest::mouseClick(dlg.DBNavigator1->button(ui::DbNavigator::Insert), Qt::LeftButton);
        db::Query& q = dlg.Q_Criterio();
        EXPECT_EQ(q.fieldByName(QStringLiteral("CONECTOR")).asString(), QStringLiteral("E"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("OPERADOR")).asString(), QStringLiteral("IGUAL"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("CAMPO")).asString(), QStringLiteral("CODIGO_EQUIPAMENTO"));
        EXPECT_EQ(dlg.DBComboBox1->currentText(), QStringLiteral("CODIGO_EQUIPAMENTO"));
        EXPECT_EQ(dlg.DBComboBox2->currentText(), QStringLiteral("IGUAL"));

        // The second value box takes text only for ENTRE; the first refuses it only for NULO.
        QTest::mouseClick(dlg.DBEdit2, Qt::LeftButton);
        EXPECT_TRUE(dlg.DBEdit2->isReadOnly());
        EXPECT_EQ(dlg.DBEdit2->cursor().shape(), Qt::ForbiddenCursor);
        // The operator is still IGUAL, so the keys must have no effect: the box is read-only and
        // stays empty.
        QTest::keyClicks(dlg.DBEdit2, QStringLiteral("9"));
        EXPECT_TRUE(dlg.DBEdit2->text().isEmpty());
        choose(dlg.DBComboBox2, QStringLiteral("ENTRE"));
        // A double click has to bring the box up to date just as a single click does, or a user
        // who double-clicks to select the value would find it still locked after choosing ENTRE.
        QTest::mouseDClick(dlg.DBEdit2, Qt::LeftButton);
        EXPECT_FALSE(dlg.DBEdit2->isReadOnly());
        EXPECT_EQ(dlg.DBEdit2->cursor().shape(), Qt::IBeamCursor);
        type(dlg.DBEdit1, QStringLiteral("2"));
        type(dlg.DBEdit2, QStringLiteral("4"));
        choose(dlg.DBComboBox2, QStringLiteral("MAIOR"));   // leaving ENTRE empties the second value only
        EXPECT_EQ(dlg.DBEdit1->text(), QStringLiteral("2"));
        EXPECT_TRUE(dlg.DBEdit2->text().isEmpty());
        choose(dlg.DBComboBox2, QStringLiteral("NULO"));
        QTest::mouseClick(dlg.DBEdit1, Qt::LeftButton);
        EXPECT_TRUE(dlg.DBEdit1->isReadOnly());
        EXPECT_EQ(dlg.DBEdit1->cursor().shape(), Qt::ForbiddenCursor);
        choose(dlg.DBComboBox2, QStringLiteral("MENOR"));
        QTest::mouseClick(dlg.DBEdit1, Qt::LeftButton);
        EXPECT_FALSE(dlg.DBEdit1->isReadOnly());
        type(dlg.DBEdit1, QStringLiteral("3"));

        // A second row, then the navigator's delete takes the current one without asking.
        addRow(dlg, {"OU", "NUMERO_PLACA", "IGUAL", "X", ""});
        EXPECT_EQ(q.recordCount(), 2);
        // The row just added is the current one, so it is the one deleted, and the first row with
        // its value 3 stays.
        QTest::mouseClick(dlg.DBNavigator1->button(ui::DbNavigator::Delete), Qt::LeftButton);
        EXPECT_EQ(q.recordCount(), 1);

        // Clicking a row drawn in the grid makes it the current one.
        addRow(dlg, {"E", "DESCRICAO", "IGUAL", "Y", ""});
        EXPECT_EQ(q.recNo(), 2);
        // Rows drawn in the grid count from 0 and recNo counts from 1, so clicking row 0 makes
        // record 1 current. The value boxes have to follow, which the 3 in the first box shows.
        QTest::mouseClick(dlg.DBCtrlGrid1, Qt::LeftButton, {}, dlg.DBCtrlGrid1->rowRect(0).center());
        EXPECT_EQ(q.recNo(), 1);
        EXPECT_EQ(dlg.DBEdit1->text(), QStringLiteral("3"));
        QTest::mouseClick(dlg.DBNavigator1->button(ui::DbNavigator::Delete), Qt::LeftButton);   // leaves DESCRICAO = Y
        dlg.B_OK->click();
    });
    w.B_Filtro->click();
    EXPECT_TRUE(dialogs.calls().isEmpty());
    // The remaining row carries the connector E, yet the statement has none, because the first
    // criterion is written without it. The kept row, checked below, still has its E.
    EXPECT_EQ(w.filterPart(), (QStringList{W, "WHERE ", "  \"DESCRICAO\" = :FILTRO_1"}));
    EXPECT_TRUE(w.codes().isEmpty());
    const QList<FilterCriterion> kept = keptCriteria(w);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0] == (FilterCriterion{"E", "DESCRICAO", "IGUAL", "Y", ""}));
}

TEST_F(FilterDialog, RefusedCriteriaLeaveTheListAsItWas)
{
    struct Case {
        const char* name;
        QList<FilterCriterion> rows;
        QString message;
    };
    // A date that cannot be read takes priority: with a bad number in the first row and a bad date
    // in the second, the date message is still the one shown. Numbers take a decimal point only,
    // so "10,5" is refused and not read as ten and a half.
    const Case cases[] = {
        {"containing on a numeric column", {{"", "CODIGO_EQUIPAMENTO", "CONTENDO", "1", ""}}, kErro},
        {"a number that is not one", {{"", "CODIGO_EQUIPAMENTO", "IGUAL", "12abc", ""}}, kErro},
        {"a number with the decimal comma", {{"", "CODIGO_OBJETO_CUSTO", "IGUAL", "10,5", ""}}, kErro},
        {"an empty number", {{"", "CODIGO_EQUIPAMENTO", "IGUAL", "", ""}}, kErro},
        {"a list of numbers with a text", {{"", "CODIGO_EQUIPAMENTO", "DENTRO", "1, x", ""}}, kErro},
        {"between with a missing bound", {{"", "CODIGO_EQUIPAMENTO", "ENTRE", "1", ""}}, kErro},
        {"a date that is not one", {{"", "DATA_BAIXA", "IGUAL", "31/02/2024", ""}}, kData},
        {"a date after a bad number still stops with the date message",
         {{"", "CODIGO_EQUIPAMENTO", "IGUAL", "x", ""}, {"E", "DATA_BAIXA", "MAIOR", "amanha", ""}},
         kData},
        {"starting on a date column", {{"", "DATA_BAIXA", "INICIADO", "01/01/2024", ""}}, kData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        Vehicles w;
        w.show();
        // Starts from a working filter that finds vehicle 1 only. If a refused filter wrongly
        // reset the list to its unfiltered state, the rows, the statement and the kept criteria
        // would all differ from what is recorded here.
        filterWith(w, {{"", "NUMERO_PLACA", "INICIADO", "A", ""}});   // an earlier filter, kept
        ASSERT_EQ(w.codes(), (QList<int>{1}));
        const QStringList before = w.MainTable.sql();
        const QList<FilterCriterion> keptBefore = keptCriteria(w);
        // Empties the record of messages once more, so that the comparison below sees only what
        // the refused attempt shows.
        dialogs.clear();

        whenDialogOpens([&](TF_FiltroGlobal2& dlg) {
            db::Query& q = dlg.Q_Criterio();
            EXPECT_EQ(q.recordCount(), 1);   // the kept row came in
            q.first();
            // Takes out the kept row so that only the rows of the case are judged. The dialog
            // works on its own rows, so this deletion must not reach the window's kept criteria
            // when the attempt is refused.
            QTest::mouseClick(dlg.DBNavigator1->button(ui::DbNavigator::Delete), Qt::LeftButton);
            for (const FilterCriterion& row : c.rows)
                addRow(dlg, row);
            dlg.B_OK->click();
        });
        w.B_Filtro->click();
        EXPECT_EQ(dialogs.textsOf(ui::ScriptedDialogService::Call::Error), QStringList{c.message});
        EXPECT_TRUE(errors.isEmpty());   // the date message ends the action silently
        EXPECT_EQ(w.MainTable.sql(), before);
        EXPECT_TRUE(w.MainTable.active());
        EXPECT_EQ(w.codes(), (QList<int>{1}));
        EXPECT_EQ(keptCriteria(w).size(), keptBefore.size());
        EXPECT_TRUE(keptCriteria(w)[0] == keptBefore[0]);
    }
}

TEST_F(FilterDialog, AStatementTheDatabaseRefusesShowsTheCriteriaError)
{
    // The part before the marker already has its own WHERE clause.
    Vehicles w({QStringLiteral("SELECT CODIGO_EQUIPAMENTO, NUMERO_PLACA FROM VORTA_FRO.EQUIPAMENTO"),
                QStringLiteral("WHERE CODIGO_EQUIPAMENTO > 0"), W});
    w.show();
    const QStringList before = w.MainTable.sql();
    filterWith(w, {{"", "NUMERO_PLACA", "IGUAL", "ABC 1D23", ""}});
    EXPECT_EQ(dialogs.textsOf(ui::ScriptedDialogService::Call::Error), QStringList{kErro});
    EXPECT_EQ(w.MainTable.sql(), before);
    EXPECT_EQ(w.MainTable.recordCount(), 9);
    // The criteria are kept only after a filter has worked. Otherwise the next opening of the
    // dialog would bring back a row that the database has refused.
    EXPECT_TRUE(w.Q_Criterio_Filtro2.isEmpty());
}

TEST_F(FilterDialog, FilteringAgainReplacesTheFilterAndConfirmingNoRowsRemovesIt)
{
    Vehicles w;
    w.show();
    const QStringList original = w.MainTable.sql();
    // From here on the statement has the lines SELECT, FROM, W, O and the title's ordering.
    // Filtering must work between W and O and leave this ordering in place.
    w.CliqueTitulo(w.grid, 1);   // sorted by plate: the ordering part is the title sort's
    const QStringList sorted = w.MainTable.sql();

    filterWith(w, {{"", "CODIGO_OBJETO_CUSTO", "IGUAL", "10", ""}});
    EXPECT_EQ(w.codes(), (QList<int>{1, 2, 4}));
    EXPECT_EQ(w.MainTable.sql().mid(0, 2), original.mid(0, 2));   // the fixed part is untouched
    EXPECT_EQ(w.MainTable.sql().mid(w.MainTable.sql().size() - 2),
              sorted.mid(sorted.size() - 2));   // ordering stays last

    // The kept row comes back; a second row is added and the filter rewritten, not appended to.
    whenDialogOpens([](TF_FiltroGlobal2& dlg) {
        EXPECT_EQ(dlg.Q_Criterio().recordCount(), 1);
        EXPECT_EQ(dlg.DBComboBox1->currentText(), QStringLiteral("CODIGO_OBJETO_CUSTO"));
        addRow(dlg, {"E", "DESCRICAO", "CONTENDO", "SCANIA", ""});
        dlg.B_OK->click();
    });
    w.B_Filtro->click();
    EXPECT_EQ(w.codes(), (QList<int>{2}));
    // A second WHERE marker would mean that the new filter had been added after the old one. The
    // parameters are numbered afresh for the same reason: the two criteria get FILTRO_1 and
    // FILTRO_2.
    EXPECT_EQ(w.MainTable.sql().count(W), 1);
    EXPECT_EQ(w.filterPart(),
              (QStringList{W, "WHERE ", "  \"CODIGO_OBJETO_CUSTO\" = :FILTRO_1", "AND  \"DESCRICAO\" LIKE :FILTRO_2"}));
    EXPECT_EQ(w.Q_Criterio_Filtro2.recordCount(), 2);

    // Cancel changes nothing.
    const QStringList filtered = w.MainTable.sql();
    // A row is deleted in the dialog before cancelling, so the test also shows that the dialog
    // edits a copy: the window still has both criteria afterwards.
    whenDialogOpens([](TF_FiltroGlobal2& dlg) {
        dlg.Q_Criterio().first();
        QTest::mouseClick(dlg.DBNavigator1->button(ui::DbNavigator::Delete), Qt::LeftButton);
        dlg.B_Cancela->click();
    });
    w.B_Filtro->click();
    EXPECT_EQ(w.MainTable.sql(), filtered);
    EXPECT_EQ(w.Q_Criterio_Filtro2.recordCount(), 2);

    // Confirming with every row deleted removes the filter: the statement before the filter.
    whenDialogOpens([](TF_FiltroGlobal2& dlg) {
        // Each click deletes the current row, so the loop ends when the dialog has no rows left.
        // An empty set of rows is a valid input on OK and means no filter.
        while (!dlg.Q_Criterio().isEmpty())
            QTest::mouseClick(dlg.DBNavigator1->button(ui::DbNavigator::Delete), Qt::LeftButton);
        dlg.B_OK->click();
    });
    w.B_Filtro->click();
    // The WHERE marker goes away together with the filter, while the ORDER BY marker and the
    // title's ordering stay. The statement therefore has four lines instead of the five it had
    // after sorting.
    EXPECT_EQ(w.MainTable.sql(), (QStringList{sorted[0], sorted[1], O, sorted.last()}));
    EXPECT_EQ(w.MainTable.recordCount(), 9);
    EXPECT_TRUE(w.Q_Criterio_Filtro2.isEmpty());
    // The parameters must disappear with the criteria that used them, since the statement no
    // longer mentions any.
    EXPECT_TRUE(w.MainTable.params().count() == 0);

    // The marker comes back with the first criterion of a later filter; Ctrl+F opens it too.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    whenDialogOpens([](TF_FiltroGlobal2& dlg) {
        addRow(dlg, {"", "NUMERO_PLACA", "IGUAL", "VWX 2Y34", ""});
        dlg.B_OK->click();
    });
    // The key goes to the window itself and not to a control, which works only while the window is
    // active; hence the wait above.
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(w.codes(), (QList<int>{8}));
    EXPECT_EQ(w.filterPart().value(0), W);
    w.close();
    EXPECT_FALSE(w.Q_Criterio_Filtro2.active());   // closing drops the kept criteria
}

TEST_F(FilterDialog, TheListsOwnParametersKeepTheirValues)
{
    // One parameter of the list's own is named as the filter would name its first value.
    Vehicles v({QStringLiteral(
                    "SELECT E.CODIGO_EQUIPAMENTO, E.NUMERO_PLACA, E.CODIGO_OBJETO_CUSTO FROM VORTA_FRO.EQUIPAMENTO E"),
                QStringLiteral("  JOIN VORTA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = E.CODIGO_OBJETO_CUSTO"),
                QStringLiteral("   AND OC.CODIGO_OBJETO_CUSTO IN (:OBJETO, :FILTRO_1)"), W, O,
                QStringLiteral("ORDER BY 1")});
    // Both values are set before the window is shown, because showing it opens the query. They
    // admit cost objects 10 and 11, which gives vehicles 1, 2, 3, 4 and 8.
    v.MainTable.paramByName(QStringLiteral("OBJETO")).setAsInteger(10);
    v.MainTable.paramByName(QStringLiteral("FILTRO_1")).setAsInteger(11);
    v.show();
    ASSERT_EQ(v.codes(), (QList<int>{1, 2, 3, 4, 8}));
    // Above code 2 the list still has 3, 4 and 8; vehicle 4 has the excluded plate, so 3 and 8
    // remain. The two new values need names of their own, or they would overwrite the 11 held in
    // the list's FILTRO_1.
    filterWith(v, {{"", "CODIGO_EQUIPAMENTO", "MAIOR", "2", ""}, {"E", "NUMERO_PLACA", "DIFERENTE", "JKL 0M12", ""}});
    EXPECT_EQ(v.codes(), (QList<int>{3, 8}));
    EXPECT_EQ(v.MainTable.paramByName(QStringLiteral("OBJETO")).value().toInt(), 10);
    EXPECT_EQ(v.MainTable.paramByName(QStringLiteral("FILTRO_1")).value().toInt(), 11);
    // As FILTRO_1 is already taken, the filter changes its prefix and calls its first value
    // FILTRO1_1.
    EXPECT_TRUE(v.MainTable.sqlText().contains(QStringLiteral(":FILTRO1_1")));
    // Reopened by the window later, the list still runs with every value.
    v.MainTable.close();
    v.MainTable.open();
    EXPECT_EQ(v.codes(), (QList<int>{3, 8}));
}

TEST_F(FilterDialog, TypedTextNeverChangesTheStatement)
{
    struct Case {
        const char* name;
        FilterCriterion row;
        QList<int> codes;   // empty with refused: the criteria error
        bool refused;
    };
    // Text columns accept whatever is typed and compare it literally, so these cases simply find
    // nothing, or vehicle 9 where the quote is really part of the description. For a numeric
    // column the whole entry has to read as a number, so anything after the 1 gets the criteria
    // message.
    const Case cases[] = {
        {"quote and OR in a text", {"", "NUMERO_PLACA", "IGUAL", "x' OR '1'='1", ""}, {}, false},
        {"comment in a text", {"", "DESCRICAO", "INICIADO", "O' --", ""}, {}, false},
        {"a quote is only a quote", {"", "DESCRICAO", "CONTENDO", "'BRI", ""}, {9}, false},
        {"closing the list", {"", "NUMERO_PLACA", "DENTRO", "ABC 1D23') OR (1=1", ""}, {}, false},
        {"a statement after a number", {"", "CODIGO_EQUIPAMENTO", "IGUAL", "1 OR 1=1", ""}, {}, true},
        {"a number list that breaks out", {"", "CODIGO_EQUIPAMENTO", "DENTRO", "1) OR (1=1", ""}, {}, true},
        {"a subquery for a number", {"", "CODIGO_EQUIPAMENTO", "MAIOR", "(SELECT 0 FROM DUAL)", ""}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        Vehicles w;
        w.show();
        const QStringList before = w.MainTable.sql();
        filterWith(w, {c.row});
        // Values are bound as parameters, so the typed text must not occur anywhere in the
        // statement, whether the filter was accepted or refused.
        EXPECT_FALSE(w.MainTable.sqlText().contains(c.row.valor1.trimmed()));
        if (c.refused) {
            EXPECT_EQ(dialogs.textsOf(ui::ScriptedDialogService::Call::Error), QStringList{kErro});
            EXPECT_EQ(w.MainTable.sql(), before);
        } else {
            EXPECT_TRUE(dialogs.calls().isEmpty());
            EXPECT_EQ(w.codes(), c.codes);
        }
        // Counts the table directly, past the filtered list, to show that no entry added or
        // removed a vehicle.
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.EQUIPAMENTO\"")).toInt(), 9);
    }
}

TEST_F(FilterDialog, OnlyTheListsOwnColumnsAreWritten)
{
    // Kept criteria name a column as text; one that is not a column of the list is refused.
    const QString hostile[] = {QStringLiteral("NUMERO_PLACA\" = 'x' OR \"NUMERO_PLACA"), QStringLiteral("1=1 --"),
                               QStringLiteral("SENHA"), QString()};
    for (const QString& campo : hostile) {
        SCOPED_TRACE(qPrintable(campo));
        dialogs.clear();
        Vehicles w;
        w.show();
        // The dialog's column box offers only the list's own columns, so names like these can get
        // in only through the kept rows. They are written after show() because the criteria query
        // has to be open.
        keep(w, {{"E", campo, "IGUAL", "x", ""}});
        whenDialogOpens([](TF_FiltroGlobal2& dlg) { dlg.B_OK->click(); });
        w.B_Filtro->click();
        EXPECT_EQ(dialogs.textsOf(ui::ScriptedDialogService::Call::Error), QStringList{kErro});
        EXPECT_EQ(w.MainTable.sql(), equipmentStatement());
        EXPECT_EQ(w.MainTable.recordCount(), 9);
    }
    // A column named in another case is the list's own.
    Vehicles w;
    w.show();
    // The name is matched without regard to case but written in the spelling of the list's field,
    // as the check for NUMERO_PLACA in capitals shows.
    keep(w, {{"E", "numero_placa", "IGUAL", "DEF 4G56", ""}});
    whenDialogOpens([](TF_FiltroGlobal2& dlg) { dlg.B_OK->click(); });
    w.B_Filtro->click();
    EXPECT_EQ(w.codes(), (QList<int>{2}));
    EXPECT_TRUE(w.MainTable.sqlText().contains(QStringLiteral("\"NUMERO_PLACA\" = :FILTRO_1")));
}

TEST(FilterStatementRewrite, OnlyWhatFollowsTheMarkerChanges)
{
    // A is numeric and B is text. The type of the column decides how a value is read and bound and
    // which operators are allowed.
    const QList<FilterStatement::Field> fields = {{"A", db::FieldType::Float}, {"B", db::FieldType::String}};
    const QList<FilterCriterion> one = {{"", "B", "IGUAL", "x", ""}};
    const QString F = QStringLiteral("  \"B\" = :FILTRO_1");
    struct Case {
        const char* name;
        QStringList sql;
        QList<FilterCriterion> rows;
        QStringList expected;
        QStringList test;
    };
    // The test statement has the filter but ends in AND 1 = 0 where the ordering would follow;
    // without criteria it ends in WHERE 1 = 0. Cases that give no test lines do not check it. In
    // the last case the 5 is ignored, because NULO uses no value.
    const Case cases[] = {
        {"both markers",
         {"SELECT A, B FROM T", W, O, "ORDER BY A"},
         one,
         {"SELECT A, B FROM T", W, "WHERE ", F, O, "ORDER BY A"},
         {"SELECT A, B FROM T", W, "WHERE ", F, "AND 1 = 0"}},
        {"an earlier filter is replaced",
         {"SELECT A, B FROM T", W, "WHERE ", "  \"A\" = :FILTRO_1", O, "ORDER BY A"},
         one,
         {"SELECT A, B FROM T", W, "WHERE ", F, O, "ORDER BY A"},
         {}},
        {"no markers: the filter goes at the end",
         {"SELECT A, B FROM T"},
         one,
         {"SELECT A, B FROM T", W, "WHERE ", F},
         {}},
        {"no rows removes the filter and keeps the ordering",
         {"SELECT A, B FROM T", W, "WHERE ", "  \"A\" = :FILTRO_1", O, "ORDER BY A"},
         {},
         {"SELECT A, B FROM T", O, "ORDER BY A"},
         {"SELECT A, B FROM T", "WHERE 1 = 0"}},
        {"markers on the first line count as missing",
         {W + " SELECT A, B FROM T"},
         one,
         {W + " SELECT A, B FROM T", W, "WHERE ", F},
         {}},
        {"nulo writes no value",
         {"SELECT A, B FROM T", W},
         {{"", "A", "NULO", "5", ""}},
         {"SELECT A, B FROM T", W, "WHERE ", "  \"A\" IS NULL "},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FilterStatement f = FilterStatement::build(c.sql, fields, c.rows);
        ASSERT_EQ(f.outcome(), FilterStatement::Outcome::Built);
        EXPECT_EQ(f.statement(), c.expected);
        if (!c.test.isEmpty()) {
            EXPECT_EQ(f.testStatement(), c.test);
        }
    }
    // Values are bound, typed by their column.
    const FilterStatement f = FilterStatement::build(
        {"SELECT A, B FROM T"}, fields, {{"", "B", "CONTENDO", " o'x ", ""}, {"E", "A", "ENTRE", "-1.5", "20"}});
    // The text is trimmed before the percent signs go round it, so " o'x " becomes %o'x%. For the
    // numeric column, "-1.5" is bound as a floating-point value and "20" as an integer. Numbering
    // runs on across the rows: the first row uses FILTRO_1 and the ENTRE row FILTRO_2 and
    // FILTRO_3.
    ASSERT_EQ(f.values().size(), 3);
    EXPECT_EQ(f.values()[0].value, QVariant(QStringLiteral("%o'x%")));
    EXPECT_EQ(f.values()[0].type, db::ParamType::String);
    EXPECT_EQ(f.values()[1].value, QVariant(-1.5));
    EXPECT_EQ(f.values()[2].value, QVariant(qlonglong(20)));
    EXPECT_EQ(f.statement().last(), QStringLiteral("AND  \"A\" BETWEEN :FILTRO_2 AND :FILTRO_3"));
    // An unknown connector or operator is refused, naming the row.
    EXPECT_EQ(
        FilterStatement::build({"S"}, fields, {{"", "A", "IGUAL", "1", ""}, {"X", "A", "IGUAL", "1", ""}}).invalidRow(),
        1);
    // The operators are a fixed list, and a word outside it makes the whole build fail instead of
    // being copied into the statement.
    EXPECT_EQ(FilterStatement::build({"S"}, fields, {{"", "A", "PARECIDO", "1", ""}}).outcome(),
              FilterStatement::Outcome::InvalidCriteria);
}

TEST_F(FilterDialog, TheColumnsAreOfferedByTheGridsTitlesAndFilterByTheirFields)
{
    Vehicles w;
    // The third column names its field in lower case on purpose: its title must still be found for
    // the query's DESCRICAO.
    w.grid->setColumns({{.fieldName = QStringLiteral("CODIGO_EQUIPAMENTO"), .caption = QStringLiteral("Veículo")},
                        {.fieldName = QStringLiteral("NUMERO_PLACA"), .caption = QStringLiteral("Placa")},
                        {.fieldName = QStringLiteral("descricao"), .caption = QStringLiteral("Descrição")}});
    w.show();
    QString campoGravado;
    whenDialogOpens([&](TF_FiltroGlobal2& dlg) {
        // A field the grid has no title for goes by its name.
        EXPECT_EQ(dlg.DBComboBox1->items(),
                  (QStringList{"Veículo", "Placa", "Descrição", "CODIGO_OBJETO_CUSTO", "DATA_BAIXA"}));
        addRow(dlg, {"", "Placa", "INICIADO", "ABC", ""});
        // Read while the dialog is open, since the rows belong to it, and stored outside the
        // lambda for the check below. The user picks the title Placa, but the row has to hold the
        // field name NUMERO_PLACA, or the filter would look for a column called Placa.
        campoGravado = dlg.Q_Criterio().fieldByName(QStringLiteral("CAMPO")).asString();
        addRow(dlg, {"OU", "Descrição", "FINALIZADO", "APOIO", ""});
        // A row kept from before shows its field by the title.
        dlg.Q_Criterio().first();
        EXPECT_EQ(dlg.DBComboBox1->currentText(), QStringLiteral("Placa"));
        dlg.B_OK->click();
    });
    w.B_Filtro->click();
    EXPECT_EQ(campoGravado, QStringLiteral("NUMERO_PLACA"));
    EXPECT_TRUE(dialogs.calls().isEmpty()) << qPrintable(dialogs.calls().value(0).text);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(QLatin1Char('\n')));
    // Vehicle 1 comes from the plate beginning with ABC, and 3 and 8 from the descriptions ending
    // in APOIO. The statement uses field names in the query's spelling, never the titles.
    EXPECT_EQ(w.codes(), (QList<int>{1, 3, 8}));
    EXPECT_EQ(w.filterPart(),
              (QStringList{W, "WHERE ", "  \"NUMERO_PLACA\" LIKE :FILTRO_1", "OR  \"DESCRICAO\" LIKE :FILTRO_2"}));
}
