// The epta program on a PostgreSQL database when something fails around it: an address that is wrong,
// carries a password or names a login, server or database that is not there; a login without rights on
// the schemas; another session holding the rows a run needs past the busy timeout; the program killed in
// the middle of an import; the server cutting its connection in the middle of an import and of a
// processing. Each case compares every table before and after, and then runs the command again.

#include "toolrun.h"
#include "testdatabase.h"
#include "pgtestserver.h"

#include "platform/db/connection.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QThread>

using vorta::db::Connection;

namespace {

/// A run waiting mid-transaction on its log: idle, or in the middle of a COPY of the lines.
const QString kMidTransaction = QStringLiteral(
    "xact_start IS NOT NULL AND (state = 'idle in transaction' OR query LIKE 'COPY %')");

constexpr int kLinesBeyondAPipe = 3000;

class EptaServerFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testdb::onPostgres())
            GTEST_SKIP() << "faults of a database server; the embedded engine's are EptaFaults'";
        m_database = std::make_unique<testdb::ScratchDatabase>(m_dir.path());
        ASSERT_NO_FATAL_FAILURE(createDemo(m_database->name()));
    }

    /// The demo database, with stock enough for any file, at the address given.
    void createDemo(const QString& db)
    {
        m_db = db;
        const ToolRun r = runTool(QStringLiteral("vorta-sql"),
                                  {QStringLiteral("--database"), m_db, QStringLiteral("--create"),
                                   QStringLiteral("--demo"),
                                   QStringLiteral("UPDATE VORTA_MAT.ESTOQUE_MATERIAL SET QUANTIDADE_SALDO = 1e12;")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        m_arquivo = m_dir.filePath(QStringLiteral("ABAST.txt"));
    }

    /// The file of so many valid lines, and one line of a vehicle that is not there if asked.
    void writeFile(int lines, bool withInvalidLine = false)
    {
        QByteArray text;
        for (int i = 0; i < lines; ++i)
            text += linhaEpta(i) + "\r\n";
        if (withInvalidLine)
            text += QByteArray(kLinhaEpta).replace(4, 7, "ZZZ9Z99") + "\r\n";
        QFile f(m_arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text), text.size());
        m_lines = lines;
    }

    QStringList importNew(const QString& db = {}) const
    {
        return {QStringLiteral("import"),
                QStringLiteral("--company"),
                QStringLiteral("1"),
                QStringLiteral("--file"),
                m_arquivo,
                QStringLiteral("--database"),
                db.isEmpty() ? m_db : db};
    }
    QStringList onImport1(const char* command) const
    {
        QStringList args{QString::fromLatin1(command), QStringLiteral("--id"),       QStringLiteral("1"),
                         QStringLiteral("--yes"),      QStringLiteral("--database"), m_db};
        if (qstrcmp(command, "import") == 0)
            args << QStringLiteral("--file") << m_arquivo;
        return args;
    }

    std::shared_ptr<Connection> session() const { return Connection::open({m_db}); }

    Content content() const
    {
        Content c;
        auto conn = session();
        for (
            const QVariantList& table : conn->queryNative(QStringLiteral(
                "SELECT format('%I.%I', n.nspname, c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "WHERE c.relkind = 'r' AND n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\\_%' "
                "AND c.relname <> 'ora_sequences'"))) {
            QStringList rows;
            for (const QVariantList& row :
                 conn->queryNative(QStringLiteral("SELECT t::text FROM %1 t").arg(table.front().toString())))
                rows << row.front().toString();
            rows.sort();
            c[table.front().toString()] = QCryptographicHash::hash(rows.join(QChar(0x1e)).toUtf8(),
                                                                   QCryptographicHash::Sha1);
        }
        return c;
    }

    QVariant value(const char* sql) const { return session()->queryValueNative(QString::fromLatin1(sql)); }

    /// The database holds one import (its id taken from the sequence: runs that died took values too)
    /// with exactly the file's lines, valid, and the situation given.
    void expectTheImport(const char* situacao) const
    {
        EXPECT_EQ(value("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\"").toInt(), 1);
        EXPECT_EQ(value("SELECT SITUACAO FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\"").toString(),
                  QLatin1String(situacao));
        EXPECT_EQ(
            value(
                "SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" I JOIN \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" H "
                "ON H.ID_IMPORTACAO_DADOS_EPTA = I.ID_IMPORTACAO_DADOS_EPTA")
                .toInt(),
            m_lines);
        EXPECT_EQ(
            value("SELECT count(DISTINCT IDENTIFICADOR_CUSTOMIZADO) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\"")
                .toInt(),
            m_lines);
        EXPECT_EQ(value("SELECT count(MENSAGEM_ERRO) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\"").toInt(), 0);
    }

    /// Ends, from another session, the sessions of the program on this database that are in the state
    /// given; how many it ended.
    int cutSessions(const QString& condition) const { return sessionsWhere(condition, true); }
    /// The sessions of the program on this database in that state, waiting up to 5 s for one.
    int awaitSessions(const QString& condition) const
    {
        int found = 0;
        for (int i = 0; i < 100 && found == 0; ++i) {
            found = sessionsWhere(condition, false);
            if (found == 0)
                QThread::msleep(50);
        }
        return found;
    }
    int sessionsWhere(const QString& condition, bool cut) const
    {
        return session()
            ->queryValueNative(
                QStringLiteral("SELECT count(%1) FROM pg_stat_activity WHERE application_name = 'vorta' "
                               "AND datname = current_database() AND pid <> pg_backend_pid() AND %2")
                    .arg(cut ? QStringLiteral("pg_terminate_backend(pid)") : QStringLiteral("pid"), condition))
            .toInt();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<testdb::ScratchDatabase> m_database;
    QString m_db;
    QString m_arquivo;
    int m_lines = 0;
};

/// An import run as a child process on a file whose log does not fit a pipe: once its log shows
/// "Importando", the run waits on the pipe, mid-transaction, until the log is read.
class BlockedImport {
public:
    explicit BlockedImport(const QStringList& args)
    {
        m_process.start(toolPath(QStringLiteral("epta")), args);
        while (!m_log.contains("Importando") && m_process.waitForReadyRead(30000))
            m_log += m_process.readAllStandardOutput();
    }
    bool waiting() const { return m_log.contains("Importando"); }
    QProcess& process() { return m_process; }
    /// Reads the rest of the log until the run ends; false when it did not end.
    bool finish()
    {
        while (m_process.state() != QProcess::NotRunning && m_process.waitForReadyRead(30000))
            m_log += m_process.readAllStandardOutput();
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(60000))
            return false;
        m_log += m_process.readAllStandardOutput();
        m_err = QString::fromUtf8(m_process.readAllStandardError());
        return true;
    }
    QString out() const { return QString::fromUtf8(m_log); }
    const QString& err() const { return m_err; }

private:
    QProcess m_process;
    QByteArray m_log;
    QString m_err;
};

