// The accounting-inconsistency list: the error window's road for refused accountings (a real
// refusal of the processing), the window's grid and footer, and its printed report.

#include "reportfixture.h"
#include "whenmodal.h"

#include "forms/tf_processarcontabilizacaoinconsistencia.h"
#include "frame/routines.h"
#include "frame/tf_erro.h"
#include "platform/db/oradate.h"
#include "platform/db/query.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportunits.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/datagridmodel.h"
#include "platform/ui/popupmenu.h"
#include "platform/ui/toolbarbutton.h"

#include <QApplication>
#include <QAction>
#include <QHeaderView>

using namespace vorta;
using forms::TF_ProcessarContabilizacaoInconsistencia;

// Drives the accounting-inconsistency window along two roads: through the error window, which is
// given a refusal's text and opens the list modally, and directly, over rows the test inserts
// itself. The rows sit in a temp table, which belongs to one connection, so the helpers and the
// window have to share the host's session. They must be in that table before the error is
// translated or the window is built. What the window prints is read back from output, and
// exceptions caught on the way are looked for in errors.
class Inconsistencia : public ReportFixture {
protected:
    /// Processes an import of company 1 whose account was closed: the server refuses it with the
    /// online accounting's error and keeps two inconsistencies for the session. Gives the error text.
    QString refusedAccounting()
    {
        // The account must be inactive before the block below runs; the first description listed
        // is later searched for "inativa".
        host->execNative(
            QStringLiteral("UPDATE \"VORTA_FIS.CONTA_CONTABIL\" SET ATIVA = 0 WHERE CODIGO_CONTA_CONTABIL = 1011"));
        // Drawn once up front, because the header row, both item rows and the block's parameter
        // must carry the same id.
        const qint64 id = host->nextVal(QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA"));
        host->execNative(
            QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, CODIGO_EMPRESA, "
                           "USUARIO_IMPORTACAO, DATA_IMPORTACAO, NOME_ARQUIVO, EXTENSAO_ARQUIVO, SITUACAO) "
                           "VALUES (?1, 1, 'VORTA', ?2, 'ABAST', 'txt', 'I')"),
            {id, db::toDays(db::nowToSecond())});
        struct Line {
            const char* plate;
            const char* product;
            double quantity, total;
        };
        // Two lines go in and two inconsistencies are expected back. The unit price is derived
        // from the pair: 589.00 / 100 = 5.89 and 463.20 / 80 = 5.79.
        const Line lines[] = {{"ABC1D23", "001", 100, 589.00}, {"DEF4G56", "002", 80, 463.20}};
        int n = 0;
        for (const Line& l : lines) {
            // Raised before use, so the lines get EPTA-1 with coupon 1001 and EPTA-2 with coupon
            // 1002.
            ++n;
            host->execNative(
                QStringLiteral(
                    "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
                    "ID_IMPORTACAO_DADOS_EPTA, IDENTIFICACAO_VEICULO, IDENTIFICADOR_CUSTOMIZADO, CODIGO_EMPRESA, "
                    "IDENTIFICADOR_PRODUTO, DATA_ABASTECIMENTO, CODIGO_FRENTISTA, QUANTIDADE, VALOR_UNITARIO, "
                    "VALOR_TOTAL_ABASTECIMENTO, NUMERO_CUPOM) VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, 501, ?7, ?8, ?9, ?10)"),
                {host->nextVal(QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA_ITEM")), id,
                 QString::fromLatin1(l.plate), QStringLiteral("EPTA-%1").arg(n), QString::fromLatin1(l.product),
                 db::toDays(QDateTime(QDate(2025, 1, 6), QTime(8, 0))), l.quantity, l.total / l.quantity, l.total,
                 QString::number(1000 + n)});
        }
        db::Query block;
        // The commit stands after the call, so a refusal raised by the procedure leaves the block
        // before reaching it.
        block.setSqlText(QStringLiteral(
            "begin\n  VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.PROCESSAR_IMPORTACAO(:ID);\n  commit ;\nend ;"));
        // A double holds whole numbers exactly up to 2^53, so an id below that arrives unchanged.
        block.paramByName(QStringLiteral("ID")).setValue(double(id));
        try {
            block.execSql();
        } catch (const std::exception& e) {
            // The refusal is the outcome wanted here, so its text is handed back instead of
            // failing the test.
            return QString::fromUtf8(e.what());
        }
        // An empty text means the processing was accepted; the caller's check for CTB_ONLINE then
        // stops the test.
        return {};
    }
    int recorded()
    {
        return scalar(QStringLiteral("SELECT count(*) FROM temp.\"VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO\"")).toInt();
    }
    void record(int company, const QDate& date, int key, const QString& kind, const QString& document,
                const QString& description)
    {
        // The date is stored at midnight, without a time part, so rows of the same day tie on it
        // and their order falls to the kind.
        host->execNative(
            QStringLiteral(
                "INSERT INTO temp.\"VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO\" "
                "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
            {company, db::toDays(QDateTime(date, QTime(0, 0))), key, kind, document, description});
    }
};

TEST_F(Inconsistencia, ARefusedAccountingIsListedThenCleared)
{
    const QString error = refusedAccounting();
    // Stops here if the processing was accepted or failed for some other reason, since the steps
    // below depend on this mark in the text.
    ASSERT_TRUE(error.contains(QLatin1String("CTB_ONLINE"))) << error.toStdString();

    // The window is released by the time Translate returns, so the callback copies what it sees
    // and the expectations run on the copies.
    struct Seen {
        bool modal = false;
        QString caption;
        int rows = 0;
        QString footer;
        QStringList headers;
        QStringList descriptions;
        int prints = 0;
        bool variableSet = false;
    } seen;
    // Set up before Translate, which does not return while the window is modal; the callback's
    // last step ends that wait.
    whenModal<TF_ProcessarContabilizacaoInconsistencia>([&](TF_ProcessarContabilizacaoInconsistencia* w) {
        seen.modal = true;
        seen.variableSet = forms::F_ProcessarContabilizacaoInconsistencia == w;
        seen.caption = w->windowTitle();
        ui::DataGrid* g = w->cxGrid1DBTableView1;
        seen.rows = g->model()->rowCount();
        seen.footer = g->footerText(0);
        for (int c = 0; c < g->model()->columnCount(); ++c)
            seen.headers << g->model()->headerData(c, Qt::Horizontal).toString();
        // Column 5 is the description, the last of the six headers counted from 0.
        for (int r = 0; r < seen.rows; ++r)
            seen.descriptions << g->gridModel()->text(r, 5);
        w->grab().save(QStringLiteral("/tmp/inconsistencia.png"));
        w->B_Imprime->click();
        seen.prints = output.prints;
        // Leaves the window by its own menu item; without this Translate would go on waiting.
        w->PopupMenu3->item(QStringLiteral("Sair1"))->trigger();
    });
    frame::TF_Erro erro;
    erro.Translate(nullptr, error);

    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.variableSet);
    EXPECT_EQ(seen.caption, QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(seen.rows, 2);
    EXPECT_EQ(seen.footer, QStringLiteral("Total:2"));
    EXPECT_EQ(seen.headers, (QStringList{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));
    ASSERT_EQ(seen.descriptions.size(), 2);
    EXPECT_TRUE(seen.descriptions[0].contains(QLatin1String("inativa"))) << seen.descriptions[0].toStdString();
    EXPECT_EQ(seen.prints, 1);
    EXPECT_EQ(output.previews, 0);
    // Holds while these descriptions fit in the grid's 250 characters; a longer one prints whole
    // and would differ from the grid's text.
    EXPECT_EQ(texts(output.pages, QStringLiteral("ppDB_DESCRICAO_ERRO")), seen.descriptions);
    // Released, error window not shown, records cleared.
    EXPECT_EQ(forms::F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_FALSE(erro.isVisible());
    EXPECT_EQ(recorded(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Inconsistencia, NothingRecordedShowsNothing)
{
    bool modal = false;
    // QWidget is the base of all windows, so whichever modal one appears sets the flag, and
    // closing it keeps the test from hanging.
    whenModal<QWidget>([&](QWidget* w) {
        modal = true;
        w->close();
    });
    frame::TF_Erro erro;
    // The text carries the same mark as a real refusal, but the table is empty, so neither the
    // list nor the error window may appear.
    erro.Translate(nullptr, QStringLiteral("ORA-20900: CTB_ONLINE - nada registrado"));
    EXPECT_FALSE(modal);
    EXPECT_FALSE(erro.isVisible());
    EXPECT_EQ(forms::F_ProcessarContabilizacaoInconsistencia, nullptr);
    EXPECT_EQ(recorded(), 0);
}

TEST_F(Inconsistencia, TheGridCutsDescriptionsTheReportPrintsThemWhole)
{
    const QString longText =
        QStringLiteral("Conta contábil 3103 - DESPESAS está inativa. ").repeated(8);   // 368 characters
    // The text must be longer than the grid's cut at 250, or grid and report would show the same
    // and the test would prove nothing.
    ASSERT_GT(longText.size(), 250);
    // Days cycle through 6, 7 and 8 January while kinds alternate, which gives six groups of ten
    // rows, inserted out of order. Row 0 has key 100, kind EST, the 6th and the long text; row 4
    // has key 104, kind EST and the 7th.
    for (int i = 0; i < 60; ++i)
        record(1, QDate(2025, 1, 6 + i % 3), 100 + i, i % 2 ? QStringLiteral("REQ") : QStringLiteral("EST"),
               QString::number(5000 + i),
               i == 0 ? longText : QStringLiteral("Objeto de custo 30 - INATIVO está inativo."));
    db::Query company;
    // The session moves to company 2 while the rows belong to company 1. The 60 rows must still be
    // listed, and the report's company line must follow the session.
    company.setSqlText(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(2); END;"));
    company.execSql();
    TF_ProcessarContabilizacaoInconsistencia w;
    ASSERT_TRUE(w.Q_Inconsistencia.active());
    EXPECT_EQ(w.Q_Inconsistencia.recordCount(), 60);
    w.show();
    EXPECT_EQ(w.cxGrid1DBTableView1->footerText(0), QStringLiteral("Total:60"));

    // Ordered by date, then kind; the grid's description is cut at 250.
    QStringList order;
    int longRow = -1;
    for (int r = 0; r < 60; ++r) {
        order << w.cxGrid1DBTableView1->gridModel()->text(r, 1) + QLatin1Char(' ')
                + w.cxGrid1DBTableView1->gridModel()->text(r, 3);
        // The long text is found by its key, as sorting may have moved it from the first row.
        if (w.cxGrid1DBTableView1->gridModel()->text(r, 2) == QLatin1String("100"))
            longRow = r;
    }
    QStringList sorted = order;
    // Dates are compared as dates because dd/MM/yyyy does not sort as text: "01/02/2025" would
    // come before "06/01/2025". The date is the first 10 characters, and the kind starts at 11,
    // after the space.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QDate::fromString(a.left(10), QStringLiteral("dd/MM/yyyy"))
            < QDate::fromString(b.left(10), QStringLiteral("dd/MM/yyyy"))
            || (a.left(10) == b.left(10) && a.mid(11) < b.mid(11));
    });
    EXPECT_EQ(order, sorted);
    ASSERT_GE(longRow, 0);
    EXPECT_EQ(w.cxGrid1DBTableView1->gridModel()->text(longRow, 5), longText.left(250));
    // Wide or not, every date shows whole; the cut description is whole in its tooltip.
    for (int largura : {1500, 700}) {
        w.resize(largura, 600);
        // Lets the resize reach the grid's layout before the cells are measured.
        QApplication::processEvents();
        for (int r = 0; r < 60; ++r)
            EXPECT_FALSE(w.cxGrid1DBTableView1->isCut(w.cxGrid1DBTableView1->gridModel()->index(r, 1)))
                << largura << ": " << w.cxGrid1DBTableView1->gridModel()->text(r, 1).toStdString();
        EXPECT_TRUE(w.cxGrid1DBTableView1->isCut(w.cxGrid1DBTableView1->gridModel()->index(longRow, 5))) << largura;
    }

    // The company and period lines, then the report.
    const QString today = db::RegionalSettings::instance().formatDate(frame::DataHoraServidor().date());
    EXPECT_EQ(w.sPeriodoContabil, today + QStringLiteral(" a ") + today);
    EXPECT_EQ(w.sEmpresaContabil, frame::NomeEmpresa(2));
    // The comparison above would also hold if the lookup gave an empty name, so that case is ruled
    // out here.
    EXPECT_FALSE(w.sEmpresaContabil.isEmpty());
    w.B_Imprime->click();
    ASSERT_EQ(output.prints, 1);
    const QList<report::ReportPage>& pages = output.pages;
    // With a single page, the loop below could not show that headings and footer repeat.
    ASSERT_GE(pages.size(), 2);
    for (const report::ReportPage& p : pages) {
        const QStringList t = p.texts();
        for (const char* s :
             {"Relação Inconsistências Contabilização", "Empresa:", "Período:", "Empresa", "Data", "Chave", "Espécie",
              "Documento", "Descrição", "Vorta - Sistemas Corporativos - RB", "Emissão:", "Pag.:"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << " on page " << p.number;
        EXPECT_EQ(p.item(QStringLiteral("pplbEmpresa"))->text, w.sEmpresaContabil);
        EXPECT_EQ(p.item(QStringLiteral("pplbPeriodo"))->text, w.sPeriodoContabil);
        EXPECT_EQ(p.item(QStringLiteral("ppSystemVariablePagina"))->text, QString::number(p.number));
    }
    const QStringList printed = texts(pages, QStringLiteral("ppDB_DESCRICAO_ERRO"));
    ASSERT_EQ(printed.size(), 60);
    EXPECT_TRUE(printed.contains(longText));
    EXPECT_EQ(texts(pages, QStringLiteral("ppDB_CHAVE")).size(), 60);
    // The whole description grows its line downwards.
    for (const report::ReportPage& p : pages)
        for (const report::PageItem* i : p.itemsOf(QStringLiteral("ppDB_DESCRICAO_ERRO")))
            if (i->text == longText) {
                EXPECT_GT(i->rect.height(), 40);
            }
    // Margins: 6.35 mm at the left, the footer above 19.05 mm at the bottom.
    const report::PageItem* sistema = pages.first().item(QStringLiteral("ppLabelSistema"));
    ASSERT_NE(sistema, nullptr);
    EXPECT_NEAR(sistema->rect.left(), report::mmToUnits(6.35), 0.01);
    // 0.01 absorbs rounding in the conversion; the margins are a quarter and three quarters of an
    // inch.
    EXPECT_LE(sistema->rect.bottom(), pages.first().size.height() - report::mmToUnits(19.05) + 0.01);

    // Rendered for a look.
    const QList<QImage> images = w.Relatorio.renderImages(96);
    ASSERT_EQ(images.size(), pages.size());
    images.first().save(QStringLiteral("/tmp/inconsistencia_relatorio.png"));
    w.grab().save(QStringLiteral("/tmp/inconsistencia_janela.png"));
}
