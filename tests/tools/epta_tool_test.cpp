// The epta program on a fresh demo database: import, process and undo from the command line, with
// the exit status telling whether the import reached the situation the command aims at.

#include "toolrun.h"
#include "leituraplanilha.h"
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
    ASSERT_EQ(runTool(QStringLiteral("vorta-sql"),
                      {QStringLiteral("--database"), db, QStringLiteral("--create"), QStringLiteral("--demo")})
                  .status,
              0);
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
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n~ - Abastecimento repetido nesta importação: importação 1, linha ")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n~ 2 abastecimentos com alertas\n"))) << r.out.toStdString();

    // Without --yes the question is answered No: nothing is processed.
    r = epta("process", {QStringLiteral("--id"), QStringLiteral("1")});
    EXPECT_EQ(r.status, 1);
    // The fuelling twice would be charged twice: refused until the repeat is deleted.
    r = epta("process", {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--yes")});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE((r.out + r.err).contains(QStringLiteral("o abastecimento repete o da linha 1 desta importação")))
        << r.out.toStdString() << r.err.toStdString();
    ASSERT_EQ(runTool(QStringLiteral("vorta-sql"),
                      {QStringLiteral("--database"), db,
                       QStringLiteral(
                           "DELETE FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM WHERE ID_IMPORTACAO_DADOS_EPTA_ITEM = "
                           "(SELECT MAX(ID_IMPORTACAO_DADOS_EPTA_ITEM) FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM);")})
                  .status,
              0);
    r = epta("process", {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--yes")});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    r = epta("list", {QStringLiteral("--company"), QStringLiteral("1")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("\tProcessado\t1\t1\t"))) << r.out.toStdString();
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
        EXPECT_EQ(runTool(QStringLiteral("vorta-sql"),
                          {QStringLiteral("--database"), db, QStringLiteral("--create"), QStringLiteral("--demo")})
                      .status,
                  0);
    }
    QStringList args(const char* command, QStringList rest) const
    {
        return QStringList{QString::fromLatin1(command), QStringLiteral("--database"), db} + rest;
    }
    ToolRun epta(const char* command, const QStringList& rest) const
    {
        return runTool(QStringLiteral("epta"), args(command, rest));
    }
    QString file(const QString& name, const QList<QByteArray>& lines) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QByteArray& l : lines)
            f.write(l + "\r\n");
        return path;
    }
    /// A statement through vorta-sql; its first value (the count of a query).
    QString sql(const QString& statement) const
    {
        const ToolRun r = runTool(QStringLiteral("vorta-sql"), {QStringLiteral("--database"), db, statement});
        EXPECT_EQ(r.status, 0) << statement.toStdString() << r.err.toStdString();
        return r.out.section(QLatin1Char('\n'), 1, 1);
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
    cfmakeraw(&raw);   // what the program writes, byte for byte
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
            break;   // nothing more to read after the end
        running = !p.waitForFinished(20);
        if (running && ++waits > 3000) {   // a minute
            ADD_FAILURE() << "epta did not end";
            p.kill();
            p.waitForFinished();
            break;
        }
    }
    ::close(master);
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(written),
            QString::fromUtf8(p.readAllStandardError())};
}

}   // namespace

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
        const ToolRun r = demo.epta(
            "import", {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"), c.file});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Não foi possível ler o arquivo ") + c.file)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(demo.imports(), 0);
    }
    // An existing import named by --id takes the failed run as the window gives it: pending, with the
    // lines and the file imported before, and the reason as the error.
    ASSERT_EQ(
        demo.epta("import", {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"), valid}).status,
        0);
    const ToolRun r = demo.epta("import",
                                {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--file"), cases[0].file});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Não foi possível ler o arquivo"))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("! \n"))) << "a red line without text";
    const ToolRun lista = demo.epta("list", {QStringLiteral("--company"), QStringLiteral("1")});
    EXPECT_TRUE(lista.out.contains(QStringLiteral("\tOK\tPendente\t1\t0\t0\n"))) << lista.out.toStdString();
    EXPECT_EQ(demo.imports(), 1);
}

