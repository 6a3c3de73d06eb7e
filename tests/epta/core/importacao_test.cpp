// Importing an EPTA file into an import, validating its lines, and processing and undoing it, on the
// demo database, as the detail window runs them.

#include "importacaofixture.h"

#include "platform/db/sqlerror.h"

#include "epta/core/eptafile.h"
#include "epta/core/sessaoimportacao.h"
#include "epta/core/situacaoimportacao.h"
#include "platform/db/sqlerror.h"
#include "platform/ui/abort.h"
#include "platform/ui/eventguard.h"
#include "testdatabase.h"

using namespace vorta;
using epta::AcoesImportacao;
using epta::acoesPermitidas;
using epta::DireitosImportacao;
using epta::ImportacaoEPTA;
using epta::letra;
using epta::situacaoDe;
using Call = ui::ScriptedDialogService::Call;

namespace {
// Closes the log of a run that ends imported. The zero-line test expects it as well, so a file
// with nothing in it counts as a success. The comparison is exact, accents and capitals included.
const QString kSucesso = QStringLiteral(
    "Arquivo Importado Com Sucesso! Utilize o Botão processar para gerar os dados no sistema!");
// Asked when the chosen file has the same name as the one the import already stores. The tests
// read it back from the scripted dialog's confirmations.
const QString kSobrepor = QStringLiteral("Atenção! Arquivo já importado! Desejá realmente sobrepor as informações?");
// Expected in two situations: overwriting an import that has already ended imported, and importing
// into or validating one that was already processed. Both end in ui::Abort.
const QString kNaoPendente = QStringLiteral(
    "Atenção! Não é pemitido alteração dos dados, pois os mesmos não estão pendentes!");
}   // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own. The session, the
// scripted dialogs, the recorded log and the temporary folder come from ImportacaoFixture, which
// googletest builds anew for each test.
class Importacao : public ImportacaoFixture { };

TEST_F(Importacao, AValidFileEndsImportedWithItsNameAndText)
{
    // The second line uses another plate, product, identifier and pump. Plate DEF4G56 with product
    // 002 passes validation just as the defaults of linha() do, so neither line gets a message.
    const QString path = escrever(QStringLiteral("ABAST0101.txt"),
                                  {linha(),
                                   linha({{"IDENTIFICACAO_VEICULO", "DEF4G56"},
                                          {"IDENTIFICADOR_PRODUTO", "002"},
                                          {"IDENTIFICADOR_CUSTOMIZADO", "EPTA-2"},
                                          {"NUMERO_BOMBA", "00002"}})});
    importar(path);

    // situacao() is what the session's header shows and stored() what the database holds. Both are
    // checked because a run could change one and leave the other behind.
    EXPECT_EQ(situacao(), QStringLiteral("I"));
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("I"));
    // The file name is split at its extension: ABAST0101.txt is stored as the name ABAST0101 and
    // the extension txt, without the folder or the dot.
    EXPECT_EQ(stored(QStringLiteral("NOME_ARQUIVO")), QStringLiteral("ABAST0101"));
    EXPECT_EQ(stored(QStringLiteral("EXTENSAO_ARQUIVO")), QStringLiteral("txt"));
    EXPECT_EQ(stored(QStringLiteral("ARQUIVO_IMPORTADO")),
              epta::textoArmazenado({linha(),
                                     linha({{"IDENTIFICACAO_VEICULO", "DEF4G56"},
                                            {"IDENTIFICADOR_PRODUTO", "002"},
                                            {"IDENTIFICADOR_CUSTOMIZADO", "EPTA-2"},
                                            {"NUMERO_BOMBA", "00002"}})}));
    EXPECT_EQ(storedLines(), 2);
    EXPECT_EQ(messages(), QStringList({QString(), QString()}));
    // An empty entry comes before each line's heading, then a rule of 42 dashes and the closing
    // text: 2 x 2 + 2 = 6 entries. The identifier is shown at a width of 20, so EPTA-2 is followed
    // by 14 blanks while EPTA-20250106-000101 fills it exactly.
    EXPECT_EQ(progresso.texts(),
              QStringList({QString(),
                           QStringLiteral("----------- Importando Identificação - EPTA-20250106-000101---------------"),
                           QString(),
                           QStringLiteral("----------- Importando Identificação - EPTA-2              ---------------"),
                           QString(42, QLatin1Char('-')), kSucesso}));
    for (const auto& l : progresso.lines)
        EXPECT_EQ(l.color, ImportacaoEPTA::verde);
    // The bar's maximum is the number of lines in the file, and its position ends there when all
    // of them are stored.
    EXPECT_EQ(progresso.maximum, 2);
    EXPECT_EQ(progresso.position, 2);
    // The dialog offered the parameters' folder and the text filter.
    const auto files = dialogs.callsOf(Call::OpenFile);
    // importar() goes through the file dialog, so one call is recorded here. Tests that call
    // importarArquivo(path) hand over the path directly.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].title, QStringLiteral("Arquivo de Abastecimento"));
    EXPECT_EQ(files[0].text, QStringLiteral(".txt"));
    EXPECT_EQ(files[0].detail, dir.path());
    // The grid shows the stored lines with their converted values.
    ASSERT_EQ(sessao->itens.recordCount(), 2);
    sessao->itens.first();
    EXPECT_EQ(sessao->itens.fieldByName(QStringLiteral("QUANTIDADE")).asFloat(), 350.0);
    EXPECT_EQ(sessao->itens.fieldByName(QStringLiteral("DATA_ABASTECIMENTO")).asDateTime(),
              QDateTime(QDate(2025, 1, 6), QTime(7, 12)));
    EXPECT_EQ(sessao->itens.fieldByName(QStringLiteral("HODOMETRO")).asFloat(), 152340.0);
    // The coupon number stays text and keeps its leading zeros, while the odometer above becomes
    // the number 152340.
    EXPECT_EQ(sessao->itens.fieldByName(QStringLiteral("NUMERO_CUPOM")).asString(), QStringLiteral("0000000101"));
    EXPECT_FALSE(sessao->itens.fieldByName(QStringLiteral("NOME_FRENTISTA")).asString().isEmpty());
}

