#include "eptawarnings.h"

#include "server/engine/decimal.h"

#include "eptaprocessing.h"
#include "fuellingidentity.h"
#include "linenumbers.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/sqlerror.h"
#include "platform/db/unitofwork.h"
#include "server/engine/values.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

namespace vorta::server {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

enum Column {
    C_ID,
    C_PLACA,
    C_HODOMETRO,
    C_HORIMETRO,
    C_IDENTIFICADOR,
    C_EMPRESA,
    C_FILIAL,
    C_POSTO,
    C_BOMBA,
    C_DATA,
    C_QUANTIDADE,
    C_UNITARIO,
    C_TOTAL,
    C_CUPOM,
    C_ENCERRANTE,
    C_PRODUTO,
};
const char* const kColumns =
    "ID_IMPORTACAO_DADOS_EPTA_ITEM, IDENTIFICACAO_VEICULO, HODOMETRO, HORIMETRO, IDENTIFICADOR_CUSTOMIZADO, "
    "CODIGO_EMPRESA, CODIGO_FILIAL, NUMERO_POSTO, NUMERO_BOMBA, DATA_ABASTECIMENTO, QUANTIDADE, VALOR_UNITARIO, "
    "VALOR_TOTAL_ABASTECIMENTO, NUMERO_CUPOM, ENCERRANTE_BOMBA, IDENTIFICADOR_PRODUTO";

/// What the checks need of a line; a value that is missing is NaN.
struct Line {
    qint64 id = 0;
    int vehicle = -1;   ///< index of its plate, -1 without one
    int pump = -1;   ///< index of its pump, -1 when the pump is not told
    int station = -1;   ///< index of its station (company, branch, station), -1 when not told
    int product = -1;   ///< index of its product code, -1 without one
    bool repeated = false;   ///< a later line (by key) of a fuelling already on an earlier one
    qint64 when = 0;   ///< the date in whole seconds (meaningless without a date)
    double date = kNone, odometer = kNone, hourMeter = kNone, quantity = kNone, unitPrice = kNone, total = kNone,
           totaliser = kNone;
};

/// A previous reading: its value, when, and where it comes from (a line of this import or a
/// processed fuelling of another).
struct Reading {
    double value = kNone;
    double date = kNone;
    qint64 when = 0;   ///< the date in whole seconds
    qint64 line = 0;
    qint64 import = 0;   ///< 0: this import
    bool known() const { return !std::isnan(value); }
};

/// A date (a day count) in whole seconds: times are compared so, never as fractions of a day.
qint64 seconds(double days)
{
    return std::llround(days * 86400.0);
}

// Meter readings and their limits to the ten-thousandth, litres to the thousandth, as the checks
// compare them: exactly, so a reading off by exactly a limit is not warned.
constexpr int kMeterScale = 4;
constexpr int kLitreScale = 3;

double number(const QVariant& v)
{
    const auto n = values::number(v);
    return n ? *n : kNone;
}

/// A reading of zero or less is no reading.
double reading(const QVariant& v)
{
    const double n = number(v);
    return n > 0 ? n : kNone;
}

/// The median of some figures (the mean of the two in the middle of an even count), at scale.
Decimal median(std::vector<Decimal> figures, int scale)
{
    const size_t half = figures.size() / 2;
    std::nth_element(figures.begin(), figures.begin() + std::ptrdiff_t(half), figures.end());
    const Decimal upper = figures[half];
    if (figures.size() % 2 == 1)
        return upper.rescaled(scale);
    const Decimal lower = *std::max_element(figures.begin(), figures.begin() + std::ptrdiff_t(half));
    return Decimal::quotient(lower + upper, Decimal::fromUnits(2, 0), scale);
}

// A vehicle's consumption to the thousandth (km/l, or litres an hour); the earlier figures a median
// needs at least.
constexpr int kRatioScale = 3;
constexpr size_t kFewestEarlier = 3;

}   // namespace

EptaWarnings::EptaWarnings(db::Connection& conn) : m_conn(conn) { }

void EptaWarnings::registerPackage(db::Connection& conn)
{
    conn.registerProcedure(QStringLiteral("VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.CALCULAR_ALERTAS"),
                           [](db::Connection& c, const db::RoutineArgs& a) {
                               EptaWarnings(c).compute(a.value(0));
                               return QVariant();
                           });
}

