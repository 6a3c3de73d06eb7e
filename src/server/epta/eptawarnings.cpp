#include "eptawarnings.h"

#include "server/engine/decimal.h"

#include "eptaprocessing.h"
#include "fuellingidentity.h"
#include "linenumbers.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/oradate.h"
#include "platform/db/sqlerror.h"
#include "platform/db/unitofwork.h"
#include "server/engine/values.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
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
};
const char* const kColumns =
    "ID_IMPORTACAO_DADOS_EPTA_ITEM, IDENTIFICACAO_VEICULO, HODOMETRO, HORIMETRO, IDENTIFICADOR_CUSTOMIZADO, "
    "CODIGO_EMPRESA, CODIGO_FILIAL, NUMERO_POSTO, NUMERO_BOMBA, DATA_ABASTECIMENTO, QUANTIDADE, VALOR_UNITARIO, "
    "VALOR_TOTAL_ABASTECIMENTO, NUMERO_CUPOM, ENCERRANTE_BOMBA";

/// What the checks need of a line; a value that is missing is NaN.
struct Line {
    qint64 id = 0;
    int vehicle = -1;   ///< index of its plate, -1 without one
    int pump = -1;   ///< index of its pump, -1 when the pump is not told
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

/// A span of whole seconds as people say it: "59 min 59 s", "60 min".
QString shownSpan(qint64 span)
{
    const qint64 minutes = span / 60, rest = span % 60;
    return rest == 0 ? QStringLiteral("%1 min").arg(minutes) : QStringLiteral("%1 min %2 s").arg(minutes).arg(rest);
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

QString shown(double v, int decimals = 3)
{
    static const QLocale brazil = [] {
        QLocale l(QLocale::Portuguese, QLocale::Brazil);
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    QString s = brazil.toString(v, 'f', decimals);
    if (s.contains(brazil.decimalPoint())) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(brazil.decimalPoint()))
            s.chop(1);
    }
    return s;
}

/// An amount of money, with its cents.
QString shownMoney(double v)
{
    static const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    return brazil.toString(v, 'f', 2).remove(brazil.groupSeparator());
}

QString shownDate(double days)
{
    return db::fromDays(days).toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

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
        "SELECT LIMITE_HODOMETRO_KM, LIMITE_HORIMETRO_HORAS, TOLERANCIA_ENCERRANTE_LITROS, INTERVALO_MINIMO_MINUTOS "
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
    explicit Run(db::Connection& conn) : numbers(conn) { }
    qint64 id = 0;
    LineNumbers numbers;   ///< where a person finds a line
    QVariant company;
    Limits limit;
    std::vector<Line> lines;
    QHash<QString, int> vehicles;   ///< plate: its index
    std::vector<QString> vehicleNames;
    std::unordered_map<PumpKey, int, PumpKeyHash> pumps;   ///< pump: its index
    std::vector<PumpKey> pumpKeys;
    QHash<FuellingKey, int> fuellings;   ///< a fuelling: the index of the first line read with it
    std::map<int, std::vector<int>> repeated;   ///< a repeated fuelling's first index: all its lines' indexes
    std::vector<int> order;   ///< lines of the sequences, in date and time order
    std::map<std::pair<qint64, QString>, QString> found;   ///< by line and kind (the table's key): the text
    bool identified = false, byReceipt = false;   ///< some line is identified so, or by its receipt

    void warn(qint64 line, const char* kind, const QString& text)
    {
        found.emplace(std::pair{line, QString::fromLatin1(kind)}, text);
    }
    /// Where a previous reading comes from, for the text of a warning: its import, line and time.
    QString origin(const Reading& r)
    {
        return QStringLiteral("%1, %2").arg(numbers.place(r.import == 0 ? id : r.import, r.line), shownDate(r.date));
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

    readLines(run);
    std::vector<qint64> keys;
    keys.reserve(run.lines.size());
    for (const Line& l : run.lines)
        keys.push_back(l.id);
    std::sort(keys.begin(), keys.end());
    run.numbers.know(run.id, std::move(keys));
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
    const int withWarnings = store(run);
    work.commit();
    return withWarnings;
}

void EptaWarnings::readLines(Run& run)
{
    // The lines, read once, in whatever order the index gives them (sorting the rows would cost more
    // than sorting what is kept of them); the checks of one line on the way.
    db::NativeLease s(
        m_conn,
        QStringLiteral("SELECT %1 FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1")
            .arg(QLatin1String(kColumns)));
    s->bind(1, run.id, db::ParamType::Unknown);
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
        if (!values::isNull(pump)) {
            const auto code = [](const QVariant& v) { return values::number(v).value_or(-1); };
            const PumpKey key{code(company), code(branch), code(station), code(pump)};
            auto [p, added] = run.pumps.try_emplace(key, int(run.pumpKeys.size()));
            if (added)
                run.pumpKeys.push_back(key);
            l.pump = p->second;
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
            const auto first = run.fuellings.constFind(*key);
            if (first == run.fuellings.cend()) {
                run.fuellings.insert(*key, index);
            } else {
                auto& same = run.repeated[*first];
                if (same.empty())
                    same.push_back(*first);
                same.push_back(index);
            }
        }

        if (std::isnan(l.quantity) || Decimal::fromDouble(l.quantity, kLitreScale) <= Decimal())
            run.warn(l.id, "QUANTIDADE",
                     std::isnan(l.quantity)
                         ? QStringLiteral("Quantidade abastecida não informada.")
                         : QStringLiteral("Quantidade abastecida %1 não é positiva.").arg(shown(l.quantity)));
        if (std::isnan(l.unitPrice) || Decimal::fromDouble(l.unitPrice, 4) <= Decimal())
            run.warn(l.id, "VALOR_UNITARIO",
                     std::isnan(l.unitPrice)
                         ? QStringLiteral("Valor unitário não informado.")
                         : QStringLiteral("Valor unitário %1 não é positivo.").arg(shown(l.unitPrice)));
        if (!std::isnan(l.quantity) && !std::isnan(l.unitPrice) && !std::isnan(l.total)) {
            // A cent per litre, and at least a cent (the total is rounded to cents); in exact decimals,
            // so a difference of exactly the tolerance is not warned.
            const Decimal quantity = Decimal::fromDouble(l.quantity, 3);
            const Decimal expected = Decimal::product(quantity, Decimal::fromDouble(l.unitPrice, 4), 4);
            const Decimal cent = Decimal::fromUnits(1, 2);
            const Decimal tolerance = std::max(Decimal::product(quantity.abs(), cent, 5), cent);
            if ((Decimal::fromDouble(l.total, 2) - expected).abs() > tolerance)
                run.warn(l.id, "VALOR_TOTAL",
                         QStringLiteral("Valor total %1 difere de quantidade × valor unitário (%2 × %3 = %4).")
                             .arg(shownMoney(l.total), shown(l.quantity), shown(l.unitPrice),
                                  shownMoney(expected.rescaled(2).toDouble())));
        }
        run.lines.push_back(l);
    }
}

void EptaWarnings::warnRepeated(Run& run)
{
    // The same fuelling twice in this import. Its first line (by key) stays in the vehicle's and the
    // pump's sequences; the others are left out.
    for (auto& [first, same] : run.repeated) {
        std::sort(same.begin(), same.end(),
                  [&run](int a, int b) { return run.lines[size_t(a)].id < run.lines[size_t(b)].id; });
        for (size_t k = 1; k < same.size(); ++k)
            run.lines[size_t(same[k])].repeated = true;
        for (int index : same) {
            const qint64 line = run.lines[size_t(index)].id;
            QStringList others;
            for (int other : same)
                if (other != index)
                    others << QString::number(run.numbers.number(run.id, run.lines[size_t(other)].id));
            run.warn(line, "REPETIDO_ARQUIVO",
                     QStringLiteral("Abastecimento repetido nesta importação: importação %1, %2 %3.")
                         .arg(QString::number(run.id),
                              others.size() == 1 ? QStringLiteral("linha") : QStringLiteral("linhas"),
                              others.join(QStringLiteral(", "))));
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
        run.warn(line, "OUTRA_IMPORTACAO", QStringLiteral("Abastecimento já importado: %1.").arg(text));
    }
}

void EptaWarnings::warnVehicles(Run& run)
{
    if (run.vehicles.isEmpty())
        return;
    struct VehicleState {
        bool started = false;
        Reading odometer, hourMeter, fuelling;
    };
    std::vector<VehicleState> state(run.vehicleNames.size());
    // The latest processed fuelling of a vehicle before its first one here: its date, and its last
    // odometer and hour-meter readings (a vehicle may have only one of them: its last hundred
    // processed fuellings tell).
    db::NativeLease before(
        m_conn,
        QStringLiteral(
            "SELECT DATA_ABASTECIMENTO, HODOMETRO, HORIMETRO, ID_IMPORTACAO_DADOS_EPTA, ID_IMPORTACAO_DADOS_EPTA_ITEM "
            "  FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
            " WHERE CODIGO_EMPRESA = ?1 AND IDENTIFICACAO_VEICULO = ?2 AND DATA_ABASTECIMENTO < ?3 AND NUMERO_REQUISICAO <> 0 "
            "   AND ID_IMPORTACAO_DADOS_EPTA <> ?4 "
            " ORDER BY DATA_ABASTECIMENTO DESC LIMIT 100"));
    const auto startVehicle = [&](VehicleState& v, const QString& plate, double date) {
        v.started = true;
        before->bind(1, run.company, db::ParamType::Unknown);
        before->bind(2, plate, db::ParamType::String);
        before->bind(3, date, db::ParamType::DateTime);
        before->bind(4, run.id, db::ParamType::Unknown);
        while (!(!std::isnan(v.fuelling.date) && v.odometer.known() && v.hourMeter.known()) && before->step()) {
            const double when = number(before->value(0));
            const qint64 import = before->value(3).toLongLong(), line = before->value(4).toLongLong();
            if (std::isnan(v.fuelling.date))
                v.fuelling = Reading{0, when, seconds(when), line, import};
            if (const double o = reading(before->value(1)); !v.odometer.known() && !std::isnan(o))
                v.odometer = Reading{o, when, seconds(when), line, import};
            if (const double h = reading(before->value(2)); !v.hourMeter.known() && !std::isnan(h))
                v.hourMeter = Reading{h, when, seconds(when), line, import};
        }
        before->reset();
        before->clearBindings();
    };
    const auto meter = [&](const Line& l, double value, Reading& last, const std::optional<double>& jump,
                           const char* back, const char* ahead, const QString& name, const QString& unit) {
        if (std::isnan(value))
            return;
        if (last.known()) {
            const Decimal advance = Decimal::fromDouble(value, kMeterScale)
                - Decimal::fromDouble(last.value, kMeterScale);
            if (advance.isNegative())
                run.warn(l.id, back,
                         QStringLiteral("%1 %2 menor que a última leitura do veículo, %3 (%4).")
                             .arg(name, shown(value), shown(last.value), run.origin(last)));
            else if (jump && advance > Decimal::fromDouble(*jump, kMeterScale))
                run.warn(l.id, ahead,
                         QStringLiteral("%1 %2 avançou %3 %4 desde a última leitura, %5 (%6); o limite é %7 %4.")
                             .arg(name, shown(value), shown(advance.toDouble()), unit, shown(last.value),
                                  run.origin(last), shown(*jump)));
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
                run.warn(
                    l.id, "INTERVALO",
                    QStringLiteral("Abastecimento %1 após o anterior do veículo (%2); o intervalo mínimo é %3 min.")
                        .arg(shownSpan(span), run.origin(v.fuelling), shown(*run.limit.minimumInterval)));
        }
        v.fuelling = Reading{0, l.date, l.when, l.id, 0};
        meter(l, l.odometer, v.odometer, run.limit.odometerJump, "HODOMETRO_REGRESSIVO", "HODOMETRO_SALTO",
              QStringLiteral("Hodômetro"), QStringLiteral("km"));
        meter(l, l.hourMeter, v.hourMeter, run.limit.hourMeterJump, "HORIMETRO_REGRESSIVO", "HORIMETRO_SALTO",
              QStringLiteral("Horímetro"), QStringLiteral("h"));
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
                run.warn(l.id, "ENCERRANTE",
                         QStringLiteral("Encerrante da bomba %1 não continua do abastecimento anterior da bomba "
                                        "(%2: %3 + %4 L = %5); diferença de %6 L.")
                             .arg(shown(l.totaliser), run.origin(*previous), shown(previous->value), shown(quantity),
                                  shown(expected.toDouble()), shown(off.toDouble())));
        }
        *previous = Reading{l.totaliser, l.date, l.when, l.id, 0};
    }
}

int EptaWarnings::store(Run& run)
{
    // The import's warnings as worked out now.
    m_conn.execNative(
        QStringLiteral("DELETE FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
        {run.id});
    const QString insert = QStringLiteral(
        "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\" "
        "(ID_IMPORTACAO_DADOS_EPTA_ITEM, ID_IMPORTACAO_DADOS_EPTA, TIPO_ALERTA, MENSAGEM_ALERTA) "
        "VALUES (?1, ?2, ?3, ?4)");
    int withWarnings = 0;
    qint64 previousLine = 0;
    for (const auto& [key, text] : run.found) {
        if (key.first != previousLine)
            ++withWarnings;
        previousLine = key.first;
        m_conn.queueNative(insert, {key.first, run.id, key.second, text.left(1000)});
    }
    return withWarnings;
}

}   // namespace vorta::server
