/*
 * Looks a setting up in the environment variable, then in the INI file that VORTA_CONFIG names,
 * and otherwise returns the fallback.
 */
#include "settings.h"

#include <QSettings>
#include <QFileInfo>

namespace vorta::db {

QString setting(const QString& group, const QString& key, const char* envVar, const QString& fallback)
{
    // A variable set to nothing still wins over the file.
    if (envVar && qEnvironmentVariableIsSet(envVar))
        return qEnvironmentVariable(envVar);
    const QString file = qEnvironmentVariable("VORTA_CONFIG");
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        QSettings ini(file, QSettings::IniFormat);
        const QString full = group + QLatin1Char('/') + key;
        if (ini.contains(full))
            return ini.value(full).toString();
    }
    return fallback;
}

}   // namespace vorta::db
