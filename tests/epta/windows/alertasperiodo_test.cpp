// The window "Alertas do Período" on the warnings of alertasfixture.h, shown offscreen: its list,
// groups and weekly chart, narrowing by a group, printing and exporting what it shows, an empty period;
// and the console's way to it (button and Ctrl+L), with a double-click opening the import's detail
// window at the warning's line.

#include "alertasfixture.h"
#include "forms/whenmodal.h"
#include "leituraplanilha.h"

#include "epta/core/gradesepta.h"
#include "epta/windows/tf_alertasperiodo.h"
#include "epta/windows/tf_integracaoepta.h"
#include "epta/windows/tf_integracaoeptadetalhe.h"
#include "forms/tf_listagem5.h"
#include "frame/routines.h"
#include "platform/report/reportdatasource.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/dbtext.h"
#include "platform/ui/dbdateedit.h"
#include "platform/ui/toolbarbutton.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>

using namespace vorta;
using epta::DimensaoAlerta;
using epta::TF_AlertasPeriodo;
using Call = ui::ScriptedDialogService::Call;

namespace {

// Reads the captions from top to bottom, so that a comparison with a list checks the groups, their
// order and the counts in brackets at once.
QStringList textosDosGrupos(TF_AlertasPeriodo& w)
{
    QStringList t;
    for (int i = 0; i < w.lstGrupos->count(); ++i)
        t << w.lstGrupos->item(i)->text();
    return t;
}

// Matches the start of the caption, so a caller can name a group without its count. Without a
// match the result is null, which clicar() reports as a failure.
QListWidgetItem* grupo(TF_AlertasPeriodo& w, const QString& inicio)
{
    for (int i = 0; i < w.lstGrupos->count(); ++i)
        if (w.lstGrupos->item(i)->text().startsWith(inicio))
            return w.lstGrupos->item(i);
    return nullptr;
}

// A real mouse click on the item's rectangle, so the window reacts as it does to a user. The
// assertion leaves only this helper: after a null item the calling test goes on to its own checks.
void clicar(TF_AlertasPeriodo& w, QListWidgetItem* item)
{
    ASSERT_NE(item, nullptr);
    const QRect r = w.lstGrupos->visualItemRect(item);
    QTest::mouseClick(w.lstGrupos->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
}

/// The chart's bars: the one bar series, its sets' names and values, and the weeks of its axis.
struct Barras {
    // The number of series is filled for any chart; the names and values below stay empty unless
    // there is exactly one bar series.
    int series = 0;
    QStringList tipos;
    QList<QList<qreal>> valores;
    QStringList semanas;
};

Barras barras(TF_AlertasPeriodo& w)
{
    Barras b;
    QChart* chart = w.chartSemanas->chart();
    b.series = int(chart->series().size());
    // The first series is taken only after the count is known to be 1, so an empty chart is not
    // indexed.
    auto* serie = b.series == 1 ? qobject_cast<QAbstractBarSeries*>(chart->series()[0]) : nullptr;
    if (serie)
        for (QBarSet* set : serie->barSets()) {
            b.tipos << set->label();
            QList<qreal> v;
            for (int i = 0; i < set->count(); ++i)
                v << set->at(i);
            b.valores << v;
        }
    // value(0) gives null for a chart without a horizontal axis; the cast then gives null too and
    // the weeks stay empty.
    if (auto* eixo = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0)))
        b.semanas = eixo->categories();
    return b;
}

/// The listing as the window builds it, without the preview: the rows it would print.
struct ListagemGravada : forms::TF_Listagem5 {
    // Static because the window makes and destroys the listing itself, and the test reads these
    // after it is gone. A value of -1 means that no preview ran or that the report had no data
    // source, unlike 0 rows.
    static inline int linhas = -1;
    static inline QString titulo;
    void preview() override
    {
        linhas = m_report.dataSource() ? m_report.dataSource()->rowCount() : -1;
        titulo = QRLabel1->caption();
    }
};

}   // namespace

class AlertasJanela : public AlertasFixture { };

