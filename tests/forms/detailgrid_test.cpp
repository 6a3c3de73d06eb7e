// The detail-window base on a list's query: new, alter, view, delete, saving in a transaction, the
// read-only mode and the closing question.

#include "formsfixture.h"

#include "forms/tf_detailgrid5.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/sqlerror.h"
#include "platform/db/updatesql.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/modalresult.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QAction>
#include <QTest>
#include <QVBoxLayout>

using namespace vorta;
using forms::TF_DetailGrid5;
using Call = ui::ScriptedDialogService::Call;

namespace {

/// A detail window over a cost object: its description in a data-aware edit, and a grid.
class CostObjectDetail : public TF_DetailGrid5 {
public:
    // The widgets are children of clientArea(), so Qt deletes them with the window. Naming the
    // active control last also fills FirstTabField, although the base's constructor has already
    // run by then.
    CostObjectDetail()
    {
        auto* layout = new QVBoxLayout(clientArea());
        edtDescricao = new ui::DbEdit(clientArea());
        edtDescricao->setObjectName(QStringLiteral("edtDescricao"));
        edtDescricao->dataLink().bind(&ds, QStringLiteral("DESCRICAO"));
        // Counts how often the edit is left, so a test can tell a save that runs the exit handler
        // once from one that skips or repeats it.
        edtDescricao->dataLink().setOnExit([this](QObject*) { ++exits; });
        layout->addWidget(edtDescricao);
        grid = new ui::DataGrid(clientArea());
        layout->addWidget(grid);
        setActiveControl(edtDescricao);
    }
    void FormShow() override
    {
        TF_DetailGrid5::FormShow();
        ++shows;
    }
    // Bound to the edit in the constructor but given its dataset only in the fixture's SetUp, so
    // the window can be built before any query is attached.
    db::DataSource ds;
    ui::DbEdit* edtDescricao;
    ui::DataGrid* grid;
    int exits = 0;
    int shows = 0;
};

}   // namespace

// Joins a cached-updates list query, its update statements and one detail window. The same window
// is reused for several entry calls within a test, so state left by one call is visible to the
// next.
class DetailGrid : public FormsFixture {
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        list = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
        list->setSql({QStringLiteral(
            "SELECT CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO FROM VORTA_GER.OBJETO_CUSTO ORDER BY CODIGO_OBJETO_CUSTO")});
        upd.insertSql() = {QStringLiteral(
            "INSERT INTO VORTA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (:CODIGO_OBJETO_CUSTO, :DESCRICAO, :ATIVO)")};
        // The row is found by the :OLD_ key and the SET list leaves the key out, so altering a
        // record never changes its code.
        upd.modifySql() = {QStringLiteral(
            "UPDATE VORTA_GER.OBJETO_CUSTO SET DESCRICAO = :DESCRICAO, ATIVO = :ATIVO WHERE CODIGO_OBJETO_CUSTO = :OLD_CODIGO_OBJETO_CUSTO")};
        upd.deleteSql() = {
            QStringLiteral("DELETE FROM VORTA_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :OLD_CODIGO_OBJETO_CUSTO")};
        // Edits and deletes stay in the dataset until they are applied through upd, which is why
        // the tests compare the list with what the database really stores.
        list->setCachedUpdates(true);
        list->setUpdateObject(&upd);
        list->open();
        w = std::make_unique<CostObjectDetail>();
        w->ds.setDataSet(list.get());
    }
    void TearDown() override
    {
        // The window goes first because its data source refers to the list. The list goes next,
        // while upd, to which it was given a pointer, is still alive; left to member destruction,
        // upd would go before the list.
        w.reset();
        list.reset();
        FormsFixture::TearDown();
    }
    /// What the user does while the window is open, then closing it as the title bar would.
    void whileOpen(std::function<void(CostObjectDetail&)> act, bool close = true)
    {
        // Nothing opens here: the handler runs later, when an entry method such as AlteraRegistro
        // shows the window. It copies act, so it outlives this call, and it stays installed for
        // further entry calls until whileOpen replaces it.
        w->showModal = [act, close](TF_DetailGrid5& base) {
            auto& self = static_cast<CostObjectDetail&>(base);
            self.show();
            self.activateWindow();
            // Focus and typed keys are only dependable in an active window, so act has to wait for
            // activation.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&self));
            act(self);
            // An act that has already closed or hidden the window is left alone, so no second
            // close can raise the closing question again.
            if (close && self.isVisible())
                self.close();
        };
    }
    // Reads the stored text straight from the table rather than from the list, so edits still
    // cached do not show. The quoted name is a single identifier that contains the dot.
    QString description(int code)
    {
        return scalar(QStringLiteral("SELECT DESCRICAO FROM \"VORTA_GER.OBJETO_CUSTO\" WHERE CODIGO_OBJETO_CUSTO = %1")
                          .arg(code))
            .toString();
    }

    std::unique_ptr<db::Query> list;
    db::UpdateSql upd;
    std::unique_ptr<CostObjectDetail> w;
};

