// Data-aware controls over a real dataset: what they show, the first change putting the dataset
// into editing, leaving writing the value and running the exit handler once, taking the handler away
// and giving it back, refused values, read-only controls and fields, dates, labels and lookup lists.

#include "uifixture.h"

#include "platform/db/databaseerror.h"

#include "platform/db/field.h"
#include "platform/ui/dbcombobox.h"
#include "platform/ui/dbctrlgrid.h"
#include "platform/ui/dbdateedit.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/dblookupcombobox.h"
#include "platform/ui/dbmemo.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/dbtext.h"

#include <QApplication>

#include <functional>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vorta::ui;
using vorta::db::DataSetState;

namespace {

// Puts an edit bound to NOME beside a plain line edit that serves as the place the focus leaves
// to. The exit handler records its sender and the field's value at that moment, so a test can tell
// both how often it ran and whether the write came before it.
class DataAwareTest : public UiFixture {
protected:
    // The base set-up comes first, since the layout needs the window and the binding needs the
    // dataset it provides.
    void SetUp() override
    {
        UiFixture::SetUp();
        layout = new QVBoxLayout(window.get());
        edit = add(new DbEdit);
        edit->dataLink().bind(&ds, QStringLiteral("NOME"));
        edit->dataLink().setOnExit([this](QObject* sender) {
            exits << sender;
            exitSaw << field("NOME").asString();
        });
        other = add(new QLineEdit);
        showWindow();
    }
    // The layout gives the widget to the window, which then owns it. A widget added once the
    // window is on screen stays hidden until shown, and a hidden one cannot take the focus, hence
    // the show().
    template <typename W> W* add(W* w)
    {
        layout->addWidget(w);
        w->show();
        return w;
    }
    // Focus given from code does not select the text as Tab would, so the keys are added behind
    // what is shown: x on um gives umx.
    void typeInto(QWidget* w, const QString& text)
    {
        w->setFocus();
        QTest::keyClicks(w, text);
    }
    QVBoxLayout* layout = nullptr;
    DbEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    QList<QObject*> exits;
    QStringList exitSaw;
};

}   // namespace

// The steps share one dataset and run in order, each starting where the last one ended: cancelling
// gives tres because the step before the change had moved to the last record.
TEST_F(DataAwareTest, AnEditShowsTheFieldOfTheCurrentRecord)
{
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* text;
    };
    const Step steps[] = {
        {"opened", [] {}, "um"},
        {"next", [&] { q->next(); }, "dois"},
        {"last", [&] { q->last(); }, "tres"},
        {"changed by code",
         [&] {
             // The change is made inside an edit, which gives the next step something to cancel.
             q->edit();
             field("NOME").setAsString("outro");
         },
         "outro"},
        {"cancelled", [&] { q->cancel(); }, "tres"},
        {"closed", [&] { q->close(); }, ""},
        {"reopened", [&] { q->open(); }, "um"},
        {"another field", [&] { edit->dataLink().setDataField(QStringLiteral("VALOR")); }, "1,5"},
        {"a field the dataset lacks", [&] { edit->dataLink().setDataField(QStringLiteral("NADA")); }, ""},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(edit->text(), QString::fromUtf8(s.text)) << s.name;
    }
    // Moving, closing and binding to another field change the text, but none of them counts as
    // leaving the edit.
    EXPECT_TRUE(exits.isEmpty());
}

