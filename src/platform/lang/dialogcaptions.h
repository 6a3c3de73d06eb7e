#pragma once
// Titles and button captions of the standard message boxes, per language.

#include "langcoreexport.h"

#include <QString>

namespace vorta::lang {

struct VORTA_LANG_CORE_EXPORT DialogCaptions {
    QString warning;
    QString error;
    QString information;
    QString confirmation;
    QString yes;
    QString no;
    QString cancel;
    QString ok;

    /// Captions of language 1 (Portuguese), 2 (Spanish) or 3 (English); any other number gives Portuguese.
    static DialogCaptions forLanguage(int language);
};

}   // namespace vorta::lang
