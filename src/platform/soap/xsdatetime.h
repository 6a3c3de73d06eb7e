#pragma once

#include "soapobject.h"

#include <QDateTime>

namespace vorta::soap {

// An XML-schema dateTime value ("2024-05-01T08:30:00", with optional fraction and time zone).
// A value without a zone is kept as unzoned local time and written back without one.
class VORTA_SOAP_EXPORT XSDateTime : public SoapObject {
public:
    XSDateTime() = default;
    explicit XSDateTime(const QDateTime& value) : m_value(value) { }

    QString className() const override { return QStringLiteral("TXSDateTime"); }

    const QDateTime& asDateTime() const { return m_value; }
    void setAsDateTime(const QDateTime& value) { m_value = value; }
    bool hasTimeZone() const { return m_value.isValid() && m_value.timeSpec() != Qt::LocalTime; }

    // Parses the lexical form; throws std::invalid_argument when it is not a valid dateTime.
    void setXSText(const QString& text);
    // The lexical form; empty for an empty value. Fractions of a second are written only when present.
    QString xsText() const;

private:
    QDateTime m_value;
};

}   // namespace vorta::soap
