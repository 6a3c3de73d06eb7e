#pragma once
// A demo database created by the embedded server, the host's session on it, and the library's data
// module, as the host leaves them after loading the library (not yet bound).

#include "frame/tdatamodule_library.h"
#include "platform/db/connection.h"
#include "platform/db/regionalsettings.h"
#include "platform/ui/scripteddialogservice.h"
#include "server/engine/server.h"
#include "testdatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorta::db::RegionalSettings::instance().useBrazilian();
        ASSERT_TRUE(dir.isValid());
        database = std::make_unique<testdb::ScratchDatabase>(dir.path(), QStringLiteral("demo.vdb"));
        databasePath = database->name();
        vorta::server::install();
        vorta::server::createDatabase(databasePath, true, dir.path());
        host = vorta::db::Connection::open({databasePath});
        dm = std::make_unique<vorta::frame::TDataModule_Library>(nullptr, dir.path());
    }
    void TearDown() override
    {
        dm.reset();
        host.reset();
        database.reset();
    }
    /// Binds the data module to the host's session directly (as after DBSync).
    void bind() { dm->Database1->bindHandle(host->handle()); }
    void writeSessionRow(const QString& name, const QString& value, int order)
    {
        host->execNative(
            QStringLiteral("INSERT INTO temp.\"VORTA.VORTA_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)"),
            {name, value, order});
    }

    QTemporaryDir dir;
    std::unique_ptr<testdb::ScratchDatabase> database;
    QString databasePath;   ///< what a connection to the test's database is given
    std::shared_ptr<vorta::db::Connection> host;
    std::unique_ptr<vorta::frame::TDataModule_Library> dm;
    vorta::ui::ScriptedDialogService dialogs;
};
