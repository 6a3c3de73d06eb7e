/*
 * Lists the records of a main query and lets the user filter, sort and print them, with buttons
 * and menu items set from the user's rights and the presence of rows. FormShow opens the criteria
 * query, reads the rights and only then opens the main query and sets the buttons. A title click
 * rewrites the ordering part of the grid's statement and opens the query again. The filter dialog
 * works on a copy of the criteria rows, which is copied back on OK.
 */
#include "tf_entrygrid5.h"

#include "tf_filtroglobal2.h"
#include "tf_listagem5.h"

#include "frame/routines.h"
#include "platform/db/field.h"
#include "platform/lang/silang.h"
#include "platform/lang/silangdispatcher.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/datagridmodel.h"
#include "platform/ui/enterkeynavigator.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"
#include "platform/ui/waitcursor.h"
#include "statementmarkers.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace vorta::forms {

FilterDialog::~FilterDialog() = default;
ListingReport::~ListingReport() = default;

// Both factories can be replaced by assignment. B_FiltroClick and B_PrintClick do nothing when
// theirs is empty or returns null; otherwise they own the object until they return.
std::function<std::unique_ptr<FilterDialog>(TF_EntryGrid5*)> TF_EntryGrid5::criaFiltro = [](TF_EntryGrid5* window) {
    return std::make_unique<TF_FiltroGlobal2>(window);
};
std::function<std::unique_ptr<ListingReport>()> TF_EntryGrid5::criaListagem = [] {
    return std::unique_ptr<ListingReport>(std::make_unique<TF_Listagem5>());
};

TF_EntryGrid5::TF_EntryGrid5(QWidget* parent)
    : FormBase(parent),
      MainTable(QStringLiteral("Data_Base")),
      Q_Criterio_Filtro2(QStringLiteral("Data_base"))
{
    setObjectName(QStringLiteral("F_EntryGrid5"));
    setWindowTitle(QStringLiteral("EntryGrid5"));
    montarBotoes();
    montarMenu();
    MainTable.setCachedUpdates(true);
    MainTable.setUpdateObject(&UPD_MainTable);
    // The hooks are in place before FormShow opens the query, so the first open already runs
    // MainTableAfterOpen.
    MainTable.afterOpen = [this](db::Query&) { MainTableAfterOpen(); };
    MainTable.afterPost = [this](db::Query&) { MainTableAfterPost(); };
    MainTable.afterDelete = [this](db::Query&) { MainTableAfterDelete(); };
    DS_MainTable.setDataSet(&MainTable);

    FilterStatement::setUpCriteriaQuery(Q_Criterio_Filtro2, Upd_Criterio);

    montarTraducoes();
}