/// Another session that wrote a row (import 1's header unless told) and holds it for so many seconds.
class RowHolder : public HeldSession {
public:
    RowHolder(const QString& db, double seconds,
              const QString& write = QStringLiteral(
                  "update VORTA_FRO.IMPORTACAO_DADOS_EPTA set SITUACAO = SITUACAO where ID_IMPORTACAO_DADOS_EPTA = 1;"))
        : HeldSession(db, seconds, {write}, "linha(s) afetada(s)")
    {
    }
    bool holding() const { return HeldSession::holding("1 linha(s) afetada(s)"); }
};

}   // namespace

TEST_F(EptaServerFaults, AddressesAndLoginsThatDoNotServeAreRefusedClearlyAndChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(2));
    session()->execScriptNative(
        QStringLiteral("DROP ROLE IF EXISTS vorta_sem_direitos; CREATE ROLE vorta_sem_direitos LOGIN"));
    const Content before = content();
    const QString secret = QStringLiteral("Segredo#4417");
    QString withPassword = m_db;
    withPassword.replace(QLatin1String("postgresql://vorta@"), QStringLiteral("postgresql://vorta:%1@").arg(secret));
    QString noRights = m_db;
    noRights.replace(QLatin1String("postgresql://vorta@"), QLatin1String("postgresql://vorta_sem_direitos@"));
    QString unknownRole = m_db;
    unknownRole.replace(QLatin1String("postgresql://vorta@"), QLatin1String("postgresql://vorta_ninguem@"));
    QString serverDown = m_db;
    serverDown.replace(QRegularExpression(QStringLiteral("host=[^&]*")),
                       QStringLiteral("host=") + m_dir.filePath(QStringLiteral("sem-servidor")));
    const struct {
        const char* name;
        QString address;
        const char* expected;
    } cases[] = {
        {"unknown option", m_db + QStringLiteral("&opcao=1"), "ORA-12154: endereço de banco de dados inválido"},
        {"password in the address", withPassword, "ORA-12154: a conexão com o banco de dados"},
        {"login that does not exist", unknownRole, "ORA-01017: usuário ou senha inválidos"},
        {"server that is down", serverDown, "ORA-12541: servidor de banco de dados indisponível"},
        {"database that does not exist", testpg::withDatabase(m_db, QStringLiteral("vorta_nenhum")),
         "ORA-01034: banco de dados não existe"},
        {"login without rights on the schemas", noRights,
         "ORA-01031: privilégios insuficientes: o usuário vorta_sem_direitos"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const ToolRun r = runTool(QStringLiteral("epta"), importNew(k.address));
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(k.expected))) << r.err.toStdString();
        EXPECT_FALSE((r.out + r.err).contains(secret)) << r.err.toStdString();
    }
    session()->execScriptNative(QStringLiteral("DROP ROLE vorta_sem_direitos"));
    EXPECT_EQ(changed(before, content()), "");
    const ToolRun again = runTool(QStringLiteral("epta"), importNew());
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    expectTheImport("I");
}

