// The work of the "Parâmetros" tab on the demo database: the edit/save cycle of the parameter row,
// the movement type, the lookups and their statements, the checks of the values typed into the
// mapping and plate grids, the checks before a plate is stored, the plate deletion and the switch of
// the parameter area when a plate is edited.

#include "parametrosfixture.h"

#include "frame/routines.h"
#include "platform/db/sqlerror.h"
#include "platform/ui/abort.h"

using vorta::db::DataSetState;
using vorta::db::Query;
using vorta::epta::ParametrosEPTA;
using vorta::ui::CellValidation;
using vorta::ui::ScriptedDialogService;
namespace sql = vorta::epta::sql;

namespace {

/// The first column of every row of a statement, as text.
QStringList codigos(const QString& statement)
{
    // The rows keep the order the statement gives them, so comparing the returned list also checks
    // the ORDER BY. A statement without rows yields an empty list. The values are read as text,
    // which is why the expected codes are written as strings.
    Query q;
    q.setSqlText(statement);
    QStringList c;
    for (q.open(); !q.eof(); q.next())
        c << q.field(0).asString();
    return c;
}

}   // namespace

// --- the parameter area ---------------------------------------------------------------------------

TEST_F(ParametrosFixture, TheAreaOpensReadOnlyAndEditSaveSwitchesIt)
{
    // The logic object is looked at right after its creation, before any button is pressed, so
    // these values are the starting state. Caption, colour and the editing flag must agree here
    // and after each switch below.
    criar();
    EXPECT_FALSE(logica->estado().edicao);
    EXPECT_EQ(logica->estado().legendaGravar, "&Editar");
    EXPECT_EQ(logica->estado().corEdicao, QPalette::Button);
    EXPECT_TRUE(logica->estado().placas) << "the demo has plates";

    logica->btnGravarConfiguracaoClick();
    // Pressing the one button while read-only starts the editing; pressing it again while editing
    // stores. The dataset state tells the two meanings apart.
    EXPECT_EQ(qryParametros.state(), DataSetState::Edit) << "the existing row is edited, not a new one";
    EXPECT_TRUE(logica->estado().edicao);
    EXPECT_EQ(logica->estado().legendaGravar, "&Gravar");
    EXPECT_EQ(logica->estado().corEdicao, QPalette::Base);

    qryParametros.fieldByName(QStringLiteral("CAMINHO_ARQUIVO_EPTA")).setAsString(QStringLiteral("/dados/epta"));
    logica->btnGravarConfiguracaoClick();
    EXPECT_EQ(qryParametros.state(), DataSetState::Browse);
    EXPECT_FALSE(qryParametros.updatesPending()) << "applied at once";
    // The value is read back with a separate statement and not from the dataset, so it proves that
    // the text reached the table and is not just held in the edited row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CAMINHO_ARQUIVO_EPTA FROM \"VORTA_FRO.PARAMETRO_EPTA\"")).toString(),
              "/dados/epta");
    // Had the save inserted a row instead of updating the existing one, the count would be 2 here.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.PARAMETRO_EPTA\"")).toInt(), 1);
    EXPECT_FALSE(logica->estado().edicao);
    EXPECT_EQ(logica->estado().legendaGravar, "&Editar");

    // A search discards what was not stored and leaves the area read-only.
    logica->btnGravarConfiguracaoClick();
    // This text is typed but never stored. After abrir() the dataset must show "/dados/epta" from
    // the table again, not "/outro".
    qryParametros.fieldByName(QStringLiteral("CAMINHO_ARQUIVO_EPTA")).setAsString(QStringLiteral("/outro"));
    logica->abrir();
    EXPECT_FALSE(logica->estado().edicao);
    EXPECT_EQ(texto(qryParametros, "CAMINHO_ARQUIVO_EPTA"), "/dados/epta");
}

// The table must be empty before criar(), because the dataset is filled when the logic is created.
// The button then has no row to edit and has to insert one.
TEST_F(ParametrosFixture, WithoutAParameterRowEditInsertsOneNumberedFromItsSequence)
{
    // The id is remembered before its row is deleted. The test relies on the sequence handing out
    // the number directly after it, so a demo row added without moving the sequence would break
    // the comparison.
    const qint64 anterior =
        scalar(QStringLiteral("SELECT ID_PARAMETRO_EPTA FROM \"VORTA_FRO.PARAMETRO_EPTA\"")).toLongLong();
    host->execNative(QStringLiteral("DELETE FROM \"VORTA_FRO.PARAMETRO_EPTA\""));
    criar();
    // If a row were still there the button would edit it and the remaining checks would test the
    // other path, so the test stops at once.
    ASSERT_TRUE(qryParametros.isEmpty());

    logica->btnGravarConfiguracaoClick();
    EXPECT_EQ(qryParametros.state(), DataSetState::Insert);
    // The id is already in the row when the insert begins, before anything is posted.
    EXPECT_EQ(valor(qryParametros, "ID_PARAMETRO_EPTA").toLongLong(), anterior + 1);
    qryParametros.fieldByName(QStringLiteral("CODIGO_TIPO_MOVIMENTACAO_REQ")).setAsString(QStringLiteral("5"));
    qryParametros.fieldByName(QStringLiteral("CAMINHO_ARQUIVO_EPTA")).setAsString(QStringLiteral("C:\\EPTA"));
    logica->btnGravarConfiguracaoClick();

    // The three columns are joined with '|' so that one comparison covers them. With a deleted row
    // numbered 1, the expected text would be "2|5|C:\EPTA".
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "SELECT ID_PARAMETRO_EPTA || '|' || CODIGO_TIPO_MOVIMENTACAO_REQ || '|' || CAMINHO_ARQUIVO_EPTA "
                   "FROM \"VORTA_FRO.PARAMETRO_EPTA\""))
            .toString(),
        QStringLiteral("%1|5|C:\\EPTA").arg(anterior + 1));
    EXPECT_EQ(logica->estado().legendaGravar, "&Editar");
    // A new row starts with the warnings' default limits.
    EXPECT_EQ(host->queryNative(
                  QStringLiteral("SELECT LIMITE_HODOMETRO_KM, LIMITE_HORIMETRO_HORAS, TOLERANCIA_ENCERRANTE_LITROS, "
                                 "INTERVALO_MINIMO_MINUTOS FROM \"VORTA_FRO.PARAMETRO_EPTA\"")),
              (std::vector<QVariantList>{{2000, 100, 1, 60}}));
}

