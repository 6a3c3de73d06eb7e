#pragma once
// The work of the console's "Parâmetros" tab, without the tab: the parameter row (movement type and
// EPTA folder) with its edit/save cycle, the product mapping and the plate parameters, the checks of
// every value typed into them, the checks before a plate is stored and the plate deletion. The data
// sets belong to the console; this class gives them their statements and behaviour and works on
// them. The tab (TabParametrosEPTA) shows what it decides; tests drive it directly.
//
//     ParametrosEPTA::prepararDataSets(dados);
//     ParametrosEPTA parametros(dados);
//     parametros.pesquisar = [](const QString& sql, int resultado, int campo, int operador) { ... };
//     parametros.aoMudarEstado = [this] { mostrarEstado(); };

#include "eptacoreexport.h"

#include <QPalette>
#include <QString>
#include <QVariant>

#include <functional>

#include <span>

namespace vorta::db {
class Query;
class UpdateSql;
}   // namespace vorta::db

namespace vorta::ui {
struct CellValidation;
}

namespace vorta::epta {

/// The console's three data sets of the tab with their update objects.
struct DadosParametros {
    db::Query& parametros;   ///< qryParametros
    db::UpdateSql& updParametros;
    db::Query& deParaProdutos;   ///< qryDeParaProdutos
    db::UpdateSql& updDeParaProdutos;
    db::Query& parametroPlaca;   ///< qryParametroPlaca
    db::UpdateSql& updParametroPlaca;
};

/// What the parameter area shows (habilitarEdicaoParametros) and which plate buttons work.
struct EstadoParametros {
    bool edicao = false;   ///< edtTipoMovimentacaoREQ and edtCaminhoArquivo editable, btnTipoMovimentacaoREQ enabled
    QPalette::ColorRole corEdicao =
        QPalette::Button;   ///< background of both edits: Base (window) or Button (button face)
    QString legendaGravar;   ///< caption of btnGravarConfiguracao: "&Gravar" or "&Editar"
    bool placas = false;   ///< btnAlterarPlaca and btnExcluirPlaca enabled
    /// The login may change the parameters, the product mapping and the plates (on a server, its
    /// parameters right); otherwise the area, the grids and their buttons are read only.
    bool alteravel = true;
};

class VORTA_EPTA_CORE_EXPORT ParametrosEPTA {
public:
    /// The lookup dialog: a statement whose first column is the code, the 1-based result column, the
    /// column and operator preselected. Null when the user cancelled.
    using Pesquisa =
        std::function<QVariant(const QString& sql, int resultField, int defaultField, int defaultOperator)>;

    static const QString legendaGravar;   ///< "&Gravar"
    static const QString legendaEditar;   ///< "&Editar"
    /// The edit mask of a plate: three letters or digits, a blank kept with the value, a digit, a
    /// letter or digit, two digits; upper case; the mask's blank character is a blank.
    static const QString mascaraPlaca;
    /// Refuses a plate that does not fill the mask ("%1": what was typed).
    static const QString placaIncompleta;

    /// Gives the three data sets their statements and update objects, with cached updates.
    static void prepararDataSets(DadosParametros dados);

    /// Takes over the data sets' events (insert keys, apply after post, the checks before a plate is
    /// stored, the state of the parameter area); gives them back when destroyed, unless told that
    /// the data sets went first (dataSetsDestruidos).
    explicit ParametrosEPTA(DadosParametros dados);
    ~ParametrosEPTA();
    ParametrosEPTA(const ParametrosEPTA&) = delete;
    ParametrosEPTA& operator=(const ParametrosEPTA&) = delete;

    /// Every lookup goes through here; without one, nothing is chosen.
    Pesquisa pesquisar;
    /// Told whenever estado() changed.
    std::function<void()> aoMudarEstado;
    const EstadoParametros& estado() const { return m_estado; }

    /// The data sets no longer exist (their owner is being destroyed): nothing touches them again.
    void dataSetsDestruidos() { m_dataSetsVivos = false; }

    /// Closes and opens the three data sets, discarding unsaved changes (the console's search), and
    /// reads again whether the login may change them.
    void abrir();

    // --- the parameter area ------------------------------------------------------------------------
    void habilitarEdicaoParametros(bool edicao);
    /// "&Editar" puts the parameter row into editing (a new row when there is none); "&Gravar" stores
    /// a pending plate row, then the parameter row.
    void btnGravarConfiguracaoClick();
    /// The lookup of the movement type; true when a code was chosen (and checked as on leaving the edit).
    bool btnTipoMovimentacaoREQClick();
    /// Checks the typed movement type and shows its description; false (after a warning) when it does
    /// not exist, so that the edit takes the focus back. The code stays.
    bool edtTipoMovimentacaoREQExit();

    // --- the product mapping -------------------------------------------------------------------------
    /// "Para" "Código": the lookup, then the row is stored.
    void deParaMaterialParaButtonClick();
    /// "Para" "Código" typed: a material that can be chosen; the row is stored.
    void deParaMaterialParaValidate(ui::CellValidation& v);

    // --- the plates ------------------------------------------------------------------------------------
    void placaValidate(ui::CellValidation& v);
    void placaParaValidate(ui::CellValidation& v);
    void materialButtonClick();
    void materialValidate(ui::CellValidation& v);
    void contaContabilButtonClick();
    void contaContabilValidate(ui::CellValidation& v);
    void objetoCustoButtonClick();
    void objetoCustoValidate(ui::CellValidation& v);

    void btnIncluirPlacaClick();
    void btnAlterarPlacaClick();
    /// Asks, then stores a pending plate edit (with its checks) and deletes the current plate.
    void btnExcluirPlacaClick();
    /// The checks before a plate row is stored (a negative tank capacity is refused): an error box,
    /// then a silent abort.
    void qryParametroPlacaBeforePost();
    /// The check before the parameter row is stored: a limit of the warnings is empty (that check
    /// off) or not negative; otherwise an error box, then a silent abort.
    void qryParametrosBeforePost();

    /// A limit of the warnings: its column of the parameter row, its caption in the "Alertas" group and
    /// the value a new parameter row starts with (the database's default for the column).
    struct LimiteAlerta {
        const char* campo;
        const char* nome;
        double padrao;
    };
    /// Every limit, in the order the group shows them.
    static std::span<const LimiteAlerta> limitesAlerta();

private:
    void parametroInserido();
    void placaInserida();
    void placaEmEdicao();
    void atualizarPlacas();
    void aplicar(db::Query& q);
    void avisar();
    QVariant pesquisa(const QString& sql);
    void validarPlaca(ui::CellValidation& v, bool para);
    /// The material lookup into a row's code and name fields; false when nothing was chosen.
    /// A lookup whose choice runs through a plate column's check, as if typed.
    void escolherEValidar(const QString& pesquisaSql, const char* nomeCampo,
                          void (ParametrosEPTA::*validar)(ui::CellValidation&));
    bool escolherMaterial(db::Query& q, const char* codigo, const char* nome, const QString& pesquisaSql,
                          const QString& condicao);

    DadosParametros m_dados;
    EstadoParametros m_estado;
    bool m_dataSetsVivos = true;
};

}   // namespace vorta::epta
