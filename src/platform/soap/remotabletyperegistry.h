#pragma once

#include "soapexport.h"
#include "typeinfo.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace vorta::soap {

enum class MultiRefOption { Default, Off, On };

// One registration of a class, array, enumeration or text type. The external name is the XML
// name when it differs from the internal one; empty otherwise.
struct TypeRegistration {
    const TypeInfo* type = nullptr;
    QString targetNamespace;
    QString internalName;
    QString externalName;
    bool scalar = false;
    MultiRefOption multiRef = MultiRefOption::Default;
    quint64 sequence = 0;
};

// An external member name: the options text (ArrayItemName) of one array member of a class.
struct ExternalMemberName {
    const TypeInfo* owner = nullptr;
    QString member;
    QString options;
    quint64 sequence = 0;
};

struct XmlTypeName {
    QString name;
    QString ns;
    bool operator==(const XmlTypeName&) const = default;
};

// The remotable-type registry: maps the classes, arrays, enumerations and text types of the
// definition modules to XML types by namespace and name, and keeps the element names of array
// members. Registrations are kept in order, can be enumerated, and looked up by type, by module and
// internal name, or by XML name. Types are identified by their description, so that one XML type
// can be declared by several modules. The registry keeps pointers to the descriptions: the
// registering module keeps them alive until it unregisters. Used from one thread.
//
// XML name of a class: its external name; without one, a class that adds no members to a parent
// registered in the same namespace is that parent's XML type (an element class of a type class),
// any other class is known by its internal name.
class VORTA_SOAP_EXPORT RemotableTypeRegistry {
public:
    static RemotableTypeRegistry& instance();

    // Throw std::invalid_argument for a type registered twice, a name taken in its module or a
    // type of the wrong kind.
    void registerClass(const TypeInfo* type, const QString& targetNamespace, const QString& internalName,
                       const QString& externalName, bool scalar = false,
                       MultiRefOption multiRef = MultiRefOption::Default);
    void registerType(const TypeInfo* type, const QString& targetNamespace, const QString& internalName,
                      const QString& externalName);
    // The class must be registered and have an array member of that name.
    void registerExternalMemberName(const TypeInfo* owner, const QString& member, const QString& options);

    void unregisterModule(const QString& module);
    void clear();

    QList<const TypeRegistration*> registrations() const;
    QList<const TypeRegistration*> registrations(const QString& module) const;
    QList<const ExternalMemberName*> externalMemberNames() const;
    QList<const ExternalMemberName*> externalMemberNames(const QString& module) const;

    const TypeRegistration* find(const TypeInfo* type) const;
    const TypeRegistration* find(const QString& module, const QString& internalName) const;
    QList<const TypeRegistration*> findByXmlName(const QString& ns, const QString& name) const;
    // Throws std::invalid_argument for an unregistered type.
    XmlTypeName xmlTypeName(const TypeInfo* type) const;
    // The ArrayItemName of a member; a null string when none is registered.
    QString arrayItemName(const TypeInfo* owner, const QString& member) const;

private:
    void add(const TypeInfo* type, const QString& targetNamespace, const QString& internalName,
             const QString& externalName, bool scalar, MultiRefOption multiRef);

    std::vector<std::unique_ptr<TypeRegistration>> m_types;
    std::vector<std::unique_ptr<ExternalMemberName>> m_memberNames;
};

}   // namespace vorta::soap