// The limits of the warnings: empty turns a check off and is stored as such; a negative one is
// refused with a message, the area stays in editing and nothing is stored.
TEST_F(ParametrosFixture, AWarningLimitIsEmptyOrNotNegative)
{
    criar();
    logica->btnGravarConfiguracaoClick();
    // This limit is emptied in the same edit as the negative one. It must survive the refused save
    // in the row and arrive as NULL with the second save.
    qryParametros.fieldByName(QStringLiteral("INTERVALO_MINIMO_MINUTOS")).clear();
    // The text uses a decimal comma, as a user would type it. The accepted "0,5" further down
    // comes back from the database as 0.5.
    qryParametros.fieldByName(QStringLiteral("TOLERANCIA_ENCERRANTE_LITROS")).setAsString(QStringLiteral("-0,5"));
    // The refusal shows its message first and then leaves by the Abort exception, so the caller
    // never reaches the code that would store the row.
    EXPECT_THROW(logica->btnGravarConfiguracaoClick(), vorta::ui::Abort);
    EXPECT_EQ(dialogs.textsOf(vorta::ui::ScriptedDialogService::Call::Error),
              QStringList({QStringLiteral(
                  "Operação não permitida! O limite de alerta \"Tolerância Encerrante (L)\" não pode ser negativo; "
                  "deixe-o vazio para desligar esse alerta. Por favor verifique.")}));
    EXPECT_EQ(qryParametros.state(), DataSetState::Edit);
    EXPECT_TRUE(logica->estado().edicao);
    // The table still holds the default 1, so the refused save did not write the negative value.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT TOLERANCIA_ENCERRANTE_LITROS FROM \"VORTA_FRO.PARAMETRO_EPTA\"")).toDouble(),
        1.0);

    // The area never left editing, so correcting the value and pressing the button once more
    // stores it. An extra press in between would store too early.
    qryParametros.fieldByName(QStringLiteral("TOLERANCIA_ENCERRANTE_LITROS")).setAsString(QStringLiteral("0,5"));
    logica->btnGravarConfiguracaoClick();
    // The first value is the corrected limit; the second is a null variant, which shows that an
    // empty limit is stored as NULL and not as 0.
    EXPECT_EQ(host->queryNative(QStringLiteral(
                  "SELECT TOLERANCIA_ENCERRANTE_LITROS, INTERVALO_MINIMO_MINUTOS FROM \"VORTA_FRO.PARAMETRO_EPTA\"")),
              (std::vector<QVariantList>{{0.5, QVariant()}}));
}

// Every limit of the "Alertas" group, each refused negative with its own caption; all of them empty are
// stored empty (every check off), and the database refuses a negative one by itself.
TEST_F(ParametrosFixture, EveryWarningLimitIsRefusedNegativeAndStoredEmpty)
{
    criar();
    logica->btnGravarConfiguracaoClick();
    QStringList colunas;
    // The loop walks the list the logic itself supplies, so a limit added there is tested without
    // touching this code, provided its column exists in the dataset and in the table.
    for (const ParametrosEPTA::LimiteAlerta& l : ParametrosEPTA::limitesAlerta()) {
        // The column name is attached to any failure inside this pass, since the same expectations
        // run for each limit.
        SCOPED_TRACE(l.campo);
        colunas << QString::fromLatin1(l.campo);
        vorta::db::Field& campo = qryParametros.fieldByName(QString::fromLatin1(l.campo));
        campo.setAsString(QStringLiteral("-1"));
        // Messages of the previous pass are dropped, so the list compared below can hold just the
        // one for this limit.
        dialogs.clear();
        EXPECT_THROW(logica->btnGravarConfiguracaoClick(), vorta::ui::Abort);
        EXPECT_EQ(dialogs.textsOf(ScriptedDialogService::Call::Error),
                  QStringList({QStringLiteral("Operação não permitida! O limite de alerta \"%1\" não pode ser "
                                              "negativo; deixe-o vazio para desligar esse alerta. Por favor verifique.")
                                   .arg(QString::fromUtf8(l.nome))}));
        // The limit is emptied before the next one turns negative. Two negative limits at once
        // would leave it open which caption the message names. After the last pass all of them are
        // empty, which the save below needs.
        campo.clear();
        // This update goes past the logic straight to the table, so the error can come from
        // nothing but the database's own rule. The pending edit in the dataset is not involved.
        EXPECT_THROW(
            host->execNative(
                QStringLiteral("UPDATE \"VORTA_FRO.PARAMETRO_EPTA\" SET %1 = -1").arg(QString::fromLatin1(l.campo))),
            vorta::db::SqlError);
    }
    logica->btnGravarConfiguracaoClick();
    // The columns are selected in the order they were collected. The expected result is one row
    // with as many null variants as there are limits.
    EXPECT_EQ(
        host->queryNative(
            QStringLiteral("SELECT %1 FROM \"VORTA_FRO.PARAMETRO_EPTA\"").arg(colunas.join(QStringLiteral(", ")))),
        (std::vector<QVariantList>{QVariantList(colunas.size())}));
}

// The exit handler is called by hand after the field is set, as leaving the edit control would do.
// Its return value says whether the code was accepted.
TEST_F(ParametrosFixture, LeavingTheMovementTypeShowsItsDescriptionOrWarns)
{
    criar();
    logica->btnGravarConfiguracaoClick();
    // The field aceito is the handler's expected return value, and avisos holds the exact
    // warnings, an empty list meaning that no warning may appear.
    struct Caso {
        const char* nome;
        const char* codigo;
        bool aceito;
        const char* descricao;
        QStringList avisos;
    };
    // The order matters, because the cases share one edited row. The second expects the
    // description that the first left behind, and the third starts from that same description and
    // must clear it.
    const Caso casos[] = {
        {"existing", "5", true, "REQUISIÇÃO DE MATERIAL", {}},
        {"unknown keeps the code and the last description",
         "99",
         false,
         "REQUISIÇÃO DE MATERIAL",
         {QStringLiteral("Tipo de Movimentação inválida ou não cadastrada, por favor verifique")}},
        {"empty clears the description", "", true, "", {}},
    };
    for (const Caso& c : casos) {
        dialogs.clear();
        qryParametros.fieldByName(QStringLiteral("CODIGO_TIPO_MOVIMENTACAO_REQ"))
            .setAsString(QString::fromLatin1(c.codigo));
        EXPECT_EQ(logica->edtTipoMovimentacaoREQExit(), c.aceito) << c.nome;
        // The code is checked even when it was refused: the handler warns but does not take back
        // what was typed.
        EXPECT_EQ(texto(qryParametros, "CODIGO_TIPO_MOVIMENTACAO_REQ"), QString::fromLatin1(c.codigo)) << c.nome;
        EXPECT_EQ(texto(qryParametros, "DESCRICAO_TIPO_MOVIMENTACAO"), QString::fromUtf8(c.descricao)) << c.nome;
        EXPECT_EQ(dialogs.textsOf(ScriptedDialogService::Call::Warning), c.avisos) << c.nome;
    }
    // The unknown code can be stored all the same.
    qryParametros.fieldByName(QStringLiteral("CODIGO_TIPO_MOVIMENTACAO_REQ")).setAsString(QStringLiteral("99"));
    // Here the field is set without calling the exit handler, and the save goes through. So the
    // warning on leaving the field is advice and not a condition for storing.
    logica->btnGravarConfiguracaoClick();
    EXPECT_EQ(scalar(QStringLiteral("SELECT CODIGO_TIPO_MOVIMENTACAO_REQ FROM \"VORTA_FRO.PARAMETRO_EPTA\"")).toInt(),
              99);
}

