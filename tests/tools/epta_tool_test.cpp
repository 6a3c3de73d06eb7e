// The epta program on a fresh demo database: import, process and undo from the command line, with
// the exit status telling whether the import reached the situation the command aims at.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int status;
    QString out;
    QString err;
};

ToolRun run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(QDir(QCoreApplication::applicationDirPath()).filePath(program), args);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

const QByteArray kLinha =
    "0001ABC1D23    152340         0EPTA-20250106-0001010010010000100001000010000100106/01/202507:12:000000000000000000501    350,000"
    "0005299822472500030571298460 5,890   2061,500000000101          125478,500";

} // namespace

TEST(EptaTool, ImportsProcessesAndUndoesAnImport)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.vdb"));
    ASSERT_EQ(run(QStringLiteral("vorta-sql"), {QStringLiteral("--database"), db, QStringLiteral("--create"), QStringLiteral("--demo")}).status, 0);
    const QString valid = dir.filePath(QStringLiteral("OK.txt"));
    const QString invalid = dir.filePath(QStringLiteral("ERRO.txt"));
    {
        QFile f(valid);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kLinha + "\r\n" + kLinha + "\r\n");
        QFile g(invalid);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(kLinha).replace(4, 7, "ZZZ9Z99") + "\r\n");
    }
    auto epta = [&db](const char* command, QStringList args) {
        args.prepend(db);
        args.prepend(QStringLiteral("--database"));
        args.prepend(QString::fromLatin1(command));
        return run(QStringLiteral("epta"), args);
    };

    ToolRun r = epta("import", {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--file"), valid});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Arquivo Importado Com Sucesso!"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Importação 1: situação I\n"))) << r.out.toStdString();

    // Without --yes the question is answered No: nothing is processed.
    r = epta("process", {QStringLiteral("--id"), QStringLiteral("1")});
    EXPECT_EQ(r.status, 1);
    r = epta("process", {QStringLiteral("--id"), QStringLiteral("1"), QStringLiteral("--yes")});
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    r = epta("list", {QStringLiteral("--company"), QStringLiteral("1")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("\tProcessado\t2\t2\n"))) << r.out.toStdString();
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
