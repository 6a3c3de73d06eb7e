#pragma once
// The lookup dialogs: modal pick lists over a statement that give back one column of the row the
// user confirms, or Null when the user cancels. Module start-up creates one of each generation.
//
// TF_PesquisaGlobal5 and TF_PesquisaGlobal2 wrap the caller's statement between the WHERE and
// ORDER BY markers; a search puts one condition after the WHERE marker (the typed word always as a
// bound parameter) and a title click one ORDER BY after its marker:
//
//     const QVariant code = F_PesquisaGlobal5->Open(
//         QStringLiteral("SELECT CODIGO_MATERIAL \"Código\", NOME \"Descrição\" FROM VORTA_MAT.MATERIAL"),
//         1, 2, 3, pgWordSearch, QString());
//     if (!code.isNull()) ...
//
// TF_PesquisaGlobal runs the caller's own statement, which filters on the parameter :WordSearch:
//
//     F_PesquisaGlobal->Query.setSqlText("SELECT ... WHERE UPPER(NOME) LIKE :WordSearch");
//     F_PesquisaGlobal->ResultField = 1;
//     F_PesquisaGlobal->WordSearch = true;
//     const QVariant code = F_PesquisaGlobal->Open();
//
// Tests answer a lookup without a modal loop by replacing showModal (it gives the modal result).

#include "formbase.h"

#include "platform/db/datasource.h"
#include "platform/db/query.h"

#include <QPointer>
#include <QVariant>
#include <QVector>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vorta::ui {
class DataGrid;
class PopupMenu;
class ToolbarButton;
}   // namespace vorta::ui

namespace vorta::forms {

enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

/// What every lookup window has: the grid over its query, OK and Cancel, the search panel with its
/// word box, the two shortcut menus, and the modal showing that tests can replace.
class VORTA_FORMS_EXPORT TF_PesquisaGlobalBase : public FormBase {
    Q_OBJECT
public:
    ~TF_PesquisaGlobalBase() override;

    db::Query Query;
    db::DataSource DataSource1;
    ui::DataGrid* DBGrid1 = nullptr;
    ui::ToolbarButton* B_OK = nullptr;
    ui::ToolbarButton* B_Cancela = nullptr;
    QWidget* Panel1 = nullptr;
    QLineEdit* Word_Search = nullptr;
    ui::PopupMenu* PopupMenu1 = nullptr;
    ui::PopupMenu* PopupMenu2 = nullptr;
    int ResultField = 1;
    bool WordSearch = false;
    /// 1 while the search panel is active (set by Open).
    int Tag = 0;

    /// Shows the window modally and gives the modal result (mrOk when the user confirmed).
    std::function<int(TF_PesquisaGlobalBase&)> showModal;

    void B_OKClick();
    void B_CancelaClick();
    /// The search: B_Localiza's handler in TF_PesquisaGlobal5, B_Pesquisa's in the others.
    virtual void Pesquisa() = 0;
    /// The search button (B_Localiza or B_Pesquisa).
    QAbstractButton* botaoPesquisa() const { return m_botaoPesquisa; }

protected:
    struct Janela {
        QString nome;
        int largura;
        int altura;
        bool centrada;
        bool menuNaJanela;   ///< PopupMenu1 belongs to the window (and its grid), else to the grid only
        bool menu2NoPainel;   ///< PopupMenu2 belongs to the search panel, else to the word box
        bool botaoNaBarra;   ///< the search button is B_Localiza in the toolbar, else B_Pesquisa in the panel
        QString legendaPesquisar1;
        QString itemPesquisar2;   ///< name of PopupMenu2's search item
    };
    TF_PesquisaGlobalBase(const Janela& janela, QWidget* parent);

    /// The value of column ResultField (1-based) of the current row.
    QVariant valorResultado();
    /// Enter in the word box or panel: search, then the grid gets the focus.
    void Localizar1Click();