TEST_F(DetailGrid, ANewRecordLeftEmptyIsDroppedWithoutAQuestion)
{
    // The empty record must leave no trace, so the count after closing is compared with this one.
    const int before = list->recordCount();
    whileOpen([](CostObjectDetail&) {});
    w->NovoRegistro(*list);
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_EQ(list->state(), db::DataSetState::Browse);
    EXPECT_EQ(list->recordCount(), before);
}

TEST_F(DetailGrid, TheClosingQuestionHasThreeAnswers)
{
    struct Case {
        const char* name;
        int answer;
        bool stillOpen;
        const char* stored;
    };
    // The order matters: the first two cases expect the original text of row 10, and only the last
    // one overwrites it.
    const Case cases[] = {
        {"No discards", ui::mrNo, false, "FROTA PESADA - CAMINHÕES"},
        {"Cancel keeps the window open", ui::mrCancel, true, "FROTA PESADA - CAMINHÕES"},
        {"Yes saves", ui::mrYes, false, "FROTA PESADA ALTERADA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the calls of the previous pass; otherwise the exact one-question comparison below
        // would fail from the second case on.
        dialogs.clear();
        // The answer must be scripted before the window opens, since the question is asked inside
        // close().
        dialogs.answer(c.answer);
        ASSERT_TRUE(list->locate(QStringLiteral("CODIGO_OBJETO_CUSTO"), 10));
        bool openAfterClose = false;
        whileOpen(
            [&](CostObjectDetail& self) {
                self.edtDescricao->setFocus();
                self.edtDescricao->selectAll();
                QTest::keyClicks(self.edtDescricao, QStringLiteral("FROTA PESADA ALTERADA"));
                self.close();
                // Read immediately after close(): only the cancel answer leaves the window
                // visible, and hide() then ends that pass without asking again.
                openAfterClose = self.isVisible();
                if (openAfterClose)
                    self.hide();
            },
            false);
        w->AlteraRegistro(*list);
        EXPECT_EQ(dialogs.textsOf(Call::ConfirmCancel),
                  QStringList{QStringLiteral("Dados alterados. Deseja gravar o registro?")});
        EXPECT_EQ(openAfterClose, c.stillOpen);
        EXPECT_EQ(description(10), QString::fromUtf8(c.stored));
        // Reopening reads the rows afresh, so the next case does not start from what this one left
        // in the dataset.
        list->close();
        list->open();
    }
}

TEST_F(DetailGrid, ARejectedSaveKeepsTheWindowOpenWithTheTypedValues)
{
    ASSERT_TRUE(list->locate(QStringLiteral("CODIGO_OBJETO_CUSTO"), 11));
    bool open = false;
    QString shown;
    whileOpen(
        [&](CostObjectDetail& self) {
            self.edtDescricao->setFocus();
            self.edtDescricao->selectAll();
            QTest::keyClicks(self.edtDescricao, QString(120, QLatin1Char('X')));   // longer than the column allows
            self.B_Grava->click();
            // Window state and text are captured before hide(), because both have to be judged as
            // the user would see them right after the refused save.
            open = self.isVisible();
            shown = self.edtDescricao->text();
            self.hide();
        },
        false);
    w->AlteraRegistro(*list);
    EXPECT_TRUE(open);
    ASSERT_EQ(errors.size(), 1);
    // ORA-12899 is Oracle's error for a value too large for its column, here 120 characters in
    // DESCRICAO.
    EXPECT_TRUE(errors.first().startsWith(QLatin1String("ORA-12899"))) << errors.first().toStdString();
    EXPECT_EQ(shown, QString(120, QLatin1Char('X')));
    EXPECT_EQ(description(11), QStringLiteral("FROTA LEVE - VEÍCULOS DE APOIO"));
    // A refused save must also end its transaction, or later work on the connection would run
    // inside it.
    EXPECT_FALSE(host->inTransaction());
}

TEST_F(DetailGrid, NewWithAFocusedEditSavesItsTextAndRunsItsExitOnce)
{
    whileOpen(
        [](CostObjectDetail& self) {
            // The window has an edit for DESCRICAO only, so the key and ATIVO are set directly on
            // the record being inserted.
            self.MainTable->fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).setAsInteger(40);
            self.MainTable->fieldByName(QStringLiteral("ATIVO")).setAsInteger(1);
            self.edtDescricao->setFocus();
            QTest::keyClicks(self.edtDescricao, QStringLiteral("NOVO CENTRO"));
            // A programmatic click() does not move the focus, so the edit is still focused with
            // its text just typed; the save itself has to take that text over.
            self.B_Novo->click();   // saves and starts the next new record
            self.hide();
        },
        false);
    w->NovoRegistro(*list);
    EXPECT_EQ(w->exits, 1);
    EXPECT_EQ(description(40), QStringLiteral("NOVO CENTRO"));
    EXPECT_GE(w->shows, 2);   // the show handler ran again for the next record
    EXPECT_EQ(list->state(), db::DataSetState::Browse);   // the next, untouched record was cancelled
}