TEST_F(EptaServerFaults, ARowHeldPastTheBusyTimeoutGivesUpWithABusyMessageAndTheRunGoesOnceItIsFree)
{
    // A new import waits for no one (its rows are new); overwriting and processing an import need its rows.
    for (const char* command : {"import", "process"}) {
        SCOPED_TRACE(command);
        if (qstrcmp(command, "import") == 0) {
            // Import 1 pending with a line to correct; the file again, corrected, goes over it.
            ASSERT_NO_FATAL_FAILURE(writeFile(2, true));
            ASSERT_EQ(runTool(QStringLiteral("epta"), importNew()).status, 1);
        }
        ASSERT_NO_FATAL_FAILURE(writeFile(20));
        const Content before = content();
        QProcessEnvironment impatient = QProcessEnvironment::systemEnvironment();
        impatient.insert(QStringLiteral("VORTA_DB_BUSY_TIMEOUT_MS"), QStringLiteral("500"));
        {
            RowHolder holder(m_db, 3);
            ASSERT_TRUE(holder.holding());
            const ToolRun r = runTool(QStringLiteral("epta"), onImport1(command), {}, impatient);
            EXPECT_NE(r.status, 0);
            EXPECT_TRUE((r.err + redLines(r.out)).contains(QStringLiteral("ORA-00054: banco de dados ocupado")))
                << r.out.right(300).toStdString() << r.err.toStdString();
            EXPECT_EQ(holder.finish(), 0);
        }
        EXPECT_EQ(changed(before, content()), "");
        const ToolRun again = runTool(QStringLiteral("epta"), onImport1(command), {}, impatient);
        EXPECT_EQ(again.status, 0) << again.out.right(300).toStdString() << again.err.toStdString();
        expectTheImport(qstrcmp(command, "import") == 0 ? "I" : "R");
    }
}

TEST_F(EptaServerFaults, AnImportKilledOrCutOffMidwayLeavesNothingAndTheRunAgainGivesTheFilesLines)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(kLinesBeyondAPipe));
    const Content before = content();
    for (const char* fault : {"killed", "connection cut"}) {
        SCOPED_TRACE(fault);
        BlockedImport run(importNew());
        ASSERT_TRUE(run.waiting());
        QProcess& p = run.process();
        if (qstrcmp(fault, "killed") == 0) {
            p.kill();
        } else {
            int cut = 0;
            for (int i = 0; i < 100 && cut == 0; ++i) {
                cut = cutSessions(kMidTransaction);
                if (cut == 0)
                    QThread::msleep(50);
            }
            EXPECT_EQ(cut, 1);
        }
        ASSERT_TRUE(run.finish());
        const QString& err = run.err();
        if (qstrcmp(fault, "killed") == 0) {
            EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        } else {
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_NE(p.exitCode(), 0);
            EXPECT_TRUE(err.contains(QStringLiteral("ORA-03113"))) << err.toStdString();
        }
        // The server rolls a lost session's transaction back at once, or when it sees the client gone.
        std::string tables = changed(before, content());
        for (int i = 0; i < 100 && !tables.empty(); ++i) {
            QThread::msleep(50);
            tables = changed(before, content());
        }
        EXPECT_EQ(tables, "");
    }
    const ToolRun again = runTool(QStringLiteral("epta"), importNew());
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    expectTheImport("I");
}

