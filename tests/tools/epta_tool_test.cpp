// The epta program on a fresh demo database: import, process and undo from the command line, with
// the exit status telling whether the import reached the situation the command aims at.

#include "toolrun.h"
#include "testdatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

TEST(EptaTool, ImportsProcessesAndUndoesAnImport)
{
    QTemporaryDir dir;
    testdb::ScratchDatabase database(dir.path(), QStringLiteral("demo.vdb"));
    const QString db = database.name();
    ASSERT_EQ(runTool(QStringLiteral("vorta-sql"), {QStringLiteral("--database"), db, QStringLiteral("--create"), QStringLiteral("--demo")}).status, 0);
    const QString valid = dir.filePath(QStringLiteral("OK.txt"));
    const QString invalid = dir.filePath(QStringLiteral("ERRO.txt"));
    {
        QFile f(valid);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kLinhaEpta + "\r\n" + kLinhaEpta + "\r\n");
        QFile g(invalid);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(kLinhaEpta).replace(4, 7, "ZZZ9Z99") + "\r\n");
    }
    auto epta = [&db](const char* command, QStringList args) {
        args.prepend(db);
        args.prepend(QStringLiteral("--database"));
        args.prepend(QString::fromLatin1(command));
        return runTool(QStringLiteral("epta"), args);
    };

    // The same fuelling twice: valid lines with warnings, marked "~ ", and the aim is reached.
    ToolRun r = epta("import", {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"), valid});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Arquivo Importado Com Sucesso!"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Importação 1: situação I\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n~ - Abastecimento repetido nesta importação: linha "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n~ 2 abastecimentos com alertas\n"))) << r.out.toStdString();

    // Without --yes the question is answered No: nothing is processed.
    r = epta("process", {QStringLiteral("--id"), QStringLiteral("1")});
    EXPECT_EQ(r.status, 1);
    r = epta("process", {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--yes")});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    r = epta("list", {QStringLiteral("--company"), QStringLiteral("1")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("\tProcessado\t2\t2\t2\n"))) << r.out.toStdString();
    // Processing twice is refused before anything reaches the server.
    r = epta("process", {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--yes")});
    EXPECT_EQ(r.status, 2);
    // A processed import takes neither new lines nor a validation run.
    r = epta("import", {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--file"), valid});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("não estão pendentes"))) << r.err.toStdString();
    r = epta("validate", {QStringLiteral("--id"), QStringLiteral("1")});
    EXPECT_EQ(r.status, 1);
    r = epta("undo", {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--yes")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();

    // Invalid lines: the import stays pending with the messages in red.
    r = epta("import", {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"), invalid});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("! - A Placa <ZZZ9Z99> e Material <001>"))) << r.out.toStdString();
    r = epta("validate", {QStringLiteral("--id"), QStringLiteral("99")});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Importação 99 não encontrada."))) << r.err.toStdString();
}

namespace {

/// A fresh demo database and the epta program run on it.
struct EptaDemo {
    QTemporaryDir dir;
    testdb::ScratchDatabase database{dir.path(), QStringLiteral("demo.vdb")};
    QString db = database.name();
    EptaDemo()
    {
        EXPECT_EQ(runTool(QStringLiteral("vorta-sql"), {QStringLiteral("--database"), db, QStringLiteral("--create"), QStringLiteral("--demo")}).status, 0);
    }
    QStringList args(const char* command, QStringList rest) const
    {
        return QStringList{QString::fromLatin1(command), QStringLiteral("--database"), db} + rest;
    }
    ToolRun epta(const char* command, const QStringList& rest) const { return runTool(QStringLiteral("epta"), args(command, rest)); }
    QString file(const QString& name, const QList<QByteArray>& lines) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QByteArray& l : lines)
            f.write(l + "\r\n");
        return path;
    }
    /// The imports of company 1, listed (cancelled ones too).
    int imports() const
    {
        const ToolRun r = epta("list", {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--all")});
        return int(r.out.count(QLatin1Char('\n'))) - 1;
    }
};

/// Runs the program with its standard output on a terminal of its own; gives what it wrote there.
ToolRun runOnTerminal(const QStringList& args)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty";
        return {};
    }
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);  // what the program writes, byte for byte
    tcsetattr(slave, TCSANOW, &raw);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    QProcess p;
    p.setChildProcessModifier([slave] { dup2(slave, STDOUT_FILENO); });
    p.start(toolPath(QStringLiteral("epta")), args);
    ::close(slave);
    QByteArray written;
    char buf[4096];
    int waits = 0;
    for (bool running = true;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) {
            written.append(buf, n);
            continue;
        }
        if (!running)
            break;  // nothing more to read after the end
        running = !p.waitForFinished(20);
        if (running && ++waits > 3000) {  // a minute
            ADD_FAILURE() << "epta did not end";
            p.kill();
            p.waitForFinished();
            break;
        }
    }
    ::close(master);
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(written), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(EptaTool, AFileThatCannotBeReadCreatesNoImport)
{
    EptaDemo demo;
    const QString valid = demo.file(QStringLiteral("OK.txt"), {kLinhaEpta});
    struct Case {
        const char* name;
        QString file;
    };
    const Case cases[] = {{"missing", demo.dir.filePath(QStringLiteral("FALTA.txt"))}, {"a folder", demo.dir.path()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun r = demo.epta("import", {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"), c.file});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Não foi possível ler o arquivo ") + c.file)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(demo.imports(), 0);
    }
    // An existing import named by --id takes the failed run as the window gives it: pending, with the
    // lines and the file imported before, and the reason as the error.
    ASSERT_EQ(demo.epta("import", {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"), valid}).status, 0);
    const ToolRun r = demo.epta("import", {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--file"), cases[0].file});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Não foi possível ler o arquivo"))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("! \n"))) << "a red line without text";
    const ToolRun lista = demo.epta("list", {QStringLiteral("--company"), QStringLiteral("1")});
    EXPECT_TRUE(lista.out.contains(QStringLiteral("\tOK\tPendente\t1\t0\t0\n"))) << lista.out.toStdString();
    EXPECT_EQ(demo.imports(), 1);
}

TEST(EptaTool, APipeGetsTheWholeLogATerminalABarWithTheLinesThatHaveMessages)
{
    EptaDemo demo;
    const QByteArray semPlaca = QByteArray(kLinhaEpta).replace(4, 7, "ZZZ9Z99");
    const QString path = demo.file(QStringLiteral("MISTO.txt"), {linhaEpta(1), linhaEpta(2), semPlaca, linhaEpta(3)});
    const QStringList importar{QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"), path};
    const QString identificacao = QStringLiteral("Importando Identificação - ");
    const QString mensagem = QStringLiteral("! - A Placa <ZZZ9Z99> e Material <001>");
    const QString resumo = QStringLiteral("Importação %1: situação P\n");

    struct Case {
        const char* name;
        bool terminal;
        bool verbose;
        int identificacoes;  // lines of the log that name a fuelling
        bool barra;
    };
    const Case cases[] = {
        {"pipe", false, false, 4, false},
        {"pipe, verbose", false, true, 4, false},
        {"terminal", true, false, 1, true},
        {"terminal, verbose", true, true, 4, true},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = demo.args("import", importar);
        if (c.verbose)
            args << QStringLiteral("--verbose");
        const ToolRun r = c.terminal ? runOnTerminal(args) : runTool(QStringLiteral("epta"), args);
        ++id;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(int(r.out.count(identificacao)), c.identificacoes) << r.out.toStdString();
        EXPECT_EQ(r.out.contains(QLatin1Char('\r')) || r.out.contains(QLatin1Char('\x1b')), c.barra) << r.out.toStdString();
        EXPECT_EQ(r.out.contains(QStringLiteral("] 100% 4/4")), c.barra) << r.out.toStdString();
        // The line with a message is named before it; the summary closes the output on a clean line.
        const qsizetype at = r.out.indexOf(mensagem);
        ASSERT_GE(at, 0) << r.out.toStdString();
        const QString antes = r.out.left(at);
        EXPECT_TRUE(antes.mid(antes.lastIndexOf(identificacao)).contains(QStringLiteral("EPTA-20250106-000101"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.endsWith(resumo.arg(id))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("4/4") + resumo.arg(id)));
    }
}