TEST_F(DetailGrid, TheLayoutsActiveControlTakesTheFocusOnEveryShow)
{
    EXPECT_EQ(w->FirstTabField, w->edtDescricao) << "named by the derived window after the base's FormCreate";
    QList<QWidget*> focused;
    whileOpen([&](CostObjectDetail& self) {
        focused << self.focusWidget();
        // Moves the focus away from the edit, so the second show proves that it is set again and
        // not merely left where it was.
        self.grid->setFocus();
    });
    w->NovoRegistro(*list);
    w->AlteraRegistro(*list);
    EXPECT_EQ(focused, (QList<QWidget*>{w->edtDescricao, w->edtDescricao}));

    // A first field the window chose itself stays when the active control is named again.
    w->FirstTabField = w->grid;
    w->setActiveControl(w->edtDescricao);
    EXPECT_EQ(w->FirstTabField, w->grid);
    focused.clear();
    // The handler installed above is still in place and records into the list just cleared, so
    // exactly one entry is expected.
    w->AlteraRegistro(*list);
    EXPECT_EQ(focused, QList<QWidget*>{w->grid});
}

TEST_F(DetailGrid, WithoutTheAlterRightTheWindowIsReadOnlyUntilTheNextNewRecord)
{
    // With 1 as the second argument an alter opens locked; the zeros further down let a new record
    // open fully enabled.
    rights(0, 1, 0);
    // Starts the grid as editable, so a read-only grid seen later can only come from the lock.
    w->grid->setReadOnly(false);
    // An action that only reads (an export) stays as it is, button and menu item.
    auto* exportar = new ui::ToolbarButton(QStringLiteral("B_Exportar"), QStringLiteral("&Exportar"), QString(), QIcon(), w.get());
    QAction* exportar1 = w->PopupMenu1->addItem(QStringLiteral("Exportar1"), QStringLiteral("&Exportar"));
    forms::TF_DetailGrid5::marcarSomenteLeitura(*exportar);
    forms::TF_DetailGrid5::marcarSomenteLeitura(*exportar1);
    bool closeAsked = false;
    QList<bool> buttons;
    whileOpen([&](CostObjectDetail& self) {
        buttons = {self.B_Novo->isEnabled(),
                   self.B_Grava->isEnabled(),
                   self.B_Sair->isEnabled(),
                   self.PopupMenu1->item(QStringLiteral("Grava1"))->isEnabled(),
                   self.PopupMenu1->item(QStringLiteral("Sair1"))->isEnabled(),
                   self.PopupMenu2->item(QStringLiteral("Exclui1"))->isEnabled(),
                   self.grid->isReadOnly(),
                   exportar->isEnabled(),
                   exportar1->isEnabled()};
        // Closed inside the handler so that any question raised by closing is already recorded
        // when the next line looks for it.
        self.close();
        closeAsked = !dialogs.calls().isEmpty();
    });
    // Each read-only alter of the reused window locks it; the states saved are the first ones.
    int saved = 0;
    for (int alter = 1; alter <= 3; ++alter) {
        w->AlteraRegistro(*list);
        // In the order collected: new and save are off, exit is on, then Grava1 off, Sair1 on and
        // Exclui1 off. The seventh value is the grid being read-only, and the last two are the
        // marked export button and item.
        EXPECT_EQ(buttons, (QList<bool>{false, false, true, false, true, false, true, true, true})) << "alter " << alter;
        EXPECT_FALSE(closeAsked) << "alter " << alter;
        if (alter == 1)
            saved = w->savedObjectsCount();
        EXPECT_GT(w->savedObjectsCount(), 5) << "alter " << alter;
        // Saving again on the second alter would store the disabled states as the originals, and
        // the next new record would then restore a locked window.
        EXPECT_EQ(w->savedObjectsCount(), saved) << "alter " << alter << ": the locked states are not saved again";
        EXPECT_FALSE(w->hasShowHandler()) << "alter " << alter;
    }

    rights(0, 0, 0);
    whileOpen([&](CostObjectDetail& self) {
        buttons = {self.B_Novo->isEnabled(), self.B_Grava->isEnabled(),
                   self.PopupMenu1->item(QStringLiteral("Grava1"))->isEnabled(), self.grid->isReadOnly()};
    });
    w->NovoRegistro(*list);
    EXPECT_EQ(buttons, (QList<bool>{true, true, true, false}));
    // A new record puts the saved states back and empties the store, so a later lock starts from
    // the real states again.
    EXPECT_EQ(w->savedObjectsCount(), 0);
    EXPECT_TRUE(w->hasShowHandler());
    for (const char* item : {"Novo1", "Grava1"})
        EXPECT_TRUE(w->PopupMenu1->item(QString::fromLatin1(item))->isEnabled()) << item;
    EXPECT_TRUE(w->PopupMenu2->item(QStringLiteral("Adiciona1"))->isEnabled());
}

