/*
 * Keeps the registered interfaces in a vector, in registration order, and answers lookups by
 * linear search. An interface must be registered before its SOAP action, style, method or
 * parameter entries, because those go through require(), which throws for an unknown name. Entries
 * are checked before they are appended, so a rejected call adds nothing. The SOAP action and the
 * return element name combine the interface's data with the optional method entry and fall back to
 * defaults where it is absent.
 */
#include "invokableregistry.h"

#include "optionstext.h"
#include "registrationsequence.h"

#include <algorithm>
#include <stdexcept>

namespace vorta::soap {

namespace {
[[noreturn]] void fail(const QString& message)
{
    throw std::invalid_argument(message.toStdString());
}

const OperationInfo& requireOperation(const InterfaceRegistration& reg, const QString& operation)
{
    const OperationInfo* op = reg.info->findOperation(operation);
    if (!op)
        fail(QStringLiteral("%1 has no operation %2").arg(reg.info->name, operation));
    return *op;
}
}   // namespace

InvokableRegistry& InvokableRegistry::instance()
{
    static InvokableRegistry registry;
    return registry;
}

void InvokableRegistry::registerInterface(const InterfaceInfo& info, const QString& module,
                                          const QString& targetNamespace, const QString& encoding)
{
    // A null GUID is not compared, so several interfaces without one can coexist as long as their
    // names differ.
    if (find(info.name) || (!info.guid.isNull() && findByGuid(info.guid)))
        fail(QStringLiteral("interface already registered: ") + info.name);
    auto reg = std::make_unique<InterfaceRegistration>();
    // Only the address is kept, and find() reads the name through it, so the description must
    // outlive the registration.
    reg->info = &info;
    reg->module = module;
    reg->targetNamespace = targetNamespace;
    reg->encoding = encoding;
    reg->sequence = RegistrationSequence::next();
    m_interfaces.push_back(std::move(reg));
}

void InvokableRegistry::registerDefaultSoapAction(const QString& interfaceName, const QString& soapAction)
{
    require(interfaceName).soapAction = soapAction;
}

void InvokableRegistry::registerInvokeOptions(const QString& interfaceName, InvokeStyle style)
{
    require(interfaceName).style = style;
}

void InvokableRegistry::registerMethodInfo(const QString& interfaceName, const QString& operation,
                                           const QString& externalName, const QString& options, quint32 flags)
{
    auto& reg = require(interfaceName);
    requireOperation(reg, operation);
    // The parsed pairs are dropped; the call is here to throw on malformed text before the entry
    // is stored, so that returnElementName() can parse it later.
    OptionsText::parse(options);
    reg.methods.append(MethodEntry{operation, externalName, options, flags, RegistrationSequence::next()});
}

void InvokableRegistry::registerParamInfo(const QString& interfaceName, const QString& operation,
                                          const QString& parameter, const QString& externalName, const QString& options,
                                          quint32 flags)
{
    auto& reg = require(interfaceName);
    const OperationInfo& op = requireOperation(reg, operation);
    // The return element's name comes from the method entry, so that entry must be registered
    // first. With ReturnName="Total", "Total" is accepted here and "return" is refused unless it
    // is a real parameter.
    if (!op.findParam(parameter) && parameter != returnElementName(interfaceName, operation))
        fail(QStringLiteral("%1.%2 has no parameter %3").arg(interfaceName, operation, parameter));
    OptionsText::parse(options);
    reg.params.append(ParamEntry{operation, parameter, externalName, options, flags, RegistrationSequence::next()});
}

void InvokableRegistry::unregisterModule(const QString& module)
{
    // Destroys the registrations, so pointers to them obtained from find() or interfaces() dangle
    // afterwards.
    std::erase_if(m_interfaces, [&](const auto& reg) { return reg->module == module; });
}

void InvokableRegistry::clear()
{
    m_interfaces.clear();
}

QList<const InterfaceRegistration*> InvokableRegistry::interfaces() const
{
    QList<const InterfaceRegistration*> list;
    // These pointers survive later registrations: a growing vector moves its unique_ptrs, not the
    // objects they own.
    for (const auto& reg : m_interfaces)
        list.append(reg.get());
    return list;
}

const InterfaceRegistration* InvokableRegistry::find(const QString& interfaceName) const
{
    for (const auto& reg : m_interfaces)
        if (reg->info->name == interfaceName)
            return reg.get();
    return nullptr;
}

const InterfaceRegistration* InvokableRegistry::findByGuid(const QUuid& guid) const
{
    for (const auto& reg : m_interfaces)
        if (reg->info->guid == guid)
            return reg.get();
    return nullptr;
}

const MethodEntry* InvokableRegistry::methodEntry(const QString& interfaceName, const QString& operation) const
{
    const auto* reg = find(interfaceName);
    if (!reg)
        return nullptr;
    // The first entry wins if an operation was registered twice. The result points into a QList,
    // so a later registerMethodInfo() for the same interface may invalidate it.
    for (const auto& m : reg->methods)
        if (m.operation == operation)
            return &m;
    return nullptr;
}

const ParamEntry* InvokableRegistry::paramEntry(const QString& interfaceName, const QString& operation,
                                                const QString& parameter) const
{
    const auto* reg = find(interfaceName);
    if (!reg)
        return nullptr;
    for (const auto& p : reg->params)
        if (p.operation == operation && p.parameter == parameter)
            return &p;
    return nullptr;
}

QString InvokableRegistry::soapActionFor(const QString& interfaceName, const QString& operation) const
{
    const auto& reg = require(interfaceName);
    // Checked before the empty-action return, so an unknown operation throws even for an interface
    // without a SOAP action.
    requireOperation(reg, operation);
    if (reg.soapAction.isEmpty())
        return QString();
    const MethodEntry* entry = methodEntry(interfaceName, operation);
    const QString name = entry && !entry->externalName.isEmpty() ? entry->externalName : operation;
    // replace() edits in place, hence the copy. The pattern "svc#%operationName%" gives
    // "svc#AddInts" for operation "Add" with external name "AddInts", and "svc#Add" without one.
    QString action = reg.soapAction;
    return action.replace(QLatin1String(OperationNamePlaceholder), name);
}

QString InvokableRegistry::returnElementName(const QString& interfaceName, const QString& operation) const
{
    requireOperation(require(interfaceName), operation);
    const MethodEntry* entry = methodEntry(interfaceName, operation);
    const QString name = entry ? OptionsText::value(entry->options, QStringLiteral("ReturnName")) : QString();
    // A missing entry, a missing key and an empty value all end in the default name.
    return name.isEmpty() ? QString::fromLatin1(DefaultReturnName) : name;
}

InterfaceRegistration& InvokableRegistry::require(const QString& interfaceName)
{
    // Reuses the const lookup. Casting const away is allowed because the registrations are created
    // as non-const objects.
    return const_cast<InterfaceRegistration&>(std::as_const(*this).require(interfaceName));
}

const InterfaceRegistration& InvokableRegistry::require(const QString& interfaceName) const
{
    const auto* reg = find(interfaceName);
    if (!reg)
        fail(QStringLiteral("interface not registered: ") + interfaceName);
    return *reg;
}

}   // namespace vorta::soap
