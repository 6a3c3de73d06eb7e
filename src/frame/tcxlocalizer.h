#pragma once
// Translations of the grid and editor controls' own texts (the stand-in for the grid pack's
// localizer). The file is an INI-like text: each "[Language]" section is one language, in file
// order, holding "ID=text" lines. Inactive until a file is loaded and a language chosen.

#include "frameexport.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace vorta::frame {

class VORTA_FRAME_EXPORT TcxLocalizer {
public:
    /// Reads a translation file; false when it cannot be read.
    bool LoadFromFile(const QString& path);
    const QStringList& languages() const { return m_languages; }
    /// 0-based index into languages(); -1 for none.
    int languageIndex() const { return m_index; }
    void setLanguageIndex(int index) { m_index = index; }
    bool active() const { return m_active; }
    void setActive(bool on) { m_active = on; }
    /// The text of id in the chosen language, or fallback when inactive or untranslated.
    QString text(const QString& id, const QString& fallback) const;

    /// The localizer the controls consult (the data module's); nullptr when none.
    static TcxLocalizer* current();
    static void setCurrent(TcxLocalizer* l);

private:
    QStringList m_languages;
    QList<QHash<QString, QString>> m_texts;
    int m_index = -1;
    bool m_active = false;
};

}   // namespace vorta::frame
