#pragma once
// The period boxes of the integration's windows: "Período [data inicial] a [data final]", the boxes
// named edtDataInicial and edtDataFinal, as the console, "Consumo por Veículo" and "Alertas do
// Período" show them.

#include "eptaexport.h"

#include <QDate>

class QBoxLayout;
class QWidget;

namespace vorta::ui {
class DbDateEdit;
}

namespace vorta::epta {

struct CaixasPeriodo {
    ui::DbDateEdit* de = nullptr;
    ui::DbDateEdit* ate = nullptr;
};

/// Adds the label and the two boxes, children of parent, at the end of layout; the boxes show de and
/// ate when they are valid dates.
VORTA_EPTA_EXPORT CaixasPeriodo montarPeriodo(QWidget* parent, QBoxLayout* layout, const QDate& de = {},
                                              const QDate& ate = {});

}   // namespace vorta::epta
