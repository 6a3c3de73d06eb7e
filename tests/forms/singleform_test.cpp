// The simple-window base: Esc leaves through the exit button, Enter moves on except in a memo.

#include "formsfixture.h"

#include "forms/tf_single_form5.h"
#include "platform/ui/toolbarbutton.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace vorta;

// One window with a line edit and a memo is driven by key events, checking focus after Enter and
// visibility after Esc.
TEST_F(FormsFixture, SimpleWindowKeys)
{
    forms::TF_Single_Form5 w;
    auto* layout = new QVBoxLayout(w.clientArea());
    auto* first = new QLineEdit(w.clientArea());
    auto* memo = new QPlainTextEdit(w.clientArea());
    layout->addWidget(first);
    layout->addWidget(memo);
    EXPECT_EQ(w.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(w.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    w.show();
    w.activateWindow();
    // The focus checks below need an active window, so the test stops here if activation never
    // comes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), memo);   // next field
    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    // A letter on each side shows where the line break landed.
    QTest::keyClicks(memo, QStringLiteral("b"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb"));   // a memo keeps its Enter
    EXPECT_EQ(QApplication::focusWidget(), memo);

    // Sent to the memo, so the key must reach the window from a focused editor.
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}
