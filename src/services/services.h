#pragma once

// The web-service client definitions: the interfaces and data contracts of thirteen outside
// services registered with the SOAP registries, and the JSON mapping lists and shared JSON values.
// Nothing here calls a service: the registrations describe them.

#include <QTextStream>

namespace vorta::services {

// Registers every definition module (its interfaces, then its arrays, enumerations, text types
// and classes), then builds the JSON mapping lists and the shared JSON values. Calling it again
// while registered does nothing. On failure nothing stays registered and the error is rethrown.
void registerServices();
// Frees the mapping lists and the shared JSON values, then removes every registration, module by
// module in reverse load order. Harmless when nothing is registered.
void unregisterServices();
bool servicesRegistered();

// Prints what the registries hold, tab-separated:
//   interface <name> <module> <operations> <namespace> <SOAP action pattern> <document|rpc>
//   operation <interface> <operation> <SOAP action> <return element>
//   module <name> <classes> <XML complex types> <arrays> <enumerations> <item-name entries>
void printServiceListing(QTextStream& out);

}   // namespace vorta::services
