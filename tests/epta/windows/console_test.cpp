// The integration console and its detail window, shown for real on the demo database: the list of
// imports, adding one and importing a file through the detail window, validating, processing and
// undoing with its buttons, deleting an import and opening the file it stored.

#include "importacaofixture.h"
#include "leituraplanilha.h"
#include "pgtestserver.h"
#include "testdatabase.h"

#include <QRegularExpression>
#include "forms/whenmodal.h"

#include "epta/core/cabecalhoepta.h"
#include "epta/windows/tf_integracaoepta.h"
#include "epta/windows/tabparametrosepta.h"
#include "epta/windows/tf_integracaoeptadetalhe.h"
#include "forms/filterstatement.h"
#include "forms/tf_processarcontabilizacaoinconsistencia.h"
#include "forms/tf_pesquisaglobal.h"
#include "frame/routines.h"
#include "frame/tf_erro.h"
#include "platform/db/oradate.h"
#include "platform/ui/customdrawcell.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/datagridmodel.h"
#include "platform/ui/dbdateedit.h"
#include "platform/ui/dbtext.h"
#include "platform/ui/dblookupcombobox.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/textwindow.h"
#include "platform/ui/toolbarbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QProgressBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QFontInfo>

using namespace vorta;
using epta::TF_IntegracaoEPTA;
using epta::TF_IntegracaoEPTADetalhe;
using Call = ui::ScriptedDialogService::Call;

// Runs the console over the demo database. The helpers write headers straight into the tables
// through the host's connection, read the list back and script the detail window. The tests call
// show() themselves, because the first show already searches: rows that this search is to find
// must be written before it.
class Console : public FormsFixture {
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        // Set before the console is made, so that the console starts with this company in its box.
        dm->SetEmpresa(1);   // the host's current company
        console = std::make_unique<TF_IntegracaoEPTA>();
    }
    void TearDown() override
    {
        // The console goes before the base class takes down its own part, in the reverse order of
        // SetUp().
        console.reset();
        FormsFixture::TearDown();
    }
    void header(int id, int company, const QString& situation, const QString& when = QStringLiteral("SYSDATE"))
    {
        host->execNative(
            QStringLiteral(
                "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, CODIGO_EMPRESA, USUARIO_IMPORTACAO, "
                "DATA_IMPORTACAO, SITUACAO) VALUES (%1, %2, 'VORTA', %3, '%4')")
                .arg(id)
                .arg(company)
                .arg(when == QLatin1String("SYSDATE") ? QStringLiteral("ORA_SYSDATE()") : when, situation));
    }
    // Gives the ids in the order of the list. The walk leaves the cursor at the end, so a test
    // that needs a certain row must go to it again afterwards.
    QList<int> listed()
    {
        QList<int> ids;
        for (console->MainTable.first(); !console->MainTable.eof(); console->MainTable.next())
            ids << console->MainTable.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).asInteger();
        return ids;
    }
    /// What the user does while the detail window is open; then it is closed as the title bar would.
    void whileOpen(std::function<void(TF_IntegracaoEPTADetalhe&)> act)
    {
        // The hook only stores the actions; they run when a button of the console opens the detail
        // window. The function is therefore copied into it, while anything it captured by
        // reference must live until that click. The hook stays in place for later openings until
        // the next call replaces it.
        console->detalhe()->showModal = [act](forms::TF_DetailGrid5& base) {
            auto& w = static_cast<TF_IntegracaoEPTADetalhe&>(base);
            w.show();
            act(w);
            // The actions may have closed the window already.
            if (w.isVisible())
                w.close();
        };
    }
    // Writes one line per string in Latin-1 with CR LF endings, in the fixture's own folder, and
    // gives back the path to answer the file dialog with.
    QString escrever(const QString& nome, const QStringList& linhas)
    {
        const QString path = dir.filePath(nome);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString& l : linhas)
            f.write(l.toLatin1() + "\r\n");
        return path;
    }
    /// A valid fuelling of company 1 by a plate and product: a fuelling of its own at a pump of its own,
    /// so that the lines of a file raise no warnings.
    static QString linha(const char* plate = "ABC1D23", const char* product = "001")
    {
        const QString placa = QString::fromLatin1(plate), produto = QString::fromLatin1(product);
        // Derives the pump from plate and product, so different pairs get pumps of their own while
        // the same pair gives the same line again, which the test of repeated fuellings uses. The
        // remainder keeps the number at 99990 or less, and the 1 added later makes it 1 to 99991,
        // five digits. The default pair "ABC1D23" and "001" ends at 15725 and so gives pump 15726.
        int bomba = 0;
        for (QChar c : placa + produto)
            bomba = (bomba * 31 + c.unicode()) % 99991;
        return ImportacaoFixture::linha(
            {{QStringLiteral("IDENTIFICACAO_VEICULO"), placa},
             {QStringLiteral("IDENTIFICADOR_PRODUTO"), produto},
             {QStringLiteral("IDENTIFICADOR_CUSTOMIZADO"), QStringLiteral("EPTA-%1-%2").arg(placa, produto)},
             {QStringLiteral("NUMERO_BOMBA"), QStringLiteral("%1").arg(bomba + 1, 5, 10, QLatin1Char('0'))}});
    }

    /// Pixels of a widget drawn in navy (the enabled toolbar captions).
    static int navyPixels(QWidget& widget)
    {
        // Counts on the widget as it is drawn now. Grey has equal parts of red, green and blue, so
        // it cannot pass a test that wants blue above 90 and the others below 60; navy (0, 0, 128)
        // passes.
        const QImage image = widget.grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.blue() > 90 && c.red() < 60 && c.green() < 60;
            }
        return n;
    }

    std::unique_ptr<TF_IntegracaoEPTA> console;
};

