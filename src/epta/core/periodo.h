#pragma once
// A period of fuelling dates as the integration's windows and the epta tool ask for it: whole days from
// `de` to `ate`, both included, of one company.

#include "eptacoreexport.h"

#include <QDate>
#include <QString>

namespace vorta::epta {

struct Periodo {
    QDate de;
    QDate ate;
};

/// The last `dias` days up to `hoje`, both included (7: from six days before until today).
VORTA_EPTA_CORE_EXPORT Periodo ultimosDias(const QDate& hoje, int dias);

/// What is wrong with a company and period, in words for the user: a missing or upside-down period, a
/// company that is not registered; empty when the question can be answered.
VORTA_EPTA_CORE_EXPORT QString conferirPeriodo(double codigoEmpresa, const QDate& de, const QDate& ate);

}   // namespace vorta::epta
