// The "Parâmetros" tab as the user works it, offscreen on the demo database: its layout and names,
// "&Editar" and "&Gravar" with the area's look, a plate typed through the grid's mask and stored with
// the parameter row, a refused value, the lookup buttons and the product mapping.

#include "parametrosfixture.h"

#include "epta/windows/tabparametrosepta.h"
#include "platform/ui/datagrid.h"
#include "platform/ui/datagridmodel.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/dbtext.h"
#include "platform/ui/toolbarbutton.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <array>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using vorta::db::DataSetState;
using vorta::epta::ParametrosEPTA;
using vorta::epta::TabParametrosEPTA;
using vorta::ui::DataGrid;

namespace {

// Puts the tab in a real window over the fixture's data, with the lookups answered from a queue.
// Keys are sent to whichever widget has the focus, so the window must be active before a test
// begins.
class TabParametrosTest : public ParametrosFixture {
protected:
    void SetUp() override
    {
        ParametrosFixture::SetUp();
        janela = std::make_unique<QWidget>();
        // The window is the tab's parent and owns it; the member is a plain pointer that dangles
        // once the window is reset.
        tab = new TabParametrosEPTA(dados(), dsParametros, dsDeParaProdutos, dsParametroPlaca, janela.get());
        (new QVBoxLayout(janela.get()))->addWidget(tab);
        // Replaces the lookup with a recorder: each call is logged in pesquisas and takes the next
        // value from respostas. With the queue empty it returns a null QVariant, so a test must
        // enqueue its answer before it presses a lookup button.
        tab->parametros().pesquisar = [this](const QString& sql, int resultado, int campo, int operador) {
            pesquisas.append({sql, resultado, campo, operador});
            return respostas.isEmpty() ? QVariant() : respostas.dequeue();
        };
        tab->parametros().abrir();
        janela->resize(1300, 420);   // about what the maximised console leaves the tab
        janela->show();
        janela->activateWindow();
        // Activation arrives through the event loop; without the wait, the first keys could find
        // no focus widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    }
    void TearDown() override
    {
        // The tab goes while the data sources and the base fixture's data sets are still there.
        janela.reset();
        ParametrosFixture::TearDown();
    }

    void clicar(QAbstractButton* b)
    {
        // A real mouse click rather than click(), so a disabled button ignores it as it would for
        // the user.
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }
    /// Types into a cell of a grid as the user does: the cell current, the keys, Enter.
    void digitarNaCelula(DataGrid* grid, int linha, const QString& campo, const QString& teclas)
    {
        // The focus goes to the grid first, so that the first key reaches the current cell.
        grid->setFocus();
        grid->setCurrentIndex(grid->gridModel()->index(linha, grid->columnOf(campo)));
        // The focus widget is asked for again at each key, because the cell's editor takes the
        // focus once it opens. toLatin1 gives 0 for a character outside Latin-1, so teclas must
        // stay within that set.
        for (QChar ch : teclas)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        // Enter hands the typed text over to the column's checks. If it is refused the editor
        // stays open, and the caller has to close it before typing elsewhere.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }
    // Saves the window as a PNG in EPTA_GRAB_DIR, or in the fixture's own directory when that
    // variable is not set. Just the saving is checked, not the picture.
    void salvarImagem(const char* nome)
    {
        const QString path = QStringLiteral("%1/%2.png")
                                 .arg(qEnvironmentVariable("EPTA_GRAB_DIR", dir.path()), QString::fromLatin1(nome));
        EXPECT_TRUE(janela->grab().save(path));
    }

    // Declared before the window, so that even without TearDown they would be destroyed after it.
    vorta::db::DataSource dsParametros;
    vorta::db::DataSource dsDeParaProdutos;
    vorta::db::DataSource dsParametroPlaca;
    std::unique_ptr<QWidget> janela;
    TabParametrosEPTA* tab = nullptr;
};

}   // namespace

TEST_F(TabParametrosTest, TheTabShowsTheParametersReadOnlyWithItsNamedControls)
{
    // The controls are looked up by object name, so renaming one breaks this list even if the
    // member keeps its name.
    for (const char* nome :
         {"Panel2", "edtTipoMovimentacaoREQ", "btnTipoMovimentacaoREQ", "txtTipoMovimentacaoREQ", "edtCaminhoArquivo",
          "btnGravarConfiguracao", "PageControl2", "tabDeParaProdutos", "tabPlacas", "cxGridDeParaProdutos",
          "cxGridPlacas", "Panel3", "btnIncluirPlaca", "btnAlterarPlaca", "btnExcluirPlaca"})
        EXPECT_NE(tab->findChild<QWidget*>(QString::fromLatin1(nome)), nullptr) << nome;
    EXPECT_EQ(tab->edtTipoMovimentacaoREQ->text(), "6");
    // On a mismatch the text is printed as UTF-8 bytes in hex, which tells a wrongly encoded
    // accent from a different description.
    EXPECT_EQ(tab->txtTipoMovimentacaoREQ->text(), QStringLiteral("REQUISIÇÃO DE COMBUSTÍVEL - EPTA"))
        << tab->txtTipoMovimentacaoREQ->text().toUtf8().toHex().toStdString();
    EXPECT_TRUE(tab->edtTipoMovimentacaoREQ->isReadOnly());
    EXPECT_TRUE(tab->edtCaminhoArquivo->isReadOnly());
    EXPECT_FALSE(tab->btnTipoMovimentacaoREQ->isEnabled());
    EXPECT_EQ(tab->btnGravarConfiguracao->text(), "&Editar");
    EXPECT_EQ(tab->btnGravarConfiguracao->toolTip(), "Gravar Alterações nas Configurações");
    EXPECT_EQ(tab->PageControl2->tabText(0), "De Para (Produtos)");
    EXPECT_EQ(tab->PageControl2->tabText(1), "Placas");
    EXPECT_EQ(tab->cxGridPlacas->bands(), (QStringList{"De Veículo", "Para Veículo"}));
    EXPECT_EQ(tab->cxGridDeParaProdutos->gridModel()->rowCount(), 5);
    EXPECT_TRUE(tab->btnExcluirPlaca->isEnabled());
    salvarImagem("parametros_deparaprodutos");

    // Showing the tab again brings the product mapping to the front.
    tab->PageControl2->setCurrentWidget(tab->tabPlacas);
    salvarImagem("parametros_placas");
    // Hiding and showing again makes Qt send a new show event, with the plates page still in front
    // from the lines above.
    tab->hide();
    tab->show();
    EXPECT_EQ(tab->PageControl2->currentWidget(), tab->tabDeParaProdutos);
}

TEST_F(TabParametrosTest, EditarOpensTheAreaAndGravarStoresWhatWasTyped)
{
    // Kept from before the click, to be compared twice: it must differ while the area is open and
    // be back after saving.
    const QColor fundoLeitura = tab->edtCaminhoArquivo->palette().color(QPalette::Base);
    clicar(tab->btnGravarConfiguracao);
    EXPECT_EQ(tab->btnGravarConfiguracao->text(), "&Gravar");
    EXPECT_FALSE(tab->edtCaminhoArquivo->isReadOnly());
    EXPECT_TRUE(tab->btnTipoMovimentacaoREQ->isEnabled());
    EXPECT_NE(tab->edtCaminhoArquivo->palette().color(QPalette::Base), fundoLeitura)
        << "window colour, not button face";

    tab->edtCaminhoArquivo->setFocus();
    // Selecting everything makes the typed path replace the stored one instead of being inserted
    // into it.
    tab->edtCaminhoArquivo->selectAll();
    QTest::keyClicks(tab->edtCaminhoArquivo, QStringLiteral("/srv/epta"));
    // An unknown movement type warns on leaving and takes the focus back.
    tab->edtTipoMovimentacaoREQ->setFocus();
    tab->edtTipoMovimentacaoREQ->selectAll();
    QTest::keyClicks(tab->edtTipoMovimentacaoREQ, QStringLiteral("77"));
    // Moving the focus away is what sets off the check of 77; the events are processed before
    // asserting because the focus has to come back first.
    tab->edtCaminhoArquivo->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.textsOf(vorta::ui::ScriptedDialogService::Call::Warning),
              QStringList{QStringLiteral("Tipo de Movimentação inválida ou não cadastrada, por favor verifique")});
    EXPECT_EQ(QApplication::focusWidget(), tab->edtTipoMovimentacaoREQ);