TEST_F(DataAwareTest, LeavingWritesTheValueAndRunsTheExitHandlerOnceEachTime)
{
    typeInto(edit, QStringLiteral("x"));
    EXPECT_EQ(q->state(), DataSetState::Edit) << "the first key puts the dataset into editing";
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("um")) << "nothing written while typing";
    QTest::keyClicks(edit, QStringLiteral("yz"));
    // The focus change is handled within this call, so the field can be checked next without
    // running the event loop.
    other->setFocus();
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("umxyz"));
    EXPECT_EQ(exits, QList<QObject*>{edit});
    EXPECT_EQ(exitSaw, QStringList{QStringLiteral("umxyz")}) << "the handler sees the field already written";
    EXPECT_FALSE(q->updatesPending()) << "the edit does not post";

    // Entering and leaving with nothing typed: the count goes from 1 to 2.
    edit->setFocus();
    other->setFocus();
    EXPECT_EQ(exits.size(), 2) << "every exit runs the handler, also without a change";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DataAwareTest, APostWritesWhatIsTypedButNotYetLeft)
{
    // A post from a shortcut or a button that takes no focus: the typed text still reaches the field.
    typeInto(edit, QStringLiteral("!"));
    // The focus is still in the edit, so the text can reach the field only because the post itself
    // asks for it.
    q->post();
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("um!"));
    EXPECT_TRUE(q->updatesPending());
    EXPECT_TRUE(exits.isEmpty()) << "the exit handler runs only when the edit is left";

    // A value the field refuses stops the post and keeps the record in editing.
    edit->dataLink().setDataField(QStringLiteral("VALOR"));
    // The edit shows 1,5 and the key makes it 1,5x, which is no number.
    typeInto(edit, QStringLiteral("x"));
    EXPECT_THROW(q->post(), vorta::db::DatabaseError);
    EXPECT_EQ(q->state(), DataSetState::Edit);
}

TEST_F(DataAwareTest, TakingTheExitHandlerAwayLetsAWindowRunItExactlyOnce)
{
    typeInto(edit, QStringLiteral("abc"));
    // What the detail window does before saving: the value reaches the field without the handler,
    // which the window then runs once itself.
    QWidget* active = QApplication::focusWidget();
    FieldLink* link = FieldLink::of(active);
    ASSERT_EQ(link, &edit->dataLink());
    // Taking the handler hands it to the caller and leaves the link without one until setOnExit
    // puts it back.
    FieldLink::ExitHandler handler = link->takeOnExit();
    ASSERT_TRUE(handler);
    // Losing the focus is an exit like any other: the text is written, and with the handler taken
    // nothing else runs.
    active->clearFocus();
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("umabc"));
    EXPECT_TRUE(exits.isEmpty());
    // Run by hand while the value is already in the field. Giving the focus back afterwards adds
    // no run, since entering is no exit, so the count stays at 1.
    handler(active);
    link->setOnExit(handler);
    active->setFocus();
    EXPECT_EQ(exits.size(), 1);

    other->setFocus();
    EXPECT_EQ(exits.size(), 2) << "the handler is back";
    // A widget that is not data-aware has no link, so callers that start from the focus widget
    // must expect null.
    EXPECT_EQ(FieldLink::of(other), nullptr);
}

TEST_F(DataAwareTest, AValueTheFieldRefusesKeepsTheFocusAndSkipsTheExitHandler)
{
    edit->dataLink().setDataField(QStringLiteral("VALOR"));
    typeInto(edit, QStringLiteral("x"));
    other->setFocus();
    // Lets whatever the refusal has queued run before the focus and the messages are looked at.
    QApplication::processEvents();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("1,5x"))) << errors.first().toStdString();
    EXPECT_EQ(errorSenders.first(), edit);
    EXPECT_TRUE(exits.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), QStringLiteral("1,5x")) << "the typed text stays to be corrected";
    // The field keeps its old number while the edit shows the refused text: the two differ until
    // the text is corrected.
    EXPECT_DOUBLE_EQ(field("VALOR").asFloat(), 1.5);
}

