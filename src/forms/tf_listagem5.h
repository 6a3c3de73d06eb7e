#pragma once
// The listing of a list window: whatever a grid shows as a columnar report, one report column per grid
// column with the grid's caption and width, fed by the grid's dataset. Columns that do not fit turn
// the page to landscape once; those that fit neither way are left out.
//
//     TF_Listagem5 listagem;
//     listagem.CriaRelatorio(grid, GridKind::DBGrid);
//     listagem.setTitle("Listagem Clientes");
//     listagem.preview();

#include "tf_entrygrid5.h"
#include "tf_relatorio_default5.h"

namespace vorta::forms {

class VORTA_FORMS_EXPORT TF_Listagem5 : public TF_Relatorio_Default5, public ListingReport {
public:
    TF_Listagem5();

    report::Band* ColumnHeaderBand1 = nullptr;
    report::Band* DetailBand1 = nullptr;

    /// Builds the columns from a grid; call once per instance (a second call adds a second set).
    void CriaRelatorio(ui::DataGrid* grid, GridKind kind) override;
    void setTitle(const QString& title) override;
    void preview() override;

    /// The caption labels and data texts of the report's columns, in order.
    QList<report::Label*> captions() const;
    QList<report::DataText*> dataTexts() const;

private:
    void AdicionaColuna(ui::DataGrid* grid, int column, GridKind kind);
};

}   // namespace vorta::forms