    // The lookup button puts a chosen type in its place, with its description.
    respostas.enqueue(5.0);
    // The answer is queued as the double 5.0 and must show as "5", replacing the refused 77
    // without any typing.
    clicar(tab->btnTipoMovimentacaoREQ);
    EXPECT_EQ(tab->edtTipoMovimentacaoREQ->text(), "5");
    EXPECT_EQ(tab->txtTipoMovimentacaoREQ->text(), "REQUISIÇÃO DE MATERIAL");

    // The same button as before: its first click opened the area, this one stores and closes it.
    clicar(tab->btnGravarConfiguracao);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tab->btnGravarConfiguracao->text(), "&Editar");
    EXPECT_TRUE(tab->edtCaminhoArquivo->isReadOnly());
    EXPECT_EQ(tab->edtCaminhoArquivo->palette().color(QPalette::Base), fundoLeitura);
    // Read straight from the table, not through the tab's data set. Both columns are joined in one
    // text, so 5 with the typed path shows that neither the old type 6 nor the refused 77 was
    // stored.
    EXPECT_EQ(
        scalar(
            QStringLiteral(
                "SELECT CODIGO_TIPO_MOVIMENTACAO_REQ || '|' || CAMINHO_ARQUIVO_EPTA FROM \"VORTA_FRO.PARAMETRO_EPTA\""))
            .toString(),
        "5|/srv/epta");
}