TEST_F(Console, FirstShowListsTodaysImportsOfTheCurrentCompanyInTheOpenSituations)
{
    // Of the five headers, 703 is cancelled, 704 belongs to another company and 705 is of
    // yesterday; each fails one condition of the first search, which leaves 701 and 702.
    header(701, 1, QStringLiteral("P"));
    header(702, 1, QStringLiteral("R"));
    header(703, 1, QStringLiteral("C"));
    header(704, 2, QStringLiteral("P"));
    header(705, 1, QStringLiteral("P"), QStringLiteral("ORA_SYSDATE() - 1"));
    console->show();
    EXPECT_EQ(console->edtDataInicial->value(), QDate::currentDate());
    EXPECT_EQ(console->edtDataFinal->value(), QDate::currentDate());
    EXPECT_EQ(console->cmbEmpresa->keyValue().toInt(), 1);
    EXPECT_EQ(console->PageControl1->currentWidget(), console->tabImportacoes);
    QList<int> ids = listed();
    // Sorted because the headers are written at nearly the same moment, so their order in the list
    // is not what is checked here.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, QList<int>({701, 702}));

    console->ckbCancelados->setChecked(true);
    console->ckbPendentes->setChecked(false);
    // The period now reaches back to yesterday, yet 705 stays out because it is pending and that
    // box is off; 702 is processed and 703 cancelled.
    console->edtDataInicial->setValue(QDate::currentDate().addDays(-1));
    console->B_Localiza->click();
    ids = listed();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, QList<int>({702, 703}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The company box makes the chosen company the session's: a server lists and writes the rows of that
// company only (and refuses one the login was not given).
TEST_F(Console, TheCompanyChosenInTheBoxBecomesTheSessionsCompany)
{
    header(721, 1, QStringLiteral("P"));
    header(722, 2, QStringLiteral("P"));
    console->show();
    EXPECT_EQ(listed(), QList<int>({721}));
    console->cmbEmpresa->setKeyValue(2);
    console->B_Localiza->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(listed(), QList<int>({722}));
    // The search has moved the session itself to company 2, not just the parameter of the list.
    EXPECT_EQ(vorta::frame::EmpresaAtual().toInt(), 2);
}

TEST_F(Console, APeriodTypedIntoTheBoxesIsTheOneSearched)
{
    // The period typed below runs from three days ago to two days ago, so 712, of yesterday, lies
    // one day past its end.
    header(711, 1, QStringLiteral("P"), QStringLiteral("ORA_SYSDATE() - 3"));
    header(712, 1, QStringLiteral("P"), QStringLiteral("ORA_SYSDATE() - 1"));
    console->show();
    console->activateWindow();
    // Tab and the typed keys need the window to be active, or the focus would not move between the
    // boxes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(console.get()));
    const QString format = QStringLiteral("dd/MM/yyyy");
    const QDate from = QDate::currentDate().addDays(-3);
    const QDate to = QDate::currentDate().addDays(-2);

    // As the user does: the whole date typed over the first box, Tab to the next, Home, the date.
    console->edtDataInicial->setFocus();
    // Everything is selected first, so that the typed date replaces the one in the box; in the
    // second box it is typed over the old date from its start.
    QTest::keyClick(console->edtDataInicial, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(console->edtDataInicial, from.toString(format));
    QTest::keyClick(console->edtDataInicial, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), console->edtDataFinal) << "one Tab from one box to the other";
    QTest::keyClick(console->edtDataFinal, Qt::Key_Home);
    QTest::keyClicks(console->edtDataFinal, to.toString(format));
    // Read before the search is clicked: the typed text is already the value of each box, also in
    // the second, which still has the focus.
    EXPECT_EQ(console->edtDataInicial->value(), from);
    EXPECT_EQ(console->edtDataFinal->value(), to);
    console->B_Localiza->click();
    EXPECT_EQ(listed(), QList<int>({711}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The list's own statement on headers at the edges of what it shows: its columns, the counts per
// import, the period with its last fraction of a second, the company and the situation boxes.
TEST_F(Console, TheListCountsTheLinesOfEachImportOfThePeriodAndSituations)
{
    // Moments are numbers of days here, so half a day is 0.5 and a second is 1/86400. Both dates
    // are midnights: the period covers the whole day that begins at "first" and the whole day that
    // begins at "last".
    const double first = vorta::db::toDays(QDateTime(QDate(2025, 3, 9), QTime(0, 0)));
    const double last = first + 1;
    const double second = 1.0 / 86400;
    struct Header {
        int id;
        int company;
        const char* situation;
        double when;
        // A line counts as processed when this number is neither null nor 0: the three lines of
        // 802 hold null, 0 and 7, so one of them counts.
        std::vector<QVariant> numbers;   ///< NUMERO_REQUISICAO of its lines
    };
    // Four headers must not appear in any case: 804 past the end of the last day, 806 with an
    // unknown letter, 807 of another company and 808 a second too early. Header 803 at 23:59:59
    // and 809 at midnight are the moments just inside.
    const Header headers[] = {
        {801, 1, "P", first + 0.5, {}},   // no lines
        {802, 1, "I", first + 0.25, {QVariant(), 0, 7}},   // one of three processed
        {803, 1, "R", last + 86399 * second, {11, 12}},   // 23:59:59 of the last day
        {804, 1, "C", last + 0.999995, {13}},   // after 23:59:59.136
        {805, 1, "C", last + 0.5, {QVariant()}},
        {806, 1, "X", last + 0.6, {}},   // unknown letter
        {807, 2, "P", last + 0.7, {21}},   // another company
        {808, 1, "P", first - second, {}},   // the second before
        {809, 1, "I", first, {QVariant(), QVariant()}},   // the very first moment
    };
    // Raised before each use: 801 has no lines, so those of 802 get 80001 to 80003, and the
    // warnings written further down name the first two of them.
    int item = 80000;
    for (const Header& h : headers) {
        host->execNative(
            QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, CODIGO_EMPRESA, "
                           "USUARIO_IMPORTACAO, DATA_IMPORTACAO, NOME_ARQUIVO, EXTENSAO_ARQUIVO, SITUACAO) "
                           "VALUES (?1, ?2, 'VORTA', ?3, 'ABAST', 'txt', ?4)"),
            {h.id, h.company, h.when, QString::fromLatin1(h.situation)});
        for (const QVariant& n : h.numbers)
            host->execNative(
                QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
                               "ID_IMPORTACAO_DADOS_EPTA, NUMERO_REQUISICAO) VALUES (?1, ?2, ?3)"),
                {++item, h.id, n});
    }
    // Warnings: two kinds on one line of 802 and one on another count two lines with warnings.
    for (const auto& [line, kind] :
         {std::pair{80001, "QUANTIDADE"}, std::pair{80001, "VALOR_UNITARIO"}, std::pair{80002, "QUANTIDADE"}})
        host->execNative(
            QStringLiteral(
                "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
                "ID_IMPORTACAO_DADOS_EPTA, TIPO_ALERTA, MENSAGEM) VALUES (?1, 802, ?2, 'alerta')"),
            {line, QString::fromLatin1(kind)});

    // The statement is opened directly, with the console not shown, so that the period and the
    // boxes come from the case alone.
    db::Query& list = console->MainTable;
    struct Case {
        const char* name;
        epta::SituacoesFiltro boxes;
        QList<QVariantList> rows;   ///< id, caption, lines, processed lines, lines with warnings; newest first
    };
    // The last number counts lines and not warnings: 802 has three warnings, two of them on the
    // same line, which makes 2.
    const QVariantList p801{801, "Pendente", 0, 0, 0}, i802{802, "Importado", 3, 1, 2},
        r803{803, "Processado", 2, 2, 0}, c805{805, "Cancelado", 1, 0, 0}, i809{809, "Importado", 2, 0, 0};
    // The order is by falling moment: 803 at the end of the second day, 805 at its noon, then 801
    // at noon, 802 at six and 809 at midnight of the first. With no box ticked the list is empty,
    // not unfiltered.
    const Case cases[] = {
        {"open situations", {true, true, true, false}, {r803, p801, i802, i809}},
        {"every situation", {true, true, true, true}, {r803, c805, p801, i802, i809}},
        {"pending only", {true, false, false, false}, {p801}},
        {"cancelled only", {false, false, false, true}, {c805}},
        {"none", {false, false, false, false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        epta::abrirImportacoes(list, 1, QDate(2025, 3, 9), QDate(2025, 3, 10), c.boxes);
        // Whole rows are gathered and compared in one go, which checks the order of the list along
        // with its counts.
        QList<QVariantList> rows;
        for (list.first(); !list.eof(); list.next())
            rows << QVariantList{list.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).asInteger(),
                                 list.fieldByName(QStringLiteral("DESCRICAO_SITUACAO")).asString(),
                                 list.fieldByName(QStringLiteral("QTDE_IMPORTADOS")).asInteger(),
                                 list.fieldByName(QStringLiteral("QTDE_PROCESSADOS")).asInteger(),
                                 list.fieldByName(QStringLiteral("QTDE_ALERTAS")).asInteger()};
        EXPECT_EQ(rows, c.rows);
    }
    QStringList columns;
    for (int i = 0; i < list.fieldCount(); ++i)
        columns << list.field(i).fieldName();
    EXPECT_EQ(columns,
              QStringList({"ID_IMPORTACAO_DADOS_EPTA", "CODIGO_EMPRESA", "USUARIO_IMPORTACAO", "DATA_IMPORTACAO",
                           "NOME_ARQUIVO", "EXTENSAO_ARQUIVO", "SITUACAO", "DESCRICAO_SITUACAO", "QTDE_IMPORTADOS",
                           "QTDE_PROCESSADOS", "QTDE_ALERTAS"}));

    // At a million lines the counts must come from the item index alone, without grouping the lines.
    epta::abrirImportacoes(list, 1, QDate(2025, 3, 9), QDate(2025, 3, 10), cases[1].boxes);
    // The plan is asked for the statement as the database receives it, after the translation,
    // since EXPLAIN is sent past that step.
    const QString native = host->translate(list.sql().join(QLatin1Char('\n')));
    QStringList plan;
    if (testdb::onPostgres()) {
        // The planner's choice on tables of a few rows says nothing: sequential scans are taken away, as
        // if the tables were large, and the plan is that of the statement with the list's values.
        QVariantList values;
        // The values are passed by position, so the names must stand in the order in which the
        // translated statement takes its parameters.
        for (const char* name :
             {"CODIGO_EMPRESA", "DATA_INICIAL", "DATA_FINAL", "PENDENTE", "IMPORTADO", "PROCESSADO", "CANCELADO"})
            values << list.paramByName(QString::fromLatin1(name)).value();
        // A setting of the session, put back right after the plan is read so that later statements
        // of this connection are planned as usual.
        host->execNative(QStringLiteral("SET enable_seqscan = off"));
        for (const QVariantList& step : host->queryNative(QStringLiteral("EXPLAIN ") + native, values))
            plan << step.value(0).toString();
        host->execNative(QStringLiteral("RESET enable_seqscan"));
        // The plan writes names with capital letters in quotes; without them one pattern fits the
        // index names.
        const QString text = plan.join(QLatin1Char('\n')).remove(QLatin1Char('"'));
        EXPECT_TRUE(text.contains(
            QRegularExpression(QStringLiteral("Index Scan (Backward )?(using|on) IX_IMPORTACAO_EMPRESA_DATA "))))
            << text.toStdString();
        // The item index is expected twice, each time as an index-only scan, which takes the
        // columns from the index instead of reading the wide rows of the lines.
        EXPECT_EQ(text.count(QStringLiteral("Index Only Scan using IX_IMPORTACAO_ITEM_IMPORTACAO")), 2)
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("GroupAggregate")) || text.contains(QStringLiteral("HashAggregate")))
            << text.toStdString();
        // What follows reads the plan in the form of the embedded database, so a server's run ends
        // here.
        return;
    }
    // The fourth column of each step holds its description. No values are bound, because the
    // statement is only planned and not run.
    for (const QVariantList& step : host->queryNative(QStringLiteral("EXPLAIN QUERY PLAN ") + native))
        plan << step.value(3).toString();
    const QString text = plan.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("USING INDEX IX_IMPORTACAO_EMPRESA_DATA"))) << text.toStdString();
    // A covering index answers from its own entries without going to the table, the counterpart of
    // the server's index-only scan.
    EXPECT_EQ(text.count(QStringLiteral("USING COVERING INDEX IX_IMPORTACAO_ITEM_IMPORTACAO")), 2)
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("GROUP BY"))) << text.toStdString();
}

