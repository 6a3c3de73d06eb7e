/*
 * Runs a modal window over a query passed in by the caller: NovoRegistro and AlteraRegistro keep
 * it in MainTable, start an insert or edit, show the window and afterwards cancel an edit left
 * open. Grava posts in a transaction and returns the record to edit when that fails. Without the
 * alter right, SaveObjectsNow makes the first activation lock the controls and keep their former
 * states in SavedObjects, which the next NovoRegistro gives back. Closing hands over the focused
 * control's text before it looks for unsaved changes.
 */
#include "tf_detailgrid5.h"

#include "tf_entrygrid5.h"

#include "frame/routines.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/unitofwork.h"
#include "platform/lang/silang.h"
#include "platform/lang/silangdispatcher.h"
#include "platform/ui/abort.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/enterkeynavigator.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/fieldlink.h"
#include "platform/ui/modalresult.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"
#include "platform/ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>

namespace vorta::forms {

TF_DetailGrid5::TF_DetailGrid5(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("F_DetailGrid5"));
    setWindowTitle(QStringLiteral("F_DetailGrid5"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);
    ToolBar1 = buildToolbar(false);
    QWidget* bw = ToolBar1->parentWidget();
    addSeparator(ToolBar1, QStringLiteral("Template_Separator1"));
    B_Novo = new ui::ToolbarButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                                   QStringLiteral("Gravar e inserir um registro"),
                                   style()->standardIcon(QStyle::SP_FileIcon), bw);
    B_Grava = new ui::ToolbarButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                                    QStringLiteral("Gravar e fechar a tela"),
                                    style()->standardIcon(QStyle::SP_DialogSaveButton), bw);
    ToolBar1->addWidget(B_Novo);
    ToolBar1->addWidget(B_Grava);
    addSeparator(ToolBar1, QStringLiteral("Template_Separator2"));
    B_Sair = new ui::ToolbarButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                                   style()->standardIcon(QStyle::SP_DialogCloseButton), bw);
    ToolBar1->addWidget(B_Sair);
    ToolBar1->addStretch();
    ui::EventGuard::connect(B_Novo, &QAbstractButton::clicked, this, [this] { B_NovoClick(); });
    ui::EventGuard::connect(B_Grava, &QAbstractButton::clicked, this, [this] { B_GravaClick(); });
    ui::EventGuard::connect(B_Sair, &QAbstractButton::clicked, this, [this] { B_SairClick(); });

    PopupMenu1 = new ui::PopupMenu(QStringLiteral("PopupMenu1"), this);
    PopupMenu1->addItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert),
                        [this] { Novo1Click(); });
    PopupMenu1->addItem(QStringLiteral("Grava1"), QStringLiteral("&Grava"), QKeySequence(Qt::CTRL | Qt::Key_S),
                        [this] { Grava1Click(); });
    PopupMenu1->addSeparatorItem(QStringLiteral("N1"));
    PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape),
                        [this] { Sair1Click(); });
    // A menu for the derived windows' grids; not attached here.
    PopupMenu2 = new ui::PopupMenu(QStringLiteral("PopupMenu2"), m_client);
    PopupMenu2->addItem(QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"), QKeySequence(Qt::Key_Insert));
    PopupMenu2->addItem(QStringLiteral("Modifica1"), QStringLiteral("&Modifica"), QKeySequence(Qt::Key_Return));
    PopupMenu2->addItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // Insert is also the shortcut of Novo1 in PopupMenu1. With a window-wide context Qt would find
    // the key ambiguous and trigger neither action.
    for (QAction* a : PopupMenu2->actions())
        a->setShortcutContext(Qt::WidgetShortcut);

    // The keys are the object names given above, so a control renamed there must be renamed here
    // too. IDS_0 and IDS_1 name no control: ExcluiRegistro and FormClose ask for them by key.
    siLang_F_DetailGrid5 = new lang::SiLang(this);
    siLang_F_DetailGrid5->add({QStringLiteral("B_Novo"), QStringLiteral("Novo1")},
                              {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")});
    siLang_F_DetailGrid5->add({QStringLiteral("B_Grava"), QStringLiteral("Grava1")},
                              {QStringLiteral("&Grava"), QString(), QString()});
    siLang_F_DetailGrid5->add({QStringLiteral("B_Sair"), QStringLiteral("Sair1")},
                              {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    siLang_F_DetailGrid5->add({QStringLiteral("Adiciona1")},
                              {QStringLiteral("&Adiciona"), QStringLiteral("&Añade"), QStringLiteral("&Adds")});
    siLang_F_DetailGrid5->add({QStringLiteral("Modifica1")}, {QStringLiteral("&Modifica"), QString(), QString()});
    siLang_F_DetailGrid5->add({QStringLiteral("Exclui1")},
                              {QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")});
    siLang_F_DetailGrid5->add({QStringLiteral("IDS_0")},
                              {QStringLiteral("Deseja excluir registro?"), QStringLiteral("Desea borrar el registro?"),
                               QStringLiteral("Do you delete record?")});
    siLang_F_DetailGrid5->add({QStringLiteral("IDS_1")},
                              {QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                               QStringLiteral("Desea gravar el registro?"), QStringLiteral("Do you save record?")});
    siLang_F_DetailGrid5->setDispatcher(lang::SiLangDispatcher::current());

    showModal = [](TF_DetailGrid5& w) { w.exec(); };
    FormCreate();
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::FormCreate()
{
    // A default that does nothing lets Grava and ExcluiRegistro call OnCommit unchecked; an empty
    // std::function would throw. The argument is true for a deletion, false for a save.
    OnCommit = [](bool) {};
    FirstTabField = activeControl();
}

// FormCreate runs in this constructor, before a derived window has built its controls and named its
// active control; naming it afterwards sets FirstTabField as FormCreate would have.
void TF_DetailGrid5::setActiveControl(QWidget* control)
{
    // Compared before the base call, while activeControl() still gives the old control. If a
    // window set FirstTabField to A while the active control is B, A stays.
    if (!FirstTabField || FirstTabField == activeControl())
        FirstTabField = control;
    FormBase::setActiveControl(control);
}

void TF_DetailGrid5::FormShow()
{
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->focusPolicy() != Qt::NoFocus)
        FirstTabField->setFocus();
}

void TF_DetailGrid5::readRights()
{
    readUserRights(NO_Insert, NO_Update, NO_Delete);
}

// Walks the entries as FormActivate wrote them: entry 0 holds only the show handler flag, the
// others one object each. The caller resets the count afterwards.
void TF_DetailGrid5::restoreSaved()
{
    for (int i = 0; i < SavedObjectsCount; ++i) {
        TSavedObject& e = SavedObjects[size_t(i)];
        if (i == 0) {
            setShowHandler(e.OnShow);
            continue;
        }
        // The QPointer is null once its object is destroyed, so a control deleted since the lock
        // is skipped.
        if (!e.SavedObject)
            continue;
        // SavedClass decides which cast is valid. A new kind of locked object needs a branch here
        // and one in FormActivate, with the same class text in both.
        if (e.SavedClass == QLatin1String("TSpeedButton"))
            static_cast<QWidget*>(e.SavedObject.data())->setEnabled(e.Enabled);
        else if (e.SavedClass == QLatin1String("TMenuItem"))
            static_cast<QAction*>(e.SavedObject.data())->setEnabled(e.Enabled);
        else if (e.SavedClass == QLatin1String("TDBGrid"))
            static_cast<ui::DataGrid*>(e.SavedObject.data())->setReadOnly(e.ReadOnly);
    }
}

// Runs after the modal window has closed. In a read-only alter, for example, Altera has started an
// edit and FormClose returns early because of NO_Update, so the edit is ended here.
void TF_DetailGrid5::cancelPending()
{
    if (MainTable && (MainTable->state() == db::DataSetState::Insert || MainTable->state() == db::DataSetState::Edit))
        MainTable->cancel();
}

// Ends a read-only episode. The states go back before the count is cleared, since restoreSaved
// loops up to that count, and clearing SaveObjectsNow keeps a lock not yet carried out from
// hitting the new record.
void TF_DetailGrid5::NovoRegistro(db::Query& MTable)
{
    MainTable = &MTable;
    readRights();
    restoreSaved();
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
    Novo();
    showModal(*this);
    cancelPending();
}

void TF_DetailGrid5::AlteraRegistro(db::Query& MTable)
{
    MainTable = &MTable;
    readRights();
    // The lock in FormActivate took the show handler away; without this, a second alter in the
    // same episode would open without running it. The controls stay locked.
    if (!hasShowHandler() && SavedObjectsCount > 0)
        setShowHandler(SavedObjects[0].OnShow);
    // FormActivate reads this, so it must be set before the window is shown.
    SaveObjectsNow = NO_Update;
    Altera();
    showModal(*this);
    cancelPending();
}

// Calls neither Novo nor Altera, so viewing starts no edit. The earlier states are kept in locals,
// apart from the entries of a read-only episode, and each button gets back the state read from its
// menu item.
void TF_DetailGrid5::ConsultaRegistro(db::Query& MTable)
{
    MainTable = &MTable;
    QAction* grava1 = PopupMenu1->item(QStringLiteral("Grava1"));
    QAction* novo1 = PopupMenu1->item(QStringLiteral("Novo1"));
    const bool gravaWas = grava1->isEnabled();
    const bool novoWas = novo1->isEnabled();
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    grava1->setEnabled(false);
    novo1->setEnabled(false);
    showModal(*this);
    B_Grava->setEnabled(gravaWas);
    grava1->setEnabled(gravaWas);
    B_Novo->setEnabled(novoWas);
    novo1->setEnabled(novoWas);
}

// Retorno counts only when Pergunta is false; otherwise the user's answer replaces it. Pergunta
// false with Retorno mrYes deletes without a question, and a value other than mrYes ends the call
// before MainTable is set.
void TF_DetailGrid5::ExcluiRegistro(db::Query& MTable, bool Pergunta, int Retorno)
{
    if (Pergunta)
        Retorno = ui::DialogService::instance().confirm(siLang_F_DetailGrid5->text(QStringLiteral("IDS_0")));
    if (Retorno != ui::mrYes)
        return;
    MainTable = &MTable;
    // As saving a record: joins a transaction already open, and a failure rolls it back whole.
    db::UnitOfWork unit(MainTable->database().connection(), db::Joined::RollBackOwner);
    try {
        MainTable->deleteRecord();
        MainTable->applyUpdates();
        // Inside the transaction, so an exception from OnCommit undoes the deletion too.
        OnCommit(true);
        unit.commit();
    } catch (...) {
        unit.rollback();
        Cancela();
        throw;
    }
    // Comes after the unit's commit: until then the cached deletion must remain for Cancela to
    // cancel.
    MainTable->commitUpdates();
}

void TF_DetailGrid5::Novo()
{
    MainTable->insert();
}

void TF_DetailGrid5::Altera()
{
    MainTable->edit();
}

// On failure Altera asks for the edit state again so that the values can be corrected. The
// exception goes on, which keeps B_NovoClick from starting another record and B_GravaClick from
// closing.
void TF_DetailGrid5::Grava()
{
    try {
        db::postInTransaction(*MainTable, [this] { OnCommit(false); });
    } catch (...) {
        Altera();
        throw;
    }
}

void TF_DetailGrid5::Cancela()
{
    MainTable->cancelUpdates();
}

// Makes the focused control hand over its text before a save: the focus is cleared and then given
// back. The exit handler of a DbEdit is taken off first and called directly afterwards, so an
// exception from it reaches the caller and stops the save.
void TF_DetailGrid5::ExecutaOnExit()
{
    QWidget* active = focusWidget();
    ui::FieldLink* link = active ? ui::FieldLink::of(active) : nullptr;
    ui::FieldLink::ExitHandler handler;
    if (link && qobject_cast<ui::DbEdit*>(active))   // only data-aware edits give up their exit handler
        handler = link->takeOnExit();
    if (active)
        active->clearFocus();
    if (link && !link->onExit() && active)
        link->leave();   // the text reaches its field even when the focus change came too late
    try {
        if (handler)
            handler(active);
    } catch (...) {
        // The handler goes back on before the exception leaves, or the next exit would run without
        // it.
        if (link)
            link->setOnExit(handler);
        if (active && active->isEnabled())
            active->setFocus();
        throw;
    }
    if (link)
        link->setOnExit(handler ? handler : link->onExit());
    if (active && active->isEnabled())
        active->setFocus();
}

namespace {
// Key of a dynamic property, so the mark lives and dies with its object. An object never marked
// answers false, because a missing property reads as an invalid QVariant.
constexpr char kSomenteLeitura[] = "vortaSomenteLeitura";
}

void TF_DetailGrid5::marcarSomenteLeitura(QObject& acao)
{
    acao.setProperty(kSomenteLeitura, true);
}

bool TF_DetailGrid5::somenteLeitura(const QObject& acao)
{
    return acao.property(kSomenteLeitura).toBool();
}

void TF_DetailGrid5::FormActivate()
{
    if (!SaveObjectsNow)
        return;
    // Cleared at once, since the window can be activated again in the same showing, for instance
    // after a message box, and must not be locked a second time.
    SaveObjectsNow = false;
    // One read-only episode lasts until the next new record gives the states back. A later read-only
    // alter in the same episode locks again but keeps the states saved first: saving the locked ones
    // would make the next new record give back a locked window.
    const int episodeSaved = SavedObjectsCount;
    if (episodeSaved == 0) {
        SavedObjects[0] = TSavedObject();
        SavedObjects[0].OnShow = hasShowHandler();
        SavedObjectsCount = 1;
    }
    setShowHandler(false);
    auto save = [this, episodeSaved](QObject* o, const char* cls, bool enabled, bool readOnly) {
        // Only entries of an earlier lock are searched, since findChildren gives each object once.
        // With 7 objects saved, episodeSaved is 8: entries 1 to 7 are compared, and a grid created
        // since then goes to entry 8.
        for (int i = 1; i < episodeSaved; ++i)
            if (SavedObjects[size_t(i)].SavedObject == o)
                return;
        if (SavedObjectsCount >= int(SavedObjects.size()))
            return;
        TSavedObject& e = SavedObjects[size_t(SavedObjectsCount++)];
        e.SavedObject = o;
        e.SavedClass = QString::fromLatin1(cls);
        e.Enabled = enabled;
        e.ReadOnly = readOnly;
    };
    for (QObject* o : findChildren<QObject*>()) {
        // The exact class name is compared, so a subclass with its own Q_OBJECT is not matched.
        const QString cls = QString::fromLatin1(o->metaObject()->className());
        if (cls == QLatin1String("vorta::ui::ToolbarButton")) {
            auto* b = static_cast<QWidget*>(o);
            // The exit button, like Sair1 below, stays usable so that a locked window can still be
            // closed.
            if (b == B_Sair || somenteLeitura(*b))
                continue;
            save(o, "TSpeedButton", b->isEnabled(), false);
            b->setEnabled(false);
        } else if (cls == QLatin1String("QAction")) {
            auto* a = static_cast<QAction*>(o);
            if (a->objectName() == QLatin1String("Sair1") || a->isSeparator() || a->objectName().isEmpty()
                || somenteLeitura(*a))
                continue;
            save(o, "TMenuItem", a->isEnabled(), false);
            a->setEnabled(false);
        } else if (cls == QLatin1String("vorta::ui::DataGrid")) {
            auto* g = static_cast<ui::DataGrid*>(o);
            save(o, "TDBGrid", false, g->isReadOnly());
            g->setReadOnly(true);
        }
    }
}

void TF_DetailGrid5::FormClose(bool& accept)
{
    if (!MainTable || NO_Update)
        return;
    // The focused control may still hold typed text; it must reach its field before the check
    // below, or the last change could go unnoticed.
    if (MainTable->state() == db::DataSetState::Insert || MainTable->state() == db::DataSetState::Edit)
        ExecutaOnExit();
    if (MainTable->cachedUpdates() && (MainTable->updatesPending() || frame::RegistroAlterado(MainTable))) {
        const int answer = ui::DialogService::instance().confirmCancel(
            siLang_F_DetailGrid5->text(QStringLiteral("IDS_1")));
        if (answer == ui::mrYes) {
            try {
                Grava();
            } catch (...) {
                accept = false;   // the window stays open with the typed values
                throw;
            }
        } else if (answer == ui::mrNo) {
            Cancela();
        } else {
            // Neither yes nor no: the closing is called off and the changes are kept.
            accept = false;
        }
    }
}

// Saves and goes on with a new record in the same window. An exception from the exit handler or
// from Grava skips the remaining steps. The show handler is run by hand because the window is not
// shown anew.
void TF_DetailGrid5::B_NovoClick()
{
    ExecutaOnExit();
    Grava();
    Novo();
    runShowHandler();
}

void TF_DetailGrid5::B_GravaClick()
{
    ExecutaOnExit();
    Grava();
    close();
}

void TF_DetailGrid5::B_SairClick()
{
    close();
}

// Clicks the button instead of calling the handler: QAbstractButton::click does nothing while the
// button is disabled, so the menu obeys the button's state. Grava1 and Sair1 work the same way.
void TF_DetailGrid5::Novo1Click()
{
    B_Novo->click();
}
void TF_DetailGrid5::Grava1Click()
{
    B_Grava->click();
}
void TF_DetailGrid5::Sair1Click()
{
    B_Sair->click();
}

void TF_DetailGrid5::CliqueTitulo(ui::DataGrid* grid, int column)
{
    ui::WaitCursor cursor;
    if (!grid || !grid->dataSource() || !grid->dataSource()->dataSet())
        return;
    db::Query& q = *grid->dataSource()->dataSet();
    // With checkWhere false, the WHERE marker is added only together with the first ordering;
    // later clicks replace just the ordering lines.
    q.setSql(TF_EntryGrid5::ordenaInstrucao(q.sql(), grid->columns().value(column).fieldName, QString(), false));
    q.open();
}

// Enter moves to the next column in a grid and to the next control elsewhere. In a multi-line
// editor the event is ignored and the focus stays, since Enter belongs to the text there.
void TF_DetailGrid5::FormKeyPress(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        FormBase::FormKeyPress(event);
        return;
    }
    QWidget* focus = focusWidget();
    if (auto* grid = qobject_cast<ui::DataGrid*>(focus)) {
        grid->moveToNextColumn();
        event->accept();
    } else if (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus)) {
        event->ignore();
    } else {
        focusNextChild();
        event->accept();
    }
}

}   // namespace vorta::forms