// A login the server does not let change the parameters (VORTA.PKG_VORTA.GET_NO_PARAMETROS says 1; here
// the session's getter answers as such a server would) sees them read only, and the tab follows the
// server again at the next search.
TEST_F(TabParametrosTest, ALoginWithoutTheParametersRightSeesThemReadOnly)
{
    // Changing this is not enough on Postgres, where responder writes the value into the
    // function's text; responder has to run again after each change.
    int semDireito = 1;
    const auto responder = [&] {
        if (testdb::onPostgres())
            host->execScriptNative(
                QStringLiteral("CREATE OR REPLACE FUNCTION vorta.pkg_vorta__get_no_parametros() RETURNS numeric "
                               "LANGUAGE sql AS $$ SELECT %1::numeric $$")
                    .arg(semDireito));
        else
            host->registerFunction(
                QStringLiteral("VORTA.PKG_VORTA.GET_NO_PARAMETROS"), 0,
                [&semDireito](vorta::db::Connection&, const vorta::db::RoutineArgs&) { return QVariant(semDireito); });
    };
    responder();
    // SetUp has already opened the tab under the usual answer, so it must be opened again for the
    // new one to count.
    tab->parametros().abrir();
    EXPECT_FALSE(tab->btnGravarConfiguracao->isEnabled());
    EXPECT_FALSE(tab->btnIncluirPlaca->isEnabled());
    EXPECT_FALSE(tab->btnAlterarPlaca->isEnabled());
    EXPECT_FALSE(tab->btnExcluirPlaca->isEnabled());
    EXPECT_TRUE(tab->cxGridPlacas->isReadOnly());
    EXPECT_TRUE(tab->cxGridDeParaProdutos->isReadOnly());
    // The tab's work refuses too, whatever calls it.
    tab->parametros().btnGravarConfiguracaoClick();
    // Called directly, since the disabled buttons would swallow a click and leave the handlers'
    // own refusal untested.
    tab->parametros().btnIncluirPlacaClick();
    tab->parametros().deParaMaterialParaButtonClick();   // a cell's lookup button
    EXPECT_TRUE(pesquisas.isEmpty()) << "no lookup opened";
    EXPECT_FALSE(editando(qryDeParaProdutos));
    EXPECT_FALSE(editando(qryParametros));
    EXPECT_FALSE(editando(qryParametroPlaca));
    EXPECT_TRUE(tab->edtCaminhoArquivo->isReadOnly());

    semDireito = 0;
    responder();
    tab->parametros().abrir();
    EXPECT_TRUE(tab->btnGravarConfiguracao->isEnabled());
    EXPECT_TRUE(tab->btnIncluirPlaca->isEnabled());
    EXPECT_TRUE(tab->btnExcluirPlaca->isEnabled());
    EXPECT_FALSE(tab->cxGridPlacas->isReadOnly());
    // Goes beyond the enabled state: the click must really open the area again.
    clicar(tab->btnGravarConfiguracao);
    EXPECT_FALSE(tab->edtCaminhoArquivo->isReadOnly());
}

