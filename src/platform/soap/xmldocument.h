#pragma once

#include "soapobject.h"

#include <memory>

namespace vorta::soap {

// An XML document held by reference: contracts keep a shared reference and drop it when they are
// destroyed; the document itself goes when its last reference does.
class VORTA_SOAP_EXPORT XmlDocument : public SoapObject {
public:
    explicit XmlDocument(const QString& xml = QString()) : m_xml(xml) { }
    QString className() const override { return QStringLiteral("TXMLDocument"); }
    const QString& xml() const { return m_xml; }
    void setXml(const QString& xml) { m_xml = xml; }

private:
    QString m_xml;
};

using XmlDocumentRef = std::shared_ptr<XmlDocument>;

}   // namespace vorta::soap