EptaWarnings::Limits EptaWarnings::limits()
{
    const auto rows = m_conn.queryNative(QStringLiteral(
        "SELECT LIMITE_HODOMETRO_KM, LIMITE_HORIMETRO_HORAS, TOLERANCIA_ENCERRANTE_LITROS, INTERVALO_MINIMO_MINUTOS, "
        "       CONSUMO_PERIODOS, CONSUMO_FATOR_MINIMO, CONSUMO_FATOR_MAXIMO, TOLERANCIA_CAPACIDADE_PERCENTUAL, "
        "       PRODUTO_ABASTECIMENTOS, TOLERANCIA_PRECO_PERCENTUAL "
        "  FROM \"VORTA_FRO.PARAMETRO_EPTA\" ORDER BY ID_PARAMETRO_EPTA LIMIT 1"));
    Limits l;
    if (rows.empty())
        return l;
    const auto limit = [&](int i) -> std::optional<double> {
        const auto n = values::number(rows.front()[i]);
        return n && *n >= 0 ? n : std::nullopt;
    };
    l.odometerJump = limit(0);
    l.hourMeterJump = limit(1);
    l.totaliserTolerance = limit(2);
    l.minimumInterval = limit(3);
    l.consumptionPeriods = limit(4);
    l.consumptionLow = limit(5);
    l.consumptionHigh = limit(6);
    l.capacityTolerance = limit(7);
    l.productFuellings = limit(8);
    l.priceTolerance = limit(9);
    return l;
}

namespace {

struct PumpKey {
    double company, branch, station, pump;   // -1 for none
    bool operator==(const PumpKey&) const = default;
};

struct PumpKeyHash {
    size_t operator()(const PumpKey& k) const { return qHashMulti(0, k.company, k.branch, k.station, k.pump); }
};

}   // namespace

/// What one computation reads and finds.
struct EptaWarnings::Run {
    explicit Run(db::Connection& conn) : numbers(conn), insert(conn, insertSql()) { }
    qint64 id = 0;
    LineNumbers numbers;   ///< where a person finds a line
    QVariant company;
    Limits limit;
    std::vector<Line> lines;
    QHash<QString, int> vehicles;   ///< plate: its index
    std::vector<QString> vehicleNames;
    std::unordered_map<PumpKey, int, PumpKeyHash> pumps;   ///< pump: its index
    std::vector<PumpKey> pumpKeys;
    std::unordered_map<PumpKey, int, PumpKeyHash> stations;   ///< station (pump -1): its index
    std::vector<PumpKey> stationKeys;
    QHash<QString, int> products;   ///< product code: its index
    std::vector<QString> productNames;
    std::map<int, std::vector<int>> repeated;   ///< a repeated fuelling's first index: all its lines' indexes, in order
    std::vector<int> order;   ///< lines of the sequences, in date and time order
    bool identified = false, byReceipt = false;   ///< some line is identified so, or by its receipt
    db::NativeLease insert;   ///< a warning's row, written as it is found
    std::vector<double> capacity;   ///< by vehicle: its tank's capacity in litres (NaN: not told)
    std::vector<bool> warned;   ///< by line (in key order): it has a warning
    int withWarnings = 0;

