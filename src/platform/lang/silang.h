#pragma once
// A window's translation table: rows of items (names of the window's objects, or text ids such as
// "IDS_0") with one text per language, language 1 (Portuguese) first. Linked to a dispatcher, it
// puts the texts of the active language on the named objects: the text of buttons, actions, labels
// and check boxes, the title of group boxes and menus, the caption of a tab page, the title of a
// window. An empty cell keeps language 1's text; when that is empty too, the object keeps the text
// its layout gave it.
//
//     auto* siLang = new SiLang(this);
//     siLang->add({"B_Novo", "Novo1"}, {"&Novo", "&Nuevo", "&New"});
//     siLang->add({"IDS_0"}, {"Listagem", "Listado", "Report"});
//     siLang->setDispatcher(siLangDispatcher_Main);   // translated at once
//     ... siLang->text("IDS_0") ...

#include "langexport.h"
#include "silangdispatcher.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace vorta::lang {

class VORTA_LANG_EXPORT SiLang : public QObject {
    Q_OBJECT
public:
    /// A table for the objects named inside owner (usually a window); the table is owner's child.
    explicit SiLang(QObject* owner);

    /// Adds or replaces the rows of the items; texts[0] is language 1. Does not apply them: a linked
    /// table applies its rows on link, on a language change and on translate().
    void add(const QStringList& items, const QStringList& texts);
    bool contains(const QString& item) const { return m_rows.contains(item); }

    /// Links to a dispatcher (nullptr unlinks) and translates into its active language at once.
    void setDispatcher(SiLangDispatcher* dispatcher);
    SiLangDispatcher* dispatcher() const { return m_dispatcher; }

    /// The language the texts follow: the dispatcher's, or 1 when unlinked.
    int activeLanguage() const;
    /// Applies every row in the active language to the owner's named objects.
    void translate();

    /// Text of an item in the active language (language 1's when that cell is empty); empty for an
    /// unknown item.
    QString text(const QString& item) const { return text(item, activeLanguage()); }
    QString text(const QString& item, int language) const;

    /// The caption an object shows, and setting it, by the kind of object (see above).
    static QString caption(const QObject* object);
    static void setCaption(QObject* object, const QString& text);

private:
    void apply(int language);
    QList<QObject*> objectsNamed(const QString& item) const;

    QObject* m_owner;
    QPointer<SiLangDispatcher> m_dispatcher;
    QMetaObject::Connection m_link;
    QHash<QString, QStringList> m_rows;
    QHash<QObject*, QString> m_layoutText;   // an object's own caption, kept before its first change
};

}   // namespace vorta::lang
