// The grid widget over a real dataset, offscreen: Enter through the columns, typing through the
// dataset, masks, refused values, the custom drawing hook, titles and bands, column buttons, the
// style sheets and the current row in both directions.

#include "uifixture.h"

#include "platform/db/field.h"
#include "platform/db/regionalsettings.h"
#include "platform/ui/bandedheaderview.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/datagriddelegate.h"
#include "platform/ui/datagridmodel.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QLineEdit>
#include <QShortcut>
#include <QToolTip>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

using namespace vorta::ui;
using vorta::db::DataSetState;

namespace {

// The limits leave room for smoothed edges: a pixel of 200, 60, 60 counts as red, a pale one of
// 255, 120, 120 does not.
bool isRed(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
}

// Puts a grid over the fixture's dataset and drives it with real key and mouse events. The helpers
// send keys to whatever has the focus, so the same call reaches the grid or the editor open in a
// cell.
class GridTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        grid = new DataGrid(window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(grid);
        grid->setDataSource(&ds);
        showWindow();
        grid->setFocus();
    }
    // Runs the event loop once so that layout work put off by the new columns is done before
    // positions and widths are read.
    void useColumns(const QList<GridColumn>& columns)
    {
        grid->setColumns(columns);
        QApplication::processEvents();
    }
    // The focus widget is looked up again for every key: the first one goes to the grid and opens
    // an editor, and the rest must go to that editor.
    void type(const QString& keys)
    {
        for (QChar ch : keys)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    }
    void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // The line edit open on the current cell, or null when there is none. Tests use it both to
    // reach the typed text and to prove that a cell is closed.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex())); }
    // Counts the red pixels of one cell. The image has to be a grab of the viewport, since
    // visualRect gives the cell in the viewport's coordinates.
    int redPixels(const QImage& image, int row, int column) const
    {
        const QRect cell = grid->visualRect(grid->gridModel()->index(row, column));
        int n = 0;
        // A QRect's bottom and right still belong to it, so the loops include them.
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                n += isRed(image.pixel(x, y));
        return n;
    }
    DataGrid* grid = nullptr;
};

}   // namespace

TEST_F(GridTest, EnterMovesToTheNextShownColumnAndWrapsWithinTheRow)
{
    useColumns(
        {{.fieldName = "ID"}, {.fieldName = "NOME"}, {.fieldName = "VALOR", .visible = false}, {.fieldName = "DATA"}});
    q->setRecNo(2);
    struct Case {
        int from;
        int to;
    };
    // Column 2 is hidden, so Enter goes from 1 to 3, and from the last column back to 0 on the
    // same row. Row 1 of the view is record 2.
    const Case cases[] = {{0, 1}, {1, 3}, {3, 0}};
    for (const Case& c : cases) {
        grid->setFocusedColumn(c.from);
        QTest::keyClick(grid, Qt::Key_Return);
        EXPECT_EQ(grid->focusedColumn(), c.to) << "from " << c.from;
        EXPECT_EQ(grid->currentIndex().row(), 1);
    }
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(grid->focusedColumn(), 1) << "the keypad's Enter too";
    EXPECT_EQ(q->recNo(), 2);
    EXPECT_EQ(q->state(), DataSetState::Browse);
}

