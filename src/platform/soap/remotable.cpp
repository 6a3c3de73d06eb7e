/*
 * Holds the member values of a contract class instance in slots that run parallel to the member
 * list from its TypeInfo. The value accessors resolve a name through indexOf(), which also checks
 * that the accessor suits the member's type. Setters then convert or check what they are given
 * where the type calls for it, store it, and last mark an optional member as written. Objects
 * placed in slots belong to the instance: its destructor deletes them, starting with the class's
 * own members and going up through its parents.
 */
#include "remotable.h"

#include "xsdatetime.h"
#include "xsdecimal.h"

#include <limits>
#include <stdexcept>

namespace vorta::soap {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::invalid_argument(message.toStdString());
}

// Integers start as a zero of their own width, so a member reads with the right type before it is
// first written. Kinds without a plain starting value get an invalid QVariant.
QVariant initialValue(const TypeRef& type)
{
    switch (type.kind) {
    case ValueKind::Text:
        return QString();
    case ValueKind::Int16:
        return QVariant::fromValue<qint16>(0);
    case ValueKind::Int32:
        return QVariant::fromValue<qint32>(0);
    case ValueKind::Int64:
        return QVariant::fromValue<qint64>(0);
    case ValueKind::UInt8:
        return QVariant::fromValue<quint8>(0);
    case ValueKind::Bool:
        return false;
    case ValueKind::Double:
        return 0.0;
    case ValueKind::Named:
        return type.isEnumeration() ? QVariant(0) : QVariant();
    default:
        return QVariant();
    }
}

// The range is tested in the widest signed type, before narrowing: 300 for a quint8 member throws
// instead of wrapping to 44.
template <typename T> QVariant ranged(const QVariant& v, const QString& member)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < qlonglong(std::numeric_limits<T>::min()) || n > qlonglong(std::numeric_limits<T>::max()))
        fail(QStringLiteral("value out of range for member ") + member);
    return QVariant::fromValue<T>(T(n));
}

// Integers and enumerations throw on a value that does not fit; text, Bool and Double take what
// QVariant's conversion yields. A kind without a case is treated as an enumeration, so its
// type.named must be set.
QVariant coerce(const MemberInfo& m, const QVariant& v)
{
    switch (m.type.kind) {
    case ValueKind::Text:
        return v.toString();
    case ValueKind::Int16:
        return ranged<qint16>(v, m.name);
    case ValueKind::Int32:
        return ranged<qint32>(v, m.name);
    case ValueKind::Int64:
        return ranged<qint64>(v, m.name);
    case ValueKind::UInt8:
        return ranged<quint8>(v, m.name);
    case ValueKind::Bool:
        return v.toBool();
    case ValueKind::Double:
        return v.toDouble();
    case ValueKind::Variant:
        return v;
    default:
        break;
    }
    // Enumeration: an ordinal within the declared values (any ordinal when none are declared).
    bool ok = false;
    const int ordinal = v.toInt(&ok);
    const auto count = m.type.named->values().size();
    // With three declared values, ordinals 0 to 2 pass and 3 throws. A negative ordinal is refused
    // even when no values are declared.
    if (!ok || ordinal < 0 || (count > 0 && ordinal >= count))
        fail(QStringLiteral("not a value of enumeration ") + m.type.named->name());
    return ordinal;
}

bool accepts(const MemberInfo& m, const SoapObject* object)
{
    // Null passes for every kind, which lets a setter empty a member.
    if (!object)
        return true;
    switch (m.type.kind) {
    case ValueKind::DateTime:
        return dynamic_cast<const XSDateTime*>(object) != nullptr;
    case ValueKind::Decimal:
        return dynamic_cast<const XSDecimal*>(object) != nullptr;
    default: {
        const auto* r = dynamic_cast<const Remotable*>(object);
        return r && r->typeInfo().inheritsFrom(m.type.named);
    }
    }
}

}   // namespace

Remotable::Remotable(const TypeInfo& type) : m_type(type)
{
    if (type.kind() != TypeKind::Class)
        fail(QStringLiteral("not a contract class: ") + type.name());
    // releaseOwnMembers() finds a level's slots by offset, so this list must put inherited members
    // first.
    m_members = type.allMembers();
    m_slots.resize(m_members.size());
    for (qsizetype i = 0; i < m_members.size(); ++i)
        m_slots[i].value = initialValue(m_members[i].type);
}

Remotable::~Remotable()
{
    // Each level frees only what it declares. For a class with three own members under a root
    // class with two, slots 2 to 4 are released first, then 0 and 1.
    for (const TypeInfo* level = &m_type; level; level = level->parent())
        releaseOwnMembers(*level);
}

