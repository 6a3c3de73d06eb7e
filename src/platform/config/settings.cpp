#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSettings>

#include <optional>

namespace vorta::config {

namespace {

const QString kFileName = QStringLiteral("epta-znt/epta-znt.conf");

/// Every key a setting reads; a file's other keys are mistakes (a typing error, a key of another
/// version) that the administrator is told about.
bool knownKey(const QString& k)
{
    static const QSet<QString> keys = {
        QStringLiteral("database/server"),
        QStringLiteral("database/user"),
        QStringLiteral("database/password"),
        QStringLiteral("database/role_password"),
        QStringLiteral("database/busy_timeout_ms"),
        QStringLiteral("database/statement_timeout"),
        QStringLiteral("database/long_statement_timeout"),
        QStringLiteral("regional/decimal_separator"),
        QStringLiteral("regional/thousand_separator"),
        QStringLiteral("regional/date_separator"),
        QStringLiteral("regional/time_separator"),
        QStringLiteral("regional/short_date_format"),
    };
    static const QString soapRoles = QStringLiteral("TDAMRSP");
    const QString soap = QStringLiteral("soap/namespace_");
    if (k.startsWith(soap) && k.size() == soap.size() + 1)
        return soapRoles.contains(k.back());
    return keys.contains(k);
}

/// Says once what is wrong with a file's content (per file, size and modification time), so that a
/// program reading many settings warns once.
void warnOnce(const QFileInfo& info, const QString& message)
{
    static QMutex mutex;
    static QSet<QString> given;
    const QString id = QStringLiteral("%1|%2|%3|%4")
                           .arg(info.absoluteFilePath())
                           .arg(info.size())
                           .arg(info.lastModified().toMSecsSinceEpoch())
                           .arg(message);
    {
        QMutexLocker lock(&mutex);
        if (given.contains(id))
            return;
        given.insert(id);
    }
    qWarning("%s", qUtf8Printable(message));
}

/// The value of group/key in an INI file; none when the file is not there, cannot be read or lacks
/// the key.
std::optional<QString> fromFile(const QString& path, const QString& groupAndKey)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return std::nullopt;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        warnOnce(info,
                 QStringLiteral("Configuração: o arquivo %1 não pôde ser lido (%2); as configurações "
                                "vêm dos outros arquivos e dos padrões.")
                     .arg(path, info.isFile() ? file.errorString() : QStringLiteral("não é um arquivo")));
        return std::nullopt;
    }
    file.close();
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() == QSettings::FormatError)
        warnOnce(info,
                 QStringLiteral("Configuração: o arquivo %1 tem linhas que não puderam ser lidas; as demais "
                                "valem.")
                     .arg(path));
    for (const QString& k : ini.allKeys())
        if (!knownKey(k))
            warnOnce(info,
                     QStringLiteral("Configuração: a chave \"%1\" do arquivo %2 é desconhecida e foi "
                                    "ignorada; as demais valem.")
                         .arg(k, path));
    if (!ini.contains(groupAndKey))
        return std::nullopt;
    // QSettings reads an unquoted value holding commas as a list (a server URI naming several hosts).
    const QVariant value = ini.value(groupAndKey);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString userFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(base))   // unset, empty or relative: the XDG default
        base = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(kFileName);
}

QString systemFile()
{
    const QString folder = qEnvironmentVariable("VORTA_SYSCONFDIR");
    return folder.isEmpty() ? QStringLiteral("/etc/") + kFileName
                            : QDir(folder).filePath(QStringLiteral("epta-znt.conf"));
}

}   // namespace

QStringList settingsFiles()
{
    QStringList files;
    const QString named = qEnvironmentVariable("VORTA_CONFIG");
    if (!named.isEmpty())
        files << named;
    files << userFile() << systemFile();
    return files;
}

bool isKnownKey(const QString& groupAndKey)
{
    return knownKey(groupAndKey);
}

QString setting(const QString& group, const QString& key, const char* envVar, const QString& fallback)
{
    if (envVar && qEnvironmentVariableIsSet(envVar))
        return qEnvironmentVariable(envVar);
    const QString full = group + QLatin1Char('/') + key;
    for (const QString& file : settingsFiles())
        if (const std::optional<QString> value = fromFile(file, full))
            return *value;
    return fallback;
}

}   // namespace vorta::config