TEST_F(EptaServerFaults, AProcessingCutOffMidwayIsRolledBackReportedAndRunsAgain)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(50));
    ASSERT_EQ(runTool(QStringLiteral("epta"), importNew()).status, 0);
    const Content before = content();
    ToolRun r;
    {
        // The processing waits for the import's header, which another session holds; its session is
        // cut while it waits.
        RowHolder holder(m_db, 4);
        ASSERT_TRUE(holder.holding());
        QProcess p;
        p.start(toolPath(QStringLiteral("epta")), onImport1("process"));
        int cut = 0;
        for (int i = 0; i < 200 && cut == 0; ++i) {
            cut = cutSessions(QStringLiteral("wait_event_type = 'Lock'"));
            if (cut == 0)
                QThread::msleep(25);
        }
        EXPECT_EQ(cut, 1);
        ASSERT_TRUE(p.waitForFinished(60000));
        r = {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput()),
             QString::fromUtf8(p.readAllStandardError())};
        EXPECT_EQ(holder.finish(), 0);
    }
    EXPECT_FALSE(r.crashed);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE((r.err + redLines(r.out)).contains(QStringLiteral("ORA-03113")))
        << r.out.right(300).toStdString() << r.err.toStdString();
    EXPECT_EQ(changed(before, content()), "");
    const ToolRun again = runTool(QStringLiteral("epta"), onImport1("process"));
    EXPECT_EQ(again.status, 0) << again.out.right(300).toStdString() << again.err.toStdString();
    expectTheImport("R");
    EXPECT_EQ(
        value("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE NUMERO_REQUISICAO IS NULL").toInt(),
        0);
}

TEST_F(EptaServerFaults, AReadOnlySessionListsOpensAndExportsAndIsToldWhyItCannotWrite)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(2));
    const ToolRun imported = runTool(QStringLiteral("epta"), importNew());
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    // Every new session on the database is read-only, as on a hot standby or for a login set so.
    session()->execScriptNative(QStringLiteral(
        "DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET default_transaction_read_only = on', current_database()); END $$"));
    ASSERT_EQ(value("SHOW default_transaction_read_only").toString(), QStringLiteral("on"));
    const Content before = content();

    const ToolRun list = runTool(
        QStringLiteral("epta"),
        {QStringLiteral("list"), QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--database"), m_db});
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    EXPECT_EQ(list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("\tABAST\t"))) << list.out.toStdString();

    const QString csv = m_dir.filePath(QStringLiteral("linhas.csv"));
    const ToolRun exported = runTool(QStringLiteral("epta"),
                                     {QStringLiteral("export"), QStringLiteral("--id"), QStringLiteral("1"),
                                      QStringLiteral("--output"), csv, QStringLiteral("--database"), m_db});
    EXPECT_EQ(exported.status, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.contains(QStringLiteral("2 linha(s) gravada(s)"))) << exported.out.toStdString();
    EXPECT_TRUE(QFile::exists(csv));

    const ToolRun write = runTool(QStringLiteral("epta"), onImport1("validate"));
    EXPECT_FALSE(write.crashed);
    EXPECT_NE(write.status, 0);
    EXPECT_TRUE(write.err.contains(QStringLiteral("ORA-16000: banco de dados aberto somente para leitura")))
        << write.err.toStdString();
    EXPECT_EQ(changed(before, content()), "");
}

/// The program on a cluster of its own, reached through an address of two hosts of which the first is
/// down (libpq takes the one that serves, as after a failover), for a test that restarts the server.
class EptaServerRestart : public EptaServerFaults {
protected:
    void SetUp() override
    {
        if (!testdb::onPostgres())
            GTEST_SKIP() << "a restart of a database server";
        m_cluster = std::make_unique<testpg::PrivateCluster>();
        const QString folder = m_cluster->socketFolder();
        ASSERT_NO_FATAL_FAILURE(createDemo(
            QStringLiteral("postgresql://vorta@/postgres?host=%1,%2&port=54321,54321&target_session_attrs=read-write")
                .arg(folder + QStringLiteral("/sem-servidor"), folder)));
    }