TEST_F(TabParametrosTest, APlateTypedThroughTheGridIsStoredWithItsBlankByGravar)
{
    tab->PageControl2->setCurrentWidget(tab->tabPlacas);
    clicar(tab->btnIncluirPlaca);
    EXPECT_EQ(qryParametroPlaca.state(), DataSetState::Insert);
    EXPECT_EQ(tab->btnGravarConfiguracao->text(), "&Gravar") << "a plate being edited opens the parameter area";
    // recNo counts from 1 and grid rows from 0, so record 6 is row 5.
    const int linha = qryParametroPlaca.recNo() - 1;

    // Seven keys become eight characters: the mask raises the letters and puts the blank after the
    // third. The equipment, the cost object 12 and its description then appear without being
    // typed, taken from the plate.
    digitarNaCelula(tab->cxGridPlacas, linha, QStringLiteral("PLACA"), QStringLiteral("mno3p45"));
    EXPECT_EQ(texto(qryParametroPlaca, "PLACA"), "MNO 3P45");
    EXPECT_EQ(texto(qryParametroPlaca, "CODIGO_EQUIPAMENTO"), "5");
    EXPECT_EQ(tab->cxGridPlacas->gridModel()->text(linha, QStringLiteral("DESC_OBJETO_CUSTO")), "FROTA RESERVA");

    // A refused value reaches the user with its text and is not stored.
    digitarNaCelula(tab->cxGridPlacas, linha, QStringLiteral("CODIGO_OBJETO_CUSTO"), QStringLiteral("30"));
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("Operação não permitida! Objeto Custo não localizada. Por favor verifique.")});
    // Still the value that came with the plate: a refused entry does not reach the field.
    EXPECT_EQ(texto(qryParametroPlaca, "CODIGO_OBJETO_CUSTO"), "12");
    // Closes the editor left open by the refusal, so that the next cell can be typed into. With an
    // editor open, Escape gives up the cell's text and not the new row, which goes on being filled
    // below.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();

    digitarNaCelula(tab->cxGridPlacas, linha, QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("102"));
    EXPECT_EQ(texto(qryParametroPlaca, "NOME"), "ÓLEO DIESEL S500");
    // The account through its lookup button.
    respostas.enqueue(3101.0);
    // clickButton is given a column alone, so the row has to be made current beforehand.
    tab->cxGridPlacas->setCurrentIndex(
        tab->cxGridPlacas->gridModel()->index(linha, tab->cxGridPlacas->columnOf(QStringLiteral("CONTA_CONTABIL"))));
    tab->cxGridPlacas->clickButton(tab->cxGridPlacas->columnOf(QStringLiteral("CONTA_CONTABIL")));
    QApplication::processEvents();
    EXPECT_EQ(pesquisas.size(), 1);
    EXPECT_EQ(tab->cxGridPlacas->gridModel()->text(linha, QStringLiteral("DESCRICAO_CONTA_CONTABIL")),
              "COMBUSTÍVEIS E LUBRIFICANTES - FROTA PESADA");
    salvarImagem("parametros_placa_nova");

    clicar(tab->btnGravarConfiguracao);
    // The one error is the refused 30 from above, as the list was not cleared; saving added none.
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(qryParametroPlaca.state(), DataSetState::Browse);
    EXPECT_EQ(tab->btnGravarConfiguracao->text(), "&Editar");
    // The account column holds 1011 although the lookup answered 3101: the chosen value is turned
    // into another code before it is stored.
    EXPECT_EQ(
        placaGravada(QStringLiteral("MNO 3P45"),
                     QStringLiteral("CODIGO_MATERIAL || '|' || CODIGO_CONTA_CONTABIL || '|' || CODIGO_OBJETO_CUSTO"))
            .toString(),
        "102|1011|12");
}

