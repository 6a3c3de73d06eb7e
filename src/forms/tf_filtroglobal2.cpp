/*
 * Runs the modal criteria dialog of a list window and turns its rows into a new statement for the
 * list's main query. Filtro leads the way: it fills the column box, saves the query's parameter
 * values, shows the dialog, has FilterStatement build a statement from the rows, tries that on
 * QryTeste and only then gives it to the list's query. The rows live in m_criterio, which the
 * navigator and the row's boxes reach through DS_Criterio. Kept rows and titles have to be set
 * before Filtro is called, because it reads both; OK() turns true only once the list's query has
 * reopened.
 */
#include "tf_filtroglobal2.h"

#include "platform/db/field.h"
#include "platform/db/param.h"
#include "platform/ui/abort.h"
#include "platform/ui/dbcombobox.h"
#include "platform/ui/dbctrlgrid.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/modalresult.h"
#include "platform/ui/toolbarbutton.h"

#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyle>

namespace vorta::forms {

namespace {

const QString kErroCriterio = QStringLiteral("Erro no Critério de Seleção!");

// The parent owns the label, so nothing here deletes it.
QLabel* label(const QString& name, const QString& text, QWidget* parent, const QRect& geometry, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

}   // namespace

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget* parent)
    : FormBase(parent),
      QryTeste(QStringLiteral("Data_Base")),
      m_criterio(QStringLiteral("Data_Base"))
{
    setObjectName(QStringLiteral("F_FiltroGlobal2"));
    setWindowTitle(QStringLiteral("Filtro"));
    // Fixed single border with only the system menu.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(602, 309);

    QHBoxLayout* bar = buildToolbar(true);
    QWidget* barWidget = bar->parentWidget();
    B_OK = new ui::ToolbarButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                                 style()->standardIcon(QStyle::SP_DialogOkButton), barWidget);
    B_Cancela = new ui::ToolbarButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                                      style()->standardIcon(QStyle::SP_DialogCancelButton), barWidget);
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    bar->addStretch();
    ui::EventGuard::connect(B_OK, &QAbstractButton::clicked, this, [this] { B_OK1Click(); });
    ui::EventGuard::connect(B_Cancela, &QAbstractButton::clicked, this, [this] { B_Cancela1Click(); });

    FilterStatement::setUpCriteriaQuery(m_criterio, Upd_Criterio);
    m_criterio.afterInsert = [this](db::Query&) { Q_CriterioAfterInsert(); };
    DS_Criterio.setDataSet(&m_criterio);

    // Header: the title, the column labels over the boxes they name, and the navigator.
    QWidget* client = clientArea();
    auto* header = new QWidget(client);
    header->setObjectName(QStringLiteral("Panel_Header"));
    header->setGeometry(0, 0, 602, 46);
    Label_Criterio = label(QStringLiteral("Label_Criterio"), QStringLiteral("Critério de Seleção"), header,
                           QRect(8, 4, 200, 18), true);
    Label_Campo = label(QStringLiteral("Label_Campo"), QStringLiteral("Campo"), header, QRect(68, 28, 100, 16));
    Label_Operador = label(QStringLiteral("Label_Operador"), QStringLiteral("Operador"), header,
                           QRect(242, 28, 100, 16));
    Label_Valor = label(QStringLiteral("Label_Valor"), QStringLiteral("Valor"), header, QRect(356, 28, 100, 16));
    DBNavigator1 = new ui::DbNavigator(header);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setVisibleButtons(ui::DbNavigator::Insert | ui::DbNavigator::Delete);
    DBNavigator1->setConfirmDelete(false);
    DBNavigator1->setGeometry(540, 4, 50, 25);
    DBNavigator1->setDataSource(&DS_Criterio);

    // The rows: 8 at a time, each with connector, column, operator and the two values.
    DBCtrlGrid1 = new ui::DbCtrlGrid(client);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->setRowCount(8);
    DBCtrlGrid1->setGeometry(6, 46, 590, 218);
    // The boxes are created once, on the grid's panel, not once per row. They stand 4 pixels
    // apart: the connector box ends at 4 + 52 = 56 and the column box starts at 60.
    // ajustarCaixaCampo keeps these gaps when it widens the column box.
    QWidget* row = DBCtrlGrid1->panel();
    DBComboBox3 = new ui::DbComboBox(row);
    DBComboBox3->setObjectName(QStringLiteral("DBComboBox3"));
    DBComboBox3->setItems({QStringLiteral("E"), QStringLiteral("OU")});
    DBComboBox3->setGeometry(4, 3, 52, 22);
    DBComboBox1 = new ui::DbComboBox(row);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->setGeometry(60, 3, 172, 22);
    DBComboBox2 = new ui::DbComboBox(row);
    DBComboBox2->setObjectName(QStringLiteral("DBComboBox2"));
    DBComboBox2->setSorted(true);
    DBComboBox2->setItems(FilterStatement::operatorNames());
    DBComboBox2->setGeometry(236, 3, 112, 22);
    DBEdit1 = new ui::DbEdit(row);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(352, 3, 106, 22);
    DBEdit2 = new ui::DbEdit(row);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setGeometry(462, 3, 106, 22);
    DBComboBox3->dataLink().bind(&DS_Criterio, QStringLiteral("CONECTOR"));
    DBComboBox1->dataLink().bind(&DS_Criterio, QStringLiteral("CAMPO"));
    DBComboBox2->dataLink().bind(&DS_Criterio, QStringLiteral("OPERADOR"));
    DBEdit1->dataLink().bind(&DS_Criterio, QStringLiteral("VALOR1"));
    DBEdit2->dataLink().bind(&DS_Criterio, QStringLiteral("VALOR2"));
    DBCtrlGrid1->setDataSource(&DS_Criterio);
    // The edits are watched so that eventFilter can set their read-only state before they handle a
    // click themselves.
    DBEdit1->installEventFilter(this);
    DBEdit2->installEventFilter(this);
    connect(DBComboBox2, &ui::DbComboBox::changed, this,
            [this] { ui::EventGuard::run(this, [this] { DBComboBox2Change(); }); });

    // Opened last: inserting a row runs Q_CriterioAfterInsert, which reads DBComboBox1, so the
    // boxes must exist before rows can be added.
    m_criterio.open();
}

