#pragma once

#include "soapobject.h"
#include "typeinfo.h"
#include "xmldocument.h"

#include <QList>
#include <QVariant>

#include <vector>

namespace vorta::soap {

// An instance of a contract class, driven by the class's description: one field per member of the
// class and its ancestors, and a specified companion per optional member.
//
// Reading a member returns its field. Writing an optional member stores the value and marks it
// specified; writing any other member stores the value only. A member is stored (written by a
// serializer) when it is not optional or has been specified.
//
// The instance owns the objects held by its date-time, decimal and contract members and the
// contract objects held in its array members. Writing an object or array member does not free
// what was held before (the previous holder keeps no claim: the caller decides). The destructor
// releases, class by class from the most derived one to the base: first the elements of every
// contract-array member in member order (each slot cleared before its element is freed, then the
// array emptied), then every single-object member in member order (field cleared, then object
// freed; an XML document reference is only dropped).
class VORTA_SOAP_EXPORT Remotable : public SoapObject {
public:
    // Throws std::invalid_argument when the type is not a class.
    explicit Remotable(const TypeInfo& type);
    ~Remotable() override;

    QString className() const override { return m_type.name(); }
    const TypeInfo& typeInfo() const { return m_type; }
    bool inheritsFrom(const QString& className) const;

    // Plain members: text, integers, bool, double, variant, enumeration ordinal.
    QVariant value(const QString& member) const;
    void setValue(const QString& member, const QVariant& value);

    // Date-time, decimal and contract members; the instance takes ownership of the new object.
    SoapObject* object(const QString& member) const;
    void setObject(const QString& member, SoapObject* object);

    // Arrays of contract objects; the instance takes ownership of the elements.
    QList<Remotable*> objects(const QString& member) const;
    void setObjects(const QString& member, const QList<Remotable*>& objects);

    // Arrays of plain values (text, int32, variant, enumeration ordinals, bytes).
    QVariantList values(const QString& member) const;
    void setValues(const QString& member, const QVariantList& values);

    XmlDocumentRef document(const QString& member) const;
    void setDocument(const QString& member, XmlDocumentRef document);

    bool isSpecified(const QString& member) const;
    bool isStored(const QString& member) const;

private:
    struct Slot {
        QVariant value;
        SoapObject* object = nullptr;
        QList<Remotable*> objects;
        QVariantList values;
        XmlDocumentRef document;
        bool specified = false;
    };
    enum class Access { Plain, Object, ObjectArray, ValueArray, Document };

    int find(const QString& member) const;
    int indexOf(const QString& member, Access access) const;
    void markWritten(int index);
    void releaseOwnMembers(const TypeInfo& level);

    const TypeInfo& m_type;
    QList<MemberInfo> m_members;
    std::vector<Slot> m_slots;
};

}   // namespace vorta::soap
