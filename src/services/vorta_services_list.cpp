// Prints the registered web-service definitions, tab-separated, and exits.

#include "services.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    try {
        vorta::services::registerServices();
        QTextStream out(stdout);
        vorta::services::printServiceListing(out);
        vorta::services::unregisterServices();
    } catch (const std::exception& e) {
        // A throw from registerServices() has already undone its own registrations, so the handler
        // only reports the error on standard error, keeping standard output for the listing.
        std::fprintf(stderr, "vorta-services-list: %s\n", e.what());
        return 1;
    }
    return 0;
}