TEST_F(Console, TheListStatementTakesFilterCriteriaAndTitleSorts)
{
    header(731, 1, QStringLiteral("P"));
    host->execNative(QStringLiteral(
        "UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" SET NOME_ARQUIVO = 'ABAST0101' WHERE ID_IMPORTACAO_DADOS_EPTA = 731"));
    header(732, 1, QStringLiteral("P"));
    console->show();
    db::Query& list = console->MainTable;
    // The criterion asks for file names that contain "0101". It is built from the fields of the
    // open list, so the list must have been opened before this point.
    const auto f = forms::FilterStatement::build(
        list.sql(), forms::FilterStatement::fieldsOf(list),
        {{QString(), QStringLiteral("NOME_ARQUIVO"), QStringLiteral("CONTENDO"), QStringLiteral("0101"), QString()}});
    ASSERT_EQ(f.outcome(), forms::FilterStatement::Outcome::Built);
    // The order matters: the parameters of the criterion exist only once the new statement is set,
    // so they are bound after it and before the list is opened.
    list.close();
    list.setSql(f.statement());
    f.bindTo(list);
    list.open();
    EXPECT_EQ(listed(), QList<int>({731}));

    // Both headers have the same time: only the title sort decides their order.
    for (const char* direction : {"DESC", "ASC"}) {
        // Starts from the plain statement of the list and not from the filtered one, so 732, which
        // has no file name, comes back next to 731.
        list.setSql(console->ordenaInstrucao(TF_IntegracaoEPTA::listStatement(),
                                             QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"), QString::fromLatin1(direction),
                                             false));
        list.open();
        EXPECT_EQ(listed(),
                  QLatin1String(direction) == QLatin1String("DESC") ? QList<int>({732, 731}) : QList<int>({731, 732}))
            << direction;
    }
}

// The console opens on today's imports, often none: the counts are numbers by their statement, so a
// filter made on the empty list binds a number and finds the imports that come later.
TEST_F(Console, AFilterOnACountMadeOnTheEmptyListMatchesLaterImports)
{
    console->show();
    db::Query& list = console->MainTable;
    // The point of the test needs an empty list: the types checked below must come from the
    // statement, as there is no row to take them from.
    ASSERT_TRUE(list.isEmpty());
    for (const char* count : {"QTDE_IMPORTADOS", "QTDE_PROCESSADOS"})
        EXPECT_EQ(list.fieldByName(QString::fromLatin1(count)).dataType(), db::FieldType::Float) << count;
    EXPECT_EQ(list.fieldByName(QStringLiteral("DESCRICAO_SITUACAO")).dataType(), db::FieldType::String);
    const auto fields = forms::FilterStatement::fieldsOf(list);
    const QStringList statement = list.sql();
    // "Contains" is refused for a count, since it is a test on text; this is how the filter shows
    // that it took the column for a number.
    EXPECT_EQ(forms::FilterStatement::build(statement, fields,
                                            {{QString(), QStringLiteral("QTDE_IMPORTADOS"), QStringLiteral("CONTENDO"),
                                              QStringLiteral("1"), QString()}})
                  .outcome(),
              forms::FilterStatement::Outcome::InvalidCriteria);
    const auto f = forms::FilterStatement::build(
        statement, fields,
        {{QString(), QStringLiteral("QTDE_IMPORTADOS"), QStringLiteral("IGUAL"), QStringLiteral("2"), QString()}});
    ASSERT_EQ(f.outcome(), forms::FilterStatement::Outcome::Built);

    // Only 742 gets lines, two of them, so the filter built earlier for a count of 2 has to find
    // it and leave out 741, whose count is 0.
    header(741, 1, QStringLiteral("P"));
    header(742, 1, QStringLiteral("P"));
    for (int item : {74201, 74202})
        host->execNative(
            QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
                           "ID_IMPORTACAO_DADOS_EPTA) VALUES (?1, 742)"),
            {item});
    list.close();
    list.setSql(f.statement());
    f.bindTo(list);
    list.open();
    EXPECT_EQ(listed(), QList<int>({742}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The life of one import in two openings of the detail window: imported and processed in the
// first, undone in the second. The code inside whileOpen() runs during the click on the console's
// button, so the checks after each click see the list as the closed window left it.
TEST_F(Console, AnImportAddedAndRunThroughTheDetailWindow)
{
    const QString path = escrever(QStringLiteral("ABAST0101.txt"), {linha(), linha("DEF4G56", "002")});
    console->show();
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        // A new import has no lines yet, so only the import itself can be started; validating and
        // processing wait for them.
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Detalhes Integração EPTA-ZNT"));
        EXPECT_EQ(w.focusWidget(), w.grdDetalhe) << "the window starts in its lines";
        EXPECT_FALSE(w.B_Novo->isVisible());
        EXPECT_TRUE(w.B_Importar->isEnabled());
        EXPECT_FALSE(w.B_Processar->isEnabled());
        EXPECT_FALSE(w.B_ValidarErros->isEnabled());
        // The answer is laid ready before the click, because the dialog is asked for within it.
        dialogs.answerFile(path);
        // No line falls due during the run: what the log and the grid show at its end, the end shows.
        w.setIntervaloProgresso(24 * 3600 * 1000);
        w.B_Importar->click();
        EXPECT_TRUE(w.richProgresso->toPlainText().endsWith(QStringLiteral(
            "Arquivo Importado Com Sucesso! Utilize o Botão processar para gerar os dados no sistema!")));
        // Six lines of log: two for each of the two fuellings and two more for the run.
        EXPECT_EQ(w.richProgresso->document()->blockCount(), 2 * 2 + 2);
        EXPECT_EQ(w.barraProgresso->value(), 2);
        // Three views of the same number: the bar counted both lines, the data set holds them and
        // the grid's model shows them.
        EXPECT_EQ(w.qryImportacaoItem.recordCount(), 2);
        EXPECT_EQ(w.grdDetalhe->gridModel()->rowCount(), 2);
        EXPECT_TRUE(w.B_Processar->isEnabled());
        EXPECT_EQ(w.B_Processar->text(), QStringLiteral("&Processar"));

        dialogs.answer(ui::mrYes);
        w.B_Processar->click();
        // One button serves both ways: once the import is processed its caption turns to undoing,
        // and importing into it is closed.
        EXPECT_EQ(w.B_Processar->text(), QStringLiteral("&Desfazer"));
        EXPECT_FALSE(w.B_Importar->isEnabled());
        w.qryImportacaoItem.first();
        // The number of the requisition is what marks a line as processed; the list counts on it,
        // as the 2 checked after the window closes confirms.
        EXPECT_NE(w.qryImportacaoItem.fieldByName(QStringLiteral("NUMERO_REQUISICAO")).asFloat(), 0);
        EXPECT_EQ(w.txtArquivo->text(), QStringLiteral("ABAST0101"));
    });
    console->B_Adiciona->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The header was saved by the runs: closing asks nothing.
    EXPECT_EQ(dialogs.textsOf(Call::Confirm),
              QStringList({QStringLiteral("Deseja Processar os Registros Importados?")}));
    ASSERT_EQ(console->MainTable.recordCount(), 1);
    EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("DESCRICAO_SITUACAO")).asString(),
              QStringLiteral("Processado"));
    EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("QTDE_IMPORTADOS")).asInteger(), 2);
    EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("QTDE_PROCESSADOS")).asInteger(), 2);

    // Undo from the list: both actions are then closed, and their captions grey like their glyphs.
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        // Measured while the caption is still enabled, so that the zeros below cannot come from a
        // helper that finds no navy at all.
        EXPECT_GT(navyPixels(*w.B_Processar), 10);
        dialogs.answer(ui::mrYes);
        w.B_Processar->click();
        for (ui::ToolbarButton* b : {w.B_Processar, w.B_Importar, w.B_ValidarErros, w.B_RecalcularAlertas}) {
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
            EXPECT_EQ(navyPixels(*b), 0) << b->objectName().toStdString();
        }
    });
    console->B_Alterar->click();
    EXPECT_TRUE(console->MainTable.isEmpty());   // cancelled imports are not listed by default
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Console, TheDetailWindowsLogTakesItsShareOfTheHeightAndARunShowsTheLinesFromTheirStart)
{
    const QString path = escrever(QStringLiteral("ABAST0202.txt"), {linha(), linha("DEF4G56", "002")});
    console->show();
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        // How many whole lines of text fit the log: its visible height divided by the height of a
        // line, rounded down. Events are processed first, because a resize or a moved divide takes
        // effect in the layout only then.
        auto linhasDoLog = [&w] {
            QApplication::processEvents();
            return w.richProgresso->viewport()->height() / w.richProgresso->fontMetrics().lineSpacing();
        };
        w.resize(1020, 641);
        // The smaller size is measured first, so that the log's growth in the larger window and
        // after the divide is moved can be compared with it.
        const int pequena = linhasDoLog();
        EXPECT_GE(pequena, 3);
        w.resize(1500, 1000);   // about a maximised window
        const int grande = linhasDoLog();
        EXPECT_GE(grande, 8) << "the log grows with the window";
        EXPECT_GT(w.grdDetalhe->height(), w.Panel1->height()) << "the lines keep the larger part";
        // The user moves the divide.
        w.divisor->setSizes({600, 300});
        EXPECT_GT(linhasDoLog(), grande);

        // Lines read from their first column after every run, wherever the last ones were left.
        w.resize(700, 641);
        w.setIntervaloProgresso(24 * 3600 * 1000);
        dialogs.answerFile(path);
        w.B_Importar->click();
        ASSERT_EQ(w.grdDetalhe->gridModel()->rowCount(), 2);
        QScrollBar* barra = w.grdDetalhe->horizontalScrollBar();
        ASSERT_GT(barra->maximum(), 0);
        // The button that validates is off after an import without messages, so it is passed over
        // when it cannot be pressed.
        for (ui::ToolbarButton* run : {w.B_RecalcularAlertas, w.B_ValidarErros}) {
            if (!run->isEnabled())
                continue;
            // Scrolled to the far right before each run, so that the 0 afterwards is the run's
            // doing.
            barra->setValue(barra->maximum());
            run->click();
            QApplication::processEvents();
            EXPECT_EQ(barra->value(), 0) << run->objectName().toStdString();
            EXPECT_EQ(w.grdDetalhe->columnViewportPosition(0), 0) << run->objectName().toStdString();
        }
        barra->setValue(barra->maximum());
        dialogs.answer(ui::mrYes);
        w.B_Processar->click();
        QApplication::processEvents();
        EXPECT_EQ(barra->value(), 0) << "after processing";
        // The requisition's year the processing wrote shows whole.
        const int ano = w.grdDetalhe->columnOf(QStringLiteral("ANO_REQUISICAO"));
        ASSERT_FALSE(w.grdDetalhe->gridModel()->text(0, ano).isEmpty());
        EXPECT_FALSE(w.grdDetalhe->isCut(w.grdDetalhe->gridModel()->index(0, ano))) << w.grdDetalhe->columnWidth(ano);
    });
    console->B_Adiciona->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Console, AnAccountingRefusalOfTheProcessingListsTheInconsistencies)
{
    // The application's error handling as the data module's synchronisation installs it.
    frame::TF_Erro erro;
    frame::TF_Erro::showModal = false;   // a message it would show is seen as shown, without a loop
    // The message is noted first and then handed on, so the test can tell what reached the error
    // handling from what its window would show.
    ui::EventGuard::setExceptionHandler([&](QObject* sender, std::exception_ptr, const QString& message) {
        errors << message;
        erro.Translate(sender, message);
    });
    struct Case {
        const char* name;
        const char* sample;
        bool semTipoMovimentacao;   // the movement type cleared after the import: another refusal
        bool lista;
    };
    // Both files import without trouble and are refused only when processed. In the second case
    // the movement type is taken from the parameters between the two steps, so the refusal has
    // nothing to do with accounting and no list of inconsistencies may open.
    const Case cases[] = {
        {"accounting refusal", "ABAST_EMPRESA1_20250108_CTB.txt", false, true},
        {"other refusal", "ABAST_EMPRESA1_20250106.txt", true, false},
    };
    console->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        // What the inconsistency window found when it opened, new for each case; if it does not
        // open, the defaults stay and say so.
        struct Seen {
            bool lista = false;
            int linhas = 0;
            QString descricao;
            QString ultimaLinhaDoLog;
            QString legenda;
        } seen;
        whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
            dialogs.answerFile(QStringLiteral(VORTA_SAMPLES_DIR "/") + QString::fromLatin1(c.sample));
            w.B_Importar->click();
            ASSERT_TRUE(w.B_Processar->isEnabled());
            if (c.semTipoMovimentacao)
                host->execNative(
                    QStringLiteral("UPDATE \"VORTA_FRO.PARAMETRO_EPTA\" SET CODIGO_TIPO_MOVIMENTACAO_REQ = NULL"));
            // Set up in both cases, also where no window is awaited: there the flag simply stays
            // false.
            whenModal<forms::TF_ProcessarContabilizacaoInconsistencia>(
                [&, w = &w](forms::TF_ProcessarContabilizacaoInconsistencia* lista) {
                    seen.lista = true;
                    seen.linhas = lista->cxGrid1DBTableView1->gridModel()->rowCount();
                    seen.descricao = lista->cxGrid1DBTableView1->gridModel()->text(0, 5);
                    // The log and the button are read while the list is still open. That they
                    // already show the refusal proves the order: log first, then the buttons, then
                    // the list.
                    seen.ultimaLinhaDoLog = w->richProgresso->document()->lastBlock().text();
                    seen.legenda = w->B_Processar->text();
                    lista->close();
                });
            dialogs.answer(ui::mrYes);
            w.B_Processar->click();
            // The red line stays, the situation and the actions are as before.
            const QTextBlock ultima = w.richProgresso->document()->lastBlock();
            // Errors a database procedure raises for the application have numbers from 20000 to
            // 20999, so the text after "ORA-" starts with 2 in both cases.
            EXPECT_TRUE(ultima.text().startsWith(QStringLiteral("Falha no Processamento, Erro: ORA-2")))
                << ultima.text().toStdString();
            EXPECT_EQ(ultima.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
            // The name of the accounting package stands in the message just when the list of
            // inconsistencies is awaited.
            EXPECT_EQ(ultima.text().contains(QLatin1String("CTB_ONLINE")), c.lista);
            EXPECT_EQ(w.B_Processar->text(), QStringLiteral("&Processar"));
            EXPECT_TRUE(w.B_Processar->isEnabled());
            EXPECT_TRUE(w.B_Importar->isEnabled());
            // Still imported and not processed, so the run can be tried again once its cause is
            // gone.
            EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("SITUACAO")).asString(), QStringLiteral("I"));
        });
        console->B_Adiciona->click();

        EXPECT_EQ(seen.lista, c.lista);
        if (c.lista) {
            // Listed after the log showed the refusal and the buttons were refreshed.
            EXPECT_EQ(seen.linhas, 2);
            EXPECT_FALSE(seen.descricao.isEmpty());
            EXPECT_TRUE(seen.ultimaLinhaDoLog.contains(QLatin1String("CTB_ONLINE")))
                << seen.ultimaLinhaDoLog.toStdString();
            EXPECT_EQ(seen.legenda, QStringLiteral("&Processar"));
            // The accounting refusal passes through the error handling once; the other one is told
            // in the log alone.
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains(QLatin1String("CTB_ONLINE")));
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        }
        // The error window is not shown for either; the recorded inconsistencies are cleared.
        EXPECT_FALSE(erro.isVisible());
        // The global pointer to the window is cleared when it closes, so nothing is left that a
        // later refusal could mistake for an open list.
        EXPECT_EQ(forms::F_ProcessarContabilizacaoInconsistencia, nullptr);
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT count(*) FROM temp.\"VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO\"")).toInt(), 0);
        // No requisition remains: the refused run was undone as a whole, whichever line it had
        // reached.
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_MAT.REQUISICAO\"")).toInt(), 0);
        EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("SITUACAO")).asString(), QStringLiteral("I"));
    }
    // The flag is shared by the whole process, so it is put back for the tests that follow.
    frame::TF_Erro::showModal = true;
}