TEST_F(ParametrosFixture, TheMovementTypeLookupWorksOnlyWhileEditing)
{
    criar();
    // The answer waits in a queue until a lookup takes it. The refused click below must leave it
    // there, because the click made while editing needs it.
    respostas.enqueue(1.0);
    EXPECT_FALSE(logica->btnTipoMovimentacaoREQClick());
    EXPECT_TRUE(pesquisas.isEmpty()) << "read-only: the button does nothing";

    logica->btnGravarConfiguracaoClick();
    // This click takes the queued 1, writes it to the code field and fetches the matching
    // description.
    EXPECT_TRUE(logica->btnTipoMovimentacaoREQClick());
    ASSERT_EQ(pesquisas.size(), 1);
    EXPECT_EQ(pesquisas[0].sql, sql::pesquisaTipoMovimentacao());
    EXPECT_EQ(pesquisas[0].resultField, 1);
    EXPECT_EQ(pesquisas[0].defaultField, 2);
    EXPECT_EQ(pesquisas[0].defaultOperator, 3);
    EXPECT_EQ(texto(qryParametros, "CODIGO_TIPO_MOVIMENTACAO_REQ"), "1");
    EXPECT_EQ(texto(qryParametros, "DESCRICAO_TIPO_MOVIMENTACAO"), "ENTRADA POR COMPRA");

    // The queue is empty by now, which stands for a dialog closed without a choice. The handler
    // returns false and the code chosen before stays.
    EXPECT_FALSE(logica->btnTipoMovimentacaoREQClick()) << "cancelled";
    EXPECT_EQ(texto(qryParametros, "CODIGO_TIPO_MOVIMENTACAO_REQ"), "1");
}

// --- the lookup statements ----------------------------------------------------------------------------

TEST_F(ParametrosFixture, TheLookupsOfferWhatCanBeChosen)
{
    // The expected codes are listed in the order of the rows, so a case fails on a wrong order as
    // well as on a missing or extra row.
    struct Caso {
        const char* nome;
        QString sql;
        QStringList codigos;
    };
    // The order of the codes shows the sorting: the movement types come as 2, 1, 6, 5 because they
    // are sorted by description. Material 106 is in the general list but not in the one for
    // plates, since no mapping of the demo leads to it.
    const Caso casos[] = {
        {"movement types by description", sql::pesquisaTipoMovimentacao(), {"2", "1", "6", "5"}},
        {"materials 'D' by name (104 is not)", sql::pesquisaMaterial(), {"105", "103", "101", "102", "106"}},
        {"plate materials: only a mapping's 'para'", sql::pesquisaMaterialPlaca(), {"105", "103", "101", "102"}},
        {"accounts of company 1: active, without children", sql::pesquisaContaContabil(1), {"3101", "3102"}},
        {"accounts of company 2", sql::pesquisaContaContabil(2), {"4101"}},
        {"a branch charges its head company's accounts", sql::pesquisaContaContabil(3), {"3101", "3102"}},
        {"active cost objects by description", sql::pesquisaObjetoCusto(), {"11", "10", "12", "21", "20"}},
    };
    for (const Caso& c : casos) {
        // The statement first runs as it stands. The second run must give the same rows in the
        // same order, so a statement that cannot be nested in another select fails there.
        EXPECT_EQ(codigos(c.sql), c.codigos) << c.nome;
        // As the lookup dialog runs it: inside its own select, before its search and order markers.
        EXPECT_EQ(
            codigos(QStringLiteral("SELECT * FROM (\n%1\n)\n/* Clausula WHERE */\n/* Clausula ORDER BY */").arg(c.sql)),
            c.codigos)
            << c.nome;
    }
    // Just the text is looked at, and the statement is not run, so it does not matter whether a
    // company 27 exists.
    EXPECT_TRUE(sql::pesquisaContaContabil(27).contains(QLatin1String("CODIGO_EMPRESA = 27")))
        << "the company is written as a number";
}

// --- the product mapping -----------------------------------------------------------------------------

