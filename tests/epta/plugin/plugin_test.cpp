// The plug-in library as the host sees it: loaded, bound to the host's session, the console opened,
// and its module-wide instances released by LibExit.

#include "forms/tf_pesquisaglobal.h"
#include "platform/db/connection.h"
#include "server/engine/server.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vorta;

// One test walks the library's whole life, because its instances are module-wide: load, DBSync,
// the console's entry point, LibExit, unload. Each step needs the state left by the one before it.
TEST(Plugin, LifecycleThroughItsEntryPoints)
{
    // Declared first so that it is destroyed last, after the database object and the host
    // connection that use its folder.
    QTemporaryDir dir;
    testdb::ScratchDatabase database(dir.path(), QStringLiteral("demo.vdb"));
    const QString path = database.name();
    server::install();
    server::createDatabase(path, true, dir.path());
    auto host = db::Connection::open({path});

    QLibrary lib(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libIntegracaoEPTA.so")));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    // resolve() gives a null pointer for a name the library does not export, so all four pointers
    // are checked before the first call.
    auto dbSync = reinterpret_cast<void (*)(void*, void*, void*)>(lib.resolve("DBSync"));
    auto ex = reinterpret_cast<void (*)(void*, unsigned char)>(lib.resolve("Ex_F_IntegracaoEPTA"));
    auto libExit = reinterpret_cast<void (*)()>(lib.resolve("LibExit"));
    auto instances = reinterpret_cast<int (*)()>(lib.resolve("ModuleInstancesSet"));
    ASSERT_TRUE(dbSync && ex && libExit && instances);
    // 31 is binary 11111, five bits set; after LibExit the same call must give 0.
    EXPECT_EQ(instances(), 31);   // the five module-wide instances exist from load on
    forms::TF_PesquisaGlobal5* lookup = forms::TF_PesquisaGlobal5::moduleInstance();
    ASSERT_NE(lookup, nullptr);   // other libraries reach the module's lookup
    EXPECT_EQ(lookup->objectName(), QStringLiteral("F_PesquisaGlobal5"));

    for (const auto& [name, value, order] :
         {std::tuple{"*BDE*LANGUAGE", "3", 2}, std::tuple{"*BDE*DEFAULT COMPANY", "1", 1}})
        host->execNative(
            QStringLiteral("INSERT INTO temp.\"VORTA.VORTA_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)"),
            {QString::fromLatin1(name), QString::fromLatin1(value), order});
    host->execute(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(1); END;"));
    dbSync(nullptr, host->handle(), nullptr);
    // Counted through the host's own connection, since a temporary table belongs to one session:
    // DBSync has taken the rows away.
    EXPECT_EQ(host->queryValueNative(QStringLiteral("SELECT count(*) FROM temp.\"VORTA.VORTA_SESSION\"")).toInt(), 0);

    ex(nullptr, 0);   // non-modal: shown at once
    QWidget* console = nullptr;
    // The entry point returns nothing, so the window is looked for among the application's own;
    // isVisible() passes over a hidden one of the same name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_IntegracaoEPTA") && w->isVisible())
            console = w;
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->windowTitle(), QStringLiteral("Integração EPTA-ZNT"));
    QWidget* exitButton = console->findChild<QWidget*>(QStringLiteral("B_Sair"));
    ASSERT_NE(exitButton, nullptr);
    EXPECT_EQ(exitButton->property("text").toString(), QStringLiteral("E&xit"));   // LANGUAGE 3

    libExit();
    // Asked before unload(), because the resolved pointers lead into the library.
    EXPECT_EQ(instances(), 0);
    EXPECT_EQ(forms::TF_PesquisaGlobal5::moduleInstance(), nullptr);
    EXPECT_TRUE(host->isOpen());   // the host's session is never closed by the library
    EXPECT_TRUE(lib.unload());
}