TEST_F(DetailGrid, DeleteAndView)
{
    const int count = scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_GER.OBJETO_CUSTO\"")).toInt();
    ASSERT_TRUE(list->locate(QStringLiteral("CODIGO_OBJETO_CUSTO"), 21));   // used by nothing
    // With false as the second argument no question is asked and the third argument serves as the
    // answer: mrNo keeps the row, mrYes deletes it.
    w->ExcluiRegistro(*list, false, ui::mrNo);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_GER.OBJETO_CUSTO\"")).toInt(), count);
    w->ExcluiRegistro(*list, false, ui::mrYes);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_GER.OBJETO_CUSTO\"")).toInt(), count - 1);
    EXPECT_TRUE(dialogs.calls().isEmpty());

    // Asked, and refused by the database (a vehicle uses cost object 10): rolled back and cancelled.
    ASSERT_TRUE(list->locate(QStringLiteral("CODIGO_OBJETO_CUSTO"), 10));
    dialogs.answer(ui::mrYes);
    // Now the question is asked, and its scripted mrYes counts instead of the mrNo passed in. The
    // database error reaches the caller after the clean-up checked below.
    EXPECT_THROW(w->ExcluiRegistro(*list, true, ui::mrNo), db::SqlError);
    EXPECT_EQ(dialogs.textsOf(Call::Confirm), QStringList{QStringLiteral("Deseja excluir registro?")});
    EXPECT_FALSE(list->updatesPending());
    // The cancelled delete must bring the record back into the list, not only keep it in the
    // table.
    EXPECT_TRUE(list->locate(QStringLiteral("CODIGO_OBJETO_CUSTO"), 10));
    EXPECT_FALSE(host->inTransaction());

    // Viewing leaves save and new as they were.
    w->PopupMenu1->item(QStringLiteral("Novo1"))->setEnabled(false);
    QList<bool> during;
    whileOpen([&](CostObjectDetail& self) { during = {self.B_Grava->isEnabled(), self.B_Novo->isEnabled()}; });
    w->ConsultaRegistro(*list);
    EXPECT_EQ(during, (QList<bool>{false, false}));
    EXPECT_TRUE(w->B_Grava->isEnabled());
    EXPECT_TRUE(w->PopupMenu1->item(QStringLiteral("Grava1"))->isEnabled());
    // Only the menu item was disabled beforehand, yet the button is expected to be disabled too,
    // so both must come back in the same state.
    EXPECT_FALSE(w->B_Novo->isEnabled());
    EXPECT_FALSE(w->PopupMenu1->item(QStringLiteral("Novo1"))->isEnabled());
}