TEST_F(Importacao, LineMessagesComeInTheirOrderSeparatedByCarriageReturns)
{
    const QString m1 = QStringLiteral("- ATENÇÃO! Abastecimento importado não pertence a Empresa Selecionada!");
    // The two blanks after <009> belong to the expected text, since the whole string is compared.
    const QString m2 = QStringLiteral(
        "- A Placa <ZZZ9Z99> e Material <009>  não estão Parametrizados na Aba Parâmetros da Tela Principal.");
    const QString m4 = QStringLiteral(
        "- O Material < 009 > não possui um Material De correspondente configurado da Aba Parâmetros da Tela Principal.");
    // The file carries 0000000000000000999 in the attendant's field; the message shows it without
    // the leading zeros, as 999.
    const QString m7 = QStringLiteral(
        "- Atenção! Frentista informado no arquivo (999) não cadastrado como Funcionário.");
    // One line with a single fault, one with three and one with none. The list read back must have
    // the same three places, with an empty string for the line without faults.
    const QString path = escrever(QStringLiteral("ERROS.txt"),
                                  {linha({{"CODIGO_EMPRESA", "002"}}),
                                   linha({{"IDENTIFICACAO_VEICULO", "ZZZ9Z99"},
                                          {"IDENTIFICADOR_PRODUTO", "009"},
                                          {"CODIGO_FRENTISTA", "0000000000000000999"}}),
                                   linha()});
    importar(path);

    // Messages on lines do not throw: the run goes through to the last line and ends pending
    // instead of imported.
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    // The file's plate ABC1D23 matches the parameter stored as ABC 1D23.
    EXPECT_EQ(messages(), QStringList({m1, m2 + QLatin1Char('\r') + m4 + QLatin1Char('\r') + m7, QString()}));
    const QStringList log = progresso.texts();
    EXPECT_TRUE(log.contains(m1));
    EXPECT_EQ(log.last(), QString());   // the failed wrap-up: an empty red line for the missing error text
    EXPECT_EQ(progresso.lines.last().color, ImportacaoEPTA::vermelho);
    // Lines with messages are stored like the others, so they can be validated again once the
    // parameters are corrected.
    EXPECT_EQ(storedLines(), 3);
}

// The attendant's field holds 19 digits: numbers past what 64 bits hold are looked up as the numbers
// they are (no employee has them), not wrapped around into another.
TEST_F(Importacao, AttendantNumbersOfEveryWidthNoEmployeeHasAreReported)
{
    // After a small number come the largest signed 64-bit value, 2^63 - 1, the number one above
    // it, which would turn negative in such a type, and the largest number 19 digits can hold.
    const char* const codes[] = {"0000000000000000999", "9223372036854775807", "9223372036854775808",
                                 "9999999999999999999"};
    QStringList linhas;
    for (const char* code : codes)
        linhas << linha({{"CODIGO_FRENTISTA", QString::fromLatin1(code)}});
    // All four go into one file, one per line, so the message at position i belongs to codes[i].
    importar(escrever(QStringLiteral("FRENTISTAS.txt"), linhas));

    const QStringList m = messages();
    // Must be an ASSERT: the loop below runs over the messages and uses the same index in codes,
    // which a longer list would overrun.
    ASSERT_EQ(m.size(), int(std::size(codes)));
    for (int i = 0; i < m.size(); ++i) {
        SCOPED_TRACE(codes[i]);
        // The two halves around the number are looked for separately, so the test does not depend
        // on how a number this large is printed.
        EXPECT_TRUE(m[i].contains(QStringLiteral("Frentista informado no arquivo ("))
                    && m[i].contains(QStringLiteral(") não cadastrado como Funcionário.")))
            << m[i].toStdString();
    }
}

TEST_F(Importacao, ParameterMessagesFollowTheConsolesDataSets)
{
    // No movement type and product 005 mapped to no material; the plate of the line has a
    // parameter whose account demands a cost object it lacks.
    host->execNative(QStringLiteral("UPDATE \"VORTA_FRO.PARAMETRO_EPTA\" SET CODIGO_TIPO_MOVIMENTACAO_REQ = NULL"));
    // The update went through host, past the session's open data set. Closing and opening it again
    // makes the session read the changed row; otherwise the import would work with the old
    // movement type.
    sessao->parametros.close();
    sessao->parametros.open();
    // Each line brings faults of its own, and both share the missing movement type, which is a
    // parameter of the whole screen and not of a line.
    const QString path = escrever(QStringLiteral("P.txt"),
                                  {linha({{"IDENTIFICADOR_PRODUTO", "005"}}),
                                   linha({{"IDENTIFICACAO_VEICULO", "GHI7J89"}, {"IDENTIFICADOR_PRODUTO", "003"}})});
    importar(path);
    const QString m6 = QStringLiteral("- Tipo Movimentação não informado na Aba Parâmetros da Tela Principal.");
    const QStringList m = messages();
    ASSERT_EQ(m.size(), 2);
    // Product 005 has a mapping row with no target material, so the text says "Para"; product 009
    // of the test above has no row at all and gets the "De" text. Without a material the pair of
    // plate and product finds no parameter either, hence the first message.
    EXPECT_EQ(
        m[0],
        QStringLiteral(
            "- A Placa <ABC1D23> e Material <005>  não estão Parametrizados na Aba Parâmetros da Tela Principal.\r"
            "- O Material < 005 > não possui um Material Para correspondente configurado da Aba Parâmetros da Tela Principal.\r")
            + m6);
    EXPECT_EQ(m[1],
              QStringLiteral(
                  "- A Placa <GHI7J89> não está Parametrizada o Objeto de Custo na Aba Parâmetros da Tela Principal.\r")
                  + m6);
}

