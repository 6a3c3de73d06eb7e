/*
 * Keeps one process-wide list of package functions behind a mutex and runs a copy of it on each
 * connection it is given.
 */
#include "sessionpackages.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vorta::server {

namespace {

struct Packages {
    std::mutex mutex;
    std::vector<SessionPackage> list;
};

Packages& packages()
{
    static Packages p;
    return p;
}

}   // namespace

void addSessionPackage(SessionPackage package)
{
    Packages& p = packages();
    const std::lock_guard lock(p.mutex);
    if (package && std::find(p.list.begin(), p.list.end(), package) == p.list.end())
        p.list.push_back(package);
}

void registerSessionPackages(db::Connection& conn)
{
    std::vector<SessionPackage> list;
    {
        Packages& p = packages();
        const std::lock_guard lock(p.mutex);
        // Copied so that the packages run without the lock; one that added another package would
        // otherwise block on the mutex already held.
        list = p.list;
    }
    for (SessionPackage package : list)
        package(conn);
}

}   // namespace vorta::server
