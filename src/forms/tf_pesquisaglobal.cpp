/*
 * Shows modal pick lists over an SQL statement and returns one column of the confirmed row, or a
 * null QVariant on cancel. The base class builds the window, grid and menus, and the subclasses
 * supply the search. In the two marker-based dialogs Open goes through abre, which wraps and opens
 * the statement, shows the window and reads the result; meanwhile Pesquisa and title clicks
 * rewrite and reopen the same Query. The oldest dialog runs the caller's own statement and binds a
 * search parameter, so Query must be set before Open. The result is read before the query closes.
 */
#include "tf_pesquisaglobal.h"

#include "statementmarkers.h"
#include "tf_entrygrid5.h"

#include "platform/db/field.h"
#include "platform/ui/abort.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/modalresult.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"
#include "platform/ui/waitcursor.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

namespace vorta::forms {

namespace {

// A guarded pointer that owns nothing. Qt resets it to null when the window is destroyed, so
// moduleInstance cannot hand out a dangling address.
QPointer<TF_PesquisaGlobal5> g_pesquisaGlobal5;

/// Closes the query when the lookup ends, also when it fails.
struct FechaAoSair {
    db::Query& query;
    ~FechaAoSair() { query.close(); }
};

// Qt makes radio buttons with the same parent exclude one another, so the ones built on Panel1 act
// as one group without a QButtonGroup.
QRadioButton* radio(const QString& name, const QString& caption, QWidget* parent, const QString& hint = {})
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    r->setToolTip(hint);
    return r;
}

}   // namespace

// --- the common window ---------------------------------------------------------------------------

TF_PesquisaGlobalBase::TF_PesquisaGlobalBase(const Janela& janela, QWidget* parent)
    : FormBase(parent),
      Query(QStringLiteral("Data_Base"))
{
    setObjectName(janela.nome);
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(janela.largura, janela.altura);
    if (janela.centrada) {
        // primaryScreen can be null, and then the window is not moved. The centers are subtracted
        // because move sets the top left corner: a 426 by 336 window has its center at (212, 167),
        // so on a screen centered at (960, 540) it goes to (748, 373).
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // The default runs the real modal loop. The lookups call this member and not exec directly, so
    // a replacement decides the modal result they see.
    showModal = [](TF_PesquisaGlobalBase& w) { return w.exec(); };

    QHBoxLayout* bar = buildToolbar(true);
    QWidget* barWidget = bar->parentWidget();
    auto icon = [this](QStyle::StandardPixmap p) { return style()->standardIcon(p); };
    B_OK = new ui::ToolbarButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                                 icon(QStyle::SP_DialogOkButton), barWidget);
    B_Cancela = new ui::ToolbarButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                                      icon(QStyle::SP_DialogCancelButton), barWidget);
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);

    auto* client = new QVBoxLayout(clientArea());
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    // Panel1 gets no layout here. Each subclass constructor sets one and places Word_Search and
    // its own controls in it.
    Panel1 = new QWidget(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    client->addWidget(Panel1);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    if (janela.botaoNaBarra) {
        auto* localiza = new ui::ToolbarButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                               QStringLiteral("Localiza um registro"),
                                               icon(QStyle::SP_FileDialogContentsView), barWidget);
        bar->addWidget(localiza);
        m_botaoPesquisa = localiza;
    } else {
        auto* pesquisa = new QPushButton(QStringLiteral("&Pesquisar"), Panel1);
        pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
        // Push buttons in a Qt dialog are auto-default unless told otherwise, and Enter would then
        // press this one, although the menus below already give Enter a meaning.
        pesquisa->setAutoDefault(false);
        m_botaoPesquisa = pesquisa;
    }
    bar->addStretch();

    DataSource1.setDataSet(&Query);
    DBGrid1 = new ui::DataGrid(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setDataSource(&DataSource1);
    client->addWidget(DBGrid1, 1);

    // Pesquisa can leave by throwing ui::Abort, and Qt does not support exceptions that escape a
    // slot into its event loop. Keep handlers that reach it on EventGuard, not on a plain connect.
    ui::EventGuard::connect(B_OK, &QAbstractButton::clicked, this, [this] { B_OKClick(); });
    ui::EventGuard::connect(B_Cancela, &QAbstractButton::clicked, this, [this] { B_CancelaClick(); });
    ui::EventGuard::connect(m_botaoPesquisa, &QAbstractButton::clicked, this, [this] { Pesquisa(); });
    ui::EventGuard::connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OKClick(); });

    PopupMenu1 = new ui::PopupMenu(QStringLiteral("PopupMenu1"),
                                   janela.menuNaJanela ? static_cast<QWidget*>(this) : DBGrid1);
    // Return is bound twice: here it confirms the row, in PopupMenu2 it starts a search. The
    // widget each menu is attached to tells the two apart.
    PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("&OK"), QKeySequence(Qt::Key_Return),
                        [this] { B_OKClick(); });
    PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("&Cancela"), QKeySequence(Qt::Key_Escape),
                        [this] { B_CancelaClick(); });
    PopupMenu1->addItem(QStringLiteral("Pesquisar1"), janela.legendaPesquisar1, QKeySequence(Qt::Key_F3),
                        [this] { Pesquisa(); });
    PopupMenu2 = new ui::PopupMenu(QStringLiteral("PopupMenu2"),
                                   janela.menu2NoPainel ? Panel1 : static_cast<QWidget*>(Word_Search));
    PopupMenu2->addItem(janela.itemPesquisar2, janela.legendaPesquisar1, QKeySequence(Qt::Key_Return),
                        [this] { Localizar1Click(); });
}