// Follows one row through its edit: the first key starts it, Enter writes the cell to the field
// and moves on, and moving to another row posts the record.
TEST_F(GridTest, TypingEditsThroughTheDataSetWhichPostsOnlyWhenTheRowChanges)
{
    useColumns({{.fieldName = "ID", .readOnly = true}, {.fieldName = "NOME"}, {.fieldName = "VALOR"}});
    q->setRecNo(2);
    grid->setFocusedColumn(1);
    // The first key replaces the cell's text: dois becomes xyz, not doisxyz.
    type(QStringLiteral("x"));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(q->state(), DataSetState::Edit) << "editing begins with the first key";
    type(QStringLiteral("yz"));
    press(Qt::Key_Return);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("xyz"));
    EXPECT_EQ(grid->focusedColumn(), 2);
    // The cell is written but the row is not: the record stays in editing while the focus goes on
    // to the next column.
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_FALSE(q->updatesPending());

    type(QStringLiteral("3,5"));
    press(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(field("VALOR").asFloat(), 3.5);
    // Enter on the last column wraps to the first, which can have the focus although it is
    // read-only.
    EXPECT_EQ(grid->focusedColumn(), 0);

    press(Qt::Key_Down);
    EXPECT_EQ(q->recNo(), 3);
    EXPECT_EQ(q->state(), DataSetState::Browse);
    // The record is posted, yet it still counts as a pending update of the dataset.
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(grid->gridModel()->text(1, 1), QStringLiteral("xyz"));

    grid->setFocusedColumn(0);
    type(QStringLiteral("9"));
    EXPECT_EQ(editor(), nullptr) << "a read-only column opens no editor";
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(GridTest, MaskedColumnsStoreTheMaskedUpperCaseTextAndRefuseAPartOfIt)
{
    int validations = 0;
    // In the masks, the leading sign raises letters to upper case, N takes a letter or a digit and
    // 9 a digit, and the part after the semicolon makes a space the blank. So abc1d23 is stored as
    // ABC 1D23, with the mask's own space.
    useColumns({{.fieldName = "NOME",
                 .editMask = QStringLiteral(">NNN 9N99; "),
                 .onValidate = [&](CellValidation&) { ++validations; }},
                {.fieldName = "VALOR",
                 .editMask = QStringLiteral("99-99; "),
                 .incompleteText = QStringLiteral("Código '%1' incompleto.")}});
    struct Case {
        int column;
        const char* typed;
        const char* stored;
        const char* error;
    };
    // The cases build on each other: a refused text leaves the value of the case before it, hence
    // XYZ 9K01 three times. An empty text is no partial value and goes through.
    const Case cases[] = {
        {0, "abc1d23", "ABC 1D23", nullptr},
        {0, "XyZ9k01", "XYZ 9K01", nullptr},
        {0, "zz", "XYZ 9K01", "O valor 'ZZ' está incompleto: preencha todas as posições do campo."},
        {0, "abc1d2", "XYZ 9K01", "O valor 'ABC 1D2' está incompleto: preencha todas as posições do campo."},
        {1, "12", "1,5", "Código '12-' incompleto."},
        {0, "", "", nullptr},
    };
    // The cell left by Enter or by Tab: both go through the same checks.
    for (Qt::Key leave : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(leave == Qt::Key_Tab ? "Tab" : "Enter");
        for (const Case& c : cases) {
            errors.clear();
            validations = 0;
            grid->setFocusedColumn(c.column);
            if (*c.typed) {
                type(QString::fromLatin1(c.typed));
            } else {   // the text erased
                // An empty text cannot be typed, so the editor is opened on the present value and
                // that value is deleted.
                press(Qt::Key_F2);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                press(Qt::Key_Delete);
            }
            press(leave);
            QApplication::processEvents();
            EXPECT_EQ(field(c.column == 0 ? "NOME" : "VALOR").asString(), QString::fromUtf8(c.stored)) << c.typed;
            if (c.error) {
                EXPECT_EQ(errors, QStringList{QString::fromUtf8(c.error)}) << c.typed;
                EXPECT_EQ(validations, 0) << c.typed << ": a partial value never reaches the column's validation";
                ASSERT_NE(editor(), nullptr) << c.typed;
                // Gives up the refused text, so the next case does not start inside this editor.
                press(Qt::Key_Escape);
            } else {
                EXPECT_TRUE(errors.isEmpty()) << c.typed << ": " << errors.join(QLatin1Char('\n')).toStdString();
                // Just the first column has a validation; one that accepts the value runs once for
                // it.
                EXPECT_EQ(validations, c.column == 0 ? 1 : 0) << c.typed;
                EXPECT_EQ(grid->focusedColumn(), 1 - c.column) << c.typed << ": on to the next column";
            }
        }
    }
}

TEST_F(GridTest, EscapeGivesUpTheRowBeingInsertedOrEditedWithoutItsChecks)
{
    int validations = 0;
    int posts = 0;
    useColumns({{.fieldName = "NOME", .onValidate = [&](CellValidation&) { ++validations; }}, {.fieldName = "VALOR"}});
    // Counts and refuses any post, so an Escape that posted the row instead of dropping it would
    // show in both posts and errors.
    q->beforePost = [&](vorta::db::Query&) {
        ++posts;
        throw std::runtime_error("obrigatório informar o valor");
    };
    // A window whose own Escape closes it: it must not take the key from a pending row.
    int closings = 0;
    // Qt offers a key to shortcuts before the focus widget gets it as a key press, so the grid has
    // to claim Escape while a row is pending.
    auto* sair = new QShortcut(QKeySequence(Qt::Key_Escape), window.get());
    QObject::connect(sair, &QShortcut::activated, [&] { ++closings; });

    struct Case {
        const char* name;
        bool insert;   // a new row (as an "Incluir" button makes) or the second row changed
        bool commit;   // the typed name left with Enter, else its editor still open
    };
    // With the value committed, one Escape drops the row. With the editor open it takes two: the
    // first closes the editor and leaves the row pending, the second drops it.
    const Case cases[] = {
        {"new row, value committed", true, true},
        {"new row, editor open", true, false},
        {"row changed, value committed", false, true},
        {"row changed, editor open", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        validations = posts = closings = 0;
        // Back to the second record, so the cases do not depend on where the last one ended.
        q->setRecNo(2);
        if (c.insert)
            q->insert();
        QApplication::processEvents();
        grid->setFocusedColumn(0);
        type(QStringLiteral("novo"));
        if (c.commit) {
            press(Qt::Key_Return);
            // The validation belongs to leaving the cell with Enter; giving up the cell or the row
            // adds no further run.
            EXPECT_EQ(validations, 1);
        } else {
            ASSERT_NE(editor(), nullptr);
            press(Qt::Key_Escape);   // the first gives up the cell only
            EXPECT_EQ(editor(), nullptr);
            EXPECT_EQ(q->state(), c.insert ? DataSetState::Insert : DataSetState::Edit);
        }
        press(Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(q->state(), DataSetState::Browse);
        // Three rows and dois on the second: an inserted row is gone, a changed one has its old
        // text.
        EXPECT_EQ(grid->gridModel()->rowCount(), 3);
        EXPECT_EQ(grid->gridModel()->text(1, 0), QStringLiteral("dois"));
        EXPECT_FALSE(q->updatesPending());
        EXPECT_EQ(posts, 0) << "the row given up is not checked";
        EXPECT_EQ(validations, c.commit ? 1 : 0);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(closings, 0) << "the window's Escape waited";
    }
    // With nothing pending, Escape is the window's again.
    press(Qt::Key_Escape);
    EXPECT_EQ(closings, 1);
}

// A refusal keeps three things as they were: the field's value, the focused column and the current
// record. The editor comes back with the refused text, whichever way the cell was left.
TEST_F(GridTest, ARefusedValueIsShownAndTheEditorOpensAgainOnTheTypedText)
{
    useColumns({{.fieldName = "NOME",
                 .onValidate =
                     [](CellValidation& v) {
                         // With a message the refusal is reported through errors; without one, as
                         // below, the editor opens again in silence.
                         if (v.text == QLatin1String("ruim"))
                             v.reject(QStringLiteral("Nome inválido"));
                         else if (v.text == QLatin1String("mudo"))
                             v.reject();
                     }},
                {.fieldName = "VALOR"}});
    struct Case {
        const char* typed;
        QStringList errors;
    };
    const Case cases[] = {{"ruim", {"Nome inválido"}}, {"mudo", {}}};
    for (const Case& c : cases) {
        errors.clear();
        grid->setFocusedColumn(0);
        type(QString::fromLatin1(c.typed));
        press(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(errors, c.errors) << c.typed;
        ASSERT_NE(editor(), nullptr) << c.typed;
        EXPECT_EQ(editor()->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(grid->focusedColumn(), 0) << "the cell keeps the focus";
        EXPECT_EQ(field("NOME").asString(), QStringLiteral("um"));
        // Typing put the record into editing, and a refused cell does not take that back.
        EXPECT_EQ(q->state(), DataSetState::Edit);
        press(Qt::Key_Escape);
    }
    // Leaving for another row with a refused value: the record stays, the editor opens again.
    errors.clear();
    grid->setFocusedColumn(0);
    type(QStringLiteral("ruim"));
    // The click asks for another record, which would post this one, so the cell has to be checked
    // before the move.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->gridModel()->index(2, 1)).center());
    QApplication::processEvents();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Nome inválido")});
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_FALSE(q->updatesPending()) << "the record was not posted on the way";
    EXPECT_EQ(grid->currentIndex(), grid->gridModel()->index(0, 0));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), QStringLiteral("ruim"));
    // The editor holds the refused text; selecting it lets the next keys replace it.
    editor()->selectAll();

    // Corrected, the value goes through.
    type(QStringLiteral("bom"));
    press(Qt::Key_Return);
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("bom"));
    EXPECT_EQ(grid->focusedColumn(), 1);
}

// The dialog takes the focus from the editor, and losing the focus is itself a way of leaving a
// cell. The test makes sure that this does not check and report the same text a second time.
TEST_F(GridTest, ARefusalShownInAWindowOfItsOwnIsValidatedAndShownOnce)
{
    int validations = 0;
    useColumns({{.fieldName = "NOME",
                 .onValidate =
                     [&](CellValidation& v) {
                         ++validations;
                         if (v.text == QLatin1String("ruim"))
                             v.reject(QStringLiteral("Nome inválido"));
                     }},
                {.fieldName = "VALOR"}});
    // As the error window does: a modal window of its own takes the focus from the editor and runs
    // its own event loop while the message is read.
    int nested = 0;
    EventGuard::setExceptionHandler([&](QObject*, std::exception_ptr, const QString& message) {
        errors << message;
        ++nested;
        QDialog box(window.get());
        box.setModal(true);
        // Queued before exec() starts, so it runs inside the dialog's own loop and closes it;
        // without it exec() would not return. The reference to box stays good because exec() holds
        // this scope open.
        QMetaObject::invokeMethod(
            &box,
            [&box] {
                box.activateWindow();
                QApplication::processEvents();
                box.accept();
            },
            Qt::QueuedConnection);
        box.exec();
        window->activateWindow();   // as the window manager gives the activation back
        --nested;
    });
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"Enter", [&] { press(Qt::Key_Return); }},
        {"Tab", [&] { press(Qt::Key_Tab); }},
        {"a click on another row",
         [&] {
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                               grid->visualRect(grid->gridModel()->index(2, 1)).center());
         }},
    };
    for (const Case& c : cases) {
        errors.clear();
        validations = 0;
        grid->setFocusedColumn(0);
        type(QStringLiteral("ruim"));
        c.leave();
        QApplication::processEvents();
        // A second pass, for work that the first one has queued.
        QApplication::processEvents();
        EXPECT_EQ(validations, 1) << c.name;
        EXPECT_EQ(errors, QStringList{QStringLiteral("Nome inválido")}) << c.name;
        // Back at zero: no dialog is still open when the checks run.
        EXPECT_EQ(nested, 0) << c.name;
        ASSERT_NE(editor(), nullptr) << c.name << ": the editor opens again on the typed text";
        EXPECT_EQ(editor()->text(), QStringLiteral("ruim")) << c.name;
        EXPECT_EQ(field("NOME").asString(), QStringLiteral("um")) << c.name;
        // The click on the third row must not have moved the record either.
        EXPECT_EQ(q->recNo(), 1) << c.name;
        press(Qt::Key_Escape);
        QApplication::processEvents();
    }
    // Corrected after a refusal, the value goes through once.
    errors.clear();
    validations = 0;
    grid->setFocusedColumn(0);
    type(QStringLiteral("ruim"));
    press(Qt::Key_Return);
    QApplication::processEvents();
    // The dialog has taken the activation, and an inactive window has no focus widget, so the next
    // keys have to wait until it is active again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_NE(editor(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), editor());
    editor()->selectAll();
    type(QStringLiteral("bom"));
    press(Qt::Key_Return);
    QApplication::processEvents();
    // One run for the refused text and one for the corrected one.
    EXPECT_EQ(validations, 2);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("bom"));
}

