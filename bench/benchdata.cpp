#include "benchdata.h"

#include "platform/db/connection.h"
#include "platform/db/regionalsettings.h"
#include "server/engine/server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace bench {

void QuietProgress::adicionarProgresso(const QString& texto, const QColor& cor)
{
    if (cor == vorta::epta::ImportacaoEPTA::vermelho && !texto.isEmpty())
        ultimoErro = texto;
}

namespace {

/// Line i of a file of two trucks at one pump; `warned` makes every line a few warnings' worth.
QByteArray fuellingLine(int i, bool warned)
{
    // Two trucks at one pump, every 31 minutes in turn: each truck's odometer goes on by 300 km a
    // fuelling and the pump's totaliser by the 350 litres of each, so the file is a plausible day's
    // work with no warnings, as most files are. Warned, every 29 minutes (each truck again within the
    // hour), the odometer going back 300 km a fuelling, the totaliser 10 litres ahead of the quantity
    // and the total off by more than a cent a litre: four warnings a line, each naming where its
    // reading came from.
    const bool first = i % 2 == 0;
    QString l = QStringLiteral(
        "0001ABC1D23    152340         0EPTA-20250106-0001010010010000100001000010000100106/01/202507:12:000000000000000000501    350,000"
        "0005299822472500030571298460 5,890   2061,500000000101          125478,500");
    if (!first) {
        l.replace(4, 7, QStringLiteral("DEF4G56"));
        l.replace(77, 3, QStringLiteral("002"));
    }
    l.replace(31, 20, QStringLiteral("BENCH-%1").arg(i, 10, 10, QLatin1Char('0')).leftJustified(20));
    const QDateTime when = QDateTime(QDate(2025, 1, 6), QTime(0, 0)).addSecs(qint64(i) * (warned ? 29 : 31) * 60);
    l.replace(80, 10, when.toString(QStringLiteral("dd/MM/yyyy")));
    l.replace(90, 8, when.toString(QStringLiteral("hh:mm:ss")));
    const qint64 odometer = warned ? 100000000 - qint64(i / 2) * 300 : 100000 + qint64(i / 2) * 300;
    l.replace(11, 10, QString::number(odometer).rightJustified(10));
    const qint64 totaliser = 100000 + (qint64(i) + 1) * (warned ? 360 : 350);
    l.replace(182, 20, (QString::number(totaliser) + QStringLiteral(",000")).rightJustified(20));
    if (warned)
        l.replace(165, 7, QStringLiteral("2070,00"));
    return l.toLatin1();
}

bool writeFile(const QString& path, int n, bool warned)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < n; ++i)
        f.write(fuellingLine(i, warned) + "\r\n");
    return f.error() == QFileDevice::NoError;
}

}   // namespace

QByteArray validLine(int i)
{
    return fuellingLine(i, false);
}

QByteArray warnedLine(int i)
{
    return fuellingLine(i, true);
}

bool writeWarnedFile(const QString& path, int n)
{
    return writeFile(path, n, true);
}

bool writeValidFile(const QString& path, int n)
{
    return writeFile(path, n, false);
}

bool ChildRun::succeeded() const
{
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

struct Spawned {
    pid_t pid = 0;
    std::chrono::steady_clock::time_point started;
};

Spawned spawnProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Spawned s;
    s.started = std::chrono::steady_clock::now();
    if (posix_spawn(&s.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    return s;
}

ChildRun waitProgram(const Spawned& s)
{
    ChildRun c;
    struct rusage usage { };
    wait4(s.pid, &c.status, 0, &usage);
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.started).count();
    c.maxRssKb = usage.ru_maxrss;
    c.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return c;
}

}   // namespace

ChildRun runProgram(const std::vector<std::string>& args)
{
    return waitProgram(spawnProgram(args));
}

std::vector<ChildRun> runProgramsTogether(const std::vector<std::vector<std::string>>& runs)
{
    std::vector<Spawned> started;
    for (const auto& args : runs)
        started.push_back(spawnProgram(args));
    std::vector<ChildRun> done;
    for (const Spawned& s : started)
        done.push_back(waitProgram(s));
    return done;
}

std::string programBeside(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name)).toStdString();
}

std::shared_ptr<vorta::db::Connection> createDemoDatabase(const QString& folder, const QString& database)
{
    vorta::db::RegionalSettings::instance().useBrazilian();
    const QString path = database.isEmpty() ? QDir(folder).filePath(QStringLiteral("demo.vdb")) : database;
    vorta::server::install();
    vorta::server::createDatabase(path, true, folder);
    auto conn = vorta::db::Connection::open({path});
    // Enough stock for every fuelling of any file.
    conn->execNative(QStringLiteral("UPDATE \"VORTA_MAT.ESTOQUE_MATERIAL\" SET QUANTIDADE_SALDO = 1e12"));
    return conn;
}

}   // namespace bench
