#pragma once
// Qt's own translations (the stock dialogs and buttons: the file dialog's "Look in", "Open",
// "Cancel", "Yes") for the user-interface language: Portuguese (Brazil) for language 1, Spanish for
// 2, none (Qt's English) for 3. They come from Qt's translations folder; a language whose file is
// missing there stays in English.

#include "langexport.h"

#include <QString>

namespace vorta::lang {

class VORTA_LANG_EXPORT QtTranslation {
public:
    /// Replaces the Qt translation installed before with that of the language (1, 2 or 3; any other
    /// number is language 1). True when the language is English or its file was loaded.
    static bool apply(int language);
    /// The Qt locale name of a language's translation ("pt_BR", "es"); empty for English.
    static QString localeOf(int language);
};

}   // namespace vorta::lang
