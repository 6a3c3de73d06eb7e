// The dialog service: the scripted one (answers, records, defaults, installation) and the Qt one
// (translated titles and buttons on real message boxes, the host's file filters, the temporary folder).

#include "platform/lang/silangdispatcher.h"
#include "platform/ui/qtdialogservice.h"
#include "platform/ui/scripteddialogservice.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vorta::ui;
using Call = ScriptedDialogService::Call;

namespace {

// Runs dialog code with a language dispatcher installed as the current one, because default titles
// and button captions are looked up through it. The scripted service is checked through its answer
// queue and its list of recorded calls. The Qt service opens real modal dialogs, which a timer set
// beforehand reads and closes from inside their own event loop. Both suites share this fixture
// under two aliases, and the dispatcher is withdrawn after each test, before it is destroyed.
class LanguageFixture : public ::testing::Test {
protected:
    void SetUp() override { vorta::lang::SiLangDispatcher::setCurrent(&dispatcher); }
    void TearDown() override { vorta::lang::SiLangDispatcher::setCurrent(nullptr); }
    vorta::lang::SiLangDispatcher dispatcher;
};

using ScriptedDialogs = LanguageFixture;
using QtDialogs = LanguageFixture;

}   // namespace

TEST_F(ScriptedDialogs, QuestionsAnswerFromTheQueueAndEveryCallIsRecorded)
{
    ScriptedDialogService dialogs;
    // Constructing the scripted service is enough to install it, so code that asks for instance()
    // reaches it without being handed a reference.
    ASSERT_EQ(&DialogService::instance(), &dialogs);
    DialogService& d = DialogService::instance();
    // Answers are used in the order queued, and only by calls that ask something. The warning
    // below comes first but takes none, so mrYes is still there for confirm() and mrCancel for
    // confirmCancel().
    dialogs.answer(mrYes);
    dialogs.answer(mrCancel);
    dialogs.answerFile(QStringLiteral("/dados/epta.txt"));

    EXPECT_EQ(d.warning(QStringLiteral("aviso")), mrOk);
    EXPECT_EQ(d.confirm(QStringLiteral("excluir?")), mrYes);
    EXPECT_EQ(d.error(QStringLiteral("falhou"), QStringLiteral("Mensagem")), mrOk);
    EXPECT_EQ(d.confirmCancel(QStringLiteral("gravar?")), mrCancel);
    EXPECT_EQ(d.information(QStringLiteral("feito")), mrOk);
    EXPECT_EQ(d.openFile(QStringLiteral("Arquivo de Abastecimento"), QStringLiteral(".txt"), QStringLiteral("/dados")),
              QStringLiteral("/dados/epta.txt"));
    d.setClipboardText(QStringLiteral("copiado"));
    EXPECT_TRUE(d.shellOpen(QStringLiteral("/tmp/a.txt")));
    // Nothing left over and nothing missing: each question found exactly one answer.
    EXPECT_EQ(dialogs.pendingAnswers(), 0);
    EXPECT_EQ(dialogs.unanswered(), 0);

    struct Expected {
        Call call;
        const char* title;
        const char* text;
    };
    // A call without its own title is recorded with the default one, in Portuguese as no other
    // language was chosen; error() was given Mensagem and keeps it. For a file question the text
    // holds the filter, and clipboard and shell calls have no title.
    const Expected expected[] = {
        {Call::Warning, "Advertência", "aviso"},    {Call::Confirm, "Confirmação", "excluir?"},
        {Call::Error, "Mensagem", "falhou"},        {Call::ConfirmCancel, "Confirmação", "gravar?"},
        {Call::Information, "Informação", "feito"}, {Call::OpenFile, "Arquivo de Abastecimento", ".txt"},
        {Call::SetClipboard, "", "copiado"},        {Call::ShellOpen, "", "/tmp/a.txt"},
    };
    // Stops here on a wrong count, since the loop reads the recorded calls by index.
    ASSERT_EQ(dialogs.calls().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& r = dialogs.calls().at(qsizetype(i));
        EXPECT_EQ(r.call, expected[i].call) << i;
        EXPECT_EQ(r.title, QString::fromUtf8(expected[i].title)) << i;
        EXPECT_EQ(r.text, QString::fromUtf8(expected[i].text)) << i;
    }
    // Call 5 is openFile(), whose starting folder is kept apart in detail.
    EXPECT_EQ(dialogs.calls().at(5).detail, QStringLiteral("/dados"));
    EXPECT_EQ(d.clipboardText(), QStringLiteral("copiado"));
    // The confirmCancel() text gravar? is left out, as it was recorded as a different kind of
    // call.
    EXPECT_EQ(dialogs.textsOf(Call::Confirm), QStringList{QStringLiteral("excluir?")});
}