TEST_F(TabParametrosTest, APartlyTypedPlateIsRefusedInBothPlateColumnsAndNotStored)
{
    tab->PageControl2->setCurrentWidget(tab->tabPlacas);
    ASSERT_TRUE(qryParametroPlaca.locate(QStringLiteral("PLACA"), QStringLiteral("ABC 1D23")));
    const int linha = qryParametroPlaca.recNo() - 1;
    // Kept as a QVariant so that a null is compared as a null, not as an empty text.
    const QVariant placaPara = valor(qryParametroPlaca, "PLACA_PARA");
    struct Caso {
        const char* coluna;
        const char* digitado;
        // The plate as the message quotes it, after the mask: "abc1d2" is told as "ABC 1D2", while
        // "zz" is too short to get its blank.
        const char* mostrado;
    };
    const Caso casos[] = {{"PLACA", "zz", "ZZ"}, {"PLACA", "abc1d2", "ABC 1D2"}, {"PLACA_PARA", "gh", "GH"}};
    for (const Caso& c : casos) {
        // Cleared for each case, so the comparison below demands exactly one message.
        errors.clear();
        digitarNaCelula(tab->cxGridPlacas, linha, QString::fromLatin1(c.coluna), QString::fromLatin1(c.digitado));
        EXPECT_EQ(errors, QStringList{ParametrosEPTA::placaIncompleta.arg(QString::fromLatin1(c.mostrado))})
            << c.digitado;
        // An open editor is the index widget of the current cell; a null here would mean the
        // refusal had closed it.
        auto* editor = qobject_cast<QLineEdit*>(tab->cxGridPlacas->indexWidget(tab->cxGridPlacas->currentIndex()));
        ASSERT_NE(editor, nullptr) << c.digitado << ": the cell stays open to complete the plate";
        // Drops the partial text and closes the editor, otherwise the next case would type into
        // this one.
        QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(texto(qryParametroPlaca, "PLACA"), "ABC 1D23") << c.digitado;
        EXPECT_EQ(valor(qryParametroPlaca, "PLACA_PARA"), placaPara) << c.digitado;
    }
    // A new plate left partly typed is not stored by "Gravar" either.
    clicar(tab->btnIncluirPlaca);
    const int nova = qryParametroPlaca.recNo() - 1;
    errors.clear();
    digitarNaCelula(tab->cxGridPlacas, nova, QStringLiteral("PLACA"), QStringLiteral("zz"));
    EXPECT_EQ(errors, QStringList{ParametrosEPTA::placaIncompleta.arg(QStringLiteral("ZZ"))});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    // Null rather than "ZZ": the partial text stayed in the editor and did not get into the
    // record.
    EXPECT_TRUE(valor(qryParametroPlaca, "PLACA").isNull());
    // Saves with the new row still lacking its plate. The count that follows uses LIKE 'ZZ%', so
    // it would also find the partial text stored with blanks or anything else behind it.
    clicar(tab->btnGravarConfiguracao);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"VORTA_FRO.PARAMETRO_PLACA_EPTA\" WHERE PLACA LIKE 'ZZ%'"))
                  .toInt(),
              0);
}

