// Keys: Enter as the next field (grids, multi-line boxes, key combinations), shortcut menus whose
// items work with their buttons hidden, and the toolbar buttons.

#include "uifixture.h"

#include "platform/db/field.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/enterkeynavigator.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

using namespace vorta::ui;

namespace {

// Five controls in one window, focused in the order in which the layout receives them: `first`,
// `edit`, `memo`, `grid`, `last`. The expected targets of Enter follow from that order, so a
// control added or moved here changes them.
class KeysTest : public UiFixture {
protected:
    void SetUp() override
    {
        // The base comes first: it opens the query and points `ds` at it, and the edit and the
        // grid bind to `ds` below.
        UiFixture::SetUp();
        auto* layout = new QVBoxLayout(window.get());
        first = new QLineEdit;
        first->setObjectName(QStringLiteral("first"));
        edit = new DbEdit;
        edit->setObjectName(QStringLiteral("edit"));
        edit->dataLink().bind(&ds, QStringLiteral("NOME"));
        edit->dataLink().setOnExit([this](QObject*) { ++exits; });
        memo = new QPlainTextEdit;
        memo->setObjectName(QStringLiteral("memo"));
        grid = new DataGrid;
        grid->setObjectName(QStringLiteral("grid"));
        grid->setDataSource(&ds);
        grid->setColumns({{.fieldName = "ID"}, {.fieldName = "NOME"}, {.fieldName = "VALOR"}});
        last = new QLineEdit;
        last->setObjectName(QStringLiteral("last"));
        // The casts give the braced list one element type; pointers to different widget classes
        // would not form a list the loop can run over.
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(edit), static_cast<QWidget*>(memo),
                           static_cast<QWidget*>(grid), static_cast<QWidget*>(last)})
            layout->addWidget(w);
        // Shown only when complete, because focus and key handling need an active window with its
        // controls in place.
        showWindow();
    }
    // Focuses `w`, presses Enter and returns the name of the control that then has the focus. The
    // key goes to the application's focus widget, as the focus may sit on a child of `w`. The
    // climb to the nearest named parent turns such an unnamed inner widget into its control, for
    // example a part of the grid into `grid`. Without any focus widget the result is an empty
    // string.
    QString enterFrom(QWidget* w, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        w->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, modifiers);
        QWidget* now = QApplication::focusWidget();
        while (now && now->objectName().isEmpty())
            now = now->parentWidget();
        return now ? now->objectName() : QString();
    }
    QLineEdit* first = nullptr;
    DbEdit* edit = nullptr;
    QPlainTextEdit* memo = nullptr;
    DataGrid* grid = nullptr;
    QLineEdit* last = nullptr;
    int exits = 0;
};

}   // namespace