TEST_F(DataAwareTest, ReadOnlyControlsAndFieldsLeaveTheDataSetBrowsing)
{
    struct Case {
        const char* name;
        bool controlReadOnly;
        bool fieldReadOnly;
    };
    const Case cases[] = {{"read-only edit", true, false}, {"read-only field", false, true}};
    for (const Case& c : cases) {
        // Both flags are set in both passes, so the edit made read-only by the first case is
        // writable again when the field is tested.
        edit->setReadOnly(c.controlReadOnly);
        field("NOME").setReadOnly(c.fieldReadOnly);
        typeInto(edit, QStringLiteral("x"));
        EXPECT_EQ(q->state(), DataSetState::Browse) << c.name;
        EXPECT_EQ(edit->text(), QStringLiteral("um")) << c.name;
        other->setFocus();
        EXPECT_EQ(field("NOME").asString(), QStringLiteral("um")) << c.name;
    }
    EXPECT_TRUE(errors.isEmpty());
}

// Typed text that is not yet written gives way just to a change of its own field. With zz typed
// behind um, a new VALOR leaves umzz standing, while a new NOME or a cancel replaces it.
TEST_F(DataAwareTest, TypedTextGivesWayToACancelOrToTheFieldChangedByCode)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* text;
    };
    const Case cases[] = {
        {"another field changed", [&] { field("VALOR").setAsString("9"); }, "umzz"},
        {"this field changed by code", [&] { field("NOME").setAsString("codigo"); }, "codigo"},
        {"record cancelled", [&] { q->cancel(); }, "um"},
    };
    for (const Case& c : cases) {
        // Starts from the field's text, with the caret behind it, so the typed zz lands at the
        // end.
        edit->setText(field("NOME").asString());
        typeInto(edit, QStringLiteral("zz"));
        // The cases write to fields directly, which relies on the first key having opened the
        // edit.
        ASSERT_EQ(q->state(), DataSetState::Edit) << c.name;
        c.act();
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.text)) << c.name;
        // Undoes what the case changed, so the next one starts from um again.
        q->cancel();
    }
}

// Without a record there is nothing to edit, so the key starts an insert. The new record's empty
// value must not wipe the letter that started it: the edit still shows novo, not ovo.
TEST_F(DataAwareTest, AnEmptyDataSetTakesTheFirstKeyAsANewRecord)
{
    // A condition that is never true gives an open dataset with the usual columns and no rows.
    q->setSql({QStringLiteral("SELECT ID, NOME, VALOR, DATA FROM T.ITEM WHERE 1 = 0")});
    q->open();
    typeInto(edit, QStringLiteral("novo"));
    EXPECT_EQ(q->state(), DataSetState::Insert);
    EXPECT_EQ(edit->text(), QStringLiteral("novo"));
    other->setFocus();
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("novo"));
}

TEST_F(DataAwareTest, AMemoWritesItsLinesOnLeaving)
{
    auto* memo = add(new DbMemo);
    memo->dataLink().bind(&ds, QStringLiteral("NOME"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("um"));
    q->next();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("dois"));
    // The memo's text has just been replaced from code; taking that for typing would put the
    // dataset into editing at each move.
    EXPECT_EQ(q->state(), DataSetState::Browse) << "showing a value is no change";
    memo->setFocus();
    // Puts the caret behind the text, so the key gives dois! and not a mark somewhere else in it.
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral("!"));
    EXPECT_EQ(q->state(), DataSetState::Edit);
    other->setFocus();
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("dois!"));
}

TEST_F(DataAwareTest, BoxesBoundToNoDataSetKeepWhatTheyAreGiven)
{
    // Filter boxes of a window (a period, a text) are the same controls without a data set.
    auto* date = add(new DbDateEdit);
    date->setValue(QDate(2026, 12, 15));
    EXPECT_EQ(date->value(), QDate(2026, 12, 15));
    EXPECT_EQ(date->text(), QStringLiteral("15/12/2026"));
    auto* unbound = add(new DbEdit);
    unbound->setFocus();
    QTest::keyClicks(unbound, QStringLiteral("ABC"));
    other->setFocus();
    EXPECT_EQ(unbound->text(), QStringLiteral("ABC"));
    // The unbound boxes were filled and left without touching the dataset of the window.
    EXPECT_EQ(q->state(), DataSetState::Browse);
}

