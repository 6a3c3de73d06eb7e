#pragma once

#include "soapexport.h"

#include <QList>
#include <QPair>
#include <QString>

namespace vorta::soap {

// Options texts of method and parameter entries: a bracketed list of key/value pairs,
// `[Key="value", Other="value"]`; the empty list is the empty text.
class VORTA_SOAP_EXPORT OptionsText {
public:
    using Pairs = QList<QPair<QString, QString>>;

    static QString format(const Pairs& pairs);
    // Throws std::invalid_argument when the text is not such a list.
    static Pairs parse(const QString& text);
    // The value of a key, or a null string when the key is absent.
    static QString value(const QString& text, const QString& key);
};

}   // namespace vorta::soap