TEST_F(DetailGrid, AFailingRightsQueryStopsTheEntryMethod)
{
    // Closing the connection and clearing its parameters makes the rights query fail, and the
    // error must leave AlteraRegistro before the window is shown.
    dm->Database1->close();
    dm->Database1->setParams({});
    bool shown = false;
    whileOpen([&](CostObjectDetail&) { shown = true; });
    EXPECT_THROW(w->AlteraRegistro(*list), db::SqlError);
    EXPECT_FALSE(shown);
}

TEST_F(DetailGrid, ADeleteInsideAnOpenTransactionLeavesItsCommitToTheOwnerAndARefusedOneUndoesTheWhole)
{
    const QString count = QStringLiteral("SELECT count(*) FROM \"VORTA_GER.OBJETO_CUSTO\"");
    const int before = scalar(count).toInt();
    host->begin();
    ASSERT_TRUE(list->locate(QStringLiteral("CODIGO_OBJETO_CUSTO"), 21));   // used by nothing
    w->ExcluiRegistro(*list, false, ui::mrYes);
    // Counted within the same open transaction, so the delete is visible although nothing is
    // committed yet.
    EXPECT_EQ(scalar(count).toInt(), before - 1);
    EXPECT_TRUE(host->inTransaction());   // the owner's to commit
    host->rollback();
    EXPECT_EQ(scalar(count).toInt(), before);

    // The rollback restored row 21 in the table only; reopening brings the list back in line with
    // it.
    list->close();
    list->open();
    host->begin();
    // A change of the owner's own on another row, used as a marker: if the refused delete undid
    // only its own work, this text would survive.
    host->execNative(
        QStringLiteral("UPDATE \"VORTA_GER.OBJETO_CUSTO\" SET DESCRICAO = 'DO DONO' WHERE CODIGO_OBJETO_CUSTO = 21"));
    ASSERT_TRUE(list->locate(QStringLiteral("CODIGO_OBJETO_CUSTO"), 10));   // a vehicle uses it
    EXPECT_THROW(w->ExcluiRegistro(*list, false, ui::mrYes), db::SqlError);
    // After a refusal the owner's transaction is already gone, so a caller that catches the error
    // has nothing left to commit.
    EXPECT_FALSE(host->inTransaction());
    EXPECT_NE(description(21), QStringLiteral("DO DONO"));
    EXPECT_EQ(scalar(count).toInt(), before);
}