TEST_F(Importacao, AConversionErrorStopsTheRunAndKeepsTheLinesBefore)
{
    // An empty line between two fuellings: its date is a lone blank.
    const QString path = escrever(QStringLiteral("VAZIA.txt"), {linha(), QString(), linha()});
    // This does not throw: a value that cannot be converted ends the run with a red entry in the
    // log, and what was stored before it stays.
    importar(path);
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    EXPECT_EQ(storedLines(), 1);
    EXPECT_EQ(sessao->itens.recordCount(), 1);   // the unposted line went with the reopen
    EXPECT_FALSE(progresso.last().isEmpty());
    EXPECT_EQ(progresso.lines.last().color, ImportacaoEPTA::vermelho);
    EXPECT_EQ(progresso.position, 1);
    // The header keeps the file's name although the run stopped early. This differs from a run the
    // database undoes, which puts the old name back.
    EXPECT_EQ(stored(QStringLiteral("NOME_ARQUIVO")), QStringLiteral("VAZIA"));
}

TEST_F(Importacao, ALineTheDatabaseRefusesEndsTheRunAndKeepsTheLinesBefore)
{
    // Far enough into the file that a server takes it in a later batch than the first lines.
    constexpr int total = 1300, refused = 777;
    // Indices start at 0: lines L0 to L776 come before the refused one at index 777, so exactly
    // 777 lines must be stored and the 522 after it must not.
    QStringList linhas;
    for (int i = 0; i < total; ++i)
        linhas << linha({{QStringLiteral("IDENTIFICADOR_CUSTOMIZADO"),
                          i == refused ? QStringLiteral("RECUSADA") : QStringLiteral("L%1").arg(i)}});
    const QString path = escrever(QStringLiteral("RECUSA.txt"), linhas);
    // The rule refuses an INSERT when the identifier is RECUSADA; trim lets it match a value
    // padded with blanks too. ORA-20001 lies in the range Oracle leaves to applications, so it
    // stands for one line being refused and not for the database failing, and the lines before it
    // are kept.
    const auto regra = testdb::failingWrites(
        QStringLiteral("RECUSA_LINHA"), QStringLiteral("VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM"),
        QStringLiteral("INSERT"), QStringLiteral("ORA-20001: linha recusada pela regra"),
        QStringLiteral("trim(NEW.IDENTIFICADOR_CUSTOMIZADO) = 'RECUSADA'"));
    host->execScriptNative(regra.create);
    importar(path);
    host->execScriptNative(regra.drop);
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    EXPECT_EQ(storedLines(), refused);
    EXPECT_EQ(progresso.position, refused) << "the bar counts the lines stored";
    // The headings are counted apart from the stored rows: if lines are sent in batches, the log
    // could name some that were sent but not stored. The expected count is 777 + 1 = 778, the last
    // being the refused one.
    int anunciadas = 0;
    QString ultima;
    for (const auto& l : progresso.lines)
        if (l.text.startsWith(QStringLiteral("----------- Importando Identificação"))) {
            ++anunciadas;
            ultima = l.text;
        }
    EXPECT_EQ(anunciadas, refused + 1) << "the log names every stored line and the refused one, and no line after it";
    EXPECT_TRUE(ultima.contains(QLatin1String("RECUSADA"))) << ultima.toStdString();
    // The text raised by the rule must reach the user in the last log entry, not just a general
    // notice of failure.
    EXPECT_TRUE(progresso.last().contains(QLatin1String("linha recusada pela regra")))
        << progresso.last().toStdString();
    EXPECT_EQ(progresso.lines.last().color, ImportacaoEPTA::vermelho);
}