TEST_F(Console, ANewImportClosedWithoutAFileKeepsOnlyWhatTheClosingQuestionSaves)
{
    console->show();
    // The actions are empty: the window opens and is closed at once. The same hook serves both
    // clicks below, and only the answer to the closing question differs.
    whileOpen([](TF_IntegracaoEPTADetalhe&) {});
    dialogs.answer(ui::mrNo);
    console->B_Adiciona->click();
    // Asked once, and with No the new header is dropped, so the list stays empty.
    EXPECT_EQ(dialogs.textsOf(Call::ConfirmCancel).size(), 1);
    EXPECT_TRUE(console->MainTable.isEmpty());

    // With Yes the header is kept though it has no file: pending, with no lines and with the user
    // of the session.
    dialogs.answer(ui::mrYes);
    console->B_Adiciona->click();
    ASSERT_EQ(console->MainTable.recordCount(), 1);
    EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("DESCRICAO_SITUACAO")).asString(),
              QStringLiteral("Pendente"));
    EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("QTDE_IMPORTADOS")).asInteger(), 0);
    EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("USUARIO_IMPORTACAO")).asString(), QStringLiteral("VORTA"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// "Validar Pendentes" validates again every pending import of the chosen company and period, says how
// many became imported and shows the list anew.
TEST_F(Console, ValidarPendentesRevalidatesThePendingImportsOfTheCompanyAndPeriod)
{
    header(801, 1, QStringLiteral("P"));   // no lines left with messages: it validates
    header(802, 1, QStringLiteral("I"));
    header(803, 2, QStringLiteral("P"));   // another company
    header(804, 1, QStringLiteral("P"), QStringLiteral("ORA_SYSDATE() - 3"));   // outside the period
    console->show();
    console->B_ValidarPendentes->click();
    // Read from the table and not from the list, because 803 and 804 are outside the company and
    // the period that the list shows.
    const auto situacao = [&](int id) {
        return host
            ->queryValueNative(
                QStringLiteral(
                    "SELECT SITUACAO FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
                {id})
            .toString();
    };
    EXPECT_EQ(situacao(801), QStringLiteral("I"));
    EXPECT_EQ(situacao(803), QStringLiteral("P"));
    EXPECT_EQ(situacao(804), QStringLiteral("P"));
    // Of the four headers only 801 is pending, of company 1 and of today, so one is validated and
    // the same one becomes imported.
    EXPECT_EQ(dialogs.textsOf(Call::Information),
              QStringList({QStringLiteral("Importações pendentes validadas: 1. Passaram a Importado: 1.")}));
    EXPECT_TRUE(listed().contains(801));
    // The first click left nothing pending within the company and period, so the second has no
    // import to work on and says that instead of counting zero.
    console->B_ValidarPendentes->click();
    EXPECT_EQ(dialogs.textsOf(Call::Information).last(),
              QStringLiteral("Não há importações pendentes da empresa no período."));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// "Recalcular Alertas" after a limit changed: the detail window's button on an imported import (where
// "Validar Erros" is off), then the console's over the company's imports of the period, work the
// warnings out again with the new limit; the lines' messages and the situation stay as they were.
TEST_F(Console, RecalcularAlertasAppliesAChangedLimitAndKeepsMessagesAndSituation)
{
    // The text goes into the statement unquoted, so "60" sets sixty minutes and "NULL" takes the
    // limit away.
    const auto limite = [&](const char* minutos) {
        host->execNative(QStringLiteral("UPDATE \"VORTA_FRO.PARAMETRO_EPTA\" SET INTERVALO_MINIMO_MINUTOS = %1")
                             .arg(QLatin1String(minutos)));
    };
    const auto contar = [&](const char* onde) { return host->queryValueNative(QString::fromLatin1(onde)).toInt(); };
    const char* const intervalos =
        "SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\" WHERE TIPO_ALERTA = 'INTERVALO'";
    const char* const marcadas =
        "SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE MENSAGEM_ERRO = 'conferir'";
    // The import below must run without a limit, so that it stores no warning of this kind and a
    // later one can come only from the new limit.
    limite("NULL");
    // The same truck again at the same moment, at another pump: too soon once a minimum interval is set.
    const QString path = escrever(
        QStringLiteral("SEGUIDOS.txt"),
        {linha(),
         ImportacaoFixture::linha({{QStringLiteral("IDENTIFICADOR_CUSTOMIZADO"), QStringLiteral("EPTA-SEGUNDA")},
                                   {QStringLiteral("NUMERO_BOMBA"), QStringLiteral("00077")}})});
    console->show();
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        dialogs.answerFile(path);
        w.B_Importar->click();
        // The starting point: neither this kind nor another has a warning, although the second
        // fuelling follows the first with no time between them.
        ASSERT_EQ(contar(intervalos), 0);
        ASSERT_EQ(contar("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\""), 0);
        EXPECT_FALSE(w.B_ValidarErros->isEnabled());
        EXPECT_TRUE(w.B_RecalcularAlertas->isEnabled());
        // Changed after the import. What was stored stays as it is until the button works the
        // warnings out again.
        limite("60");
        // A message a validation run would take away (the line is valid): only the warnings may change.
        host->execNative(
            QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET MENSAGEM_ERRO = 'conferir' "
                           "WHERE IDENTIFICADOR_CUSTOMIZADO LIKE 'EPTA-SEGUNDA%'"));
        w.B_RecalcularAlertas->click();
        // One warning for the pair: it belongs to the later line, as the log's "linha 2" says,
        // while the first has no fuelling before it.
        EXPECT_EQ(contar(intervalos), 1);
        // The message set by hand is still there, so the lines were not validated along with their
        // warnings.
        EXPECT_EQ(contar(marcadas), 1);
        EXPECT_TRUE(w.richProgresso->toPlainText().contains(QStringLiteral("Alertas da importação 1, linha 2 ")))
            << w.richProgresso->toPlainText().toStdString();
        EXPECT_TRUE(w.richProgresso->toPlainText().endsWith(QStringLiteral("Alertas recalculados.")));
        // The grid shows the new warning, on one line (the file had none before).
        ui::DataGridModel* model = w.grdDetalhe->gridModel();
        const int alertas = w.grdDetalhe->columnOf(QStringLiteral("ALERTAS"));
        // Counts the rows whose warning cell is not empty in the model of the grid, which shows
        // that the grid was refreshed and not just the table.
        int comAlertas = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            comAlertas += model->data(model->index(row, alertas)).toString().isEmpty() ? 0 : 1;
        EXPECT_EQ(comAlertas, 1);
        EXPECT_TRUE(w.B_RecalcularAlertas->isEnabled());
    });
    console->B_Adiciona->click();
    EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("SITUACAO")).asString(), QStringLiteral("I"));

    // The console's button, the limit off again: every pending and imported import of the period.
    limite("NULL");
    console->B_RecalcularAlertas->click();
    // Working out again also removes: with the limit gone, the warning stored before disappears.
    EXPECT_EQ(contar(intervalos), 0);
    EXPECT_EQ(contar(marcadas), 1);
    // The situation is still imported after both buttons, and the log's single import is the only
    // one counted in the message checked below.
    EXPECT_EQ(contar("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE SITUACAO = 'I'"), 1);
    ASSERT_FALSE(dialogs.textsOf(Call::Information).isEmpty());
    EXPECT_TRUE(dialogs.textsOf(Call::Information)
                    .last()
                    .startsWith(QStringLiteral("Alertas recalculados em 1 importação(ões):")))
        << dialogs.textsOf(Call::Information).last().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Console, InvalidLinesAreRedAndCanBeValidatedAgain)
{
    const QString path = escrever(QStringLiteral("E.txt"), {linha(), linha("ZZZ9Z99")});
    console->show();
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        dialogs.answerFile(path);
        // A close arriving while the run lets events through (its log repaints) is refused.
        QTimer::singleShot(0, &w, [&w] { w.close(); });
        w.B_Importar->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.executando());
        EXPECT_TRUE(w.B_ValidarErros->isEnabled());
        EXPECT_FALSE(w.B_Processar->isEnabled());
        // The second line has a message: its cells are drawn red, the first line's black.
        ui::CustomDrawCell cell;
        // The handler is called directly with a cell made here, so its colours can be read without
        // painting anything.
        cell.model = w.grdDetalhe->gridModel();
        for (int row : {0, 1}) {
            cell.row = row;
            cell.selected = false;
            w.grdDetalheCustomDrawCell(cell);
            EXPECT_EQ(cell.textColor, row == 0 ? QColor(Qt::black) : QColor(255, 0, 0)) << row;
        }
        // The cell still stands on row 1, the one with the message: in a chosen row the colours of
        // the selection win over the red.
        cell.selected = true;
        w.grdDetalheCustomDrawCell(cell);
        EXPECT_EQ(cell.textColor, QColor(Qt::white));
        EXPECT_EQ(cell.background, QColor(10, 36, 106));

        // Nothing was corrected in between, so the same line fails again, the import stays pending
        // and the button stays on for another try.
        w.B_ValidarErros->click();
        EXPECT_TRUE(
            w.richProgresso->toPlainText().endsWith(QStringLiteral("Possuem Registros que não foram validados!")));
        EXPECT_TRUE(w.B_ValidarErros->isEnabled());
    });
    console->B_Adiciona->click();
    EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("SITUACAO")).asString(), QStringLiteral("P"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A line with warnings and no messages is drawn orange and its warnings are read as messages are: in
// their column, from the tooltip of any of its cells; a line without either stays black.
TEST_F(Console, ALineWithOnlyWarningsIsOrangeAndItsWarningsAreReadable)
{
    // The second line is the first one's fuelling again.
    const QString path = escrever(QStringLiteral("W.txt"), {linha(), linha("DEF4G56", "002"), linha()});
    console->show();
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        dialogs.answerFile(path);
        w.B_Importar->click();
        ui::DataGridModel* model = w.grdDetalhe->gridModel();
        ASSERT_EQ(model->rowCount(), 3);
        const int alertas = w.grdDetalhe->columnOf(QStringLiteral("ALERTAS"));
        // The place is checked relative to the messages' column, so columns added before both do
        // not matter.
        EXPECT_EQ(alertas, w.grdDetalhe->columnOf(QStringLiteral("MENSAGEM_ERRO")) + 1)
            << "Alertas comes after Mensagem";
        EXPECT_EQ(w.grdDetalhe->model()->headerData(alertas, Qt::Horizontal).toString(), QStringLiteral("Alertas"));
        ui::CustomDrawCell cell;
        cell.model = model;
        // The lines come in no fixed order: the other truck's line is the one without warnings.
        for (int row : {0, 1, 2}) {
            // The repeated pair carries the default plate, so the plate alone tells which rows
            // must have a warning. Both lines of the pair get one, not just the later.
            const bool repetida = model->value(row, QStringLiteral("IDENTIFICACAO_VEICULO")).toString()
                == QLatin1String("ABC1D23");
            const QString texto = model->data(model->index(row, alertas)).toString();
            // Compares two truth values, so the row of the other truck is checked too: it must not
            // have the warning.
            EXPECT_EQ(texto.startsWith(QStringLiteral("- Abastecimento repetido nesta importação")), repetida)
                << row << texto.toStdString();
            // The tooltip of the first column repeats the warnings; for the line without any, both
            // sides are empty.
            EXPECT_EQ(model->data(model->index(row, 0), Qt::ToolTipRole).toString(), texto) << row;
            cell.row = row;
            cell.column = 0;
            cell.selected = false;
            w.grdDetalheCustomDrawCell(cell);
            EXPECT_EQ(cell.textColor, repetida ? epta::ImportacaoEPTA::laranja : QColor(Qt::black)) << row;
        }
        EXPECT_TRUE(w.richProgresso->toPlainText().contains(QStringLiteral("2 abastecimentos com alertas")));
    });
    console->B_Adiciona->click();
    // Two lines with warnings, the same count the log gave at the end of the run.
    EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("QTDE_ALERTAS")).asInteger(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Console, ALinesMessagesAreReadableWithoutScrollingSideways)
{
    // Both the plate and the product of the second line are unknown, so that it has at least two
    // messages.
    const QString path = escrever(QStringLiteral("M.txt"), {linha(), linha("ZZZ9Z99", "999")});
    console->show();
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        w.resize(1280, 800);
        dialogs.answerFile(path);
        w.B_Importar->click();
        QApplication::processEvents();
        ui::DataGrid* grid = w.grdDetalhe;
        ui::DataGridModel* model = grid->gridModel();
        const int mensagem = grid->columnOf(QStringLiteral("MENSAGEM_ERRO"));
        ASSERT_EQ(model->rowCount(), 2);
        w.qryImportacaoItem.last();
        const QString stored = w.qryImportacaoItem.fieldByName(QStringLiteral("MENSAGEM_ERRO")).asString();
        // The table keeps the messages in one text with a carriage return between them; the grid
        // shows each of these as a line break.
        const QStringList messages = stored.split(QLatin1Char('\r'));
        ASSERT_GE(messages.size(), 2) << stored.toStdString();

        // Each message on its own line of the cell, the row tall enough for all of them.
        EXPECT_EQ(model->data(model->index(1, mensagem)).toString(), messages.join(QLatin1Char('\n')));
        // The row without messages keeps the usual height, so only rows that need the room grow;
        // two messages need at least two line heights.
        EXPECT_EQ(grid->rowHeight(0), grid->verticalHeader()->defaultSectionSize());
        EXPECT_GE(grid->rowHeight(1), int(messages.size()) * grid->fontMetrics().lineSpacing());
        // The column is at least as wide as its longest message.
        for (const QString& m : messages)
            EXPECT_GE(grid->columnWidth(mensagem), grid->fontMetrics().horizontalAdvance(m)) << m.toStdString();

        // From the first column, in view without scrolling: the tooltip and a double-click give them all.
        grid->horizontalScrollBar()->setValue(0);
        const QModelIndex first = model->index(1, 0);
        const QRect cell = grid->visualRect(first);
        // A click outside the visible area would hit nothing, so the cell must be in view before
        // the double-click.
        ASSERT_TRUE(grid->viewport()->rect().contains(cell.center()));
        EXPECT_EQ(model->data(first, Qt::ToolTipRole).toString(), messages.join(QLatin1Char('\n')));
        // A line without messages offers no tooltip at all, not an empty one.
        EXPECT_FALSE(model->data(model->index(0, 0), Qt::ToolTipRole).isValid());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // The text opens in a child of the grid, found by its object name; a double-click on any
        // plain cell of the row, such as this first one, leads to it.
        auto* popup = grid->findChild<QDialog*>(QStringLiteral("MemoPopup"));
        ASSERT_NE(popup, nullptr);
        auto* memo = popup->findChild<QPlainTextEdit*>();
        ASSERT_NE(memo, nullptr);
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_EQ(memo->toPlainText(), messages.join(QLatin1Char('\n')));
        // Reading the messages did not scroll the grid towards their column.
        EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
        // Every message fits the popup's width: nothing to scroll there either.
        for (const QString& m : messages)
            EXPECT_LE(memo->fontMetrics().horizontalAdvance(m), memo->viewport()->width()) << m.toStdString();
        EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());
        // The popup has to end within the window's right edge; the 1 allows for a pixel of its
        // frame.
        EXPECT_LE(popup->geometry().right(), w.geometry().right() + 1);
        popup->close();
    });
    console->B_Adiciona->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Console, AmountsShowTheirDecimalsWithTheThousandsGrouped)
{
    const QString path = escrever(QStringLiteral("V.txt"), {linha()});
    console->show();
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        dialogs.answerFile(path);
        w.B_Importar->click();
        ui::DataGridModel* model = w.grdDetalhe->gridModel();
        ASSERT_EQ(model->rowCount(), 1);
        struct Case {
            const char* field;
            const char* shown;
            double stored;
        };
        // A point groups the thousands and a comma starts the decimals; the number of decimals
        // belongs to the field, three for a quantity and two for a total. The amounts agree with
        // each other: 350 times 5.89 is 2061.5.
        const Case cases[] = {
            {"QUANTIDADE", "350,000", 350},
            {"VALOR_UNITARIO", "5,890", 5.89},
            {"VALOR_TOTAL_ABASTECIMENTO", "2.061,50", 2061.5},
            {"ENCERRANTE_BOMBA", "125.478,500", 125478.5},
        };
        for (const Case& c : cases) {
            const QString field = QString::fromLatin1(c.field);
            EXPECT_EQ(model->data(model->index(0, w.grdDetalhe->columnOf(field))).toString(),
                      QString::fromUtf8(c.shown))
                << c.field;
            // The format belongs to the display: the data set and the table both keep the plain
            // number. The select needs no condition because the file has a single line.
            EXPECT_DOUBLE_EQ(w.qryImportacaoItem.fieldByName(field).asFloat(), c.stored) << c.field;
            EXPECT_DOUBLE_EQ(
                scalar(QStringLiteral("SELECT %1 FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\"").arg(field)).toDouble(),
                c.stored)
                << c.field;
        }
    });
    console->B_Adiciona->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Console, DeletingRemovesOnlyAPendingImportWithItsLines)
{
    header(711, 1, QStringLiteral("I"));
    header(712, 1, QStringLiteral("P"));
    host->execNative(QStringLiteral(
        "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, ID_IMPORTACAO_DADOS_EPTA) "
        "VALUES (1, 711), (2, 712), (3, 712)"));
    host->execNative(QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" SET NOME_ARQUIVO = 'ABAST0712', "
                                    "EXTENSAO_ARQUIVO = 'txt' WHERE ID_IMPORTACAO_DADOS_EPTA = 712"));
    console->show();
    // The button works on the current row, so each attempt first goes to the import it is about.
    ASSERT_TRUE(console->MainTable.locate(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"), 711));
    // The user agrees, so that it is the situation of the import that prevents the deletion and
    // not the answer.
    dialogs.answer(ui::mrYes);
    console->B_Excluir->click();
    EXPECT_EQ(dialogs.textsOf(Call::Warning),
              QStringList({QStringLiteral(
                  "Atenção! Não é pemitido alteração dos dados, pois os mesmos não estão pendentes!")}));
    EXPECT_EQ(
        scalar(
            QStringLiteral(
                "SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = 711"))
            .toInt(),
        1);

    ASSERT_TRUE(console->MainTable.locate(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"), 712));
    dialogs.answer(ui::mrNo);
    console->B_Excluir->click();
    // After No both imports are still listed; the next click, answered with Yes, removes the
    // pending one.
    EXPECT_EQ(console->MainTable.recordCount(), 2);
    dialogs.answer(ui::mrYes);
    console->B_Excluir->click();
    // The question names the import and its file.
    EXPECT_EQ(dialogs.textsOf(Call::Confirm).last(),
              QStringLiteral("Deseja Excluir os Itens Importados da importação 712 (arquivo ABAST0712.txt)?"));
    EXPECT_EQ(console->MainTable.recordCount(), 1);
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = 712"))
            .toInt(),
        0);
    EXPECT_EQ(
        scalar(
            QStringLiteral(
                "SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = 712"))
            .toInt(),
        0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Console, TheStoredFileIsWrittenToTheTemporaryFolderAndOpened)
{
    header(721, 1, QStringLiteral("I"));
    host->execNative(QStringLiteral(
        "UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" SET NOME_ARQUIVO = 'ABAST', EXTENSAO_ARQUIVO = 'txt', "
        "ARQUIVO_IMPORTADO = 'linha Ç\r\n' WHERE ID_IMPORTACAO_DADOS_EPTA = 721"));
    header(722, 1, QStringLiteral("P"));
    // Points the temporary folder at the test's own, so the copies land where they can be read and
    // are removed with it.
    dialogs.setTempPath(dir.path() + QLatin1Char('/'));
    console->show();

    ASSERT_TRUE(console->MainTable.locate(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"), 721));
    // The button in the file name's column acts on the current row, the one located just before.
    console->cxGridImportacoes->clickButton(console->cxGridImportacoes->columnOf(QStringLiteral("NOME_ARQUIVO")));
    QFile stored(dir.filePath(QStringLiteral("ABAST.txt")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The file is written in Latin-1, with the letter as the single byte C7 and the line ending as
    // it was stored.
    EXPECT_EQ(stored.readAll(), QByteArray("linha \xC7\r\n"));
    EXPECT_EQ(dialogs.textsOf(Call::ShellOpen), QStringList({dir.filePath(QStringLiteral("ABAST.txt"))}));

    // Nothing imported yet: an empty file under the generated name.
    ASSERT_TRUE(console->MainTable.locate(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"), 722));
    console->cxGridImportacoes->clickButton(console->cxGridImportacoes->columnOf(QStringLiteral("NOME_ARQUIVO")));
    const QString opened = dialogs.textsOf(Call::ShellOpen).last();
    // Without a stored name one is made from the id, here 722, followed by the digits of the
    // moment, so only its start can be compared.
    EXPECT_TRUE(QFileInfo(opened).fileName().startsWith(QStringLiteral("ImportacaoEPTA-ZNT722")))
        << opened.toStdString();
    EXPECT_EQ(QFileInfo(opened).size(), 0);

    // A folder that cannot be written.
    dialogs.setTempPath(dir.filePath(QStringLiteral("nao/existe/")));
    console->cxGridImportacoes->clickButton(console->cxGridImportacoes->columnOf(QStringLiteral("NOME_ARQUIVO")));
    EXPECT_EQ(dialogs.textsOf(Call::Error), QStringList({QStringLiteral("Falha ao abrir o arquivo.")}));
    EXPECT_EQ(console->findChildren<ui::TextWindow*>().size(), 0) << "the system's viewer opened the others";

    // A workstation without a program for the file: its text in a read-only window of ours.
    dialogs.setTempPath(dir.path() + QLatin1Char('/'));
    // From here on the system reports that it could not open a file, which leads to the console's
    // own window.
    dialogs.setShellOpenResult(false);
    ASSERT_TRUE(console->MainTable.locate(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"), 721));
    console->cxGridImportacoes->clickButton(console->cxGridImportacoes->columnOf(QStringLiteral("NOME_ARQUIVO")));
    QApplication::processEvents();
    const auto janelas = console->findChildren<ui::TextWindow*>();
    ASSERT_EQ(janelas.size(), 1);
    ui::TextWindow* janela = janelas.first();
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("ABAST.txt"));
    // The text box has one kind of line break, so CR LF from the file reads back as a single
    // newline.
    EXPECT_EQ(janela->textBox()->toPlainText(), QStringLiteral("linha Ç\n"));
    EXPECT_TRUE(janela->textBox()->isReadOnly());
    EXPECT_TRUE(janela->textBox()->font().fixedPitch() || QFontInfo(janela->textBox()->font()).fixedPitch());
    // The one error is still that of the folder that could not be written.
    EXPECT_TRUE(dialogs.textsOf(Call::Error).size() == 1) << "no error where the file could be shown";
    // Becomes null by itself when the window is destroyed, so it can be asked after the window may
    // be gone.
    QPointer<ui::TextWindow> fechada(janela);
    janela->findChild<QPushButton*>(QStringLiteral("btnFechar"))->click();
    QApplication::processEvents();
    // Processing events leaves deferred deletions waiting, so they are sent here by name; without
    // this the pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(fechada.isNull()) << "closed, the window goes";

    // The copies written to the temporary folder go when the console closes.
    const QStringList copias = console->copiasTemporarias();
    // Two paths although three files were written: the import 721 was opened twice under the same
    // name.
    EXPECT_EQ(copias.size(), 2);
    for (const QString& c : copias)
        EXPECT_TRUE(QFile::exists(c)) << c.toStdString();
    EXPECT_TRUE(console->close());
    for (const QString& c : copias)
        EXPECT_FALSE(QFile::exists(c)) << c.toStdString();
}

TEST_F(Console, TheParametersTabPicksAMovementTypeAndASearchDiscardsUnsavedEdits)
{
    console->show();
    epta::TabParametrosEPTA* tab = console->parametros();
    ASSERT_NE(tab, nullptr);
    console->PageControl1->setCurrentWidget(console->tabParametros);
    EXPECT_EQ(tab->PageControl2->currentWidget(), tab->tabDeParaProdutos);
    EXPECT_EQ(tab->btnGravarConfiguracao->text(), QStringLiteral("&Editar"));

    // Edit, pick the movement type through the console's lookup dialog, store.
    tab->btnGravarConfiguracao->click();
    EXPECT_EQ(tab->btnGravarConfiguracao->text(), QStringLiteral("&Gravar"));
    QString shownStatement;
    // Takes the place of the user in the lookup: notes the statement the tab passed, goes to code
    // 5 and accepts. The code of the row chosen then reaches the field.
    console->pesquisaGlobal().showModal = [&shownStatement](forms::TF_PesquisaGlobalBase& dialog) {
        shownStatement = dialog.Query.sql().join(QLatin1Char('\n'));
        EXPECT_TRUE(dialog.Query.locate(QStringLiteral("Código"), 5));
        return int(ui::mrOk);
    };
    tab->btnTipoMovimentacaoREQ->click();
    EXPECT_TRUE(shownStatement.contains(QStringLiteral("VORTA_MAT.TIPO_MOVIMENTACAO"))) << shownStatement.toStdString();
    // So far the value is only in the record being edited; the click that follows stores it, and
    // the select reads it from the table.
    EXPECT_EQ(console->qryParametros.fieldByName(QStringLiteral("CODIGO_TIPO_MOVIMENTACAO_REQ")).asInteger(), 5);
    tab->btnGravarConfiguracao->click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT CODIGO_TIPO_MOVIMENTACAO_REQ FROM \"VORTA_FRO.PARAMETRO_EPTA\"")).toInt(),
              5);

    // An edit left unsaved goes with the next search, and the area is read-only again.
    tab->btnGravarConfiguracao->click();
    // Typed into the box and not stored. The search must drop it, and the field is then back at
    // the folder set by the fixture.
    tab->edtCaminhoArquivo->setText(QStringLiteral("/outra/pasta"));
    console->B_Localiza->click();
    EXPECT_EQ(tab->btnGravarConfiguracao->text(), QStringLiteral("&Editar"));
    EXPECT_EQ(console->qryParametros.fieldByName(QStringLiteral("CAMINHO_ARQUIVO_EPTA")).asString(), dir.path());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

namespace {
// One line of the log as the test compares it; the comparison is generated from all three members.
struct LogLine {
    QString text;
    QColor color;
    bool bold;
    bool operator==(const LogLine&) const = default;
};
// Lets the test framework print a line readably when two lists differ, instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const LogLine& l)
{
    return os << '"' << l.text.toStdString() << "\" " << l.color.name().toStdString() << (l.bold ? " bold" : "");
}
/// The log as shown: each line of the box with the colour and weight it is drawn in.
std::vector<LogLine> shown(const QPlainTextEdit& log)
{
    std::vector<LogLine> lines;
    for (QTextBlock b = log.document()->begin(); b.isValid(); b = b.next()) {
        // An empty line has no fragment of text to ask, so its colour and weight come from the
        // block itself. For other lines the first fragment speaks for the whole line.
        const QTextCharFormat f = b.begin().atEnd() ? b.charFormat() : b.begin().fragment().charFormat();
        lines.push_back({b.text(), f.foreground().color(), f.fontWeight() == QFont::Bold});
    }
    return lines;
}
}   // namespace

// Checks when the log shows a line. Each event posted by the test is delivered only if the window
// processes events, so the counter tells whether adding a line let them through. The same lines
// are added with a very long interval and with none, and must look the same at the end.
TEST_F(Console, TheProgressLogShowsEveryLineInItsColourAndRepaintsAtABoundedRate)
{
    console->show();
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        const QColor verde(0, 128, 0), vermelho(255, 0, 0), preto(Qt::black);
        int delivered = 0;
        const auto postEvent = [&] {
            QMetaObject::invokeMethod(
                &w, [&delivered] { ++delivered; }, Qt::QueuedConnection);
        };
        struct Case {
            const char* text;
            QColor color;
            std::vector<LogLine> lines;   // as the box shows them
        };
        // Black lines are drawn plain and the others bold. A carriage return inside a text starts
        // a new line, so a text that ends with one leaves an empty line behind it, in the same
        // colour.
        const Case cases[] = {
            {"", verde, {{"", verde, true}}},
            {"preta", preto, {{"preta", preto, false}}},
            {"a\rb", vermelho, {{"a", vermelho, true}, {"b", vermelho, true}}},
            {"- msg 1\r- msg 2\r",
             vermelho,
             {{"- msg 1", vermelho, true}, {"- msg 2", vermelho, true}, {"", vermelho, true}}},
        };
        // The first line is added apart from the cases, because it is the one that shows without
        // waiting.
        std::vector<LogLine> expected{{"primeira", verde, true}};
        for (const Case& c : cases)
            expected.insert(expected.end(), c.lines.begin(), c.lines.end());

        // Within the interval a line waits, and lets no event through; the run's end shows them all.
        w.setIntervaloProgresso(24 * 3600 * 1000);
        w.limparProgresso();
        w.adicionarProgresso(QStringLiteral("primeira"), verde);   // the first line of a run shows at once
        EXPECT_EQ(w.richProgresso->toPlainText(), QStringLiteral("primeira"));
        postEvent();
        for (const Case& c : cases)
            w.adicionarProgresso(QString::fromUtf8(c.text), c.color);
        // No event came through while the lines waited, and the box still holds the first line
        // alone.
        EXPECT_EQ(delivered, 0);
        EXPECT_EQ(w.richProgresso->toPlainText(), QStringLiteral("primeira"));
        // The focus is put elsewhere first, so that finding it in the log afterwards is the work
        // of mostrarProgresso().
        w.grdDetalhe->setFocus();
        w.mostrarProgresso();
        EXPECT_EQ(shown(*w.richProgresso), expected);
        EXPECT_EQ(w.focusWidget(), w.richProgresso);
        QApplication::processEvents();
        EXPECT_EQ(delivered, 1);

        // Clearing drops what waits; a box that cannot take the focus does not.
        w.adicionarProgresso(QStringLiteral("pendente"), verde);
        w.limparProgresso();
        w.mostrarProgresso();
        EXPECT_TRUE(w.richProgresso->toPlainText().isEmpty());
        w.richProgresso->setEnabled(false);
        // The focus goes to the grid again and has to stay there, since a disabled box cannot hold
        // it.
        w.grdDetalhe->setFocus();
        w.adicionarProgresso(QStringLiteral("desabilitado"), verde);
        EXPECT_EQ(w.focusWidget(), w.grdDetalhe);
        w.richProgresso->setEnabled(true);

        // Without an interval every line shows at once and lets the window repaint.
        w.setIntervaloProgresso(0);
        w.limparProgresso();
        delivered = 0;
        w.adicionarProgresso(QStringLiteral("primeira"), verde);
        for (const Case& c : cases) {
            postEvent();
            // Noted just before the line is added: exactly one more event must come through, the
            // one posted for this line.
            const int before = delivered;
            w.adicionarProgresso(QString::fromUtf8(c.text), c.color);
            EXPECT_EQ(delivered, before + 1) << c.text;
        }
        // The box ends up with the same lines as with the long interval; only the moments of
        // display differ.
        EXPECT_EQ(shown(*w.richProgresso), expected);
    });
    console->B_Adiciona->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Console, TheProgressBarIsEmptyWhenIdleAndCountsUpToItsMaximum)
{
    console->show();
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        QProgressBar* bar = w.barraProgresso;
        // A bar without a range would be drawn busy, an endless animation.
        const auto idleEmpty = [bar] { return bar->maximum() > bar->minimum() && bar->value() == bar->minimum(); };
        EXPECT_TRUE(idleEmpty()) << "after the window was shown";
        struct Case {
            int maximum;
            int advances;
            int value;
        };
        // Maximum, steps and the value at the end. With a maximum of 0 there is nothing to count,
        // so three steps leave the bar empty; five steps of three stop at 3.
        const Case cases[] = {{0, 0, 0}, {0, 3, 0}, {3, 2, 2}, {3, 5, 3}, {10000, 10000, 10000}};
        for (const Case& c : cases) {
            // Each case starts the bar again, which must empty it whatever the case before left in
            // it.
            w.iniciarBarra(c.maximum);
            EXPECT_TRUE(idleEmpty()) << c.maximum;
            for (int i = 0; i < c.advances; ++i)
                w.avancarBarra();
            // Brings the bar up to date before it is read, as steps may wait for the interval just
            // as the lines of the log do.
            w.mostrarProgresso();
            EXPECT_EQ(bar->value(), c.value) << c.maximum << " " << c.advances;
            EXPECT_LT(bar->minimum(), bar->maximum()) << c.maximum;
            // The bar is full only where the work was done: 2 of 3 is not, 3 of 3 is, and a run
            // with nothing to do is not either.
            EXPECT_EQ(bar->value() == bar->maximum(), c.maximum > 0 && c.value == c.maximum)
                << c.maximum << " " << c.advances;
        }
    });
    console->B_Adiciona->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST(ConsoleDeleteQuestion, NamesTheImportAndItsFile)
{
    struct Caso {
        const char* nome;
        const char* extensao;
        const char* arquivo;
    };
    // The point comes only with an extension, and a name of blanks counts as no name, so its
    // extension is not shown either.
    const Caso casos[] = {{"ABAST0101", "txt", "arquivo ABAST0101.txt"},
                          {"ABAST0101", "", "arquivo ABAST0101"},
                          {" ", "txt", "sem arquivo"},
                          {"", "", "sem arquivo"}};
    for (const Caso& c : casos)
        EXPECT_EQ(epta::perguntaExclusao(712, QString::fromLatin1(c.nome), QString::fromLatin1(c.extensao)),
                  QStringLiteral("Deseja Excluir os Itens Importados da importação 712 (%1)?")
                      .arg(QString::fromLatin1(c.arquivo)))
            << c.nome;
}

TEST(ConsoleFileName, GeneratedNameCarriesTheIdAndTheDigitsOfTheMoment)
{
    // The digits follow the day, month and year order of these settings, so they are set here and
    // not left to the machine.
    db::RegionalSettings::instance().useBrazilian();
    // The id 15 is followed by the date 13122026 and the time 210533 without separators: "15",
    // "13122026", "210533".
    EXPECT_EQ(epta::gerarNomeArquivo(15, QDateTime(QDate(2026, 12, 13), QTime(21, 5, 33))),
              QStringLiteral("ImportacaoEPTA-ZNT1513122026210533.txt"));
}

// "Exportar" of the detail window (button or Ctrl+E): with lines that have messages it first asks
// whether only those go (Cancel stops there); the save dialog names the file, whose extension gives
// the format; the outcome is told. A name of another kind is refused and nothing is written.
// The detail window shows first each line's number in its file, where a person finds the line a message
// names: 1 for the first line of each import, though the second import's keys go on from the first's.
TEST_F(Console, TheDetailWindowNumbersTheLinesAsInTheirFileFirst)
{
    struct Arquivo {
        const char* nome;
        QStringList linhas;
        QStringList placas;   // in the file's order
    };
    // The same two fuellings in both files, in opposite order, so the numbers must follow the
    // place in the file and not the plate.
    const Arquivo arquivos[] = {
        {"L1.txt", {linha(), linha("DEF4G56", "002")}, {QStringLiteral("ABC1D23"), QStringLiteral("DEF4G56")}},
        {"L2.txt", {linha("DEF4G56", "002"), linha()}, {QStringLiteral("DEF4G56"), QStringLiteral("ABC1D23")}},
    };
    console->show();
    for (const Arquivo& a : arquivos) {
        SCOPED_TRACE(a.nome);
        const QString path = escrever(QLatin1String(a.nome), a.linhas);
        // Each file gets a new import of its own, through the button clicked at the end of the
        // loop's body.
        whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
            dialogs.answerFile(path);
            w.B_Importar->click();
            ui::DataGridModel* model = w.grdDetalhe->gridModel();
            ASSERT_EQ(model->rowCount(), 2);
            EXPECT_EQ(w.grdDetalhe->columnOf(QStringLiteral("LINHA")), 0);
            EXPECT_EQ(w.grdDetalhe->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Linha"));
            const int placa = w.grdDetalhe->columnOf(QStringLiteral("IDENTIFICACAO_VEICULO"));
            QStringList porLinha(2);
            for (int r = 0; r < 2; ++r) {
                // The rows may come in any order: the number shown decides the place of the plate,
                // 1 goes to index 0 and 2 to index 1. The check that follows keeps the index
                // within the list of two.
                const int n = model->data(model->index(r, 0)).toInt();
                ASSERT_TRUE(n == 1 || n == 2) << model->data(model->index(r, 0)).toString().toStdString();
                // Blanks are taken out of the plate, so that a stored value with padding compares
                // equal.
                porLinha[n - 1] = model->data(model->index(r, placa)).toString().remove(QLatin1Char(' '));
            }
            EXPECT_EQ(porLinha, a.placas);
        });
        console->B_Adiciona->click();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(Console, TheDetailWindowExportsItsLinesToTheFileChosen)
{
    // The invalid line stands in the middle, so the export of all lines and that of the lines with
    // messages differ in more than their length.
    const QString path = escrever(QStringLiteral("EXP.txt"), {linha(), linha("ZZZ9Z99"), linha("DEF4G56", "002")});
    const QString saida = dir.filePath(QStringLiteral("saida"));
    ASSERT_TRUE(QDir().mkpath(saida));
    struct Caso {
        const char* nome;
        int resposta;   // to "only the lines with messages?"
        const char* arquivo;   // answered by the save dialog; empty: the dialog is not reached
        bool atalho;   // Ctrl+E instead of the button
        QStringList placas;   // the plates written, in order; empty: no file
    };
    // Each answer to the question meets an outcome: all lines, only those with messages, stopped
    // before the save dialog, and a file kind that is refused after it.
    const Caso casos[] = {
        {"todas, xlsx",
         ui::mrNo,
         "todas.xlsx",
         false,
         {QStringLiteral("ABC1D23"), QStringLiteral("ZZZ9Z99"), QStringLiteral("DEF4G56")}},
        {"só as com mensagens, csv, Ctrl+E", ui::mrYes, "erros.csv", true, {QStringLiteral("ZZZ9Z99")}},
        {"cancelada na pergunta", ui::mrCancel, "", false, {}},
        {"outra extensão", ui::mrNo, "linhas.txt", false, {}},
    };
    console->show();
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        dialogs.answerFile(path);
        w.B_Importar->click();
        ASSERT_EQ(w.qryImportacaoItem.recordCount(), 3);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        for (const Caso& c : casos) {
            // Forgets the calls of the case before, so that the counts below belong to this one.
            dialogs.clear();
            dialogs.answer(c.resposta);
            // An empty name means that the save dialog must not come up, and so no file is laid
            // ready for it.
            const QString arquivo = *c.arquivo ? saida + QLatin1Char('/') + QLatin1String(c.arquivo) : QString();
            if (!arquivo.isEmpty())
                dialogs.answerFile(arquivo);
            if (c.atalho)
                QTest::keyClick(&w, Qt::Key_E, Qt::ControlModifier);
            else
                w.B_Exportar->click();
            // Every answer laid ready was used; one left over would mean that a question was not
            // asked.
            EXPECT_EQ(dialogs.pendingAnswers(), 0) << c.nome;
            EXPECT_EQ(dialogs.textsOf(Call::ConfirmCancel).size(), 1) << c.nome;
            EXPECT_EQ(dialogs.callsOf(Call::SaveFile).size(), arquivo.isEmpty() ? 0 : 1) << c.nome;
            if (!arquivo.isEmpty()) {
                // The name offered says which lines go; xlsx is the first kind offered.
                const ui::ScriptedDialogService::Record r = dialogs.callsOf(Call::SaveFile).constFirst();
                // The offered name carries the id of the import: for 1 it is "Importacao_1.xlsx",
                // or "Importacao_1_mensagens.xlsx" when only the lines with messages go.
                const QString id = w.MainTable->fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).asString();
                EXPECT_TRUE(
                    r.detail.endsWith(QStringLiteral("\nImportacao_%1%2.xlsx")
                                          .arg(id, c.resposta == ui::mrYes ? QStringLiteral("_mensagens") : QString())))
                    << r.detail.toStdString();
                EXPECT_EQ(r.text,
                          QStringLiteral("Pasta de trabalho do Excel|*.xlsx|CSV separado por ponto e vírgula|*.csv"));
            }
            // Stays empty for the cancelled case and for the refused kind, just as their lists of
            // plates do.
            QStringList placas;
            if (QFileInfo(arquivo).suffix() == QLatin1String("xlsx")) {
                const leitura::Planilha p = leitura::xlsx(arquivo);
                // The first row holds the captions, so the plates begin in row 2. They are in
                // column P, the sixteenth, which is index 15 in the CSV below.
                for (int linha = 2; linha <= p.linhas; ++linha)
                    placas << p.celula(QStringLiteral("P%1").arg(linha)).valor;
            } else if (QFileInfo(arquivo).suffix() == QLatin1String("csv")) {
                QFile f(arquivo);
                EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << c.nome;
                // The first three bytes are the byte order mark and are left out of the text.
                const QList<QStringList> registros = leitura::csv(QString::fromUtf8(f.readAll().mid(3)));
                for (qsizetype i = 1; i < registros.size(); ++i)
                    placas << registros[i].value(15);
            }
            EXPECT_EQ(placas, c.placas) << c.nome;
            if (!c.placas.isEmpty()) {
                EXPECT_EQ(
                    dialogs.textsOf(Call::Information),
                    QStringList(
                        {QStringLiteral("%1 linha(s) exportada(s) para \"%2\".").arg(c.placas.size()).arg(arquivo)}))
                    << c.nome;
            }
        }
        // Left from the last case, the only one with a refused kind, as the records are not
        // cleared after it.
        EXPECT_EQ(
            dialogs.textsOf(Call::Warning),
            QStringList({QStringLiteral("Escolha um arquivo .xlsx (Excel) ou .csv: \"%1/linhas.txt\" não é um deles.")
                             .arg(saida)}));
        // The folder held nothing before, so these two names also prove that the cancelled and the
        // refused export left no file, not even a hidden one.
        EXPECT_EQ(QDir(saida).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({QStringLiteral("erros.csv"), QStringLiteral("todas.xlsx")}));
    });
    console->B_Adiciona->click();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Exporting only reads: a user without the right to alter opens an import read-only, and may still
// export its lines (button and menu item), while nothing that writes is offered.
TEST_F(Console, AUserWithoutTheAlterRightMayStillExportAnImportsLines)
{
    const QString path = escrever(QStringLiteral("LER.txt"), {linha(), linha("DEF4G56", "002")});
    console->show();
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        dialogs.answerFile(path);
        w.B_Importar->click();
    });
    console->B_Adiciona->click();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // The rights change only after the import is stored, so the window below opens on lines that
    // exist.
    rights(0, 1, 0);
    const QString arquivo = dir.filePath(QStringLiteral("somente_leitura.csv"));
    // Kept outside the window and compared after it closed, to see all five states in a single
    // check.
    QList<bool> estados;
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        estados = {w.B_Importar->isEnabled(), w.B_Processar->isEnabled(), w.B_ValidarErros->isEnabled(),
                   w.B_Exportar->isEnabled(), w.PopupMenu1->item(QStringLiteral("Exportar1"))->isEnabled()};
        dialogs.clear();
        // A file is the only answer needed: no line has a message, so the question about them is
        // not asked.
        dialogs.answerFile(arquivo);
        w.B_Exportar->click();
    });
    console->B_Alterar->click();
    EXPECT_EQ(estados, (QList<bool>{false, false, false, true, true}));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(leitura::csv(QString::fromUtf8(f.readAll().mid(3))).size(), 3);   // the captions and two lines
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// "Exportar" of the console (button or Ctrl+E) writes the list as it is shown, with its grid's captions
// (the lines with warnings too), and keeps the row chosen; a file that cannot be written is told.
TEST_F(Console, TheConsoleExportsItsListOfImports)
{
    header(801, 1, QStringLiteral("P"));
    header(802, 1, QStringLiteral("I"));
    header(803, 1, QStringLiteral("R"));
    console->show();
    console->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(console.get()));
    ASSERT_EQ(console->MainTable.recordCount(), 3);
    // The second of three rows, so that a cursor left at either end by the export would be
    // noticed.
    console->MainTable.setRecNo(2);
    const int escolhida = console->MainTable.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).asInteger();
    const QString xlsx = dir.filePath(QStringLiteral("importacoes.xlsx"));
    dialogs.answerFile(xlsx);
    console->B_Exportar->click();
    const leitura::Planilha p = leitura::xlsx(xlsx);
    EXPECT_EQ(p.nomeAba, QStringLiteral("Importações"));
    // One row of captions and three imports.
    EXPECT_EQ(p.linhas, 4);
    QStringList captions, ids;
    // Eight columns, A to H, are those the grid shows; they are fewer than the fields of the
    // list's statement.
    for (QChar c = u'A'; c <= u'H'; c = QChar(c.unicode() + 1))
        captions << p.celula(QString(c) + QLatin1Char('1')).valor;
    EXPECT_EQ(captions,
              QStringList({QStringLiteral("Id Importação"), QStringLiteral("Usuário"), QStringLiteral("Data"),
                           QStringLiteral("Nome do Arquivo"), QStringLiteral("Situação"), QStringLiteral("Importados"),
                           QStringLiteral("Processados"), QStringLiteral("Alertas")}));
    for (int linha = 2; linha <= 4; ++linha) {
        ids << p.celula(QStringLiteral("A%1").arg(linha)).valor;
        // A cell without a type is a number in this format, so a spreadsheet can add it up or sort
        // it by value.
        EXPECT_EQ(p.celula(QStringLiteral("A%1").arg(linha)).tipo, QString()) << "a number";
        EXPECT_EQ(p.formatoDe(QStringLiteral("C%1").arg(linha)), QStringLiteral("dd/mm/yyyy hh:mm:ss")) << "a date";
        EXPECT_EQ(p.celula(QStringLiteral("H%1").arg(linha)).valor, QStringLiteral("0"));
    }
    QStringList listados;
    for (int id : listed())
        listados << QString::number(id);
    EXPECT_EQ(ids, listados) << "in the order shown";
    // listed() has walked to the end of the list, so the second row is chosen again; the same id
    // there shows that the order has not changed.
    console->MainTable.setRecNo(2);
    EXPECT_EQ(console->MainTable.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).asInteger(), escolhida);

    // Ctrl+E, to a CSV; then a folder that does not exist.
    const QString csv = dir.filePath(QStringLiteral("importacoes.csv"));
    dialogs.answerFile(csv);
    QTest::keyClick(console.get(), Qt::Key_E, Qt::ControlModifier);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(leitura::csv(QString::fromUtf8(f.readAll().mid(3))).size(), 4);
    // The folder in this path is not made by the export: the message names it and no file appears.
    const QString semPasta = dir.filePath(QStringLiteral("nao-existe/importacoes.csv"));
    dialogs.answerFile(semPasta);
    console->B_Exportar->click();
    EXPECT_EQ(dialogs.textsOf(Call::Error),
              QStringList({QStringLiteral("Não foi possível gravar o arquivo \"%1\": a pasta \"%2\" não existe.")
                               .arg(semPasta, dir.filePath(QStringLiteral("nao-existe")))}));
    EXPECT_FALSE(QFileInfo::exists(semPasta));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The host's session on a server, cut by the server (an administrator, a restart, a failover): the console
