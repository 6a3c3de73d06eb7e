/*
 * Swaps the application's Qt translator for the one of another language. A function-local static
 * owns the installed translator between calls, because Qt keeps only a pointer to it.
 */
#include "qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace vorta::lang {

namespace {

std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}   // namespace

QString QtTranslation::localeOf(int language)
{
    switch (language) {
    case 2:
        return QStringLiteral("es");
    case 3:
        return {};
    default:
        return QStringLiteral("pt_BR");
    }
}

bool QtTranslation::apply(int language)
{
    // Removed before the new file is tried: when loading fails, Qt's texts go back to English
    // instead of staying in the former language.
    if (auto& old = installed()) {
        QCoreApplication::removeTranslator(old.get());
        old.reset();
    }
    const QString locale = localeOf(language);
    if (locale.isEmpty())
        return true;
    // qtbase holds the widgets' and the platform theme's texts (qt_<locale> only names it).
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Moving the unique_ptr leaves the translator at the address Qt was just given.
    installed() = std::move(translator);
    return true;
}

}   // namespace vorta::lang
