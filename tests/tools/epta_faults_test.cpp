// The runs of the epta program when something fails under them, tried for real on the programs of this
// build: the program killed (SIGKILL), a full disk or a failing one (strace makes pwrite64 fail), another
// session holding the write lock, a database that cannot be written, the header's save refused after
// the server committed. Each case takes a fresh demo database with stock for any fuelling, prepares the
// import its command works on, and checks that afterwards the data is exactly as before the run (or,
// where the fault may come after the commit, exactly what the run does, never half of it) and that the
// same command then does the whole job.

#include "toolrun.h"

#include "platform/db/connection.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

using vorta::db::Connection;

namespace {

// The lines of the file a command works on. The progress log of the larger file does not fit a pipe:
// an import whose log is not read waits on it in the middle of its run.
constexpr int kLines = 500;
constexpr int kLinesBeyondAPipe = 3000;

/// What a command works on: the import prepared before it, and the command.
enum class Scenario { NewImport, Overwrite, Validation, Processing, Undo };

const char* const kScenarioNames[] = {"NewImport", "Overwrite", "Validation", "Processing", "Undo"};

void PrintTo(Scenario s, std::ostream* os)
{
    *os << kScenarioNames[int(s)];
}

std::string scenarioName(const ::testing::TestParamInfo<Scenario>& caso)
{
    return kScenarioNames[int(caso.param)];
}

/// Where a fault strikes a run.
enum class Moment {
    DuringTheLog,   ///< the progress log shows the first lines (imports)
    AfterTheQuestion,   ///< the question was answered (processing and undo)
    FirstWrite,   ///< the run's first write to the journal
    MiddleOfTheUnit,   ///< halfway through the journal writes of the run's unit of work
    UnitCommit,   ///< the frame that commits the run's unit of work
    LastCommit,   ///< the frame that commits the run's last transaction (after processing or undo: the header's save)
};

/// Whether the run's work is committed before the fault strikes: processing and undo are committed by
/// the server before the header's save.
bool committedBefore(Scenario s, Moment m)
{
    return m == Moment::LastCommit && (s == Scenario::Processing || s == Scenario::Undo);
}

// Content (toolrun.h): the sequences are left out; as in Oracle, a value taken stays taken whether or not
// its transaction is kept.

/// What is stored of the import a command works on (the last one), and the stock.
struct Stored {
    int imports = 0;
    QString situacao, nome, arquivo;
    int lines = 0, withMessage = 0, requisitioned = 0;   ///< lines; with messages; with an active requisition
    int warned = 0;   ///< lines with warnings
    double litres = 0, stock = 0;   ///< the lines' quantity; the stock of all materials
};

std::ostream& operator<<(std::ostream& os, const Stored& s)
{
    return os << "imports " << s.imports << ", situation '" << s.situacao.toStdString() << "', file '"
              << s.nome.toStdString() << "' (" << s.arquivo.size() << " characters stored), " << s.lines << " lines, "
              << s.withMessage << " with messages, " << s.warned << " with warnings, " << s.requisitioned
              << " requisitioned, stock " << qint64(s.stock);
}

/// A run's writes to the database's journal (the -wal file) from strace's log: their numbers among all
/// the run's pwrite64 calls (from 1, as strace's when= counts them), by the transaction they commit.
struct Journal {
    struct Transaction {
        std::vector<int> writes;
        int commit = 0;   ///< the header of the frame that commits it
    };
    std::vector<Transaction> transactions;

