#pragma once
// The translation dispatcher: the list of user-interface languages and the active one. Every
// translation table (SiLang) linked to it follows the active language: changing it retranslates
// the linked windows at once, and a table linked later is translated when it links.

#include "dialogcaptions.h"
#include "langcoreexport.h"

#include <QObject>
#include <QStringList>

namespace vorta::lang {

class VORTA_LANG_CORE_EXPORT SiLangDispatcher : public QObject {
    Q_OBJECT
public:
    /// Languages "Portuguese", "Spanish", "English" (numbers 1, 2, 3); language 1 active. The first
    /// dispatcher created while none is current becomes the current one.
    explicit SiLangDispatcher(QObject* parent = nullptr);
    ~SiLangDispatcher() override;

    const QStringList& languageNames() const { return m_names; }
    int languageCount() const { return int(m_names.size()); }
    /// Language number of a name (without regard to case); 0 when there is none.
    int languageNumber(const QString& name) const;

    int activeLanguage() const { return m_active; }
    QString activeLanguageName() const { return m_names.at(m_active - 1); }
    /// Makes a language active and retranslates every linked table. A number outside
    /// 1..languageCount() selects language 1.
    void setActiveLanguage(int language);

    /// Message-box titles and button captions of the active language.
    DialogCaptions dialogCaptions() const { return DialogCaptions::forLanguage(m_active); }

    /// The dispatcher the platform's own texts follow (message boxes); nullptr when there is none.
    static SiLangDispatcher* current();
    static void setCurrent(SiLangDispatcher* dispatcher);
    /// Active language of the current dispatcher; 1 when there is none.
    static int currentLanguage();

Q_SIGNALS:
    void activeLanguageChanged(int language);

private:
    QStringList m_names;
    int m_active = 1;
};

}   // namespace vorta::lang
