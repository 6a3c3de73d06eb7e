#pragma once
// The columns of the integration's grids: the lines of an import (the detail window) and the list of
// imports (the console). The windows show them and the export writes them, so a spreadsheet holds
// the same columns, captions and pictures as the grid it comes from.

#include "eptacoreexport.h"

#include "platform/ui/gridcolumn.h"

#include <QList>
#include <QStringList>

namespace vorta::epta {

/// A grid's bands and its columns (GridColumn::band indexes the bands).
struct GradeEPTA {
    QStringList bandas;
    QList<ui::GridColumn> colunas;
};

/// The lines of an import, over sql::importacaoItem(): file fields, vehicle, requisition, the
/// messages ("Mensagem", MENSAGEM_ERRO) and the warnings ("Alertas", ALERTAS).
VORTA_EPTA_CORE_EXPORT GradeEPTA gradeItens();
/// The line's number in its file ("Linha", LINHA: 1 for the import's first line), where a person finds the
/// line a message names; the detail window shows it first (a whole load of sql::importacaoItem() gives it).
VORTA_EPTA_CORE_EXPORT ui::GridColumn colunaLinha();
/// The list of imports, over sql::importacoes(), with the lines imported, processed and with warnings.
VORTA_EPTA_CORE_EXPORT GradeEPTA gradeImportacoes();
/// The warnings of a period, over sql::alertasAbastecimentos(): the fuelling's date, the warning's kind
/// and text (a plain column: a double-click on a row opens its import, not a memo popup), the vehicle, attendant, driver and station, and the import the line belongs to.
VORTA_EPTA_CORE_EXPORT QList<ui::GridColumn> colunasAlertas();

}   // namespace vorta::epta
