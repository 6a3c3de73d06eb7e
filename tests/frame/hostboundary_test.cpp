// Adopting the host's session, its parameter rows and language; the clock guard; the error window.

#include "framefixture.h"

#include "frame/hostboundary.h"
#include "frame/routines.h"
#include "frame/tf_erro.h"
#include "platform/db/query.h"
#include "platform/db/sqlerror.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/popupmenu.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QTimer>

using namespace vorta;
using namespace vorta::frame;

using HostBoundary = FrameFixture;

// The tests drive what happens between the host and the library: SincronizaComHost binds the
// session and turns its rows into parameters and a language, MostraIntegracaoEPTA compares two
// clocks before showing a form, and TF_Erro words an error or hands it to the accounting list. The
// exception handler, relogioLocal() and the static members of TF_Erro are shared by the whole
// process, so a test that changes one puts it back at its end.
TEST_F(HostBoundary, SessionRowsBecomeTheParameterListAndAreDeleted)
{
    // Written in the order 3, 1, 2 and expected back as 1, 2, 3: the number sorts the list, not
    // the insertion. The *BDE* mark is cut from both ends of a name, so "*BDE*DEFAULT
    // COMPANY*BDE*" with value 2 becomes "DEFAULT COMPANY=2".
    writeSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 3);
    writeSessionRow(QStringLiteral("*BDE*USER NAME"), QStringLiteral("u"), 1);
    writeSessionRow(QStringLiteral("*BDE*DEFAULT COMPANY*BDE*"), QStringLiteral("2"), 2);
    // Without the *BDE* mark a row is neither read nor deleted; its order 0 would otherwise put it
    // first in the list.
    writeSessionRow(QStringLiteral("OTHER"), QStringLiteral("kept"), 0);
    TF_Erro erro;
    SincronizaComHost(*dm, &erro, host->handle());
    EXPECT_EQ(dm->Database1->params(),
              (QStringList{QStringLiteral("USER NAME=u"), QStringLiteral("DEFAULT COMPANY=2"),
                           QStringLiteral("LANGUAGE=2")}));
    EXPECT_TRUE(dm->Database1->isBound());
    EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguage(), 2);
    // Qt's stock buttons speak the host's language too.
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Yes).button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Sí"));
    QStringList left;
    for (const QVariantList& row : host->queryNative(QStringLiteral("SELECT NAME FROM temp.\"VORTA.VORTA_SESSION\"")))
        left << row.value(0).toString();
    EXPECT_EQ(left, QStringList{QStringLiteral("OTHER")});
    EXPECT_TRUE(ui::EventGuard::hasExceptionHandler());

    // A second call without new rows empties the list and goes back to Portuguese.
    SincronizaComHost(*dm, &erro, host->handle());
    // The first call deleted the marked rows and the remaining OTHER row does not count, so
    // nothing is left to read.
    EXPECT_TRUE(dm->Database1->params().isEmpty());
    EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguage(), 1);
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Yes).button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Sim"));
    // The handler outlives this test while erro, which the call was given, is a local, so the
    // handler is cleared before erro goes away.
    ui::EventGuard::setExceptionHandler({});
}

