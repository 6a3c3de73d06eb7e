#pragma once
// The integration console the host opens: the imports of a company and period, listed on the list
// base with its toolbar.

#include "eptaexport.h"

#include "forms/tf_entrygrid5.h"

namespace vorta::ui {
class DataGrid;
}

namespace vorta::epta {

class VORTA_EPTA_EXPORT TF_IntegracaoEPTA : public forms::TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TF_IntegracaoEPTA(QWidget* parent = nullptr);
    ~TF_IntegracaoEPTA() override;

    ui::DataGrid* cxGridImportacoes = nullptr;

    /// The list of imports: header outer-joined to its lines, grouped, newest first.
    static QStringList listStatement();

protected:
    void FormShow() override;
};

} // namespace vorta::epta