void Remotable::releaseOwnMembers(const TypeInfo& level)
{
    const int first = level.inheritedMemberCount();
    const auto& own = level.members();
    // Array elements go in a pass of their own, while this level's single objects still exist.
    for (int i = 0; i < own.size(); ++i) {
        if (!own[i].type.isObjectArray())
            continue;
        auto& slot = m_slots[first + i];
        for (auto& element : slot.objects) {
            // The slot is emptied before the delete, so code run by the element's destructor
            // cannot find a pointer to the object being destroyed.
            Remotable* doomed = element;
            element = nullptr;
            delete doomed;
        }
        slot.objects.clear();
    }
    for (int i = 0; i < own.size(); ++i) {
        auto& slot = m_slots[first + i];
        if (own[i].type.holdsObject()) {
            SoapObject* doomed = slot.object;
            slot.object = nullptr;
            delete doomed;
        } else if (own[i].type.kind == ValueKind::XmlDocument) {
            slot.document.reset();
        }
    }
}

bool Remotable::inheritsFrom(const QString& className) const
{
    for (const TypeInfo* t = &m_type; t; t = t->parent())
        if (t->name() == className)
            return true;
    return false;
}

int Remotable::find(const QString& member) const
{
    for (int i = 0; i < m_members.size(); ++i)
        if (m_members[i].name == member)
            return i;
    // Throws instead of returning -1, so callers can index the slots with the result unchecked.
    fail(QStringLiteral("%1 has no member %2").arg(m_type.name(), member));
}

int Remotable::indexOf(const QString& member, Access access) const
{
    const int i = find(member);
    const TypeRef& t = m_members[i].type;
    // The order of the tests matters: an array of objects must be recognised before the general
    // isArray() test, which would class it as a ValueArray.
    Access actual = Access::Plain;
    if (t.holdsObject())
        actual = Access::Object;
    else if (t.isObjectArray())
        actual = Access::ObjectArray;
    else if (t.isArray())
        actual = Access::ValueArray;
    else if (t.kind == ValueKind::XmlDocument)
        actual = Access::Document;
    if (actual != access)
        fail(QStringLiteral("member %1 of %2 is not accessed this way").arg(member, m_type.name()));
    return i;
}

void Remotable::markWritten(int index)
{
    // A member that is not optional keeps specified false even after a write; isStored() reports
    // it as stored regardless.
    if (m_members[index].isOptional())
        m_slots[index].specified = true;
}

QVariant Remotable::value(const QString& member) const
{
    return m_slots[indexOf(member, Access::Plain)].value;
}

void Remotable::setValue(const QString& member, const QVariant& value)
{
    const int i = indexOf(member, Access::Plain);
    // coerce() throws before the assignment, so a rejected value leaves the old value and the
    // specified flag as they were.
    m_slots[i].value = coerce(m_members[i], value);
    markWritten(i);
}

SoapObject* Remotable::object(const QString& member) const
{
    return m_slots[indexOf(member, Access::Object)].object;
}

void Remotable::setObject(const QString& member, SoapObject* object)
{
    const int i = indexOf(member, Access::Object);
    if (!accepts(m_members[i], object))
        fail(QStringLiteral("wrong kind of object for member %1 of %2").arg(member, m_type.name()));
    // The slot takes over the pointer; an object it held before is not deleted here. Storing
    // nullptr still marks an optional member as specified.
    m_slots[i].object = object;
    markWritten(i);
}

QList<Remotable*> Remotable::objects(const QString& member) const
{
    return m_slots[indexOf(member, Access::ObjectArray)].objects;
}

void Remotable::setObjects(const QString& member, const QList<Remotable*>& objects)
{
    const int i = indexOf(member, Access::ObjectArray);
    MemberInfo element = m_members[i];
    // The copied member carries the element type, so accepts() can judge a single element.
    element.type = m_members[i].type.named->element();
    for (const Remotable* o : objects)
        if (!accepts(element, o))
            fail(QStringLiteral("wrong kind of element for member %1 of %2").arg(member, m_type.name()));
    // Reached only when all elements passed. The destructor deletes each entry, so the list must
    // not hold the same object twice.
    m_slots[i].objects = objects;
    markWritten(i);
}

QVariantList Remotable::values(const QString& member) const
{
    return m_slots[indexOf(member, Access::ValueArray)].values;
}

void Remotable::setValues(const QString& member, const QVariantList& values)
{
    const int i = indexOf(member, Access::ValueArray);
    MemberInfo element = m_members[i];
    element.type = m_members[i].type.named->element();
    // Converting into a separate list means that one bad value throws with the slot's old list
    // intact.
    QVariantList coerced;
    coerced.reserve(values.size());
    for (const auto& v : values)
        coerced.append(coerce(element, v));
    m_slots[i].values = coerced;
    markWritten(i);
}

XmlDocumentRef Remotable::document(const QString& member) const
{
    return m_slots[indexOf(member, Access::Document)].document;
}

void Remotable::setDocument(const QString& member, XmlDocumentRef document)
{
    const int i = indexOf(member, Access::Document);
    m_slots[i].document = std::move(document);
    markWritten(i);
}

bool Remotable::isSpecified(const QString& member) const
{
    return m_slots[find(member)].specified;
}

bool Remotable::isStored(const QString& member) const
{
    const int i = find(member);
    return !m_members[i].isOptional() || m_slots[i].specified;
}

}   // namespace vorta::soap