// An import whose stored date is a day count outside Oracle's dates (the embedded engine stores dates
// as numbers): the commands that read it say so (ORA-01841), not that the import is not there.
TEST(EptaTool, AnImportWithADateOutsideOraclesDatesIsReportedAsSuch)
{
    if (testdb::onPostgres())
        GTEST_SKIP() << "the server's dates are timestamps, which hold no such value";
    EptaDemo demo;
    ASSERT_EQ(demo.epta("import",
                        {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"),
                         demo.file(QStringLiteral("OK.txt"), {kLinhaEpta})})
                  .status,
              0);
    for (const char* days : {"1e300", "-1e300", "9.3e18", "2958466"}) {
        SCOPED_TRACE(days);
        ASSERT_EQ(runTool(QStringLiteral("vorta-sql"),
                          {QStringLiteral("--database"), demo.db,
                           QStringLiteral("update VORTA_FRO.IMPORTACAO_DADOS_EPTA set DATA_IMPORTACAO = %1;")
                               .arg(QString::fromLatin1(days))})
                      .status,
                  0);
        const ToolRun r = demo.epta("validate", {QStringLiteral("--id"), QStringLiteral("1")});
        EXPECT_NE(r.status, 0);
        EXPECT_FALSE(r.crashed);
        EXPECT_TRUE(r.err.contains(QStringLiteral("ORA-01841"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("não encontrada"))) << r.err.toStdString();
    }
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
        int identificacoes;   // lines of the log that name a fuelling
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
        EXPECT_EQ(r.out.contains(QLatin1Char('\r')) || r.out.contains(QLatin1Char('\x1b')), c.barra)
            << r.out.toStdString();
        EXPECT_EQ(r.out.contains(QStringLiteral("] 100% 4/4")), c.barra) << r.out.toStdString();
        // The line with a message is named before it; the summary closes the output on a clean line.
        const qsizetype at = r.out.indexOf(mensagem);
        ASSERT_GE(at, 0) << r.out.toStdString();
        const QString antes = r.out.left(at);
        EXPECT_TRUE(antes.mid(antes.lastIndexOf(identificacao)).contains(QStringLiteral("EPTA-20250106-000101")))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.endsWith(resumo.arg(id))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("4/4") + resumo.arg(id)));
    }
}