void TF_EntryGrid5::montarBotoes()
{
    QHBoxLayout* bar = buildToolbar(true);
    auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    QWidget* barWidget = bar->parentWidget();
    Template_Separator1 = addSeparator(bar, QStringLiteral("Template_Separator1"));
    B_Novo = new ui::ToolbarButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QString(),
                                   icon(QStyle::SP_FileIcon), barWidget);
    B_Altera = new ui::ToolbarButton(QStringLiteral("B_Altera"), QStringLiteral("&Altera"),
                                     QStringLiteral("Altera o registro corrente"),
                                     icon(QStyle::SP_FileDialogDetailedView), barWidget);
    B_Exclui = new ui::ToolbarButton(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"),
                                     QStringLiteral("Exclui o registro corrente"), icon(QStyle::SP_TrashIcon),
                                     barWidget);
    bar->addWidget(B_Novo);
    bar->addWidget(B_Altera);
    bar->addWidget(B_Exclui);
    Template_Separator2 = addSeparator(bar, QStringLiteral("Template_Separator2"));
    B_Localiza = new ui::ToolbarButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localiza"), QString(),
                                       icon(QStyle::SP_FileDialogContentsView), barWidget);
    B_Pesquisa_Principal = new ui::ToolbarButton(QStringLiteral("B_Pesquisa_Principal"), QStringLiteral("&Pesquisa"),
                                                 QStringLiteral("Localiza um registro"),
                                                 icon(QStyle::SP_FileDialogContentsView), barWidget);
    // Starts hidden, and no click handler is connected to it below; a window that shows it has to
    // connect its own.
    B_Pesquisa_Principal->setVisible(false);
    B_Filtro = new ui::ToolbarButton(QStringLiteral("B_Filtro"), QStringLiteral("&Filtro"),
                                     QStringLiteral("Filtra os dados"), icon(QStyle::SP_FileDialogListView), barWidget);
    B_Print = new ui::ToolbarButton(QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                                    QStringLiteral("Imprime relatório de conferência"),
                                    icon(QStyle::SP_DialogSaveButton), barWidget);
    bar->addWidget(B_Localiza);
    bar->addWidget(B_Pesquisa_Principal);
    bar->addWidget(B_Filtro);
    bar->addWidget(B_Print);
    Template_Separator3 = addSeparator(bar, QStringLiteral("Template_Separator3"));
    B_Sair = new ui::ToolbarButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                                   icon(QStyle::SP_DialogCloseButton), barWidget);
    bar->addWidget(B_Sair);
    bar->addStretch();

    ui::EventGuard::connect(B_Novo, &QAbstractButton::clicked, this, [this] { B_NovoClick(); });
    ui::EventGuard::connect(B_Altera, &QAbstractButton::clicked, this, [this] { B_AlteraClick(); });
    ui::EventGuard::connect(B_Exclui, &QAbstractButton::clicked, this, [this] { B_ExcluiClick(); });
    ui::EventGuard::connect(B_Localiza, &QAbstractButton::clicked, this, [this] { B_LocalizaClick(); });
    ui::EventGuard::connect(B_Filtro, &QAbstractButton::clicked, this, [this] { B_FiltroClick(); });
    ui::EventGuard::connect(B_Print, &QAbstractButton::clicked, this, [this] { B_PrintClick(); });
    ui::EventGuard::connect(B_Sair, &QAbstractButton::clicked, this, [this] { B_SairClick(); });
}

void TF_EntryGrid5::montarMenu()
{
    PopupMenu1 = new ui::PopupMenu(QStringLiteral("PopupMenu1"), this);
    PopupMenu1->addItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert),
                        [this] { Novo1Click(); });
    // Plain Return is left to FormKeyPress, which uses it to move the focus.
    PopupMenu1->addItem(QStringLiteral("Altera1"), QStringLiteral("&Altera"), QKeySequence(Qt::ALT | Qt::Key_Return),
                        [this] { Altera1Click(); });
    PopupMenu1->addItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                        [this] { Exclui1Click(); });
    PopupMenu1->addSeparatorItem(QStringLiteral("N1"));
    PopupMenu1->addItem(QStringLiteral("Filtro1"), QStringLiteral("&Filtro"), QKeySequence(Qt::CTRL | Qt::Key_F),
                        [this] { Filtro1Click(); });
    PopupMenu1->addItem(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P),
                        [this] { Imprime1Click(); });
    PopupMenu1->addSeparatorItem(QStringLiteral("N2"));
    PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::ALT | Qt::Key_F4),
                        [this] { Sair1Click(); });
}

