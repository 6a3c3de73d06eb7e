/*
 * Keeps type registrations and array-member options in two vectors, in registration order, and
 * answers lookups by scanning them. The register calls check their input first and throw before
 * storing anything, so a refused call leaves the registry as it was. Entries are allocated one by
 * one, so pointers handed out stay valid while others are added, until unregisterModule or clear
 * removes the entry. A class has to be registered before options for its members, and xmlTypeName
 * builds on the lookup by type to follow a class to its parent.
 */
#include "remotabletyperegistry.h"

#include "optionstext.h"
#include "registrationsequence.h"

#include <stdexcept>

namespace vorta::soap {

namespace {
[[noreturn]] void fail(const QString& message)
{
    throw std::invalid_argument(message.toStdString());
}

template <typename T, typename Pred> QList<const T*> collect(const std::vector<std::unique_ptr<T>>& items, Pred pred)
{
    QList<const T*> list;
    for (const auto& item : items)
        if (pred(*item))
            list.append(item.get());
    return list;
}
}   // namespace

RemotableTypeRegistry& RemotableTypeRegistry::instance()
{
    static RemotableTypeRegistry registry;
    return registry;
}

void RemotableTypeRegistry::registerClass(const TypeInfo* type, const QString& targetNamespace,
                                          const QString& internalName, const QString& externalName, bool scalar,
                                          MultiRefOption multiRef)
{
    if (!type || type->kind() != TypeKind::Class)
        fail(QStringLiteral("not a class: ") + internalName);
    add(type, targetNamespace, internalName, externalName, scalar, multiRef);
}

void RemotableTypeRegistry::registerType(const TypeInfo* type, const QString& targetNamespace,
                                         const QString& internalName, const QString& externalName)
{
    if (!type || type->kind() == TypeKind::Class)
        fail(QStringLiteral("not an array, enumeration or text type: ") + internalName);
    add(type, targetNamespace, internalName, externalName, false, MultiRefOption::Default);
}

void RemotableTypeRegistry::add(const TypeInfo* type, const QString& targetNamespace, const QString& internalName,
                                const QString& externalName, bool scalar, MultiRefOption multiRef)
{
    if (find(type))
        fail(QStringLiteral("type already registered: ") + internalName);
    // Internal names are unique per module only, so two modules may each register the same one.
    if (find(type->module(), internalName))
        fail(QStringLiteral("name already taken in %1: %2").arg(type->module(), internalName));
    m_types.push_back(std::make_unique<TypeRegistration>(TypeRegistration{
        type, targetNamespace, internalName, externalName, scalar, multiRef, RegistrationSequence::next()}));
}

void RemotableTypeRegistry::registerExternalMemberName(const TypeInfo* owner, const QString& member,
                                                       const QString& options)
{
    // A null owner fails here too: add never stores a null type, so find returns null and owner is
    // not dereferenced.
    if (!find(owner) || owner->kind() != TypeKind::Class)
        fail(QStringLiteral("class not registered"));
    bool isArrayMember = false;
    // Looks at the class's own members only, so options for an inherited array belong to the
    // ancestor that declares it.
    for (const auto& m : owner->members())
        isArrayMember = isArrayMember || (m.name == member && m.type.isArray());
    if (!isArrayMember)
        fail(QStringLiteral("%1 declares no array member %2").arg(owner->name(), member));
    // The parsed result is dropped here; the raw text is stored and arrayItemName reads it again
    // on lookup.
    OptionsText::parse(options);
    m_memberNames.push_back(
        std::make_unique<ExternalMemberName>(ExternalMemberName{owner, member, options, RegistrationSequence::next()}));
}

void RemotableTypeRegistry::unregisterModule(const QString& module)
{
    // Both predicates reach the module through the TypeInfo, so the descriptions must still be
    // alive when a module unregisters.
    std::erase_if(m_memberNames, [&](const auto& e) { return e->owner->module() == module; });
    std::erase_if(m_types, [&](const auto& r) { return r->type->module() == module; });
}

void RemotableTypeRegistry::clear()
{
    m_memberNames.clear();
    m_types.clear();
}

QList<const TypeRegistration*> RemotableTypeRegistry::registrations() const
{
    return collect(m_types, [](const TypeRegistration&) { return true; });
}

QList<const TypeRegistration*> RemotableTypeRegistry::registrations(const QString& module) const
{
    return collect(m_types, [&](const TypeRegistration& r) { return r.type->module() == module; });
}

QList<const ExternalMemberName*> RemotableTypeRegistry::externalMemberNames() const
{
    return collect(m_memberNames, [](const ExternalMemberName&) { return true; });
}

QList<const ExternalMemberName*> RemotableTypeRegistry::externalMemberNames(const QString& module) const
{
    return collect(m_memberNames, [&](const ExternalMemberName& e) { return e.owner->module() == module; });
}

const TypeRegistration* RemotableTypeRegistry::find(const TypeInfo* type) const
{
    for (const auto& r : m_types)
        if (r->type == type)
            return r.get();
    return nullptr;
}

const TypeRegistration* RemotableTypeRegistry::find(const QString& module, const QString& internalName) const
{
    for (const auto& r : m_types)
        if (r->internalName == internalName && r->type->module() == module)
            return r.get();
    return nullptr;
}

QList<const TypeRegistration*> RemotableTypeRegistry::findByXmlName(const QString& ns, const QString& name) const
{
    QList<const TypeRegistration*> list;
    // Several entries can match, since a class without members of its own can share the XML name
    // of its parent.
    for (const auto& r : m_types)
        if (r->targetNamespace == ns && xmlTypeName(r->type).name == name)
            list.append(r.get());
    return list;
}

XmlTypeName RemotableTypeRegistry::xmlTypeName(const TypeInfo* type) const
{
    const TypeRegistration* reg = find(type);
    if (!reg)
        fail(QStringLiteral("type not registered: ") + (type ? type->name() : QString()));
    if (!reg->externalName.isEmpty())
        return {reg->externalName, reg->targetNamespace};
    // With no external name, a memberless class Order whose parent OrderType is registered in the
    // same namespace yields OrderType. The call repeats on the parent, so a chain of such classes
    // resolves to the first one with an external name or members. A parent that is unregistered or
    // in another namespace ends the search, and the result is Order.
    if (type->kind() == TypeKind::Class && type->members().isEmpty() && type->parent()) {
        const TypeRegistration* parent = find(type->parent());
        if (parent && parent->targetNamespace == reg->targetNamespace)
            return {xmlTypeName(type->parent()).name, reg->targetNamespace};
    }
    return {reg->internalName, reg->targetNamespace};
}

QString RemotableTypeRegistry::arrayItemName(const TypeInfo* owner, const QString& member) const
{
    // The owner must match exactly, ancestors are not tried, and the first entry for a member
    // wins.
    for (const auto& e : m_memberNames)
        if (e->owner == owner && e->member == member)
            return OptionsText::value(e->options, QStringLiteral("ArrayItemName"));
    return QString();
}

}   // namespace vorta::soap
