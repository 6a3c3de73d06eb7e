#pragma once

#include "interfaceinfo.h"
#include "soapexport.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace vorta::soap {

enum class InvokeStyle { Rpc, Document };

// An optional per-operation entry: external name (empty: the operation's own name is used),
// options text and flags.
struct MethodEntry {
    QString operation;
    QString externalName;
    QString options;
    quint32 flags = 0;
    quint64 sequence = 0;
};

// An optional per-parameter entry; the result of an operation is described by an entry named
// after its return element.
struct ParamEntry {
    QString operation;
    QString parameter;
    QString externalName;
    QString options;
    quint32 flags = 0;
    quint64 sequence = 0;
};

struct InterfaceRegistration {
    const InterfaceInfo* info = nullptr;
    QString module;
    QString targetNamespace;
    QString encoding;
    QString soapAction;   // pattern with %operationName%; empty: no SOAP action
    InvokeStyle style = InvokeStyle::Rpc;
    QList<MethodEntry> methods;
    QList<ParamEntry> params;
    quint64 sequence = 0;
};

// The invocation registry: which interfaces exist, with their namespace, encoding, default SOAP
// action, invoke style and method / parameter entries. Registrations are kept in the order they
// were made and can be enumerated and looked up. The registry keeps a pointer to each interface
// description: the registering module keeps it alive until it unregisters. Used from one thread.
class VORTA_SOAP_EXPORT InvokableRegistry {
public:
    static constexpr const char* OperationNamePlaceholder = "%operationName%";
    static constexpr const char* DefaultReturnName = "return";

    static InvokableRegistry& instance();

    // Throws std::invalid_argument when an interface of that name or GUID is already registered.
    void registerInterface(const InterfaceInfo& info, const QString& module, const QString& targetNamespace,
                           const QString& encoding);
    // The following throw std::invalid_argument for an unknown interface, operation or parameter.
    void registerDefaultSoapAction(const QString& interfaceName, const QString& soapAction);
    void registerInvokeOptions(const QString& interfaceName, InvokeStyle style);
    void registerMethodInfo(const QString& interfaceName, const QString& operation, const QString& externalName,
                            const QString& options, quint32 flags);
    // The parameter is one of the operation's parameters or its return element.
    void registerParamInfo(const QString& interfaceName, const QString& operation, const QString& parameter,
                           const QString& externalName, const QString& options, quint32 flags);

    void unregisterModule(const QString& module);
    void clear();

    QList<const InterfaceRegistration*> interfaces() const;
    const InterfaceRegistration* find(const QString& interfaceName) const;
    const InterfaceRegistration* findByGuid(const QUuid& guid) const;
    const MethodEntry* methodEntry(const QString& interfaceName, const QString& operation) const;
    const ParamEntry* paramEntry(const QString& interfaceName, const QString& operation,
                                 const QString& parameter) const;

    // The SOAP action of one call: the pattern with the operation's external name (or its own name)
    // in place of the placeholder; empty when the interface has no SOAP action.
    QString soapActionFor(const QString& interfaceName, const QString& operation) const;
    // The element name of an operation's result: ReturnName of its method entry, else "return".
    QString returnElementName(const QString& interfaceName, const QString& operation) const;

private:
    InterfaceRegistration& require(const QString& interfaceName);
    const InterfaceRegistration& require(const QString& interfaceName) const;

    std::vector<std::unique_ptr<InterfaceRegistration>> m_interfaces;
};

}   // namespace vorta::soap