// Left to the widget base class, the child controls would be destroyed after this class's members,
// when DS_Criterio and m_criterio are already gone; hence the explicit deletes.
TF_FiltroGlobal2::~TF_FiltroGlobal2()
{
    // The controls go before the dataset they show.
    delete DBCtrlGrid1;
    delete DBNavigator1;
    // m_criterio is declared after DS_Criterio and so is destroyed before it; without this the
    // source would still point to a dead dataset.
    DS_Criterio.setDataSet(nullptr);
}

void TF_FiltroGlobal2::FormShow()
{
    // Subtracting the dialog's own centre gives its top left corner. On a free area of 1920 by
    // 1040 starting at 0, 0, a dialog of 602 by 309 goes to 959 - 300 = 659 and 519 - 154 = 365.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    DBCtrlGrid1->setFocus();
}

// Returns only after the user has closed the dialog. Cancelling, a bad date and a refused
// statement all leave before applyFilter, so MTable keeps its statement and OK() stays false.
void TF_FiltroGlobal2::Filtro(db::Query& MTable)
{
    // The columns by their titles in the list's grid; the criterion keeps the field's name.
    const QStringList campos = MTable.fieldNames();
    QStringList legendas;
    // Titles are looked up in upper case: a field "Nome" is sought as "NOME" and shows as "Nome"
    // when it has no title. Both lists must keep the same order, since an item pairs a title with
    // the field name at the same position.
    for (const QString& campo : campos)
        legendas << m_legendas.value(campo.toUpper(), campo);
    DBComboBox1->setItems(legendas, campos);
    ajustarCaixaCampo();
    // Q_CriterioAfterInsert gives this column to new rows; it is empty when the query has no
    // fields.
    CampoDefault = MTable.fieldCount() > 0 ? MTable.field(0).fieldName() : QString();
    // Copied now because the statement is replaced later, and giveValues then puts these values
    // back by parameter name.
    ParametersValues.clear();
    for (int i = 0; i < MTable.params().count(); ++i) {
        const db::Param& p = MTable.params()[i];
        ParametersValues.append({p.name(), p.dataType(), p.value()});
    }
    // The destructor empties the saved values on each way out, the early returns and the thrown
    // Abort included.
    struct Clear {
        QList<SavedParam>& saved;
        ~Clear() { saved.clear(); }
    } clearAtEnd{ParametersValues};

    if (!m_criterio.active())
        m_criterio.open();
    m_criterio.first();
    // Reset before the dialog opens, so that OK() reports this run and not an earlier one.
    m_ok = false;

    if (exec() != ui::mrOk)
        return;

    // What is typed in the current row but not written yet belongs to it.
    m_criterio.checkBrowseMode();
    const FilterStatement filter = FilterStatement::build(MTable.sql(), FilterStatement::fieldsOf(MTable), criterios());
    if (filter.outcome() == FilterStatement::Outcome::InvalidDate) {
        ui::DialogService::instance().error(QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"));
        // Abort also ends the caller's action, unlike the return below, after which the caller
        // goes on and finds OK() false.
        throw ui::Abort();
    }
    // The statement is tried only when it was built; the order of the two conditions matters.
    if (filter.outcome() != FilterStatement::Outcome::Built || !testa(filter)) {
        ui::DialogService::instance().error(kErroCriterio);
        return;
    }
    applyFilter(MTable, filter);
}

void TF_FiltroGlobal2::ajustarCaixaCampo()
{
    constexpr int larguraMinima = 172;
    int texto = 0;
    for (const QString& nome : DBComboBox1->items())
        texto = std::max(texto, DBComboBox1->fontMetrics().horizontalAdvance(nome));
    // The box's frame, arrow and margins around its text, as the style draws them.
    QStyleOptionComboBox opt;
    opt.initFrom(DBComboBox1);
    opt.editable = DBComboBox1->isEditable();
    const QSize caixa = DBComboBox1->style()->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                                               QSize(texto, DBComboBox1->height()), DBComboBox1);
    // The change is measured from the present width, so repeated calls don't add up. If the
    // longest name needs 230 pixels, the first call gives 230 - 172 = 58 and the dialog grows from
    // 602 to 660; a later list with short names gives -58 and brings it back.
    const int delta = std::max(larguraMinima, caixa.width() + 2) - DBComboBox1->width();
    if (delta == 0)
        return;
    DBComboBox1->resize(DBComboBox1->width() + delta, DBComboBox1->height());
    for (QWidget* w :
         std::initializer_list<QWidget*>{DBComboBox2, DBEdit1, DBEdit2, Label_Operador, Label_Valor, DBNavigator1})
        w->move(w->x() + delta, w->y());
    // The grid and the header must widen too, or they would cut off the controls just moved within
    // them.
    for (QWidget* w : std::initializer_list<QWidget*>{DBCtrlGrid1, findChild<QWidget*>(QStringLiteral("Panel_Header"))})
        w->resize(w->width() + delta, w->height());
    setFixedSize(width() + delta, height());
}

