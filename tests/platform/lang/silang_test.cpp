// The translation dispatcher and the per-window tables: languages, retranslation of linked windows
// now and when linked later, empty cells, text ids and the message-box captions.

#include "platform/lang/silang.h"
#include "platform/lang/silangdispatcher.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace vorta::lang;

namespace {

// A small window with one object of each kind a table translates.
struct Window {
    // Declared first because members are initialised in order and the objects below take it as
    // their parent. The raw pointers own nothing: Qt deletes the children together with widget.
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QToolButton* button = new QToolButton(widget.get());
    QAction* action = new QAction(QStringLiteral("&Novo"), widget.get());
    QLabel* label = new QLabel(QStringLiteral("Empresa"), widget.get());
    QGroupBox* box = new QGroupBox(QStringLiteral("Progresso"), widget.get());
    QTabWidget* tabs = new QTabWidget(widget.get());
    // Made without a parent, since addTab() in the constructor hands it to the tab widget, which
    // then deletes it.
    QWidget* page = new QWidget;
    QToolButton* untranslated = new QToolButton(widget.get());
    SiLang* siLang = new SiLang(widget.get());

    // Names the objects, because the table rows refer to them by object name. A row lists the
    // names it serves and then its texts in language order: Portuguese 1, Spanish 2, English 3. No
    // dispatcher is set here, so a new Window shows its layout texts until a test links it.
    Window()
    {
        widget->setObjectName(QStringLiteral("F_Teste"));
        widget->setWindowTitle(QStringLiteral("Janela"));
        button->setObjectName(QStringLiteral("B_Novo"));
        button->setText(QStringLiteral("&Novo"));
        action->setObjectName(QStringLiteral("Novo1"));
        label->setObjectName(QStringLiteral("Label1"));
        box->setObjectName(QStringLiteral("GroupBoxProgresso"));
        page->setObjectName(QStringLiteral("tabParametros"));
        tabs->addTab(page, QStringLiteral("Parâmetros"));
        untranslated->setObjectName(QStringLiteral("B_Grava"));
        untranslated->setText(QStringLiteral("&Grava"));
        siLang->add({QStringLiteral("B_Novo"), QStringLiteral("Novo1")},
                    {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")});
        siLang->add({QStringLiteral("Label1")},
                    {QStringLiteral("Empresa"), QStringLiteral("Empresa"), QStringLiteral("Company")});
        siLang->add({QStringLiteral("GroupBoxProgresso")},
                    {QStringLiteral("Progresso"), QStringLiteral("Progreso"), QStringLiteral("Progress")});
        // The tab caption goes by the object name of the page, not of the tab widget, which has no
        // name here.
        siLang->add({QStringLiteral("tabParametros")},
                    {QStringLiteral("Parâmetros"), QStringLiteral("Parámetros"), QStringLiteral("Settings")});
        siLang->add({QStringLiteral("F_Teste")},
                    {QStringLiteral("Janela"), QStringLiteral("Ventana"), QStringLiteral("Window")});
        // Spanish and English cells left empty: the Portuguese text stays.
        siLang->add({QStringLiteral("B_Grava")}, {QStringLiteral("&Grava"), QString(), QString()});
        // No object bears this name. The row is a plain text that a test fetches through
        // SiLang::text().
        siLang->add({QStringLiteral("IDS_0")},
                    {QStringLiteral("Listagem"), QStringLiteral("Listado"), QStringLiteral("Report")});
    }

    // The order has to match the lists in kLanguages, because tests compare whole lists. The
    // button's text comes first, and one test reads it as captions()[0].
    QStringList captions() const
    {
        return {button->text(),   action->text(),        label->text(),       box->title(),
                tabs->tabText(0), widget->windowTitle(), untranslated->text()};
    }
};

struct LanguageCase {
    const char* name;
    int language;
    QStringList captions;
};

// Row i holds language i + 1, and one test relies on that: kLanguages[0] is Portuguese and
// kLanguages[2] is English.
const LanguageCase kLanguages[] = {
    {"Portuguese", 1, {"&Novo", "&Novo", "Empresa", "Progresso", "Parâmetros", "Janela", "&Grava"}},
    {"Spanish", 2, {"&Nuevo", "&Nuevo", "Empresa", "Progreso", "Parámetros", "Ventana", "&Grava"}},
    {"English", 3, {"&New", "&New", "Company", "Progress", "Settings", "Window", "&Grava"}},
};

// GoogleTest builds a new fixture for each test, so a test starts with a fresh dispatcher in
// language 1. The current pointer is cleared in TearDown, before the dispatcher it points to is
// destroyed.
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override { SiLangDispatcher::setCurrent(&dispatcher); }
    void TearDown() override { SiLangDispatcher::setCurrent(nullptr); }
    SiLangDispatcher dispatcher;
};

}   // namespace

TEST_F(TranslationTest, DispatcherLanguagesAndBadNumbers)
{
    EXPECT_EQ(dispatcher.languageNames(), (QStringList{"Portuguese", "Spanish", "English"}));
    EXPECT_EQ(dispatcher.activeLanguage(), 1);
    // Names are matched without regard to case, and 0 stands for a name that is not in the list.
    EXPECT_EQ(dispatcher.languageNumber(QStringLiteral("english")), 3);
    EXPECT_EQ(dispatcher.languageNumber(QStringLiteral("French")), 0);

    struct Case {
        int from;
        int requested;
        int expected;
    };
    // Numbers outside 1 to 3 select language 1 rather than leaving the language as it was. Those
    // cases start from another language so that the two outcomes can be told apart: from 3,
    // requesting 0 must give 1, not 3.
    const Case cases[] = {{1, 2, 2}, {1, 3, 3}, {3, 1, 1}, {3, 0, 1}, {2, 4, 1}, {2, -1, 1}, {3, 3, 3}};
    for (const Case& c : cases) {
        dispatcher.setActiveLanguage(c.from);
        dispatcher.setActiveLanguage(c.requested);
        EXPECT_EQ(dispatcher.activeLanguage(), c.expected) << "from " << c.from << " requesting " << c.requested;
        EXPECT_EQ(SiLangDispatcher::currentLanguage(), c.expected);
    }
    // Relies on the last case above, which leaves language 3 active.
    EXPECT_EQ(dispatcher.activeLanguageName(), QStringLiteral("English"));
}

TEST_F(TranslationTest, SettingTheLanguageRetranslatesEveryLinkedWindowNow)
{
    Window first, second;
    first.siLang->setDispatcher(&dispatcher);
    second.siLang->setDispatcher(&dispatcher);
    // Back and forth, so that returning to a language is checked too.
    for (int pass = 0; pass < 2; ++pass) {
        for (const LanguageCase& c : kLanguages) {
            dispatcher.setActiveLanguage(c.language);
            EXPECT_EQ(first.captions(), c.captions) << c.name;
            EXPECT_EQ(second.captions(), c.captions) << c.name;
        }
    }
}

TEST_F(TranslationTest, AWindowLinkedLaterIsTranslatedAtOnce)
{
    for (const LanguageCase& c : kLanguages) {
        dispatcher.setActiveLanguage(c.language);
        // The language is set before the window exists, so linking alone has to translate it.
        Window later;
        EXPECT_EQ(later.captions()[0], QStringLiteral("&Novo")) << "nothing applied before linking";
        later.siLang->setDispatcher(&dispatcher);
        EXPECT_EQ(later.captions(), c.captions) << c.name;
    }
}

TEST_F(TranslationTest, UnlinkedWindowsNoLongerFollowAndDestroyedOnesAreLeftAlone)
{
    Window stays, leaves;
    auto gone = std::make_unique<Window>();
    for (Window* w : {&stays, &leaves, gone.get()})
        w->siLang->setDispatcher(&dispatcher);
    leaves.siLang->setDispatcher(nullptr);   // back to language 1 and unlinked
    gone.reset();
    // The change must reach the linked window, pass over the unlinked one and not touch the
    // destroyed one.
    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(stays.captions(), kLanguages[2].captions);
    EXPECT_EQ(leaves.captions(), kLanguages[0].captions);
}

TEST_F(TranslationTest, CellsWithoutTextKeepPortugueseOrTheLayoutText)
{
    Window w;
    auto* own = new QLabel(QStringLiteral("Texto da tela"), w.widget.get());
    own->setObjectName(QStringLiteral("Label2"));
    // Label2 has no Portuguese cell either, so its fallback is the text it had before linking.
    // B_Grava has a Portuguese cell, and that is its fallback.
    w.siLang->add({QStringLiteral("Label2")}, {QString(), QStringLiteral("Texto"), QString()});
    w.siLang->setDispatcher(&dispatcher);

    struct Case {
        int language;
        const char* label2;
        const char* grava;
    };
    // Spanish comes first to overwrite the label with "Texto". English then has to bring back
    // "Texto da tela", so the layout text must have been remembered, not read from the label at
    // that moment.
    const Case cases[] = {{2, "Texto", "&Grava"}, {3, "Texto da tela", "&Grava"}, {1, "Texto da tela", "&Grava"}};
    for (const Case& c : cases) {
        dispatcher.setActiveLanguage(c.language);
        EXPECT_EQ(own->text(), QString::fromUtf8(c.label2)) << "language " << c.language;
        EXPECT_EQ(w.untranslated->text(), QString::fromUtf8(c.grava)) << "language " << c.language;
    }
}

TEST_F(TranslationTest, TextIdsInTheActiveLanguage)
{
    Window w;
    w.siLang->setDispatcher(&dispatcher);
    struct Case {
        int language;
        const char* id;
        const char* expected;
    };
    const Case cases[] = {
        {1, "IDS_0", "Listagem"}, {2, "IDS_0", "Listado"},
        {3, "IDS_0", "Report"},   {2, "B_Grava", "&Grava"},   // empty Spanish cell
        {3, "IDS_9", ""},   // unknown id
    };
    for (const Case& c : cases) {
        dispatcher.setActiveLanguage(c.language);
        EXPECT_EQ(w.siLang->text(QString::fromLatin1(c.id)), QString::fromUtf8(c.expected))
            << c.id << " in " << c.language;
    }
    // Language 3 is still active from the loop, so "Listagem" shows that an explicit number out of
    // range falls back to language 1 and not to the active language, which would give "Report".
    EXPECT_EQ(w.siLang->text(QStringLiteral("IDS_0"), 7), QStringLiteral("Listagem"));
    EXPECT_EQ(w.siLang->text(QStringLiteral("IDS_0"), 0), QStringLiteral("Listagem"));
}

TEST_F(TranslationTest, MessageBoxCaptionsPerLanguage)
{
    struct Case {
        int language;
        QStringList captions;
    };
    const Case cases[] = {
        {1, {"Advertência", "Erro", "Informação", "Confirmação", "&Sim", "&Não", "Cancela", "OK"}},
        {2, {"Advertencia", "Error", "Información", "Confirmación", "&Sí", "&No", "Cancelar", "Aceptar"}},
        {3, {"Warning", "Error", "Information", "Confirm", "&Yes", "&No", "Cancel", "OK"}},
    };
    for (const Case& c : cases) {
        dispatcher.setActiveLanguage(c.language);
        const DialogCaptions d = dispatcher.dialogCaptions();
        EXPECT_EQ((QStringList{d.warning, d.error, d.information, d.confirmation, d.yes, d.no, d.cancel, d.ok}),
                  c.captions)
            << "language " << c.language;
    }
    EXPECT_EQ(DialogCaptions::forLanguage(9).yes, QStringLiteral("&Sim"));
}

TEST(TranslationCurrent, FirstDispatcherBecomesCurrentUntilDestroyed)
{
    // Clears the current dispatcher so that the next one constructed takes the place. Without a
    // current dispatcher the language is 1.
    SiLangDispatcher::setCurrent(nullptr);
    EXPECT_EQ(SiLangDispatcher::currentLanguage(), 1);
    {
        SiLangDispatcher main;
        SiLangDispatcher other;
        EXPECT_EQ(SiLangDispatcher::current(), &main);
        main.setActiveLanguage(2);
        EXPECT_EQ(SiLangDispatcher::currentLanguage(), 2);
    }
    // Leaving the block destroyed both dispatchers, and language 2 went with main.
    EXPECT_EQ(SiLangDispatcher::current(), nullptr);
    EXPECT_EQ(SiLangDispatcher::currentLanguage(), 1);
}