TEST_F(ParametrosFixture, AMappingTakesOnlyAMaterialThatCanBeChosenAndIsStoredAtOnce)
{
    criar();
    // The row cursor must be on this mapping, because the handlers work on the current row. It is
    // the row with id 5 that the statements below read, and it starts without a target material.
    ASSERT_TRUE(qryDeParaProdutos.locate(QStringLiteral("CODIGO_MATERIAL_DE"), QStringLiteral("005")));
    const QString naoLocalizado = QStringLiteral(
        "Operação não permitida! Material não localizado. Por favor verifique");
    struct Caso {
        const char* digitado;
        const char* rejeicao;
    };
    // All three inputs end in the same message. The second text of each case serves only to label
    // a failure.
    const Caso recusados[] = {{"104", "inactive"}, {"999", "unknown"}, {"abc", "not a number"}};
    for (const Caso& c : recusados) {
        const CellValidation v = digitar(qryDeParaProdutos, QStringLiteral("CODIGO_MATERIAL_PARA"),
                                         &ParametrosEPTA::deParaMaterialParaValidate, QString::fromLatin1(c.digitado));
        EXPECT_TRUE(v.error) << c.rejeicao;
        EXPECT_EQ(v.errorText, naoLocalizado) << c.rejeicao;
        // The refused attempt is rolled back so that the next case starts from the stored row.
        qryDeParaProdutos.cancel();
    }
    // After the three refusals the column must still be NULL in the table, which rules out that
    // one of them was posted before being rejected.
    EXPECT_TRUE(
        scalar(
            QStringLiteral(
                "SELECT CODIGO_MATERIAL_PARA FROM \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" WHERE ID_MATERIAL_DE_PARA_EPTA = 5"))
            .isNull());

    const CellValidation v = digitar(qryDeParaProdutos, QStringLiteral("CODIGO_MATERIAL_PARA"),
                                     &ParametrosEPTA::deParaMaterialParaValidate, QStringLiteral("103"));
    EXPECT_FALSE(v.error);
    // An accepted material posts the row within the validation itself; no separate save is pressed
    // before the table is read.
    EXPECT_EQ(qryDeParaProdutos.state(), DataSetState::Browse) << "posted";
    EXPECT_EQ(texto(qryDeParaProdutos, "DESCRICAO_MATERIAL_PARA"), "GASOLINA COMUM");
    EXPECT_EQ(
        scalar(
            QStringLiteral(
                "SELECT CODIGO_MATERIAL_PARA FROM \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" WHERE ID_MATERIAL_DE_PARA_EPTA = 5"))
            .toInt(),
        103);

    // Emptied: the description goes; the row is stored when it is left.
    digitar(qryDeParaProdutos, QStringLiteral("CODIGO_MATERIAL_PARA"), &ParametrosEPTA::deParaMaterialParaValidate,
            QString());
    // Emptying the cell behaves differently from choosing a material: the row stays in Edit. This
    // is why the test posts it itself before it reads the table.
    EXPECT_EQ(qryDeParaProdutos.state(), DataSetState::Edit);
    EXPECT_TRUE(valor(qryDeParaProdutos, "DESCRICAO_MATERIAL_PARA").isNull());
    qryDeParaProdutos.post();
    EXPECT_TRUE(
        scalar(
            QStringLiteral(
                "SELECT CODIGO_MATERIAL_PARA FROM \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" WHERE ID_MATERIAL_DE_PARA_EPTA = 5"))
            .isNull());
}

// The lookup button must end in the same result as typing a code: description filled, row posted
// and stored.
TEST_F(ParametrosFixture, TheMappingLookupStoresTheChosenMaterial)
{
    criar();
    ASSERT_TRUE(qryDeParaProdutos.locate(QStringLiteral("CODIGO_MATERIAL_DE"), QStringLiteral("005")));
    // No answer has been queued, so this lookup counts as cancelled. It is still recorded, which
    // allows its statement to be checked.
    logica->deParaMaterialParaButtonClick();
    EXPECT_EQ(qryDeParaProdutos.state(), DataSetState::Browse) << "cancelled: nothing changes";
    ASSERT_EQ(pesquisas.size(), 1);
    EXPECT_EQ(pesquisas[0].sql, sql::pesquisaMaterial());

    // Material 106 has no mapping that leads to it in the demo, so a plate could not take it, but
    // a mapping may. Mappings are where such a material first becomes available to plates.
    respostas.enqueue(106.0);
    logica->deParaMaterialParaButtonClick();
    EXPECT_EQ(qryDeParaProdutos.state(), DataSetState::Browse);
    EXPECT_EQ(texto(qryDeParaProdutos, "DESCRICAO_MATERIAL_PARA"), "ÓLEO LUBRIFICANTE 15W40");
    EXPECT_EQ(
        scalar(
            QStringLiteral(
                "SELECT CODIGO_MATERIAL_PARA FROM \"VORTA_FRO.MATERIAL_DE_PARA_EPTA\" WHERE ID_MATERIAL_DE_PARA_EPTA = 5"))
            .toInt(),
        106);
}

// --- the plate grid ----------------------------------------------------------------------------------

TEST_F(ParametrosFixture, APlateFindsItsVehicleUnlessWrittenOffWhileAReplacementFindsAnyVehicle)
{
    criar();
    // All cases type into this one new row, with no cancel between them. Each must therefore
    // overwrite or clear what the previous one left.
    logica->btnIncluirPlacaClick();
    // The flag para selects the column PLACA_PARA with its own handler instead of PLACA. A null
    // variant for equipamento or objeto means that no vehicle was found.
    struct Caso {
        const char* nome;
        bool para;
        const char* digitado;
        const char* gravado;
        QVariant equipamento;
        QVariant objeto;
        const char* descricao;
    };
    // The sequence gives the empty results their weight. The written-off plate follows vehicle 2,
    // so its vehicle and cost object have to be cleared. Likewise the last replacement follows
    // vehicle 3 with cost object 11 and must leave both empty.
    const Caso casos[] = {
        {"vehicle in use", false, "ABC 1D23", "ABC 1D23", 1, 10, "FROTA PESADA - CAMINHÕES"},
        {"lower case is stored upper case", false, "def 4g56", "DEF 4G56", 2, 10, "FROTA PESADA - CAMINHÕES"},
        {"written off: accepted without vehicle", false, "JKL 0M12", "JKL 0M12", QVariant(), QVariant(), ""},
        {"no vehicle", false, "ZZZ 9Z99", "ZZZ 9Z99", QVariant(), QVariant(), ""},
        {"written off as replacement: found", true, "JKL 0M12", "JKL 0M12", 4, 10, "FROTA PESADA - CAMINHÕES"},
        {"replacement in use", true, "GHI 7J89", "GHI 7J89", 3, 11, "FROTA LEVE - VEÍCULOS DE APOIO"},
        {"replacement without vehicle", true, "ZZZ 9Z99", "ZZZ 9Z99", QVariant(), QVariant(), ""},
    };
    for (const Caso& c : casos) {
        const QString campo = QString::fromLatin1(c.para ? "PLACA_PARA" : "PLACA");
        const CellValidation v = digitar(qryParametroPlaca, campo,
                                         c.para ? &ParametrosEPTA::placaParaValidate : &ParametrosEPTA::placaValidate,
                                         QString::fromLatin1(c.digitado));
        EXPECT_FALSE(v.error) << c.nome;
        EXPECT_EQ(texto(qryParametroPlaca, c.para ? "PLACA_PARA" : "PLACA"), QString::fromLatin1(c.gravado)) << c.nome;
        EXPECT_EQ(valor(qryParametroPlaca, c.para ? "CODIGO_EQUIPAMENTO_PARA" : "CODIGO_EQUIPAMENTO").toInt(),
                  c.equipamento.toInt())
            << c.nome;
        // A null value also converts to 0, so the number alone could not tell "no vehicle" from a
        // code 0. The null check closes that gap.
        EXPECT_EQ(valor(qryParametroPlaca, c.para ? "CODIGO_EQUIPAMENTO_PARA" : "CODIGO_EQUIPAMENTO").isNull(),
                  c.equipamento.isNull())
            << c.nome;
        // The charged cost object is shared by both columns: it follows whichever plate was typed
        // last, the vehicle's or the replacement's.
        EXPECT_EQ(valor(qryParametroPlaca, "CODIGO_OBJETO_CUSTO").toInt(), c.objeto.toInt()) << c.nome;
        EXPECT_EQ(texto(qryParametroPlaca, "DESC_OBJETO_CUSTO"), QString::fromUtf8(c.descricao)) << c.nome;
        // The vehicle's own cost object is compared only for PLACA, as a replacement does not
        // change it.
        if (!c.para) {
            EXPECT_EQ(valor(qryParametroPlaca, "CODIGO_OBJETO_CUSTO_VEICULO").toInt(), c.objeto.toInt()) << c.nome;
            EXPECT_EQ(texto(qryParametroPlaca, "DESC_OBJETO_CUSTO_VEICULO"), QString::fromUtf8(c.descricao)) << c.nome;
        }
    }
}

// An incomplete plate must be rejected before the handler touches the row, otherwise the vehicle
// or the cost object would already belong to another plate or be empty.
TEST_F(ParametrosFixture, APartOfAPlateIsRefusedAndChangesNothing)
{
    criar();
    irParaPlaca(QStringLiteral("ABC 1D23"));
    // The values are taken from the row before the first attempt instead of being written into the
    // test, so it does not depend on what the demo stores for this plate.
    const QVariant placaPara = valor(qryParametroPlaca, "PLACA_PARA");
    const QVariant equipamento = valor(qryParametroPlaca, "CODIGO_EQUIPAMENTO");
    const QVariant objeto = valor(qryParametroPlaca, "CODIGO_OBJETO_CUSTO");
    // The field mostrado is the plate as the message quotes it, which is the typed text trimmed
    // and in upper case: "ZZ " and "zz" both appear as "ZZ".
    struct Caso {
        bool para;
        const char* digitado;
        const char* mostrado;
    };
    // A plate is accepted here in the form "ABC 1D23", eight characters with the blank. "ABC 1D2"
    // lacks the last character and "ABC1D23" lacks the blank; both have seven and are refused.
    const Caso casos[] = {
        {false, "ZZ ", "ZZ"},          {false, "zz", "ZZ"}, {false, "ABC 1D2", "ABC 1D2"},
        {false, "ABC1D23", "ABC1D23"}, {true, "ZZ", "ZZ"},  {true, "GHI 7J8", "GHI 7J8"},
    };
    // There is no cancel between the cases. A change that slipped through in one of them would
    // therefore show up in the later ones too.
    for (const Caso& c : casos) {
        const QString campo = QString::fromLatin1(c.para ? "PLACA_PARA" : "PLACA");
        const CellValidation v = digitar(qryParametroPlaca, campo,
                                         c.para ? &ParametrosEPTA::placaParaValidate : &ParametrosEPTA::placaValidate,
                                         QString::fromLatin1(c.digitado));
        EXPECT_TRUE(v.error) << c.digitado;
        EXPECT_EQ(v.errorText, ParametrosEPTA::placaIncompleta.arg(QString::fromLatin1(c.mostrado))) << c.digitado;
        EXPECT_EQ(texto(qryParametroPlaca, "PLACA"), "ABC 1D23") << c.digitado;
        EXPECT_EQ(valor(qryParametroPlaca, "PLACA_PARA"), placaPara) << c.digitado;
        EXPECT_EQ(valor(qryParametroPlaca, "CODIGO_EQUIPAMENTO"), equipamento) << c.digitado;
        EXPECT_EQ(valor(qryParametroPlaca, "CODIGO_OBJETO_CUSTO"), objeto) << c.digitado;
    }
}

// Two cost objects are kept in the row: the vehicle's own, and the one that is charged. This test
// follows both while the plate and its replacement are typed and emptied.
TEST_F(ParametrosFixture, AVehiclePreFillsTheChargedCostObjectAndAReplacementReplacesIt)
{
    criar();
    logica->btnIncluirPlacaClick();
    digitar(qryParametroPlaca, QStringLiteral("PLACA"), &ParametrosEPTA::placaValidate, QStringLiteral("DEF 4G56"));
    EXPECT_EQ(valor(qryParametroPlaca, "CODIGO_OBJETO_CUSTO").toInt(), 10);

    // The replacement's vehicle belongs to cost object 20, so the charged one changes from 10 to
    // 20.
    digitar(qryParametroPlaca, QStringLiteral("PLACA_PARA"), &ParametrosEPTA::placaParaValidate,
            QStringLiteral("QRS 6T78"));
    EXPECT_EQ(valor(qryParametroPlaca, "CODIGO_OBJETO_CUSTO").toInt(), 20);
    EXPECT_EQ(texto(qryParametroPlaca, "DESC_OBJETO_CUSTO"), "LAVOURA - SOJA");
    EXPECT_EQ(valor(qryParametroPlaca, "CODIGO_OBJETO_CUSTO_VEICULO").toInt(), 10) << "the vehicle's own stays";
    EXPECT_EQ(valor(qryParametroPlaca, "CODIGO_EQUIPAMENTO").toInt(), 2);

    // Emptying the replacement also empties the charged cost object. It does not fall back to the
    // vehicle's 10, so the user has to enter it again where the account demands one.
    digitar(qryParametroPlaca, QStringLiteral("PLACA_PARA"), &ParametrosEPTA::placaParaValidate, QString());
    EXPECT_TRUE(valor(qryParametroPlaca, "PLACA_PARA").isNull());
    EXPECT_TRUE(valor(qryParametroPlaca, "CODIGO_EQUIPAMENTO_PARA").isNull());
    EXPECT_TRUE(valor(qryParametroPlaca, "CODIGO_OBJETO_CUSTO").isNull());

    // Emptying the plate takes everything derived from it along, so no vehicle or cost object can
    // stay behind without a plate.
    digitar(qryParametroPlaca, QStringLiteral("PLACA"), &ParametrosEPTA::placaValidate, QString());
    for (const char* campo : {"PLACA", "CODIGO_EQUIPAMENTO", "CODIGO_OBJETO_CUSTO_VEICULO", "DESC_OBJETO_CUSTO_VEICULO",
                              "CODIGO_OBJETO_CUSTO", "DESC_OBJETO_CUSTO"})
        EXPECT_TRUE(valor(qryParametroPlaca, campo).isNull()) << campo;
}

// There are two ways to be refused. A number that is no mapping's target brings a warning dialog
// and clears the material, while text that is not a number brings an error text in the cell and no
// dialog.
TEST_F(ParametrosFixture, OnlyAMappingsParaMaterialCanBeChosenForAPlate)
{
    criar();
    irParaPlaca(QStringLiteral("ABC 1D23"));
    const QString aviso = QStringLiteral("Material não Informado no De Para!");
    // The fields avisos and rejeicao are never both filled in a case, which keeps the two kinds of
    // refusal apart.
    struct Caso {
        const char* nome;
        const char* digitado;
        bool aceito;
        const char* material;   // the row's material afterwards
        const char* descricao;
        QStringList avisos;
        QString rejeicao;
    };
    const Caso casos[] = {
        {"a mapping's para", "105", true, "105", "ARLA 32", {}, {}},
        {"'D' but in no mapping", "106", false, "", "", {aviso}, {}},
        {"inactive", "104", false, "", "", {aviso}, {}},
        {"the empty cell does not read as a number",
         "",
         false,
         "",
         "",
         {},
         QStringLiteral("'' não é um valor numérico válido")},
        {"text", "x1", false, "", "", {}, QStringLiteral("'x1' não é um valor numérico válido")},
    };
    for (const Caso& c : casos) {
        dialogs.clear();
        const CellValidation v = digitar(qryParametroPlaca, QStringLiteral("CODIGO_MATERIAL"),
                                         &ParametrosEPTA::materialValidate, QString::fromLatin1(c.digitado));
        EXPECT_EQ(!v.error, c.aceito) << c.nome;
        // For a refusal by dialog the error flag is set but its text is empty, so the user is not
        // told the same thing twice.
        EXPECT_EQ(v.errorText, c.rejeicao) << c.nome;
        EXPECT_EQ(dialogs.textsOf(ScriptedDialogService::Call::Warning), c.avisos) << c.nome;
        // When the text is not a number, nothing is expected of the row's material and name; they
        // are compared only after an acceptance or a warning.
        if (c.avisos.size() || c.aceito) {
            EXPECT_EQ(texto(qryParametroPlaca, "CODIGO_MATERIAL"), QString::fromLatin1(c.material)) << c.nome;
            EXPECT_EQ(texto(qryParametroPlaca, "NOME"), QString::fromUtf8(c.descricao)) << c.nome;
        }
        // The stored material returns, so each case starts from the same row.
        qryParametroPlaca.cancel();
    }

    // The typed cases opened no lookup, so the one recorded below is the button's. Unlike the
    // mapping's lookup, this one leaves the row in Edit, and storing it is a separate step.
    respostas.enqueue(102.0);
    logica->materialButtonClick();
    ASSERT_EQ(pesquisas.size(), 1);
    EXPECT_EQ(pesquisas[0].sql, sql::pesquisaMaterialPlaca());
    EXPECT_EQ(qryParametroPlaca.state(), DataSetState::Edit);
    EXPECT_EQ(texto(qryParametroPlaca, "CODIGO_MATERIAL"), "102");
    EXPECT_EQ(texto(qryParametroPlaca, "NOME"), "ÓLEO DIESEL S500");
}

// The user types the account number, CONTA_CONTABIL, and the handler looks up its key,
// CODIGO_CONTA_CONTABIL: "3101" becomes 1011. It also fetches whether the account demands a cost
// object, which the check before storing needs.
TEST_F(ParametrosFixture, AnAccountMustBeAnActiveLeafOfTheCompanyOrItsHeadCompany)
{
    criar();
    irParaPlaca(QStringLiteral("ABC 1D23"));
    const QString naoLocalizada = QStringLiteral(
        "Operação não permitida! Conta Contábil não localizada. Por favor verifique.");
    // A null codigo marks the case as refused, and the expected error flag and message are derived
    // from it.
    struct Caso {
        const char* nome;
        int empresa;
        const char* digitado;
        QVariant codigo;   // CODIGO_CONTA_CONTABIL afterwards; null when refused
        QVariant possuiCentro;
        const char* descricao;
    };
    const Caso casos[] = {
        {"demands a cost object", 1, "3101", 1011, 1, "COMBUSTÍVEIS E LUBRIFICANTES - FROTA PESADA"},
        {"demands none", 1, "3102", 1012, 0, "COMBUSTÍVEIS - VEÍCULOS DE APOIO"},
        {"inactive", 1, "3103", QVariant(), QVariant(), ""},
        {"has child accounts", 1, "31", QVariant(), QVariant(), ""},
        {"another company's", 1, "4101", QVariant(), QVariant(), ""},
        {"the branch charges its head company's", 3, "3102", 1012, 0, "COMBUSTÍVEIS - VEÍCULOS DE APOIO"},
        {"the company's own", 2, "4101", 2011, 1, "INSUMOS - COMBUSTÍVEIS DA LAVOURA"},
    };
    for (const Caso& c : casos) {
        // The company is changed per case because the same number can be valid in one and not in
        // another: 4101 is refused for company 1 and accepted for company 2.
        empresaAtual(c.empresa);
        const CellValidation v = digitar(qryParametroPlaca, QStringLiteral("CONTA_CONTABIL"),
                                         &ParametrosEPTA::contaContabilValidate, QString::fromLatin1(c.digitado));
        EXPECT_EQ(v.error, c.codigo.isNull()) << c.nome;
        EXPECT_EQ(v.errorText, c.codigo.isNull() ? naoLocalizada : QString()) << c.nome;
        // On a refusal the key, the flag and the description must all be empty, so nothing of the
        // row's former account is left beside a number that was not accepted.
        EXPECT_EQ(valor(qryParametroPlaca, "CODIGO_CONTA_CONTABIL").isNull(), c.codigo.isNull()) << c.nome;
        EXPECT_EQ(valor(qryParametroPlaca, "CODIGO_CONTA_CONTABIL").toInt(), c.codigo.toInt()) << c.nome;
        // Null and 0 mean different things here. For 3102 the flag is 0, no cost object demanded,
        // while after a refusal it is null, no account known. Converted to a number both are 0,
        // hence the separate null check.
        EXPECT_EQ(valor(qryParametroPlaca, "POSSUI_CENTRO_CUSTO").isNull(), c.possuiCentro.isNull()) << c.nome;
        EXPECT_EQ(valor(qryParametroPlaca, "POSSUI_CENTRO_CUSTO").toInt(), c.possuiCentro.toInt()) << c.nome;
        EXPECT_EQ(texto(qryParametroPlaca, "DESCRICAO_CONTA_CONTABIL"), QString::fromUtf8(c.descricao)) << c.nome;
        if (!v.error) {
            EXPECT_EQ(texto(qryParametroPlaca, "CONTA_CONTABIL"), QString::fromLatin1(c.digitado)) << c.nome;
        }
        qryParametroPlaca.cancel();
    }

    // The loop ended with company 2. The lookup below must run for company 1 again, both for its
    // statement and for account 3102 to be found.
    empresaAtual(1);
    // An empty cell is not a refusal; it clears the number together with the three values derived
    // from it.
    digitar(qryParametroPlaca, QStringLiteral("CONTA_CONTABIL"), &ParametrosEPTA::contaContabilValidate, QString());
    for (const char* campo :
         {"CONTA_CONTABIL", "CODIGO_CONTA_CONTABIL", "POSSUI_CENTRO_CUSTO", "DESCRICAO_CONTA_CONTABIL"})
        EXPECT_TRUE(valor(qryParametroPlaca, campo).isNull()) << campo;
    qryParametroPlaca.cancel();

    // The lookup answers with the account number 3102, not with its key. The handler then has to
    // resolve it as if typed, giving key 1012 and flag 0.
    respostas.enqueue(3102.0);
    logica->contaContabilButtonClick();
    ASSERT_EQ(pesquisas.size(), 1);
    EXPECT_EQ(pesquisas[0].sql, sql::pesquisaContaContabil(1)) << "the session's company";
    EXPECT_EQ(texto(qryParametroPlaca, "CONTA_CONTABIL"), "3102");
    EXPECT_EQ(valor(qryParametroPlaca, "CODIGO_CONTA_CONTABIL").toInt(), 1012);
    EXPECT_EQ(valor(qryParametroPlaca, "POSSUI_CENTRO_CUSTO").toInt(), 0);
}

// Inactive or unknown codes and text that is no number share one message here, in contrast to the
// material, where text gets a message of its own.
TEST_F(ParametrosFixture, ACostObjectMustBeActive)
{
    criar();
    irParaPlaca(QStringLiteral("ABC 1D23"));
    const QString naoLocalizado = QStringLiteral(
        "Operação não permitida! Objeto Custo não localizada. Por favor verifique.");
    struct Caso {
        const char* digitado;
        bool aceito;
        const char* descricao;
    };
    // The codes 30 and 77 are both absent from the lookup of active cost objects, which offers 10,
    // 11, 12, 20 and 21.
    const Caso casos[] = {
        {"11", true, "FROTA LEVE - VEÍCULOS DE APOIO"}, {"30", false, ""}, {"77", false, ""}, {"x", false, ""}};
    for (const Caso& c : casos) {
        const CellValidation v = digitar(qryParametroPlaca, QStringLiteral("CODIGO_OBJETO_CUSTO"),
                                         &ParametrosEPTA::objetoCustoValidate, QString::fromLatin1(c.digitado));
        EXPECT_EQ(!v.error, c.aceito) << c.digitado;
        EXPECT_EQ(v.errorText, c.aceito ? QString() : naoLocalizado) << c.digitado;
        // A refusal empties the description although the code stays at 10, so after a wrong entry
        // the two do not match until the row is cancelled or a valid code is entered.
        EXPECT_EQ(texto(qryParametroPlaca, "DESC_OBJETO_CUSTO"), QString::fromUtf8(c.descricao)) << c.digitado;
        EXPECT_EQ(texto(qryParametroPlaca, "CODIGO_OBJETO_CUSTO"),
                  c.aceito ? QString::fromLatin1(c.digitado) : QStringLiteral("10"))
            << c.digitado << ": a refused code leaves the field as it was";
        qryParametroPlaca.cancel();
    }
    digitar(qryParametroPlaca, QStringLiteral("CODIGO_OBJETO_CUSTO"), &ParametrosEPTA::objetoCustoValidate, QString());
    EXPECT_TRUE(valor(qryParametroPlaca, "CODIGO_OBJETO_CUSTO").isNull());
    EXPECT_TRUE(valor(qryParametroPlaca, "DESC_OBJETO_CUSTO").isNull());
    qryParametroPlaca.cancel();

    // The lookup's answer passes through the same result as typing: code 21 and its description
    // are both in the row afterwards.
    respostas.enqueue(21.0);
    logica->objetoCustoButtonClick();
    EXPECT_EQ(pesquisas.at(0).sql, sql::pesquisaObjetoCusto());
    EXPECT_EQ(texto(qryParametroPlaca, "CODIGO_OBJETO_CUSTO"), "21");
    EXPECT_EQ(texto(qryParametroPlaca, "DESC_OBJETO_CUSTO"), "LAVOURA - MILHO");
}

// --- storing and deleting plates -----------------------------------------------------------------------

TEST_F(ParametrosFixture, APlateIsCheckedBeforeItIsStoredInOrder)
{
    criar();
    logica->btnIncluirPlacaClick();
    // The id is given to the row when it is inserted. It is kept here to find the same number
    // again in the stored row at the end.
    const qint64 id = valor(qryParametroPlaca, "ID_PARAMETRO_PLACA_EPTA").toLongLong();
    EXPECT_GT(id, 7) << "from the plate sequence, after the demo's seven";
    // The tank's capacity is optional, and never negative: it is checked last.
    qryParametroPlaca.fieldByName(QStringLiteral("CAPACIDADE_TANQUE_LITROS")).setAsString(QStringLiteral("-1"));
    // A step holds the message expected from the next post and the action that repairs just that
    // one gap. Each repair therefore lets the following post get as far as the next check, which
    // proves their order.
    struct Passo {
        const char* falta;
        QString erro;
        std::function<void()> completar;
    };
    const Passo passos[] = {
        {"plate",
         QStringLiteral("Operação não permitida! É obrigatório informar a Placa do Veículo. Por favor verifique."),
         [&] {
             digitar(qryParametroPlaca, QStringLiteral("PLACA"), &ParametrosEPTA::placaValidate,
                     QStringLiteral("MNO 3P45"));
         }},
        {"material", QStringLiteral("Operação não permitida! É obrigatório informar o Material. Por favor verifique."),
         [&] {
             digitar(qryParametroPlaca, QStringLiteral("CODIGO_MATERIAL"), &ParametrosEPTA::materialValidate,
                     QStringLiteral("101"));
         }},
        {"account",
         QStringLiteral("Operação não permitida! É obrigatório informar a Conta Contábil. Por favor verifique."),
         [&] {
             // Account 3101 is chosen because it demands a cost object. With 3102, which demands
             // none, the next step would have nothing to refuse.
             digitar(qryParametroPlaca, QStringLiteral("CONTA_CONTABIL"), &ParametrosEPTA::contaContabilValidate,
                     QStringLiteral("3101"));
             // The plate typed in the first step may have filled in its vehicle's cost object. It
             // is emptied so that the next check really finds it missing.
             digitar(qryParametroPlaca, QStringLiteral("CODIGO_OBJETO_CUSTO"), &ParametrosEPTA::objetoCustoValidate,
                     QString());
         }},
        {"cost object the account demands",
         QStringLiteral(
             "Operação não permitida! A Conta Contábil informada exige um Objeto de Custo. Por favor verifique."),
         [&] {
             digitar(qryParametroPlaca, QStringLiteral("CODIGO_OBJETO_CUSTO"), &ParametrosEPTA::objetoCustoValidate,
                     QStringLiteral("12"));
         }},
        {"tank capacity not negative",
         QStringLiteral("Operação não permitida! A capacidade do tanque não pode ser negativa; deixe-a vazia para não "
                        "verificar a capacidade. Por favor verifique."),
         [&] { qryParametroPlaca.fieldByName(QStringLiteral("CAPACIDADE_TANQUE_LITROS")).clear(); }},
    };
    for (const Passo& p : passos) {
        dialogs.clear();
        // The checks are tied to the post of the dataset itself, so they apply whichever button or
        // action stores the plate.
        EXPECT_THROW(qryParametroPlaca.post(), vorta::ui::Abort) << p.falta;
        EXPECT_EQ(dialogs.textsOf(ScriptedDialogService::Call::Error), QStringList{p.erro}) << p.falta;
        EXPECT_EQ(qryParametroPlaca.state(), DataSetState::Insert) << p.falta << ": the row stays in editing";
        // The repair comes after the expectations, as the refused row must be examined unchanged.
        p.completar();
    }
    dialogs.clear();
    qryParametroPlaca.post();
    // With the last gap closed the post runs without a message and leaves nothing waiting to be
    // applied.
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_FALSE(qryParametroPlaca.updatesPending());
    // The text reads id, material 101, account key 1011 for the typed number 3101, cost object 12,
    // and vehicle 5, which was found through the plate and never typed.
    EXPECT_EQ(
        placaGravada(QStringLiteral("MNO 3P45"),
                     QStringLiteral("ID_PARAMETRO_PLACA_EPTA || '|' || CODIGO_MATERIAL || '|' || "
                                    "CODIGO_CONTA_CONTABIL || '|' || CODIGO_OBJETO_CUSTO || '|' || CODIGO_EQUIPAMENTO"))
            .toString(),
        QStringLiteral("%1|101|1011|12|5").arg(id));

    // The stored plate is what the line validation finds for a file plate without its blank.
    Query vista;
    vista.setSql(sql::placaMaterial());
    // The plate is stored as "MNO 3P45" but asked for as "MNO3P45", so the statement has to
    // compare the two without regard to the blank.
    vista.paramByName(QStringLiteral("PLACA")).setAsString(QStringLiteral("MNO3P45"));
    // This is a material code as the mappings have it on their source side, not the 101 stored
    // with the plate. A row is found only if the statement goes through the mapping.
    vista.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsString(QStringLiteral("001"));
    vista.open();
    EXPECT_FALSE(vista.isEmpty());
}

// This is the counterpart of the check for a demanded cost object: the same empty field must pass
// when the account does not ask for it.
TEST_F(ParametrosFixture, AnAccountThatDemandsNoCostObjectIsStoredWithoutOne)
{
    criar();
    irParaPlaca(QStringLiteral("VWX 2Y34"));
    logica->btnAlterarPlacaClick();
    // The replacement has no vehicle, so typing it empties the charged cost object. That creates
    // the state this test needs.
    digitar(qryParametroPlaca, QStringLiteral("PLACA_PARA"), &ParametrosEPTA::placaParaValidate,
            QStringLiteral("ZZZ 0Z00"));
    // If the field were still filled, the post below would succeed for the wrong reason, so the
    // test stops here.
    ASSERT_TRUE(valor(qryParametroPlaca, "CODIGO_OBJETO_CUSTO").isNull());
    qryParametroPlaca.post();
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_EQ(placaGravada(QStringLiteral("VWX 2Y34"), QStringLiteral("PLACA_PARA")).toString(), "ZZZ 0Z00");
}

// Altering a plate opens two rows at once, the plate and the parameter row, and the one button
// stores both or refuses both.
TEST_F(ParametrosFixture, EditingAPlateSwitchesTheParameterAreaAndGravarStoresBoth)
{
    // The parameter row is removed before criar(), so the plate button must also cope with a
    // missing one and begin an insert for it.
    host->execNative(QStringLiteral("DELETE FROM \"VORTA_FRO.PARAMETRO_EPTA\""));
    criar();
    irParaPlaca(QStringLiteral("GHI 7J89"));
    logica->btnAlterarPlacaClick();
    EXPECT_EQ(qryParametroPlaca.state(), DataSetState::Edit);
    EXPECT_TRUE(logica->estado().edicao);
    EXPECT_EQ(logica->estado().legendaGravar, "&Gravar");
    EXPECT_EQ(qryParametros.state(), DataSetState::Insert) << "no parameter row: a first one";
    EXPECT_FALSE(valor(qryParametros, "ID_PARAMETRO_EPTA").isNull());

    // The plate's checks refuse "&Gravar" too, and both rows stay in editing.
    dialogs.clear();
    // The demo stores this plate with an account that demands a cost object but without one, so it
    // cannot be saved until the object is filled in, even though nothing was changed.
    EXPECT_THROW(logica->btnGravarConfiguracaoClick(), vorta::ui::Abort);
    EXPECT_EQ(
        dialogs.textsOf(ScriptedDialogService::Call::Error),
        QStringList{QStringLiteral(
            "Operação não permitida! A Conta Contábil informada exige um Objeto de Custo. Por favor verifique.")});
    // The parameter row is still in Insert after the plate's refusal, so it was not stored ahead
    // of the plate.
    EXPECT_EQ(qryParametros.state(), DataSetState::Insert);
    EXPECT_EQ(qryParametroPlaca.state(), DataSetState::Edit);

    digitar(qryParametroPlaca, QStringLiteral("CODIGO_OBJETO_CUSTO"), &ParametrosEPTA::objetoCustoValidate,
            QStringLiteral("11"));
    qryParametros.fieldByName(QStringLiteral("CODIGO_TIPO_MOVIMENTACAO_REQ")).setAsString(QStringLiteral("6"));
    // One press now posts both rows. The table reads below confirm each with a value set just
    // before: cost object 11 for the plate and movement type 6 for the parameters.
    logica->btnGravarConfiguracaoClick();
    EXPECT_EQ(qryParametroPlaca.state(), DataSetState::Browse);
    EXPECT_EQ(qryParametros.state(), DataSetState::Browse);
    EXPECT_FALSE(logica->estado().edicao);
    EXPECT_EQ(placaGravada(QStringLiteral("GHI 7J89"), QStringLiteral("CODIGO_OBJETO_CUSTO")).toInt(), 11);
    EXPECT_EQ(scalar(QStringLiteral("SELECT CODIGO_TIPO_MOVIMENTACAO_REQ FROM \"VORTA_FRO.PARAMETRO_EPTA\"")).toInt(),
              6);

    // Inserting a plate does the same with the row now there: edited, not another one.
    logica->btnIncluirPlacaClick();
    EXPECT_EQ(qryParametros.state(), DataSetState::Edit);
    // The plate row just inserted is incomplete and would be refused by its checks, so it is
    // dropped instead of posted.
    qryParametroPlaca.cancel();
}

TEST_F(ParametrosFixture, DeletingAPlateAsksAndIsAppliedAtOnce)
{
    criar();
    irParaPlaca(QStringLiteral("DEF 4G56"));
    // The reply is set before the click because the handler asks its question while it runs.
    dialogs.answer(vorta::ui::mrNo);
    logica->btnExcluirPlacaClick();
    EXPECT_EQ(dialogs.textsOf(ScriptedDialogService::Call::Confirm),
              QStringList{QStringLiteral("Confirma exclusão da placa?")});
    // The id is never empty in a stored plate, so a null result means that the row is gone. The
    // same test is used after the confirmed deletion with the opposite expectation.
    EXPECT_FALSE(placaGravada(QStringLiteral("DEF 4G56"), QStringLiteral("ID_PARAMETRO_PLACA_EPTA")).isNull());

    dialogs.answer(vorta::ui::mrYes);
    logica->btnExcluirPlacaClick();
    EXPECT_TRUE(placaGravada(QStringLiteral("DEF 4G56"), QStringLiteral("ID_PARAMETRO_PLACA_EPTA")).isNull());
    EXPECT_FALSE(qryParametroPlaca.updatesPending());
    // The demo's seven plates less the deleted one leave six in the dataset, so the grid agrees
    // with the table.
    EXPECT_EQ(qryParametroPlaca.recordCount(), 6);

    // A pending edit is checked and stored before the delete; a refusal keeps the plate.
    irParaPlaca(QStringLiteral("ABC 1D23"));
    logica->btnAlterarPlacaClick();
    // With the cost object emptied the pending edit no longer meets the plate checks. The deletion
    // is confirmed all the same, so the Abort below can come from nothing but the check.
    digitar(qryParametroPlaca, QStringLiteral("CODIGO_OBJETO_CUSTO"), &ParametrosEPTA::objetoCustoValidate, QString());
    dialogs.answer(vorta::ui::mrYes);
    EXPECT_THROW(logica->btnExcluirPlacaClick(), vorta::ui::Abort);
    EXPECT_FALSE(placaGravada(QStringLiteral("ABC 1D23"), QStringLiteral("ID_PARAMETRO_PLACA_EPTA")).isNull());
    // The plate is still in editing after the refusal. The edit is dropped so that the dataset can
    // be reloaded below from a clean state.
    qryParametroPlaca.cancel();

    // Without plates the alter and delete buttons do nothing.
    host->execNative(QStringLiteral("DELETE FROM \"VORTA_FRO.PARAMETRO_PLACA_EPTA\""));
    // The rows were deleted in the table without the dataset knowing, so it has to be opened again
    // before the flag for existing plates can change.
    logica->abrir();
    EXPECT_FALSE(logica->estado().placas);
    dialogs.clear();
    logica->btnExcluirPlacaClick();
    logica->btnAlterarPlacaClick();
    // Not even the confirmation question appears, since the delete button stops before asking when
    // there is no plate.
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_EQ(qryParametroPlaca.state(), DataSetState::Browse);
    // The flag follows the dataset and not the table: the unsaved row turns it on, and cancelling
    // that row turns it off again.
    logica->btnIncluirPlacaClick();
    EXPECT_TRUE(logica->estado().placas) << "a row being inserted counts";
    qryParametroPlaca.cancel();
    EXPECT_FALSE(logica->estado().placas);
}
