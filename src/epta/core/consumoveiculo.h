#pragma once
// Fuel consumption per vehicle of a company over a period, from its PROCESSED fuellings only: the
// lines that carry a requisition (NUMERO_REQUISICAO not null and not 0) of imports in situation 'R'
// of that company, whose fuelling date (DATA_ABASTECIMENTO) falls within the period of whole days.
// A vehicle is its plate as the file gives it (IDENTIFICACAO_VEICULO).
//
// The km/l follows the full-tank rule fleet managers use: every fuelling fills the tank, so the fuel
// put in at a fuelling is what the vehicle burnt since the one before. Over the period,
//   distance  = last odometer reading - first odometer reading (in order of fuelling date)
//   km/l      = distance / litres of the fuellings with a reading AFTER the first one
//   cost/km   = cost of those same fuellings / distance
// The first fuelling's fuel was burnt after the period's distance, so it is left out of both.
// Litres, cost and the number of fuellings count every processed fuelling. A fuelling without an
// odometer reading (HODOMETRO null or 0) is counted apart (semHodometro) and left out of the
// distance, the km/l and the cost per km. With fewer than two readings, or a last reading not above
// the first, there is no km/l (nor cost per km).
//
// Over time (the line chart): each fuelling with a reading after the plate's first in the period
// gives (reading - previous reading) / its litres.
//
// Statements in the Oracle dialect through the data layer, values bound (integracaosql.h).

#include "eptacoreexport.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vorta::db {
class Query;
}

namespace vorta::epta {

/// One vehicle's figures over the period.
struct ConsumoVeiculo {
    QString placa;
    double litros = 0;   ///< every fuelling
    std::optional<double> distancia;   ///< km from the first to the last reading; none without a reading
    std::optional<double> kmPorLitro;   ///< full-tank rule; none with fewer than two readings
    double custo = 0;   ///< VALOR_TOTAL_ABASTECIMENTO of every fuelling
    std::optional<double> custoPorKm;   ///< cost of the fuellings in the km/l over the distance
    int abastecimentos = 0;   ///< every fuelling, with or without a reading
    int semHodometro = 0;   ///< fuellings without a reading (null or 0)
    std::optional<double> litrosMedia;   ///< the litres the km/l divides by; none without a km/l
    std::optional<double> custoMedia;   ///< the cost the cost per km divides; none without a km/l
};

/// The fleet's totals over the period: litres, cost, fuellings and those without a reading added up;
/// the distance of every vehicle that has one; km/l and cost per km of the vehicles that have a km/l,
/// as one vehicle would (their distances over their litres and cost), none when no vehicle has one.
struct TotalConsumo {
    int veiculos = 0;
    double litros = 0;
    double distancia = 0;
    std::optional<double> kmPorLitro;
    double custo = 0;
    std::optional<double> custoPorKm;
    int abastecimentos = 0;
    int semHodometro = 0;
};

/// One point of a vehicle's km/l over time: a fuelling with a reading after the first one.
struct PontoConsumo {
    QDateTime data;
    double hodometro = 0;
    double litros = 0;
    double distancia = 0;   ///< from the reading before
    std::optional<double> kmPorLitro;   ///< none when the reading did not advance or no litres
    double idItem = 0;   ///< the line of the fuelling (ID_IMPORTACAO_DADOS_EPTA_ITEM)
};

/// A warning of a fuelling of one vehicle.
struct AlertaAbastecimento {
    double idItem = 0;
    QDateTime data;
    QString mensagem;
};

/// What is wrong with the question, for the user: a company that is not registered, a missing or
/// upside-down period; empty when it can be answered.
VORTA_EPTA_CORE_EXPORT QString conferirConsumo(double codigoEmpresa, const QDate& de, const QDate& ate);

/// Gives a data set the per-vehicle statement, binds the company and period and opens it (ordered by
/// plate; the title sorts of a window rewrite its ORDER BY part).
VORTA_EPTA_CORE_EXPORT void abrirConsumoPorVeiculo(db::Query& consumo, double codigoEmpresa, const QDate& de,
                                                   const QDate& ate);
/// The current row of that data set.
VORTA_EPTA_CORE_EXPORT ConsumoVeiculo lerConsumoVeiculo(db::Query& consumo);

/// The totals of the rows of a data set opened by abrirConsumoPorVeiculo (every row, wherever it stands).
VORTA_EPTA_CORE_EXPORT TotalConsumo totalConsumo(db::Query& consumo);
/// The same totals of a list of vehicles.
VORTA_EPTA_CORE_EXPORT TotalConsumo totalConsumo(const QList<ConsumoVeiculo>& veiculos);

/// Every vehicle's figures, by plate.
VORTA_EPTA_CORE_EXPORT QList<ConsumoVeiculo> consumoPorVeiculo(double codigoEmpresa, const QDate& de, const QDate& ate);
/// One vehicle's km/l at each fuelling after its first reading in the period, in date order.
VORTA_EPTA_CORE_EXPORT QList<PontoConsumo> consumoAoLongoDoTempo(double codigoEmpresa, const QDate& de,
                                                                 const QDate& ate, const QString& placa);
/// One vehicle's warnings of a kind (TIPO_ALERTA, "CONSUMO" for its consumption) on its fuellings in the
/// period, in date order; there may be none.
VORTA_EPTA_CORE_EXPORT QList<AlertaAbastecimento>
alertasDoVeiculo(double codigoEmpresa, const QDate& de, const QDate& ate, const QString& placa, const QString& tipo);

}   // namespace vorta::epta