TF_PesquisaGlobalBase::~TF_PesquisaGlobalBase()
{
    // DataSource1 and Query are members and die before the base class deletes the child widgets,
    // so the grid would be left pointing at a dead source. Cut the links from the outside in: grid
    // from source, then source from query.
    DBGrid1->setDataSource(nullptr);
    DataSource1.setDataSet(nullptr);
}

void TF_PesquisaGlobalBase::B_OKClick()
{
    done(ui::mrOk);
}

void TF_PesquisaGlobalBase::B_CancelaClick()
{
    done(ui::mrCancel);
}

void TF_PesquisaGlobalBase::Localizar1Click()
{
    // The search's silent abort (several rows found) skips the move to the grid.
    Pesquisa();
    // Also reached after a search without rows, because both implementations of Pesquisa return
    // normally then.
    DBGrid1->setFocus();
}

QVariant TF_PesquisaGlobalBase::valorResultado()
{
    // ResultField counts from 1 and field() from 0, so ResultField 1 reads field 0. The query must
    // still be open and on the chosen row.
    return Query.field(ResultField - 1).value();
}

// --- the column search of the two newer generations -------------------------------------------------

TF_PesquisaPorColuna::TF_PesquisaPorColuna(const Geracao& geracao, QWidget* parent)
    : TF_PesquisaGlobalBase(geracao.janela, parent),
      m_geracao(geracao)
{
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(140);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The order of this list matters to callers, who pass DefaultOperator as a position in it: 3
    // selects "Contendo" in TF_PesquisaGlobal5 but "Finalizado" in TF_PesquisaGlobal2.
    ComboBox2->addItems(geracao.operadores);
    RadioMaiuscula = radio(QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"), Panel1);
    RadioMinuscula = radio(QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"), Panel1);
    RadioIdentico = radio(QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"), Panel1);
    // Pesquisa tests only the first two radios; RadioIdentico is the remaining case, in which
    // neither the column nor the word is changed.
    RadioMaiuscula->setChecked(true);

    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(6, 6, 6, 4);
    panel->setSpacing(4);
    auto* campos = new QHBoxLayout;
    campos->addWidget(ComboBox1);
    campos->addWidget(ComboBox2);
    campos->addWidget(Word_Search, 1);
    if (!geracao.janela.botaoNaBarra)
        campos->addWidget(m_botaoPesquisa);
    panel->addLayout(campos);
    auto* caixa = new QHBoxLayout;
    caixa->addWidget(RadioMaiuscula);
    caixa->addWidget(RadioMinuscula);
    caixa->addWidget(RadioIdentico);
    caixa->addStretch();
    panel->addLayout(caixa);

    if (geracao.botaoSegueTexto) {
        // The word box starts empty and textChanged reports only later changes, so the first state
        // has to be set by hand.
        m_botaoPesquisa->setEnabled(false);
        connect(Word_Search, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_botaoPesquisa->setEnabled(!text.isEmpty()); });
    }
    // Enter in the word box; the menus' Enter comes first, so this is reached only without them.
    ui::EventGuard::connect(Word_Search, &QLineEdit::returnPressed, this, [this] { Pesquisa(); });
    ui::EventGuard::connect(DBGrid1, &ui::DataGrid::titleClicked, this,
                            [this](int column) { DBGrid1TitleClick(column); });
    // Searches and title clicks open the query again, so hiding the column once in abre would not
    // be enough; the hook repeats it after an open.
    if (geracao.ocultaRowId)
        Query.afterOpen = [this](db::Query&) { ocultaRowId(); };
}

// The word is trimmed before the wildcards go on. " abc " with "Contendo" gives the text "LIKE
// :PALAVRA_PESQUISA" and the value "%abc%"; with "=" it gives "= :PALAVRA_PESQUISA" and "abc".
Comparacao TF_PesquisaPorColuna::Predicado(const QString& operador, const QString& valor)
{
    const QString palavra = valor.trimmed();
    const QString parametro = QLatin1Char(':') + parametroPalavra();
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE ") + parametro, QLatin1Char('%') + palavra + QLatin1Char('%')};
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE ") + parametro, palavra + QLatin1Char('%')};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE ") + parametro, QLatin1Char('%') + palavra};
    // Any other operator is copied into the SQL as it stands, so operador must come from the fixed
    // list in ComboBox2 and not from free text.
    return {operador + QLatin1Char(' ') + parametro, palavra};
}

