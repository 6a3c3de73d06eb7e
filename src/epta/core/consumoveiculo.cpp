#include "consumoveiculo.h"

#include "integracaosql.h"

#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"

namespace vorta::epta {

namespace {

void vincularPeriodo(db::Query& q, double codigoEmpresa, const QDate& de, const QDate& ate)
{
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    q.paramByName(QStringLiteral("DATA_INICIAL")).setAsDateTime(QDateTime(de, QTime(0, 0)));
    q.paramByName(QStringLiteral("DATA_FINAL")).setAsDateTime(QDateTime(ate, QTime(0, 0)));
}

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
    const auto& rs = db::RegionalSettings::instance();
    if (!de.isValid() || !ate.isValid())
        return QStringLiteral("Informe o período: data inicial e data final.");
    if (de > ate)
        return QStringLiteral("A data inicial (%1) é posterior à data final (%2).")
            .arg(rs.formatDate(de), rs.formatDate(ate));
    db::Query empresa;
    empresa.setSqlText(
        QStringLiteral("SELECT CODIGO_EMPRESA FROM VORTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    empresa.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    empresa.open();
    if (empresa.isEmpty())
        return QStringLiteral("Empresa %1 não cadastrada.").arg(codigoEmpresa);
    return {};
}

void abrirConsumoPorVeiculo(db::Query& consumo, double codigoEmpresa, const QDate& de, const QDate& ate)
{
    consumo.close();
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
    return c;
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
        pontos << p;
    }
    return pontos;
}

}   // namespace vorta::epta