TEST_F(Importacao, AFailingDatabaseUndoesTheWholeRunAndTheNextRunStoresExactlyTheFile)
{
    // The disk fills up half way through the lines (the file may grow by a few pages only). Nothing
    // of the run may stay: not the first lines, not the removal of the old ones, not the header's
    // situation, name or stored text. Once there is room, the same import stores exactly the file.
    struct Case {
        // Names the case in SCOPED_TRACE, as both run through the same checks.
        const char* name;
        bool antes;   // an earlier import of the same file name, pending, with one line
    };
    // The second case has more to undo: its run first removes the old line and replaces the name
    // and text of a header that already had them.
    const Case cases[] = {{"a new import", false}, {"overwriting a pending import", true}};
    QStringList muitas;
    // Enough lines to use up the room left below, which is 100 more rows or 8 more pages, well
    // before the end of the file.
    for (int i = 0; i < 400; ++i)
        muitas << linha({{"IDENTIFICADOR_CUSTOMIZADO", QStringLiteral("LINHA-%1").arg(i)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new header in the same session. It is saved before the run, so that
        // there is a stored state to compare with after the undo.
        sessao->novo(1);
        gravar();
        if (c.antes) {
            // The foreign company code 002 gives the line a message and keeps the import pending.
            // An import that had ended imported could not be overwritten, and the case would stop
            // at the warning.
            importar(escrever(QStringLiteral("CHEIO.txt"), {linha({{"CODIGO_EMPRESA", "002"}})}));
            ASSERT_EQ(situacao(), QStringLiteral("P"));
        }
        // These four values are taken just before the failing run and compared afterwards;
        // together they cover the header and the lines.
        const QString situacaoAntes = stored(QStringLiteral("SITUACAO"));
        const QString nomeAntes = stored(QStringLiteral("NOME_ARQUIVO"));
        const QString textoAntes = stored(QStringLiteral("ARQUIVO_IMPORTADO"));
        const QStringList mensagensAntes = messages();

        const QString path = escrever(QStringLiteral("CHEIO.txt"), muitas);
        // Room for some of the lines, not all: an SQLite file that may grow by a few pages, a PostgreSQL
        // table that takes a few more rows.
        const testdb::FailingWrites cheio = testdb::tableFullAt(
            QStringLiteral("DISCO_CHEIO"), QStringLiteral("VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM"),
            scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\"")).toLongLong() + 100);
        // On PostgreSQL a rule on the table stands in for the full disk, while SQLite is limited
        // to 8 pages more than it has now. The limit is set after the header is saved, so it
        // strikes during the run.
        if (testdb::onPostgres())
            host->execScriptNative(cheio.create);
        else
            host->execScriptNative(QStringLiteral("PRAGMA max_page_count = %1")
                                       .arg(scalar(QStringLiteral("PRAGMA page_count")).toInt() + 8));
        // The name CHEIO is already stored in this case, so the run asks before overwriting. The
        // answer must be queued before the run starts.
        if (c.antes)
            dialogs.answer(ui::mrYes);
        try {
            importar(path);
            ADD_FAILURE() << "a full disk must fail the run";
        } catch (const db::SqlError& e) {
            // Both databases must report the failure under the same Oracle code, ORA-01653, which
            // is Oracle's error for a table that cannot be extended.
            EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-01653"))) << e.message().toStdString();
        }
        // The limit has to go before the second import below, which needs room for all 400 lines.
        host->execScriptNative(testdb::onPostgres() ? cheio.drop
                                                    : QStringLiteral("PRAGMA max_page_count = 1073741823"));
        // The bar is not set back when the data is undone, so it still shows how far the run came.
        // Without this check, a run that failed at once would pass the comparisons below.
        EXPECT_GT(progresso.position, 0) << "the run failed half way, not before its first line";
        EXPECT_TRUE(progresso.last().startsWith(QStringLiteral("Importação desfeita, nada foi gravado: ")))
            << progresso.texts().mid(progresso.texts().size() - 3).join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(stored(QStringLiteral("SITUACAO")), situacaoAntes);
        EXPECT_EQ(stored(QStringLiteral("NOME_ARQUIVO")), nomeAntes);
        EXPECT_EQ(stored(QStringLiteral("ARQUIVO_IMPORTADO")), textoAntes);
        EXPECT_EQ(messages(), mensagensAntes);
        EXPECT_EQ(situacao(), situacaoAntes) << "the header shows what is stored";
        EXPECT_EQ(sessao->lista.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString(), nomeAntes);

        // The undo put the old name CHEIO back, so the question comes again. In the other case no
        // name was stored, no question is asked, and no answer may be queued.
        if (c.antes)
            dialogs.answer(ui::mrYes);
        importar(path);
        EXPECT_EQ(situacao(), QStringLiteral("I"));
        // Exactly 400: a leftover of the failed run or the old line of the second case would make
        // it more.
        EXPECT_EQ(storedLines(), muitas.size());
        EXPECT_EQ(stored(QStringLiteral("NOME_ARQUIVO")), QStringLiteral("CHEIO"));
        EXPECT_EQ(stored(QStringLiteral("ARQUIVO_IMPORTADO")),
                  muitas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
}

TEST_F(Importacao, AValidationRunThatCannotWriteChangesNothing)
{
    // Product 005 has no target material yet, so the line gets a message and the import stays
    // pending, which gives the validation something to change.
    importar(escrever(QStringLiteral("E.txt"), {linha({{"IDENTIFICADOR_PRODUTO", "005"}})}));
    ASSERT_EQ(situacao(), QStringLiteral("P"));
    const QStringList antes = messages();
    ASSERT_FALSE(antes.last().isEmpty());
    // The mapping is corrected before the failing run. If that run could write, it would clear the
    // message and set the situation to I, so unchanged data proves the undo.
    host->execNative(QStringLiteral(
        "UPDATE \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" SET CODIGO_MATERIAL_PARA = 101 WHERE CODIGO_MATERIAL_DE = '005'"));
    host->execNative(QStringLiteral(
        "UPDATE \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" SET CODIGO_MATERIAL_PARA = NULL WHERE CODIGO_MATERIAL_DE = '001'"));
    // The session read the mapping when its data set was opened; without reopening it the
    // validation would still see 005 without a material.
    sessao->deParaProdutos.close();
    sessao->deParaProdutos.open();

    // The database takes no writes: the run fails as a whole and says so; nothing is half written.
    host->execScriptNative(testdb::readOnlyScript(true));
    EXPECT_THROW(importacao().validarErros(), db::SqlError);
    // Writing is allowed again before the checks, because the second validation at the end needs
    // it.
    host->execScriptNative(testdb::readOnlyScript(false));
    // ORA-16000 is Oracle's code for a database open for reading only. The prefix tells the user
    // that the whole validation was undone.
    EXPECT_TRUE(progresso.last().startsWith(QStringLiteral("Validação desfeita, nada foi gravado: ORA-16000")))
        << progresso.texts().join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(messages(), antes);
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("P"));
    EXPECT_EQ(situacao(), QStringLiteral("P"));

    // The same session validates again and now succeeds, so the failed run left nothing behind
    // that blocks a second try.
    importacao().validarErros();
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("I"));
    EXPECT_EQ(messages(), QStringList({QString()}));
}

TEST_F(Importacao, TrimmedTextShiftsALeadingBlankAndShortensTheLastField)
{
    // Blanks before the first line shift it; blanks after the last line are gone, so its last
    // field is shorter (empty here: the totaliser is all blanks but its last digits are cut).
    QString ultima = linha({{"ENCERRANTE_BOMBA", "12,5"}});
    const QString path = escrever(QStringLiteral("T.txt"), {QStringLiteral("    \r\n") + linha(), ultima});
    importar(path);
    // The file has three lines, the first of them blank, but two are stored: blank text at the
    // start of the file is dropped. An empty line between two fuellings, in contrast, ends the
    // run.
    ASSERT_EQ(storedLines(), 2);
    sessao->itens.first();
    sessao->itens.next();
    // The decimal comma of the last field is converted, 12,5 becoming 12.5, even with the blanks
    // at the end of the text gone.
    EXPECT_EQ(sessao->itens.fieldByName(QStringLiteral("ENCERRANTE_BOMBA")).asFloat(), 12.5);
}

TEST_F(Importacao, ZeroLinesEndImportedWithNothingStored)
{
    // Blanks alone are trimmed to nothing, so there is no line to convert. The run still ends
    // imported, and the stored text is empty.
    const QString path = escrever(QStringLiteral("NADA.txt"), {QStringLiteral("   ")});
    importar(path);
    EXPECT_EQ(situacao(), QStringLiteral("I"));
    EXPECT_EQ(storedLines(), 0);
    EXPECT_EQ(progresso.last(), kSucesso);
    EXPECT_EQ(stored(QStringLiteral("ARQUIVO_IMPORTADO")), QString());
}

TEST_F(Importacao, TheSameNameAsksBeforeOverwriting)
{
    const QString path = escrever(QStringLiteral("ABAST.txt"), {linha()});
    importar(path);
    ASSERT_EQ(storedLines(), 1);

    // No: the run fails quietly and no line is touched.
    dialogs.answer(ui::mrNo);
    // Answering no leaves by ui::Abort, the exception that ends an action without an error text.
    EXPECT_THROW(importar(path), ui::Abort);
    EXPECT_EQ(dialogs.textsOf(Call::Confirm), QStringList({kSobrepor}));
    // The first import had ended imported, and the refused run leaves the header pending. That is
    // why the next attempt, with a yes, may overwrite it.
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    EXPECT_EQ(storedLines(), 1);

    // Yes on a pending import: the old lines go, the new ones come.
    dialogs.answer(ui::mrYes);
    // The file has two lines this time, so a count of 2 shows that the old line was removed; had
    // it stayed, there would be 3.
    importar(escrever(QStringLiteral("ABAST.txt"), {linha(), linha()}));
    EXPECT_EQ(situacao(), QStringLiteral("I"));
    EXPECT_EQ(storedLines(), 2);

    // The comparison is case-sensitive: no question, the lines are added.
    importar(escrever(QStringLiteral("abast.txt"), {linha()}));
    // The two questions are those of the no and the yes above; abast differs from ABAST and asks
    // nothing.
    EXPECT_EQ(dialogs.textsOf(Call::Confirm).size(), 2);
    // Without an overwrite nothing is removed: the 2 lines present plus the new one make 3, and
    // the header takes the new name.
    EXPECT_EQ(storedLines(), 3);
    EXPECT_EQ(stored(QStringLiteral("NOME_ARQUIVO")), QStringLiteral("abast"));
}

TEST_F(Importacao, OverwritingAnImportThatIsNotPendingIsRefused)
{
    const QString path = escrever(QStringLiteral("ABAST.txt"), {linha()});
    importar(path);
    ASSERT_EQ(situacao(), QStringLiteral("I"));
    dialogs.answer(ui::mrYes);
    // Yes is not enough: the import ended imported, so the overwrite is refused with a warning and
    // its line stays.
    EXPECT_THROW(importar(path), ui::Abort);
    EXPECT_EQ(dialogs.textsOf(Call::Warning), QStringList({kNaoPendente}));
    // The refusal still sets the import to pending, in the header and in the database alike. The
    // test above shows that a yes on a pending import does overwrite it.
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("P"));
    EXPECT_EQ(storedLines(), 1);
}

TEST_F(Importacao, NothingChangesWithoutAFolderOrAFile)
{
    // Cancelling the file dialog: the header is saved (it must exist before lines) and nothing else.
    dialogs.answerFile(QString());
    importacao().importarArquivo();
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("P"));
    EXPECT_EQ(stored(QStringLiteral("NOME_ARQUIVO")), QString());
    EXPECT_TRUE(progresso.lines.isEmpty());

    // The folder is a condition for importing. With it cleared, the run must stop at the warning
    // before it opens the file dialog.
    sessao->parametros.edit();
    sessao->parametros.fieldByName(QStringLiteral("CAMINHO_ARQUIVO_EPTA")).clear();
    sessao->parametros.post();
    importacao().importarArquivo();
    EXPECT_EQ(dialogs.textsOf(Call::Warning),
              QStringList({QStringLiteral("É Necessário informar o caminho do arquivo na aba de Parâmetros!")}));
    // Still the one dialog of the cancelled run above; the run without a folder did not open
    // another.
    EXPECT_EQ(dialogs.callsOf(Call::OpenFile).size(), 1);
}

TEST_F(Importacao, AnUnreadableFileFailsAndKeepsTheFileImportedBefore)
{
    const QString path = escrever(QStringLiteral("ABAST.txt"), {linha()});
    importar(path);
    const QString before = stored(QStringLiteral("ARQUIVO_IMPORTADO"));
    // SUMIU.txt was not written, so reading it fails with an exception. The import becomes pending
    // but keeps the name and text of ABAST.
    EXPECT_THROW(importar(dir.filePath(QStringLiteral("SUMIU.txt"))), std::runtime_error);
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("P"));
    EXPECT_EQ(stored(QStringLiteral("NOME_ARQUIVO")), QStringLiteral("ABAST"));
    EXPECT_EQ(stored(QStringLiteral("ARQUIVO_IMPORTADO")), before);
    // Nothing of the first import's log is left: a run starts the log afresh. No line heading
    // appears, as no line was read.
    EXPECT_EQ(progresso.texts(), QStringList({QString(), QString()}));
}

TEST_F(Importacao, AnUndoneFirstRunLeavesTheNewHeaderNewAndUnsaved)
{
    // The disk fills up at the first line: the database's own failure undoes the whole run, the new
    // header's first save included.
    const testdb::FailingWrites cheio = testdb::failingWrites(
        QStringLiteral("DISCO_CHEIO"), QStringLiteral("VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM"), QStringLiteral("INSERT"),
        QStringLiteral("ORA-01653: unable to extend table: the disk is full"));
    // ORA-01653 reports a failure of the database itself, so the whole run is undone. Compare the
    // ORA-20001 refusal further up, after which the earlier lines stay.
    host->execScriptNative(cheio.create);
    // The key exists before the header is saved. It is noted here to show that the undo and the
    // second run keep it.
    const double chave = id();
    const QString path = escrever(QStringLiteral("ABAST.txt"), {linha()});
    EXPECT_THROW(importacao().importarArquivo(path), vorta::db::SqlError);
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = %1")
                         .arg(qint64(chave)))
                  .toInt(),
              0);
    // With its row gone from the database, the header must go back to insert state. Left in browse
    // or edit state, a later save would look for a row that does not exist.
    EXPECT_EQ(sessao->lista.state(), vorta::db::DataSetState::Insert);
    EXPECT_EQ(id(), chave);
    EXPECT_EQ(situacao(), QStringLiteral("P"));
    EXPECT_TRUE(sessao->lista.fieldByName(QStringLiteral("NOME_ARQUIVO")).isNull());
    EXPECT_TRUE(progresso.last().startsWith(QStringLiteral("Importação desfeita, nada foi gravado: ORA-01653")))
        << progresso.last().toStdString();

    // With room on the disk, the same session imports the file under the same header.
    host->execScriptNative(cheio.drop);
    importacao().importarArquivo(path);
    EXPECT_EQ(id(), chave);
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("I"));
    EXPECT_EQ(stored(QStringLiteral("NOME_ARQUIVO")), QStringLiteral("ABAST"));
    EXPECT_EQ(storedLines(), 1);
}