// and the detail window go on; an import the cut falls into is undone whole and says so in plain words.
TEST_F(Console, AfterTheServerCutsTheSessionTheWindowsGoOnAndAnImportCutOffIsUndone)
{
    if (!testdb::onPostgres())
        GTEST_SKIP() << "a server's session; the embedded file has none to lose";
    frame::TF_Erro erro;
    frame::TF_Erro::showModal = false;   // a message it would show is seen as shown, without a loop
    ui::EventGuard::setExceptionHandler([&](QObject* sender, std::exception_ptr, const QString& message) {
        errors << message;
        erro.Translate(sender, message);
    });
    // A session of its own, which the cuts do not touch: it counts the lines from outside and sets
    // up the trigger.
    const auto other = db::Connection::open({databasePath});
    const auto cut = [&] {
        // The number of the server's process is asked anew for each cut, because the connection
        // gets another process when it is made again.
        testpg::terminateBackend(databasePath,
                                 host->queryValueNative(QStringLiteral("SELECT pg_backend_pid()")).toLongLong());
    };
    header(701, 1, QStringLiteral("P"));
    header(702, 2, QStringLiteral("P"));
    console->show();
    EXPECT_EQ(listed(), QList<int>({701}));
    cut();
    console->B_Localiza->click();
    // The company is part of the session's state, so it has to be set again on the new one;
    // otherwise the list would be empty or that of another company.
    EXPECT_EQ(listed(), QList<int>({701})) << "the company of the session is the new session's too";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // The server ends the session itself as the import writes the file's second line.
    const QString arquivo = escrever(QStringLiteral("ABAST0101.txt"), {linha(), linha("DEF4G56", "002")});
    // The condition is on the plate of the second line, so the first is already written when the
    // session ends. It is this line that must not survive.
    other->execScriptNative(
        QStringLiteral("CREATE FUNCTION public.corta_sessao() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$; "
                       "CREATE TRIGGER corta_sessao BEFORE INSERT ON vorta_fro.importacao_dados_epta_item FOR EACH ROW "
                       "WHEN (NEW.identificacao_veiculo = 'DEF4G56') EXECUTE FUNCTION public.corta_sessao()"));
    const auto linhas = [&] {
        return other->queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\""))
            .toInt();
    };
    whileOpen([&](TF_IntegracaoEPTADetalhe& w) {
        // This cut meets an idle connection, and the import that follows starts without a word
        // about it.
        cut();   // while the window is open, between its actions
        dialogs.answerFile(arquivo);
        w.B_Importar->click();
        // One message in all, for the cut inside the import; the one before it was made good
        // unseen.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(erro.Memo1->toPlainText(),
                  QStringLiteral("A conexão com o servidor foi perdida; nada foi gravado. Tente novamente."));
        EXPECT_TRUE(w.richProgresso->toPlainText().contains(QStringLiteral("Importação desfeita, nada foi gravado")));
        // Counted through the other session: the first line went with the transaction it was
        // written in.
        EXPECT_EQ(linhas(), 0);
        EXPECT_EQ(w.qryImportacaoItem.recordCount(), 0);

        // The trigger has to go before the second try, or the second line would end the session
        // again.
        other->execScriptNative(QStringLiteral(
            "DROP TRIGGER corta_sessao ON vorta_fro.importacao_dados_epta_item; DROP FUNCTION public.corta_sessao()"));
        dialogs.answerFile(arquivo);
        w.B_Importar->click();
        // Still the one message from before. The same window imports the same file to its end,
        // without being opened again.
        EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(w.richProgresso->toPlainText().endsWith(QStringLiteral(
            "Arquivo Importado Com Sucesso! Utilize o Botão processar para gerar os dados no sistema!")));
        EXPECT_EQ(w.qryImportacaoItem.recordCount(), 2);
    });
    console->B_Adiciona->click();
    EXPECT_EQ(linhas(), 2);
    // The header 701 from the start and the new import; 702 belongs to the other company.
    EXPECT_EQ(console->MainTable.recordCount(), 2);
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    // Put back for the tests that follow, as the flag is shared by all of them.
    frame::TF_Erro::showModal = true;
}

