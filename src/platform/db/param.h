#pragma once
// Named statement parameters of a dataset (":NAME", ":1", ":OLD_FIELD"), with their types.

#include "dbexport.h"
#include "connection.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <vector>

namespace vorta::db {

class VORTA_DB_EXPORT Param {
public:
    explicit Param(const QString& name) : m_name(name) { }
    const QString& name() const { return m_name; }
    ParamType dataType() const { return m_type; }
    void setDataType(ParamType t) { m_type = t; }
    const QVariant& value() const { return m_value; }
    void setValue(const QVariant& v) { m_value = v; }
    bool isNull() const { return !m_value.isValid() || m_value.isNull(); }
    void clear() { m_value = QVariant(); }

    void setAsString(const QString& v)
    {
        m_type = ParamType::String;
        m_value = v;
    }
    void setAsFloat(double v)
    {
        m_type = ParamType::Float;
        m_value = v;
    }
    void setAsInteger(int v)
    {
        m_type = ParamType::Integer;
        m_value = v;
    }
    void setAsDateTime(const QDateTime& v)
    {
        m_type = ParamType::DateTime;
        m_value = v;
    }
    void setAsMemo(const QString& v)
    {
        m_type = ParamType::Memo;
        m_value = v;
    }
    void setAsBlob(const QByteArray& v)
    {
        m_type = ParamType::Blob;
        m_value = v;
    }
    QString asString() const { return m_value.toString(); }

private:
    QString m_name;
    ParamType m_type = ParamType::Unknown;
    QVariant m_value;
};

class VORTA_DB_EXPORT Params {
public:
    int count() const { return int(m_items.size()); }
    Param& operator[](int i) { return m_items.at(size_t(i)); }
    const Param& operator[](int i) const { return m_items.at(size_t(i)); }
    /// Case-insensitive; throws DatabaseError when there is none.
    Param& paramByName(const QString& name);
    Param* findParam(const QString& name);
    /// Rebuilds the list for new names, keeping the values and types of names that stay.
    void reset(const QStringList& names);
    void clear() { m_items.clear(); }

private:
    std::vector<Param> m_items;
};

/// The parameter names of an Oracle statement, upper case, in order of first appearance.
VORTA_DB_EXPORT QStringList statementParamNames(const QString& sql);

}   // namespace vorta::db
