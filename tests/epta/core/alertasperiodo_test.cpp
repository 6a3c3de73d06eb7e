// The warnings of a period: the list the statement gives on the fixture's fuellings (period edges,
// situations, companies, filters with and without a value), the groups and their counts, the weekly
// buckets, the default period and an empty period; and the list written to a CSV read back.

#include "alertasfixture.h"
#include "leituraplanilha.h"

#include "epta/core/alertasperiodo.h"
#include "epta/core/gradesepta.h"
#include "epta/core/periodo.h"
#include "platform/db/query.h"

#include <QBuffer>

using namespace vorta;
using epta::AlertaPeriodo;
using epta::AlertasPeriodo;
using epta::DimensaoAlerta;

namespace {

/// Each listed warning as "line kind".
QStringList linhas(const QList<AlertaPeriodo>& alertas)
{
    // The order of the list is kept, so a comparison with linhas checks the order of the warnings
    // as well as which ones came.
    QStringList l;
    for (const AlertaPeriodo& a : alertas)
        l << QStringLiteral("%1 %2").arg(a.idItem).arg(a.tipo);
    return l;
}

/// Each group as "label=count".
QStringList grupos(const QList<epta::GrupoAlertas>& g)
{
    // Built from the label shown and the count, in the order agrupar gives; the key of a group is
    // not part of it and is checked apart, by filtering with it.
    QStringList l;
    for (const epta::GrupoAlertas& x : g)
        l << QStringLiteral("%1=%2").arg(x.rotulo).arg(x.quantidade);
    return l;
}

}   // namespace

// Adds to the fixture one step the tests share: running an AlertasPeriodo and taking its warnings
// as a list.
class AlertasDoPeriodo : public AlertasFixture {
protected:
    // The query lives only inside this call: abrir opens it with the period, company and filters
    // of alertas, and ler turns its rows into values that outlive it. Each call queries again, so
    // a filter added or removed between two calls shows in the second.
    QList<AlertaPeriodo> listar(const AlertasPeriodo& alertas)
    {
        db::Query lista;
        alertas.abrir(lista);
        return AlertasPeriodo::ler(lista);
    }
};

// The period runs from its first day's midnight to its last day's last second; cancelled imports and
// other companies are not listed; each line's warnings come by kind; the names of attendant and driver.
TEST_F(AlertasDoPeriodo, ListsEveryWarningOfTheCompanysFuellingsInThePeriod)
{
    // kDe is 05/03/2025 and kAte 16/03/2025, both days included.
    const QList<AlertaPeriodo> alertas = listar(AlertasPeriodo(1, kDe, kAte));
    // One entry per warning, not per fuelling: 6001 has two and comes twice, INTERVALO before
    // QUANTIDADE, so five fuellings give six entries. 6005 stands before 6004, so the list does
    // not follow the line number.
    EXPECT_EQ(linhas(alertas),
              QStringList({QStringLiteral("6001 INTERVALO"), QStringLiteral("6001 QUANTIDADE"),
                           QStringLiteral("6002 CONSUMO"), QStringLiteral("6003 CONSUMO"),
                           QStringLiteral("6005 QUANTIDADE"), QStringLiteral("6004 ENCERRANTE")}));
    // ASSERT, not EXPECT: the lines below index up to alertas[5], and a shorter list must end the
    // test here.
    ASSERT_EQ(alertas.size(), 6);
    const AlertaPeriodo& primeiro = alertas[0];
    EXPECT_EQ(primeiro.idImportacao, 801);
    EXPECT_EQ(primeiro.data, em(5, 3));
    EXPECT_EQ(primeiro.placa, QStringLiteral("ABC1D23"));
    EXPECT_EQ(primeiro.nomeFrentista, QStringLiteral("JOÃO BATISTA DA SILVA"));
    EXPECT_EQ(primeiro.nomeMotorista, QStringLiteral("CARLOS ALBERTO PEREIRA"));
    EXPECT_EQ(primeiro.mensagem, QStringLiteral("Alerta INTERVALO da linha 6001"));
    // alertas[3] is 6003, without a driver, and alertas[5] is 6004, without an attendant. The
    // absence must reach the list as an empty text and as a null, not as a made-up code.
    EXPECT_TRUE(alertas[3].motorista.isEmpty());
    EXPECT_TRUE(alertas[5].frentista.isNull());

    // Company 2 sees its own; the two days just outside the period each see one.
    EXPECT_EQ(linhas(listar(AlertasPeriodo(2, kDe, kAte))), QStringList({QStringLiteral("6009 CONSUMO")}));
    // A period may begin and end on the same day. These two one-day periods, 04/03 and 17/03, show
    // that 6006 and 6007 exist and are left out above only because of their dates.
    EXPECT_EQ(linhas(listar(AlertasPeriodo(1, kDe.addDays(-1), kDe.addDays(-1)))),
              QStringList({QStringLiteral("6006 QUANTIDADE")}));
    EXPECT_EQ(linhas(listar(AlertasPeriodo(1, kAte.addDays(1), kAte.addDays(1)))),
              QStringList({QStringLiteral("6007 QUANTIDADE")}));
}

