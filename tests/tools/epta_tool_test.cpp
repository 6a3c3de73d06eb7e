// The epta program on a fresh demo database: import, process and undo from the command line, with
// the exit status telling whether the import reached the situation the command aims at.

#include "toolrun.h"

#include <QFile>
#include <QTemporaryDir>

TEST(EptaTool, ImportsProcessesAndUndoesAnImport)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.vdb"));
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
