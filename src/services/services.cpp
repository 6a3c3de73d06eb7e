/*
 * Owns the loaded definition modules and drives their lifetime. Roles come from the settings,
 * modules are built from the catalog against those roles, and each then registers its definitions;
 * the JSON data is set up last and torn down first. A non-empty module list is what counts as
 * registered. The listing reads the registries, not the catalog, so it shows what was really
 * registered.
 */
#include "services.h"

#include "catalog.h"
#include "namespaceroles.h"
#include "servicemodule.h"
#include "udedadosparajson.h"
#include "ujson.h"

#include <invokableregistry.h>
#include <remotabletyperegistry.h>

#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace vorta::services {

using namespace vorta::soap;

namespace {

// Modules are constructed from *roles, so roles is declared first: members are destroyed in
// reverse order, and the modules go before it.
struct State {
    std::unique_ptr<NamespaceRoles> roles;
    std::vector<std::unique_ptr<ServiceModule>> modules;   // in load order
};

State& state()
{
    static State s;
    return s;
}

void dropModules()
{
    auto& modules = state().modules;
    // Popping from the back guarantees reverse load order, which vector::clear() does not promise.
    while (!modules.empty())
        modules.pop_back();   // each module removes its registrations as it goes
    state().roles.reset();
}

}   // namespace

bool servicesRegistered()
{
    return !state().modules.empty();
}

void registerServices()
{
    if (servicesRegistered())
        return;
    auto& s = state();
    try {
        s.roles = std::make_unique<NamespaceRoles>(NamespaceRoles::fromSettings());
        // All modules are constructed before the first registerAll(), so a constructor that throws
        // does so before that step has begun.
        for (const auto& row : catalog::modules())
            s.modules.push_back(std::make_unique<ServiceModule>(row, *s.roles));
        for (const auto& module : s.modules)
            module->registerAll();
        initializeMappingLists();
        initializeJsonValues();
    } catch (...) {
        // Both finalizers accept null pointers, so this cleanup fits whichever step threw.
        finalizeMappingLists();
        finalizeJsonValues();
        dropModules();
        throw;
    }
}

void unregisterServices()
{
    if (!servicesRegistered())
        return;
    finalizeMappingLists();
    finalizeJsonValues();
    dropModules();
}

void printServiceListing(QTextStream& out)
{
    const auto& invocations = InvokableRegistry::instance();
    const auto& types = RemotableTypeRegistry::instance();
    const QChar tab = QLatin1Char('\t');
    QStringList modules;

    for (const InterfaceRegistration* reg : invocations.interfaces()) {
        const InterfaceInfo& info = *reg->info;
        if (!modules.contains(reg->module))
            modules << reg->module;
        out << "interface" << tab << info.name << tab << reg->module << tab << info.operations.size() << tab
            << reg->targetNamespace << tab << reg->soapAction << tab
            << (reg->style == InvokeStyle::Document ? "document" : "rpc") << '\n';
        for (const OperationInfo& op : info.operations)
            out << "operation" << tab << info.name << tab << op.name << tab
                << invocations.soapActionFor(info.name, op.name) << tab
                << invocations.returnElementName(info.name, op.name) << '\n';
    }
    // Picks up modules that have types but no interface; the order stays that of first appearance.
    for (const TypeRegistration* reg : types.registrations())
        if (!modules.contains(reg->type->module()))
            modules << reg->type->module();

    for (const QString& module : modules) {
        int classes = 0, arrays = 0, enumerations = 0;
        // Classes may share one XML type name, so distinct pairs are counted: three classes, two
        // of them with the same namespace and name, print 3 and 2.
        QSet<QPair<QString, QString>> complexTypes;
        for (const TypeRegistration* reg : types.registrations(module)) {
            switch (reg->type->kind()) {
            case TypeKind::Class: {
                ++classes;
                const XmlTypeName xml = types.xmlTypeName(reg->type);
                complexTypes.insert({xml.ns, xml.name});
                break;
            }
            case TypeKind::Array:
                ++arrays;
                break;
            case TypeKind::Enumeration:
                ++enumerations;
                break;
            // Text types have no column in the module line.
            case TypeKind::Text:
                break;
            }
        }
        out << "module" << tab << module << tab << classes << tab << complexTypes.size() << tab << arrays << tab
            << enumerations << tab << types.externalMemberNames(module).size() << '\n';
    }
    out.flush();
}

}   // namespace vorta::services
