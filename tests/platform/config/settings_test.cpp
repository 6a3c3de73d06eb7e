// Where a deployment setting comes from: the environment, VORTA_CONFIG's file, the user's file, the
// system's file, the default; and what an administrator is told about a file that is wrong.

#include "platform/config/settings.h"

#include "platform/db/connection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>

using namespace vorta;

namespace {

QStringList g_warnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

/// A machine of its own for each test: the user's folder ($XDG_CONFIG_HOME) and the system's folder
/// (VORTA_SYSCONFDIR) in a fresh temporary folder, no VORTA_CONFIG, and the warnings kept.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* name : {"XDG_CONFIG_HOME", "VORTA_SYSCONFDIR", "VORTA_CONFIG", "HOME"})
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("home/.config")).toLocal8Bit());
        qputenv("VORTA_SYSCONFDIR", m_dir.filePath(QStringLiteral("etc/epta-znt")).toLocal8Bit());
        qunsetenv("VORTA_CONFIG");
        qunsetenv("VORTA_DB_BUSY_TIMEOUT_MS");
        g_warnings.clear();
        m_handler = qInstallMessageHandler(keepWarning);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_handler);
        for (const auto& [name, value] : m_saved)
            value ? qputenv(name, *value) : qunsetenv(name);
        qunsetenv("VORTA_DB_BUSY_TIMEOUT_MS");
    }

    QString userFile() const { return m_dir.filePath(QStringLiteral("home/.config/epta-znt/epta-znt.conf")); }
    QString systemFile() const { return m_dir.filePath(QStringLiteral("etc/epta-znt/epta-znt.conf")); }
    QString namedFile() const { return m_dir.filePath(QStringLiteral("named.ini")); }

    static void write(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.flush();
        // Each writing its own modification time: a file rewritten with the same size within the clock's
        // step would otherwise look unchanged to QSettings, which keeps what it read of a file.
        static QDateTime stamp = QDateTime::currentDateTimeUtc().addSecs(-100000);
        stamp = stamp.addSecs(1);
        f.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
    /// A file giving database/busy_timeout_ms.
    static void writeTimeout(const QString& path, const char* value)
    {
        write(path, QByteArray("; a comment\n[database]\nbusy_timeout_ms=") + value + "\n");
    }

    QTemporaryDir m_dir;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
    QtMessageHandler m_handler = nullptr;
};

QString busyTimeout()
{
    return config::setting(QStringLiteral("database"), QStringLiteral("busy_timeout_ms"), "VORTA_DB_BUSY_TIMEOUT_MS",
                           QStringLiteral("default"));
}

}   // namespace

