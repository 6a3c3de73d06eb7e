#pragma once
// Deployment settings: read from the environment first, then from the INI file named by the
// environment variable VORTA_CONFIG, else the given default. Secrets (passwords) are settings too and
// are never written to logs or messages by the code that reads them.

#include "dbexport.h"
#include <QString>

namespace vorta::db {

/// e.g. setting("database", "role_password", "VORTA_ROLE_PASSWORD")
VORTA_DB_EXPORT QString setting(const QString& group, const QString& key, const char* envVar,
                                const QString& fallback = {});

}   // namespace vorta::db
