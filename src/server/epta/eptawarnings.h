#pragma once
// VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.CALCULAR_ALERTAS(id): the warnings of an import's lines, worked
// out again and stored in VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR (one row per line and kind) in the
// caller's unit of work. Warnings are what a fleet manager looks at in a fuel file; unlike the
// validation messages they do not make a line invalid.
//
// A warning is stored as its kind and figures, written as it is found; its text is made when it is
// read, by the view VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA (MENSAGEM_ALERTA; src/server/engine/
// warningstore.h), the one place every reader takes it from. Kinds (TIPO_ALERTA) and what each keeps
// (VALOR_1 ..; "origin": ORIGEM_IMPORTACAO, ORIGEM_LINHA and ORIGEM_DATA of the reading compared with):
//   OUTRA_IMPORTACAO      the same fuelling is in another import that is not cancelled
//                         DETALHE: the other imports, their situations and lines (three, "e mais N")
//   REPETIDO_ARQUIVO      the same fuelling is on more than one line of this import
//                         1 how many other lines; DETALHE: their numbers
//   QUANTIDADE            quantity missing, zero or negative                    1 quantity (none: missing)
//   VALOR_UNITARIO        unit price missing, zero or negative                  1 unit price (none: missing)
//   VALOR_TOTAL           total differs from quantity x unit price by more than a cent per litre
//                         1 total, 2 quantity, 3 unit price, 4 quantity x unit price
//   HODOMETRO_REGRESSIVO  odometer below the vehicle's last reading             1 reading, 2 last; origin
//   HODOMETRO_SALTO       odometer beyond the last reading by more than LIMITE_HODOMETRO_KM
//                         1 reading, 2 advance, 3 last, 4 limit; origin
//   HORIMETRO_REGRESSIVO  hour meter below the vehicle's last reading           as HODOMETRO_REGRESSIVO
//   HORIMETRO_SALTO       hour meter beyond the last reading by more than LIMITE_HORIMETRO_HORAS
//                         as HODOMETRO_SALTO
//   ENCERRANTE            the pump's totaliser does not go on from the pump's previous fuelling by the
//                         quantity, within TOLERANCIA_ENCERRANTE_LITROS
//                         1 totaliser, 2 previous, 3 quantity, 4 previous + quantity, 5 difference; origin
//   INTERVALO             the vehicle fuelled again within INTERVALO_MINIMO_MINUTOS
//                         1 seconds since the previous fuelling, 2 limit; origin
//   CONSUMO               the vehicle's consumption since its last reading (km/l; litres an hour for a
//                         line with an hour meter) below CONSUMO_FATOR_MINIMO or above CONSUMO_FATOR_MAXIMO
//                         times the median of its last CONSUMO_PERIODOS periods (at least 3; fewer: the
//                         median of those there are). A period is a reading after an earlier one with
//                         its own litres (the full-tank rule); a line without the reading is not checked.
//                         1 this period's figure, 2 the median, 3 periods; DETALHE the unit; origin
//   CAPACIDADE            more litres than the plate's tank capacity (PARAMETRO_PLACA_EPTA.
//                         CAPACIDADE_TANQUE_LITROS; empty: not checked) plus TOLERANCIA_CAPACIDADE_PERCENTUAL
//                         1 quantity, 2 capacity, 3 tolerance
//   PRODUTO               a product none of the vehicle's last PRODUTO_ABASTECIMENTOS fuellings had (at
//                         least 3 of them)                     1 fuellings looked at; DETALHE the product
//   PRECO                 a unit price further than TOLERANCIA_PRECO_PERCENTUAL from the median price of the
//                         same product at the same station (company, branch, station) in the 7 days before
//                         it: processed fuellings and this import's earlier ones (at least 3)
//                         1 price, 2 median, 3 tolerance, 4 prices
//
// A vehicle's history before its first fuelling here is its processed fuellings (up to its last hundred).
// The last reading of a vehicle (or pump) is its previous fuelling in this import in date and time
// order; before its first one, its latest processed fuelling (of the company, earlier than that first
// one). A reading of zero or none is no reading. A limit left empty turns its check off. Repeated
// lines of one fuelling after its first are left out of the vehicle and pump sequences.
//
// Limits are compared exactly: dates and times in whole seconds, amounts and readings as decimals, so a
// difference of exactly a limit is not warned. A text names a line as a person finds it, by its import
// and its number in the file ("importação 12, linha 3"): the number is stored, as found when the
// warning was worked out.

#include <QString>
#include <QVariant>

#include <optional>

namespace vorta::db {
class Connection;
}

namespace vorta::server {

class EptaWarnings {
public:
    struct Limits {
        std::optional<double> odometerJump;   ///< km
        std::optional<double> hourMeterJump;   ///< hours
        std::optional<double> totaliserTolerance;   ///< litres
        std::optional<double> minimumInterval;   ///< minutes
        std::optional<double> consumptionPeriods;   ///< how many of a vehicle's last periods give its median
        std::optional<double> consumptionLow;   ///< times the median
        std::optional<double> consumptionHigh;   ///< times the median
        std::optional<double> capacityTolerance;   ///< percent of the tank's capacity
        std::optional<double> productFuellings;   ///< how many of a vehicle's last fuellings
        std::optional<double> priceTolerance;   ///< percent of the station's median price
    };

    explicit EptaWarnings(db::Connection& conn);

    /// Replaces the import's warnings; gives how many of its lines have any.
    int compute(const QVariant& importId);
    /// The limits kept in VORTA_FRO.PARAMETRO_EPTA (a negative one counts as empty).
    Limits limits();

    static void registerPackage(db::Connection& conn);

private:
    struct Run;
    void readLines(Run& run);
    void warnLines(Run& run);
    void warnRepeated(Run& run);
    void warnElsewhere(Run& run);
    void warnVehicles(Run& run);
    void warnPumps(Run& run);
    void warnPrices(Run& run);

    db::Connection& m_conn;
};

}   // namespace vorta::server
