// The shared database routines and the data module, on the demo database.

#include "framefixture.h"

#include "frame/routines.h"
#include "platform/db/query.h"
#include "platform/db/updatesql.h"

#include <QFile>

using namespace vorta;
using namespace vorta::frame;

using Routines = FrameFixture;

// The routines are run against a demo database created anew for each test. They take no connection
// argument and reach the session through the data module, so a test first calls bind() or sets the
// parameters from which the module can open its own session. The expected names, codes and logos
// are rows of that demo data, except where a test inserts its own. The statement builder,
// SubstituiTexto and IIf need no database and are tested without the fixture.
TEST_F(Routines, CompanyUserClockAndSequences)
{
    // No query may run for the "all companies" codes: nothing is bound yet, so a query would fail.
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    // A negative code counts as all companies, just as 0 does.
    EXPECT_EQ(NomeEmpresa(-3), QStringLiteral("<Todas>"));
    bind();
    host->execNative(QStringLiteral(
        "INSERT INTO \"VORTA_FIS.EMPRESA\" (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (77, 'posto são joão ltda')"));
    EXPECT_EQ(NomeEmpresa(77), QStringLiteral("POSTO SãO JOãO LTDA"));   // only a to z change
    EXPECT_EQ(NomeEmpresa(1), QStringLiteral("TRANSPORTADORA VORTA LTDA"));
    // An unknown company gives an empty name, not an error and not "<Todas>".
    EXPECT_EQ(NomeEmpresa(999), QString());
    EXPECT_EQ(UsuarioAtual(), QStringLiteral("VORTA"));
    dm->SetEmpresa(2);
    EXPECT_EQ(EmpresaAtual(), QVariant(2));
    // The two clocks are read one after the other, so a difference of up to 2 seconds is accepted.
    EXPECT_LE(std::abs(DataHoraServidor().secsTo(QDateTime::currentDateTime())), 2);

    // The blanks around the name are trimmed: the next call, without them, draws from the same
    // sequence and gets first + 1.
    const double first = ProximaSequencia(QStringLiteral("  VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA "));
    EXPECT_EQ(ProximaSequencia(QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA")), first + 1);
    try {
        ProximaSequencia(QStringLiteral("  VORTA_FRO.SQ_NADA "));
        FAIL() << "an unknown sequence must fail";
    } catch (const SequenceError& e) {
        // The message carries the trimmed name.
        EXPECT_STREQ(e.what(), "Sequence VORTA_FRO.SQ_NADA não existe!");
    }
    // Any other failure passes its own message on: a database that takes no writes says so.
    host->execScriptNative(testdb::readOnlyScript(true));
    // Only a sequence that does not exist may become a SequenceError; reporting this failure as
    // one would send the user looking for a missing sequence.
    try {
        ProximaSequencia(QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA"));
        ADD_FAILURE() << "a read-only database must fail";
    } catch (const SequenceError& e) {
        ADD_FAILURE() << "a sequence that exists was called missing: " << e.what();
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QLatin1String("ORA-16000"))) << e.what();
    }
    host->execScriptNative(testdb::readOnlyScript(false));
    // The refused call used up no number: after first + 1 comes first + 2.
    EXPECT_EQ(ProximaSequencia(QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA")), first + 2);
}

TEST(BuscaCampoStatement, OneLineOrTwo)
{
    // The key never enters the text; it stays the placeholder :1, to be bound when the query runs.
    EXPECT_EQ(BuscaCampoSql(QStringLiteral("VORTA_RH.V_FUNCIONARIO_ATIVO"), QStringLiteral("CODIGO_FUNCIONARIO"),
                            QStringLiteral("CODIGO_FUNCIONARIO"), {}),
              QStringList{QStringLiteral(
                  "SELECT CODIGO_FUNCIONARIO FROM VORTA_RH.V_FUNCIONARIO_ATIVO WHERE CODIGO_FUNCIONARIO = :1")});
    // The extra condition goes on a second line in parentheses, so an OR inside it could not undo
    // the test on the key.
    EXPECT_EQ(BuscaCampoSql(QStringLiteral("VORTA_MAT.MATERIAL"), QStringLiteral("NOME"),
                            QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("SITUACAO = 'D'")),
              (QStringList{QStringLiteral("SELECT NOME FROM VORTA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :1"),
                           QStringLiteral("AND (SITUACAO = 'D')")}));
}

TEST_F(Routines, BuscaCampoBindsTheKeyAndGivesNullWhenNothingIsFound)
{
    bind();
    struct Case {
        const char* name;
        const char* table;
        const char* column;
        const char* key;
        const char* condition;
        QVariant value;
        QVariant expected;
    };
    // An invalid QVariant as the expected value means that nothing is found. Material 104 appears
    // twice to show that it exists and that only the condition SITUACAO = 'D' hides it. Keys come
    // as double, integer and text; the one with quotes is compared whole, as a value, and matches
    // no material.
    const Case cases[] = {
        {"active material", "VORTA_MAT.MATERIAL", "NOME", "CODIGO_MATERIAL", "SITUACAO = 'D'", QVariant(101.0),
         QStringLiteral("ÓLEO DIESEL S10")},
        {"condition excludes", "VORTA_MAT.MATERIAL", "NOME", "CODIGO_MATERIAL", "SITUACAO = 'D'", QVariant(104),
         QVariant()},
        {"no condition", "VORTA_MAT.MATERIAL", "NOME", "CODIGO_MATERIAL", "", QVariant(104),
         QStringLiteral("ETANOL HIDRATADO")},
        {"active attendant", "VORTA_RH.V_FUNCIONARIO_ATIVO", "CODIGO_FUNCIONARIO", "CODIGO_FUNCIONARIO", "",
         QVariant(501.0), QVariant(501.0)},
        {"dismissed attendant", "VORTA_RH.V_FUNCIONARIO_ATIVO", "CODIGO_FUNCIONARIO", "CODIGO_FUNCIONARIO", "",
         QVariant(503.0), QVariant()},
        {"a quote in the key cannot change the statement", "VORTA_MAT.MATERIAL", "NOME", "CODIGO_MATERIAL", "",
         QStringLiteral("1' OR '1'='1"), QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant got = BuscaCampo(QString::fromLatin1(c.table), QString::fromLatin1(c.column),
                                        QString::fromLatin1(c.key), QString::fromLatin1(c.condition), c.value);
        // Validity is compared first because an invalid QVariant also reads as an empty text. The
        // values are then compared as text, so a difference in numeric type does not matter.
        EXPECT_EQ(got.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(got.toString(), c.expected.toString());
        }
    }
}

TEST_F(Routines, LogoOfTheCurrentCompanyOrNone)
{
    bind();
    dm->SetEmpresa(1);
    auto logo = LogotipoEmpresa();
    // Stops the test here, since the next line dereferences the pointer.
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(logo->isNull());
    dm->SetEmpresa(2);
    EXPECT_EQ(LogotipoEmpresa(), nullptr);   // company 2 has none
    // Closing alone would not do: the next query could open a session again from the parameters,
    // so they are emptied too.
    dm->Database1->close();
    dm->Database1->setParams({});
    EXPECT_EQ(LogotipoEmpresa(), nullptr);   // a failure gives none, never an error
}

TEST_F(Routines, RegistroAlteradoByState)
{
    bind();
    db::Query q;
    db::UpdateSql upd;
    q.setSqlText(
        QStringLiteral("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO FROM VORTA_FIS.EMPRESA ORDER BY CODIGO_EMPRESA"));
    q.setCachedUpdates(true);
    q.setUpdateObject(&upd);
    EXPECT_FALSE(RegistroAlterado(nullptr));
    EXPECT_FALSE(RegistroAlterado(&q));   // closed
    q.open();
    EXPECT_FALSE(RegistroAlterado(&q));   // browsing
    q.edit();
    EXPECT_FALSE(RegistroAlterado(&q));   // editing, nothing changed
    // The query is ordered by code, so the current row is company 1 and this is the name it
    // already has. The comparison is by value, not by whether the field was assigned.
    q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).setAsString(QStringLiteral("TRANSPORTADORA VORTA LTDA"));
    EXPECT_FALSE(RegistroAlterado(&q));   // the same value typed again
    q.fieldByName(QStringLiteral("RAZAO_SOCIAL")).setAsString(QStringLiteral("OUTRA"));
    EXPECT_TRUE(RegistroAlterado(&q));
    // Drops the pending edit, so that the new record below is judged by itself.
    q.cancel();
    q.append();
    EXPECT_FALSE(RegistroAlterado(&q));   // a new record with every field null
    // One field that is not null is enough to make a new record count as changed.
    q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(9);
    EXPECT_TRUE(RegistroAlterado(&q));
    q.cancel();
    // Back to an existing row after the cancelled insert.
    q.first();
    q.edit();
    q.fieldByName(QStringLiteral("LOGOTIPO")).setValue(QByteArray("png"));
    // Posting leaves the edit state. Plain browsing gave false above, so the true below comes from
    // the blob alone.
    q.post();
    EXPECT_TRUE(RegistroAlterado(&q));   // a modified blob counts in any state
}

TEST(RoutinesWithoutDatabase, SubstituiTextoAndIIf)
{
    struct Case {
        const char* text;
        const char* old;
        const char* with;
        const char* expected;
    };
    // Matches are taken from the left without overlap: in "aaa" the first two letters become "b"
    // and the last stays, giving "ba", where a search from the right would give "ab". Each match
    // is replaced, case counts and an empty search text changes nothing. Inserted text is not
    // searched again, or "ab" to "abab" would never end.
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"abc", "", "x", "abc"},
        {"a.txt.txt", ".txt", "", "a"},
        {"ABC 1D23", " ", "", "ABC1D23"},
        {"ABC", "b", "x", "ABC"},
        {"ab", "ab", "abab", "abab"},
        {"", "x", "y", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubstituiTexto(QString::fromUtf8(c.text), QString::fromUtf8(c.old), QString::fromUtf8(c.with)),
                  QString::fromUtf8(c.expected))
            << c.text;
    EXPECT_EQ(IIf(true, QStringLiteral("DESC"), QStringLiteral("ASC")), QVariant(QStringLiteral("DESC")));
    // The condition may be a number; 0 counts as false and picks the second value.
    EXPECT_EQ(IIf(0, 1, 2), QVariant(2));
}

TEST_F(Routines, OwnSessionRunsItsAfterConnectSteps)
{
    // Without a host handle the first query opens a session of its own from the stored parameters.
    dm->Database1->setParams({QStringLiteral("SERVER NAME=") + databasePath, QStringLiteral("DEFAULT COMPANY=2")});
    // This query opens the session, and the company comes from DEFAULT COMPANY without a call to
    // SetEmpresa.
    EXPECT_EQ(EmpresaAtual(), QVariant(2));
    // The parameters are applied on connecting, so the open session is closed to make the next
    // query start a new one.
    dm->Database1->close();
    dm->Database1->setParams({QStringLiteral("SERVER NAME=") + databasePath, QStringLiteral("DEFAULT COMPANY=x")});
    EXPECT_EQ(EmpresaAtual(), QVariant(1));   // not a number: company 1
    // These are the module's defaults, not the list set above: DEFAULT COMPANY is 1 here, not x.
    const QStringList stored = TDataModule_Library::storedParams();
    EXPECT_TRUE(stored.contains(QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT")));
    EXPECT_TRUE(stored.contains(QStringLiteral("DEFAULT COMPANY=1")));
}

TEST_F(Routines, TranslationFileBesideTheProgram)
{
    EXPECT_FALSE(dm->cxLocalizer.active());   // no file: the controls keep their texts
    // The module looks in the folder given to its constructor, which is the test's temporary one.
    QFile f(dir.filePath(TDataModule_Library::translationFileName()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[English]\nsNoData=No data\n[Portugues]\nsNoData=Sem dados\n");
    // Closing flushes the text to disk before another module reads it.
    f.close();
    dm.reset();   // one data module at a time
    // The first module was built before the file existed, so a new one is needed to pick it up.
    TDataModule_Library other(nullptr, dir.path());
    EXPECT_TRUE(other.cxLocalizer.active());
    // Sections count from 0 in file order: English is 0, Portugues is 1.
    EXPECT_EQ(other.cxLocalizer.languageIndex(), 1);
    // The "?" is the fallback for a missing key, so getting "Sem dados" proves that the text came
    // from the file.
    EXPECT_EQ(other.cxLocalizer.text(QStringLiteral("sNoData"), QStringLiteral("?")), QStringLiteral("Sem dados"));
}
