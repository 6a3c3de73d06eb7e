#pragma once
// "Consumo por Veículo": the fuel consumption of each vehicle of a company over a period, from its
// processed fuellings (consumoveiculo.h says how each figure is worked out). A sortable grid of the
// figures, printed through the listing report, and two charts: km/l per vehicle as bars, and the
// chosen vehicle's km/l at each fuelling as a line. The console opens it for its company and period.

#include "eptaexport.h"

#include "forms/tf_entrygrid5.h"

#include <QDate>

class QChart;
class QChartView;
class QLabel;
class QSplitter;

namespace vorta::ui {
class DataGrid;
}

namespace vorta::epta {

class VORTA_EPTA_EXPORT TF_ConsumoVeiculo : public forms::TF_EntryGrid5 {
    Q_OBJECT
public:
    /// empresa: the company as the console shows it ("code-name"), for the heading.
    TF_ConsumoVeiculo(double codigoEmpresa, const QString& empresa, const QDate& de, const QDate& ate,
                      QWidget* parent = nullptr);
    ~TF_ConsumoVeiculo() override;

    QLabel* lblFiltro = nullptr;
    QSplitter* splitter = nullptr;
    ui::DataGrid* cxGridConsumo = nullptr;
    QChartView* chartVeiculos = nullptr;   ///< km/l per vehicle, bars
    QChartView* chartEvolucao = nullptr;   ///< the chosen vehicle's km/l over time, a line

    /// The text an empty period shows in place of the charts.
    static QString semDados();

    // --- handlers -------------------------------------------------------------------------------------
    void B_LocalizaClick() override;
    void MainTableAfterOpen() override;
    /// Sorts by the column in the order the title's indicator shows.
    void CliqueTituloConsumo(int column);
    void MainTableAfterScroll();

protected:
    void FormShow() override;

private:
    void mostrarVeiculos();
    void mostrarEvolucao(const QString& placa);

    double m_codigoEmpresa;
    QDate m_de;
    QDate m_ate;
    QString m_placaMostrada;
    bool m_aberto = false;   ///< the period was searched (the base's show opens the list unbound)
};

}   // namespace vorta::epta
