#pragma once
// Deployment settings, for the data layer and what is built on it: the environment, then the
// configuration files, else the given default (platform/config/settings.h says which files and how).

#include "platform/config/settings.h"

namespace vorta::db {

/// e.g. setting("database", "role_password", "VORTA_ROLE_PASSWORD")
using config::setting;

}   // namespace vorta::db