// The keys are the object names given in montarBotoes and montarMenu, so a rename there must be
// repeated here. Two names in one entry share their texts. IDS_0 names no control; B_PrintClick
// reads it for the report title.
void TF_EntryGrid5::montarTraducoes()
{
    siLang_F_EntryGrid5 = new lang::SiLang(this);
    siLang_F_EntryGrid5->add({QStringLiteral("B_Novo"), QStringLiteral("Novo1")},
                             {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")});
    siLang_F_EntryGrid5->add({QStringLiteral("B_Altera"), QStringLiteral("Altera1")},
                             {QStringLiteral("&Altera"), QStringLiteral("&Edita"), QStringLiteral("&Edit")});
    siLang_F_EntryGrid5->add({QStringLiteral("B_Exclui"), QStringLiteral("Exclui1")},
                             {QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")});
    siLang_F_EntryGrid5->add({QStringLiteral("B_Localiza")},
                             {QStringLiteral("&Localiza"), QStringLiteral("En&contra"), QStringLiteral("&Find")});
    siLang_F_EntryGrid5->add({QStringLiteral("B_Filtro"), QStringLiteral("Filtro1")},
                             {QStringLiteral("&Filtro"), QStringLiteral("&Filtro"), QStringLiteral("&Filter")});
    siLang_F_EntryGrid5->add({QStringLiteral("B_Print"), QStringLiteral("Imprime1")},
                             {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")});
    siLang_F_EntryGrid5->add({QStringLiteral("B_Sair"), QStringLiteral("Sair1")},
                             {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    siLang_F_EntryGrid5->add({QStringLiteral("IDS_0")},
                             {QStringLiteral("Listagem"), QStringLiteral("Listado"), QStringLiteral("Report")});
    siLang_F_EntryGrid5->setDispatcher(lang::SiLangDispatcher::current());
}

TF_EntryGrid5::~TF_EntryGrid5()
{
    // An exception leaving a destructor would end the program, so a failure to close is swallowed.
    // From here this class's FormDestroy runs, even if a derived window has its own.
    try {
        FormDestroy();
    } catch (...) {
    }
    // The data source lets go of MainTable before the members are destroyed. Child grids live
    // longer, since QWidget deletes its children in its own destructor.
    DS_MainTable.setDataSet(nullptr);
}

void TF_EntryGrid5::FormDestroy()
{
    MainTable.close();
}

// The rights and the open query must both be there before Ativa_Desativa_Botoes, which tests
// NO_Insert, NO_Delete and the rows. processEvents lets pending events, such as painting, be
// handled before the main query is opened.
void TF_EntryGrid5::FormShow()
{
    Q_Criterio_Filtro2.open();
    QCoreApplication::processEvents();
    readUserRights(NO_Insert, NO_Update, NO_Delete);
    MainTable.open();
    Ativa_Desativa_Botoes();
}

// Has to be called again whenever rights or rows change. An open query without rows turns
// altering, deleting and printing off, while B_Novo depends on NO_Insert alone.
void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    B_Novo->setEnabled(!NO_Insert);
    const bool rows = MainTable.active() && !MainTable.isEmpty();
    // isVisibleTo also holds while the window itself is not on screen; a hidden button keeps the
    // state it had. NO_Update is not tested because a window based on TF_DetailGrid5 opens
    // read-only without that right.
    if (B_Altera->isVisibleTo(this))
        B_Altera->setEnabled(rows);
    if (B_Exclui->isVisibleTo(this))
        B_Exclui->setEnabled(rows && !NO_Delete);
    if (B_Print->isVisibleTo(this))
        B_Print->setEnabled(rows);
    // Done last, so the menu items take over the states just given to the buttons.
    PopupMenu1->item(QStringLiteral("Novo1"))->setEnabled(B_Novo->isEnabled());
    PopupMenu1->item(QStringLiteral("Altera1"))->setEnabled(B_Altera->isEnabled());
    PopupMenu1->item(QStringLiteral("Exclui1"))->setEnabled(B_Exclui->isEnabled());
    PopupMenu1->item(QStringLiteral("Imprime1"))->setEnabled(B_Print->isEnabled());
}

// Closes only the criteria query; the main query stays open until FormDestroy. The argument is
// unused, so closing is not refused here.
void TF_EntryGrid5::FormClose(bool&)
{
    Q_Criterio_Filtro2.close();
}

void TF_EntryGrid5::B_LocalizaClick()
{
    // Taking the focus away makes the focused control give its text to its field and run its exit.
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
}

void TF_EntryGrid5::B_SairClick()
{
    close();
}

void TF_EntryGrid5::B_FiltroClick()
{
    if (!criaFiltro)
        return;
    std::unique_ptr<FilterDialog> F_FiltroGlobal2 = criaFiltro(this);
    if (!F_FiltroGlobal2)
        return;
    // The dialog gets its own copy of the rows, so leaving it without OK keeps Q_Criterio_Filtro2
    // as it was.
    CopiaRegistros(Q_Criterio_Filtro2, F_FiltroGlobal2->Q_Criterio());
    // The user picks the columns by the titles the grid shows them under.
    // The grid named for printing, else the one that shows the main table.
    const ui::DataGrid* grade = Grid ? Grid : (cxGridTV ? cxGridTV : cxGridBandTV);
    for (const ui::DataGrid* g : findChildren<ui::DataGrid*>()) {
        // Once grade is set, a later grid does not replace it: the first child grid found on
        // DS_MainTable wins.
        if (!grade && g->dataSource() == &DS_MainTable)
            grade = g;
    }
    // Keys are in upper case: a field nome titled Nome is stored under NOME, and a lookup must use
    // that form. Columns without a title are left out, and a repeated field name keeps the last
    // title.
    QHash<QString, QString> legendas;
    if (grade) {
        for (const ui::GridColumn& c : grade->columns())
            if (!c.caption.isEmpty())
                legendas.insert(c.fieldName.toUpper(), c.caption);
    }
    F_FiltroGlobal2->setLegendas(legendas);
    F_FiltroGlobal2->Filtro(MainTable);
    if (F_FiltroGlobal2->OK())
        CopiaRegistros(F_FiltroGlobal2->Q_Criterio(), Q_Criterio_Filtro2);
}

// The first grid set wins, in the order Grid, cxGridTV, cxGridBandTV, and kind tells the report
// which of them it got. Unlike the filter, this does not search the child grids, so with none of
// the three set nothing is printed.
void TF_EntryGrid5::B_PrintClick()
{
    ui::DataGrid* source = nullptr;
    GridKind kind = GridKind::DBGrid;
    if (Grid) {
        source = Grid;
    } else if (cxGridTV) {
        source = cxGridTV;
        kind = GridKind::TableView;
    } else if (cxGridBandTV) {
        source = cxGridBandTV;
        kind = GridKind::BandedTableView;
    }
    if (!source || !criaListagem)
        return;
    std::unique_ptr<ListingReport> F_Listagem5 = criaListagem();
    if (!F_Listagem5)
        return;
    F_Listagem5->CriaRelatorio(source, kind);
    // With the Portuguese text and the window title EntryGrid5, the report is titled "Listagem
    // EntryGrid5".
    F_Listagem5->setTitle(siLang_F_EntryGrid5->text(QStringLiteral("IDS_0")) + QLatin1Char(' ') + windowTitle());
    F_Listagem5->preview();
}

void TF_EntryGrid5::Novo1Click()
{
    B_Novo->click();
}
void TF_EntryGrid5::Altera1Click()
{
    // Calls the handler directly, unlike Novo1Click, so a disabled button does not stop it. It is
    // the menu item's own state, set in Ativa_Desativa_Botoes, that keeps it from being chosen.
    B_AlteraClick();
}
void TF_EntryGrid5::Exclui1Click()
{
    B_ExcluiClick();
}
void TF_EntryGrid5::Filtro1Click()
{
    B_FiltroClick();
}
void TF_EntryGrid5::Imprime1Click()
{
    B_PrintClick();
}
void TF_EntryGrid5::Sair1Click()
{
    B_SairClick();
}

// Copies by position, not by name, up to the shorter field count: with 5 fields in source and 4 in
// target, the fifth is dropped, so both queries must list their fields in the same order. Target
// is reopened first, even when source is not active. The cursor of source ends past its last row.
void TF_EntryGrid5::CopiaRegistros(db::Query& source, db::Query& target)
{
    target.close();
    target.open();
    if (!source.active())
        return;
    source.first();
    while (!source.eof()) {
        target.append();
        for (int i = 0; i < target.fieldCount() && i < source.fieldCount(); ++i)
            target.field(i).setValue(source.field(i).value());
        source.next();
        target.post();
    }
}

// Returns a changed copy of the statement. Given the one line SELECT * FROM T, field NOME and
// checkWhere true, the result is that line, the WHERE marker, the ORDER BY marker and ORDER BY
// "NOME". Applied to that with DESC, it finds the order marker at index 2, keeps the two lines
// before it and ends with ORDER BY "NOME" DESC.
QStringList TF_EntryGrid5::ordenaInstrucao(const QStringList& sql, const QString& field, const QString& direction,
                                           bool checkWhere)
{
    QStringList s = sql;
    const bool hasWhere = lastLineContaining(s, whereMarker()) >= 0;
    const int orderAt = lastLineContaining(s, orderMarker());
    const bool orderFound = orderAt > 0;
    // Drops the marker and whatever follows it, so lines placed after the ordering do not survive
    // a sort.
    if (orderFound)
        s = s.mid(0, orderAt);
    // With checkWhere the marker is added only when the statement has none; without it, the marker
    // is added only when no earlier ordering was found.
    if (checkWhere ? !hasWhere : !orderFound)
        s << whereMarker();
    s << orderMarker();
    s << QStringLiteral("ORDER BY ") + quotedName(field)
            + (direction.isEmpty() ? QString() : QLatin1Char(' ') + direction);
    return s;
}

// Passes no direction, so clicking the same title again gives the same order instead of reversing
// it.
void TF_EntryGrid5::CliqueTitulo(ui::DataGrid* grid, int column)
{
    ui::WaitCursor cursor;
    if (!grid || !grid->dataSource() || !grid->dataSource()->dataSet())
        return;
    db::Query& q = *grid->dataSource()->dataSet();
    const QString field = grid->columns().value(column).fieldName;
    q.setSql(ordenaInstrucao(q.sql(), field, QString(), true));
    q.open();
}

// Sorts by the grid's focused column; the column passed in is unused. With no column focused
// nothing changes.
void TF_EntryGrid5::CliqueTituloCxGrid(ui::DataGrid* pGrid, int)
{
    ui::WaitCursor cursor;
    if (!pGrid || !pGrid->dataSource() || !pGrid->dataSource()->dataSet())
        return;
    const int focused = pGrid->focusedColumn();
    if (focused < 0)
        return;
    QHeaderView* header = pGrid->horizontalHeader();
    // Only a visible ascending indicator on this same column leads to DESC. With column 2 focused
    // and marked ascending the sort becomes DESC; marked descending, or with the mark on column 1,
    // it becomes ASC.
    const bool ascending = header->isSortIndicatorShown() && header->sortIndicatorSection() == focused
        && header->sortIndicatorOrder() == Qt::AscendingOrder;
    const QString direction = frame::IIf(ascending, QStringLiteral("DESC"), QStringLiteral("ASC")).toString();
    db::Query& q = *pGrid->dataSource()->dataSet();
    q.setSql(ordenaInstrucao(q.sql(), pGrid->columns().value(focused).fieldName, direction, true));
    q.open();
    // Set after the open, so if that throws, the header does not show an order that was not
    // loaded.
    header->setSortIndicatorShown(true);
    header->setSortIndicator(focused, ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Enter handling for the whole window exists only as long as the navigator object does. The early
// return keeps a repeated call with true from creating a second navigator.
void TF_EntryGrid5::setKeyPreview(bool on)
{
    if (on == keyPreview())
        return;
    if (on) {
        m_keyPreview = new ui::EnterKeyNavigator(this, ui::EnterKeyNavigator::MultiLine::MovesFocus);
    } else {
        delete m_keyPreview;
        m_keyPreview = nullptr;
    }
}

void TF_EntryGrid5::FormKeyPress(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        FormBase::FormKeyPress(event);
        return;
    }
    // Without key preview only a key sent to the window itself counts; a child's Enter ends here.
    QWidget* focus = focusWidget();
    if (focus && focus != this) {
        // Accepted without moving the focus, so the key does not travel on to a parent widget.
        event->accept();
        return;
    }
    if (auto* grid = qobject_cast<ui::DataGrid*>(focusWidget())) {
        grid->moveToNextColumn();
    } else {
        focusNextChild();
    }
    event->accept();
}

}   // namespace vorta::forms