TEST_F(DataAwareTest, ADateBoxShowsNullAsEmptyAndWritesTheChosenDate)
{
    auto* date = add(new DbDateEdit);
    date->dataLink().bind(&ds, QStringLiteral("DATA"));
    EXPECT_FALSE(date->value().isValid());
    // Trimmed because a box showing blanks counts as empty here.
    EXPECT_EQ(date->text().trimmed(), QString());
    EXPECT_EQ(date->displayFormat(), QStringLiteral("dd/MM/yyyy"));
    date->setFocus();
    // On a bound box a date set from code counts as a choice by the user: it starts the edit and
    // is written on leaving, as midnight of that day.
    date->setValue(QDate(2026, 12, 13));
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(date->text(), QStringLiteral("13/12/2026"));
    other->setFocus();
    EXPECT_EQ(field("DATA").asDateTime(), QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
    // The next record has no date, so the box must empty and, on the way back, show the stored
    // date again.
    q->next();
    EXPECT_FALSE(date->value().isValid());
    q->prior();
    EXPECT_EQ(date->value(), QDate(2026, 12, 13));
    struct Case {
        const char* picture;
        char separator;
        const char* qt;
    };
    // Maps a date picture to Qt's form: the month becomes a capital M, since Qt reads a small m as
    // minutes, and the slash is replaced by the given separator. So yyyy/m/d with a dash gives
    // yyyy-M-d.
    const Case cases[] = {
        {"dd/mm/yyyy", '/', "dd/MM/yyyy"}, {"dd/mm/yyyy", '.', "dd.MM.yyyy"}, {"yyyy/m/d", '-', "yyyy-M-d"}};
    for (const Case& c : cases)
        EXPECT_EQ(DbDateEdit::displayFormatOf(QString::fromLatin1(c.picture), QLatin1Char(c.separator)),
                  QString::fromLatin1(c.qt));

    if (testdb::onPostgres())
        GTEST_SKIP() << "only the embedded engine can hold a text in a date column (a timestamp column refuses it)";
    // Written past the dataset, which would not take such a text for a date; the reopening below
    // reads it in.
    conn->execNative(QStringLiteral("UPDATE \"T.ITEM\" SET DATA = 'amanhã' WHERE ID = 2"));
    q->close();
    q->open();
    EXPECT_NO_THROW(q->setRecNo(2));
    EXPECT_FALSE(date->value().isValid()) << "a stored text that is no date shows as nothing";
}

// Each case starts from 15/12/2026, places the caret or selection, types key by key, and checks
// the value twice: before Tab, then after it.
TEST_F(DataAwareTest, ADateIsTypedWholeIntoTheBoxAndTabLeavesItAtOnce)
{
    auto* date = add(new DbDateEdit);
    auto* after = add(new QLineEdit);
    const QDate shown(2026, 12, 15);
    auto selectAll = [&] { QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier); };
    auto home = [&] { QTest::keyClick(date, Qt::Key_Home); };
    struct Case {
        const char* name;
        std::function<void()> start;
        const char* typed;
        // The value while the focus is still in the box: an unfinished or impossible date leaves
        // the old one in place.
        QDate typedDate;
        // What remains after Tab, in both the value and the text.
        QDate left;
    };
    // Separators may be left out or be other ones: 31122025 and 02.01.2027 are both read. With
    // 01/1 or 31/02/2026 the date shown before comes back.
    const Case cases[] = {
        {"all selected", selectAll, "01/12/2026", QDate(2026, 12, 1), QDate(2026, 12, 1)},
        {"from the start", home, "01/12/2026", QDate(2026, 12, 1), QDate(2026, 12, 1)},
        {"the digits alone", selectAll, "31122025", QDate(2025, 12, 31), QDate(2025, 12, 31)},
        {"another separator", home, "02.01.2027", QDate(2027, 1, 2), QDate(2027, 1, 2)},
        {"the empty box", [&] { date->setValue(QDate()); }, "05/01/2027", QDate(2027, 1, 5), QDate(2027, 1, 5)},
        {"a part of a date is dropped", selectAll, "01/1", shown, shown},
        {"a day that does not exist", selectAll, "31/02/2026", shown, shown},
        {"a key taken back", home, "01/12/3\b2027", QDate(2027, 12, 1), QDate(2027, 12, 1)},
    };
    for (const Case& c : cases) {
        date->setValue(shown);
        date->setFocus();
        c.start();
        for (QChar key : QString::fromLatin1(c.typed)) {
            // A backspace in the typed text stands for the key, which has to be sent by its key
            // code.
            if (key == QLatin1Char('\b'))
                QTest::keyClick(date, Qt::Key_Backspace);
            else
                QTest::keyClick(date, key.toLatin1());
        }
        EXPECT_EQ(date->value(), c.typedDate) << c.name << ": " << date->text().toStdString();
        QTest::keyClick(date, Qt::Key_Tab);
        // The focus must go to the next widget, not from the day to the month within the box.
        EXPECT_EQ(QApplication::focusWidget(), after) << c.name << ": one Tab leaves the box";
        EXPECT_EQ(date->value(), c.left) << c.name;
        EXPECT_EQ(date->text(), c.left.toString(QStringLiteral("dd/MM/yyyy"))) << c.name;
    }

    // Escape gives back the date shown; Shift+Tab leaves at once too; the calendar stays.
    date->setValue(shown);
    date->setFocus();
    selectAll();
    QTest::keyClicks(date, QStringLiteral("01/1"));
    QTest::keyClick(date, Qt::Key_Escape);
    EXPECT_EQ(date->text(), QStringLiteral("15/12/2026"));
    QTest::keyClick(date, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), date);
    EXPECT_EQ(date->value(), shown);
    EXPECT_TRUE(date->calendarPopup());
}