// Walks the dataset itself, so the user's current row is lost and the cursor ends on the first
// one. Pending input has to be written before the call, as Filtro does.
QList<FilterCriterion> TF_FiltroGlobal2::criterios()
{
    QList<FilterCriterion> rows;
    auto text = [this](const char* name) { return m_criterio.fieldByName(QString::fromLatin1(name)).asString(); };
    m_criterio.first();
    while (!m_criterio.eof()) {
        rows.append({text("CONECTOR"), text("CAMPO"), text("OPERADOR"), text("VALOR1"), text("VALOR2")});
        m_criterio.next();
    }
    m_criterio.first();
    return rows;
}

// Call it after setSql, when the query has the new statement's parameters. Saved parameters that
// the statement no longer has are skipped, and the filter's values are bound last, so they would
// win over a saved value of the same name.
void TF_FiltroGlobal2::giveValues(db::Query& query, const FilterStatement& filter) const
{
    for (const SavedParam& saved : ParametersValues) {
        if (db::Param* p = query.params().findParam(saved.name)) {
            p->setDataType(saved.type);
            p->setValue(saved.value);
        }
    }
    filter.bindTo(query);
}

// Any exception on opening counts as a refusal and goes no further. MTable is not touched here,
// and QryTeste is closed again whether the attempt worked or not.
bool TF_FiltroGlobal2::testa(const FilterStatement& filter)
{
    QryTeste.close();
    QryTeste.setSql(filter.testStatement());
    giveValues(QryTeste, filter);
    bool ok = true;
    try {
        QryTeste.open();
    } catch (...) {
        ok = false;
    }
    QryTeste.close();
    return ok;
}

