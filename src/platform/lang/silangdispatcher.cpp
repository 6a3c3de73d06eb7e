/*
 * Holds the active language and signals its changes to the connected tables. A static guarded
 * pointer names the current dispatcher for callers that have none at hand; the constructor fills
 * it only when empty.
 */
#include "silangdispatcher.h"

#include <QPointer>

namespace vorta::lang {

namespace {
QPointer<SiLangDispatcher>& currentDispatcher()
{
    static QPointer<SiLangDispatcher> d;
    return d;
}
}   // namespace

SiLangDispatcher::SiLangDispatcher(QObject* parent)
    : QObject(parent),
      m_names{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}
{
    if (!currentDispatcher())
        currentDispatcher() = this;
}

SiLangDispatcher::~SiLangDispatcher()
{
    // Destroying another dispatcher leaves the current one in place.
    if (currentDispatcher() == this)
        currentDispatcher() = nullptr;
}

int SiLangDispatcher::languageNumber(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

void SiLangDispatcher::setActiveLanguage(int language)
{
    // Corrected before the comparison, so 7 while language 1 is active emits nothing.
    if (language < 1 || language > languageCount())
        language = 1;
    if (language == m_active)
        return;
    // Stored before the signal, so a slot that asks for activeLanguage() gets the new number.
    m_active = language;
    Q_EMIT activeLanguageChanged(language);
}

SiLangDispatcher* SiLangDispatcher::current()
{
    return currentDispatcher();
}

void SiLangDispatcher::setCurrent(SiLangDispatcher* dispatcher)
{
    currentDispatcher() = dispatcher;
}

int SiLangDispatcher::currentLanguage()
{
    const SiLangDispatcher* d = currentDispatcher();
    return d ? d->activeLanguage() : 1;
}

}   // namespace vorta::lang
