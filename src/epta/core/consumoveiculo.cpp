/*
 * Binds a company and a period to the consumption statements, runs them and turns their rows into
 * plain structs. The per-vehicle figures come ready from the database; only the fleet totals are
 * worked out here. A caller may hold its own data set, opened by abrirConsumoPorVeiculo and read a
 * row at a time by lerConsumoVeiculo, or take the whole list from consumoPorVeiculo, which uses
 * the same two on a local query. None of the query functions calls conferirConsumo, so checking
 * the question first is up to the caller.
 */
#include "consumoveiculo.h"

#include "exportacaoimportacao.h"
#include "integracaosql.h"
#include "periodo.h"

#include "platform/db/field.h"
#include "platform/db/query.h"

#include <cmath>

namespace vorta::epta {

namespace {

// Needs the statement set beforehand, since the parameters are looked up by name. Both ends are
// bound at midnight: for 1 to 31 March, DATA_FINAL is 31 March 00:00, so covering the hours of the
// last day is left to the statement.
void vincularPeriodo(db::Query& q, double codigoEmpresa, const QDate& de, const QDate& ate)
{
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    q.paramByName(QStringLiteral("DATA_INICIAL")).setAsDateTime(QDateTime(de, QTime(0, 0)));
    q.paramByName(QStringLiteral("DATA_FINAL")).setAsDateTime(QDateTime(ate, QTime(0, 0)));
}

// A null column comes back as no value rather than a number, which lets totalConsumo tell a
// vehicle without a km/l from one that has it.
std::optional<double> opcional(db::Query& q, const char* campo)
{
    db::Field& f = q.fieldByName(QString::fromLatin1(campo));
    if (f.isNull())
        return std::nullopt;
    return f.asFloat();
}

}   // namespace

QString conferirConsumo(double codigoEmpresa, const QDate& de, const QDate& ate)
{
    return conferirPeriodo(codigoEmpresa, de, ate);
}

void abrirConsumoPorVeiculo(db::Query& consumo, double codigoEmpresa, const QDate& de, const QDate& ate)
{
    consumo.close();
    // A statement already in place is kept, so a rewritten ORDER BY survives reopening for another
    // period; a data set holding some other statement would keep that one too.
    if (consumo.sql().isEmpty())
        consumo.setSql(sql::consumoPorVeiculo());
    vincularPeriodo(consumo, codigoEmpresa, de, ate);
    consumo.open();
}

ConsumoVeiculo lerConsumoVeiculo(db::Query& q)
{
    ConsumoVeiculo c;
    c.placa = q.fieldByName(QStringLiteral("PLACA")).asString();
    c.litros = q.fieldByName(QStringLiteral("LITROS")).asFloat();
    c.distancia = opcional(q, "DISTANCIA");
    c.kmPorLitro = opcional(q, "KM_POR_LITRO");
    c.custo = q.fieldByName(QStringLiteral("CUSTO")).asFloat();
    c.custoPorKm = opcional(q, "CUSTO_POR_KM");
    c.abastecimentos = q.fieldByName(QStringLiteral("ABASTECIMENTOS")).asInteger();
    c.semHodometro = q.fieldByName(QStringLiteral("SEM_HODOMETRO")).asInteger();
    c.litrosMedia = opcional(q, "LITROS_MEDIA");
    c.custoMedia = opcional(q, "CUSTO_MEDIA");
    return c;
}

// Divides sums instead of averaging each vehicle's km/l. With 100 km on 10 litres and 900 km on
// 300 litres, the fleet gets 1000 / 310 = 3.23, not the mean of 10 and 3.
TotalConsumo totalConsumo(const QList<ConsumoVeiculo>& veiculos)
{
    TotalConsumo t;
    double litrosMedia = 0, custoMedia = 0, distanciaMedia = 0;
    for (const ConsumoVeiculo& c : veiculos) {
        ++t.veiculos;
        t.litros += c.litros;
        t.distancia += c.distancia.value_or(0);
        t.custo += c.custo;
        t.abastecimentos += c.abastecimentos;
        t.semHodometro += c.semHodometro;
        // All four values must be present, so that the distance, litres and cost being divided
        // cover the same vehicles. The plain totals above still count the vehicles skipped here.
        if (c.kmPorLitro && c.distancia && c.litrosMedia && c.custoMedia) {
            distanciaMedia += *c.distancia;
            litrosMedia += *c.litrosMedia;
            custoMedia += *c.custoMedia;
        }
    }
    // Rounded as the statement rounds each vehicle's figures.
    const auto arredondar = [](double v, int casas) {
        return std::round(v * std::pow(10.0, casas)) / std::pow(10.0, casas);
    };
    t.litros = arredondar(t.litros, 2);
    t.custo = arredondar(t.custo, 2);
    // Stays false for an empty list or when no vehicle has a km/l, leaving both ratios without a
    // value and avoiding a division by zero.
    if (distanciaMedia > 0 && litrosMedia > 0) {
        t.kmPorLitro = arredondar(distanciaMedia / litrosMedia, 2);
        t.custoPorKm = arredondar(custoMedia / distanciaMedia, 3);
    }
    return t;
}

TotalConsumo totalConsumo(db::Query& consumo)
{
    QList<ConsumoVeiculo> veiculos;
    // Reading the rows through percorrerLista leaves the caller's data set on the row where it
    // stood.
    percorrerLista(consumo, [&] { veiculos << lerConsumoVeiculo(consumo); });
    return totalConsumo(veiculos);
}

QList<ConsumoVeiculo> consumoPorVeiculo(double codigoEmpresa, const QDate& de, const QDate& ate)
{
    db::Query q;
    abrirConsumoPorVeiculo(q, codigoEmpresa, de, ate);
    QList<ConsumoVeiculo> lista;
    for (q.first(); !q.eof(); q.next())
        lista << lerConsumoVeiculo(q);
    return lista;
}

QList<PontoConsumo> consumoAoLongoDoTempo(double codigoEmpresa, const QDate& de, const QDate& ate, const QString& placa)
{
    db::Query q;
    q.setSql(sql::consumoAoLongoDoTempo());
    vincularPeriodo(q, codigoEmpresa, de, ate);
    q.paramByName(QStringLiteral("PLACA")).setAsString(placa.trimmed());
    QList<PontoConsumo> pontos;
    for (q.open(); !q.eof(); q.next()) {
        PontoConsumo p;
        p.data = q.fieldByName(QStringLiteral("DATA_ABASTECIMENTO")).asDateTime();
        p.hodometro = q.fieldByName(QStringLiteral("HODOMETRO")).asFloat();
        p.litros = q.fieldByName(QStringLiteral("QUANTIDADE")).asFloat();
        p.distancia = q.fieldByName(QStringLiteral("DISTANCIA")).asFloat();
        p.kmPorLitro = opcional(q, "KM_POR_LITRO");
        p.idItem = q.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM")).asFloat();
        pontos << p;
    }
    return pontos;
}

QList<AlertaAbastecimento> alertasDoVeiculo(double codigoEmpresa, const QDate& de, const QDate& ate,
                                            const QString& placa, const QString& tipo)
{
    db::Query q;
    // The placeholders inside these two conditions must match the parameter names bound below.
    q.setSql(
        sql::alertasAbastecimentos({QStringLiteral("PLACA = :PLACA"), QStringLiteral("TIPO_ALERTA = :TIPO_ALERTA")}));
    vincularPeriodo(q, codigoEmpresa, de, ate);
    q.paramByName(QStringLiteral("PLACA")).setAsString(placa.trimmed());
    q.paramByName(QStringLiteral("TIPO_ALERTA")).setAsString(tipo);
    QList<AlertaAbastecimento> alertas;
    for (q.open(); !q.eof(); q.next())
        alertas << AlertaAbastecimento{q.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM")).asFloat(),
                                       q.fieldByName(QStringLiteral("DATA_ABASTECIMENTO")).asDateTime(),
                                       q.fieldByName(QStringLiteral("MENSAGEM_ALERTA")).asString()};
    return alertas;
}

}   // namespace vorta::epta