// The handler stores another value than the typed one and posts. If the grid then wrote its own
// text, it would start a new edit and put novo over NOVO!.
TEST_F(GridTest, AValidationThatStoresTheRecordItselfIsNotWrittenAgain)
{
    useColumns({{.fieldName = "NOME",
                 .onValidate =
                     [this](CellValidation& v) {
                         field("NOME").setAsString(v.text.toUpper() + QStringLiteral("!"));
                         q->post();
                     }},
                {.fieldName = "VALOR"}});
    errors.clear();
    grid->setFocusedColumn(0);
    type(QStringLiteral("novo"));
    press(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("NOVO!")) << "as the handler stored it";
    EXPECT_EQ(grid->focusedColumn(), 1);
}

// The given widths 50, 150 and 100 are shares of a sum of 300; the hidden column takes no part. A
// view of 600 would give 100, 300 and 200.
TEST_F(GridTest, AutoWidthColumnsShareTheViewInProportion)
{
    useColumns({{.fieldName = "ID", .width = 50},
                {.fieldName = "NOME", .width = 150},
                {.fieldName = "VALOR", .visible = false, .width = 80},
                {.fieldName = "DATA", .width = 100}});
    grid->setColumnAutoWidth(true);
    for (int width : {900, 400}) {
        window->resize(width, 300);
        QApplication::processEvents();
        const int view = grid->viewport()->width();
        // The shown columns fill the view to the pixel, so whole-pixel rounding has to end up in
        // one of them; the tolerances below allow for it.
        EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(3), view) << width;
        EXPECT_NEAR(grid->columnWidth(1), 3 * grid->columnWidth(0), 3) << width;
        EXPECT_NEAR(grid->columnWidth(3), 2 * grid->columnWidth(0), 3) << width;
    }
    // Narrower than the columns' own widths: they keep them and the view scrolls.
    window->resize(200, 300);
    QApplication::processEvents();
    // The view is now narrower than 300, and the columns are not squeezed below their given
    // widths.
    EXPECT_EQ(QList<int>({grid->columnWidth(0), grid->columnWidth(1), grid->columnWidth(3)}),
              QList<int>({50, 150, 100}));
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);
    window->resize(900, 300);
    QApplication::processEvents();
    grid->setColumnAutoWidth(false);
    EXPECT_EQ(grid->columnWidth(1), 150) << "back to the given widths";
}

