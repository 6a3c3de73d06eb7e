// epta import-folder on a fresh demo database, as cron or a timer runs it: the exit status, one line
// per file (text under a header, or JSON lines), and two runs at once that never import one file twice.

#include "toolrun.h"
#include "testdatabase.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/db/connection.h"

#include <map>

namespace {

struct FolderDemo {
    QTemporaryDir dir;
    testdb::ScratchDatabase database{dir.path(), QStringLiteral("demo.vdb")};
    QString db = database.name();
    QString folder = dir.filePath(QStringLiteral("epta"));

    FolderDemo()
    {
        EXPECT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("epta")));
        EXPECT_EQ(runTool(QStringLiteral("vorta-sql"),
                          {QStringLiteral("--database"), db, QStringLiteral("--create"), QStringLiteral("--demo")})
                      .status,
                  0);
    }
    QString write(const QString& name, const QList<QByteArray>& lines) const
    {
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QByteArray& l : lines)
            f.write(l + "\r\n");
        return path;
    }
    QStringList args(const QStringList& rest) const
    {
        return QStringList{QStringLiteral("import-folder"),
                           QStringLiteral("--database"),
                           db,
                           QStringLiteral("--company"),
                           QStringLiteral("1"),
                           QStringLiteral("--settle-ms"),
                           QStringLiteral("50")}
        + rest;
    }
    ToolRun run(const QStringList& rest) const { return runTool(QStringLiteral("epta"), args(rest)); }
    int sql(const QString& query) const
    {
        const ToolRun r = runTool(QStringLiteral("vorta-sql"), {QStringLiteral("--database"), db, query});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return r.out.section(QLatin1Char('\n'), 1, 1).toInt();
    }
    int imports() const { return sql(QStringLiteral("select count(*) from VORTA_FRO.IMPORTACAO_DADOS_EPTA;")); }
    int records() const { return sql(QStringLiteral("select count(*) from VORTA_FRO.ARQUIVO_EPTA_IMPORTADO;")); }
};

/// The JSON lines of a run, by file; a line that is not a JSON object fails the test.
std::map<QString, QJsonObject> jsonLines(const QString& out)
{
    std::map<QString, QJsonObject> files;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(doc.isObject()) << line.toStdString();
        files[doc.object().value(QStringLiteral("arquivo")).toString()] = doc.object();
    }
    return files;
}

QString text(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}   // namespace