TEST_F(KeysTest, EnterMovesToTheNextFieldButLeavesMultiLineBoxesAlone)
{
    new EnterKeyNavigator(window.get());
    struct Case {
        const char* name;
        QWidget* from;
        Qt::KeyboardModifiers modifiers;
        const char* to;
    };
    // The rows share the same controls, and the checks after the loop add up what they did: only
    // the `memo` row may write a line break, and only the `edit` row leaves the data-aware edit by
    // Enter. Another row starting from either control would change those totals.
    const Case cases[] = {
        {"line edit", first, Qt::NoModifier, "edit"},          {"data-aware edit", edit, Qt::NoModifier, "memo"},
        {"multi-line box", memo, Qt::NoModifier, "memo"},      {"with Alt", first, Qt::AltModifier, "first"},
        {"last control wraps", last, Qt::NoModifier, "first"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enterFrom(c.from, c.modifiers), QString::fromLatin1(c.to)) << c.name;
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n")) << "the box got its Enter";
    EXPECT_EQ(exits, 1) << "leaving the data-aware edit by Enter ran its exit handler";
}

TEST_F(KeysTest, EnterCanMoveOutOfMultiLineBoxesToo)
{
    new EnterKeyNavigator(window.get(), EnterKeyNavigator::MultiLine::MovesFocus);
    // The next control gets the focus and the box must not also take the key as a line break,
    // hence the check that it is still empty.
    EXPECT_EQ(enterFrom(memo), QStringLiteral("grid"));
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_F(KeysTest, EnterInAGridMovesThroughItsColumnsWithoutLeavingIt)
{
    new EnterKeyNavigator(window.get());
    grid->setFocus();
    grid->setFocusedColumn(1);
    QStringList columns;
    // Columns count from 0 and the walk starts at 1, so three Enters give 2, then 0 by wrapping
    // after the last column, then 1. A -1 in the list means that the focus left the grid.
    for (int i = 0; i < 3; ++i)
        columns << QString::number(enterFrom(grid) == QLatin1String("grid") ? grid->focusedColumn() : -1);
    EXPECT_EQ(columns, (QStringList{"2", "0", "1"}));

    // Typed into a cell: Enter commits the value, then moves on.
    for (char ch : {'n', 'o', 'v', 'o'})
        QTest::keyClick(QApplication::focusWidget(), ch);
    // The letters were sent to whichever widget had the focus at that moment, since an editor
    // opened by typing takes the focus and must receive the rest of the word.
    ASSERT_NE(QApplication::focusWidget(), grid) << "an editor is open";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The walk above ended on column 1, which is `NOME`, so the text belongs to that field and the
    // Enter that commits it moves on to column 2.
    EXPECT_EQ(field("NOME").asString(), QStringLiteral("novo"));
    EXPECT_EQ(grid->focusedColumn(), 2);
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

TEST_F(KeysTest, WindowsWithoutTheNavigatorKeepTheirEnter)
{
    // The navigator serves the window it was given. This one belongs to another window, so Enter
    // in `first` must leave the focus there.
    QWidget another;
    new EnterKeyNavigator(&another);
    EXPECT_EQ(enterFrom(first), QStringLiteral("first"));
}

TEST_F(KeysTest, MenuShortcutsWorkWhileTheirButtonsAreHidden)
{
    auto* bAltera = new ToolbarButton(QStringLiteral("B_Altera"), QStringLiteral("&Altera"),
                                      QStringLiteral("Altera o registro corrente"), {}, window.get());
    auto* bNovo = new ToolbarButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QString(), {}, window.get());
    // Qt's `click()` does nothing on a disabled button but still emits `clicked` on a hidden one,
    // so the menu item can go through the button's handler.
    bAltera->hide();
    QStringList log;
    EventGuard::connect(bAltera, &QAbstractButton::clicked, bAltera, [&] { log << QStringLiteral("B_AlteraClick"); });
    EventGuard::connect(bNovo, &QAbstractButton::clicked, bNovo, [&] { log << QStringLiteral("B_NovoClick"); });

    auto* menu = new PopupMenu(QStringLiteral("PopupMenu1"), window.get());
    menu->addItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert),
                  [&] { bNovo->click(); });
    menu->addItem(QStringLiteral("Altera1"), QStringLiteral("&Altera"), QKeySequence(Qt::ALT | Qt::Key_Return),
                  [&] { bAltera->click(); });
    menu->addItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                  [&] { log << "Exclui1Click"; });
    menu->addSeparatorItem(QStringLiteral("N1"));
    menu->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::Key_F10),
                  [] { throw std::runtime_error("ao sair"); });
    // Disabled before the table runs, so that its Ctrl+Delete row expects neither a log entry nor
    // an error.
    menu->item(QStringLiteral("Exclui1"))->setEnabled(false);

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList log;
        QStringList errors;
    };
    // The menu registers Alt with `Key_Return`, while the keypad sends `Key_Enter` with a keypad
    // modifier; both must reach the same item. The F10 handler throws, and its text has to arrive
    // in the fixture's `errors` instead of escaping from the key press.
    const Case cases[] = {
        {"Alt+Enter with B_Altera hidden", Qt::Key_Return, Qt::AltModifier, {"B_AlteraClick"}, {}},
        {"Alt and the keypad's Enter", Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier, {"B_AlteraClick"}, {}},
        {"Insert", Qt::Key_Insert, Qt::NoModifier, {"B_NovoClick"}, {}},
        {"a disabled item", Qt::Key_Delete, Qt::ControlModifier, {}, {}},
        {"a failing handler", Qt::Key_F10, Qt::NoModifier, {}, {"ao sair"}},
    };
    for (const Case& c : cases) {
        log.clear();
        errors.clear();
        // The keys go to an ordinary line edit, not to the menu or a button: the shortcuts have to
        // work from wherever the focus is in the window.
        first->setFocus();
        QTest::keyClick(first, c.key, c.modifiers);
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_EQ(errors, c.errors) << c.name;
    }

    // The new handler takes the place of the old one. Were it merely added, the log would also
    // hold `Exclui1Click`.
    menu->setHandler(QStringLiteral("Exclui1"), [&] { log << "replaced"; });
    menu->item(QStringLiteral("Exclui1"))->setEnabled(true);
    log.clear();
    QTest::keyClick(first, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(log, QStringList{QStringLiteral("replaced")});

    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("Altera1")), menu->item(QStringLiteral("Altera1")))
        << "items are found by name, as translation tables find them";
    // The signal is emitted directly in place of a right click. The menu has to open without
    // waiting for a choice, since the next lines check it while it is open and then close it.
    Q_EMIT window->customContextMenuRequested(QPoint(10, 10));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST_F(KeysTest, TheFocusedControlsMenuWinsASharedKey)
{
    QStringList log;
    auto* windowMenu = new PopupMenu(QStringLiteral("PopupMenu1"), window.get());
    windowMenu->addItem(QStringLiteral("OK1"), QStringLiteral("&OK"), QKeySequence(Qt::Key_F5), [&] { log << "OK1"; });
    // The owner passed to the menu decides its reach: this one belongs to the line edit `first`,
    // the other to the whole window. Qt calls a key shared by two enabled actions in reach
    // ambiguous and triggers neither, so the menus have to settle which one runs.
    auto* firstMenu = new PopupMenu(QStringLiteral("PopupMenu2"), first);
    firstMenu->addItem(QStringLiteral("Localizar1"), QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F5),
                       [&] { log << "Localizar1"; });

    struct Case {
        const char* name;
        QWidget* focus;
        bool firstMenuEnabled;
        QStringList log;
    };
    // Exactly one entry is expected in each row, so the window's item must not run in addition to
    // the control's own. In the last row the disabled item gives the key up to the window's menu
    // instead of swallowing it.
    const Case cases[] = {
        {"the control with its own menu", first, true, {"Localizar1"}},
        {"another control: the window's menu", last, true, {"OK1"}},
        {"the own menu's item disabled: the window's", first, false, {"OK1"}},
    };
    for (const Case& c : cases) {
        log.clear();
        // Set on every pass, as the item keeps its state from one row to the next.
        firstMenu->item(QStringLiteral("Localizar1"))->setEnabled(c.firstMenuEnabled);
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_F5);
        EXPECT_EQ(log, c.log) << c.name;
    }
}

