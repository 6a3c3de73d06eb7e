// The event guard: the silent abort ends quietly, every other exception reaches the installed
// handler (or, with none, an error box), a failing handler is shown instead, and nothing escapes.

#include "platform/db/databaseerror.h"
#include "platform/db/sqlerror.h"
#include "platform/ui/abort.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/scripteddialogservice.h"

#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace vorta::ui;
using Call = ScriptedDialogService::Call;

namespace {

// One callable to run under the guard and what must come of it. `message` counts only where
// `reachesHandler` is true; the other rows expect empty lists.
struct Thrower {
    const char* name;
    std::function<void()> raise;
    bool reachesHandler;
    const char* message;
};

// The `nothing` row is the only one whose run must report a normal end, and the first test picks
// it out by that name, so renaming it breaks the check. The texts are narrow UTF-8 (`não`), hence
// `fromUtf8` when they are compared. An int carries no text of its own, so `throw 42` has to yield
// the fixed message.
const Thrower kThrowers[] = {
    {"nothing", [] {}, false, ""},
    {"silent abort", [] { throw Abort(); }, false, ""},
    {"standard error", [] { throw std::runtime_error("falhou"); }, true, "falhou"},
    {"database error", [] { throw vorta::db::SqlError(QStringLiteral("ORA-00942: table or view does not exist")); },
     true, "ORA-00942: table or view does not exist"},
    {"data-access error", [] { throw vorta::db::DatabaseError(QStringLiteral("Campo 'X' não encontrado")); }, true,
     "Campo 'X' não encontrado"},
    {"not a standard exception", [] { throw 42; }, true, "Erro desconhecido"},
};

class EventGuardTest : public ::testing::Test {
protected:
    // The handler is static state that outlives a test, and the tests' lambdas capture locals by
    // reference. Left installed, it would write to dead objects and break the test that needs
    // none.
    void TearDown() override { EventGuard::setExceptionHandler({}); }
    ScriptedDialogService dialogs;
};

}   // namespace

TEST_F(EventGuardTest, RoutesEveryExceptionButTheSilentAbortToTheHandler)
{
    QObject sender;
    QStringList messages;
    QList<QObject*> senders;
    EventGuard::setExceptionHandler([&](QObject* s, std::exception_ptr error, const QString& message) {
        EXPECT_TRUE(error);
        senders << s;
        messages << message;
    });
    for (const Thrower& t : kThrowers) {
        messages.clear();
        senders.clear();
        // `run` answers true only when the callable ended without throwing. The silent abort
        // therefore returns false as well, although nothing is reported for it.
        const bool normal = EventGuard::run(&sender, t.raise);
        EXPECT_EQ(normal, std::string(t.name) == "nothing") << t.name;
        EXPECT_EQ(messages, t.reachesHandler ? QStringList{QString::fromUtf8(t.message)} : QStringList()) << t.name;
        EXPECT_EQ(senders, t.reachesHandler ? QList<QObject*>{&sender} : QList<QObject*>()) << t.name;
    }
    // An installed handler replaces the error box: after all six rows no dialog may have been
    // recorded.
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST_F(EventGuardTest, WithoutAHandlerAnErrorBoxShowsTheMessage)
{
    ASSERT_FALSE(EventGuard::hasExceptionHandler());
    for (const Thrower& t : kThrowers) {
        dialogs.clear();
        EventGuard::run(nullptr, t.raise);
        // Comparing the total number of calls as well catches a dialog of another kind: `silent
        // abort` must leave 0 calls, `standard error` exactly 1.
        const QStringList expected = t.reachesHandler ? QStringList{QString::fromUtf8(t.message)} : QStringList();
        EXPECT_EQ(dialogs.textsOf(Call::Error), expected) << t.name;
        EXPECT_EQ(dialogs.calls().size(), expected.size()) << t.name;
    }
}

TEST_F(EventGuardTest, AFailingHandlerIsShownInsteadAndNothingEscapes)
{
    EventGuard::setExceptionHandler([](QObject*, std::exception_ptr, const QString&) {
        throw std::runtime_error("ORA-03114: not connected to ORACLE");
    });
    EXPECT_NO_THROW(EventGuard::run(nullptr, [] { throw std::runtime_error("original"); }));
    // The list holds the handler's own failure alone; the text `original` must not appear in a
    // second box.
    EXPECT_EQ(dialogs.textsOf(Call::Error), QStringList{QStringLiteral("ORA-03114: not connected to ORACLE")});
}

TEST_F(EventGuardTest, ConnectedHandlersRunInsideTheGuardWithOrWithoutTheSignalArguments)
{
    QStringList messages;
    QList<QObject*> senders;
    EventGuard::setExceptionHandler([&](QObject* s, std::exception_ptr, const QString& message) {
        senders << s;
        messages << message;
    });
    QPushButton button;
    QSpinBox spin;
    int clicks = 0;
    QList<int> values;
    // `clicked` carries a bool that this lambda does not take, while the spin box's lambda takes
    // the int: `connect` has to accept both shapes.
    EventGuard::connect(&button, &QPushButton::clicked, &button, [&] {
        ++clicks;
        throw std::runtime_error("no clique");
    });
    EventGuard::connect(&spin, &QSpinBox::valueChanged, &spin, [&](int v) {
        values << v;
        if (v == 2)
            throw Abort();
        if (v == 3)
            throw std::runtime_error("valor 3");
    });

    EXPECT_NO_THROW(button.click());
    // A new spin box stands at 0 with a range of 0 to 99, so 1, 2 and 3 are each a change and each
    // emit `valueChanged`.
    for (int v : {1, 2, 3})
        EXPECT_NO_THROW(spin.setValue(v));

    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(values, (QList<int>{1, 2, 3}));
    // The value 2 is in `values` but has no message, since its handler ran and then ended in the
    // silent abort.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("no clique"), QStringLiteral("valor 3")}));
    EXPECT_EQ(senders, (QList<QObject*>{&button, &spin}));
}