    QWidget* m_linhaPainel = nullptr;   ///< the panel's first row of controls
    QAbstractButton* m_botaoPesquisa = nullptr;
};

/// Result of Predicado: the comparison text (its word stands for the parameter PALAVRA_PESQUISA)
/// and the value bound to that parameter.
struct Comparacao {
    QString texto;
    QString valor;
};

/// The two generations that search a chosen column of a wrapped statement. What differs between
/// them is data (Geracao); the statement rewriting is shared.
class VORTA_FORMS_EXPORT TF_PesquisaPorColuna : public TF_PesquisaGlobalBase {
    Q_OBJECT
public:
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;

    /// The name of the bound parameter that holds the typed word.
    static QString parametroPalavra() { return QStringLiteral("PALAVRA_PESQUISA"); }
    /// The comparison for an operator name and a typed word (trimmed): a LIKE pattern for
    /// "Contendo", "Iniciado" and "Finalizado", else the operator itself; the word is always bound.
    static Comparacao Predicado(const QString& operador, const QString& valor);
    /// The statement layout: SELECT * FROM ( / the statement / ) / WHERE marker / ORDER BY marker,
    /// plus the ordering by orderField when there is one.
    static QStringList montaInstrucao(const QString& sql, const QString& orderField);
    /// Replaces what lies between the WHERE and the ORDER BY markers by one condition line.
    static QStringList trocaCondicao(const QStringList& sql, const QString& condicao);

    void Pesquisa() override;
    void DBGrid1TitleClick(int column);

protected:
    struct Geracao {
        Janela janela;
        QStringList operadores;
        bool ocultaRowId;   ///< ROWID is neither listed as a search column nor shown
        bool escolhaUnica;   ///< a search that finds one row confirms it
        bool botaoSegueTexto;   ///< the search button is enabled only while a word is typed
        bool focoNoGridSemPainel;   ///< without the panel the grid gets the focus when shown
    };
    TF_PesquisaPorColuna(const Geracao& geracao, QWidget* parent);

    QVariant abre(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);
    void FormShow() override;

private:
    void ocultaRowId();

    Geracao m_geracao;
    QStringList m_colunas;   ///< the query's fields when opened: the only names a condition may use
};

class VORTA_FORMS_EXPORT TF_PesquisaGlobal5 : public TF_PesquisaPorColuna {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);

    ui::ToolbarButton* B_Localiza = nullptr;

    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);
    void B_LocalizaClick() { Pesquisa(); }

    /// The module-wide instance, for code outside the plug-in's own file (set at load, cleared at exit).
    static TF_PesquisaGlobal5* moduleInstance();
    static void setModuleInstance(TF_PesquisaGlobal5* instance);
};

class VORTA_FORMS_EXPORT TF_PesquisaGlobal2 : public TF_PesquisaPorColuna {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);

    QAbstractButton* B_Pesquisa = nullptr;

    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);
    void B_PesquisaClick() { Pesquisa(); }
};

/// The oldest generation: the caller's statement filters on :WordSearch, set from the typed word
/// and the search mode; title clicks re-sort it, toggling the direction.
class VORTA_FORMS_EXPORT TF_PesquisaGlobal : public TF_PesquisaGlobalBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QAbstractButton* B_Pesquisa = nullptr;

    QVariant Open();
    /// Column index (1-based) of the row confirmed by the last successful Open; Null when none.
    QVariant GetResults(int index) const;

    void Pesquisa() override;
    void B_PesquisaClick() { Pesquisa(); }

protected:
    void FormShow() override;

private:
    void defineParametro(const QString& palavra);

    QVector<QVariant> Results;
};

/// The title sort of a grid over a query: re-sorts by the clicked column, ascending on the first
/// click and toggling on the next ones; a failed reopen says "Erro no filtro!" and puts the old
/// statement back.
VORTA_FORMS_EXPORT void OrdenaGridPorColuna(ui::DataGrid* grid, int column);
/// The statement text (lines joined, ending in a line break) re-sorted by a column.
VORTA_FORMS_EXPORT QString ordenaTextoPorColuna(const QString& texto, const QString& campo);

}   // namespace vorta::forms
