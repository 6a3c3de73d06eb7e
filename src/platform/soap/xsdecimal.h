#pragma once

#include "soapobject.h"

#include <optional>

namespace vorta::soap {

// An XML-schema decimal, kept as its exact decimal text (no binary rounding). A new value is 0.
class VORTA_SOAP_EXPORT XSDecimal : public SoapObject {
public:
    XSDecimal() = default;
    // Throws std::invalid_argument when the text is not a decimal.
    explicit XSDecimal(const QString& text) { setDecimalString(text); }

    QString className() const override { return QStringLiteral("TXSDecimal"); }

    // Canonical form: no "+", no leading zeros, no trailing fractional zeros, "0" for zero.
    const QString& decimalString() const { return m_text; }
    void setDecimalString(const QString& text);
    double toDouble() const { return m_text.toDouble(); }

    // The canonical form of a decimal literal, or nothing when the text is not one.
    static std::optional<QString> canonical(const QString& text);

private:
    QString m_text = QStringLiteral("0");
};

}   // namespace vorta::soap
