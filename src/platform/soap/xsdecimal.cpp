/*
 * Reduces a decimal literal to one canonical text by string edits alone, so no digits are lost:
 * -007.50 becomes -7.5.
 */
#include "xsdecimal.h"

#include <QRegularExpression>

#include <stdexcept>

namespace vorta::soap {

std::optional<QString> XSDecimal::canonical(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?$)"));
    const auto m = pattern.match(text.trimmed());
    // The pattern lets both digit groups be empty, so a lone sign, a lone point and empty text are
    // refused here.
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return std::nullopt;
    QString whole = m.captured(2);
    QString fraction = m.captured(3);
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString result = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    // Zero carries no sign, so -0.0 becomes 0.
    if (m.captured(1) == QLatin1String("-") && result != QLatin1String("0"))
        result.prepend(QLatin1Char('-'));
    return result;
}

void XSDecimal::setDecimalString(const QString& text)
{
    const auto value = canonical(text);
    if (!value)
        throw std::invalid_argument(("not an XML-schema decimal: " + text).toStdString());
    m_text = *value;
}

}   // namespace vorta::soap