    static Journal read(const QString& logPath)
    {
        Journal j;
        QFile log(logPath);
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return j;
        Transaction current;
        bool commitPageNext = false;
        int n = 0;
        while (!log.atEnd()) {
            const QString line = QString::fromLatin1(log.readLine());
            if (!line.contains(QLatin1String("pwrite64(")) || line.contains(QLatin1String("resumed>")))
                continue;
            ++n;
            // strace -y -xx names the descriptor's file and writes every byte, also of that name, as \xHH.
            const auto bytesOf = [](QString text) {
                return QByteArray::fromHex(text.remove(QLatin1String("\\x")).toLatin1());
            };
            const qsizetype fileStart = line.indexOf(QLatin1Char('<'));
            if (!bytesOf(line.mid(fileStart + 1, line.indexOf(QLatin1Char('>'), fileStart) - fileStart - 1))
                     .endsWith("-wal"))
                continue;
            current.writes.push_back(n);
            if (commitPageNext) {
                j.transactions.push_back(std::move(current));
                current = {};
                commitPageNext = false;
                continue;
            }
            // A frame's 24-byte header, then its page. Bytes 4 to 7 of the header hold the database's
            // size only in the frame that commits.
            const qsizetype open = line.indexOf(QLatin1Char('"'));
            const qsizetype close = line.indexOf(QLatin1Char('"'), open + 1);
            const QByteArray bytes = bytesOf(line.mid(open + 1, close - open - 1));
            if (line.mid(close).startsWith(QLatin1String("\", 24,")) && bytes.size() == 24
                && bytes.mid(4, 4) != QByteArray(4, '\0')) {
                current.commit = n;
                commitPageNext = true;
            }
        }
        return j;
    }

    /// The run's unit of work: its largest transaction.
    const Transaction& unit() const
    {
        return *std::max_element(
            transactions.begin(), transactions.end(),
            [](const Transaction& a, const Transaction& b) { return a.writes.size() < b.writes.size(); });
    }

    int at(Moment m) const
    {
        if (transactions.empty())
            return 0;
        switch (m) {
        case Moment::FirstWrite:
            return transactions.front().writes.front();
        case Moment::MiddleOfTheUnit:
            return unit().writes[unit().writes.size() / 2];
        case Moment::UnitCommit:
            return unit().commit;
        case Moment::LastCommit:
            return transactions.back().commit;
        default:
            return 0;
        }
    }
};

QString strace()
{
    return QStandardPaths::findExecutable(QStringLiteral("strace"));
}

/// The environment of a program run under strace. LeakSanitizer (in a sanitized build) cannot run in
/// a traced process and would end it with an error of its own, so it is off there; the memory checks
/// stay on. In other builds the setting means nothing.
QProcessEnvironment tracedEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString options = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               options.isEmpty() ? QStringLiteral("detect_leaks=0") : options + QStringLiteral(":detect_leaks=0"));
    return env;
}

/// Why strace cannot make the faults here (not installed, or not allowed to trace); empty when it can.
QString straceMissing()
{
    static const QString why = [] {
        if (strace().isEmpty())
            return QStringLiteral("strace is not installed");
        const ToolRun r = runTool(strace(),
                                  {QStringLiteral("-f"), QStringLiteral("--seccomp-bpf"), QStringLiteral("-o"),
                                   QStringLiteral("/dev/null"), QStringLiteral("true")});
        return r.status == 0 ? QString() : QStringLiteral("strace cannot trace here: ") + r.err.trimmed();
    }();
    return why;
}

}   // namespace

