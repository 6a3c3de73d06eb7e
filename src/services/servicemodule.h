#pragma once

#include "catalog.h"
#include "namespaceroles.h"

#include <interfaceinfo.h>
#include <typeinfo.h>

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace vorta::services {

// One definition module: the type and interface descriptions built from its catalog rows, and
// their registration with the invocation and remotable-type registries.
//
// Naming: an XML complex type X gets the type class "X2" and the element class "X" unless the
// pair-name rows say otherwise; an enumeration whose name is taken gets the next free number;
// arrays of one XML name in several namespaces are numbered in the order of their items' element
// classes. The members of the carrier-management result wrappers ("RetornoOf…", "PaginacaoOf…")
// follow from the wrapped type that their names tell.
class ServiceModule {
public:
    // Builds every description; throws std::invalid_argument on an inconsistent catalog.
    ServiceModule(const catalog::ModuleRow& row, const NamespaceRoles& roles);
    ~ServiceModule();

    const QString& name() const { return m_name; }

    // Interfaces first (each with its SOAP action, invoke style and entries), then arrays,
    // enumerations, text types and classes, each class followed by its item-name entries.
    void registerAll();
    // Removes every registration of this module from both registries.
    void unregisterAll();

private:
    struct TypeEntry {
        std::unique_ptr<soap::TypeInfo> type;
        QString ns;
        QString xmlName;
        QString externalName;
    };
    struct ItemNameEntry {
        const soap::TypeInfo* owner;
        QString member;
        QString itemName;
    };
    struct InterfaceEntry {
        const catalog::InterfaceRow* row;
        std::unique_ptr<soap::InterfaceInfo> info;
        QSet<QString> nillable;   // "operation/parameter" declared nillable
    };

    using XmlKey = QPair<QString, QString>;   // resolved namespace, XML name

    void buildClasses(const std::vector<const catalog::TypeRow*>& rows);
    void buildEnumerationsAndTexts(const std::vector<const catalog::TypeRow*>& rows);
    void buildArrays(const std::vector<const catalog::TypeRow*>& rows);
    void buildMembers();
    void buildWrapperMembers(TypeEntry& entry);
    void buildInterfaces();
    soap::OperationInfo buildOperation(const catalog::OperationGroupRow& group, const catalog::OperationRow& op,
                                       InterfaceEntry& entry);

    soap::TypeInfo* add(std::vector<TypeEntry>& list, std::unique_ptr<soap::TypeInfo> type, const QString& ns,
                        const QString& xmlName, const QString& externalName);
    soap::TypeRef resolveType(const QString& word) const;
    QString itemXmlName(const soap::TypeInfo* array) const;
    void addMember(soap::TypeInfo* owner, const QString& member, soap::TypeRef type, unsigned flags,
                   const char* itemName = nullptr);

    void registerInterface(const InterfaceEntry& entry);
    void registerTypeEntries();

    QString m_name;
    char m_letter;
    const NamespaceRoles& m_roles;
    std::vector<TypeEntry> m_arrays;
    std::vector<TypeEntry> m_enums;
    std::vector<TypeEntry> m_texts;
    std::vector<TypeEntry> m_classes;   // in registration order: type class before element class
    QHash<QString, soap::TypeInfo*> m_byName;
    QHash<XmlKey, soap::TypeInfo*> m_typeClassByXml;   // type classes and stand-alone classes
    QHash<XmlKey, soap::TypeInfo*> m_enumByXml;
    QHash<XmlKey, soap::TypeInfo*> m_arrayByXml;   // first array of each key
    QHash<const soap::TypeInfo*, QString> m_arrayItemXml;
    QHash<const soap::TypeInfo*, QString> m_nsOf;
    QHash<XmlKey, int> m_elementNumber;
    std::vector<ItemNameEntry> m_itemNames;
    std::vector<InterfaceEntry> m_interfaces;
};

}   // namespace vorta::services
