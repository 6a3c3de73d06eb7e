#pragma once
// The warnings of a company's fuellings over a period, as the fleet manager reviews them week by week:
// every warning of the lines (of imports not cancelled) whose fuelling date falls within the period,
// narrowed by kind, plate, attendant, driver or station, grouped by one of them with a count per group,
// and counted per kind and week (weeks from Monday to Sunday). The window "Alertas do Período" and
// `epta warnings` run it; the statement is sql::alertasAbastecimentos(), every value bound.
//
//     AlertasPeriodo alertas(1, de, ate);
//     alertas.filtrar(DimensaoAlerta::Placa, QStringLiteral("ABC1D23"));
//     alertas.abrir(lista);                                   // the data set a grid shows
//     const QList<AlertaPeriodo> linhas = AlertasPeriodo::ler(lista);
//     const QList<GrupoAlertas> porTipo = AlertasPeriodo::agrupar(linhas, DimensaoAlerta::Tipo);

#include "eptacoreexport.h"
#include "exportacaoplanilha.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace vorta::db {
class Query;
}

namespace vorta::epta {

/// What the warnings are grouped and narrowed by: the kind (TIPO_ALERTA), the plate (PLACA), the
/// attendant (CODIGO_FRENTISTA), the driver (CPF_CNPJ_MOTORISTA) and the station (NUMERO_POSTO).
enum class DimensaoAlerta { Tipo, Placa, Frentista, Motorista, Posto };

/// One warning of a fuelling, as the list gives it.
struct AlertaPeriodo {
    double idImportacao = 0;
    double idItem = 0;
    QDateTime data;   ///< of the fuelling
    QString tipo;
    QString mensagem;
    QString placa;
    QVariant frentista;   ///< the attendant's code; null without one
    QString nomeFrentista;
    QString motorista;   ///< the driver's CPF or CNPJ; empty without one
    QString nomeMotorista;
    QVariant posto;   ///< the station's number; null without one
};

/// One group of warnings: the value they share (null: those without a value) as a filter takes it, its
/// label for the user and how many warnings it holds.
struct GrupoAlertas {
    QVariant chave;
    QString rotulo;
    int quantidade = 0;
};

/// The warnings per kind and week: one week per Monday from the period's first week to its last
/// (weeks without warnings included), the kinds in alphabetical order, and quantidades[kind][week].
struct VORTA_EPTA_CORE_EXPORT AlertasPorSemana {
    QList<QDate> semanas;
    QStringList tipos;
    QList<QList<int>> quantidades;
    /// "dd/mm" of a week's Monday, as the chart's categories show it.
    static QString rotuloSemana(const QDate& segunda);
};

class VORTA_EPTA_CORE_EXPORT AlertasPeriodo {
public:
    /// The period the window offers first: the last 7 days up to today.
    static constexpr int diasPadrao = 7;

    AlertasPeriodo(double codigoEmpresa, const QDate& de, const QDate& ate);

    double codigoEmpresa() const { return m_codigoEmpresa; }
    QDate de() const { return m_de; }
    QDate ate() const { return m_ate; }

    /// Another period; the filters stay.
    void setPeriodo(const QDate& de, const QDate& ate)
    {
        m_de = de;
        m_ate = ate;
    }
    /// What is wrong with the company and period, in words (periodo.h); empty when it can be listed.
    QString conferir() const;

    /// Narrows the list to the warnings whose value of that dimension is `chave` (null: those without a
    /// value); replaces an earlier value of the same dimension.
    void filtrar(DimensaoAlerta dimensao, const QVariant& chave);
    void removerFiltro(DimensaoAlerta dimensao);
    void removerFiltros();
    /// The value a dimension is narrowed to; none when it is not.
    std::optional<QVariant> filtro(DimensaoAlerta dimensao) const;
    /// The filters in words ("Placa: ABC1D23; Tipo: CONSUMO"); empty without any.
    QString descricaoFiltros() const;

    /// Gives a data set the statement with the filters, binds the company, period and values and opens it.
    void abrir(db::Query& lista) const;
    /// Writes the list (the filters applied) to the sheet, read one row at a time; gives the rows written.
    int exportar(ExportacaoPlanilha& planilha) const;

    /// Every row of a data set that abrir() opened (its current row stays).
    static QList<AlertaPeriodo> ler(db::Query& lista);
    /// The groups of a dimension, the largest first (ties by label); the warnings without a value last.
    static QList<GrupoAlertas> agrupar(const QList<AlertaPeriodo>& alertas, DimensaoAlerta dimensao);
    /// The warnings per kind and per week of the period.
    static AlertasPorSemana porSemana(const QList<AlertaPeriodo>& alertas, const QDate& de, const QDate& ate);

    /// The dimension's name for the user ("Tipo", "Placa", "Frentista", "Motorista", "Posto").
    static QString nomeDimensao(DimensaoAlerta dimensao);
    /// The value of a warning in a dimension, as a filter takes it.
    static QVariant chave(const AlertaPeriodo& alerta, DimensaoAlerta dimensao);
    /// The label of a warning's group in a dimension ("12 - JOÃO", "(sem motorista)").
    static QString rotulo(const AlertaPeriodo& alerta, DimensaoAlerta dimensao);

    /// The sheet's name of an export of the list.
    static QString nomeAba();

private:
    void preparar(db::Query& lista) const;

    double m_codigoEmpresa;
    QDate m_de;
    QDate m_ate;
    QMap<DimensaoAlerta, QVariant> m_filtros;
};

}   // namespace vorta::epta