TEST_F(Settings, TheEnvironmentThenTheUsersFileThenTheSystemsFileThenTheDefault)
{
    struct Case {
        const char* name;
        const char* environment;   // nullptr: not set
        const char* named;   // VORTA_CONFIG's file; nullptr: none
        const char* user;   // nullptr: no file
        const char* system;
        const char* expected;
    };
    const Case cases[] = {
        {"all four: the environment", "1", "2", "3", "4", "1"},
        {"the environment over the system's file", "1", nullptr, nullptr, "4", "1"},
        {"VORTA_CONFIG's file after the environment", nullptr, "2", "3", "4", "2"},
        {"no environment: the user's file", nullptr, nullptr, "3", "4", "3"},
        {"only the system's file", nullptr, nullptr, nullptr, "4", "4"},
        {"the user's file without the key: the system's", nullptr, nullptr, "", "4", "4"},
        {"no file gives it: the default", nullptr, nullptr, "", "", "default"},
        {"nothing at all: the default", nullptr, nullptr, nullptr, nullptr, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : {namedFile(), userFile(), systemFile()})
            QFile::remove(f);
        c.environment ? qputenv("VORTA_DB_BUSY_TIMEOUT_MS", c.environment) : qunsetenv("VORTA_DB_BUSY_TIMEOUT_MS");
        if (c.named) {
            writeTimeout(namedFile(), c.named);
            qputenv("VORTA_CONFIG", namedFile().toLocal8Bit());
        } else {
            qunsetenv("VORTA_CONFIG");
        }
        for (const auto& [path, value] : {std::pair{userFile(), c.user}, std::pair{systemFile(), c.system}})
            if (value)
                *value ? writeTimeout(path, value) : write(path, "[database]\nuser=ana\n");
        EXPECT_EQ(busyTimeout(), QString::fromLatin1(c.expected));
        // What the data layer makes of it: the connection's lock wait.
        const db::ConnectOptions options = db::ConnectOptions::fromSettings(QStringLiteral("x.vdb"));
        if (QByteArray(c.expected) != "default") {
            EXPECT_EQ(options.busyTimeoutMs, QByteArray(c.expected).toInt());
        }
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(Settings, AValueIsReadAsWritten)
{
    struct Case {
        const char* name;
        QByteArray written;
        QString read;
    };
    const Case cases[] = {
        {"a server URI with several hosts (commas)", "postgresql://erp@a,b/vorta?target_session_attrs=read-write",
         "postgresql://erp@a,b/vorta?target_session_attrs=read-write"},
        {"libpq's pairs", "host=dbserver port=5432 dbname=vorta", "host=dbserver port=5432 dbname=vorta"},
        {"quoted, with a comma and blanks", "\"a, b\"", "a, b"},
        {"a file", "/srv/vorta/vorta.vdb", "/srv/vorta/vorta.vdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(systemFile(), "[database]\nserver=" + c.written + "\n");
        EXPECT_EQ(config::setting(QStringLiteral("database"), QStringLiteral("server"), nullptr), c.read);
    }
}

TEST_F(Settings, TheUsersFileIsUnderTheHomeWhenXdgConfigHomeIsNotSet)
{
    const QString home = m_dir.filePath(QStringLiteral("otherhome"));
    qputenv("HOME", home.toLocal8Bit());
    for (const char* unset : {"", "relative/folder"}) {   // unset, or not an absolute folder: ignored
        SCOPED_TRACE(unset);
        *unset ? qputenv("XDG_CONFIG_HOME", unset) : qunsetenv("XDG_CONFIG_HOME");
        writeTimeout(home + QStringLiteral("/.config/epta-znt/epta-znt.conf"), "77");
        EXPECT_EQ(config::settingsFiles().value(0), home + QStringLiteral("/.config/epta-znt/epta-znt.conf"));
        EXPECT_EQ(busyTimeout(), QStringLiteral("77"));
    }
    qunsetenv("VORTA_SYSCONFDIR");
    EXPECT_EQ(config::settingsFiles().value(1), QStringLiteral("/etc/epta-znt/epta-znt.conf"));
}

TEST_F(Settings, AWrongFileIsNamedInAWarningAndTheRestIsRead)
{
    struct Case {
        const char* name;
        QByteArray user;   // the user's file; empty: a folder where the file should be (cannot be read)
        const char* expected;   // the timeout read
        QStringList warned;   // what the one warning names
    };
    const Case cases[] = {
        {"an unknown key", "[database]\nbusy_timout_ms=5\nbusy_timeout_ms=6\n", "6", {"database/busy_timout_ms"}},
        {"a key outside a group", "busy_timeout_ms=5\n[database]\nbusy_timeout_ms=6\n", "6", {"\"busy_timeout_ms\""}},
        {"an unknown group", "[databse]\nbusy_timeout_ms=5\n", "4", {"databse/busy_timeout_ms"}},
        {"a role of the web services that does not exist", "[soap]\nnamespace_X=http://x\n", "4", {"soap/namespace_X"}},
        {"a file that cannot be read", {}, "4", {"não pôde ser lido"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(userFile()).removeRecursively();
        QFile::remove(userFile());
        if (c.user.isEmpty())
            QDir().mkpath(userFile());
        else
            write(userFile(), c.user);
        writeTimeout(systemFile(), "4");
        g_warnings.clear();
        EXPECT_EQ(busyTimeout(), QString::fromLatin1(c.expected));
        ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(g_warnings[0].contains(userFile())) << g_warnings[0].toStdString();
        for (const QString& w : c.warned)
            EXPECT_TRUE(g_warnings[0].contains(w)) << g_warnings[0].toStdString();
        // Said once for the file as it is, however many settings are read.
        busyTimeout();
        config::setting(QStringLiteral("database"), QStringLiteral("user"), nullptr);
        EXPECT_EQ(g_warnings.size(), 1);
    }
}

TEST_F(Settings, EveryKeyOfTheExampleFileIsKnown)
{
    // The example the packages install names every setting, commented out: each must be one a setting
    // reads, or the administrator who uncomments it is warned about a key the documentation gave.
    QFile example(QStringLiteral(VORTA_EXAMPLE_CONFIG));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    const QByteArray text = example.readAll();
    QString group;
    int keys = 0;
    for (QString line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            group = line.mid(1, line.size() - 2);
        } else if (line.startsWith(QLatin1Char(';')) && line.contains(QLatin1Char('='))
                   && !line.contains(QLatin1Char(' '))) {
            ++keys;
            const QString key = group + QLatin1Char('/') + line.mid(1).section(QLatin1Char('='), 0, 0);
            EXPECT_TRUE(config::isKnownKey(key)) << key.toStdString();
        }
    }
    // Every setting but the two passwords (which the example tells to keep out of it), and one of the
    // web services' seven roles.
    EXPECT_EQ(keys, 11);
    // As installed, every key commented out, it sets nothing and warns of nothing.
    write(systemFile(), text);
    EXPECT_EQ(busyTimeout(), QStringLiteral("default"));
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
}