TEST_F(AlertasJanela, ShowsTheGroupsTheListAndABarPerKindAndWeek)
{
    TF_AlertasPeriodo w(1, QStringLiteral("1-EMPRESA"), kDe, kAte);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The title carries the period passed to the constructor; the constants come from the base
    // fixture.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Alertas do Período - 05/03/2025 a 16/03/2025"));
    EXPECT_EQ(w.MainTable.recordCount(), 6);
    EXPECT_EQ(textosDosGrupos(w),
              QStringList({QStringLiteral("Todos (6)"), QStringLiteral("CONSUMO (2)"), QStringLiteral("QUANTIDADE (2)"),
                           QStringLiteral("ENCERRANTE (1)"), QStringLiteral("INTERVALO (1)")}));
    // The groups above stand by falling count, the bars by name. The values hold one number per
    // week: 1+0+1+1 = 3 warnings in the first week and 1+1+0+1 = 3 in the second, together the 6
    // of the list.
    Barras b = barras(w);
    EXPECT_EQ(b.series, 1);
    EXPECT_EQ(b.tipos,
              QStringList({QStringLiteral("CONSUMO"), QStringLiteral("ENCERRANTE"), QStringLiteral("INTERVALO"),
                           QStringLiteral("QUANTIDADE")}));
    EXPECT_EQ(b.valores, QList<QList<qreal>>({{1, 1}, {0, 1}, {1, 0}, {1, 1}}));
    // A week is named by its Monday: 05/03/2025 is a Wednesday, so its bar is labelled 03/03, a
    // day before the period begins; 16/03 is the Sunday that ends the week of 10/03.
    EXPECT_EQ(b.semanas, QStringList({QStringLiteral("03/03"), QStringLiteral("10/03")}));

    // By plate; a click on a plate narrows the list, the chart and the other groups to it.
    w.cmbAgrupamento->setCurrentIndex(w.cmbAgrupamento->findText(QStringLiteral("Placa")));
    EXPECT_EQ(textosDosGrupos(w),
              QStringList({QStringLiteral("Todos (6)"), QStringLiteral("ABC1D23 (3)"), QStringLiteral("DEF4G56 (2)"),
                           QStringLiteral("GHI7J89 (1)")}));
    clicar(w, grupo(w, QStringLiteral("DEF4G56")));
    EXPECT_EQ(w.MainTable.recordCount(), 2);
    EXPECT_TRUE(w.lblFiltros->text().contains(QStringLiteral("Placa: DEF4G56"))) << w.lblFiltros->text().toStdString();
    EXPECT_EQ(w.lstGrupos->currentItem()->text(), QStringLiteral("DEF4G56 (2)"));
    b = barras(w);
    EXPECT_EQ(b.tipos, QStringList({QStringLiteral("CONSUMO"), QStringLiteral("ENCERRANTE")}));
    // The first week stays on the axis with zeros, though both warnings of this plate fall in the
    // second.
    EXPECT_EQ(b.valores, QList<QList<qreal>>({{0, 1}, {0, 1}}));
    // Then by attendant, within that plate: the one without an attendant is a group of its own.
    w.cmbAgrupamento->setCurrentIndex(w.cmbAgrupamento->findText(QStringLiteral("Frentista")));
    EXPECT_EQ(textosDosGrupos(w),
              QStringList({QStringLiteral("Todos (2)"), QStringLiteral("501 - JOÃO BATISTA DA SILVA (1)"),
                           QStringLiteral("(sem frentista) (1)")}));
    clicar(w, grupo(w, QStringLiteral("(sem frentista)")));
    ASSERT_EQ(w.MainTable.recordCount(), 1);
    EXPECT_EQ(w.MainTable.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM")).asInteger(), 6004);
    // "Todos" lets go of the dimension shown; "Limpar filtros" of every one.
    clicar(w, grupo(w, QStringLiteral("Todos")));
    // From 1 back to 2 and not to 6, because only the attendant was let go; the plate still
    // filters, which is why the button that clears the filters is enabled.
    EXPECT_EQ(w.MainTable.recordCount(), 2);
    ASSERT_TRUE(w.B_LimparFiltros->isEnabled());
    w.B_LimparFiltros->click();
    EXPECT_EQ(w.MainTable.recordCount(), 6);
    EXPECT_FALSE(w.B_LimparFiltros->isEnabled());

    // Another period in the boxes: one day.
    w.edtDataInicial->setValue(QDate(2025, 3, 10));
    w.edtDataFinal->setValue(QDate(2025, 3, 10));
    w.B_Localiza->click();
    // Both ends of the period are included, so the same date in both boxes searches that whole
    // day.
    EXPECT_EQ(w.MainTable.recordCount(), 1);
    EXPECT_EQ(barras(w).semanas, QStringList({QStringLiteral("10/03")}));
    // Upside down: told, and the list stays.
    w.edtDataInicial->setValue(QDate(2025, 3, 11));
    w.B_Localiza->click();
    EXPECT_EQ(dialogs.textsOf(Call::Warning),
              QStringList({QStringLiteral("A data inicial (11/03/2025) é posterior à data final (10/03/2025).")}));
    EXPECT_EQ(w.MainTable.recordCount(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// What the window shows is what it prints and exports: narrowed to a kind, to xlsx and to CSV, read back.
TEST_F(AlertasJanela, PrintsAndExportsTheListAsShown)
{
    TF_AlertasPeriodo w(1, QStringLiteral("1-EMPRESA"), kDe, kAte);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    clicar(w, grupo(w, QStringLiteral("CONSUMO")));
    ASSERT_EQ(w.MainTable.recordCount(), 2);
    // The second row is chosen so that the check of recNo() after the export can tell a kept row
    // from a cursor left on the first or last one.
    w.MainTable.setRecNo(2);

    // The factory is shared by every grid window of the process, so it is kept here and put back
    // right after the click.
    const auto anterior = forms::TF_EntryGrid5::criaListagem;
    forms::TF_EntryGrid5::criaListagem = [] {
        return std::unique_ptr<forms::ListingReport>(std::make_unique<ListagemGravada>());
    };
    ASSERT_TRUE(w.B_Print->isEnabled());
    w.B_Print->click();
    forms::TF_EntryGrid5::criaListagem = anterior;
    EXPECT_EQ(ListagemGravada::linhas, 2);
    EXPECT_TRUE(ListagemGravada::titulo.contains(QStringLiteral("Alertas do Período - 05/03/2025 a 16/03/2025")))
        << ListagemGravada::titulo.toStdString();

    // The captions are taken from the grid's own column list, so the checks below follow a change
    // in the order of the columns.
    QStringList titulos;
    for (const ui::GridColumn& c : epta::colunasAlertas())
        titulos << c.caption;
    const QString xlsx = dir.filePath(QStringLiteral("alertas.xlsx"));
    dialogs.answerFile(xlsx);
    w.B_Exportar->click();
    const leitura::Planilha p = leitura::xlsx(xlsx);
    EXPECT_EQ(p.nomeAba, QStringLiteral("Alertas"));
    // One row of captions and the two warnings of the kind chosen.
    EXPECT_EQ(p.linhas, 3);
    const auto coluna = [&titulos](const QString& titulo) {
        // Index 0 gives "A", index 1 gives "B". The title must be one of the list and lie in the
        // first 26 columns, since only one letter is made.
        return QString(QChar(char16_t(u'A' + titulos.indexOf(titulo))));
    };
    EXPECT_EQ(p.celula(coluna(QStringLiteral("Tipo")) + QStringLiteral("1")).valor, QStringLiteral("Tipo"));
    EXPECT_EQ(p.celula(coluna(QStringLiteral("Placa")) + QStringLiteral("2")).valor, QStringLiteral("ABC1D23"));
    EXPECT_EQ(p.celula(coluna(QStringLiteral("Placa")) + QStringLiteral("3")).valor, QStringLiteral("DEF4G56"));
    EXPECT_EQ(p.formatoDe(coluna(QStringLiteral("Data e Hora")) + QStringLiteral("2")),
              QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    EXPECT_EQ(w.MainTable.recNo(), 2) << "the chosen row stays";

    const QString csv = dir.filePath(QStringLiteral("alertas.csv"));
    dialogs.answerFile(csv);
    QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The three bytes are the UTF-8 byte order mark; they are cut off before parsing, or the first
    // caption would not compare equal.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> registros = leitura::csv(QString::fromUtf8(bytes.mid(3)));
    ASSERT_EQ(registros.size(), 3);
    EXPECT_EQ(registros[0], titulos);
    EXPECT_EQ(registros[2].value(titulos.indexOf(QStringLiteral("Alerta"))),
              QStringLiteral("Alerta CONSUMO da linha 6003"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AlertasJanela, AnEmptyPeriodSaysSoAndHasNothingToPrintOrExport)
{
    TF_AlertasPeriodo w(1, QStringLiteral("1-EMPRESA"), QDate(2024, 3, 4), QDate(2024, 3, 10));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.MainTable.isEmpty());
    EXPECT_EQ(textosDosGrupos(w), QStringList({QStringLiteral("Todos (0)"), TF_AlertasPeriodo::semDados()}));
    EXPECT_TRUE(w.chartSemanas->chart()->series().isEmpty());
    EXPECT_EQ(w.chartSemanas->chart()->title(), QStringLiteral("Não há alertas da empresa no período."));
    // The two actions differ here: printing is disabled, while the export button still takes the
    // click and answers with a warning.
    EXPECT_FALSE(w.B_Print->isEnabled());
    w.B_Exportar->click();
    EXPECT_EQ(dialogs.textsOf(Call::Warning), QStringList({QStringLiteral("Não há alertas na lista a exportar.")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// From the console: the button and Ctrl+L open the window for the chosen company over the last 7 days up
// to today; a double-click on a warning opens the detail window of its import with its line chosen, also
// for an import the console's list does not show.
TEST_F(AlertasJanela, TheConsoleOpensItAndADoubleClickOpensTheImportAtItsLine)
{
    epta::TF_IntegracaoEPTA console;
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    // The server's date and not the workstation's, because the period the console proposes ends on
    // the server's today.
    const QDate hoje = frame::DataHoraServidor().date();
    QStringList periodos;
    // Runs while the window is modal, so it has to close it: until then the click that opened it
    // does not return.
    const auto olhar = [&periodos](TF_AlertasPeriodo* w) {
        periodos << w->edtDataInicial->value().toString(Qt::ISODate) + QLatin1Char(' ')
                + w->edtDataFinal->value().toString(Qt::ISODate) + QLatin1Char(' ')
                + QString::number(w->MainTable.recordCount());
        w->close();
    };
    // Set up before the click, which blocks until the window is closed.
    whenModal<TF_AlertasPeriodo>(olhar);
    console.B_AlertasPeriodo->click();
    // A key shortcut reaches only the active window, and the window just closed had taken the
    // activation.
    console.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&console));
    whenModal<TF_AlertasPeriodo>(olhar);
    QTest::keyClick(&console, Qt::Key_L, Qt::ControlModifier);
    // Six days back and not seven, because both ends count: for 10/03 the period is 04/03 to
    // 10/03, seven days. The last number is the count of warnings, none in these days.
    const QString esperado = hoje.addDays(-6).toString(Qt::ISODate) + QLatin1Char(' ') + hoje.toString(Qt::ISODate)
        + QStringLiteral(" 0");
    EXPECT_EQ(periodos, QStringList({esperado, esperado}));

    // The console lists today's imports; the warning's import is of 18/03/2025.
    QList<double> linhasAbertas;
    QString cabecalho;
    // Stands in for the modal loop of the detail window: it shows the window, notes where it
    // opened and closes it, so the double-click further down returns.
    console.detalhe()->showModal = [&](forms::TF_DetailGrid5& base) {
        auto& d = static_cast<epta::TF_IntegracaoEPTADetalhe&>(base);
        d.show();
        linhasAbertas << d.qryImportacaoItem.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM")).asFloat();
        const QModelIndex atual = d.grdDetalhe->currentIndex();
        // recNo() counts from 1 and the grid's rows from 0: record 3 is row 2.
        EXPECT_EQ(atual.row(), d.qryImportacaoItem.recNo() - 1) << "the grid shows the line chosen";
        cabecalho = d.txtIdImportacao->text();
        d.close();
    };
    bool aberta = false;
    whenModal<TF_AlertasPeriodo>([&](TF_AlertasPeriodo* w) {
        aberta = true;
        w->edtDataInicial->setValue(kDe);
        w->edtDataFinal->setValue(kAte);
        w->B_Localiza->click();
        // The warning of line 6003 (DEF4G56 on 10/03), fourth in the list.
        const QPoint celula = w->cxGridAlertas->visualRect(w->cxGridAlertas->model()->index(3, 0)).center();
        // The single click chooses the row first, as it happens for a user; the double-click then
        // opens the import of the chosen warning.
        QTest::mouseClick(w->cxGridAlertas->viewport(), Qt::LeftButton, {}, celula);
        QTest::mouseDClick(w->cxGridAlertas->viewport(), Qt::LeftButton, {}, celula);
        QApplication::processEvents();
        EXPECT_EQ(w->MainTable.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM")).asInteger(), 6003)
            << "the list, read again, stays on the warning";
        w->close();
    });
    console.B_AlertasPeriodo->click();
    EXPECT_TRUE(aberta);
    // A list and not a single value, so that a double-click that opened the window twice would
    // show here.
    EXPECT_EQ(linhasAbertas, QList<double>({6003}));
    EXPECT_EQ(cabecalho, QStringLiteral("801"));
    // The console's period has moved to the day of the import, which its list of today's imports
    // did not hold.
    EXPECT_EQ(console.edtDataInicial->value(), QDate(2025, 3, 18));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}
