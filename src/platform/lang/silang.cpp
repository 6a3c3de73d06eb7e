/*
 * Keeps rows of texts by item name and puts those of one language on the owner's objects of that
 * name. The dispatcher's signal, setDispatcher() and translate() all lead to apply(), which looks
 * up each row's text, finds its objects and saves the caption each had before its first change.
 * caption() and setCaption() test the kinds of object in the same order, so a caption saved by one
 * is restored to the same place by the other.
 */
#include "silang.h"

#include "silangdispatcher.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>

namespace vorta::lang {

namespace {

// A page of a tab widget sits inside the tab widget's stack.
QTabWidget* tabWidgetOf(const QWidget* page)
{
    QWidget* stack = page->parentWidget();
    if (!qobject_cast<QStackedWidget*>(stack))
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    // A page of a plain stacked widget, or a child that is not a tab, gives null.
    return tabs && tabs->indexOf(const_cast<QWidget*>(page)) >= 0 ? tabs : nullptr;
}

const char* textProperty(const QObject* object)
{
    const QMetaObject* mo = object->metaObject();
    if (mo->indexOfProperty("text") >= 0)
        return "text";
    if (mo->indexOfProperty("title") >= 0)
        return "title";
    return nullptr;
}

}   // namespace

SiLang::SiLang(QObject* owner) : QObject(owner), m_owner(owner) { }

void SiLang::add(const QStringList& items, const QStringList& texts)
{
    for (const QString& item : items)
        m_rows.insert(item, texts);
}

void SiLang::setDispatcher(SiLangDispatcher* dispatcher)
{
    // Without this the table would go on following the former dispatcher too.
    if (m_link)
        disconnect(m_link);
    m_dispatcher = dispatcher;
    if (dispatcher)
        m_link = connect(dispatcher, &SiLangDispatcher::activeLanguageChanged, this,
                         [this](int language) { apply(language); });
    // Runs after unlinking as well: the active language is then 1, so the objects return to
    // language 1's texts.
    translate();
}

int SiLang::activeLanguage() const
{
    return m_dispatcher ? m_dispatcher->activeLanguage() : 1;
}

void SiLang::translate()
{
    apply(activeLanguage());
}

QString SiLang::text(const QString& item, int language) const
{
    const auto it = m_rows.constFind(item);
    if (it == m_rows.cend())
        return {};
    const QStringList& texts = *it;
    // Languages count from 1 and the list from 0. With the texts "&Novo", "", "&New", language 3
    // reads index 2, "&New", while language 2 finds an empty cell and gets "&Novo"; a row too
    // short for the language falls back the same way.
    const QString own = language >= 1 ? texts.value(language - 1) : QString();
    return own.isEmpty() ? texts.value(0) : own;
}

void SiLang::apply(int language)
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const QString translated = text(it.key(), language);
        for (QObject* object : objectsNamed(it.key())) {
            // Saved once per object, so that a later pass cannot take a translated text for the
            // layout's own.
            if (!m_layoutText.contains(object)) {
                m_layoutText.insert(object, caption(object));
                // Drops the entry with its object; a new object at the same address would
                // otherwise inherit the old caption.
                connect(object, &QObject::destroyed, this, [this, object] { m_layoutText.remove(object); });
            }
            setCaption(object, translated.isEmpty() ? m_layoutText.value(object) : translated);
        }
    }
}

QList<QObject*> SiLang::objectsNamed(const QString& item) const
{
    // The search goes through all levels and returns every object of that name, but not the owner,
    // which is therefore compared separately below.
    QList<QObject*> found = m_owner->findChildren<QObject*>(item);
    if (m_owner->objectName() == item)
        found.prepend(m_owner);
    return found;
}

QString SiLang::caption(const QObject* object)
{
    if (auto* action = qobject_cast<const QAction*>(object))
        return action->text();
    // Must come before the widget test: a menu is also a widget and a window, and would give its
    // window title there.
    if (auto* menu = qobject_cast<const QMenu*>(object))
        return menu->title();
    if (auto* button = qobject_cast<const QAbstractButton*>(object))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(object))
        return label->text();
    if (auto* box = qobject_cast<const QGroupBox*>(object))
        return box->title();
    if (auto* widget = qobject_cast<const QWidget*>(object)) {
        // The text of a tab is held by the tab widget, not by the page.
        if (QTabWidget* tabs = tabWidgetOf(widget))
            return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(widget)));
        if (widget->isWindow())
            return widget->windowTitle();
    }
    const char* property = textProperty(object);
    return property ? object->property(property).toString() : QString();
}

void SiLang::setCaption(QObject* object, const QString& text)
{
    if (auto* action = qobject_cast<QAction*>(object))
        return action->setText(text);
    if (auto* menu = qobject_cast<QMenu*>(object))
        return menu->setTitle(text);
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->setText(text);
    if (auto* label = qobject_cast<QLabel*>(object))
        return label->setText(text);
    if (auto* box = qobject_cast<QGroupBox*>(object))
        return box->setTitle(text);
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        if (QTabWidget* tabs = tabWidgetOf(widget))
            return tabs->setTabText(tabs->indexOf(widget), text);
        if (widget->isWindow())
            return widget->setWindowTitle(text);
    }
    // Other objects are reached through a "text" property or else a "title" one; an object with
    // neither is left as it is.
    if (const char* property = textProperty(object))
        object->setProperty(property, text);
}

}   // namespace vorta::lang