class EptaFaults : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        s_template = std::make_unique<QTemporaryDir>();
        const ToolRun r = runTool(QStringLiteral("vorta-sql"),
                                  {QStringLiteral("--database"), templatePath(), QStringLiteral("--create"),
                                   QStringLiteral("--demo"),
                                   QStringLiteral("UPDATE VORTA_MAT.ESTOQUE_MATERIAL SET QUANTIDADE_SALDO = 1e12;")});
        s_templateError = r.status == 0 ? QString() : r.err;
    }
    static void TearDownTestSuite() { s_template.reset(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_templateError.isEmpty()) << s_templateError.toStdString();
        m_db = m_dir.filePath(QStringLiteral("demo.vdb"));
        ASSERT_TRUE(QFile::copy(templatePath(), m_db));
        m_arquivo = m_dir.filePath(QStringLiteral("ABAST.txt"));
    }

    /// The EPTA file of a case: so many valid lines, and one invalid line after the first if asked.
    void writeFile(int lines, bool withInvalidLine = false)
    {
        QByteArray text;
        for (int i = 0; i < lines; ++i) {
            text += linhaEpta(i) + "\r\n";
            if (i == 0 && withInvalidLine)
                text += QByteArray(kLinhaEpta).replace(4, 7, "ZZZ9Z99") + "\r\n";
        }
        QFile f(m_arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text), text.size());
    }
    QString fileText() const
    {
        QFile f(m_arquivo);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    QStringList command(Scenario s, const QString& db = {}) const
    {
        const QStringList database{QStringLiteral("--database"), db.isEmpty() ? m_db : db};
        switch (s) {
        case Scenario::NewImport:
            return QStringList{QStringLiteral("import"), QStringLiteral("--company"), QStringLiteral("1"),
                               QStringLiteral("--file"), m_arquivo}
            + database;
        case Scenario::Overwrite:
            return QStringList{QStringLiteral("import"), QStringLiteral("--id"),   QStringLiteral("1"),
                               QStringLiteral("--yes"),  QStringLiteral("--file"), m_arquivo}
            + database;
        case Scenario::Validation:
            return QStringList{QStringLiteral("validate"), QStringLiteral("--id"), QStringLiteral("1")} + database;
        case Scenario::Processing:
            return QStringList{QStringLiteral("process"), QStringLiteral("--id"), QStringLiteral("1"),
                               QStringLiteral("--yes")}
            + database;
        case Scenario::Undo:
            return QStringList{QStringLiteral("undo"), QStringLiteral("--id"), QStringLiteral("1"),
                               QStringLiteral("--yes")}
            + database;
        }
        return {};
    }
    ToolRun epta(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        return runTool(QStringLiteral("epta"), args, {}, env);
    }
    ToolRun sql(const QStringList& statements)
    {
        return runTool(QStringLiteral("vorta-sql"), QStringList{QStringLiteral("--database"), m_db} + statements);
    }

    /// Writes the file of so many lines and brings the database to where the scenario's command starts:
    /// nothing imported (new import), import 1 pending with other lines of the same file name
    /// (overwrite), imported with every line marked (validation), imported (processing), processed (undo).
    void prepare(Scenario s, int lines = kLines)
    {
        auto ok = [](const ToolRun& r, int status) {
            ASSERT_EQ(r.status, status) << r.out.right(500).toStdString() << r.err.toStdString();
        };
        m_lines = lines;
        if (s == Scenario::Overwrite) {
            ASSERT_NO_FATAL_FAILURE(writeFile(2, true));
            ASSERT_NO_FATAL_FAILURE(ok(epta(command(Scenario::NewImport)), 1));
        }
        ASSERT_NO_FATAL_FAILURE(writeFile(lines));
        if (s == Scenario::NewImport || s == Scenario::Overwrite)
            return;
        ASSERT_NO_FATAL_FAILURE(ok(epta(command(Scenario::NewImport)), 0));
        if (s == Scenario::Validation) {
            ASSERT_NO_FATAL_FAILURE(ok(
                sql({QStringLiteral("UPDATE VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM SET MENSAGEM_ERRO = '- A conferir';"),
                     QStringLiteral("UPDATE VORTA_FRO.IMPORTACAO_DADOS_EPTA SET SITUACAO = 'P';")}),
                0));
        }
        if (s == Scenario::Undo) {
            ASSERT_NO_FATAL_FAILURE(ok(epta(command(Scenario::Processing)), 0));
        }
    }

    Content content() const
    {
        Content c;
        auto conn = Connection::open({m_db});
        for (
            const QVariantList& table : conn->queryNative(QStringLiteral(
                "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' AND name <> 'ora_sequences'"))) {
            const QString name = table.front().toString();
            QStringList rows;
            for (const QVariantList& row : conn->queryNative(QStringLiteral("SELECT * FROM \"%1\"").arg(name))) {
                QStringList values;
                for (const QVariant& v : row)
                    values << QString::fromLatin1(v.typeName()) + QLatin1Char(':')
                            + (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                   : v.toString());
                rows << values.join(QChar(0x1f));
            }
            rows.sort();
            c[name] = QCryptographicHash::hash(rows.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha1);
        }
        return c;
    }

    Stored stored() const
    {
        Stored s;
        auto conn = Connection::open({m_db});
        auto value = [&conn](const char* sql, const QVariantList& args = {}) {
            return conn->queryValueNative(QString::fromLatin1(sql), args);
        };
        s.imports = value("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\"").toInt();
        s.stock = value("SELECT sum(QUANTIDADE_SALDO) FROM \"VORTA_MAT.ESTOQUE_MATERIAL\"").toDouble();
        const auto header = conn->queryNative(
            QStringLiteral("SELECT ID_IMPORTACAO_DADOS_EPTA, SITUACAO, NOME_ARQUIVO, ARQUIVO_IMPORTADO "
                           "FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" ORDER BY 1 DESC LIMIT 1"));
        if (header.empty())
            return s;
        const QVariant id = header.front()[0];
        s.situacao = header.front()[1].toString();
        s.nome = header.front()[2].toString();
        s.arquivo = header.front()[3].toString();
        const auto lines = conn->queryNative(
            QStringLiteral("SELECT count(*), count(MENSAGEM_ERRO), total(QUANTIDADE) "
                           "FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
            {id});
        s.lines = lines.front()[0].toInt();
        s.withMessage = lines.front()[1].toInt();
        s.litres = lines.front()[2].toDouble();
        s.warned =
            value(
                "SELECT count(DISTINCT ID_IMPORTACAO_DADOS_EPTA_ITEM) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\" "
                "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1",
                {id})
                .toInt();
        s.requisitioned =
            value(
                "SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" I JOIN \"VORTA_MAT.REQUISICAO\" R "
                "ON R.ANO_REQUISICAO = I.ANO_REQUISICAO AND R.NUMERO_REQUISICAO = I.NUMERO_REQUISICAO AND R.SITUACAO = 'A' "
                "WHERE I.ID_IMPORTACAO_DADOS_EPTA = ?1",
                {id})
                .toInt();
        return s;
    }

    /// Whether the data is what the scenario's command makes of it, all of it; says why not.
    bool done(Scenario s, const Stored& before, const Stored& after, std::string* why) const
    {
        bool ok = false;
        switch (s) {
        case Scenario::NewImport:
        case Scenario::Overwrite:
            // Every line after the first is at pump 1 at the same moment: its warnings come with the run.
            ok = after.imports == 1 && after.situacao == QLatin1String("I") && after.nome == QLatin1String("ABAST")
                && after.lines == m_lines && after.withMessage == 0 && after.arquivo == fileText()
                && after.warned == m_lines - 1;
            break;
        case Scenario::Validation:
            ok = after.situacao == QLatin1String("I") && after.lines == before.lines && after.withMessage == 0
                && after.warned == m_lines - 1;
            break;
        case Scenario::Processing:
            ok = after.situacao == QLatin1String("R") && after.lines == m_lines && after.requisitioned == after.lines
                && qAbs(after.stock - (before.stock - before.litres)) < 1e-3;
            break;
        case Scenario::Undo:
            ok = after.situacao == QLatin1String("C") && after.lines == m_lines && after.requisitioned == 0
                && qAbs(after.stock - (before.stock + before.litres)) < 1e-3;
            break;
        }
        if (!ok && why) {
            std::ostringstream text;
            text << kScenarioNames[int(s)] << " not done: before: " << before << "; after: " << after;
            *why = text.str();
        }
        return ok;
    }

    /// Runs the command under strace counting its writes, on a copy of the database as it is now.
    Journal journalOf(Scenario s)
    {
        const QString copy = m_dir.filePath(QStringLiteral("contagem.vdb"));
        QFile::remove(copy);
        EXPECT_FALSE(QFile::exists(m_db + QStringLiteral("-wal"))) << "the database was left open";
        EXPECT_TRUE(QFile::copy(m_db, copy));
        const QString log = m_dir.filePath(QStringLiteral("pwrite64.log"));
        const ToolRun r = runTool(strace(),
                                  QStringList{QStringLiteral("-f"), QStringLiteral("--seccomp-bpf"),
                                              QStringLiteral("-y"), QStringLiteral("-xx"), QStringLiteral("-o"), log,
                                              QStringLiteral("-e"), QStringLiteral("trace=pwrite64"),
                                              toolPath(QStringLiteral("epta"))}
                                      + command(s, copy),
                                  {}, tracedEnvironment());
        EXPECT_EQ(r.status, 0) << "the run without faults: " << r.err.toStdString();
        return Journal::read(log);
    }

    static QString templatePath() { return s_template->filePath(QStringLiteral("demo.vdb")); }

    QTemporaryDir m_dir;
    QString m_db;
    QString m_arquivo;
    int m_lines = 0;
    static std::unique_ptr<QTemporaryDir> s_template;
    static QString s_templateError;
};

std::unique_ptr<QTemporaryDir> EptaFaults::s_template;
QString EptaFaults::s_templateError;

namespace {

/// Runs epta and kills it (SIGKILL) as soon as the chosen output shows the mark.
ToolRun killWhenShown(const QStringList& args, QProcess::ProcessChannel channel, const QByteArray& mark)
{
    QProcess p;
    p.setReadChannel(channel);
    p.start(toolPath(QStringLiteral("epta")), args);
    QByteArray seen;
    while (!seen.contains(mark) && p.waitForReadyRead(30000))
        seen += p.readAll();
    p.kill();
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(seen + p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

/// Runs epta under strace, which makes pwrite64 do what the action says from the numbered call on.
ToolRun underStrace(const QString& action, const QStringList& eptaArgs)
{
    return runTool(strace(),
                   QStringList{QStringLiteral("-f"), QStringLiteral("--seccomp-bpf"), QStringLiteral("-o"),
                               QStringLiteral("/dev/null"), QStringLiteral("-e"),
                               QStringLiteral("inject=pwrite64:") + action, toolPath(QStringLiteral("epta"))}
                       + eptaArgs,
                   {}, tracedEnvironment());
}

bool mayEndDone(Moment m)
{
    return m == Moment::AfterTheQuestion || m == Moment::UnitCommit || m == Moment::LastCommit;
}

struct KillCase {
    const char* name;
    Scenario scenario;
    Moment moment;
};

const KillCase kKills[] = {
    {"NewImportDuringItsLog", Scenario::NewImport, Moment::DuringTheLog},
    {"OverwriteDuringItsLog", Scenario::Overwrite, Moment::DuringTheLog},
    {"NewImportAtItsCommit", Scenario::NewImport, Moment::UnitCommit},
    {"ValidationAtItsFirstWrite", Scenario::Validation, Moment::FirstWrite},
    {"ValidationMidway", Scenario::Validation, Moment::MiddleOfTheUnit},
    {"ValidationAtItsCommit", Scenario::Validation, Moment::UnitCommit},
    {"ProcessingAfterTheQuestion", Scenario::Processing, Moment::AfterTheQuestion},
    {"ProcessingMidway", Scenario::Processing, Moment::MiddleOfTheUnit},
    {"ProcessingAtItsCommit", Scenario::Processing, Moment::UnitCommit},
    {"ProcessingAtTheHeaderSave", Scenario::Processing, Moment::LastCommit},
    {"UndoAfterTheQuestion", Scenario::Undo, Moment::AfterTheQuestion},
    {"UndoMidway", Scenario::Undo, Moment::MiddleOfTheUnit},
    {"UndoAtItsCommit", Scenario::Undo, Moment::UnitCommit},
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.name;
}

}   // namespace

class EptaKilled : public EptaFaults, public ::testing::WithParamInterface<KillCase> { };

TEST_P(EptaKilled, LeavesTheDataAsBeforeOrAsTheRunMakesItAndTheRunCanBeRepeated)
{
    const KillCase& c = GetParam();
    const bool byStrace = c.moment != Moment::DuringTheLog && c.moment != Moment::AfterTheQuestion;
    if (byStrace && !straceMissing().isEmpty())
        GTEST_SKIP() << straceMissing().toStdString() << ": the kills at chosen writes cannot be made";
    ASSERT_NO_FATAL_FAILURE(prepare(c.scenario, c.moment == Moment::DuringTheLog ? kLinesBeyondAPipe : kLines));
    const Content contentBefore = content();
    const Stored before = stored();

    ToolRun r;
    if (c.moment == Moment::DuringTheLog) {
        // The log of the lines still to come does not fit the pipe: the run waits on it until killed.
        r = killWhenShown(command(c.scenario), QProcess::StandardOutput, "Importando");
        EXPECT_TRUE(r.crashed) << "the import ended before it was killed: " << r.out.right(300).toStdString();
    } else if (c.moment == Moment::AfterTheQuestion) {
        // The server's run starts right after the question; it may also be over when the kill comes.
        r = killWhenShown(command(c.scenario), QProcess::StandardError, "Deseja");
    } else {
        const int write = journalOf(c.scenario).at(c.moment);
        ASSERT_GT(write, 0) << "no such write in the run";
        r = underStrace(QStringLiteral("signal=SIGKILL:when=%1").arg(write), command(c.scenario));
        EXPECT_TRUE(r.crashed) << "the run ended before its write " << write << ": " << r.err.toStdString();
    }

    const Stored after = stored();
    const std::string tables = changed(contentBefore, content());
    if (tables.empty()) {
        // Undone: the same command does the whole run.
        const ToolRun again = epta(command(c.scenario));
        EXPECT_EQ(again.status, 0) << again.out.right(300).toStdString() << again.err.toStdString();
        std::string why;
        EXPECT_TRUE(done(c.scenario, before, stored(), &why)) << why;
    } else {
        std::string why;
        EXPECT_TRUE(mayEndDone(c.moment))
            << "killed mid-run, yet these tables changed: " << tables << "; before: " << before << "; after: " << after;
        EXPECT_TRUE(done(c.scenario, before, after, &why)) << "half a run: " << why << "; tables changed: " << tables;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EptaKilled, ::testing::ValuesIn(kKills),
                         [](const auto& caso) { return std::string(caso.param.name); });

namespace {

struct WriteFailure {
    const char* name;
    Scenario scenario;
    const char* error;   ///< what pwrite64 gives from the chosen write on
    Moment moment;
    const char* report;   ///< the message the run reports
};

const WriteFailure kWriteFailures[] = {
    {"NewImportDiskFullAtTheStart", Scenario::NewImport, "ENOSPC", Moment::FirstWrite, "ORA-01653"},
    {"NewImportDiskFullMidway", Scenario::NewImport, "ENOSPC", Moment::MiddleOfTheUnit, "ORA-01653"},
    {"NewImportDiskFullAtTheCommit", Scenario::NewImport, "ENOSPC", Moment::UnitCommit, "ORA-01653"},
    {"NewImportIoErrorAtTheStart", Scenario::NewImport, "EIO", Moment::FirstWrite, "ORA-03113"},
    {"NewImportIoErrorMidway", Scenario::NewImport, "EIO", Moment::MiddleOfTheUnit, "ORA-03113"},
    {"NewImportIoErrorAtTheCommit", Scenario::NewImport, "EIO", Moment::UnitCommit, "ORA-03113"},
    {"OverwriteDiskFullMidway", Scenario::Overwrite, "ENOSPC", Moment::MiddleOfTheUnit, "ORA-01653"},
    {"OverwriteIoErrorAtTheCommit", Scenario::Overwrite, "EIO", Moment::UnitCommit, "ORA-03113"},
    {"ValidationDiskFullAtTheCommit", Scenario::Validation, "ENOSPC", Moment::UnitCommit, "ORA-01653"},
    {"ProcessingDiskFullAtItsCommit", Scenario::Processing, "ENOSPC", Moment::UnitCommit, "ORA-01653"},
    {"ProcessingIoErrorAtItsCommit", Scenario::Processing, "EIO", Moment::UnitCommit, "ORA-03113"},
    {"ProcessingDiskFullAtTheHeaderSave", Scenario::Processing, "ENOSPC", Moment::LastCommit, "ORA-01653"},
    {"UndoIoErrorAtItsCommit", Scenario::Undo, "EIO", Moment::UnitCommit, "ORA-03113"},
    {"UndoDiskFullAtTheHeaderSave", Scenario::Undo, "ENOSPC", Moment::LastCommit, "ORA-01653"},
};

bool byTheServer(Scenario s)
{
    return s == Scenario::Processing || s == Scenario::Undo;
}

/// Where a run reports its failure: the server's runs in their log (red), the others on standard error.
QString reportOf(Scenario s, const ToolRun& r)
{
    return byTheServer(s) ? redLines(r.out) : r.err;
}

void PrintTo(const WriteFailure& c, std::ostream* os)
{
    *os << c.name;
}

}   // namespace

class EptaWriteFails : public EptaFaults, public ::testing::WithParamInterface<WriteFailure> { };

TEST_P(EptaWriteFails, ReportsItAndLeavesTheDataAsBeforeOrAsTheServerCommittedIt)
{
    const WriteFailure& c = GetParam();
    if (!straceMissing().isEmpty())
        GTEST_SKIP() << straceMissing().toStdString() << ": the write failures cannot be made";
    ASSERT_NO_FATAL_FAILURE(prepare(c.scenario));
    const Content contentBefore = content();
    const Stored before = stored();
    const int write = journalOf(c.scenario).at(c.moment);
    ASSERT_GT(write, 0) << "no such write in the run";

    const ToolRun r = underStrace(QStringLiteral("error=%1:when=%2+").arg(QLatin1String(c.error)).arg(write),
                                  command(c.scenario));
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.status, byTheServer(c.scenario) ? 1 : 2) << r.err.toStdString();
    EXPECT_TRUE(reportOf(c.scenario, r).contains(QLatin1String(c.report)))
        << r.out.right(300).toStdString() << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("não existe"))) << r.err.toStdString();

    std::string why;
    if (committedBefore(c.scenario, c.moment)) {
        // The server committed its work with the situation; only the header's save failed.
        EXPECT_TRUE(done(c.scenario, before, stored(), &why)) << why;
        return;
    }
    EXPECT_EQ(changed(contentBefore, content()), "") << "before: " << before << "; after: " << stored();
    const ToolRun again = epta(command(c.scenario));
    EXPECT_EQ(again.status, 0) << again.out.right(300).toStdString() << again.err.toStdString();
    EXPECT_TRUE(done(c.scenario, before, stored(), &why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Cases, EptaWriteFails, ::testing::ValuesIn(kWriteFailures),
                         [](const auto& caso) { return std::string(caso.param.name); });

namespace {

/// Another session holding the database's write lock once constructed.
using LockHolder = HeldSession;

constexpr int kShortBusyTimeoutMs = 500;

}   // namespace

TEST_F(EptaFaults, AnImportAndASequenceWaitForAShortLockOfAnotherSession)
{
    ASSERT_NO_FATAL_FAILURE(prepare(Scenario::NewImport));
    const Stored before = stored();
    LockHolder holder(m_db, 2);
    ASSERT_TRUE(holder.holding());
    // Both start while the lock is held and wait for it (the default wait is 10 s).
    QProcess import, sequence;
    import.start(toolPath(QStringLiteral("epta")), command(Scenario::NewImport));
    sequence.start(toolPath(QStringLiteral("vorta-sql")),
                   {QStringLiteral("--database"), m_db,
                    QStringLiteral("select VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA.NEXTVAL from dual;")});
    sequence.closeWriteChannel();
    ASSERT_TRUE(import.waitForFinished(60000));
    ASSERT_TRUE(sequence.waitForFinished(60000));
    EXPECT_EQ(holder.finish(), 0);

    EXPECT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();
    std::string why;
    EXPECT_TRUE(done(Scenario::NewImport, before, stored(), &why)) << why;
    EXPECT_EQ(sequence.exitCode(), 0) << sequence.readAllStandardError().toStdString();
    const QString value = QString::fromUtf8(sequence.readAllStandardOutput()).section(QLatin1Char('\n'), 1, 1);
    EXPECT_TRUE(value == QLatin1String("1") || value == QLatin1String("2")) << value.toStdString();
}

class EptaLockedOut : public EptaFaults, public ::testing::WithParamInterface<Scenario> { };

TEST_P(EptaLockedOut, GivesUpWithABusyMessageAndRunsOnceTheLockIsGone)
{
    const Scenario s = GetParam();
    ASSERT_NO_FATAL_FAILURE(prepare(s));
    const Content contentBefore = content();
    const Stored before = stored();
    QProcessEnvironment impatient = QProcessEnvironment::systemEnvironment();
    impatient.insert(QStringLiteral("VORTA_DB_BUSY_TIMEOUT_MS"), QString::number(kShortBusyTimeoutMs));
    {
        LockHolder holder(m_db, kShortBusyTimeoutMs / 1000.0 + 2);
        ASSERT_TRUE(holder.holding());
        const ToolRun r = epta(command(s), impatient);
        EXPECT_EQ(r.status, byTheServer(s) ? 1 : 2) << r.err.toStdString();
        EXPECT_TRUE(reportOf(s, r).contains(
            QStringLiteral(
                "ORA-00054: banco de dados ocupado: outra sessão está gravando e a espera de %1 s se esgotou")
                .arg(kShortBusyTimeoutMs / 1000.0)))
            << r.out.right(300).toStdString() << r.err.toStdString();
        EXPECT_EQ(holder.finish(), 0);
    }
    EXPECT_EQ(changed(contentBefore, content()), "") << "before: " << before << "; after: " << stored();
    const ToolRun again = epta(command(s), impatient);
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    std::string why;
    EXPECT_TRUE(done(s, before, stored(), &why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Cases, EptaLockedOut,
                         ::testing::Values(Scenario::NewImport, Scenario::Overwrite, Scenario::Processing),
                         scenarioName);

namespace {

/// Takes the write permission from a file or folder while it lives.
class ReadOnly {
public:
    explicit ReadOnly(const QString& path) : m_path(path), m_before(QFile::permissions(path))
    {
        QFile::setPermissions(
            path, m_before & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther));
    }
    ~ReadOnly() { QFile::setPermissions(m_path, m_before); }

private:
    QString m_path;
    QFile::Permissions m_before;
};

}   // namespace

class EptaReadOnly : public EptaFaults, public ::testing::WithParamInterface<bool> { };

TEST_P(EptaReadOnly, RefusesToImportWithAClearMessageAndChangesNothing)
{
    const bool folder = GetParam();
    ASSERT_NO_FATAL_FAILURE(prepare(Scenario::NewImport));
    if (folder) {
        // A database alone in its folder, without journal files (they cannot be created there).
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("pasta")));
        const QString moved = m_dir.filePath(QStringLiteral("pasta/demo.vdb"));
        ASSERT_TRUE(QFile::rename(m_db, moved));
        m_db = moved;
    }
    const Content contentBefore = content();
    const Stored before = stored();
    ASSERT_FALSE(QFile::exists(m_db + QStringLiteral("-wal")));
    const QString locked = folder ? QFileInfo(m_db).path() : m_db;
    const auto files = [this] {
        return QDir(QFileInfo(m_db).path()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    };
    const std::string filesBefore = files();
    {
        ReadOnly readOnly(locked);
        QFile probe(folder ? QDir(locked).filePath(QStringLiteral("probe")) : m_db);
        if (probe.open(QIODevice::ReadWrite)) {
            probe.close();
            if (folder)
                probe.remove();
            GTEST_SKIP() << "this user writes whatever the permissions say (root): a read-only "
                         << (folder ? "folder" : "file") << " cannot be tried";
        }
        const ToolRun r = epta(command(Scenario::NewImport));
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("ORA-16000"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("não existe"))) << r.err.toStdString();
        // Not even journal files: made with the file's permissions, they would keep it read-only.
        EXPECT_EQ(files(), filesBefore);
    }
    EXPECT_EQ(changed(contentBefore, content()), "") << "before: " << before << "; after: " << stored();
    const ToolRun again = epta(command(Scenario::NewImport));
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    std::string why;
    EXPECT_TRUE(done(Scenario::NewImport, before, stored(), &why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Cases, EptaReadOnly, ::testing::Values(false, true),
                         [](const auto& caso) { return std::string(caso.param ? "Folder" : "File"); });

class EptaHeaderSaveRefused : public EptaFaults, public ::testing::WithParamInterface<Scenario> { };

TEST_P(EptaHeaderSaveRefused, AfterTheServerCommittedLeavesTheServersSituationAndFails)
{
    const Scenario s = GetParam();
    ASSERT_NO_FATAL_FAILURE(prepare(s));
    const Stored before = stored();
    // The header's save writes every column; the server sets only the situation.
    Connection::open({m_db})->execScriptNative(QStringLiteral(
        "CREATE TRIGGER RECUSA_CABECALHO BEFORE UPDATE OF NOME_ARQUIVO ON \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" "
        "BEGIN SELECT RAISE(ABORT, 'ORA-20999: gravação do cabeçalho recusada'); END"));

    const ToolRun r = epta(command(s));
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(redLines(r.out).contains(QStringLiteral("ORA-20999: gravação do cabeçalho recusada")))
        << r.out.right(300).toStdString();
    EXPECT_TRUE(r.out.endsWith(
        QStringLiteral("Importação 1: situação %1\n").arg(QLatin1String(s == Scenario::Processing ? "R" : "C"))))
        << r.out.right(300).toStdString();
    std::string why;
    EXPECT_TRUE(done(s, before, stored(), &why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Cases, EptaHeaderSaveRefused, ::testing::Values(Scenario::Processing, Scenario::Undo),
                         scenarioName);