TEST(ToolbarButtonLook, GlyphAboveABoldNavyCaption)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    ToolbarButton withCaption(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                              QIcon(pixmap));
    EXPECT_EQ(withCaption.objectName(), QStringLiteral("B_Sair"));
    EXPECT_EQ(withCaption.text(), QStringLiteral("&Sair"));
    EXPECT_EQ(withCaption.toolTip(), QStringLiteral("Fechar a janela"));
    EXPECT_EQ(withCaption.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(withCaption.autoRaise());
    // The button is never shown or laid out here, so this width has to come from its constructor.
    EXPECT_EQ(withCaption.width(), 65);
    EXPECT_GE(withCaption.minimumHeight(), 26);
    EXPECT_TRUE(withCaption.font().bold());
    EXPECT_EQ(withCaption.palette().color(QPalette::ButtonText), QColor(0, 0, 128));
    EXPECT_EQ(withCaption.focusPolicy(), Qt::NoFocus) << "a click leaves the focus where it is";

    // With no caption, the style has to change so that no room is kept for text under the glyph.
    ToolbarButton glyphOnly(QStringLiteral("btnIncluirPlaca"), QString(), QStringLiteral("Incluir Placa"),
                            QIcon(pixmap));
    EXPECT_EQ(glyphOnly.toolButtonStyle(), Qt::ToolButtonIconOnly);
}

TEST(ToolbarButtonLook, ADisabledCaptionIsGreyNotNavy)
{
    QPixmap pixmap(16, 16);
    // Red counts neither as navy nor as grey in the tests below, so the glyph cannot add to either
    // sum.
    pixmap.fill(Qt::red);
    ToolbarButton button(QStringLiteral("B_Processar"), QStringLiteral("&Processar"), QString(), QIcon(pixmap));
    // Asks for at least 40 pixels of height, so that rows from 20 down exist and hold the caption.
    button.resize(button.sizeHint().expandedTo(QSize(65, 40)));
    // The caption's pixels, under the glyph: navy ones, and grey ones (no hue, neither white nor black).
    auto caption = [&button] {
        const QImage image = button.grab().toImage();
        int navy = 0, grey = 0;
        for (int y = 20; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Each comparison adds 0 or 1. Navy (0, 0, 128) passes, while a soft edge halfway
                // to white, about (127, 127, 191), fails on red and is no grey either, its red and
                // blue being 64 apart.
                navy += c.blue() > 90 && c.red() < 60 && c.green() < 60;
                // A mid grey (128, 128, 128) counts; a light background such as (240, 240, 240) is
                // kept out by the upper limit of 220.
                grey += std::abs(c.red() - c.blue()) < 16 && c.red() > 60 && c.red() < 220;
            }
        return std::pair{navy, grey};
    };
    const auto [navyEnabled, greyEnabled] = caption();
    EXPECT_GT(navyEnabled, 10);
    button.setEnabled(false);
    EXPECT_NE(button.palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(0, 0, 128));
    const auto [navyDisabled, greyDisabled] = caption();
    EXPECT_EQ(navyDisabled, 0);
    // Measured against the enabled picture, which may hold some grey of its own, with a margin of
    // 10 pixels.
    EXPECT_GT(greyDisabled, greyEnabled + 10);
    button.setEnabled(true);
    // Enabling the button again must restore the very same navy count, so disabling leaves no
    // lasting change in the palette.
    EXPECT_EQ(caption().first, navyEnabled);
}