    std::unique_ptr<testpg::PrivateCluster> m_cluster;
};

TEST_F(EptaServerRestart, AServerRestartedDuringAnImportUndoesItClearlyAndTheRunAgainGivesTheFilesLines)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(kLinesBeyondAPipe));
    const Content before = content();
    for (const char* mode : {"fast", "immediate"}) {
        SCOPED_TRACE(mode);
        BlockedImport run(importNew());
        ASSERT_TRUE(run.waiting());
        ASSERT_EQ(awaitSessions(kMidTransaction), 1);
        m_cluster->restart(QString::fromLatin1(mode));
        ASSERT_TRUE(run.finish());
        EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
        EXPECT_NE(run.process().exitCode(), 0);
        EXPECT_TRUE(
            (run.err() + redLines(run.out()))
                .contains(QStringLiteral("A conexão com o servidor foi perdida; nada foi gravado. Tente novamente.")))
            << run.out().right(300).toStdString() << run.err().toStdString();
        EXPECT_EQ(changed(before, content()), "");
    }
    const ToolRun again = runTool(QStringLiteral("epta"), importNew());
    EXPECT_EQ(again.status, 0) << again.out.right(300).toStdString() << again.err.toStdString();
    expectTheImport("I");
}

TEST_F(EptaServerRestart, AServerRestartedWhileAProcessingOrAnUndoWritesUndoesItClearlyAndTheRunAgainIsExact)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(50));
    ASSERT_EQ(runTool(QStringLiteral("epta"), importNew()).status, 0);
    const double stock = value("SELECT sum(QUANTIDADE_SALDO) FROM \"VORTA_MAT.ESTOQUE_MATERIAL\"").toDouble();
    // Processing and undo give the lines their requisitions (or take them back) last, after every
    // requisition, movement and ledger entry is written: a line held by another session stops them there.
    const QString holdALine = QStringLiteral(
        "update VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM set MENSAGEM_ERRO = MENSAGEM_ERRO where ID_IMPORTACAO_DADOS_EPTA_ITEM = "
        "(select max(ID_IMPORTACAO_DADOS_EPTA_ITEM) from VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM);");
    for (const char* command : {"process", "undo"}) {
        SCOPED_TRACE(command);
        for (const char* mode : {"fast", "immediate"}) {
            SCOPED_TRACE(mode);
            const Content before = content();
            QProcess p;
            {
                RowHolder holder(m_db, 4, holdALine);
                ASSERT_TRUE(holder.holding());
                p.start(toolPath(QStringLiteral("epta")), onImport1(command));
                // Waiting at the lines' update (the last step of the server's function that writes the
                // run): all the rest of the run is written.
                ASSERT_EQ(
                    awaitSessions(QStringLiteral("wait_event_type = 'Lock' AND query ILIKE 'SELECT vorta.gravar_%'")),
                    1);
                m_cluster->restart(QString::fromLatin1(mode));
                ASSERT_TRUE(p.waitForFinished(60000));
                holder.finish();   // its session went with the restart
            }
            const QString out = QString::fromUtf8(p.readAllStandardOutput()),
                          err = QString::fromUtf8(p.readAllStandardError());
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_NE(p.exitCode(), 0);
            EXPECT_TRUE((err + redLines(out))
                            .contains(QStringLiteral(
                                "A conexão com o servidor foi perdida; nada foi gravado. Tente novamente.")))
                << out.right(300).toStdString() << err.toStdString();
            EXPECT_EQ(changed(before, content()), "");
        }
        const ToolRun again = runTool(QStringLiteral("epta"), onImport1(command));
        EXPECT_EQ(again.status, 0) << again.out.right(300).toStdString() << again.err.toStdString();
        expectTheImport(qstrcmp(command, "process") == 0 ? "R" : "C");
    }
    // Processed and undone once each: every balance is back where it was.
    EXPECT_EQ(value("SELECT sum(QUANTIDADE_SALDO) FROM \"VORTA_MAT.ESTOQUE_MATERIAL\"").toDouble(), stock);
    EXPECT_EQ(value("SELECT count(*) FROM \"VORTA_MAT.REQUISICAO\" WHERE SITUACAO = 'A'").toInt(), 0);
    EXPECT_EQ(value("SELECT count(*) FROM \"VORTA_MAT.REQUISICAO\" WHERE SITUACAO = 'C'").toInt(), m_lines);
}
