/*
 * Builds the descriptions of contract types and answers questions about them. A TypeRef pairs a
 * value kind with an optional pointer to a TypeInfo, and its class, array and enumeration tests
 * follow that pointer. Each TypeInfo stores only its own members; inherited ones are gathered by
 * walking the parent chain on demand. Parents and element types are held as plain pointers, so
 * they must outlive the descriptions that refer to them.
 */
#include "typeinfo.h"

#include <stdexcept>

namespace vorta::soap {

namespace {
struct KindWord {
    ValueKind kind;
    const char* word;
};
// Read in both directions, by word() and kindFromWord(). Named has no row because word() answers
// with the type's own name.
constexpr KindWord kKindWords[] = {
    {ValueKind::Text, "text"},
    {ValueKind::Int16, "int16"},
    {ValueKind::Int32, "int32"},
    {ValueKind::Int64, "int64"},
    {ValueKind::UInt8, "uint8"},
    {ValueKind::Bool, "bool"},
    {ValueKind::Double, "double"},
    {ValueKind::DateTime, "date-time"},
    {ValueKind::Decimal, "decimal"},
    {ValueKind::Variant, "variant"},
    {ValueKind::XmlDocument, "xml-document"},
};
}   // namespace

bool TypeRef::isClass() const
{
    return named && named->kind() == TypeKind::Class;
}
bool TypeRef::isArray() const
{
    return named && named->kind() == TypeKind::Array;
}
bool TypeRef::isEnumeration() const
{
    return named && named->kind() == TypeKind::Enumeration;
}
bool TypeRef::isObjectArray() const
{
    // isArray() comes first because it also rules out a null named pointer.
    return isArray() && named->element().isClass();
}
bool TypeRef::holdsObject() const
{
    return kind == ValueKind::DateTime || kind == ValueKind::Decimal || isClass();
}

QString TypeRef::word() const
{
    if (kind == ValueKind::Named)
        return named ? named->name() : QString();
    for (const auto& kw : kKindWords)
        if (kw.kind == kind)
            return QString::fromLatin1(kw.word);
    return QString();
}

bool TypeRef::kindFromWord(const QString& word, ValueKind& kind)
{
    // The two aliases are mapped to the table's spelling first. Matching is case-sensitive, and an
    // unknown word leaves the output argument untouched.
    QString w = word;
    if (w == QLatin1String("datetime"))
        w = QStringLiteral("date-time");
    else if (w == QLatin1String("xmldoc"))
        w = QStringLiteral("xml-document");
    for (const auto& kw : kKindWords) {
        if (w == QLatin1String(kw.word)) {
            kind = kw.kind;
            return true;
        }
    }
    return false;
}

TypeInfo::TypeInfo(TypeKind kind, const QString& module, const QString& name)
    : m_kind(kind),
      m_module(module),
      m_name(name)
{
}

std::unique_ptr<TypeInfo> TypeInfo::makeClass(const QString& module, const QString& name, const TypeInfo* parent)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<TypeInfo> t(new TypeInfo(TypeKind::Class, module, name));
    t->setParent(parent);
    return t;
}

std::unique_ptr<TypeInfo> TypeInfo::makeArray(const QString& module, const QString& name, TypeRef element)
{
    std::unique_ptr<TypeInfo> t(new TypeInfo(TypeKind::Array, module, name));
    t->m_element = element;
    return t;
}

std::unique_ptr<TypeInfo> TypeInfo::makeEnumeration(const QString& module, const QString& name,
                                                    const QStringList& values)
{
    std::unique_ptr<TypeInfo> t(new TypeInfo(TypeKind::Enumeration, module, name));
    t->m_values = values;
    return t;
}

std::unique_ptr<TypeInfo> TypeInfo::makeText(const QString& module, const QString& name)
{
    return std::unique_ptr<TypeInfo>(new TypeInfo(TypeKind::Text, module, name));
}

void TypeInfo::setParent(const TypeInfo* parent)
{
    // If B derives from A, making B the parent of A throws, as B already inherits from A. A class
    // is refused as its own parent too, because inheritsFrom starts at the class itself. The
    // recursive walks over parents rely on this to end.
    if (parent && (parent->kind() != TypeKind::Class || parent->inheritsFrom(this)))
        throw std::invalid_argument("a class derives only from another class, without cycles");
    m_parent = parent;
}

void TypeInfo::addMember(const MemberInfo& member)
{
    if (m_kind != TypeKind::Class)
        throw std::logic_error("only classes have members");
    // Ancestors' names count as well, because members are addressed by name alone across the whole
    // chain.
    for (const auto& m : allMembers())
        if (m.name == member.name)
            throw std::invalid_argument(("duplicate member " + member.name).toStdString());
    m_members.append(member);
}

QList<MemberInfo> TypeInfo::allMembers() const
{
    QList<MemberInfo> all = m_parent ? m_parent->allMembers() : QList<MemberInfo>();
    all.append(m_members);
    return all;
}

int TypeInfo::inheritedMemberCount() const
{
    // Gives the index of the first own member in allMembers(). With 2 members in the root and 3 in
    // the parent, the result is 5.
    return m_parent ? m_parent->inheritedMemberCount() + int(m_parent->members().size()) : 0;
}

bool TypeInfo::inheritsFrom(const TypeInfo* other) const
{
    for (const TypeInfo* t = this; t; t = t->m_parent)
        if (t == other)
            return true;
    return false;
}

bool TypeInfo::hasOwnObjectMembers() const
{
    for (const auto& m : m_members)
        if (m.type.holdsObject() || m.type.isObjectArray() || m.type.kind == ValueKind::XmlDocument)
            return true;
    return false;
}

}   // namespace vorta::soap