TEST(HostLanguage, LanguageParameter)
{
    struct Case {
        QStringList params;
        int language;
    };
    // Only a usable number changes the language; an empty value, a text, a missing LANGUAGE entry
    // and an empty list all fall back to 1.
    const Case cases[] = {
        {{QStringLiteral("LANGUAGE=2")}, 2}, {{QStringLiteral("LANGUAGE=3")}, 3},  {{QStringLiteral("LANGUAGE=")}, 1},
        {{QStringLiteral("LANGUAGE=x")}, 1}, {{QStringLiteral("USER NAME=u")}, 1}, {{}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdiomaDosParametros(c.params), c.language) << c.params.join(QLatin1Char(',')).toStdString();
}

TEST_F(HostBoundary, BindingRefusesAHandleThatIsNoSession)
{
    TF_Erro erro;
    // The address of a plain int compiles as a handle, so only a check at run time can refuse it.
    int notASession = 0;
    EXPECT_THROW(SincronizaComHost(*dm, &erro, &notASession), db::SqlError);
    // Cleared whether or not the failed call got as far as setting a handler.
    ui::EventGuard::setExceptionHandler({});
}

TEST_F(HostBoundary, ClockGuardOfTheModalConsole)
{
    bind();
    struct Case {
        const char* name;
        qint64 localOffsetSecs;
        bool modal;
        bool opens;
    };
    // The limit is inclusive and the same both ways: 10800 seconds off still opens, 10801 does
    // not. A non-modal form is not held to it, even at 36000 seconds.
    const Case cases[] = {
        {"3 hours behind", -3 * 3600, true, true},
        {"3 hours ahead", 3 * 3600, true, true},
        {"3 hours and 1 second behind", -3 * 3600 - 1, true, false},
        {"3 hours and 1 second ahead", 3 * 3600 + 1, true, false},
        {"non-modal 10 hours off", 10 * 3600, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        const qint64 offset = c.localOffsetSecs;
        // The local clock is derived from the server's at each call, so the difference is the
        // offset whatever the time of the run.
        relogioLocal() = [offset] { return DataHoraServidor().addSecs(offset); };
        // The call may destroy the form; a QPointer turns null then, where a plain pointer would
        // dangle.
        QPointer<QDialog> form = new QDialog;
        bool shown = false;
        // For a modal form this fires inside its own event loop and ends it, without which the
        // call would not return. The form is also the timer's context: if it is destroyed first,
        // the lambda never runs and shown stays false.
        QTimer::singleShot(0, form.data(), [&shown, form] {
            shown = form && form->isVisible();
            if (form)
                form->done(QDialog::Accepted);
        });
        MostraIntegracaoEPTA(form, c.modal);
        // A non-modal showing returns before the timer has fired, so the pending events are run
        // here.
        QApplication::processEvents();
        EXPECT_EQ(shown, c.opens);
        EXPECT_EQ(dialogs.textsOf(ui::ScriptedDialogService::Call::Warning).size(), c.opens ? 0 : 1);
        if (!c.opens) {
            EXPECT_EQ(dialogs.textsOf(ui::ScriptedDialogService::Call::Warning).value(0),
                      QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        }
        EXPECT_EQ(form.isNull(), c.modal);   // the modal console is destroyed, shown or not
        // Frees the non-modal form; for a modal one the pointer is already null and delete does
        // nothing.
        delete form.data();
    }
    // Otherwise later tests would keep the last case's clock, 10 hours off.
    relogioLocal() = [] { return QDateTime::currentDateTime(); };
}

TEST_F(HostBoundary, ErrorWindowWordsTheMessageAndKeepsTheRawText)
{
    bind();
    // Not modal, so Translate returns with the window still open and its contents can be read.
    TF_Erro::showModal = false;
    TF_Erro erro;
    erro.Translate(nullptr, QStringLiteral("ORA-00001: unique constraint (X) violated"));
    EXPECT_TRUE(erro.isVisible());
    // A known error gets a wording of its own; the check fixes only that it differs from the raw
    // text and is not empty.
    EXPECT_NE(erro.Memo1->toPlainText(), QStringLiteral("ORA-00001: unique constraint (X) violated"));
    EXPECT_FALSE(erro.Memo1->toPlainText().isEmpty());
    erro.Translate(nullptr, QStringLiteral("mensagem desconhecida"));
    EXPECT_EQ(erro.Memo1->toPlainText(), QStringLiteral("mensagem desconhecida"));
    erro.Copiarinformaestcnicas1Click();
    // The message was not recognised, so the shown text and the technical text are the same and
    // the copy holds it twice, under two headings and with CRLF line ends.
    const QString clip = dialogs.clipboardText();
    EXPECT_TRUE(clip.startsWith(QStringLiteral(
        "****** Mensagem Exibida ******\r\nmensagem desconhecida\r\n\r\n\r\n****** Mensagem Técnica ******\r\n")))
        << clip.toStdString();
    EXPECT_TRUE(clip.endsWith(QStringLiteral("mensagem desconhecida\r\n")));
    erro.PopupMenu1->item(QStringLiteral("Fechar1"))->trigger();
    EXPECT_FALSE(erro.isVisible());
    TF_Erro::showModal = true;
}

TEST_F(HostBoundary, TheErrorWindowIsCentredEveryTimeItShows)
{
    bind();
    TF_Erro erro;
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QList<QPoint> shownAt;
    // One showing would not be enough: the second and third start from the corner where the loop
    // left the window, so they pass only if each showing centres it again.
    for (const char* message : {"primeira mensagem", "segunda mensagem", "terceira mensagem"}) {
        // Shown modally, as the application's handler shows it; read where it is, then OK.
        QTimer::singleShot(0, &erro, [&] {
            shownAt << erro.frameGeometry().center();
            erro.SpeedButton1->click();
        });
        // Blocks until the click in the timer closes the window, so the position has been recorded
        // by the time it returns.
        erro.Translate(nullptr, QString::fromLatin1(message));
        // Left somewhere else, as a window manager may leave it.
        erro.move(0, 0);
    }
    // Without this an empty list would skip the loop below and pass.
    ASSERT_EQ(shownAt.size(), 3);
    for (int i = 0; i < shownAt.size(); ++i) {
        // One pixel of slack, because the centre of an odd width or height is rounded.
        EXPECT_LE(std::abs(shownAt[i].x() - centre.x()), 1) << "showing " << i + 1;
        EXPECT_LE(std::abs(shownAt[i].y() - centre.y()), 1) << "showing " << i + 1;
    }
}

TEST_F(HostBoundary, AccountingErrorsTakeTheInconsistencyRoad)
{
    bind();
    TF_Erro::showModal = false;
    int listed = 0;
    // Counts the calls in place of opening a list.
    TF_Erro::showAccountingInconsistencies = [&listed] { ++listed; };
    // The temp table belongs to the session; Translate finds this row because bind() gave the data
    // module the host's own handle.
    host->execNative(
        QStringLiteral(
            "INSERT INTO temp.\"VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO\" (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
            "VALUES (1, ?1, 1, 'REQ', '1', 'conta inativa')"),
        {46000});
    TF_Erro erro;
    erro.Translate(nullptr, QStringLiteral("ORA-20900: CTB_ONLINE - conta inativa"));
    EXPECT_FALSE(erro.isVisible());
    EXPECT_EQ(listed, 1);
    // The error went to the list, so the error window keeps no text of it.
    EXPECT_TRUE(erro.technicalMessage().isEmpty());
    EXPECT_EQ(
        host->queryValueNative(QStringLiteral("SELECT count(*) FROM temp.\"VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO\""))
            .toInt(),
        0);

    // A failing list still clears the records, and its failure goes on.
    TF_Erro::showAccountingInconsistencies = [] { throw std::runtime_error("falhou"); };
    host->execNative(
        QStringLiteral(
            "INSERT INTO temp.\"VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO\" (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
            "VALUES (1, ?1, 1, 'REQ', '1', 'x')"),
        {46000});
    // CTB_ONLINE alone, without an ORA number, is enough to take this road.
    EXPECT_THROW(erro.Translate(nullptr, QStringLiteral("CTB_ONLINE")), std::runtime_error);
    EXPECT_EQ(
        host->queryValueNative(QStringLiteral("SELECT count(*) FROM temp.\"VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO\""))
            .toInt(),
        0);
    TF_Erro::showAccountingInconsistencies = {};
    TF_Erro::showModal = true;
}