// Columns of numbers and dates widen beyond their given width until the values fit, while a text
// column keeps its width, may be cut, and then offers the whole text as a tooltip.
TEST_F(GridTest, NumbersAndDatesAreNeverCutAndACutTextShowsWholeAsItsTooltip)
{
    q->setRecNo(1);
    q->edit();
    field("NOME").setAsString(QStringLiteral("um nome bem mais longo que a sua coluna"));
    field("VALOR").setAsFloat(1234567.25);
    // An invalid time with a valid date stands for midnight.
    field("DATA").setValue(QDateTime(QDate(2026, 1, 8), QTime()));
    q->post();
    // Given widths far too narrow for any of them, with short titles.
    useColumns({{.fieldName = "ID", .caption = "#", .width = 30},
                {.fieldName = "NOME", .caption = "N", .width = 40},
                {.fieldName = "VALOR", .caption = "V", .width = 12},
                {.fieldName = "DATA", .caption = "D", .width = 12}});
    DataGridModel* m = grid->gridModel();
    // Asks for the tooltip as a resting mouse would, by sending the help event to the viewport,
    // and gives an empty text when none appears. The old tip is hidden first so that it cannot be
    // taken for the new one.
    auto tooltipAt = [&](int row, int column) {
        QToolTip::hideText();
        QTest::qWait(400);   // a shown tip goes after a moment
        const QRect cell = grid->visualRect(m->index(row, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    for (const char* fieldName : {"VALOR", "DATA"}) {
        const int column = grid->columnOf(QString::fromLatin1(fieldName));
        // 12 pixels were given and would not hold these values, so the column must have grown.
        EXPECT_FALSE(grid->isCut(m->index(0, column))) << fieldName << ": " << m->shownText(0, column).toStdString();
        EXPECT_TRUE(tooltipAt(0, column).isEmpty()) << fieldName;
    }
    EXPECT_TRUE(grid->isCut(m->index(0, 1)));
    EXPECT_EQ(tooltipAt(0, 1), QStringLiteral("um nome bem mais longo que a sua coluna"));
    EXPECT_FALSE(grid->isCut(m->index(1, 1))) << "dois";
    EXPECT_TRUE(tooltipAt(1, 1).isEmpty());

    // A longer date or number written later widens its column too.
    const int before = grid->columnWidth(2);
    q->setRecNo(2);
    q->edit();
    field("VALOR").setAsFloat(98765432109.5);
    q->post();
    QApplication::processEvents();
    EXPECT_GT(grid->columnWidth(2), before);
    EXPECT_FALSE(grid->isCut(m->index(1, 2)));
}

// The hook is called for a cell before it is drawn, and can read the row's other fields and change
// its colours. The test paints into an image and looks at the pixels.
TEST_F(GridTest, TheCustomDrawingHookColoursWholeLinesFromTheRowsValues)
{
    useColumns({{.fieldName = "NOME", .width = 120}, {.fieldName = "VALOR", .width = 120}});
    QList<QVariant> ids;
    grid->setOnCustomDrawCell([&](CustomDrawCell& cell) {
        // ID has no column here: the hook reaches the record's fields by name, shown or not.
        ids << cell.value(QStringLiteral("ID"));
        // The selected row is left alone, so its cells keep the highlight colour checked further
        // down.
        if (cell.selected)
            return;
        if (cell.displayText(QStringLiteral("VALOR")).isEmpty())   // the third row
            cell.textColor = QColor(255, 0, 0);
        if (cell.row == 1)
            cell.background = QColor(0, 200, 0);
    });
    const QImage image = grid->viewport()->grab().toImage();
    EXPECT_TRUE(ids.contains(QVariant(3.0)));
    for (int column : {0, 1}) {
        EXPECT_EQ(redPixels(image, 0, column), 0) << column;
        EXPECT_EQ(redPixels(image, 1, column), 0) << column;
    }
    EXPECT_GT(redPixels(image, 2, 0), 0) << "red text on the line whose VALOR is empty";
    const QRect second = grid->visualRect(grid->gridModel()->index(1, 1));
    // Sampled just inside the right edge, to read the cell's background.
    EXPECT_EQ(QColor(image.pixel(second.right() - 2, second.center().y())), QColor(0, 200, 0));
    const QRect first = grid->visualRect(grid->gridModel()->index(0, 1));
    EXPECT_EQ(QColor(image.pixel(first.right() - 2, first.center().y())), QColor(10, 36, 106)) << "the selected row";

    // A failing hook is reported once, after the paint, and the cells are drawn anyway.
    grid->setOnCustomDrawCell([](CustomDrawCell&) { throw std::runtime_error("pintura"); });
    // The hook throws for the cells of three rows, yet one message comes out, and not before the
    // event loop runs: a report in the middle of painting could open a window.
    grid->viewport()->grab();
    EXPECT_TRUE(errors.isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(errors, QStringList{QStringLiteral("pintura")});
}

// The band number of a column is its position in the list of bands, and neighbours with the same
// number share one rectangle.
TEST_F(GridTest, TitleClicksNameTheColumnAndBandsSpanTheirColumns)
{
    grid->setBands({QStringLiteral("Arquivo"), QStringLiteral("Registros")});
    useColumns({{.fieldName = "ID", .band = 0, .width = 60},
                {.fieldName = "NOME", .band = 0, .width = 80},
                {.fieldName = "VALOR", .band = 1, .width = 70}});
    BandedHeaderView* header = grid->bandedHeader();
    ASSERT_GT(header->bandRowHeight(), 0);
    EXPECT_EQ(header->height(), header->sizeHint().height());
    // Asked by column: 60 and 80 make the first band 140 wide, and the second starts there with
    // the 70 of its single column.
    EXPECT_EQ(header->bandRect(1), QRect(0, 0, 140, header->bandRowHeight()));
    EXPECT_EQ(header->bandRect(2), QRect(140, 0, 70, header->bandRowHeight()));

    QSignalSpy titles(grid, &DataGrid::titleClicked);
    // Just below the band row, inside the titles.
    const int titleY = header->bandRowHeight() + 4;
    // x = 150 falls in column 2, which runs from 140 to 210, and x = 70 in column 1, from 60 to
    // 140. The click on the band must add no signal.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(150, titleY));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(70, titleY));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(150, 3));   // on a band
    ASSERT_EQ(titles.count(), 2);
    EXPECT_EQ(titles.at(0).at(0).toInt(), 2);
    EXPECT_EQ(titles.at(1).at(0).toInt(), 1);

    const QImage image = header->grab().toImage();
    // The band and title rows have different colours, so one pixel from each tells whether both
    // are drawn in their place.
    EXPECT_EQ(QColor(image.pixel(100, 4)), QColor(212, 208, 200)) << "band row";
    EXPECT_EQ(QColor(image.pixel(100, header->height() - 4)), QColor(222, 222, 188)) << "title row";
}

TEST_F(GridTest, TheHorizontalBarsThumbIsWhereTheShownColumnsAre)
{
    // Columns of very different widths, wider together than the view: the thumb's place and size on its
    // track are the shown part's place and size among the columns, with bands or without.
    for (const QStringList& bands :
         {QStringList{QStringLiteral("Arquivo"), QStringLiteral("Registros")}, QStringList{}}) {
        SCOPED_TRACE(bands.isEmpty() ? "without bands" : "with bands");
        grid->setBands(bands);
        // The widths add up to the 820 used below. One column far wider than the rest shows
        // whether the bar counts pixels: counted by columns, the 700 wide one would move the thumb
        // no further than a 40 wide one.
        useColumns({{.fieldName = "ID", .band = 0, .width = 40},
                    {.fieldName = "NOME", .band = 0, .width = 700},
                    {.fieldName = "VALOR", .band = 1, .width = 40},
                    {.fieldName = "DATA", .band = 1, .width = 40}});
        QScrollBar* bar = grid->horizontalScrollBar();
        const int total = 820;
        const int view = grid->viewport()->width();
        // Unless the columns are wider than the view there is nothing to scroll, and the fractions
        // below would mean nothing.
        ASSERT_LT(view, total);
        // Asks the style for the thumb's rectangle. The option is filled by hand because the bar's
        // own function for that is protected.
        auto thumb = [bar] {
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Horizontal;
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.sliderValue = bar->value();
            option.pageStep = bar->pageStep();
            option.singleStep = bar->singleStep();
            return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        };
        auto groove = [bar] {
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Horizontal;
            return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        };
        // Where the thumb sits on its track, and the part of the columns that shows, as fractions.
        auto conferir = [&](const char* quando) {
            QApplication::processEvents();
            // The first column's position turns negative by the pixels scrolled: at -80, 80 of 820
            // are out of view and the thumb should start at about 0.098 of its track. The
            // tolerances cover rounding to whole pixels.
            const int shownFrom = -grid->columnViewportPosition(0);
            const double track = groove().width();
            EXPECT_NEAR((thumb().left() - groove().left()) / track, shownFrom / double(total), 0.03) << quando;
            EXPECT_NEAR(thumb().width() / track, double(view) / total, 0.05) << quando;
        };

        bar->setValue(bar->minimum());
        conferir("at the start");
        EXPECT_EQ(grid->columnViewportPosition(0), 0);
        EXPECT_EQ(grid->columnAt(0), 0) << "the first column shows";

        // Dragging the thumb to the right brings later columns, and back to the left the first again.
        const QPoint from = thumb().center();
        // The drag is sent as a press, small moves and a release, which is what the bar gets from
        // a real mouse.
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        for (int dx = 10; dx <= 120; dx += 10)
            QTest::mouseMove(bar, from + QPoint(dx, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(120, 0));
        conferir("dragged right");
        EXPECT_GT(bar->value(), bar->minimum());
        EXPECT_LT(grid->columnViewportPosition(0), 0) << "the view moved right";
        // The right side is where the thumb's left edge was before the drag.
        EXPECT_GT(thumb().left(), from.x() - thumb().width() / 2) << "and the thumb with it";

        bar->setValue(bar->maximum());
        conferir("at the end");
        // The last pixel of the view belongs to the last column, so the far end can be reached.
        EXPECT_EQ(grid->columnAt(view - 1), 3) << "the last column shows";
        const QPoint back = thumb().center();
        QTest::mousePress(bar, Qt::LeftButton, {}, back);
        // A long way back, enough to bring the bar to its start, where it stops.
        for (int dx = 10; dx <= 400; dx += 10)
            QTest::mouseMove(bar, back - QPoint(dx, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, back - QPoint(400, 0));
        conferir("dragged back to the left");
        EXPECT_EQ(grid->columnViewportPosition(0), 0);
    }
}

TEST_F(GridTest, AColumnButtonMakesItsRowCurrentAndNamesTheColumn)
{
    useColumns(
        {{.fieldName = "ID", .width = 60}, {.fieldName = "NOME", .readOnly = true, .width = 120, .button = true}});
    QSignalSpy clicks(grid, &DataGrid::buttonClicked);
    const QRect cell = grid->visualRect(grid->gridModel()->index(2, 1));
    // A click in the cell but off the button gives no signal; it just moves the record to the
    // third row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(5, 5));   // beside the glyph
    EXPECT_EQ(clicks.count(), 0);
    // The same function that places the button within a cell is used here to aim at it, so the
    // test does not depend on the button's size.
    const QRect glyph = DataGridDelegate::buttonRect(grid->visualRect(grid->gridModel()->index(1, 1)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, glyph.center());
    // The signal carries the column. The row is found through the dataset, which the click has
    // already moved to record 2.
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.first().at(0).toInt(), 1);
    EXPECT_EQ(q->recNo(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

TEST_F(GridTest, StyleSheetsOfTheConsole)
{
    // Both names lead to the same look, so one list of expected colours serves for the two.
    for (const char* name : {"Default", "Default2"}) {
        const GridStyle* style = GridStyle::find(QString::fromLatin1(name));
        ASSERT_NE(style, nullptr) << name;
        EXPECT_EQ(style->caption, QStringLiteral("Windows Standard"));
        ASSERT_TRUE(grid->setGridStyle(QString::fromLatin1(name)));
        const QPalette p = grid->palette();
        struct Role {
            QPalette::ColorGroup group;
            QPalette::ColorRole role;
            QColor expected;
        };
        // The highlight is checked for the inactive group too: the selected row has to keep its
        // colour when the window loses the activation.
        const Role roles[] = {
            {QPalette::Active, QPalette::Base, Qt::white},
            {QPalette::Active, QPalette::AlternateBase, QColor(241, 240, 237)},
            {QPalette::Active, QPalette::Text, Qt::black},
            {QPalette::Active, QPalette::Highlight, QColor(10, 36, 106)},
            {QPalette::Active, QPalette::HighlightedText, Qt::white},
            {QPalette::Inactive, QPalette::Highlight, QColor(10, 36, 106)},
            {QPalette::Inactive, QPalette::HighlightedText, Qt::white},
        };
        for (const Role& r : roles)
            EXPECT_EQ(p.color(r.group, r.role), r.expected) << name << " role " << r.role << " group " << r.group;
        EXPECT_TRUE(grid->alternatingRowColors());
        EXPECT_EQ(grid->font().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(grid->font().pixelSize(), 13);
        EXPECT_EQ(grid->bandedHeader()->titleColor(), QColor(222, 222, 188));
        EXPECT_EQ(grid->bandedHeader()->bandColor(), QColor(212, 208, 200));
        EXPECT_EQ(style->footer, QColor(212, 208, 200));
        EXPECT_EQ(style->indicator, QColor(212, 208, 200));
    }
    // An unknown name is refused and the style set before it stays.
    EXPECT_FALSE(grid->setGridStyle(QStringLiteral("Default3")));
    EXPECT_EQ(grid->gridStyle().name, QStringLiteral("Default2"));
}

// The dataset counts records from 1 and the view counts rows from 0, so the two agree when the row
// is recNo less one. The test moves either side and checks the other.
TEST_F(GridTest, TheViewAndTheDataSetShareTheCurrentRow)
{
    useColumns({{.fieldName = "NOME", .width = 100}});
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->gridModel()->index(2, 0)).center());
    EXPECT_EQ(q->recNo(), 3);
    q->first();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    q->append();
    // The appended record comes after the three present ones, on row 3, before it is posted.
    EXPECT_EQ(grid->currentIndex().row(), 3);
    q->cancel();
    EXPECT_EQ(grid->currentIndex().row(), q->recNo() - 1);

    // A double click names its cell and opens no editor.
    QSignalSpy doubleClicks(grid, &QAbstractItemView::doubleClicked);
    const QPoint second = grid->visualRect(grid->gridModel()->index(1, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second);
    ASSERT_EQ(doubleClicks.count(), 1);
    EXPECT_EQ(doubleClicks.first().at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(q->recNo(), 2);
    // The column can be edited, so a closed cell here means that the double click itself opens
    // nothing.
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);
    EXPECT_EQ(q->state(), DataSetState::Browse);

    // A post the dataset refuses keeps the record, and the view comes back to it.
    q->first();
    q->edit();
    field("NOME").setAsString(QStringLiteral("pendente"));
    // Makes the post fail that a change of row brings about.
    q->beforePost = [](vorta::db::Query&) { throw std::runtime_error("gravação recusada"); };
    // The view moves first and the dataset refuses to follow, so the view has to return to row 0
    // with the edit still open.
    grid->setCurrentIndex(grid->gridModel()->index(2, 0));
    QApplication::processEvents();
    EXPECT_EQ(errors, QStringList{QStringLiteral("gravação recusada")});
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST(GridFooter, SummaryPicturesFormatTheCount)
{
    // This test has no fixture, so it sets the separators itself: a point between thousands and a
    // comma before decimals.
    vorta::db::RegionalSettings::instance().useBrazilian();
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // A comma in the picture asks for grouping, so 1234 gives 1.234 with ,0 but 1234 with 0 alone.
    // Text around the digits is copied, and a picture without digit places comes out as it is.
    const Case cases[] = {
        {"Total:,0", 0, "Total:0"},
        {"Total:,0", 1234, "Total:1.234"},
        {"Total:,0", 1234567, "Total:1.234.567"},
        {"0", 1234, "1234"},
        {"#,##0.00 itens", 1234.5, "1.234,50 itens"},
        {"sem dígitos", 5, "sem dígitos"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataGrid::formatSummary(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text)) << c.format;
}

// A summary is tied to a field name and shows under its column. Without a value it counts the
// rows; with one it shows that value.
TEST_F(GridTest, TheFooterCountsTheRowsOrShowsAGivenValueUnderItsColumn)
{
    useColumns({{.fieldName = "ID", .width = 60}, {.fieldName = "NOME", .width = 100}});
    EXPECT_FALSE(grid->hasFooter());
    // The name is given in small letters and still finds the column ID.
    grid->setFooterSummaries({{QStringLiteral("id"), QStringLiteral("Total:,0")}});
    QApplication::processEvents();
    const int rows = q->recordCount();
    EXPECT_EQ(grid->footerText(0), QStringLiteral("Total:%1").arg(rows));
    EXPECT_EQ(grid->footerText(1), QString());
    QWidget* footer = grid->footerBar();
    // The bar is a widget of its own, which the window places in its layout; asking again gives
    // the same one.
    window->layout()->addWidget(footer);
    footer->show();
    QApplication::processEvents();
    EXPECT_EQ(footer, grid->footerBar());
    EXPECT_GE(footer->geometry().top(), grid->geometry().bottom());
    footer->grab().save(QStringLiteral("/tmp/footer.png"));
    q->append();
    field("NOME").setAsString(QStringLiteral("novo"));
    // A row still being inserted is counted, and leaves the count again when it is cancelled.
    EXPECT_EQ(grid->footerText(0), QStringLiteral("Total:%1").arg(rows + 1));
    q->cancel();
    EXPECT_EQ(grid->footerText(0), QStringLiteral("Total:%1").arg(rows));
    // A value the window worked out (a total) stands instead of the count, where the window puts it.
    grid->setFooterSummaries({{QStringLiteral("id"), QStringLiteral("Total:,0")},
                              {QStringLiteral("NOME"), QStringLiteral(",0.00"), 1234.5, Qt::AlignRight}});
    EXPECT_EQ(grid->footerText(0), QStringLiteral("Total:%1").arg(rows));
    EXPECT_EQ(grid->footerText(1), QStringLiteral("1.234,50"));
    // Left is what a summary gets when no alignment is given.
    EXPECT_EQ(grid->footerAlignment(0), Qt::AlignLeft);
    EXPECT_EQ(grid->footerAlignment(1), Qt::AlignRight);
    // An empty list takes the footer away, and its texts with it.
    grid->setFooterSummaries({});
    EXPECT_FALSE(grid->hasFooter());
    EXPECT_EQ(grid->footerText(0), QString());
}

TEST_F(GridTest, AMemoColumnShowsEveryLineFillsTheViewAndOpensReadOnly)
{
    // Written past the dataset to get the three kinds of line break into the table; the dataset is
    // reopened to read them.
    conn->execNative(QStringLiteral("UPDATE \"T.ITEM\" SET NOME = ?1 WHERE ID = 2"),
                     {QStringLiteral("primeira\rsegunda")});
    conn->execNative(QStringLiteral("UPDATE \"T.ITEM\" SET NOME = ?1 WHERE ID = 3"), {QStringLiteral("a\r\nb\nc")});
    q->close();
    q->open();
    useColumns(
        {{.fieldName = "ID", .width = 50}, {.fieldName = "VALOR", .width = 80}, {.fieldName = "NOME", .memo = true}});
    DataGridModel* model = grid->gridModel();
    // The height of a row with one line, against which the taller rows are measured.
    const int single = grid->verticalHeader()->defaultSectionSize();
    const int lineSpacing = grid->fontMetrics().lineSpacing();
    struct Case {
        const char* name;
        int row;
        QString shown;
        int lines;
    };
    // The different line breaks all come out as a single newline, so CR LF counts as one break and
    // the third row has 3 lines, not 4.
    const Case cases[] = {
        {"one line", 0, QStringLiteral("um"), 1},
        {"carriage return", 1, QStringLiteral("primeira\nsegunda"), 2},
        {"CR LF and LF", 2, QStringLiteral("a\nb\nc"), 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model->data(model->index(c.row, 2)).toString(), c.shown) << c.name;
        EXPECT_EQ(model->memoLines(c.row), c.lines) << c.name;
        // The whole text from any cell of the row.
        for (int column : {0, 1, 2})
            EXPECT_EQ(model->data(model->index(c.row, column), Qt::ToolTipRole).toString(), c.shown)
                << c.name << column;
        if (c.lines == 1)
            EXPECT_EQ(grid->rowHeight(c.row), single) << c.name;
        else
            EXPECT_GE(grid->rowHeight(c.row), c.lines * lineSpacing) << c.name;
        // A memo cell takes no editor in place; its text is read in the box tested below.
        EXPECT_FALSE(model->flags(model->index(c.row, 2)) & Qt::ItemIsEditable) << c.name;
    }
    EXPECT_GT(grid->rowHeight(2), grid->rowHeight(1));

    // A changed text lays its row out again.
    q->first();
    q->edit();
    field("NOME").setAsString(QStringLiteral("x\ry"));
    // The row grows with the field, before the record is posted, and cancel brings it back.
    EXPECT_GE(grid->rowHeight(0), 2 * lineSpacing);
    q->cancel();
    EXPECT_EQ(grid->rowHeight(0), single);

    // The memo takes what the other columns leave, also after the view or a column changes width; a
    // view too narrow for its text keeps the text's width.
    for (int width : {640, 900}) {
        window->resize(width, 300);
        QApplication::processEvents();
        // 130 is the sum of the other two columns, 50 and 80.
        EXPECT_EQ(grid->columnWidth(2), grid->viewport()->width() - 130) << width;
    }
    grid->setColumnWidth(0, 150);
    // The first column is now 150, so with the 80 beside it 230 is taken.
    EXPECT_EQ(grid->columnWidth(2), grid->viewport()->width() - 230);
    // Wider than the view, so nothing is left over and the memo falls back to the width of its
    // text; widening the column further to 2500 changes nothing more.
    grid->setColumnWidth(0, 2000);
    const int natural = grid->columnWidth(2);
    EXPECT_GE(natural, grid->fontMetrics().horizontalAdvance(QStringLiteral("primeira")));
    EXPECT_LT(natural, 300);
    grid->setColumnWidth(0, 2500);
    EXPECT_EQ(grid->columnWidth(2), natural);
    grid->setColumnWidth(0, 50);

    // A double-click on a cell that is not edited opens the row's text read-only under it.
    grid->setReadOnly(true);
    // The click lands on the ID column: the box belongs to the row and not to the memo cell.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(2, 0)).center());
    auto* popup = grid->findChild<QDialog*>(QStringLiteral("MemoPopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    auto* memo = popup->findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb\nc"));
    EXPECT_TRUE(memo->isReadOnly());
    // Three blocks prove that the text was split into real lines.
    EXPECT_EQ(memo->document()->blockCount(), 3);
    EXPECT_EQ(model->currentRow(), 2);
    // The box is a window with screen coordinates, so the cell's bottom edge is mapped to the
    // screen before the two are compared.
    EXPECT_GE(popup->geometry().top(),
              grid->viewport()->mapToGlobal(grid->visualRect(model->index(2, 0)).bottomLeft()).y());
    QTest::keyClick(memo, Qt::Key_Escape);
    QApplication::processEvents();
    // The box may be deleted on closing or just hidden. The search comes first, so the pointer is
    // used just when a box of that name still exists.
    EXPECT_TRUE(grid->findChildren<QDialog*>(QStringLiteral("MemoPopup")).isEmpty() || !popup->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Two memo columns (messages and warnings): each shows its own lines, the row is as tall as the taller,
// its tooltip and read-only box give both, and the last one takes the width the others leave.
TEST_F(GridTest, TwoMemoColumnsShowTheirOwnLinesAndTheRowGivesBoth)
{
    // arg() puts a carriage return at both marks, giving record 1 three lines in ALERTA; the other
    // records get null there.
    q->close();
    q->setSql(
        {QStringLiteral("SELECT ID, NOME, VALOR, CASE WHEN ID = 1 THEN 'p%1q%1r' END ALERTA FROM T.ITEM ORDER BY ID")
             .arg(QChar(13))});
    q->open();
    useColumns({{.fieldName = "ID", .width = 50},
                {.fieldName = "VALOR", .width = 80},
                {.fieldName = "NOME", .memo = true},
                {.fieldName = "ALERTA", .memo = true}});
    DataGridModel* model = grid->gridModel();
    struct Case {
        const char* name;
        int row;
        QString nome, alerta, both;
        int lines;
    };
    // The joined text of the first row has four lines, but the row needs 3, since the columns
    // stand side by side and the taller one counts.
    const Case cases[] = {
        {"both", 0, QStringLiteral("um"), QStringLiteral("p\nq\nr"), QStringLiteral("um\np\nq\nr"), 3},
        {"the first only", 1, QStringLiteral("dois"), QString(), QStringLiteral("dois"), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model->data(model->index(c.row, 2)).toString(), c.nome) << c.name;
        EXPECT_EQ(model->data(model->index(c.row, 3)).toString(), c.alerta) << c.name;
        EXPECT_EQ(model->data(model->index(c.row, 0), Qt::ToolTipRole).toString(), c.both) << c.name;
        EXPECT_EQ(model->memoText(c.row), c.both) << c.name;
        EXPECT_EQ(model->memoLines(c.row), c.lines) << c.name;
    }
    EXPECT_GE(grid->rowHeight(0), 3 * grid->fontMetrics().lineSpacing());
    // Of two memo columns the last is the one that stretches; the first gets what its text needs.
    EXPECT_EQ(model->memoColumn(), 3);
    window->resize(900, 300);
    QApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(3),
              grid->viewport()->width() - grid->columnWidth(0) - grid->columnWidth(1) - grid->columnWidth(2));
    EXPECT_LT(grid->columnWidth(2), grid->columnWidth(3));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The given width of 20 is too small for the texts read, so the column is measured from its
// contents, again at each change of the field.
TEST_F(GridTest, AColumnFittingItsContentsWidensAsItsTextGrows)
{
    useColumns({{.fieldName = "ID", .width = 40},
                {.fieldName = "NOME", .width = 20, .fitContents = true},
                {.fieldName = "VALOR", .width = 60}});
    const QString longo = QStringLiteral("uma descrição bem mais longa que a coluna");
    // The width after loading, with room for the longest name plus 6 pixels; it is the value to
    // return to after the cancel.
    const int lido = grid->columnWidth(1);
    EXPECT_GE(lido, grid->fontMetrics().horizontalAdvance(QStringLiteral("dois")) + 6);
    EXPECT_EQ(grid->columnWidth(2), 60) << "a given width alone stays";
    q->first();
    q->edit();
    field("NOME").setAsString(longo);
    EXPECT_GE(grid->columnWidth(1), grid->fontMetrics().horizontalAdvance(longo) + 6);
    q->cancel();
    // The column also narrows again once the long text is gone.
    EXPECT_EQ(grid->columnWidth(1), lido);
}
