#pragma once
// "Consumo por Veículo": the fuel consumption of each vehicle of a company over a period, from its
// processed fuellings (consumoveiculo.h says how each figure is worked out). A sortable grid of the
// figures, printed through the listing report, and two charts: km/l per vehicle as bars, and the
// chosen vehicle's km/l at each fuelling as a line. The console opens it for its company and period.

#include "eptaexport.h"

#include "forms/tf_entrygrid5.h"

#include <QDate>
#include <QDateTime>

class QChart;
class QChartView;
class QLabel;
class QScatterSeries;
class QSplitter;

namespace vorta::ui {
class DataGrid;
class DbDateEdit;
}   // namespace vorta::ui

namespace vorta::epta {

class VORTA_EPTA_EXPORT TF_ConsumoVeiculo : public forms::TF_EntryGrid5 {
    Q_OBJECT
public:
    /// The days the period covers when the window opens without one: the last 30 up to today.
    static constexpr int diasPadrao = 30;

    /// empresa: the company as the console shows it ("code-name"), for the heading. The period boxes
    /// start with de and ate.
    TF_ConsumoVeiculo(double codigoEmpresa, const QString& empresa, const QDate& de, const QDate& ate,
                      QWidget* parent = nullptr);
    /// With the last diasPadrao days up to the server's today.
    TF_ConsumoVeiculo(double codigoEmpresa, const QString& empresa, QWidget* parent = nullptr);
    ~TF_ConsumoVeiculo() override;

    ui::DbDateEdit* edtDataInicial = nullptr;
    ui::DbDateEdit* edtDataFinal = nullptr;
    QLabel* lblFiltro = nullptr;
    QSplitter* splitter = nullptr;
    /// One row per vehicle; its footer row holds the fleet's totals over the period (footerText).
    ui::DataGrid* cxGridConsumo = nullptr;
    QChartView* chartVeiculos = nullptr;   ///< km/l per vehicle, bars
    QChartView* chartEvolucao = nullptr;   ///< the chosen vehicle's km/l over time, a line
    /// The chosen vehicle's fuellings with a consumption warning (TIPO_ALERTA 'CONSUMO'), over its line;
    /// none when it has no such warning.
    QScatterSeries* alertasConsumo() const;
    /// What the pointer over a point of the line shows ("05/03/2025 08:00 - 9,50 km/l").
    static QString dicaPonto(const QDateTime& quando, double kmPorLitro);

    /// The text an empty period shows in place of the charts.
    static QString semDados();

    QDate de() const { return m_de; }
    QDate ate() const { return m_ate; }

    // --- handlers -------------------------------------------------------------------------------------
    /// Lists the period of the boxes; a period upside down or missing is told, and the list stays.
    void B_LocalizaClick() override;
    void MainTableAfterOpen() override;
    /// Sorts by the column in the order the title's indicator shows; the chosen vehicle stays chosen.
    void CliqueTituloConsumo(int column);
    void MainTableAfterScroll();

protected:
    void FormShow() override;

private:
    void mostrarPeriodo(const QString& empresa);
    void mostrarVeiculos();
    void mostrarTotais();
    void mostrarEvolucao(const QString& placa);

    double m_codigoEmpresa;
    QDate m_de;
    QDate m_ate;
    QString m_empresa;
    QString m_placaMostrada;
    bool m_aberto = false;   ///< the period was searched (the base's show opens the list unbound)
};

}   // namespace vorta::epta