void TF_FiltroGlobal2::applyFilter(db::Query& MTable, const FilterStatement& filter)
{
    MTable.setSql(filter.statement());
    giveValues(MTable, filter);
    // A failure here is not the criteria's: it goes to the window's exception handling.
    MTable.open();
    // Set after the open, so an exception there leaves OK() false.
    m_ok = true;
}

// A new row starts as "E", "IGUAL" and the list's first column; the column is left alone when the
// box already has an item selected.
void TF_FiltroGlobal2::Q_CriterioAfterInsert()
{
    m_criterio.fieldByName(QStringLiteral("CONECTOR")).setAsString(QStringLiteral("E"));
    m_criterio.fieldByName(QStringLiteral("OPERADOR")).setAsString(QStringLiteral("IGUAL"));
    if (DBComboBox1->currentIndex() < 0)
        m_criterio.fieldByName(QStringLiteral("CAMPO")).setAsString(CampoDefault);
}

// NULO compares with no value, so the first box is locked for it and open for the other operators.
void TF_FiltroGlobal2::DBEdit1Click()
{
    const bool nulo = DBComboBox2->currentText() == QLatin1String("NULO");
    DBEdit1->setReadOnly(nulo);
    DBEdit1->setCursor(nulo ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

// Only ENTRE takes a second value; for the rest the box is locked.
void TF_FiltroGlobal2::DBEdit2Click()
{
    const bool entre = DBComboBox2->currentText() == QLatin1String("ENTRE");
    DBEdit2->setReadOnly(!entre);
    DBEdit2->setCursor(entre ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

// Drops the values the new operator has no use for. A row with ENTRE, 10 and 20 keeps 10 when
// changed to IGUAL and loses both when changed to NULO.
void TF_FiltroGlobal2::DBComboBox2Change()
{
    const QString op = DBComboBox2->currentText();
    if (op == QLatin1String("ENTRE"))
        return;
    // Fields can be changed only while the row is being edited or inserted, so a row that is
    // merely shown is put into edit first.
    if (m_criterio.state() != db::DataSetState::Edit && m_criterio.state() != db::DataSetState::Insert)
        m_criterio.edit();
    // The boxes are emptied, also of what is typed there and not written yet.
    if (op == QLatin1String("NULO")) {
        m_criterio.fieldByName(QStringLiteral("VALOR1")).clear();
        DBEdit1->dataLink().reset();
    }
    m_criterio.fieldByName(QStringLiteral("VALOR2")).clear();
    DBEdit2->dataLink().reset();
}

// Only closes the dialog; exec in Filtro then returns and the statement is built there.
void TF_FiltroGlobal2::B_OK1Click()
{
    done(ui::mrOk);
}

void TF_FiltroGlobal2::B_Cancela1Click()
{
    done(ui::mrCancel);
}

// The handlers run first and the event then goes on to the base, so the edit receives it with its
// read-only state already set. DBEdit2 is also checked on focus, which covers reaching it with the
// keyboard.
bool TF_FiltroGlobal2::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (watched == DBEdit1 && (t == QEvent::MouseButtonPress))
        ui::EventGuard::run(this, [this] { DBEdit1Click(); });
    else if (watched == DBEdit2
             && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick || t == QEvent::FocusIn))
        ui::EventGuard::run(this, [this] { DBEdit2Click(); });
    return FormBase::eventFilter(watched, event);
}

}   // namespace vorta::forms
