#pragma once

#include "soapexport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace vorta::soap {

// Flags of a contract member or of a method / parameter entry.
namespace MemberFlag {
constexpr quint32 Optional = 1;
constexpr quint32 Unbounded = 2;
constexpr quint32 Nillable = 4;
constexpr quint32 Unqualified = 8;
constexpr quint32 Reference = 128;
// Carried by a member declared without flags, so that "no flags" is told apart from a value 0.
constexpr quint32 NoFlags = 0x10000;
}   // namespace MemberFlag

// The value kinds a member, parameter or result can have; Named refers to a registered type.
enum class ValueKind { Text, Int16, Int32, Int64, UInt8, Bool, Double, DateTime, Decimal, Variant, XmlDocument, Named };

enum class TypeKind { Class, Array, Enumeration, Text };

class TypeInfo;

// A reference to the type of a member, parameter, result or array element.
struct VORTA_SOAP_EXPORT TypeRef {
    ValueKind kind = ValueKind::Text;
    const TypeInfo* named = nullptr;

    static TypeRef of(ValueKind kind) { return TypeRef{kind, nullptr}; }
    static TypeRef to(const TypeInfo* type) { return TypeRef{ValueKind::Named, type}; }

    bool isClass() const;
    bool isArray() const;
    bool isEnumeration() const;
    bool isObjectArray() const;   // array whose elements are contract objects
    bool holdsObject() const;   // date-time, decimal or contract: one owned object
    // "text", "int32", … for plain kinds, the type's name otherwise.
    QString word() const;
    // The plain kind named by a word ("text", "date-time", "datetime", …); false when unknown.
    static bool kindFromWord(const QString& word, ValueKind& kind);
};

// One member of a contract class, with the backing field "F<name>" and, when optional, the
// companion "F<name>_Specified".
struct VORTA_SOAP_EXPORT MemberInfo {
    QString name;
    TypeRef type;
    quint32 flags = MemberFlag::NoFlags;

    bool hasFlag(quint32 flag) const { return flags != MemberFlag::NoFlags && (flags & flag) != 0; }
    bool isOptional() const { return hasFlag(MemberFlag::Optional); }
    QString fieldName() const { return QStringLiteral("F") + name; }
    // Empty when the member has no specified companion.
    QString specifiedFieldName() const { return isOptional() ? fieldName() + QStringLiteral("_Specified") : QString(); }
};

// The description of a class, array, enumeration or text type of one definition module. A class
// derives from the remotable base (parent null) or from another class; its members are its own,
// those of its ancestors come first in allMembers().
class VORTA_SOAP_EXPORT TypeInfo {
public:
    static std::unique_ptr<TypeInfo> makeClass(const QString& module, const QString& name,
                                               const TypeInfo* parent = nullptr);
    static std::unique_ptr<TypeInfo> makeArray(const QString& module, const QString& name, TypeRef element);
    static std::unique_ptr<TypeInfo> makeEnumeration(const QString& module, const QString& name,
                                                     const QStringList& values = {});
    static std::unique_ptr<TypeInfo> makeText(const QString& module, const QString& name);

    TypeKind kind() const { return m_kind; }
    const QString& module() const { return m_module; }
    const QString& name() const { return m_name; }

    // Class
    const TypeInfo* parent() const { return m_parent; }
    void setParent(const TypeInfo* parent);
    const QList<MemberInfo>& members() const { return m_members; }
    void addMember(const MemberInfo& member);
    QList<MemberInfo> allMembers() const;
    int inheritedMemberCount() const;
    bool inheritsFrom(const TypeInfo* other) const;   // true for the class itself too
    bool hasOwnObjectMembers() const;   // would need a destructor of its own

    // Array
    TypeRef element() const { return m_element; }
    bool isByteStream() const { return m_kind == TypeKind::Array && m_element.kind == ValueKind::UInt8; }

    // Enumeration
    const QStringList& values() const { return m_values; }
    void setValues(const QStringList& values) { m_values = values; }

private:
    TypeInfo(TypeKind kind, const QString& module, const QString& name);

    TypeKind m_kind;
    QString m_module;
    QString m_name;
    const TypeInfo* m_parent = nullptr;
    QList<MemberInfo> m_members;
    TypeRef m_element;
    QStringList m_values;
};

}   // namespace vorta::soap
