// Windows that list a folder beside the live database — the import's file dialog, the print dialog
// with its file-name completer — must never open a file of that folder to learn its type. Closing any
// descriptor of a file drops every POSIX lock the process holds on it; SQLite's locks on the database,
// its -wal and its -shm would be gone while the connection still relies on them, and a second process
// would take itself for the last connection and remove the -wal under the running session.

#include "platform/db/connection.h"
#include "platform/report/report.h"
#include "platform/report/reportoutput.h"
#include "platform/ui/filelistguard.h"
#include "platform/ui/qtdialogservice.h"
#include "server/engine/server.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QFile>
#include <QFileSystemModel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace vorta;

namespace {

/// While it lives: the first dialog shown whose file list loads `folder` is painted once the folder
/// is loaded, then closed. A list that never loads closes the dialog after a while (a failure).
class ListAndClose : public QObject {
public:
    explicit ListAndClose(const QString& folder) : m_folder(QDir(folder).canonicalPath())
    {
        qApp->installEventFilter(this);
    }
    ~ListAndClose() override { qApp->removeEventFilter(this); }

    bool loaded = false;
    QStringList listed;   ///< the names the list showed for the folder

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* dialog = e->type() == QEvent::Show ? qobject_cast<QDialog*>(o) : nullptr;
        if (!dialog || m_seen.contains(dialog))
            return false;
        const auto models = dialog->findChildren<QFileSystemModel*>();
        if (models.isEmpty())
            return false;
        m_seen << dialog;
        for (QFileSystemModel* m : models) {
            connect(m, &QFileSystemModel::directoryLoaded, dialog, [this, dialog, m](const QString& path) {
                if (loaded || QDir(path).canonicalPath() != m_folder)
                    return;
                loaded = true;
                const QModelIndex root = m->index(path);
                for (int r = 0; r < m->rowCount(root); ++r)
                    listed << m->fileName(m->index(r, 0, root));
                QTimer::singleShot(0, dialog, [dialog] {
                    dialog->grab();   // icons and types of every row drawn
                    dialog->reject();
                });
            });
        }
        QTimer::singleShot(60000, dialog, &QDialog::reject);
        return false;
    }

private:
    QString m_folder;
    QList<QObject*> m_seen;
};

struct SqlRun {
    int status;
    QString out;
    QString err;
};

/// The SQL console in a process of its own: it opens the database, runs the statements and closes it.
SqlRun otherProcess(const QString& database, const QStringList& statements)
{
    QProcess p;
    p.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorta-sql")),
            QStringList{QStringLiteral("--database"), database} + statements);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

/// HOME pointed elsewhere while it lives (the print dialog's completer lists the home folder).
struct HomeAt {
    explicit HomeAt(const QString& folder) : before(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(folder)); }
    ~HomeAt() { qputenv("HOME", before); }
    QByteArray before;
};

}   // namespace

TEST(FileLists, ListingTheDatabasesFolderKeepsTheSessionsLocks)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> show;
    };
    const Case cases[] = {
        {"the import's file dialog",
         [](const QString& folder) {
             ui::QtDialogService dialogs;
             EXPECT_EQ(dialogs.openFile(QStringLiteral("Arquivo de Abastecimento"), QStringLiteral(".txt"), folder),
                       QString());
         }},
        {"the print dialog",
         [](const QString& folder) {
             HomeAt home(folder);
             report::Report report;
             report::QtReportOutput().print(report);
         }},
    };
    server::install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString database = dir.filePath(QStringLiteral("demo.vdb"));
        server::createDatabase(database, false, dir.path());
        auto session = db::Connection::open({database});
        session->execScriptNative(
            QStringLiteral("CREATE TABLE \"T.MARCA\" (N INTEGER); INSERT INTO \"T.MARCA\" VALUES (1), (2);"));
        {
            QFile epta(dir.filePath(QStringLiteral("ABAST.txt")));
            ASSERT_TRUE(epta.open(QIODevice::WriteOnly));
            epta.write("0001ABC1D23\r\n");
        }
        const QString wal = database + QStringLiteral("-wal");
        ASSERT_TRUE(QFile::exists(wal));
        ASSERT_TRUE(QFile::exists(database + QStringLiteral("-shm")));

        {
            ListAndClose lister(dir.path());
            c.show(dir.path());
            EXPECT_TRUE(lister.loaded) << "the list never loaded the folder";
            EXPECT_TRUE(lister.listed.contains(QStringLiteral("ABAST.txt")))
                << lister.listed.join(QLatin1Char(' ')).toStdString();
        }

        // Had our locks been dropped, this process would find itself the last connection when it
        // closes, checkpoint and remove the -wal that our session still writes to.
        SqlRun r = otherProcess(
            database,
            {QStringLiteral("insert into T.MARCA (N) values (3);"), QStringLiteral("select count(*) N from T.MARCA;")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), "N\n3\n");
        EXPECT_TRUE(QFile::exists(wal)) << "the -wal was removed under the live session";

        session->execNative(QStringLiteral("INSERT INTO \"T.MARCA\" VALUES (4)"));
        EXPECT_EQ(session->queryValueNative(QStringLiteral("SELECT count(*) FROM \"T.MARCA\"")).toInt(), 4);
        r = otherProcess(database, {QStringLiteral("select count(*) N from T.MARCA;")});
        EXPECT_EQ(r.out.toStdString(), "N\n4\n") << r.err.toStdString();
    }
}

// The file dialog's name column takes the width the size, type and date leave, so that a fuel file's
// long name, which ends in its date, shows whole.
TEST(FileLists, TheFileDialogsNamesTakeTheFreeWidth)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString name = QStringLiteral("ABASTECIMENTOS_EPTA_FROTA_PESADA_20260108_1530.txt");
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    ui::FileListGuard guard;
    QFileDialog dialog(nullptr, QStringLiteral("Arquivo EPTA"), folder.path());
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    QElapsedTimer waited;
    waited.start();
    while (details->model()->rowCount(details->rootIndex()) == 0 && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    ASSERT_GT(details->model()->rowCount(details->rootIndex()), 0);

    QHeaderView* header = details->header();
    int columns = 0;
    for (int c = 0; c < header->count(); ++c)
        columns += header->isSectionHidden(c) ? 0 : header->sectionSize(c);
    EXPECT_NEAR(columns, details->viewport()->width(), 2) << "the columns fill the list";
    EXPECT_GT(header->sectionSize(0), header->sectionSize(header->count() - 1)) << "the name has the free width";
    EXPECT_GE(header->sectionSize(0), details->fontMetrics().horizontalAdvance(name) + 24) << "the name whole";
}