TEST_F(TabParametrosTest, ANewPlateIsGivenUpByEscapeOrExcluirWithoutItsChecksAndTabRefusesAPartOfIt)
{
    using Call = vorta::ui::ScriptedDialogService::Call;
    tab->PageControl2->setCurrentWidget(tab->tabPlacas);
    DataGrid* grid = tab->cxGridPlacas;
    // Counted before any insertion, so that a row left over after giving up shows as one too many.
    const int linhas = grid->gridModel()->rowCount();
    auto gravadas = [this] {
        return scalar(
                   QStringLiteral("SELECT COUNT(*) FROM \"VORTA_FRO.PARAMETRO_PLACA_EPTA\" WHERE PLACA = 'QRS 4T56'"))
            .toInt();
    };
    struct Caso {
        const char* nome;
        // The user's two ways of dropping a new plate; both must end in the same state, so they
        // share the checks of the loop.
        std::function<void()> desistir;
    };
    const Caso casos[] = {
        {"Esc", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"Excluir Placa",
         [this] {
             // The reply is set before the click because the confirmation is asked while the click
             // is being handled.
             dialogs.answer(vorta::ui::mrYes);
             clicar(tab->btnExcluirPlaca);
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        clicar(tab->btnIncluirPlaca);
        ASSERT_EQ(qryParametroPlaca.state(), DataSetState::Insert);
        // A complete plate passes its column's check but still has no account, so an attempt to
        // post the row, instead of cancelling it, would raise an error below.
        digitarNaCelula(grid, qryParametroPlaca.recNo() - 1, QStringLiteral("PLACA"), QStringLiteral("qrs4t56"));
        ASSERT_EQ(texto(qryParametroPlaca, "PLACA"), "QRS 4T56");
        c.desistir();
        QApplication::processEvents();
        EXPECT_EQ(qryParametroPlaca.state(), DataSetState::Browse);
        EXPECT_EQ(grid->gridModel()->rowCount(), linhas);
        EXPECT_EQ(dialogs.textsOf(Call::Error), QStringList()) << "no account is asked of the plate given up";
        // Saving must find nothing left of the dropped row: no error and no stored plate.
        clicar(tab->btnGravarConfiguracao);
        EXPECT_EQ(dialogs.textsOf(Call::Error), QStringList());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(gravadas(), 0);
        if (tab->btnGravarConfiguracao->text() == QLatin1String("&Editar"))
            clicar(tab->btnGravarConfiguracao);   // the area open again for the next case
    }

    // Tab out of a partly typed plate is refused as Enter is, and the cell stays open to complete it.
    clicar(tab->btnIncluirPlaca);
    // Written out here because digitarNaCelula ends with Enter, and this case is about Tab.
    grid->setFocus();
    grid->setCurrentIndex(
        grid->gridModel()->index(qryParametroPlaca.recNo() - 1, grid->columnOf(QStringLiteral("PLACA"))));
    for (QChar ch : QStringLiteral("qrs4"))
        QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(errors, QStringList{ParametrosEPTA::placaIncompleta.arg(QStringLiteral("QRS 4"))});
    EXPECT_TRUE(valor(qryParametroPlaca, "PLACA").isNull());
    // The current cell still has its editor, so Tab did not move on to the next column.
    EXPECT_NE(grid->indexWidget(grid->currentIndex()), nullptr);
}

TEST_F(TabParametrosTest, ThePlatesDescriptionsShowWhole)
{
    janela->resize(1600, 420);
    tab->PageControl2->setCurrentWidget(tab->tabPlacas);
    QApplication::processEvents();
    DataGrid* grid = tab->cxGridPlacas;
    const QStringList descricoes{"NOME", "DESC_OBJETO_CUSTO_VEICULO", "DESCRICAO_CONTA_CONTABIL", "DESC_OBJETO_CUSTO"};
    // Every description of every row has room for its whole text in its column.
    auto conferir = [&](const char* quando) {
        // Counts the descriptions that are not empty, over all rows and columns. Without it, a
        // grid of blank cells would pass every width check.
        int linhasVistas = 0;
        for (int linha = 0; linha < grid->gridModel()->rowCount(); ++linha) {
            for (const QString& campo : descricoes) {
                const int coluna = grid->columnOf(campo);
                const QString texto = grid->gridModel()->data(grid->gridModel()->index(linha, coluna)).toString();
                linhasVistas += !texto.isEmpty();
                // The 6 pixels stand for the cell's margins: a text 200 wide needs a column of at
                // least 206.
                EXPECT_LE(grid->fontMetrics().horizontalAdvance(texto) + 6, grid->columnWidth(coluna))
                    << quando << ": " << campo.toStdString() << " " << texto.toStdString();
            }
        }
        EXPECT_GT(linhasVistas, 0) << quando;
        // And every title is whole.
        for (int c = 0; c < grid->gridModel()->columnCount(); ++c)
            EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << quando << ": column " << c;
    };
    conferir("as read");

    // A description the lookup brings that is longer than the column was: the column widens.
    clicar(tab->btnIncluirPlaca);
    const int linha = qryParametroPlaca.recNo() - 1;
    respostas.enqueue(3101.0);
    const int conta = grid->columnOf(QStringLiteral("CONTA_CONTABIL"));
    grid->setCurrentIndex(grid->gridModel()->index(linha, conta));
    grid->clickButton(conta);
    QApplication::processEvents();
    const QString longa = QStringLiteral("COMBUSTÍVEIS E LUBRIFICANTES - FROTA PESADA");
    // An ASSERT, because the width check after it proves nothing unless the long text is really in
    // the cell.
    ASSERT_EQ(grid->gridModel()->text(linha, QStringLiteral("DESCRICAO_CONTA_CONTABIL")), longa);
    conferir("after the lookup");
    // The columns fill the view; what does not fit in it scrolls rather than being cut.
    int soma = 0;
    // Hidden columns add 0, so soma is the width the user can see or scroll to.
    for (int c = 0; c < grid->gridModel()->columnCount(); ++c)
        soma += grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
    EXPECT_GE(soma, grid->viewport()->width());
    // Ties the scroll bar to the widths in both directions: columns of 1700 in a view of 1580 must
    // scroll, and columns of exactly 1580 must not.
    EXPECT_EQ(grid->horizontalScrollBar()->maximum() > 0, soma > grid->viewport()->width());
}

TEST_F(TabParametrosTest, AMappingTypedIntoTheGridIsStoredAtOnce)
{
    ASSERT_TRUE(qryDeParaProdutos.locate(QStringLiteral("CODIGO_MATERIAL_DE"), QStringLiteral("005")));
    const int linha = qryDeParaProdutos.recNo() - 1;
    digitarNaCelula(tab->cxGridDeParaProdutos, linha, QStringLiteral("CODIGO_MATERIAL_PARA"), QStringLiteral("104"));
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("Operação não permitida! Material não localizado. Por favor verifique")});
    // Undoing the refused 104 takes two steps: Escape closes the cell's editor, then cancel drops
    // whatever edit the data set still has open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    qryDeParaProdutos.cancel();

    digitarNaCelula(tab->cxGridDeParaProdutos, linha, QStringLiteral("CODIGO_MATERIAL_PARA"), QStringLiteral("103"));
    // Just the refusal of 104 from above; the second value raised nothing.
    EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    // Enter alone posted the row: unlike a plate, a mapping does not wait for "Gravar".
    EXPECT_EQ(qryDeParaProdutos.state(), DataSetState::Browse);
    EXPECT_EQ(tab->cxGridDeParaProdutos->gridModel()->text(linha, QStringLiteral("DESCRICAO_MATERIAL_PARA")),
              "GASOLINA COMUM");
    EXPECT_EQ(
        scalar(
            QStringLiteral(
                "SELECT CODIGO_MATERIAL_PARA FROM \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" WHERE ID_MATERIAL_DE_PARA_EPTA = 5"))
            .toInt(),
        103);
}

// Built on ParametrosFixture and not on the tab's own fixture, because it has to choose when data
// sets, data sources and window are destroyed.
TEST_F(ParametrosFixture, ATabThatOutlivesTheConsolesDataSetsLeavesThem)
{
    // The console's order: its members (data sets, data sources) go before its child widgets. The
    // data sets live in a buffer that is marked once they are destroyed; the tab must not write there.
    struct DataSets {
        vorta::db::Query parametros, dePara, placas;
        vorta::db::UpdateSql updParametros, updDePara, updPlacas;
    };
    // Raw storage remains readable after the objects in it are destroyed, which the byte check
    // needs. alignas is required for placing a DataSets there.
    alignas(DataSets) unsigned char memoria[sizeof(DataSets)];
    auto* ds = new (memoria) DataSets;
    // On the heap, so that they can be destroyed at a chosen moment and made again for the second
    // round.
    auto fontes = std::make_unique<std::array<vorta::db::DataSource, 3>>();
    auto janela = std::make_unique<QWidget>();
    auto* tab = new TabParametrosEPTA(
        {ds->parametros, ds->updParametros, ds->dePara, ds->updDePara, ds->placas, ds->updPlacas}, (*fontes)[0],
        (*fontes)[1], (*fontes)[2], janela.get());
    tab->parametros().abrir();
    // Makes sure the tab is really attached to loaded data; an unopened one would have little to
    // let go of.
    ASSERT_TRUE(tab->btnExcluirPlaca->isEnabled());

    for (const bool fontesPrimeiro : {false, true}) {
        SCOPED_TRACE(fontesPrimeiro ? "data sources destroyed first" : "data sets destroyed first");
        if (fontesPrimeiro)
            fontes.reset();
        // Placement new calls for an explicit destructor call; delete would try to free the local
        // buffer.
        ds->~DataSets();
        // Every byte becomes 0xAB, so a later write of any other value shows up.
        std::fill(std::begin(memoria), std::end(memoria), 0xAB);
        // The step under test: the tab is destroyed with its window after its data sets, and in
        // the second round also after its data sources.
        janela.reset();
        EXPECT_TRUE(std::all_of(std::begin(memoria), std::end(memoria), [](unsigned char b) { return b == 0xAB; }));
        if (!fontesPrimeiro) {
            // Again, with the data sources going first this time.
            fontes = std::make_unique<std::array<vorta::db::DataSource, 3>>();
            ds = new (memoria) DataSets;
            janela = std::make_unique<QWidget>();
            tab = new TabParametrosEPTA(
                {ds->parametros, ds->updParametros, ds->dePara, ds->updDePara, ds->placas, ds->updPlacas}, (*fontes)[0],
                (*fontes)[1], (*fontes)[2], janela.get());
            tab->parametros().abrir();
        }
    }
}