// epta consumption on the sample file of 06/01/2025 imported and processed for company 1. By hand:
//   ABC1D23  07:12 odo 152340 350.00 L R$ 2061.50; 18:55 odo 152912 120.75 L R$ 711.22
//            litres 470.75, cost 2772.72, distance 572, km/l 572/120.75 = 4.737 -> 4.74, cost/km 711.22/572 = 1.243
//   DEF4G56  08:03 odo 98765 280.50 L R$ 1624.10; 21:10 odo 99102 150.00 L R$ 868.50
//            litres 430.50, cost 2492.60, distance 337, km/l 337/150 = 2.2467 -> 2.25, cost/km 868.50/337 = 2.577
//   JKL0M12, VWX2Y34  one reading each: distance 0, no km/l nor cost/km
// Text: tab-separated with a decimal point; CSV: ";" with a decimal comma. Before processing, and for
// company 2, there is nothing; bad input is told and ends with status 2.
TEST(EptaTool, ConsumptionPrintsTheFiguresPerVehicleAsTextOrCsv)
{
    EptaDemo demo;
    const QStringList periodo{QStringLiteral("--company"),  QStringLiteral("1"),    QStringLiteral("--from"),
                              QStringLiteral("01/01/2025"), QStringLiteral("--to"), QStringLiteral("31/01/2025")};
    const QString cabecalho = QStringLiteral(
        "PLACA\tLITROS\tDISTANCIA_KM\tKM_POR_LITRO\tCUSTO\tCUSTO_POR_KM\tABASTECIMENTOS\tSEM_HODOMETRO\n");
    ASSERT_EQ(demo.epta("import",
                        {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"),
                         QStringLiteral(VORTA_SAMPLES_DIR "/ABAST_EMPRESA1_20250106.txt")})
                  .status,
              0);
    ToolRun r = demo.epta("consumption", periodo);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, cabecalho) << "an import not yet processed counts for nothing";

    ASSERT_EQ(demo.epta("process", {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--yes")}).status, 0);
    r = demo.epta("consumption", periodo);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              cabecalho
                  + QStringLiteral("ABC1D23\t470.75\t572.0\t4.74\t2772.72\t1.243\t2\t0\n"
                                   "DEF4G56\t430.50\t337.0\t2.25\t2492.60\t2.577\t2\t0\n"
                                   "JKL0M12\t300.00\t0.0\t\t1767.00\t\t1\t0\n"
                                   "VWX2Y34\t45.30\t0.0\t\t280.41\t\t1\t0\n"));
    r = demo.epta("consumption", periodo + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              QStringLiteral("PLACA;LITROS;DISTANCIA_KM;KM_POR_LITRO;CUSTO;CUSTO_POR_KM;ABASTECIMENTOS;SEM_HODOMETRO\n"
                             "ABC1D23;470,75;572,0;4,74;2772,72;1,243;2;0\n"
                             "DEF4G56;430,50;337,0;2,25;2492,60;2,577;2;0\n"
                             "JKL0M12;300,00;0,0;;1767,00;;1;0\n"
                             "VWX2Y34;45,30;0,0;;280,41;;1;0\n"));
    r = demo.epta("consumption",
                  {QStringLiteral("--company"), QStringLiteral("2"), QStringLiteral("--from"),
                   QStringLiteral("01/01/2025"), QStringLiteral("--to"), QStringLiteral("31/01/2025")});
    EXPECT_EQ(r.out, cabecalho);

    struct Caso {
        QStringList args;
        QString erro;
    };
    const Caso erros[] = {
        {{QStringLiteral("--company"), QStringLiteral("77"), QStringLiteral("--from"), QStringLiteral("01/01/2025")},
         QStringLiteral("Empresa 77 não cadastrada.")},
        {{QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("32/01/2025")},
         QStringLiteral("--from: data inválida \"32/01/2025\" (use dd/mm/aaaa)")},
        {{QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("02/02/2025"),
          QStringLiteral("--to"), QStringLiteral("01/02/2025")},
         QStringLiteral("A data inicial (02/02/2025) é posterior à data final (01/02/2025).")},
        {periodo + QStringList{QStringLiteral("--format"), QStringLiteral("xls")},
         QStringLiteral("--format: use text ou csv, não \"xls\"")},
        {{QStringLiteral("--from"), QStringLiteral("01/01/2025")}, QStringLiteral("informe --company com um número")},
    };
    for (const Caso& c : erros) {
        r = demo.epta("consumption", c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.err.trimmed(), c.erro);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// epta export: an import's lines to xlsx or CSV (by --format or the extension of --output), all of
// them or with --only-errors those with messages; bad input ends with status 2, its message and no file.
TEST(EptaTool, ExportWritesTheLinesOfAnImport)
{
    EptaDemo demo;
    ASSERT_EQ(demo.epta("import",
                        {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"),
                         QStringLiteral(VORTA_SAMPLES_DIR "/ABAST_EMPRESA1_20250106.txt")})
                  .status,
              0);
    ASSERT_EQ(demo.epta("import",
                        {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"),
                         QStringLiteral(VORTA_SAMPLES_DIR "/ABAST_EMPRESA1_20250107_ERROS.txt")})
                  .status,
              1);
    const auto caminho = [&demo](const char* nome) { return demo.dir.filePath(QString::fromLatin1(nome)); };
    // How many records a file holds below its header: a CSV starts with a byte-order mark and its records
    // end with CR LF; an xlsx is a zip.
    const auto registros = [](const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray b = f.readAll();
        return b.startsWith("\xEF\xBB\xBF") ? int(b.count("\r\n")) - 1 : b.startsWith("PK\x03\x04") ? 0 : -2;
    };
    struct Caso {
        QStringList args;
        const char* saida;
        int linhas;   // lines written
        int registros;   // records of a CSV below its header; 0 for an xlsx
    };
    const Caso casos[] = {
        {{QStringLiteral("--id"), QStringLiteral("1")}, "um.csv", 6, 6},
        {{QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--only-errors")}, "um-erros.csv", 0, 0},
        {{QStringLiteral("--id"), QStringLiteral("2"), QStringLiteral("--only-errors"), QStringLiteral("--format"),
          QStringLiteral("xlsx")},
         "dois",
         7,
         0},
        {{QStringLiteral("--id"), QStringLiteral("2"), QStringLiteral("--format"), QStringLiteral("CSV")},
         "dois.txt",
         7,
         7},
    };
    for (const Caso& c : casos) {
        const QString saida = caminho(c.saida);
        const ToolRun r = demo.epta("export", c.args + QStringList{QStringLiteral("--output"), saida});
        EXPECT_EQ(r.status, 0) << c.saida << r.err.toStdString();
        EXPECT_EQ(
            r.out,
            QStringLiteral("Importação %1: %2 linha(s) gravada(s) em %3\n").arg(c.args[1]).arg(c.linhas).arg(saida))
            << c.saida;
        EXPECT_EQ(registros(saida), c.registros) << c.saida;
    }
    // "-": the file on standard output, the count on standard error.
    {
        const ToolRun r = demo.epta("export",
                                    {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--format"),
                                     QStringLiteral("csv"), QStringLiteral("--output"), QStringLiteral("-")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, QStringLiteral("Importação 1: 6 linha(s) gravada(s) na saída padrão\n"));
        QFile um(caminho("um.csv"));
        ASSERT_TRUE(um.open(QIODevice::ReadOnly));
        EXPECT_EQ(r.out, QString::fromUtf8(um.readAll()));
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("-"))) << "no file named \"-\" where it ran";
    }

    struct Erro {
        QStringList args;
        QString mensagem;
    };
    const QString semPasta = caminho("nao-existe/linhas.xlsx");
    const Erro erros[] = {
        {{QStringLiteral("--id"), QStringLiteral("77"), QStringLiteral("--output"), caminho("x.csv")},
         QStringLiteral("Importação 77 não encontrada.")},
        {{QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--output"), semPasta},
         QStringLiteral("Não foi possível gravar o arquivo \"%1\": a pasta \"%2\" não existe.")
             .arg(semPasta, caminho("nao-existe"))},
        {{QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--output"), caminho("x.ods")},
         QStringLiteral("informe --format xlsx ou csv (a extensão de --output não diz o formato)")},
        {{QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--output"), caminho("x.csv"),
          QStringLiteral("--format"), QStringLiteral("ods")},
         QStringLiteral("--format: use xlsx ou csv, não \"ods\"")},
        {{QStringLiteral("--id"), QStringLiteral("1")},
         QStringLiteral("informe --output com o arquivo a gravar (.xlsx ou .csv)")},
        {{QStringLiteral("--output"), caminho("x.csv")}, QStringLiteral("informe --id com um número")},
    };
    for (const Erro& e : erros) {
        const ToolRun r = demo.epta("export", e.args);
        EXPECT_EQ(r.status, 2) << e.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.err.trimmed(), e.mensagem);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(caminho("x.csv")));
    EXPECT_FALSE(QFileInfo::exists(caminho("x.ods")));
    EXPECT_FALSE(QFileInfo::exists(semPasta));
}

// epta warnings: the company's warnings of a period as CSV on standard output, or to an xlsx or CSV file;
// a period without warnings is an empty list, not an error; bad input ends with status 2, its message
// and nothing written. The same fuelling twice in a file: each line warns of the other.
TEST(EptaTool, WarningsListsTheCompanysWarningsOfAPeriod)
{
    EptaDemo demo;
    ASSERT_EQ(demo.epta("import",
                        {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"),
                         demo.file(QStringLiteral("REPETIDO.txt"), {kLinhaEpta, kLinhaEpta})})
                  .status,
              0);
    const QStringList periodo{QStringLiteral("--company"),  QStringLiteral("1"),    QStringLiteral("--from"),
                              QStringLiteral("06/01/2025"), QStringLiteral("--to"), QStringLiteral("12/01/2025")};
    ToolRun r = demo.epta("warnings", periodo);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    QList<QStringList> registros = leitura::csv(r.out);
    ASSERT_EQ(registros.size(), 3) << r.out.toStdString();
    const QStringList titulos = registros[0];
    const auto campo = [&titulos](const QStringList& registro, const char* titulo) {
        return registro.value(titulos.indexOf(QString::fromUtf8(titulo)));
    };
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(campo(registros[i], "Tipo"), QStringLiteral("REPETIDO_ARQUIVO"));
        EXPECT_EQ(campo(registros[i], "Placa"), QStringLiteral("ABC1D23"));
        EXPECT_EQ(campo(registros[i], "Data e Hora"), QStringLiteral("06/01/2025 07:12:00"));
        EXPECT_TRUE(campo(registros[i], "Alerta").startsWith(QStringLiteral("Abastecimento repetido nesta importação")))
            << campo(registros[i], "Alerta").toStdString();
    }

    // To files: xlsx by --format, CSV by the extension; the same rows.
    const QString xlsx = demo.dir.filePath(QStringLiteral("alertas"));
    r = demo.epta(
        "warnings",
        periodo + QStringList{QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--output"), xlsx});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("2 alerta(s) gravado(s) em %1\n").arg(xlsx));
    const leitura::Planilha p = leitura::xlsx(xlsx);
    EXPECT_EQ(p.linhas, 3);
    EXPECT_EQ(p.nomeAba, QStringLiteral("Alertas"));
    const QString colunaTipo = QString(QChar(char16_t(u'A' + titulos.indexOf(QStringLiteral("Tipo")))));
    EXPECT_EQ(p.celula(colunaTipo + QStringLiteral("1")).valor, QStringLiteral("Tipo"));
    EXPECT_EQ(p.celula(colunaTipo + QStringLiteral("3")).valor, QStringLiteral("REPETIDO_ARQUIVO"));
    const QString csv = demo.dir.filePath(QStringLiteral("alertas.csv"));
    r = demo.epta("warnings", periodo + QStringList{QStringLiteral("--output"), csv});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(leitura::csv(QString::fromUtf8(bytes.mid(3))), registros);

    // Another company, another week: the header alone and the word on standard error; status 0.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--company"), QStringLiteral("2"), QStringLiteral("--from"),
                      QStringLiteral("06/01/2025"), QStringLiteral("--to"), QStringLiteral("12/01/2025")},
          QStringList{QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--from"),
                      QStringLiteral("13/01/2025"), QStringLiteral("--to"), QStringLiteral("19/01/2025")}}) {
        r = demo.epta("warnings", args);
        EXPECT_EQ(r.status, 0) << args.join(QLatin1Char(' ')).toStdString() << r.err.toStdString();
        EXPECT_EQ(leitura::csv(r.out), QList<QStringList>({titulos}));
        EXPECT_EQ(r.err.trimmed(),
                  QStringLiteral("Não há alertas da empresa no período de %1 a %2.").arg(args[3], args[5]));
    }
    // Without dates, the last 7 days up to today: the fuellings of 2025 are not among them.
    r = demo.epta("warnings", {QStringLiteral("--company"), QStringLiteral("1")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(leitura::csv(r.out).size(), 1);

    struct Erro {
        QStringList args;
        QString mensagem;
    };
    const QString naoGravar = demo.dir.filePath(QStringLiteral("nao.xlsx"));
    const Erro erros[] = {
        {{QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("31/02/2025")},
         QStringLiteral("--from: data inválida \"31/02/2025\" (use dd/mm/aaaa)")},
        {{QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("ontem")},
         QStringLiteral("--to: data inválida \"ontem\" (use dd/mm/aaaa)")},
        {{QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("12/01/2025"),
          QStringLiteral("--to"), QStringLiteral("06/01/2025")},
         QStringLiteral("A data inicial (12/01/2025) é posterior à data final (06/01/2025).")},
        {periodo + QStringList{QStringLiteral("--format"), QStringLiteral("ods")},
         QStringLiteral("--format: use xlsx ou csv, não \"ods\"")},
        {periodo + QStringList{QStringLiteral("--format"), QStringLiteral("xlsx")},
         QStringLiteral("informe --output com o arquivo a gravar: uma planilha xlsx não vai para a saída padrão")},
        {periodo + QStringList{QStringLiteral("--output"), demo.dir.filePath(QStringLiteral("alertas.ods"))},
         QStringLiteral("informe --format xlsx ou csv (a extensão de --output não diz o formato)")},
        {{QStringLiteral("--company"), QStringLiteral("77"), QStringLiteral("--output"), naoGravar},
         QStringLiteral("Empresa 77 não cadastrada.")},
        {{QStringLiteral("--from"), QStringLiteral("06/01/2025")}, QStringLiteral("informe --company com um número")},
    };
    for (const Erro& e : erros) {
        r = demo.epta("warnings", e.args);
        EXPECT_EQ(r.status, 2) << e.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.err.trimmed(), e.mensagem);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(naoGravar));
    EXPECT_FALSE(QFileInfo::exists(demo.dir.filePath(QStringLiteral("alertas.ods"))));
}

namespace {

/// The lines of a run's output from the first one that starts with `desde` to the end.
QStringList linhasDesde(const QString& out, const QString& desde)
{
    const QStringList linhas = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < linhas.size(); ++i)
        if (linhas[i].startsWith(desde))
            return linhas.mid(i);
    return {};
}

}   // namespace

// validate --all, as a scheduled job runs it: 0 only when every pending import became Importado; else
// 1, naming each import still pending with its file and how many of its lines have messages.
TEST(EptaTool, ValidateAllExitsOneNamingTheImportsThatStayPending)
{
    EptaDemo demo;
    const QString valida = demo.file(QStringLiteral("OK.txt"), {linhaEpta(0)});
    const QString invalida = demo.file(QStringLiteral("ERRO.txt"),
                                       {QByteArray(kLinhaEpta).replace(4, 7, "ZZZ9Z99"), linhaEpta(1)});
    const auto importar = [&](const QString& path) {
        demo.epta("import", {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"), path});
    };
    const auto pendente = [&](int id) {
        demo.sql(QStringLiteral("update VORTA_FRO.IMPORTACAO_DADOS_EPTA set SITUACAO = 'P' "
                                "where ID_IMPORTACAO_DADOS_EPTA = %1;")
                     .arg(id));
    };
    struct Passo {
        const char* nome;
        std::function<void()> preparar;
        int status;
        QStringList linhas;   ///< the output from its summary on
    };
    const std::vector<Passo> passos = {
        {"nothing pending",
         [&] { importar(valida); },
         0,
         {QStringLiteral("Importações pendentes: 0; passaram a Importado: 0")}},
        {"a pending import whose lines are valid",
         [&] { pendente(1); },
         0,
         {QStringLiteral("Importações pendentes: 1; passaram a Importado: 1")}},
        {"an import whose line keeps its message",
         [&] { importar(invalida); },
         1,
         {QStringLiteral("Importações pendentes: 1; passaram a Importado: 0"),
          QStringLiteral("Importação 2 (ERRO.txt) continua pendente: 1 linha(s) com mensagens")}},
        {"one of two pending becomes Importado",
         [&] { pendente(1); },
         1,
         {QStringLiteral("Importações pendentes: 2; passaram a Importado: 1"),
          QStringLiteral("Importação 2 (ERRO.txt) continua pendente: 1 linha(s) com mensagens")}},
    };
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.nome);
        passo.preparar();
        const ToolRun r = demo.epta("validate",
                                    {QStringLiteral("--all"), QStringLiteral("--company"), QStringLiteral("1")});
        EXPECT_EQ(r.status, passo.status) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(linhasDesde(r.out, QStringLiteral("Importações pendentes:")), passo.linhas) << r.out.toStdString();
        EXPECT_EQ(demo.sql(QStringLiteral("select SITUACAO from VORTA_FRO.IMPORTACAO_DADOS_EPTA "
                                          "where ID_IMPORTACAO_DADOS_EPTA = 1;")),
                  QStringLiteral("I"));
    }
}

// validate --warnings-only, after a limit changed: the warnings of a pending or imported import are
// worked out again with the new limit, while the lines' messages and the situations stay as they were
// (a message a full validation would rewrite is kept). A processed import is refused.
TEST(EptaTool, ValidateWarningsOnlyAppliesAChangedLimitAndKeepsMessagesAndSituation)
{
    EptaDemo demo;
    demo.sql(QStringLiteral("update VORTA_FRO.PARAMETRO_EPTA set INTERVALO_MINIMO_MINUTOS = null;"));
    // The same vehicle twice at the same moment: too soon once there is a minimum interval.
    const QString seguidos = demo.file(QStringLiteral("SEGUIDOS.txt"), {linhaEpta(0), linhaEpta(2)});
    const QString invalida = demo.file(QStringLiteral("ERRO.txt"), {QByteArray(kLinhaEpta).replace(4, 7, "ZZZ9Z99")});
    for (const QString& path : {seguidos, invalida})
        demo.epta("import", {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"), path});
    // A message a validation run would take away (the line is valid): only the warnings may change.
    demo.sql(
        QStringLiteral("update VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM set MENSAGEM_ERRO = 'conferir' "
                       "where ID_IMPORTACAO_DADOS_EPTA = 1 and IDENTIFICADOR_CUSTOMIZADO like 'LINHA-0000000002%';"));
    const auto estado = [&] {
        return demo.sql(QStringLiteral(
            "select (select count(*) from VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA a where a.TIPO_ALERTA = 'INTERVALO') "
            "|| ' ' || (select SITUACAO from VORTA_FRO.IMPORTACAO_DADOS_EPTA where ID_IMPORTACAO_DADOS_EPTA = 1) "
            "|| (select SITUACAO from VORTA_FRO.IMPORTACAO_DADOS_EPTA where ID_IMPORTACAO_DADOS_EPTA = 2) "
            "|| ' ' || (select count(*) from VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM where MENSAGEM_ERRO = 'conferir') "
            "|| ' ' || (select count(MENSAGEM_ERRO) from VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM) from dual;"));
    };
    ASSERT_EQ(estado(), QStringLiteral("0 IP 1 2"));
    struct Passo {
        const char* nome;
        const char* limite;
        QStringList opcoes;
        int status;
        const char* saida;   ///< the output's last line begins so
        const char* estado;   ///< INTERVALO warnings, situations of imports 1 and 2, marked line, lines with messages
    };
    const std::vector<Passo> passos = {
        {"a limit set, one imported import",
         "60",
         {QStringLiteral("--id"), QStringLiteral("1")},
         0,
         "Importação 1: situação I",
         "1 IP 1 2"},
        {"the limit off, every pending and imported import",
         "null",
         {QStringLiteral("--all"), QStringLiteral("--company"), QStringLiteral("1")},
         0,
         "Importações com alertas recalculados: 2;",
         "0 IP 1 2"},
        {"the limit again, through --all",
         "60",
         {QStringLiteral("--all"), QStringLiteral("--company"), QStringLiteral("1")},
         0,
         "Importações com alertas recalculados: 2;",
         "1 IP 1 2"},
    };
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.nome);
        demo.sql(QStringLiteral("update VORTA_FRO.PARAMETRO_EPTA set INTERVALO_MINIMO_MINUTOS = %1;")
                     .arg(QLatin1String(passo.limite)));
        const ToolRun r = demo.epta("validate", QStringList{QStringLiteral("--warnings-only")} + passo.opcoes);
        EXPECT_EQ(r.status, passo.status) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.trimmed().section(QLatin1Char('\n'), -1).startsWith(QString::fromUtf8(passo.saida)))
            << r.out.toStdString();
        EXPECT_EQ(estado(), QString::fromLatin1(passo.estado));
    }
    // The imported import's log names its warnings as an import run does.
    demo.sql(QStringLiteral("update VORTA_FRO.PARAMETRO_EPTA set INTERVALO_MINIMO_MINUTOS = 60;"));
    const ToolRun comAlertas = demo.epta(
        "validate", {QStringLiteral("--warnings-only"), QStringLiteral("--id"), QStringLiteral("1")});
    EXPECT_TRUE(comAlertas.out.contains(QStringLiteral("\n~ Alertas da importação 1, linha 2 ")))
        << comAlertas.out.toStdString();

    // Processed, its warnings stay as the processing left them.
    demo.sql(QStringLiteral("update VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM set MENSAGEM_ERRO = null "
                            "where ID_IMPORTACAO_DADOS_EPTA = 1;"));
    ASSERT_EQ(demo.epta("process", {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--yes")}).status, 0);
    demo.sql(QStringLiteral("update VORTA_FRO.PARAMETRO_EPTA set INTERVALO_MINIMO_MINUTOS = null;"));
    const ToolRun processada = demo.epta(
        "validate", {QStringLiteral("--warnings-only"), QStringLiteral("--id"), QStringLiteral("1")});
    EXPECT_EQ(processada.status, 1);
    EXPECT_TRUE(processada.err.contains(QStringLiteral("não estão pendentes"))) << processada.err.toStdString();
    EXPECT_EQ(estado(), QStringLiteral("1 RP 0 1"));
}
