#pragma once
// One column of a dataset's current record, typed like the database column it reads.

#include "dbexport.h"
#include "connection.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace vorta::db {

class Query;

enum class FieldType { String, Float, Integer, DateTime, Memo, Blob, Boolean };

class VORTA_DB_EXPORT Field {
public:
    Field(Query* owner, int index, const QString& name, FieldType type, int size);

    const QString& fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    int size() const { return m_size; }
    int index() const { return m_index; }
    Query* dataSet() const { return m_owner; }
    bool isBlob() const { return m_type == FieldType::Memo || m_type == FieldType::Blob; }
    /// The class name the host's framework gives this kind of field (TStringField, TFloatField...).
    QString className() const;

    // --- the current record's value -------------------------------------------------------------------
    QVariant value() const;
    QVariant newValue() const { return value(); }
    /// The value the record had when it was read (or last applied); null for an inserted record.
    QVariant oldValue() const;
    bool isNull() const;
    /// Assigns a value, converting it to the field's type; the dataset must be editing or inserting.
    void setValue(const QVariant& v);
    void clear() { setValue(QVariant()); }

    QString asString() const;
    /// Text conversion by the field's type and the regional settings; '' clears the field.
    void setAsString(const QString& text);
    double asFloat() const;
    void setAsFloat(double v) { setValue(v); }
    int asInteger() const;
    void setAsInteger(int v) { setValue(v); }
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime& v) { setValue(v); }
    QByteArray asBytes() const;
    /// Text for display in grids and edits.
    QString displayText() const;
    /// Any value of this field (of any record) as text, as asString() shows the current one.
    QString textOf(const QVariant& value) const;

    /// A blob field assigned since the record was read.
    bool modified() const;

    // --- presentation --------------------------------------------------------------------------------
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool r) { m_readOnly = r; }
    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString& l) { m_label = l; }
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    int displayWidth() const;

    /// Converts a value to this field's type; throws DatabaseError when it does not convert.
    QVariant convert(const QVariant& v) const;
    /// The value as it is bound for the database: convert(), except that a date and time becomes its
    /// day count (read from text without building a local date-time).
    QVariant storedValue(const QVariant& v) const;
    /// storedValue() of a text: a piece of a line is read without copying it first (an empty text is null).
    QVariant storedValue(QStringView text) const;
    ParamType paramType() const;

private:
    Query* m_owner;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    bool m_readOnly = false;
    bool m_visible = true;
    QString m_label;
};

}   // namespace vorta::db
