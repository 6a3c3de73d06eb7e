// Packages that sit on the server's own objects (as the integration's does): each package added is
// registered on every session opened afterwards, once however often it was added, in the order added.

#include "servertestdb.h"

#include "server/engine/sessionpackages.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

QStringList& registrations()
{
    static QStringList list;
    return list;
}

void firstPackage(vorta::db::Connection&)
{
    registrations() << QStringLiteral("first");
}

void secondPackage(vorta::db::Connection&)
{
    registrations() << QStringLiteral("second");
}

TEST(SessionPackages, EachNewSessionRegistersEveryPackageAddedOnceInTheOrderAdded)
{
    TestDatabase db(false);
    vorta::server::addSessionPackage(firstPackage);
    vorta::server::addSessionPackage(secondPackage);
    vorta::server::addSessionPackage(firstPackage);
    vorta::server::addSessionPackage(nullptr);

    registrations().clear();
    auto a = db.open();
    EXPECT_EQ(registrations(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    registrations().clear();
    auto b = db.open();
    EXPECT_EQ(registrations(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

}   // namespace
