#include "eptapackage.h"

#include "eptaprocessing.h"
#include "eptawarnings.h"

#include "server/engine/sessionpackages.h"

namespace vorta::server {

namespace {

void registerEptaPackage(db::Connection& conn)
{
    EptaProcessing::registerPackage(conn);
    EptaWarnings::registerPackage(conn);
}

// Loading the library is enough to serve every session.
[[maybe_unused]] const bool kInstalledAtLoad = (installEptaPackage(), true);

}   // namespace

void installEptaPackage()
{
    addSessionPackage(registerEptaPackage);
}

}   // namespace vorta::server