TEST_F(DataAwareTest, ALabelFollowsTheRecordInNavyBold)
{
    auto* label = add(new DbText);
    label->dataLink().bind(&ds, QStringLiteral("VALOR"));
    label->setNavyBold(true);
    EXPECT_EQ(label->text(), QStringLiteral("1,5"));
    q->next();
    EXPECT_EQ(label->text(), QStringLiteral("2"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_TRUE(label->font().bold());
    label->setNavyBold(false);
    EXPECT_FALSE(label->font().bold());
    // Turning it off has to give back the colour as well as the weight.
    EXPECT_NE(label->palette().color(QPalette::WindowText), QColor(0, 0, 128));
}

// The list shows names but is chosen by key. Without a binding the key is just kept by the box;
// once bound, the record's key sets the choice, and a new choice writes its key.
TEST_F(DataAwareTest, ALookupListChoosesByKeyAndWritesTheKeyOfTheChosenItem)
{
    vorta::db::Query list;
    list.setSql({QStringLiteral("SELECT ID, NOME FROM T.PAI ORDER BY ID")});
    list.open();
    vorta::db::DataSource listSource;
    listSource.setDataSet(&list);

    auto* combo = add(new DbLookupComboBox);
    combo->setListSource(&listSource, QStringLiteral("ID"), QStringLiteral("NOME"));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("dois"));

    struct Case {
        QVariant key;
        const char* text;
    };
    // Keys match by value across types: the number 1.0 and the text 2 both find their item. A key
    // that is not in the list, or a null one, shows nothing.
    const Case cases[] = {{2, "dois"}, {1.0, "um"}, {QStringLiteral("2"), "dois"}, {7, ""}, {QVariant(), ""}};
    for (const Case& c : cases) {
        combo->setKeyValue(c.key);
        EXPECT_EQ(combo->currentText(), QString::fromLatin1(c.text)) << c.key.toString().toStdString();
    }
    combo->setKeyValue(2);
    // Closing empties the list but not the chosen key, from which the item is found again on
    // reopening.
    list.close();
    EXPECT_EQ(combo->count(), 0);
    list.open();
    EXPECT_EQ(combo->currentText(), QStringLiteral("dois")) << "the choice survives a reload";

    // Bound to VALOR: the record's key shows, and choosing writes it.
    combo->dataLink().bind(&ds, QStringLiteral("VALOR"));
    EXPECT_EQ(combo->currentIndex(), -1) << "1,5 is no key of the list";
    q->next();
    EXPECT_EQ(combo->currentText(), QStringLiteral("dois"));
    combo->setFocus();
    // Up goes from key 2 to key 1, and the field has it at once, without the box being left.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->currentText(), QStringLiteral("um"));
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_DOUBLE_EQ(field("VALOR").asFloat(), 1.0);
    EXPECT_TRUE(errors.isEmpty());
}

// The grid shows several records but has one panel with real controls, which lies on the current
// record's row. The test moves the record by key, mouse and navigator and checks that row, panel
// and dataset agree.
TEST_F(DataAwareTest, ARowGridMovesTheRecordAndANavigatorEditsIt)
{
    auto* grid = add(new DbCtrlGrid);
    grid->setRowCount(2);
    grid->setFixedHeight(62);
    // A child of the panel and not of the grid, so it travels with the current row.
    auto* box = new DbComboBox(grid->panel());
    box->setGeometry(2, 2, 120, 24);
    box->setItems({QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("tres"), QStringLiteral("quatro")});
    box->dataLink().bind(&ds, QStringLiteral("NOME"));
    grid->setDataSource(&ds);
    auto* nav = add(new DbNavigator);
    nav->setDataSource(&ds);
    QApplication::processEvents();

    // Two rows at a time; the keys move the record and the rows follow it.
    EXPECT_EQ(grid->recordOnRow(1), 1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(q->recNo(), 3);
    // recNo counts from 1 and topRecord from 0: record 3 has index 2 and sits on the second of two
    // rows, so index 1 is on top.
    EXPECT_EQ(grid->topRecord(), 1);
    EXPECT_EQ(box->currentText(), QStringLiteral("tres"));
    // A page is two rows, so this goes from record 3 back to record 1.
    QTest::keyClick(grid, Qt::Key_PageUp);
    EXPECT_EQ(q->recNo(), 1);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->rowRect(1).center());
    EXPECT_EQ(q->recNo(), 2);
    EXPECT_EQ(grid->panel()->geometry().top(), grid->rowRect(1).top());

    // Choosing an item writes its text; the navigator posts and asks before deleting.
    box->setCurrentIndex(3);
    // Changing the index from code does not emit activated, the signal of a choice by the user, so
    // it is sent by hand.
    Q_EMIT box->activated(3);
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("quatro"));
    EXPECT_TRUE(nav->button(DbNavigator::Post)->isEnabled());
    nav->click(DbNavigator::Post);
    EXPECT_EQ(q->state(), DataSetState::Browse);
    nav->click(DbNavigator::Delete);   // unanswered: No
    EXPECT_EQ(q->recordCount(), 3);
    // Prepares the answer for the next question; the first delete found none waiting and left the
    // records alone.
    dialogs.answer(mrYes);
    nav->click(DbNavigator::Delete);
    EXPECT_EQ(q->recordCount(), 2);
    EXPECT_EQ(dialogs.textsOf(ScriptedDialogService::Call::Confirm).size(), 2);

    // Down on the last row starts a new record below it.
    q->last();
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(q->state(), DataSetState::Insert);
    // Two records are left after the delete, so the new one is the third.
    EXPECT_EQ(q->recNo(), 3);
    EXPECT_TRUE(box->currentText().isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}
