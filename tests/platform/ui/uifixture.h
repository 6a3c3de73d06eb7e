/*
 * Gives widget tests live data to edit. `SetUp` fills the table, opens a query with cached updates
 * and its own statements for writing back, and points `ds` at it, so controls bound to `ds` work
 * on the rows of `q`. A test puts its controls in `window`, then calls `showWindow` before sending
 * keys.
 */
#pragma once
// A dataset of three items on a fresh database, a data source over it, the scripted dialog service
// and an exception handler that records what reaches it.

#include "platform/db/dbfixture.h"

#include "platform/db/datasource.h"
#include "platform/db/query.h"
#include "platform/db/updatesql.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/scripteddialogservice.h"

#include <QTest>
#include <QWidget>

#include <memory>

class UiFixture : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        conn->execScriptNative(QStringLiteral(
            "INSERT INTO \"T.ITEM\" (ID, ID_PAI, NOME, VALOR) VALUES (1, 1, 'um', 1.5), (2, 1, 'dois', 2), (3, 2, 'tres', NULL);"));
        // The query does not select `ID_PAI`, so inserted rows get the constant 1.
        upd.insertSql() = {
            QStringLiteral("INSERT INTO T.ITEM (ID, ID_PAI, NOME, VALOR, DATA) VALUES (:ID, 1, :NOME, :VALOR, :DATA)")};
        // `OLD_ID` finds the row by its former key, which keeps an edit of `ID` itself possible.
        upd.modifySql() = {QStringLiteral(
            "UPDATE T.ITEM SET ID = :ID, NOME = :NOME, VALOR = :VALOR, DATA = :DATA WHERE ID = :OLD_ID")};
        upd.deleteSql() = {QStringLiteral("DELETE FROM T.ITEM WHERE ID = :OLD_ID")};
        q = std::make_unique<vorta::db::Query>();
        q->setSql({QStringLiteral("SELECT ID, NOME, VALOR, DATA FROM T.ITEM ORDER BY ID")});
        q->setCachedUpdates(true);
        q->setUpdateObject(&upd);
        q->open();
        ds.setDataSet(q.get());
        vorta::ui::EventGuard::setExceptionHandler([this](QObject* sender, std::exception_ptr, const QString& message) {
            errors << message;
            errorSenders << sender;
        });
    }

    void TearDown() override
    {
        // The handler captures this fixture, so it goes first. Then each user goes before what it
        // uses: controls before `ds`, the link before the query, the query before the base's
        // connection.
        vorta::ui::EventGuard::setExceptionHandler({});
        window.reset();
        ds.setDataSet(nullptr);
        q.reset();
        DbFixture::TearDown();
    }

    /// A shown, active top-level window for widgets that need focus and shortcuts.
    QWidget* showWindow()
    {
        window->resize(640, 300);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window.get();
    }

    vorta::db::Field& field(const char* name) { return q->fieldByName(QString::fromLatin1(name)); }

    vorta::ui::ScriptedDialogService dialogs;
    vorta::db::UpdateSql upd;
    std::unique_ptr<vorta::db::Query> q;
    vorta::db::DataSource ds;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QStringList errors;
    QList<QObject*> errorSenders;
};