// Runs one after another on the same folder: what each says on its lines and its exit status.
TEST(EptaFolder, ExitStatusAndOutputOfEachRun)
{
    FolderDemo demo;
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QStringList options;
        int status;
        QStringList lines;   ///< the text output (header included), or the resultado/situacao of each JSON line
        const char* err = "";
    };
    const QString header = QStringLiteral(
        "ARQUIVO\tRESULTADO\tIMPORTACAO\tSITUACAO\tLINHAS\tMENSAGENS\tALERTAS\tDETALHE");
    const std::vector<Case> cases = {
        {"a folder that does not exist: nothing imported",
         [] {},
         {QStringLiteral("--folder"), demo.dir.filePath(QStringLiteral("nenhuma"))},
         2,
         {},
         "A pasta dos arquivos EPTA"},
        {"a database that does not exist",
         [] {},
         {QStringLiteral("--folder"), demo.folder, QStringLiteral("--database"),
          demo.dir.filePath(QStringLiteral("nenhum.vdb"))},
         2,
         {},
         "ORA-01034"},
        {"an unknown company",
         [] {},
         {QStringLiteral("--folder"), demo.folder, QStringLiteral("--company"), QStringLiteral("77")},
         2,
         {},
         "Empresa 77 não cadastrada."},
        // Both fuellings at pump 1 at the same moment: the second does not go on from the first's
        // totaliser, a warning that leaves the file where the run aims.
        {"a valid file with a warning: imported",
         [&] {
             demo.write(QStringLiteral("OK.txt"), {linhaEpta(0), linhaEpta(1)});
         },
         {QStringLiteral("--folder"), demo.folder},
         0,
         {header, QStringLiteral("OK.txt\timportado\t1\tI\t2\t0\t1\t")}},
        {"an invalid file: imported pending, the run did not reach its aim",
         [&] { demo.write(QStringLiteral("ERRO.txt"), {QByteArray(kLinhaEpta).replace(4, 7, "ZZZ9Z99")}); },
         {QStringLiteral("--folder"), demo.folder, QStringLiteral("--json")},
         1,
         {QStringLiteral("ERRO.txt importado P 1 1 0 false"), QStringLiteral("OK.txt ignorado - 0 0 0 true")}},
        {"nothing new: every file skipped, which is fine",
         [] {},
         {QStringLiteral("--folder"), demo.folder, QStringLiteral("--json")},
         0,
         {QStringLiteral("ERRO.txt ignorado - 0 0 0 true"), QStringLiteral("OK.txt ignorado - 0 0 0 true")}},
        {"a new valid file, processed: --process answers the question itself",
         [&] { demo.write(QStringLiteral("NOVO.txt"), {linhaEpta(2)}); },
         {QStringLiteral("--folder"), demo.folder, QStringLiteral("--json"), QStringLiteral("--process")},
         0,
         {QStringLiteral("ERRO.txt ignorado - 0 0 0 true"), QStringLiteral("NOVO.txt importado R 1 0 0 true"),
          QStringLiteral("OK.txt ignorado - 0 0 0 true")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const int before = demo.imports();
        ToolRun r = demo.run(c.options);
        EXPECT_EQ(r.status, c.status) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
        if (c.status == 2) {
            EXPECT_EQ(r.out, QString());
            EXPECT_EQ(demo.imports(), before);
            continue;
        }
        if (!c.options.contains(QStringLiteral("--json"))) {
            EXPECT_EQ(r.out, c.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
            continue;
        }
        const auto files = jsonLines(r.out);
        QStringList got;
        for (const auto& [name, o] : files) {
            // Every line has every key; a skipped file names the import that holds it.
            for (const char* key :
                 {"arquivo", "resultado", "importacao", "situacao", "linhas", "mensagens", "alertas", "detalhe", "ok"})
                EXPECT_TRUE(o.contains(QLatin1String(key))) << key << ' ' << text(o).toStdString();
            if (o.value(QStringLiteral("resultado")).toString() == QLatin1String("ignorado")) {
                EXPECT_TRUE(o.value(QStringLiteral("detalhe"))
                                .toString()
                                .startsWith(QStringLiteral("já importado na importação %1")
                                                .arg(o.value(QStringLiteral("importacao")).toInt())))
                    << text(o).toStdString();
            }
            got << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(name, o.value(QStringLiteral("resultado")).toString(),
                            o.value(QStringLiteral("situacao")).isNull()
                                ? QStringLiteral("-")
                                : o.value(QStringLiteral("situacao")).toString())
                       .arg(o.value(QStringLiteral("linhas")).toInt())
                       .arg(o.value(QStringLiteral("mensagens")).toInt())
                       .arg(o.value(QStringLiteral("alertas")).toInt())
                       .arg(o.value(QStringLiteral("ok")).toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        }
        EXPECT_EQ(got, c.lines);
    }
    EXPECT_EQ(demo.imports(), 3);
    EXPECT_EQ(demo.records(), 3);
}

// The parameters' folder is the default, and only the EPTA files in it (*.txt unless told otherwise).
TEST(EptaFolder, ReadsTheParametersFolderAndItsTextFiles)
{
    FolderDemo demo;
    demo.write(QStringLiteral("A.TXT"), {linhaEpta(0)});
    demo.write(QStringLiteral("LEIAME.md"), {"not an EPTA file"});
    const ToolRun set = runTool(
        QStringLiteral("vorta-sql"),
        {QStringLiteral("--database"), demo.db,
         QStringLiteral("update VORTA_FRO.PARAMETRO_EPTA set CAMINHO_ARQUIVO_EPTA = '%1';").arg(demo.folder)});
    ASSERT_EQ(set.status, 0) << set.err.toStdString();
    ToolRun r = demo.run({});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 2) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("A.TXT\timportado\t1\tI\t1\t0\t"))) << r.out.toStdString();
    r = demo.run({QStringLiteral("--pattern"), QStringLiteral("*.md")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("LEIAME.md\timportado\t2\tP\t"))) << r.out.toStdString();
}