TEST_F(AlertasDoPeriodo, FiltersNarrowTheListByValueOrByTheAbsenceOfOne)
{
    // One set of filters, the list it must leave and the text that describes it.
    struct Caso {
        const char* nome;
        // A null QVariant asks for the fuellings without a value in that dimension; it does not
        // mean "no filter". The pairs are applied in this order, which is also the order of the
        // description.
        QList<std::pair<DimensaoAlerta, QVariant>> filtros;
        QStringList esperado;
        QString descricao;
    };
    // The keys carry the type of their dimension: numbers for attendant and station (501.0,
    // described as "501"), text for plate, kind and driver, whose leading zeros count. The
    // description shows the code, not the person's name.
    const Caso casos[] = {
        {"plate",
         {{DimensaoAlerta::Placa, QStringLiteral("ABC1D23")}},
         {QStringLiteral("6001 INTERVALO"), QStringLiteral("6001 QUANTIDADE"), QStringLiteral("6002 CONSUMO")},
         QStringLiteral("Placa: ABC1D23")},
        {"kind and plate",
         {{DimensaoAlerta::Tipo, QStringLiteral("CONSUMO")}, {DimensaoAlerta::Placa, QStringLiteral("DEF4G56")}},
         {QStringLiteral("6003 CONSUMO")},
         QStringLiteral("Tipo: CONSUMO; Placa: DEF4G56")},
        {"attendant",
         {{DimensaoAlerta::Frentista, 501.0}},
         {QStringLiteral("6001 INTERVALO"), QStringLiteral("6001 QUANTIDADE"), QStringLiteral("6003 CONSUMO")},
         QStringLiteral("Frentista: 501")},
        {"no attendant",
         {{DimensaoAlerta::Frentista, QVariant()}},
         {QStringLiteral("6004 ENCERRANTE")},
         QStringLiteral("Frentista: (sem frentista)")},
        {"driver",
         {{DimensaoAlerta::Motorista, kAna}},
         {QStringLiteral("6002 CONSUMO"), QStringLiteral("6004 ENCERRANTE")},
         QStringLiteral("Motorista: 00067204915801")},
        {"no driver",
         {{DimensaoAlerta::Motorista, QVariant()}},
         {QStringLiteral("6003 CONSUMO")},
         QStringLiteral("Motorista: (sem motorista)")},
        {"station",
         {{DimensaoAlerta::Posto, 2.0}},
         {QStringLiteral("6003 CONSUMO"), QStringLiteral("6004 ENCERRANTE")},
         QStringLiteral("Posto: 2")},
        {"no station",
         {{DimensaoAlerta::Posto, QVariant()}},
         {QStringLiteral("6005 QUANTIDADE")},
         QStringLiteral("Posto: (sem posto)")},
        {"nothing matches", {{DimensaoAlerta::Placa, QStringLiteral("ZZZ9Z99")}}, {}, QStringLiteral("Placa: ZZZ9Z99")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new object for each case, so that no filter is carried over from the one before.
        AlertasPeriodo alertas(1, kDe, kAte);
        // Filters add up, and a warning must pass them all: CONSUMO alone leaves 6002 and 6003,
        // and plate DEF4G56 then drops 6002, which belongs to ABC1D23.
        for (const auto& [dimensao, valor] : c.filtros)
            alertas.filtrar(dimensao, valor);
        EXPECT_EQ(linhas(listar(alertas)), c.esperado);
        EXPECT_EQ(alertas.descricaoFiltros(), c.descricao);
        // Without the filters, the whole period again.
        alertas.removerFiltros();
        // The same object is listed again, so removerFiltros must leave the company and the period
        // untouched: six warnings, as with no filter.
        EXPECT_EQ(listar(alertas).size(), 6);
    }
}

TEST_F(AlertasDoPeriodo, GroupsCountTheirWarningsLargestFirstAndThoseWithoutAValueLast)
{
    // Listed once for all the cases: agrupar counts the rows already read and needs no query of
    // its own.
    const QList<AlertaPeriodo> alertas = listar(AlertasPeriodo(1, kDe, kAte));
    struct Caso {
        DimensaoAlerta dimensao;
        QStringList esperado;
    };
    // Equal counts are ordered by label: CONSUMO before QUANTIDADE, both with 2. The group without
    // a value goes last by its own rule: "(sem frentista)" ties with 502 and 503 at 1, and by its
    // label it would come before them. In each dimension the counts add up to the six warnings, so
    // none is lost or counted twice.
    const Caso casos[] = {
        {DimensaoAlerta::Tipo,
         {QStringLiteral("CONSUMO=2"), QStringLiteral("QUANTIDADE=2"), QStringLiteral("ENCERRANTE=1"),
          QStringLiteral("INTERVALO=1")}},
        {DimensaoAlerta::Placa,
         {QStringLiteral("ABC1D23=3"), QStringLiteral("DEF4G56=2"), QStringLiteral("GHI7J89=1")}},
        {DimensaoAlerta::Frentista,
         {QStringLiteral("501 - JOÃO BATISTA DA SILVA=3"), QStringLiteral("502 - MARIA APARECIDA SOUZA=1"),
          QStringLiteral("503 - PEDRO HENRIQUE LIMA=1"), QStringLiteral("(sem frentista)=1")}},
        {DimensaoAlerta::Motorista,
         {QStringLiteral("00030571298460 - CARLOS ALBERTO PEREIRA=3"),
          QStringLiteral("00067204915801 - ANA PAULA FERREIRA=2"), QStringLiteral("(sem motorista)=1")}},
        {DimensaoAlerta::Posto, {QStringLiteral("1=3"), QStringLiteral("2=2"), QStringLiteral("(sem posto)=1")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(AlertasPeriodo::nomeDimensao(c.dimensao).toStdString());
        const QList<epta::GrupoAlertas> g = AlertasPeriodo::agrupar(alertas, c.dimensao);
        EXPECT_EQ(grupos(g), c.esperado);
        // A group's key narrows the list to exactly its count.
        for (const epta::GrupoAlertas& grupo : g) {
            AlertasPeriodo filtrado(1, kDe, kAte);
            // The key goes back to the filter as it came, not the label, which may hold a name
            // too. For the group without a value this works only if its key is what filtrar takes
            // as an absence.
            filtrado.filtrar(c.dimensao, grupo.chave);
            EXPECT_EQ(listar(filtrado).size(), grupo.quantidade) << grupo.rotulo.toStdString();
        }
    }
}

// Weeks run from Monday to Sunday: Sunday 23:59:59 is the first week's, Monday 00:00 the second's.
TEST_F(AlertasDoPeriodo, WeeksCountEachKindFromMondayToSunday)
{
    // The period is passed beside the list because the weeks come from it, not from the rows.
    const epta::AlertasPorSemana s = AlertasPeriodo::porSemana(listar(AlertasPeriodo(1, kDe, kAte)), kDe, kAte);
    // kDe is a Wednesday, so the first week is named by a Monday two days before the period; a
    // week is not cut to the period's edge.
    EXPECT_EQ(s.semanas, QList<QDate>({QDate(2025, 3, 3), QDate(2025, 3, 10)}));
    EXPECT_EQ(s.tipos,
              QStringList({QStringLiteral("CONSUMO"), QStringLiteral("ENCERRANTE"), QStringLiteral("INTERVALO"),
                           QStringLiteral("QUANTIDADE")}));
    // One row per kind, in the order of tipos, and one column per week, in the order of semanas.
    // ENCERRANTE is {0, 1}: a week without that kind holds a zero, so every row has the same
    // length. CONSUMO is {1, 1}, as 6002 falls on Sunday 09/03 at 23:59:59 and 6003 in the next
    // week.
    EXPECT_EQ(s.quantidades, QList<QList<int>>({{1, 1}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(epta::AlertasPorSemana::rotuloSemana(s.semanas[1]), QStringLiteral("10/03"));
}

// Without fuellings with warnings: an empty list, no groups, the weeks without kinds; not an error, unlike
// a period upside down or an unknown company.
TEST_F(AlertasDoPeriodo, AnEmptyPeriodGivesAnEmptyListNotAnError)
{
    const AlertasPeriodo vazio(1, QDate(2024, 3, 4), QDate(2024, 3, 17));
    // conferir answers with the text of the problem, and an empty text means the period can be
    // used.
    EXPECT_TRUE(vazio.conferir().isEmpty());
    // The period's and the company's checks are conferirPeriodo's (worded as the consumption's).
    EXPECT_EQ(AlertasPeriodo(1, kAte, kDe).conferir(),
              QStringLiteral("A data inicial (16/03/2025) é posterior à data final (05/03/2025)."));
    EXPECT_EQ(AlertasPeriodo(77, kDe, kAte).conferir(), QStringLiteral("Empresa 77 não cadastrada."));
    const QList<AlertaPeriodo> alertas = listar(vazio);
    EXPECT_TRUE(alertas.isEmpty());
    EXPECT_TRUE(AlertasPeriodo::agrupar(alertas, DimensaoAlerta::Tipo).isEmpty());
    const epta::AlertasPorSemana s = AlertasPeriodo::porSemana(alertas, vazio.de(), vazio.ate());
    // 04/03/2024 is a Monday and 17/03/2024 a Sunday: two whole weeks, present even with nothing
    // to count.
    EXPECT_EQ(s.semanas.size(), 2);
    EXPECT_TRUE(s.tipos.isEmpty());
    EXPECT_TRUE(s.quantidades.isEmpty());
}

TEST(PeriodoPadrao, TheLastDaysUpToTodayBothIncluded)
{
    // A day taken as today, the length of the period and the first day expected.
    struct Caso {
        QDate hoje;
        int dias;
        QDate de;
    };
    // Today counts as one of the days, so the start is dias - 1 days back: 7 days up to 18/12
    // begin on 12/12, and 1 day begins and ends today.
    const Caso casos[] = {
        {QDate(2026, 12, 18), 7, QDate(2026, 12, 12)}, {QDate(2026, 12, 18), 30, QDate(2026, 11, 19)},
        {QDate(2024, 3, 1), 7, QDate(2024, 2, 24)},   // across a leap February
        {QDate(2025, 1, 3), 7, QDate(2024, 12, 28)},   // across a year
        {QDate(2026, 12, 18), 1, QDate(2026, 12, 18)},
    };
    for (const Caso& c : casos) {
        const epta::Periodo p = epta::ultimosDias(c.hoje, c.dias);
        EXPECT_EQ(p.de, c.de) << c.hoje.toString(Qt::ISODate).toStdString() << ' ' << c.dias;
        EXPECT_EQ(p.ate, c.hoje);
        // daysTo gives the distance between the dates, one less than the days covered, hence the +
        // 1.
        EXPECT_EQ(p.de.daysTo(p.ate) + 1, c.dias);
    }
}

// The filtered list written as CSV with the window's columns, read back.
TEST_F(AlertasDoPeriodo, TheListGoesToACsvWithTheWindowsColumns)
{
    AlertasPeriodo alertas(1, kDe, kAte);
    alertas.filtrar(DimensaoAlerta::Tipo, QStringLiteral("CONSUMO"));
    // The sheet is written to memory, so the test leaves no file behind.
    QBuffer saida;
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    epta::ExportacaoPlanilha planilha(saida, epta::colunasAlertas());
    // exportar returns the number of warnings written, without the title line, and respects the
    // filter: two of the six.
    EXPECT_EQ(alertas.exportar(planilha), 2);
    // Ends the sheet before its bytes are read back below.
    planilha.concluir();
    const QString texto = QString::fromUtf8(saida.data());
    EXPECT_FALSE(texto.startsWith(QChar(0xFEFF))) << "no byte-order mark on a device";
    const QList<QStringList> registros = leitura::csv(texto);
    // The title line and the two warnings; the indexes used below depend on it.
    ASSERT_EQ(registros.size(), 3);
    QStringList titulos;
    for (const ui::GridColumn& c : epta::colunasAlertas())
        titulos << c.caption;
    EXPECT_EQ(registros[0], titulos);
    // Finds a field by its column title, so these checks do not depend on the column order. An
    // unknown title gives index -1, for which value returns an empty text, and the comparison
    // fails instead of reading out of range.
    const auto campo = [&](int registro, const QString& titulo) {
        return registros[registro].value(titulos.indexOf(titulo));
    };
    // The first record is 6002, on the last second of a Sunday: the seconds must be written too.
    EXPECT_EQ(campo(1, QStringLiteral("Data e Hora")), QStringLiteral("09/03/2025 23:59:59"));
    EXPECT_EQ(campo(1, QStringLiteral("Placa")), QStringLiteral("ABC1D23"));
    EXPECT_EQ(campo(2, QStringLiteral("Tipo")), QStringLiteral("CONSUMO"));
    EXPECT_EQ(campo(2, QStringLiteral("Alerta")), QStringLiteral("Alerta CONSUMO da linha 6003"));
    EXPECT_EQ(campo(2, QStringLiteral("Nome Frentista")), QStringLiteral("JOÃO BATISTA DA SILVA"));
}