// A server that stops answering at all (its process stopped, its network gone) holds the console no
// longer than the statement's time limit and a margin; once it answers again, so does the console.
TEST_F(Console, AServerThatStopsAnsweringHoldsTheConsoleNoLongerThanTheTimeLimit)
{
    if (!testdb::onPostgres())
        GTEST_SKIP() << "a server's time limit; the embedded file has none";
    db::ConnectOptions limited;
    limited.path = databasePath;
    limited.statementTimeoutMs = 1000;
    // The limit is a property of the connection, so the host gets a new one. A new session knows
    // nothing of the old: it is bound again and given its company before the console is shown.
    host = db::Connection::open(limited);
    bind();
    dm->SetEmpresa(1);
    frame::TF_Erro erro;
    frame::TF_Erro::showModal = false;
    ui::EventGuard::setExceptionHandler([&](QObject* sender, std::exception_ptr, const QString& message) {
        errors << message;
        erro.Translate(sender, message);
    });
    header(701, 1, QStringLiteral("P"));
    console->show();
    EXPECT_EQ(listed(), QList<int>({701}));
    {
        // Holds the server's process of this very session. It lasts until the end of the block,
        // after which the search is answered again.
        testpg::FrozenProcess frozen(host->queryValueNative(QStringLiteral("SELECT pg_backend_pid()")).toLongLong());
        if (!frozen.stopped())
            GTEST_SKIP() << "this test may not stop the server's processes";
        QElapsedTimer clock;
        clock.start();
        console->B_Localiza->click();
        // The bound is 4600 ms in all, of which 1000 are the limit of the statement set above and
        // the rest is margin.
        EXPECT_LE(clock.elapsed(), 1000 + 100 + 2000 + 1500);
    }
    ASSERT_EQ(errors.size(), 1);
    // The message gives the limit in seconds, 1 for the 1000 ms of this connection.
    EXPECT_EQ(erro.Memo1->toPlainText(),
              QStringLiteral("O servidor não respondeu em 1 s; a operação foi cancelada e nada foi gravado."));
    // The same console and connection object serve the next search, and the count of messages
    // stays at the one from before.
    console->B_Localiza->click();
    EXPECT_EQ(listed(), QList<int>({701}));
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    frame::TF_Erro::showModal = true;
}