TEST_F(Importacao, ValidationRunSetsTheSituationFromTheLines)
{
    importar(escrever(QStringLiteral("E.txt"), {linha({{"IDENTIFICADOR_PRODUTO", "005"}})}));
    ASSERT_EQ(situacao(), QStringLiteral("P"));
    EXPECT_TRUE(importacao().possuiErros());

    // Still unmapped: the run fails.
    importacao().validarErros();
    // A validation that leaves messages behind is reported in the log, not thrown, and the import
    // stays pending.
    EXPECT_EQ(progresso.texts(),
              QStringList({QString(), QStringLiteral("Iniciando Validação dos Dados Informados."), QString(),
                           QStringLiteral("Possuem Registros que não foram validados!")}));
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("P"));

    // The user maps 005 to a material and gives plate ABC 1D23 that material: the run succeeds.
    host->execNative(QStringLiteral(
        "UPDATE \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" SET CODIGO_MATERIAL_PARA = 101 WHERE CODIGO_MATERIAL_DE = '005'"));
    host->execNative(QStringLiteral(
        "UPDATE \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" SET CODIGO_MATERIAL_PARA = NULL WHERE CODIGO_MATERIAL_DE = '001'"));
    sessao->deParaProdutos.close();
    sessao->deParaProdutos.open();
    // Validation works on the stored lines and does not read the file again: the message is
    // cleared from the line and the situation follows from that.
    importacao().validarErros();
    EXPECT_EQ(progresso.last(), QStringLiteral("Dados Validados com Sucesso!"));
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("I"));
    EXPECT_EQ(messages(), QStringList({QString()}));
    EXPECT_FALSE(importacao().possuiErros());
}

// After a mapping is fixed, every pending import of the company in the period is validated again, each
// on its own: those whose lines are now all valid become imported; the others stay pending.
TEST_F(Importacao, ValidatingThePendingImportsTurnsTheFixedOnesImported)
{
    // Imports one line in a session of its own and returns the key. The session is gone when the
    // lambda returns, so the validation below works from what is stored. The check for P makes
    // sure there is something to validate.
    const auto importarNovo = [&](const QString& nome, const QString& conteudo, double empresa) {
        epta::SessaoImportacao s(progresso, false);
        s.novo(empresa);
        s.importacao().importarArquivo(escrever(nome, {conteudo}));
        EXPECT_EQ(s.situacao(), QStringLiteral("P")) << nome.toStdString();
        return s.id();
    };
    // The first two share the fault that is corrected below. The third has an unknown plate, which
    // the mapping does not cure, and the fourth belongs to company 2.
    const double corrigivel1 = importarNovo(QStringLiteral("A.txt"), linha({{"IDENTIFICADOR_PRODUTO", "005"}}), 1);
    const double corrigivel2 = importarNovo(
        QStringLiteral("B.txt"), linha({{"IDENTIFICADOR_PRODUTO", "005"}, {"IDENTIFICADOR_CUSTOMIZADO", "EPTA-B"}}), 1);
    const double semPlaca = importarNovo(QStringLiteral("C.txt"), linha({{"IDENTIFICACAO_VEICULO", "ZZZ9Z99"}}), 1);
    const double outraEmpresa = importarNovo(QStringLiteral("D.txt"),
                                             linha({{"IDENTIFICADOR_PRODUTO", "005"}, {"CODIGO_EMPRESA", "0002"}}), 2);

    host->execNative(QStringLiteral(
        "UPDATE \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" SET CODIGO_MATERIAL_PARA = 101 WHERE CODIGO_MATERIAL_DE = '005'"));
    host->execNative(QStringLiteral(
        "UPDATE \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" SET CODIGO_MATERIAL_PARA = NULL WHERE CODIGO_MATERIAL_DE = '001'"));
    // The period is today to today, which takes in the imports just made. No data set is reopened
    // here, since the call is given no session of this test.
    const epta::ResultadoPendentes r = epta::validarPendentes(progresso, 1, QDate::currentDate(), QDate::currentDate());
    // The imports A, B and C of company 1 are counted; D is left out because of its company. Of
    // the three, A and B become valid.
    EXPECT_EQ(r.pendentes, 3);
    EXPECT_EQ(r.validadas, 2);
    // Reads the situation from the database by key. Inside this test it hides epta::situacaoDe,
    // which turns a letter into a situation.
    const auto situacaoDe = [&](double id) {
        return host
            ->queryValueNative(
                QStringLiteral(
                    "SELECT SITUACAO FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
                {id})
            .toString();
    };
    EXPECT_EQ(situacaoDe(corrigivel1), QStringLiteral("I"));
    EXPECT_EQ(situacaoDe(corrigivel2), QStringLiteral("I"));
    EXPECT_EQ(situacaoDe(semPlaca), QStringLiteral("P"));
    EXPECT_EQ(situacaoDe(outraEmpresa), QStringLiteral("P")) << "another company's import is not touched";
    // A second run finds only C, as A and B are no longer pending.
    EXPECT_EQ(epta::validarPendentes(progresso, 1, QDate::currentDate(), QDate::currentDate()).pendentes, 1);
}

TEST_F(Importacao, ValidationRunOnAnImportWithoutLinesSucceeds)
{
    // The header must be stored first, since the validation changes its row. With no lines there
    // are no messages, and the import becomes imported.
    gravar();
    importacao().validarErros();
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("I"));
    EXPECT_EQ(progresso.maximum, 0);
}

TEST_F(Importacao, ProcessingAndUndoGoThroughTheServer)
{
    importar(escrever(QStringLiteral("OK.txt"), {linha(), linha({{"IDENTIFICADOR_CUSTOMIZADO", "EPTA-2"}})}));
    ASSERT_EQ(situacao(), QStringLiteral("I"));

    // Anything but Yes changes nothing.
    dialogs.answer(ui::mrNo);
    EXPECT_FALSE(importacao().processar());
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("I"));

    dialogs.answer(ui::mrYes);
    EXPECT_TRUE(importacao().processar());
    EXPECT_EQ(progresso.texts(),
              QStringList({QStringLiteral("Iniciando Processo dos Registros Importados"),
                           QStringLiteral("Registros Processados com Sucesso!")}));
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("R"));
    // The requisition numbers are written on the server, so the lines have to be read again before
    // they can be seen here.
    importacao().abrirItens();
    for (sessao->itens.first(); !sessao->itens.eof(); sessao->itens.next())
        EXPECT_NE(sessao->itens.fieldByName(QStringLiteral("NUMERO_REQUISICAO")).asFloat(), 0);

    dialogs.answer(ui::mrYes);
    EXPECT_TRUE(importacao().desfazer());
    EXPECT_EQ(dialogs.textsOf(Call::Confirm).last(), QStringLiteral("Deseja Cancelar os Registros Processados?"));
    EXPECT_EQ(progresso.last(), QStringLiteral("Registros Cancelado com Sucesso!"));
    // Undoing leads to C, not back to I, and the table in the last test shows that a cancelled
    // import allows no further action.
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("C"));
}

TEST_F(Importacao, AProcessedOrCancelledImportTakesNoNewLinesNorValidation)
{
    const QString path = escrever(QStringLiteral("OK.txt"), {linha()});
    importar(path);
    dialogs.answer(ui::mrYes);
    importacao().processar();
    ASSERT_EQ(situacao(), QStringLiteral("R"));
    for (const char* run : {"import", "validation"}) {
        SCOPED_TRACE(run);
        // Clears the recorded dialogs, so that each pass checks its own single warning and not the
        // sum of both.
        dialogs.clear();
        if (QLatin1String(run) == QLatin1String("import"))
            EXPECT_THROW(importacao().importarArquivo(escrever(QStringLiteral("OUTRO.txt"), {linha()})), ui::Abort);
        else
            EXPECT_THROW(importacao().validarErros(), ui::Abort);
        EXPECT_EQ(dialogs.textsOf(Call::Warning), QStringList({kNaoPendente}));
        // The situation stays R. This differs from the refused overwrite of an imported file,
        // which sets the import back to pending.
        EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("R"));
        EXPECT_EQ(storedLines(), 1);
    }
}

TEST_F(Importacao, AProcessingErrorIsLoggedAndKeepsTheSituation)
{
    importar(escrever(QStringLiteral("OK.txt"), {linha()}));
    // The movement type vanished after validation: the server refuses.
    host->execNative(QStringLiteral("UPDATE \"VORTA_FRO.PARAMETRO_EPTA\" SET CODIGO_TIPO_MOVIMENTACAO_REQ = NULL"));
    dialogs.answer(ui::mrYes);
    // A refusal by the server comes back as false with a red log entry, not as an exception. The
    // situation stays I, so processing can be tried again.
    EXPECT_FALSE(importacao().processar());
    // The pattern ends at ORA-2 and so accepts any code beginning with that digit, which takes in
    // the application errors from ORA-20000 on.
    EXPECT_TRUE(progresso.last().startsWith(QStringLiteral("Falha no Processamento, Erro: ORA-2")))
        << progresso.last().toStdString();
    EXPECT_EQ(progresso.lines.last().color, ImportacaoEPTA::vermelho);
    EXPECT_EQ(stored(QStringLiteral("SITUACAO")), QStringLiteral("I"));
    // The refusal is kept for the window until the next run.
    ASSERT_TRUE(importacao().recusaDoServidor());
    EXPECT_TRUE(progresso.last().endsWith(ui::EventGuard::messageOf(importacao().recusaDoServidor())));
    host->execNative(QStringLiteral("UPDATE \"VORTA_FRO.PARAMETRO_EPTA\" SET CODIGO_TIPO_MOVIMENTACAO_REQ = 6"));
    dialogs.answer(ui::mrYes);
    EXPECT_TRUE(importacao().processar());
    // The successful run clears the refusal kept from the one before, so the window does not show
    // an old error.
    EXPECT_FALSE(importacao().recusaDoServidor());
}

TEST(SituacaoImportacao, WhatMayBeDoneFollowsTheSituationTheLineMessagesAndTheRights)
{
    // Built without arguments, the rights are all granted. The three flags below stand for insert,
    // update and process, in that order.
    const DireitosImportacao todos;
    const DireitosImportacao semIncluir{false, true, true};
    const DireitosImportacao semAlterar{true, false, true};
    const DireitosImportacao semProcessar{true, true, false};
    struct Case {
        const char* letra;
        bool erros;
        const char* direitosNome;
        DireitosImportacao direitos;
        bool importar, processar, desfazer, validar;
    };
    const Case cases[] = {
        // Every right: the situation and the messages decide.
        {"P", true, "all", todos, true, false, false, true},
        {"I", false, "all", todos, true, true, false, false},
        {"R", false, "all", todos, false, false, true, false},
        {"C", false, "all", todos, false, false, false, false},
        {"R", true, "all", todos, false, false, true, true},
        {"", false, "all", todos, false, false, false, false},
        {"X", false, "all", todos, false, false, false, false},
        // Each right takes away only its own actions.
        {"P", true, "no insert", semIncluir, false, false, false, true},
        {"I", true, "no insert", semIncluir, false, true, false, true},
        {"I", true, "no update", semAlterar, true, true, false, false},
        {"R", true, "no update", semAlterar, false, false, true, false},
        {"I", true, "no process", semProcessar, true, false, false, true},
        {"R", false, "no process", semProcessar, false, false, false, false},
        // Looked at only: nothing, whatever the situation.
        {"P", true, "none", DireitosImportacao::nenhum(), false, false, false, false},
        {"I", true, "none", DireitosImportacao::nenhum(), false, false, false, false},
        {"R", true, "none", DireitosImportacao::nenhum(), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.letra) + (c.erros ? " with messages, " : ", ") + c.direitosNome + " rights");
        const auto situacao = situacaoDe(QString::fromLatin1(c.letra));
        // The empty letter and X stand for no situation, so there is nothing to turn back into a
        // letter. The empty result still goes to acoesPermitidas, which must then allow nothing.
        if (situacao) {
            EXPECT_EQ(letra(*situacao), QString::fromLatin1(c.letra)) << "one letter each way";
        }
        const AcoesImportacao a = acoesPermitidas(situacao, c.erros, c.direitos);
        EXPECT_EQ(a.importar, c.importar);
        EXPECT_EQ(a.processar, c.processar);
        EXPECT_EQ(a.desfazer, c.desfazer);
        EXPECT_EQ(a.validarErros, c.validar);
    }
}
