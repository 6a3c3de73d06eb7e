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

#include <map>
#include <string>

struct ToolRun {
    int status = -1;
    bool crashed = false;   ///< ended by a signal (status means nothing then)
    QString out;
    QString err;
};

/// A program of this build (its bin folder).
inline QString toolPath(const QString& program)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(program);
}

/// Runs a program to its end with the given standard input; a name without a folder is one of this build's.
/// workingDir is the folder it runs in (this program's when empty).
inline ToolRun runTool(const QString& program, const QStringList& args, const QByteArray& input = {},
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                       const QString& workingDir = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        p.setWorkingDirectory(workingDir);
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

/// The red lines of a progress log.
inline QString redLines(const QString& log)
{
    QStringList red;
    for (const QString& l : log.split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("! ")))
            red << l;
    return red.join(QLatin1Char('\n'));
}

/// Every row of every table of a database, one digest per table.
using Content = std::map<QString, QByteArray>;

/// The tables whose rows differ between two contents, by name.
inline std::string changed(const Content& before, const Content& after)
{
    QStringList t;
    for (const auto& [table, digest] : after)
        if (!before.count(table) || before.at(table) != digest)
            t << table;
    for (const auto& [table, digest] : before)
        if (!after.count(table))
            t << table;
    return t.join(QLatin1String(", ")).toStdString();
}

/// Another session of vorta-sql --hold-lock: it runs the statements inside its transaction and holds
/// what they took (on the embedded server, the whole database's write lock) for so many seconds, from
/// the moment its standard error shows the mark.
class HeldSession {
public:
    HeldSession(const QString& db, double seconds, const QStringList& statements = {},
                const QByteArray& mark = "Bloqueio de gravação tomado")
    {
        m_process.setReadChannel(QProcess::StandardError);
        m_process.start(
            toolPath(QStringLiteral("vorta-sql")),
            QStringList{QStringLiteral("--database"), db, QStringLiteral("--hold-lock"), QString::number(seconds)}
                + statements);
        m_process.closeWriteChannel();
        while (!m_said.contains(mark) && m_process.waitForReadyRead(30000))
            m_said += m_process.readAll();
    }
    ~HeldSession() { m_process.waitForFinished(60000); }
    /// Whether the session said what shows that it holds.
    bool holding(const QByteArray& shown = "Bloqueio de gravação tomado") const { return m_said.contains(shown); }
    /// Waits for the end of the session; its exit status.
    int finish()
    {
        m_process.waitForFinished(60000);
        return m_process.exitCode();
    }

private:
    QProcess m_process;
    QByteArray m_said;
};
