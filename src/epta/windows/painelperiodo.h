#pragma once
// The period boxes of the integration's windows: "Período [data inicial] a [data final]", the boxes
// named edtDataInicial and edtDataFinal, as the console, "Consumo por Veículo" and "Alertas do
// Período" show them.

#include "eptaexport.h"

#include <QDate>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace vorta::forms {
class TF_EntryGrid5;
}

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

/// The top of a window of figures over a period ("Consumo por Veículo", "Alertas do Período"): the
/// list base's add, alter, delete and filter buttons hidden, and in the client area a layout whose first
/// row holds the period boxes (more controls go after them in `linha`).
struct TopoPeriodo {
    QVBoxLayout* layout = nullptr;
    QHBoxLayout* linha = nullptr;
    CaixasPeriodo caixas;
};
VORTA_EPTA_EXPORT TopoPeriodo montarTopoPeriodo(forms::TF_EntryGrid5& janela, QWidget* client, const QDate& de,
                                                const QDate& ate);

}   // namespace vorta::epta
