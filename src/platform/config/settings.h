#pragma once
// Deployment settings. A setting is read, first found wins, from:
//   1. its environment variable (VORTA_DB_SERVER, ...), then the INI file named by VORTA_CONFIG;
//   2. the user's file, $XDG_CONFIG_HOME/epta-znt/epta-znt.conf (~/.config/epta-znt/epta-znt.conf when
//      XDG_CONFIG_HOME is not set);
//   3. the system's file, /etc/epta-znt/epta-znt.conf (VORTA_SYSCONFDIR names another folder for it);
//   4. the default the caller gives.
// The files are INI files ("[database]" then "server=..."). A key that no setting reads is named in a
// warning and the file's other keys are read; a file that is there but cannot be read is named in a
// warning and left out. Each warning is given once per file and content. Secrets (passwords) are
// settings too and are never written to logs or messages by the code that reads them.

#include "configexport.h"

#include <QString>
#include <QStringList>

namespace vorta::config {

/// e.g. setting("database", "role_password", "VORTA_ROLE_PASSWORD"); envVar may be null (no variable).
VORTA_CONFIG_EXPORT QString setting(const QString& group, const QString& key, const char* envVar,
                                    const QString& fallback = {});

/// The configuration files in the order they are read (VORTA_CONFIG's when set, the user's, the
/// system's), whether or not they exist.
VORTA_CONFIG_EXPORT QStringList settingsFiles();

/// Whether a setting reads the key "group/key" of a file.
VORTA_CONFIG_EXPORT bool isKnownKey(const QString& groupAndKey);

}   // namespace vorta::config