QStringList TF_PesquisaPorColuna::montaInstrucao(const QString& sql, const QString& orderField)
{
    // Both markers are written even while there is no condition or ordering, because later
    // rewrites find their place by them. The outer SELECT lets a condition name the output
    // columns, aliases included, without parsing the inner statement.
    QStringList s{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), whereMarker(), orderMarker()};
    if (!orderField.isEmpty())
        s << QStringLiteral("ORDER BY ") + quotedName(orderField.trimmed());
    return s;
}

QStringList TF_PesquisaPorColuna::trocaCondicao(const QStringList& sql, const QString& condicao)
{
    QStringList s = sql;
    // The last match counts, because the wrapped statement stands earlier in the text and may
    // contain markers of its own.
    int where = lastLineContaining(s, whereMarker());
    const int order = lastLineContaining(s, orderMarker());
    // Without a WHERE marker the condition goes just before the ORDER BY marker, or to the end if
    // that is missing too, as SQL wants WHERE ahead of ORDER BY.
    if (where < 0)
        where = order >= 0 ? order : int(s.size());
    else if (order > where)
        s.remove(where, order - where);   // the marker and the earlier condition
    s.insert(where, whereMarker());
    s.insert(where + 1, condicao);
    return s;
}

// Common body of both column-search Open methods. One window serves many lookups, so each style
// branch sets the button, panel, menu item, column list and Tag anew; otherwise state from the
// previous lookup would remain.
QVariant TF_PesquisaPorColuna::abre(const QString& SQL, int resultField, int DefaultField, int DefaultOperator,
                                    pgStyle Style, const QString& OrderField)
{
    ResultField = resultField;
    // Declared before the first open, so that an exception from the statement or the modal loop
    // also closes the query. On a normal return the result has been read before this destructor
    // runs.
    FechaAoSair fecha{Query};
    Query.close();
    Query.setSql(montaInstrucao(SQL, OrderField));
    Query.open();
    QAction* pesquisar1 = PopupMenu1->item(QStringLiteral("Pesquisar1"));
    if (Style == pgWordSearch) {
        m_botaoPesquisa->setVisible(true);
        Panel1->setVisible(true);
        pesquisar1->setEnabled(true);
        m_colunas = Query.fieldNames();
        ComboBox1->clear();
        ComboBox1->addItems(m_colunas);
        // DefaultField counts from 1 over the full column list, ROWID included, so it must be
        // applied before ROWID is removed. With ROWID, CODIGO, NOME and DefaultField 3, index 2
        // selects NOME, and the combo box keeps NOME current when item 0 goes. A position out of
        // range selects nothing, and Pesquisa then aborts.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        if (m_geracao.ocultaRowId) {
            for (int i = int(m_colunas.size()) - 1; i >= 0; --i)
                if (m_colunas[i].compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0) {
                    ComboBox1->removeItem(i);
                    m_colunas.removeAt(i);
                    break;
                }
        }
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        Tag = 1;
    } else {
        m_botaoPesquisa->setVisible(false);
        Panel1->setVisible(false);
        pesquisar1->setEnabled(false);
        // With this list empty Pesquisa ends in ui::Abort, whatever ComboBox1 still holds from an
        // earlier lookup.
        m_colunas.clear();
        Tag = 0;
    }
    if (showModal(*this) != ui::mrOk)
        return QVariant();
    return valorResultado();
}

