/*
 * Converts between key/value pairs and their bracketed text form. Parsing is strict: it consumes
 * the text pair by pair and throws on whatever does not fit, and a lookup by key parses the whole
 * text first, so it throws on malformed text too.
 */
#include "optionstext.h"

#include <QRegularExpression>

#include <stdexcept>

namespace vorta::soap {

QString OptionsText::format(const Pairs& pairs)
{
    if (pairs.isEmpty())
        return QString();
    QStringList parts;
    for (const auto& [key, value] : pairs)
        parts << QStringLiteral("%1=\"%2\"").arg(key, value);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

OptionsText::Pairs OptionsText::parse(const QString& text)
{
    Pairs pairs;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return pairs;
    static const QRegularExpression pair(QStringLiteral(R"re(\s*(\w+)="([^"]*)"\s*(,|\]$))re"));
    if (!t.startsWith(QLatin1Char('[')))
        throw std::invalid_argument(("not an options text: " + text).toStdString());
    qsizetype pos = 1;
    while (pos < t.size()) {
        // Each match must start exactly where the last one ended, so stray text cannot be skipped.
        // For [A="1", B="2"] pos goes from 1 to 7 to 14, the text's size.
        const auto m = pair.match(t, pos, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            throw std::invalid_argument(("not an options text: " + text).toStdString());
        pairs.append({m.captured(1), m.captured(2)});
        pos = m.capturedEnd(0);
    }
    // Catches a text that stops right after a comma, where the loop ends without a closing
    // bracket.
    if (!t.endsWith(QLatin1Char(']')) || pairs.isEmpty())
        throw std::invalid_argument(("not an options text: " + text).toStdString());
    return pairs;
}

QString OptionsText::value(const QString& text, const QString& key)
{
    // The first pair wins when a key is repeated.
    for (const auto& [k, v] : parse(text))
        if (k == key)
            return v;
    return QString();
}

}   // namespace vorta::soap
