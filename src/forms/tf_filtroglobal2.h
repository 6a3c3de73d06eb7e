#pragma once
// The filter dialog of the list windows ("Filtro"): the user lists criteria rows (column, operator,
// value, joined by E/OU) and Filtro rewrites the list's main query so that they become its WHERE
// clause (see FilterStatement), tries the new statement first and applies it only when it runs.
// A list window creates one per filter action, copies its kept criteria into Q_Criterio, calls
// Filtro with its main query and keeps the rows back when OK() is true.

#include "filterstatement.h"
#include "formbase.h"
#include "tf_entrygrid5.h"

#include "platform/db/datasource.h"
#include "platform/db/query.h"
#include "platform/db/updatesql.h"

class QLabel;

namespace vorta::ui {
class DbComboBox;
class DbCtrlGrid;
class DbEdit;
class DbNavigator;
class ToolbarButton;
}   // namespace vorta::ui

namespace vorta::forms {

class VORTA_FORMS_EXPORT TF_FiltroGlobal2 : public FormBase, public FilterDialog {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal2(QWidget* parent = nullptr);
    ~TF_FiltroGlobal2() override;

    // --- components (the criteria query itself is Q_Criterio()) ---------------------------------------
    db::DataSource DS_Criterio;
    db::UpdateSql Upd_Criterio;
    db::Query QryTeste;
    ui::ToolbarButton* B_OK = nullptr;
    ui::ToolbarButton* B_Cancela = nullptr;
    QLabel* Label_Criterio = nullptr;
    QLabel* Label_Campo = nullptr;
    QLabel* Label_Operador = nullptr;
    QLabel* Label_Valor = nullptr;
    ui::DbNavigator* DBNavigator1 = nullptr;
    ui::DbCtrlGrid* DBCtrlGrid1 = nullptr;
    ui::DbComboBox* DBComboBox3 = nullptr;   ///< CONECTOR
    ui::DbComboBox* DBComboBox1 = nullptr;   ///< CAMPO
    ui::DbComboBox* DBComboBox2 = nullptr;   ///< OPERADOR
    ui::DbEdit* DBEdit1 = nullptr;   ///< VALOR1
    ui::DbEdit* DBEdit2 = nullptr;   ///< VALOR2

    // --- what the list window uses ----------------------------------------------------------------
    /// The criteria rows: an in-memory table (cached updates whose statements are comments).
    db::Query& Q_Criterio() override { return m_criterio; }
    /// Lets the user edit the criteria and, when confirmed, rewrites and reopens MTable with them.
    /// A statement that does not run shows "Erro no Critério de Seleção!" and leaves MTable as it
    /// was; a text that is not a date shows the date message and ends the action silently.
    void Filtro(db::Query& MTable) override;
    void setLegendas(const QHash<QString, QString>& legendaDoCampo) override { m_legendas = legendaDoCampo; }
    bool OK() const override { return m_ok; }

    // --- handlers -----------------------------------------------------------------------------------
    void Q_CriterioAfterInsert();
    void DBEdit1Click();
    void DBEdit2Click();
    void DBComboBox2Change();
    void B_OK1Click();
    void B_Cancela1Click();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The column box as wide as the longest column name of the list (never narrower than its 172
    /// pixels); the boxes right of it move over and the window widens by as much.
    void ajustarCaixaCampo();
    /// The criteria rows, in order.
    QList<FilterCriterion> criterios();
    void applyFilter(db::Query& MTable, const FilterStatement& filter);
    /// Gives a query the list's own parameter values saved at the start and the filter's values.
    void giveValues(db::Query& query, const FilterStatement& filter) const;
    /// Tries the statement on QryTeste; false when the database refuses it.
    bool testa(const FilterStatement& filter);

    db::Query m_criterio;
    bool m_ok = false;
    QHash<QString, QString> m_legendas;   ///< field name (upper case) → the grid's title
    QString CampoDefault;
    /// The list query's own parameters when Filtro started: name, type, value.
    struct SavedParam {
        QString name;
        db::ParamType type;
        QVariant value;
    };
    QList<SavedParam> ParametersValues;
};

}   // namespace vorta::forms