// Two runs on the same folder at once: every file is imported by exactly one of them, and the other
// reports it skipped.
TEST(EptaFolder, TwoRunsAtOnceImportEachFileOnce)
{
    FolderDemo demo;
    const int files = 4;
    for (int f = 0; f < files; ++f) {
        QList<QByteArray> lines;
        for (int i = 0; i < 2000; ++i)
            lines << linhaEpta(f * 1000 + i);
        demo.write(QStringLiteral("F%1.txt").arg(f), lines);
    }
    const QStringList args = demo.args({QStringLiteral("--folder"), demo.folder, QStringLiteral("--json")});
    QProcess first, second;
    first.start(toolPath(QStringLiteral("epta")), args);
    second.start(toolPath(QStringLiteral("epta")), args);
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    const QString err = QString::fromUtf8(first.readAllStandardError() + second.readAllStandardError());
    EXPECT_EQ(first.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(second.exitCode(), 0) << err.toStdString();
    const auto a = jsonLines(QString::fromUtf8(first.readAllStandardOutput()));
    const auto b = jsonLines(QString::fromUtf8(second.readAllStandardOutput()));
    ASSERT_EQ(a.size(), size_t(files));
    ASSERT_EQ(b.size(), size_t(files));
    for (const auto& [name, o] : a) {
        const QJsonObject& other = b.at(name);
        const bool firstImported = o.value(QStringLiteral("resultado")).toString() == QLatin1String("importado");
        const bool secondImported = other.value(QStringLiteral("resultado")).toString() == QLatin1String("importado");
        EXPECT_NE(firstImported, secondImported) << text(o).toStdString() << '\n' << text(other).toStdString();
        // The one that skipped it names the import of the other.
        const QJsonObject& skipped = firstImported ? other : o;
        const QJsonObject& imported = firstImported ? o : other;
        EXPECT_EQ(skipped.value(QStringLiteral("resultado")).toString(), QStringLiteral("ignorado"))
            << text(skipped).toStdString();
        EXPECT_EQ(skipped.value(QStringLiteral("importacao")).toInt(),
                  imported.value(QStringLiteral("importacao")).toInt());
        EXPECT_EQ(imported.value(QStringLiteral("linhas")).toInt(), 2000);
    }
    EXPECT_EQ(demo.imports(), files);
    EXPECT_EQ(demo.records(), files);
}

// Another session is recording the same content: the run's own record waits for it and is then
// refused; the file is reported skipped and nothing of its import is kept.
TEST(EptaFolder, ARecordOfTheSameContentInAnotherSessionIsWaitedForAndRefused)
{
    FolderDemo demo;
    demo.write(QStringLiteral("ANTES.txt"), {linhaEpta(0)});
    ASSERT_EQ(demo.run({QStringLiteral("--folder"), demo.folder}).status, 0);
    const QString path = demo.write(QStringLiteral("A.txt"), {linhaEpta(1)});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    {
        HeldSession other(
            demo.db, 2,
            {QStringLiteral(
                 "insert into VORTA_FRO.ARQUIVO_EPTA_IMPORTADO (CODIGO_EMPRESA, SHA256, NOME_ARQUIVO, TAMANHO, "
                 "ID_IMPORTACAO_DADOS_EPTA, DATA_IMPORTACAO) values (1, '%1', 'OUTRO.txt', %2, 1, SYSDATE);")
                 .arg(sha)
                 .arg(f.size())},
            "1 linha(s) afetada(s)");
        ASSERT_TRUE(other.holding("1 linha(s) afetada(s)"));
        const ToolRun r = demo.run({QStringLiteral("--folder"), demo.folder, QStringLiteral("--json")});
        EXPECT_EQ(other.finish(), 0);
        EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
        const auto files = jsonLines(r.out);
        ASSERT_EQ(files.count(QStringLiteral("A.txt")), 1u) << r.out.toStdString();
        EXPECT_EQ(
            text(files.at(QStringLiteral("A.txt"))),
            QStringLiteral(
                "{\"alertas\":0,\"arquivo\":\"A.txt\",\"detalhe\":\"mesmo conteúdo do arquivo OUTRO.txt, importado na importação 1\","
                "\"importacao\":1,\"linhas\":0,\"mensagens\":0,\"ok\":true,\"resultado\":\"ignorado\",\"situacao\":null}"));
    }
    EXPECT_EQ(demo.imports(), 1);
    EXPECT_EQ(demo.records(), 2);
}

// A run killed half way (kill -9): each file is either wholly imported with its record or not at all,
// and the next run imports exactly the files that are missing.
TEST(EptaFolder, AKilledRunLeavesWholeFilesOnlyAndTheNextRunImportsTheRest)
{
    FolderDemo demo;
    const int files = 4, lines = 8000;
    for (int f = 0; f < files; ++f) {
        QList<QByteArray> text;
        for (int i = 0; i < lines; ++i)
            text << linhaEpta(f * 10000 + i);
        demo.write(QStringLiteral("F%1.txt").arg(f), text);
    }
    const auto whole = [&] {
        // Imports whose line count is not the file's, and imports and records that do not pair up.
        return demo.sql(
            QStringLiteral(
                "select count(*) from VORTA_FRO.IMPORTACAO_DADOS_EPTA H where (select count(*) from VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM I "
                "where I.ID_IMPORTACAO_DADOS_EPTA = H.ID_IMPORTACAO_DADOS_EPTA) <> %1 or not exists (select 1 from VORTA_FRO.ARQUIVO_EPTA_IMPORTADO A "
                "where A.ID_IMPORTACAO_DADOS_EPTA = H.ID_IMPORTACAO_DADOS_EPTA);")
                .arg(lines));
    };
    QProcess run;
    run.start(toolPath(QStringLiteral("epta")), demo.args({QStringLiteral("--folder"), demo.folder}));
    ASSERT_TRUE(run.waitForStarted());
    // Killed once the first file is in and the next one under way.
    QElapsedTimer waited;
    waited.start();
    while (demo.records() < 1 && waited.elapsed() < 60000 && run.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(run.state(), QProcess::Running) << "the run ended before it could be killed";
    run.kill();
    ASSERT_TRUE(run.waitForFinished(10000));
    const int kept = demo.imports();
    EXPECT_GE(kept, 1);
    EXPECT_LT(kept, files) << "the kill came after the last file";
    EXPECT_EQ(demo.records(), kept);
    EXPECT_EQ(whole(), 0) << "a file half imported";

    const ToolRun again = demo.run({QStringLiteral("--folder"), demo.folder});
    EXPECT_EQ(again.status, 0) << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(again.out.count(QStringLiteral("\timportado\t")), files - kept) << again.out.toStdString();
    EXPECT_EQ(demo.imports(), files);
    EXPECT_EQ(demo.records(), files);
    EXPECT_EQ(whole(), 0);
}

// A file imported by hand (epta import) is known to the folder by its content: import-folder skips it,
// and a copy saved with other line ends, naming the import that holds it. A database of the previous
// layout gets that knowledge from the upgrade, out of each import's stored text; an import without a
// stored text gets none, and the upgrade says so.
TEST(EptaFolder, AFileImportedByHandIsSkippedAlsoAfterAnUpgrade)
{
    FolderDemo demo;
    const QList<QByteArray> linhas{linhaEpta(0), linhaEpta(1)};
    const QString manual = demo.write(QStringLiteral("MANUAL.txt"), linhas);
    const ToolRun importada = runTool(QStringLiteral("epta"),
                                      {QStringLiteral("import"), QStringLiteral("--database"), demo.db,
                                       QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"),
                                       manual});
    ASSERT_EQ(importada.status, 0) << importada.out.toStdString() << importada.err.toStdString();
    {
        QFile copia(QDir(demo.folder).filePath(QStringLiteral("COPIA_LF.txt")));
        ASSERT_TRUE(copia.open(QIODevice::WriteOnly));
        copia.write(linhas.join('\n') + '\n');
    }
    const QString semTexto = QStringLiteral(
        "insert into VORTA_FRO.IMPORTACAO_DADOS_EPTA (ID_IMPORTACAO_DADOS_EPTA, CODIGO_EMPRESA, DATA_IMPORTACAO, "
        "SITUACAO) values (50, 1, SYSDATE, 'P');");
    const auto previousLayout = [&] {
        auto conn = vorta::db::Connection::open({demo.db});
        conn->execScriptNative(QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" SET SHA256_ARQUIVO = NULL; "
                                              "UPDATE %1 SET value = '10' WHERE key = 'format_version'")
                                   .arg(testdb::onPostgres() ? QStringLiteral("vorta_ora.vorta_server_info")
                                                             : QStringLiteral("vorta_server_info")));
    };
    struct Passo {
        const char* nome;
        std::function<void()> preparar;
        const char* upgrade;   ///< what vorta-sql --upgrade says (none: not run)
    };
    const std::vector<Passo> passos = {
        {"imported by hand", [] {}, nullptr},
        {"the previous layout, upgraded",
         [&] {
             demo.sql(semTexto);
             previousLayout();
         },
         "Importação 50: sem o texto do arquivo armazenado, o conteúdo não foi registrado."},
    };
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.nome);
        passo.preparar();
        if (passo.upgrade) {
            const ToolRun u = runTool(QStringLiteral("vorta-sql"),
                                      {QStringLiteral("--database"), demo.db, QStringLiteral("--upgrade")});
            EXPECT_EQ(u.status, 0) << u.err.toStdString();
            EXPECT_TRUE(u.err.contains(QString::fromUtf8(passo.upgrade))) << u.err.toStdString();
            EXPECT_EQ(demo.sql(QStringLiteral("select count(SHA256_ARQUIVO) from VORTA_FRO.IMPORTACAO_DADOS_EPTA;")),
                      1);
        }
        const ToolRun r = demo.run({QStringLiteral("--folder"), demo.folder});
        EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
        const QStringList saida = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(saida.size(), 3) << r.out.toStdString();
        EXPECT_EQ(QStringList(saida.mid(1))
                      .filter(QStringLiteral("MANUAL.txt\tignorado\t1\t"))
                      .value(0)
                      .section(QLatin1Char('\t'), -1),
                  QStringLiteral("já importado na importação 1"))
            << r.out.toStdString();
        EXPECT_EQ(QStringList(saida.mid(1))
                      .filter(QStringLiteral("COPIA_LF.txt\tignorado\t1\t"))
                      .value(0)
                      .section(QLatin1Char('\t'), -1),
                  QStringLiteral("mesmo conteúdo do arquivo MANUAL.txt, importado na importação 1"))
            << r.out.toStdString();
        EXPECT_EQ(demo.records(), 0);
    }
    EXPECT_EQ(demo.imports(), 2);
}