TEST_F(ScriptedDialogs, UnansweredQuestionsChangeNothingAndAreCounted)
{
    ScriptedDialogService dialogs;
    // With an empty queue each question gets its most cautious answer: No, Cancel or an empty
    // path. A test that forgets an answer therefore goes on without agreeing to anything, and the
    // count of three reveals it.
    EXPECT_EQ(dialogs.confirm(QStringLiteral("a?")), mrNo);
    EXPECT_EQ(dialogs.confirmCancel(QStringLiteral("b?")), mrCancel);
    EXPECT_EQ(dialogs.openFile(QStringLiteral("t"), QString(), QString()), QString());
    EXPECT_EQ(dialogs.unanswered(), 3);
    // Shell calls succeed unless told otherwise, so a failure has to be set up.
    dialogs.setShellOpenResult(false);
    EXPECT_FALSE(dialogs.shellOpen(QStringLiteral("x")));
}

TEST_F(ScriptedDialogs, TitlesFollowTheActiveLanguage)
{
    ScriptedDialogService dialogs;
    struct Case {
        int language;
        const char* warning;
        const char* confirm;
    };
    const Case cases[] = {
        {1, "Advertência", "Confirmação"}, {2, "Advertencia", "Confirmación"}, {3, "Warning", "Confirm"}};
    for (const Case& c : cases) {
        // The service already exists when the language changes, so titles must be looked up at
        // each call and not kept from construction.
        dispatcher.setActiveLanguage(c.language);
        // Drops the records of the previous language, so that indexes 0 and 1 are this round's
        // calls.
        dialogs.clear();
        dialogs.warning(QStringLiteral("w"));
        dialogs.confirm(QStringLiteral("c"));
        EXPECT_EQ(dialogs.calls().at(0).title, QString::fromUtf8(c.warning)) << c.language;
        EXPECT_EQ(dialogs.calls().at(1).title, QString::fromUtf8(c.confirm)) << c.language;
    }
}

TEST_F(ScriptedDialogs, InstallsWhileItLivesAndPutsBackThePreviousService)
{
    // Whatever is installed before the test must be back at its end; the last check shows it is
    // the Qt service.
    DialogService& before = DialogService::instance();
    {
        ScriptedDialogService outer;
        {
            // Scripted services nest: the inner one takes over from the outer, and its end hands
            // the place back to the outer and not directly to the Qt service.
            ScriptedDialogService inner;
            EXPECT_EQ(&DialogService::instance(), &inner);
        }
        EXPECT_EQ(&DialogService::instance(), &outer);
    }
    EXPECT_EQ(&DialogService::instance(), &before);
    EXPECT_NE(dynamic_cast<QtDialogService*>(&before), nullptr);
}

TEST_F(QtDialogs, MessageBoxesShowTranslatedTitlesAndButtonsAndGiveModalResults)
{
    QtDialogService service;
    struct Case {
        int language;
        // Also selects the method called: Ok stands for warning(), YesNo for confirm() and
        // YesNoCancel for confirmCancel().
        DialogService::Buttons buttons;
        const char* title;
        QStringList buttonCaptions;
        const char* press;   // caption of the button pressed; empty: Escape
        int expected;
    };
    using B = DialogService::Buttons;
    // Escape has to give the harmless result, which is No where there is no Cancel button and
    // Cancel where there is one.
    const Case cases[] = {
        {1, B::YesNo, "Confirmação", {"&Sim", "&Não"}, "&Não", mrNo},
        {1, B::YesNo, "Confirmação", {"&Sim", "&Não"}, "&Sim", mrYes},
        {1, B::YesNoCancel, "Confirmação", {"&Sim", "&Não", "Cancela"}, "", mrCancel},
        {2, B::YesNoCancel, "Confirmación", {"&Sí", "&No", "Cancelar"}, "&Sí", mrYes},
        {3, B::YesNo, "Confirm", {"&Yes", "&No"}, "", mrNo},
        {3, B::Ok, "Warning", {"OK"}, "OK", mrOk},
    };
    for (const Case& c : cases) {
        dispatcher.setActiveLanguage(c.language);
        QString seenTitle;
        QStringList seenButtons;
        // The dialog call further down blocks until the box closes, so this is queued first and
        // runs inside the box's event loop. Capturing locals by reference works because that call
        // returns only after the box has been dealt with.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda, not the test.
            ASSERT_NE(box, nullptr);
            seenTitle = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                seenButtons << b->text();
            if (!*c.press) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QString::fromUtf8(c.press))
                    b->click();
            }
        });
        const int result = c.buttons == B::Ok ? service.warning(QStringLiteral("texto"))
            : c.buttons == B::YesNo           ? service.confirm(QStringLiteral("texto"))
                                              : service.confirmCancel(QStringLiteral("texto"));
        EXPECT_EQ(result, c.expected) << c.language << " " << c.press;
        EXPECT_EQ(seenTitle, QString::fromUtf8(c.title));
        // The order of buttons in a message box depends on the platform style, so both lists are
        // sorted before comparing.
        seenButtons.sort();
        QStringList expectedButtons = c.buttonCaptions;
        expectedButtons.sort();
        EXPECT_EQ(seenButtons, expectedButtons);
    }
}