void TF_PesquisaPorColuna::FormShow()
{
    // isVisibleTo asks whether the box shows once the window does, so the test does not depend on
    // the window being visible already. abre leaves the last word in the box; selecting it lets
    // typing replace it.
    if (Tag == 1 && Word_Search->isVisibleTo(this) && Word_Search->isEnabled()) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else if (m_geracao.focoNoGridSemPainel) {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaPorColuna::Pesquisa()
{
    ui::WaitCursor cursor;
    const QString coluna = ComboBox1->currentText();
    // Only a column of the query itself goes into the condition; the typed word is a parameter.
    if (!m_colunas.contains(coluna))
        throw ui::Abort();
    QString palavra = Word_Search->text();
    // Case is folded on both sides, the column by the database and the word here; folding only one
    // would miss rows. For column NOME, "Contendo", upper case and the word "paraf", the condition
    // is WHERE Upper(NOME) LIKE :PALAVRA_PESQUISA, with NOME quoted, and the bound value is
    // %PARAF%.
    QString expressao = quotedName(coluna);
    if (RadioMaiuscula->isChecked()) {
        expressao = QStringLiteral("Upper(") + expressao + QLatin1Char(')');
        palavra = palavra.toUpper();
    } else if (RadioMinuscula->isChecked()) {
        expressao = QStringLiteral("Lower(") + expressao + QLatin1Char(')');
        palavra = palavra.toLower();
    }
    const Comparacao comparacao = Predicado(ComboBox2->currentText(), palavra);
    Query.setSql(
        trocaCondicao(Query.sql(), QStringLiteral("WHERE ") + expressao + QLatin1Char(' ') + comparacao.texto));
    // Has to follow setSql: before the first search the statement does not contain this parameter
    // at all.
    Query.paramByName(parametroPalavra()).setAsString(comparacao.valor);
    Query.open();
    // Without escolhaUnica, or when nothing was found, the search ends here and the window stays
    // open for another try.
    if (!m_geracao.escolhaUnica || Query.isEmpty())
        return;
    Query.first();
    int linhas = 0;
    // Counts no further than the second row, so a large result is not walked through. From two
    // rows on, the cursor returns to the first one and ui::Abort keeps Localizar1Click from moving
    // the focus to the grid.
    while (!Query.eof()) {
        if (++linhas == 2) {
            Query.first();
            throw ui::Abort();
        }
        Query.next();
    }
    // Exactly one row was found. It is confirmed as if OK had been pressed, and abre then takes
    // its value from the current row.
    B_OKClick();
}

void TF_PesquisaPorColuna::DBGrid1TitleClick(int column)
{
    ui::WaitCursor cursor;
    // value() yields an empty column for an index out of range, so such a click stops at the next
    // test.
    const QString campo = DBGrid1->columns().value(column).fieldName;
    if (campo.isEmpty())
        return;
    // Replaces only what follows the ORDER BY marker; the parameter of the search keeps its value.
    Query.setSql(TF_EntryGrid5::ordenaInstrucao(Query.sql(), campo, QString(), true));
    Query.open();
}

void TF_PesquisaPorColuna::ocultaRowId()
{
    // The field position is also used as the grid's column index, so the grid must show the
    // columns in the order of the query's fields.
    for (int i = 0; i < Query.fieldCount(); ++i)
        if (Query.field(i).fieldName().toUpper() == QLatin1String("ROWID")) {
            Query.field(i).setVisible(false);
            DBGrid1->setColumnHidden(i, true);
        }
}

// --- the generations ---------------------------------------------------------------------------------

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : TF_PesquisaPorColuna(
        {.janela = {.nome = QStringLiteral("F_PesquisaGlobal5"),
                    .largura = 540,
                    .altura = 438,
                    .centrada = false,
                    .menuNaJanela = true,
                    .menu2NoPainel = false,
                    .botaoNaBarra = true,
                    .legendaPesquisar1 = QStringLiteral("&Localizar"),
                    .itemPesquisar2 = QStringLiteral("Localizar1")},
         .operadores = {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                        QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                        QStringLiteral(">="), QStringLiteral("<>")},
         .ocultaRowId = true,
         .escolhaUnica = true,
         .botaoSegueTexto = true,
         .focoNoGridSemPainel = true},
        parent)
{
    // The cast is valid only because botaoNaBarra is true above, which makes the base class create
    // a ToolbarButton. With false it would create a QPushButton.
    B_Localiza = static_cast<ui::ToolbarButton*>(m_botaoPesquisa);
}

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int campoResultado, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField)
{
    return abre(SQL, campoResultado, DefaultField, DefaultOperator, Style, OrderField);
}

TF_PesquisaGlobal5* TF_PesquisaGlobal5::moduleInstance()
{
    return g_pesquisaGlobal5.data();
}

// Takes no ownership. Passing null withdraws the instance.
void TF_PesquisaGlobal5::setModuleInstance(TF_PesquisaGlobal5* instance)
{
    g_pesquisaGlobal5 = instance;
}

// Differs from TF_PesquisaGlobal5 in data alone: ROWID stays listed and shown, a single match is
// not confirmed by itself, and the button works with an empty word too. An empty word with
// "Contendo" binds %%, which matches any value that is not null.
TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : TF_PesquisaPorColuna(
        {.janela = {.nome = QStringLiteral("F_PesquisaGlobal2"),
                    .largura = 705,
                    .altura = 440,
                    .centrada = true,
                    .menuNaJanela = true,
                    .menu2NoPainel = true,
                    .botaoNaBarra = false,
                    .legendaPesquisar1 = QStringLiteral("&Pesquisar"),
                    .itemPesquisar2 = QStringLiteral("Localizar1")},
         .operadores = {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                        QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                        QStringLiteral(">="), QStringLiteral("<>")},
         .ocultaRowId = false,
         .escolhaUnica = false,
         .botaoSegueTexto = false,
         .focoNoGridSemPainel = false},
        parent)
{
    B_Pesquisa = m_botaoPesquisa;
}

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int campoResultado, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    // The empty order field leaves the outer statement without ORDER BY until a title is clicked.
    return abre(SQL, campoResultado, DefaultField, DefaultOperator, Style, QString());
}

