#pragma once
// The programs of this build run as child processes, as a user runs them: their exit status and what
// they wrote. And the EPTA lines the tests hand them: the valid fuelling of company 1 on the demo data.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct ToolRun {
    int status = -1;
    bool crashed = false;  ///< ended by a signal (status means nothing then)
    QString out;
    QString err;
};

/// A program of this build (its bin folder).
inline QString toolPath(const QString& program)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(program);
}

/// Runs a program to its end with the given standard input; a name without a folder is one of this build's.
inline ToolRun runTool(const QString& program, const QStringList& args, const QByteArray& input = {},
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program.contains(QLatin1Char('/')) ? program : toolPath(program), args);
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString() << ' ' << args.join(QLatin1Char(' ')).toStdString();
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

/// A valid fuelling of company 1: vehicle ABC1D23, product 001, identification EPTA-20250106-000101.
inline const QByteArray kLinhaEpta =
    "0001ABC1D23    152340         0EPTA-20250106-0001010010010000100001000010000100106/01/202507:12:000000000000000000501    350,000"
    "0005299822472500030571298460 5,890   2061,500000000101          125478,500";

/// Line i of a file of valid fuellings: the demo's two vehicles and products in turn, each line with an
/// identification of its own.
inline QByteArray linhaEpta(int i)
{
    QByteArray l = kLinhaEpta;
    if (i % 2) {
        l.replace(4, 7, "DEF4G56");
        l.replace(77, 3, "002");
    }
    l.replace(31, 20, QStringLiteral("LINHA-%1").arg(i, 10, 10, QLatin1Char('0')).leftJustified(20).toLatin1());
    return l;
}
