// The SQL console: SQL*Plus-style splitting, and the program run on a fresh demo database.

#include "toolrun.h"
#include "testdatabase.h"
#include "pgtestserver.h"
#include "tools/sqlplusscript.h"

#include <QTemporaryDir>

using vorta::tools::SqlPlusScript;

// Calls the splitter directly, with no process and no database. Whole lists are compared, so a
// stray empty statement or a lost line break fails just as a wrong split does.
TEST(SqlPlusScript, SplitsLikeSqlPlus)
{
    struct Case {
        const char* name;
        const char* text;
        QStringList expected;
    };
    // Together the cases fix these rules: a semicolon at the end of a line ends a statement unless
    // a quoted text is still open, and a block opening with begin or declare runs on to a line
    // holding only a slash. A plain statement loses its final semicolon, while a block keeps the
    // one after its end.
    const Case cases[] = {
        {"two statements",
         "select 1 from dual;\nselect 2\n  from dual;\n",
         {"select 1 from dual", "select 2\n  from dual"}},
        {"semicolon inside a text", "select ';' x from dual\n where 1 = 1;", {"select ';' x from dual\n where 1 = 1"}},
        {"text spanning a semicolon line", "select 'a;\nb' x from dual;", {"select 'a;\nb' x from dual"}},
        {"block ends at slash",
         "begin\n  null;\n  commit;\nend;\n/\nselect 1 from dual;",
         {"begin\n  null;\n  commit;\nend;", "select 1 from dual"}},
        {"declare block", "DECLARE\nBEGIN NULL; END;\n/", {"DECLARE\nBEGIN NULL; END;"}},
        {"slash runs a statement", "select 1 from dual\n/", {"select 1 from dual"}},
        {"blank lines and comments between", "\n-- note\n\nselect 1 from dual;\n\n", {"select 1 from dual"}},
        {"unterminated last statement", "select 1 from dual", {"select 1 from dual"}},
        {"carriage returns", "select 1 from dual;\r\n", {"select 1 from dual"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlPlusScript::split(QString::fromUtf8(c.text)), c.expected) << c.name;
}

namespace {
// Runs with the environment and folder of the test itself; a test that needs others calls runTool
// directly.
ToolRun console(const QStringList& args, const QByteArray& input = {})
{
    return runTool(QStringLiteral("vorta-sql"), args, input);
}
}   // namespace

TEST(VortaSql, RunsOracleStatementsInOneSession)
{
    // Declared before the database, so destroyed after it: the folder is still there when the
    // ScratchDatabase goes.
    QTemporaryDir dir;
    testdb::ScratchDatabase database(dir.path(), QStringLiteral("demo.vdb"));
    const QString db = database.name();
    // With no statement among the arguments, the script comes from standard input. One run is one
    // session, so Get_Empresa returns the 2 that the block has just set. ADD_MONTHS on 31 October
    // gives 30/11/2003, November having no 31st, and the difference of two equal dates prints as
    // the plain number 0.
    ToolRun r = console(
        {QStringLiteral("--database"), db, QStringLiteral("--create"), QStringLiteral("--demo")},
        "begin\n  VORTA.PKG_VORTA.SET_EMPRESA(2);\nend;\n/\n"
        "select VORTA.PKG_VORTA.Get_Empresa EMPRESA, user \"USER\" from dual;\n"
        "select CODIGO_EMPRESA, RAZAO_SOCIAL from VORTA_FIS.EMPRESA where CODIGO_EMPRESA < 3 order by 1;\n"
        "select ADD_MONTHS(DATE '2003-10-31', 1) D, TRUNC(SYSDATE) - TRUNC(SYSDATE) N from dual;\n");
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // A date prints as the session shows dates, not as its count of days.
    EXPECT_EQ(r.out,
              QStringLiteral("EMPRESA\tUSER\n2\tVORTA\nCODIGO_EMPRESA\tRAZAO_SOCIAL\n1\tTRANSPORTADORA VORTA "
                             "LTDA\n2\tVORTA AGRONEGÓCIOS S.A.\nD\tN\n30/11/2003\t0\n"));

    // An error goes to standard error and the exit status; the statements before it stay done.
    r = console({QStringLiteral("--database"), db, QStringLiteral("delete VORTA_FIS.EMPRESA where CODIGO_EMPRESA = 1;"),
                 QStringLiteral("select count(*) N from VORTA_FIS.EMPRESA;")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ORA-02292"))) << r.err.toStdString();
    // The count comes out although the delete before it failed: a plain run goes on to the next
    // statement, and the exit status still reports the error. All 3 companies are there, so the
    // delete removed nothing.
    EXPECT_EQ(r.out, QStringLiteral("N\n3\n"));

    // A database that does not exist, and creating over an existing one, are refused.
    const QString missing = testdb::onPostgres()
        ? testpg::withDatabase(testpg::serverUri(), QStringLiteral("vorta_nada"))
        : dir.filePath(QStringLiteral("nada.vdb"));
    r = console({QStringLiteral("--database"), missing, QStringLiteral("select 1 from dual;")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ORA-01034")));
    r = console({QStringLiteral("--database"), db, QStringLiteral("--create")});
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(r.err.isEmpty());
}

TEST(VortaSql, HoldsTheWriteLockForAGivenTime)
{
    QTemporaryDir dir;
    testdb::ScratchDatabase database(dir.path(), QStringLiteral("demo.vdb"));
    const QString db = database.name();
    ASSERT_EQ(console({QStringLiteral("--database"), db, QStringLiteral("--create"), QStringLiteral("--demo")}).status,
              0);
    const QStringList razao{QStringLiteral("--database"), db,
                            QStringLiteral("select RAZAO_SOCIAL from VORTA_FIS.EMPRESA where CODIGO_EMPRESA = 1;")};
    // Read before the holder starts, to be compared with what others see while the update is
    // pending.
    const QString antes = console(razao).out;

    // The statements run inside the held transaction: others read the data as it was, and a writer
    // that does not wait long enough is refused.
    QProcess holder;
    // waitForReadyRead watches only the current read channel, which is standard output by default;
    // the mark arrives on standard error.
    holder.setReadChannel(QProcess::StandardError);
    // The 2 seconds have to outlast both the read and the refused update below, which must happen
    // while the lock is held.
    holder.start(toolPath(QStringLiteral("vorta-sql")),
                 {QStringLiteral("--database"), db, QStringLiteral("--hold-lock"), QStringLiteral("2"),
                  QStringLiteral("update VORTA_FIS.EMPRESA set RAZAO_SOCIAL = 'EM USO' where CODIGO_EMPRESA = 1;")});
    QByteArray held;
    // The text may arrive in pieces, so it is gathered until the mark is complete. The loop also
    // ends when the process exits or stays silent for 30 seconds, and the assertion after it then
    // shows what was said.
    while (!held.contains("Bloqueio de gravação tomado") && holder.waitForReadyRead(30000))
        held += holder.readAllStandardError();
    ASSERT_TRUE(held.contains("Bloqueio de gravação tomado por 2 s.")) << held.toStdString();
    EXPECT_EQ(console(razao).out, antes);
    QProcessEnvironment impatient = QProcessEnvironment::systemEnvironment();
    // Far shorter than the 2 second hold, so the writer gives up while the lock is still taken; a
    // longer patience could let it wait and succeed.
    impatient.insert(QStringLiteral("VORTA_DB_BUSY_TIMEOUT_MS"), QStringLiteral("200"));
    // SQLite's lock is the whole file's; a server locks the rows the held statements wrote.
    const QString other = testdb::onPostgres() ? QStringLiteral("1") : QStringLiteral("2");
    const ToolRun writer = runTool(
        QStringLiteral("vorta-sql"),
        {QStringLiteral("--database"), db,
         QStringLiteral("update VORTA_FIS.EMPRESA set RAZAO_SOCIAL = 'OUTRA' where CODIGO_EMPRESA = %1;").arg(other)},
        {}, impatient);
    EXPECT_EQ(writer.status, 1);
    EXPECT_TRUE(writer.err.contains(QStringLiteral("ORA-00054: banco de dados ocupado"))) << writer.err.toStdString();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0);
    // Returns only what came after the loop's last read, which includes the release message.
    EXPECT_TRUE(holder.readAllStandardError().contains("Bloqueio de gravação liberado."));
    // The held update was committed at the release. On a server both updates aim at company 1, so
    // this also shows that OUTRA was not written.
    EXPECT_EQ(console(razao).out, QStringLiteral("RAZAO_SOCIAL\nEM USO\n"));

    // A statement that fails undoes the held transaction; the time must be a number.
    ToolRun r = console(
        {QStringLiteral("--database"), db, QStringLiteral("--hold-lock"), QStringLiteral("0"),
         QStringLiteral("update VORTA_FIS.EMPRESA set RAZAO_SOCIAL = 'DESFEITA' where CODIGO_EMPRESA = 1;"),
         QStringLiteral("select * from VORTA_FIS.NADA;")});
    EXPECT_EQ(r.status, 1);
    // The first update had succeeded before the second statement failed; finding EM USO and not
    // DESFEITA shows that it was rolled back too.
    EXPECT_EQ(console(razao).out, QStringLiteral("RAZAO_SOCIAL\nEM USO\n"));
    // ... a number of seconds it can wait: at least 0, at most a day.
    for (const char* time : {"um", "nan", "inf", "-1", "1e300", "86401"}) {
        // The values nan, inf and 1e300 can pass as floating-point numbers, so parsing alone does
        // not rule them out; 86401 is one second more than a day (24 * 3600 = 86400).
        SCOPED_TRACE(time);
        r = console({QStringLiteral("--database"), db, QStringLiteral("--hold-lock"), QString::fromLatin1(time)});
        // A bad option value gives 2, apart from the 1 of a failed statement.
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("--hold-lock espera um número de segundos"))) << r.err.toStdString();
    }
}

TEST(VortaSql, ATargetWithAPasswordIsRefusedBeforeAFileOrAServerIsTouched)
{
    // Run in an empty folder: a connection string taken as a file name would be created there.
    QTemporaryDir dir;
    // An invalid QTemporaryDir has an empty path, and runTool would then run the program in the
    // test's own folder.
    ASSERT_TRUE(dir.isValid());
    // Holds characters that are delimiters in a URI, so the last target cannot be cut simply at
    // the first one.
    const QString password = QStringLiteral("s3n@/h?a");
    const QStringList targets = {
        QStringLiteral("host=/tmp dbname=vorta user=erp password=%1").arg(password),
        QStringLiteral("host=/tmp dbname=vorta password='%1 x'").arg(password),
        QStringLiteral("host=/tmp password=%1 x dbname=vorta").arg(password),   // pairs libpq cannot read
        QStringLiteral("postgresql://erp:%1@localhost/vorta").arg(password),
    };
    for (const QString& target : targets) {
        // Asks for --create, the option under which a target taken for a file name would leave a
        // file behind.
        const ToolRun r = runTool(QStringLiteral("vorta-sql"),
                                  {QStringLiteral("--database"), target, QStringLiteral("--create")}, {},
                                  QProcessEnvironment::systemEnvironment(), dir.path());
        EXPECT_EQ(r.status, 1) << target.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("ORA-12154"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("PGPASSWORD"))) << r.err.toStdString();
        // Both streams are searched, since the message may quote the target but not its password.
        EXPECT_FALSE((r.err + r.out).contains(password)) << r.err.toStdString();
    }
    // Checked once, after all the targets. Hidden entries count too, and the dot entries are left
    // out because they would keep the list from being empty.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
        << "a file was created";
}