// --- the oldest generation ---------------------------------------------------------------------------

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent)
    : TF_PesquisaGlobalBase({.nome = QStringLiteral("F_PesquisaGlobal"),
                             .largura = 426,
                             .altura = 336,
                             .centrada = true,
                             .menuNaJanela = false,
                             .menu2NoPainel = true,
                             .botaoNaBarra = false,
                             .legendaPesquisar1 = QStringLiteral("&Pesquisar"),
                             .itemPesquisar2 = QStringLiteral("Pesquisar2")},
                            parent)
{
    // Must be set before the layout below, which places the button through this pointer.
    B_Pesquisa = m_botaoPesquisa;
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = radio(QStringLiteral("RadioButton1"), QStringLiteral("Conteúdo"), Panel1,
                         QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton2 = radio(QStringLiteral("RadioButton2"), QStringLiteral("Iniciado por"), Panel1,
                         QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = radio(QStringLiteral("RadioButton3"), QStringLiteral("Finalizado por"), Panel1,
                         QStringLiteral("Considera o final do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);

    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(6, 6, 6, 4);
    panel->setSpacing(4);
    auto* modos = new QHBoxLayout;
    modos->addWidget(Label1);
    modos->addWidget(RadioButton1);
    modos->addWidget(RadioButton2);
    modos->addWidget(RadioButton3);
    modos->addStretch();
    panel->addLayout(modos);
    auto* palavra = new QHBoxLayout;
    palavra->addWidget(Word_Search, 1);
    palavra->addWidget(B_Pesquisa);
    panel->addLayout(palavra);

    ui::EventGuard::connect(DBGrid1, &ui::DataGrid::titleClicked, this,
                            [this](int column) { OrdenaGridPorColuna(DBGrid1, column); });
}

// The statement must contain :WordSearch. For PARAF the three modes bind %PARAF%, PARAF% and
// %PARAF. An empty word becomes %% or %, so a LIKE on it lets through every value that is not
// null.
void TF_PesquisaGlobal::defineParametro(const QString& palavra)
{
    QString valor = palavra;
    if (RadioButton1->isChecked())
        valor = QLatin1Char('%') + palavra + QLatin1Char('%');
    else if (RadioButton2->isChecked())
        valor = palavra + QLatin1Char('%');
    else if (RadioButton3->isChecked())
        valor = QLatin1Char('%') + palavra;
    Query.paramByName(QStringLiteral("WordSearch")).setAsString(valor);
}

void TF_PesquisaGlobal::Pesquisa()
{
    // The word is always put in upper case, so the caller's statement has to compare with an
    // upper-case expression such as UPPER(NOME).
    defineParametro(Word_Search->text().toUpper().trimmed());
    Query.close();
    Query.open();
}

void TF_PesquisaGlobal::FormShow()
{
    PopupMenu1->item(QStringLiteral("Pesquisar1"))->setEnabled(WordSearch);
    Word_Search->clear();
    if (WordSearch) {
        Panel1->setVisible(true);
        Word_Search->setFocus();
        // Binds the empty word before the open below, so the list starts unfiltered and not with
        // the previous word. Without WordSearch the parameter is left alone, as the statement need
        // not have one.
        defineParametro(QString());
    } else {
        Panel1->setVisible(false);
    }
    Query.close();
    // This dialog opens its query here, when it is shown, and not in Open. A showModal replacement
    // that does not show the window must open the query itself before it returns mrOk.
    Query.open();
}

QVariant TF_PesquisaGlobal::Open()
{
    FechaAoSair fecha{Query};
    if (showModal(*this) != ui::mrOk)
        return QVariant();
    const QVariant resultado = valorResultado();
    // Copies the whole row while the query is still open, so GetResults works after the close. A
    // cancelled lookup returns earlier and leaves the previous row in Results.
    Results.resize(Query.fieldCount());
    for (int i = 0; i < Query.fieldCount(); ++i)
        Results[i] = Query.field(i).value();
    return resultado;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    // Index 1 reads element 0. value() gives a null QVariant for 0, for an index past the end and
    // before the first confirmed row.
    return Results.value(index - 1);
}

// --- the title sort of the oldest generation ---------------------------------------------------------

QString ordenaTextoPorColuna(const QString& texto, const QString& campo)
{
    // A simple SELECT whose first "where" and "order by" are its own clauses, in that order.
    const int where = int(texto.indexOf(QLatin1String("where"), 0, Qt::CaseInsensitive));
    const int order = int(texto.indexOf(QLatin1String("order by"), 0, Qt::CaseInsensitive));
    const int fim = texto.endsWith(QLatin1Char('\n')) ? int(texto.size()) - 1 : int(texto.size());
    // Keeps what precedes the first clause. An existing ORDER BY is dropped, since the new one
    // replaces it.
    QString cabeca = texto;
    if (where >= 0)
        cabeca = texto.left(where);
    else if (order >= 0)
        cabeca = texto.left(order);
    QString condicao;
    if (where >= 0) {
        // The 6 skips the five letters of "where" and the blank or line break after them. In
        // "SELECT A FROM T WHERE A = 1" the keyword is at 16, so the condition starts at 22 and
        // reads "A = 1".
        const int inicio = where + 6;
        condicao = texto.mid(inicio, (order >= 0 ? order : fim) - inicio);
    }
    QString novo = cabeca;
    if (!condicao.trimmed().isEmpty())
        novo += QStringLiteral(" where ") + condicao.trimmed();
    const QString coluna = quotedName(campo);
    const QString ascendente = QStringLiteral(" ASC /* ORDER ASC */");
    // The direction is remembered in the statement text itself. The first click on a column writes
    // the ASC form, the second finds exactly that text and writes DESC, the third no longer finds
    // it and writes ASC again. Changing the spacing or the comment in one of these strings but not
    // the other breaks the toggle.
    const QString direcao = texto.contains(QStringLiteral(" order by ") + coluna + ascendente)
        ? QStringLiteral(" DESC /* ORDER DESC */")
        : ascendente;
    return novo + QStringLiteral(" order by ") + coluna + direcao;
}

void OrdenaGridPorColuna(ui::DataGrid* grid, int column)
{
    ui::WaitCursor cursor;
    db::Query* query = grid && grid->dataSource() ? grid->dataSource()->dataSet() : nullptr;
    if (!query)
        return;
    const QString campo = grid->columns().value(column).fieldName;
    if (campo.isEmpty())
        return;
    const QString antigo = query->sql().join(QLatin1Char('\n')) + QLatin1Char('\n');
    // The parameters are copied before the text changes and put back by name afterwards, so the
    // sorted statement still filters by the word last searched. A name that the new statement
    // lacks is skipped.
    std::vector<db::Param> salvos;
    for (int i = 0; i < query->params().count(); ++i)
        salvos.push_back(query->params()[i]);
    query->setSqlText(ordenaTextoPorColuna(antigo, campo));
    for (const db::Param& salvo : salvos)
        if (db::Param* p = query->params().findParam(salvo.name())) {
            p->setDataType(salvo.dataType());
            p->setValue(salvo.value());
        }
    try {
        query->close();
        query->open();
    } catch (...) {
        ui::DialogService::instance().error(QStringLiteral("Erro no filtro!"));
        query->setSqlText(antigo);
        query->close();
        query->open();
        throw ui::Abort();
    }
}

}   // namespace vorta::forms