// The save dialog offers the name in the folder; a name typed without an extension takes the one of
// the filter chosen (the first, or another one picked); cancelling gives an empty path.
TEST_F(QtDialogs, TheSaveDialogOffersANameAndAddsTheChosenFiltersExtension)
{
    QtDialogService service;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        const char* typed;   // empty: cancel
        int filter;   // the filter picked before accepting
        const char* result;   // file name given back; empty: nothing
    };
    // The extension comes from the filter only if the name has none: linhas becomes linhas.xlsx
    // with filter 0 and linhas.csv with filter 1, while linhas.csv stays as typed even under the
    // Excel filter.
    const Case cases[] = {
        {"the first filter's extension", "linhas", 0, "linhas.xlsx"},
        {"another filter picked", "linhas", 1, "linhas.csv"},
        {"an extension typed", "linhas.csv", 0, "linhas.csv"},
        {"cancelled", "", 0, ""},
    };
    for (const Case& c : cases) {
        QString offered, title;
        // Queued before the blocking saveFile() call, as with the message boxes, to act on the
        // dialog while it is open.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            offered = dialog->selectedFiles().value(0);
            if (!*c.typed) {
                dialog->reject();
                return;
            }
            if (c.filter > 0) {
                // fileTypeCombo is the object name of the filter list inside Qt's own file dialog,
                // so this needs that dialog and not the system's.
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                ASSERT_NE(types, nullptr);
                // Key presses make the combo box report a choice by the user, which setting the
                // index from code would not.
                for (int i = 0; i < c.filter; ++i)
                    QTest::keyClick(types, Qt::Key_Down);   // the user's pick
                ASSERT_EQ(types->currentIndex(), c.filter);
            }
            // Done after the filter is picked, so the name replaces the one offered.
            dialog->selectFile(QString::fromLatin1(c.typed));
            // accept() is protected in QFileDialog but public in QDialog. Being virtual, it still
            // runs the file dialog's version through the cast.
            static_cast<QDialog*>(dialog)->accept();   // as the Save button does
        });
        const QString path = service.saveFile(QStringLiteral("Exportar"), QStringLiteral("Excel|*.xlsx|CSV|*.csv"),
                                              dir.path(), QStringLiteral("Importacao_1.xlsx"));
        EXPECT_EQ(title, QStringLiteral("Exportar")) << c.name;
        // Compared as std::string so that a failure prints readable paths.
        EXPECT_EQ(offered.toStdString(), dir.filePath(QStringLiteral("Importacao_1.xlsx")).toStdString()) << c.name;
        EXPECT_EQ(path.toStdString(),
                  (*c.result ? dir.filePath(QString::fromLatin1(c.result)) : QString()).toStdString())
            << c.name;
    }
}

TEST(QtDialogServiceText, HostFiltersBecomeQtNameFilters)
{
    struct Case {
        const char* host;
        const char* qt;
    };
    // A bare extension gains its asterisk. In label and pattern pairs the semicolon between
    // patterns becomes a space, pairs are joined by two semicolons, and *.* becomes a plain
    // asterisk. Empty input stays empty.
    const Case cases[] = {
        {".txt", "*.txt"},
        {"*.txt", "*.txt"},
        {"Texto|*.txt", "Texto (*.txt)"},
        {"Texto|*.txt;*.csv|Todos|*.*", "Texto (*.txt *.csv);;Todos (*)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtDialogService::qtFileFilter(QString::fromUtf8(c.host)), QString::fromUtf8(c.qt)) << c.host;
}

TEST(QtDialogServiceText, TemporaryFolderEndsInASeparator)
{
    QtDialogService service;
    const QString path = service.tempPath();
    // The closing separator lets a file name be appended directly to the path.
    EXPECT_TRUE(path.endsWith(QDir::separator()));
    // QDir::tempPath() uses forward slashes and has no closing one, so both sides are brought to
    // the same form before comparing.
    EXPECT_EQ(QDir::cleanPath(QDir::fromNativeSeparators(path)), QDir::cleanPath(QDir::tempPath()));
}