    static QString insertSql()
    {
        return QStringLiteral(
            "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR\" "
            "(ID_IMPORTACAO_DADOS_EPTA_ITEM, ID_IMPORTACAO_DADOS_EPTA, TIPO_ALERTA, VALOR_1, VALOR_2, "
            "VALOR_3, VALOR_4, VALOR_5, ORIGEM_IMPORTACAO, ORIGEM_LINHA, ORIGEM_DATA, DETALHE, LINHA) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    }
    /// Stores a warning of line `index` (in key order): its kind, its figures (NaN: none), where the
    /// reading it compares with came from, and a list it names. Its text is made when it is shown.
    void warn(int index, const char* kind, std::initializer_list<double> figures, const Reading* origin = nullptr,
              const QString& detail = QString())
    {
        insert->bind(1, lines[size_t(index)].id, db::ParamType::Unknown);
        insert->bind(2, id, db::ParamType::Unknown);
        insert->bind(3, QString::fromLatin1(kind), db::ParamType::String);
        int at = 4;
        for (const double f : figures)
            insert->bind(at++, std::isnan(f) ? QVariant() : QVariant(f), db::ParamType::Unknown);
        for (; at <= 8; ++at)
            insert->bind(at, QVariant(), db::ParamType::Unknown);
        if (origin) {
            const qint64 import = origin->import == 0 ? id : origin->import;
            insert->bind(9, import, db::ParamType::Unknown);
            insert->bind(10, numbers.number(import, origin->line), db::ParamType::Unknown);
            insert->bind(11, origin->date, db::ParamType::DateTime);
        } else {
            for (int k = 9; k <= 11; ++k)
                insert->bind(k, QVariant(), k == 11 ? db::ParamType::DateTime : db::ParamType::Unknown);
        }
        insert->bind(12, detail.left(1000), db::ParamType::String);
        insert->bind(13, index + 1, db::ParamType::Unknown);
        insert->queue();
        if (!warned[size_t(index)]) {
            warned[size_t(index)] = true;
            ++withWarnings;
        }
    }
};

int EptaWarnings::compute(const QVariant& importId)
{
    Run run(m_conn);
    const auto id = values::integer(importId);
    if (!id)
        throw db::SqlError::oracle(20001, QStringLiteral("Importação EPTA não informada."));
    run.id = *id;
    db::UnitOfWork work(m_conn, db::Joined::Savepoint, db::TimeLimit::Long, kRoutineSavepoint);
    run.limit = limits();
    const auto companyRow = m_conn.queryNative(
        QStringLiteral(
            "SELECT CODIGO_EMPRESA FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
        {run.id});
    if (companyRow.empty())
        throw db::SqlError::oracle(20001, QStringLiteral("Importação EPTA %1 não encontrada.").arg(run.id));
    run.company = companyRow.front().front();
    // The warnings worked out before go first; each found now is written as it is found.
    m_conn.execNative(
        QStringLiteral(
            "DELETE FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
        {run.id});

    readLines(run);
    run.warned.assign(run.lines.size(), false);
    run.capacity.assign(run.vehicleNames.size(), kNone);
    if (run.limit.capacityTolerance && !run.vehicleNames.empty()) {
        QHash<QString, double> byPlate;
        for (const QVariantList& row : m_conn.queryNative(
                 QStringLiteral("SELECT PLACA, CAPACIDADE_TANQUE_LITROS FROM \"VORTA_FRO.PARAMETRO_PLACA_EPTA\" "
                                "WHERE CAPACIDADE_TANQUE_LITROS IS NOT NULL")))
            byPlate.insert(row[0].toString().remove(QLatin1Char(' ')), number(row[1]));
        for (size_t v = 0; v < run.vehicleNames.size(); ++v)
            run.capacity[v] = byPlate.value(QString(run.vehicleNames[v]).remove(QLatin1Char(' ')), kNone);
    }
    warnLines(run);
    warnRepeated(run);
    warnElsewhere(run);
    // Each vehicle's and each pump's fuellings in date and time order.
    for (int i = 0; i < int(run.lines.size()); ++i)
        if (!run.lines[size_t(i)].repeated && !std::isnan(run.lines[size_t(i)].date))
            run.order.push_back(i);
    std::sort(run.order.begin(), run.order.end(), [&run](int a, int b) {
        const Line &x = run.lines[size_t(a)], &y = run.lines[size_t(b)];
        return x.when < y.when || (x.when == y.when && x.id < y.id);
    });
    warnVehicles(run);
    warnPumps(run);
    warnPrices(run);
    run.insert->flushQueue();
    work.commit();
    return run.withWarnings;
}

void EptaWarnings::readLines(Run& run)
{
    // The lines, read once, in whatever order the index gives them (sorting the rows would cost more
    // than sorting what is kept of them), then put in key order: a line's index is then its number in
    // the file less one.
    db::NativeLease s(
        m_conn,
        QStringLiteral("SELECT %1 FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1")
            .arg(QLatin1String(kColumns)));
    s->bind(1, run.id, db::ParamType::Unknown);
    QHash<FuellingKey, int> fuellings;   // a fuelling: the index of the first line read with it
    while (s->step()) {
        Line l;
        l.id = s->value(C_ID).toLongLong();
        const QString plate = s->value(C_PLACA).toString();
        if (!plate.trimmed().isEmpty()) {
            auto v = run.vehicles.constFind(plate);
            if (v == run.vehicles.cend()) {
                v = run.vehicles.insert(plate, int(run.vehicleNames.size()));
                run.vehicleNames.push_back(plate);
            }
            l.vehicle = *v;
        }
        const QVariant company = s->value(C_EMPRESA), branch = s->value(C_FILIAL), station = s->value(C_POSTO),
                       pump = s->value(C_BOMBA);
        const auto code = [](const QVariant& v) { return values::number(v).value_or(-1); };
        if (!values::isNull(pump)) {
            const PumpKey key{code(company), code(branch), code(station), code(pump)};
            auto [p, added] = run.pumps.try_emplace(key, int(run.pumpKeys.size()));
            if (added)
                run.pumpKeys.push_back(key);
            l.pump = p->second;
        }
        if (!values::isNull(station)) {
            const PumpKey key{code(company), code(branch), code(station), -1};
            auto [p, added] = run.stations.try_emplace(key, int(run.stationKeys.size()));
            if (added)
                run.stationKeys.push_back(key);
            l.station = p->second;
        }
        if (const QString product = s->value(C_PRODUTO).toString().trimmed(); !product.isEmpty()) {
            auto p = run.products.constFind(product);
            if (p == run.products.cend()) {
                p = run.products.insert(product, int(run.productNames.size()));
                run.productNames.push_back(product);
            }
            l.product = *p;
        }
        const QVariant date = s->value(C_DATA);
        l.date = number(date);
        l.when = std::isnan(l.date) ? 0 : seconds(l.date);
        l.odometer = reading(s->value(C_HODOMETRO));
        l.hourMeter = reading(s->value(C_HORIMETRO));
        l.quantity = number(s->value(C_QUANTIDADE));
        l.unitPrice = number(s->value(C_UNITARIO));
        l.total = number(s->value(C_TOTAL));
        l.totaliser = reading(s->value(C_ENCERRANTE));
        if (const auto key = fuellingKey(company, branch, station, s->value(C_IDENTIFICADOR), s->value(C_PLACA), date,
                                         s->value(C_CUPOM))) {
            (key->byReceipt ? run.byReceipt : run.identified) = true;
            const int index = int(run.lines.size());
            const auto first = fuellings.constFind(*key);
            if (first == fuellings.cend()) {
                fuellings.insert(*key, index);
            } else {
                auto& same = run.repeated[*first];
                if (same.empty())
                    same.push_back(*first);
                same.push_back(index);
            }
        }
        run.lines.push_back(l);
    }
    // Key order, and the repeated fuellings' indexes with it.
    std::vector<int> byKey(run.lines.size());
    for (int i = 0; i < int(byKey.size()); ++i)
        byKey[size_t(i)] = i;
    std::sort(byKey.begin(), byKey.end(),
              [&run](int a, int b) { return run.lines[size_t(a)].id < run.lines[size_t(b)].id; });
    std::vector<int> moved(byKey.size());
    std::vector<Line> sorted;
    sorted.reserve(run.lines.size());
    std::vector<qint64> keys;
    keys.reserve(run.lines.size());
    for (int k = 0; k < int(byKey.size()); ++k) {
        moved[size_t(byKey[size_t(k)])] = k;
        sorted.push_back(run.lines[size_t(byKey[size_t(k)])]);
        keys.push_back(sorted.back().id);
    }
    run.lines = std::move(sorted);
    std::map<int, std::vector<int>> repeated;
    for (auto& [first, same] : run.repeated) {
        for (int& index : same)
            index = moved[size_t(index)];
        std::sort(same.begin(), same.end());
        repeated.emplace(same.front(), std::move(same));
    }
    run.repeated = std::move(repeated);
    run.numbers.know(run.id, std::move(keys));
}

void EptaWarnings::warnLines(Run& run)
{
    // What a line tells on its own.
    for (int i = 0; i < int(run.lines.size()); ++i) {
        const Line& l = run.lines[size_t(i)];
        if (std::isnan(l.quantity) || Decimal::fromDouble(l.quantity, kLitreScale) <= Decimal())
            run.warn(i, "QUANTIDADE", {l.quantity});
        if (std::isnan(l.unitPrice) || Decimal::fromDouble(l.unitPrice, 4) <= Decimal())
            run.warn(i, "VALOR_UNITARIO", {l.unitPrice});
        if (!std::isnan(l.quantity) && !std::isnan(l.unitPrice) && !std::isnan(l.total)) {
            // A cent per litre, and at least a cent (the total is rounded to cents); in exact decimals,
            // so a difference of exactly the tolerance is not warned.
            const Decimal quantity = Decimal::fromDouble(l.quantity, 3);
            const Decimal expected = Decimal::product(quantity, Decimal::fromDouble(l.unitPrice, 4), 4);
            const Decimal cent = Decimal::fromUnits(1, 2);
            const Decimal tolerance = std::max(Decimal::product(quantity.abs(), cent, 5), cent);
            if ((Decimal::fromDouble(l.total, 2) - expected).abs() > tolerance)
                run.warn(i, "VALOR_TOTAL", {l.total, l.quantity, l.unitPrice, expected.rescaled(2).toDouble()});
        }
        // Above the tank's capacity plus the tolerance: quantity × 100 > capacity × (100 + tolerance).
        if (l.vehicle >= 0 && !std::isnan(run.capacity[size_t(l.vehicle)]) && !std::isnan(l.quantity)) {
            const double capacity = run.capacity[size_t(l.vehicle)];
            const Decimal allowed = Decimal::product(Decimal::fromDouble(capacity, kLitreScale),
                                                     Decimal::fromDouble(100 + *run.limit.capacityTolerance, 4), 7);
            if (Decimal::product(Decimal::fromDouble(l.quantity, kLitreScale), Decimal::fromUnits(100, 0), kLitreScale)
                > allowed)
                run.warn(i, "CAPACIDADE", {l.quantity, capacity, *run.limit.capacityTolerance});
        }
    }
}

void EptaWarnings::warnRepeated(Run& run)
{
    // The same fuelling twice in this import. Its first line (by key) stays in the vehicle's and the
    // pump's sequences; the others are left out. Each line names the others by their numbers.
    for (const auto& [first, same] : run.repeated) {
        for (size_t k = 1; k < same.size(); ++k)
            run.lines[size_t(same[k])].repeated = true;
        for (int index : same) {
            QStringList others;
            for (int other : same)
                if (other != index)
                    others << QString::number(other + 1);
            run.warn(index, "REPETIDO_ARQUIVO", {double(others.size())}, nullptr, others.join(QStringLiteral(", ")));
        }
    }
}

void EptaWarnings::warnElsewhere(Run& run)
{
    // The same fuelling in another import that is not cancelled.
    std::map<qint64, QStringList> elsewhere;
    for (const QVariantList& row :
         sameFuellingElsewhere(m_conn, run.id, QStringLiteral("H.SITUACAO <> 'C'"), run.identified, run.byReceipt)) {
        QStringList& where = elsewhere[row[0].toLongLong()];
        const QString text = QStringLiteral("importação %1 (%2), linha %3")
                                 .arg(values::text(row[1]), importSituationCaption(row[3].toString()))
                                 .arg(run.numbers.number(row[1].toLongLong(), row[2].toLongLong()));
        if (!where.contains(text))
            where << text;
    }
    for (const auto& [line, where] : elsewhere) {
        const int shownPlaces = 3;
        QString text = QStringList(where.mid(0, shownPlaces)).join(QStringLiteral("; "));
        if (where.size() > shownPlaces)
            text += QStringLiteral(" e mais %1").arg(where.size() - shownPlaces);
        run.warn(int(run.numbers.number(run.id, line)) - 1, "OUTRA_IMPORTACAO", {}, nullptr, text);
    }
}

void EptaWarnings::warnVehicles(Run& run)
{
    if (run.vehicles.isEmpty())
        return;
    struct VehicleState {
        bool started = false;
        Reading odometer, hourMeter, fuelling;
        std::deque<int> products;   ///< of its last fuellings, oldest first
        std::deque<Decimal> kmPerLitre, litresPerHour;   ///< of its last periods, oldest first
    };
    // How far back a vehicle's fuellings and periods are looked at (0: that check is off).
    const size_t productDepth = run.limit.productFuellings ? size_t(std::max(0.0, *run.limit.productFuellings)) : 0;
    const size_t periodDepth = run.limit.consumptionPeriods && (run.limit.consumptionLow || run.limit.consumptionHigh)
        ? size_t(std::max(0.0, *run.limit.consumptionPeriods))
        : 0;
    const auto keep = [](auto& last, auto value, size_t depth) {
        last.push_back(value);
        while (last.size() > depth)
            last.pop_front();
    };
    std::vector<VehicleState> state(run.vehicleNames.size());
    // The latest processed fuelling of a vehicle before its first one here: its date, and its last
    // odometer and hour-meter readings (a vehicle may have only one of them: its last hundred
    // processed fuellings tell).
    db::NativeLease before(
        m_conn,
        QStringLiteral(
            "SELECT DATA_ABASTECIMENTO, HODOMETRO, HORIMETRO, ID_IMPORTACAO_DADOS_EPTA, ID_IMPORTACAO_DADOS_EPTA_ITEM, "
            "       QUANTIDADE, IDENTIFICADOR_PRODUTO "
            "  FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
            " WHERE CODIGO_EMPRESA = ?1 AND IDENTIFICACAO_VEICULO = ?2 AND DATA_ABASTECIMENTO < ?3 AND NUMERO_REQUISICAO <> 0 "
            "   AND ID_IMPORTACAO_DADOS_EPTA <> ?4 "
            " ORDER BY DATA_ABASTECIMENTO DESC LIMIT 100"));
    // The consumption of the period from an earlier reading to a later one filled with `litres`: km/l,
    // or litres an hour; none when the meter did not go on or no litres were put in.
    const auto period = [](double earlier, double later, double litres, bool hours) -> std::optional<Decimal> {
        if (std::isnan(earlier) || std::isnan(later) || std::isnan(litres))
            return std::nullopt;
        const Decimal advance = Decimal::fromDouble(later, kMeterScale) - Decimal::fromDouble(earlier, kMeterScale);
        const Decimal fuel = Decimal::fromDouble(litres, kLitreScale);
        if (advance <= Decimal() || fuel <= Decimal())
            return std::nullopt;
        return hours ? Decimal::quotient(fuel, advance, kRatioScale) : Decimal::quotient(advance, fuel, kRatioScale);
    };
    const auto startVehicle = [&](VehicleState& v, const QString& plate, double date) {
        v.started = true;
        before->bind(1, run.company, db::ParamType::Unknown);
        before->bind(2, plate, db::ParamType::String);
        before->bind(3, date, db::ParamType::DateTime);
        before->bind(4, run.id, db::ParamType::Unknown);
        // Newest first: the products, and the readings with their litres that make the periods.
        std::vector<int> products;
        std::vector<std::pair<double, double>> odometers, hourMeters;   // reading, litres
        const auto enough = [&] {
            return !std::isnan(v.fuelling.date) && v.odometer.known() && v.hourMeter.known()
                && products.size() >= productDepth && odometers.size() > periodDepth && hourMeters.size() > periodDepth;
        };
        while (!enough() && before->step()) {
            const double when = number(before->value(0));
            const qint64 import = before->value(3).toLongLong(), line = before->value(4).toLongLong();
            const double litres = number(before->value(5));
            if (std::isnan(v.fuelling.date))
                v.fuelling = Reading{0, when, seconds(when), line, import};
            if (const double o = reading(before->value(1)); !std::isnan(o)) {
                if (!v.odometer.known())
                    v.odometer = Reading{o, when, seconds(when), line, import};
                odometers.emplace_back(o, litres);
            }
            if (const double h = reading(before->value(2)); !std::isnan(h)) {
                if (!v.hourMeter.known())
                    v.hourMeter = Reading{h, when, seconds(when), line, import};
                hourMeters.emplace_back(h, litres);
            }
            if (const QString product = before->value(6).toString().trimmed(); !product.isEmpty()) {
                auto p = run.products.constFind(product);
                if (p == run.products.cend()) {
                    p = run.products.insert(product, int(run.productNames.size()));
                    run.productNames.push_back(product);
                }
                products.push_back(*p);
            }
        }
        for (auto p = products.rbegin(); p != products.rend(); ++p)
            keep(v.products, *p, productDepth);
        // Each reading after an older one, with its own litres, is a period (the full-tank rule).
        for (size_t k = odometers.size(); k-- > 1;)
            if (const auto r = period(odometers[k].first, odometers[k - 1].first, odometers[k - 1].second, false))
                keep(v.kmPerLitre, *r, periodDepth);
        for (size_t k = hourMeters.size(); k-- > 1;)
            if (const auto r = period(hourMeters[k].first, hourMeters[k - 1].first, hourMeters[k - 1].second, true))
                keep(v.litresPerHour, *r, periodDepth);
        before->reset();
        before->clearBindings();
    };
    const auto meter = [&](int i, double value, Reading& last, const std::optional<double>& jump, const char* back,
                           const char* ahead) {
        if (std::isnan(value))
            return;
        const Line& l = run.lines[size_t(i)];
        if (last.known()) {
            const Decimal advance = Decimal::fromDouble(value, kMeterScale)
                - Decimal::fromDouble(last.value, kMeterScale);
            if (advance.isNegative())
                run.warn(i, back, {value, last.value}, &last);
            else if (jump && advance > Decimal::fromDouble(*jump, kMeterScale))
                run.warn(i, ahead, {value, advance.toDouble(), last.value, *jump}, &last);
        }
        last = Reading{value, l.date, l.when, l.id, 0};
    };
    // The limit in whole seconds (a limit with a fraction of a minute rounded to the second).
    const qint64 minimumSpan = run.limit.minimumInterval
        ? Decimal::product(Decimal::fromDouble(*run.limit.minimumInterval, kMeterScale), Decimal::fromUnits(60, 0), 0)
              .units()
        : 0;
    for (int i : run.order) {
        const Line& l = run.lines[size_t(i)];
        if (l.vehicle < 0)
            continue;
        VehicleState& v = state[size_t(l.vehicle)];
        if (!v.started)
            startVehicle(v, run.vehicleNames[size_t(l.vehicle)], l.date);
        if (run.limit.minimumInterval && !std::isnan(v.fuelling.date)) {
            // In whole seconds: an interval of exactly the limit is not warned, and one a second short of
            // it is told to the second.
            const qint64 span = l.when - v.fuelling.when;
            if (span < minimumSpan)
                run.warn(i, "INTERVALO", {double(span), *run.limit.minimumInterval}, &v.fuelling);
        }
        v.fuelling = Reading{0, l.date, l.when, l.id, 0};
        // A product none of its last fuellings had (at least three of them looked at).
        if (productDepth > 0 && l.product >= 0) {
            if (v.products.size() >= kFewestEarlier
                && std::find(v.products.begin(), v.products.end(), l.product) == v.products.end())
                run.warn(i, "PRODUTO", {double(v.products.size())}, nullptr, run.productNames[size_t(l.product)]);
            keep(v.products, l.product, productDepth);
        }
        // The consumption since the last reading against the median of the vehicle's last periods: litres
        // an hour for a machine with an hour meter, else km/l; none without a reading.
        if (periodDepth > 0) {
            const bool hours = !std::isnan(l.hourMeter);
            const Reading& last = hours ? v.hourMeter : v.odometer;
            std::deque<Decimal>& periods = hours ? v.litresPerHour : v.kmPerLitre;
            if (const auto ratio = period(last.value, hours ? l.hourMeter : l.odometer, l.quantity, hours)) {
                if (periods.size() >= kFewestEarlier) {
                    const Decimal middle = median({periods.begin(), periods.end()}, kRatioScale);
                    const auto bound = [&](const std::optional<double>& factor) {
                        return Decimal::product(middle, Decimal::fromDouble(*factor, 4), 7);
                    };
                    if ((run.limit.consumptionLow && *ratio < bound(run.limit.consumptionLow))
                        || (run.limit.consumptionHigh && *ratio > bound(run.limit.consumptionHigh)))
                        run.warn(i, "CONSUMO", {ratio->toDouble(), middle.toDouble(), double(periods.size())}, &last,
                                 hours ? QStringLiteral("L/h") : QStringLiteral("km/l"));
                }
                keep(periods, *ratio, periodDepth);
            }
        }
        meter(i, l.odometer, v.odometer, run.limit.odometerJump, "HODOMETRO_REGRESSIVO", "HODOMETRO_SALTO");
        meter(i, l.hourMeter, v.hourMeter, run.limit.hourMeterJump, "HORIMETRO_REGRESSIVO", "HORIMETRO_SALTO");
    }
}

void EptaWarnings::warnPumps(Run& run)
{
    if (!run.limit.totaliserTolerance || run.pumps.empty())
        return;
    std::vector<std::optional<Reading>> last(run.pumpKeys.size());   // nullopt: not looked up yet
    db::NativeLease before(
        m_conn,
        QStringLiteral(
            "SELECT ENCERRANTE_BOMBA, DATA_ABASTECIMENTO, ID_IMPORTACAO_DADOS_EPTA, ID_IMPORTACAO_DADOS_EPTA_ITEM "
            "  FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
            " WHERE CODIGO_EMPRESA = ?1 AND CODIGO_FILIAL = ?2 AND NUMERO_POSTO = ?3 AND NUMERO_BOMBA = ?4 "
            "   AND DATA_ABASTECIMENTO < ?5 AND NUMERO_REQUISICAO <> 0 AND ENCERRANTE_BOMBA > 0 AND ID_IMPORTACAO_DADOS_EPTA <> ?6 "
            " ORDER BY DATA_ABASTECIMENTO DESC LIMIT 1"));
    for (int i : run.order) {
        const Line& l = run.lines[size_t(i)];
        if (l.pump < 0 || std::isnan(l.totaliser))
            continue;
        std::optional<Reading>& previous = last[size_t(l.pump)];
        if (!previous) {
            previous = Reading{};
            const PumpKey& key = run.pumpKeys[size_t(l.pump)];
            // A pump whose branch or station is not told has no processed history to go on from.
            if (key.branch >= 0 && key.station >= 0) {
                before->bind(1, key.company, db::ParamType::Unknown);
                before->bind(2, key.branch, db::ParamType::Unknown);
                before->bind(3, key.station, db::ParamType::Unknown);
                before->bind(4, key.pump, db::ParamType::Unknown);
                before->bind(5, l.date, db::ParamType::DateTime);
                before->bind(6, run.id, db::ParamType::Unknown);
                if (before->step()) {
                    const double when = number(before->value(1));
                    previous = Reading{number(before->value(0)), when, seconds(when), before->value(3).toLongLong(),
                                       before->value(2).toLongLong()};
                }
                before->reset();
                before->clearBindings();
            }
        }
        if (previous->known()) {
            const double quantity = std::isnan(l.quantity) ? 0 : l.quantity;
            // Litres to the thousandth, exactly: a totaliser off by exactly the tolerance is not warned.
            const Decimal expected = Decimal::fromDouble(previous->value, kLitreScale)
                + Decimal::fromDouble(quantity, kLitreScale);
            const Decimal off = Decimal::fromDouble(l.totaliser, kLitreScale) - expected;
            if (off.abs() > Decimal::fromDouble(*run.limit.totaliserTolerance, kLitreScale))
                run.warn(i, "ENCERRANTE", {l.totaliser, previous->value, quantity, expected.toDouble(), off.toDouble()},
                         &*previous);
        }
        *previous = Reading{l.totaliser, l.date, l.when, l.id, 0};
    }
}

void EptaWarnings::warnPrices(Run& run)
{
    if (!run.limit.priceTolerance || run.stations.empty())
        return;
    // Each station's fuellings of each product: this import's and the processed ones of the seven days
    // before each (whose branch and station are told), in date and time order.
    struct Price {
        qint64 when;
        Decimal price;
        int index;   ///< the line of this import, -1 for a processed fuelling
    };
    std::map<std::pair<int, int>, std::vector<Price>> byStationAndProduct;
    for (int i : run.order) {
        const Line& l = run.lines[size_t(i)];
        if (l.station >= 0 && l.product >= 0 && !std::isnan(l.unitPrice))
            byStationAndProduct[{l.station, l.product}].push_back({l.when, Decimal::fromDouble(l.unitPrice, 4), i});
    }
    constexpr qint64 week = 7 * 86400;
    db::NativeLease processed(
        m_conn,
        QStringLiteral(
            "SELECT DATA_ABASTECIMENTO, VALOR_UNITARIO FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
            " WHERE CODIGO_EMPRESA = ?1 AND CODIGO_FILIAL = ?2 AND NUMERO_POSTO = ?3 AND IDENTIFICADOR_PRODUTO = ?4 "
            "   AND DATA_ABASTECIMENTO >= ?5 AND DATA_ABASTECIMENTO < ?6 AND NUMERO_REQUISICAO <> 0 "
            "   AND VALOR_UNITARIO > 0 AND ID_IMPORTACAO_DADOS_EPTA <> ?7"));
    const Decimal tolerance = Decimal::fromDouble(*run.limit.priceTolerance, 4);
    for (auto& [key, prices] : byStationAndProduct) {
        const PumpKey& station = run.stationKeys[size_t(key.first)];
        if (station.branch >= 0 && station.station >= 0) {
            processed->bind(1, station.company, db::ParamType::Unknown);
            processed->bind(2, station.branch, db::ParamType::Unknown);
            processed->bind(3, station.station, db::ParamType::Unknown);
            processed->bind(4, run.productNames[size_t(key.second)], db::ParamType::String);
            processed->bind(5, run.lines[size_t(prices.front().index)].date - 7, db::ParamType::DateTime);
            processed->bind(6, run.lines[size_t(prices.back().index)].date, db::ParamType::DateTime);
            processed->bind(7, run.id, db::ParamType::Unknown);
            while (processed->step())
                prices.push_back(
                    {seconds(number(processed->value(0))), Decimal::fromDouble(number(processed->value(1)), 4), -1});
            processed->reset();
            processed->clearBindings();
            // Processed fuellings before this import's of the same second; this import's in their order.
            std::stable_sort(prices.begin(), prices.end(), [](const Price& a, const Price& b) {
                return a.when < b.when || (a.when == b.when && a.index < 0 && b.index >= 0);
            });
        }
        // The median of the earlier prices of the seven days before each fuelling of this import.
        size_t from = 0;
        std::vector<Decimal> window;
        for (size_t k = 0; k < prices.size(); ++k) {
            const Price& p = prices[k];
            if (p.index < 0 || p.price <= Decimal())
                continue;
            while (prices[from].when < p.when - week)
                ++from;
            window.clear();
            for (size_t e = from; e < k; ++e)
                if (prices[e].price > Decimal())
                    window.push_back(prices[e].price);
            if (window.size() < kFewestEarlier)
                continue;
            const size_t count = window.size();
            const Decimal middle = median(std::move(window), 5);
            // |price - median| × 100 > median × tolerance, exactly.
            if (Decimal::product((p.price - middle).abs(), Decimal::fromUnits(100, 0), 5)
                > Decimal::product(middle, tolerance, 9))
                run.warn(p.index, "PRECO",
                         {p.price.toDouble(), middle.toDouble(), *run.limit.priceTolerance, double(count)});
        }
    }
}

}   // namespace vorta::server
