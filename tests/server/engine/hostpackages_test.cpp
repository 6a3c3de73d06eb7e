// The host's database objects as the library calls them: session state, the rights functions, the
// account tree and the wording of error messages.

#include "servertestdb.h"
#include "testdatabase.h"

#include "server/engine/server.h"

#include <gtest/gtest.h>

using namespace servertest;
using vorta::db::Connection;

namespace {

// Oracle text, sent as it stands through both sessions and also handed to translate(), so one
// spelling is checked on both routes.
const QString kGetEmpresa = QStringLiteral("select VORTA.PKG_VORTA.Get_Empresa EMPRESA from dual");

TEST(HostPackages, CompanyAndRightsBelongToTheSession)
{
    TestDatabase db(false);
    Connection& a = db.conn();
    // A second session on the same database: what a sets must not show up here, nor the other way
    // round.
    auto b = db.open();

    // The company goes in as the double 2.0 and is compared with the integer 2. QVariant compares
    // numbers by value, so the check does not fix the numeric type that comes back.
    a.execute(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("empresa"), 2.0}});
    EXPECT_EQ(scalar(a, kGetEmpresa), QVariant(2));
    // Session b has set no company, so the function must give NULL, read as an invalid QVariant,
    // and neither a's 2 nor a 0.
    EXPECT_FALSE(scalar(*b, kGetEmpresa).isValid());
    if (testdb::onPostgres()) {
        // On a server the package keeps the state in the server's session: a view or another program
        // calling the function there reads the same company, and the library's statements call it there.
        EXPECT_EQ(a.queryValueNative(QStringLiteral("SELECT vorta.pkg_vorta__get_empresa()")).toInt(), 2);
        EXPECT_FALSE(b->queryValueNative(QStringLiteral("SELECT vorta.pkg_vorta__get_empresa()")).isValid());
        // The package call must come out as a call of the server's own function, with a double
        // underscore between the package and the function name.
        EXPECT_TRUE(a.translate(kGetEmpresa).contains(QLatin1String("vorta.pkg_vorta__get_empresa()")))
            << a.translate(kGetEmpresa).toStdString();
    }

    // The two sessions get values that differ in each of the three places, 1, 0, NULL against 0,
    // 1, 1, so a value that leaks across shows. The three values of a also differ among
    // themselves, so a swapped place shows too.
    vorta::server::setRights(a, 1, 0, QVariant());
    b->execute(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_DIREITOS(0, 1, 1); END;"));
    const QString rights = QStringLiteral("select vorta.pkg_vorta.get_NO_INSERT I, vorta.pkg_vorta.get_NO_UPDATE U, "
                                          "vorta.pkg_vorta.get_NO_DELETE D from dual");
    // EXPECT_TRUE and not ASSERT_TRUE, since gtest's fatal checks return without a value and
    // cannot stand in a lambda that returns one.
    const auto read = [&](Connection& c) {
        auto st = c.prepare(rights);
        st->execute();
        EXPECT_TRUE(st->next());
        return QVariantList{st->value(0), st->value(1), st->value(2)};
    };
    // The inner parentheses keep the commas of the braced list from being read as further macro
    // arguments. The third value must stay NULL and not turn into 0.
    EXPECT_EQ(read(a), (QVariantList{1, 0, QVariant()}));
    EXPECT_EQ(read(*b), (QVariantList{0, 1, 1}));
}

// Counts the same rows from three sessions: 1 in the one that inserted, 0 in one opened before the
// insert and 0 in one opened after it.
TEST(HostPackages, SessionTableRowsAreSeenOnlyByTheirSession)
{
    TestDatabase db(false);
    Connection& host = db.conn();
    auto other = db.open();
    host.execute(QStringLiteral("insert into vorta.vorta_session (name, c_value, n_value) values (:1, :2, :3)"),
                 {{QStringLiteral("1"), QStringLiteral("*BDE*USER NAME")},
                  {QStringLiteral("2"), QStringLiteral("VORTA")},
                  {QStringLiteral("3"), 1}});
    // The asterisks are plain characters in LIKE; only the % at the end is a wildcard.
    const QString count = QStringLiteral("select count(*) from vorta.vorta_session where name like '*BDE*%'");
    EXPECT_EQ(scalar(host, count).toInt(), 1);
    EXPECT_EQ(scalar(*other, count).toInt(), 0);
    // A fresh session starts with an empty table.
    EXPECT_EQ(scalar(*db.open(), count).toInt(), 0);
}

TEST(HostPackages, PossuiFilhosTellsSyntheticAccountsApart)
{
    TestDatabase db;
    Connection& c = db.conn();
    const QString sql = QStringLiteral("select VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(:1) from dual");
    // 1000 and 1010 have accounts below them, 1011 and 1013 have none. An unknown account and NULL
    // give 0 as well, so a 0 alone does not prove that the account exists.
    const std::pair<QVariant, int> cases[] = {{1000, 1}, {1010, 1}, {1011, 0}, {1013, 0}, {99999, 0}, {QVariant(), 0}};
    for (const auto& [account, expected] : cases)
        EXPECT_EQ(scalar(c, sql, {account}).toInt(), expected) << account.toString().toStdString();

    // The account lookup of the plate parameters: active analytic accounts of the current company or
    // of the company it is a branch of.
    c.execute(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(3); END;"));
    // Get_Empresa is read while the statement runs, so the company has to be set first. Without
    // one it is NULL, neither comparison matches and the list would be empty.
    auto st = c.prepare(QStringLiteral(
        "SELECT CONTA FROM VORTA_FIS.CONTA_CONTABIL "
        " WHERE (CODIGO_EMPRESA = VORTA.PKG_VORTA.Get_Empresa OR CODIGO_EMPRESA IN "
        "        (SELECT CODIGO_EMPRESA FROM VORTA_FIS.FILIAL WHERE CODIGO_EMPRESA_FILIAL = VORTA.PKG_VORTA.Get_Empresa))"
        "   AND ATIVA = 1 AND VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CODIGO_CONTA_CONTABIL) = 0 "
        " ORDER BY CLASSIFICACAO"));
    st->execute();
    QVariantList accounts;
    while (st->next())
        accounts << st->value(0);
    // Compares the whole list in the order of CLASSIFICACAO, so an inactive or synthetic account
    // slipping in fails as well as a missing one.
    EXPECT_EQ(accounts, (QVariantList{3101, 3102}));
}

// A message to word: either a raw text or the error of a statement that fails on the demo database.
struct WordingCase {
    // Also the suffix of the test's name, which gtest wants unique and made of letters and digits,
    // without blanks.
    const char* name;
    const char* raw;   ///< the raw message, or null to take the failure of `failing`
    // Run only when raw is null; the cases below set one of the two and leave the other null.
    const char* failing;
    const char* expectedPart;   ///< part of the wording; for unknown messages the whole, unchanged
    bool unchanged = false;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WordingCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const WordingCase& w, std::ostream* os)
{
    *os << w.name;
}

// gtest builds a new fixture object for each case, so the statement that one case runs works on a
// TestDatabase object of its own.
class WordingTest : public ::testing::TestWithParam<WordingCase> {
protected:
    TestDatabase db;
};

TEST_P(WordingTest, MensagemErroWordsTheMessageForTheUser)
{
    const WordingCase& w = GetParam();
    Connection& c = db.conn();
    QString raw = QString::fromUtf8(w.raw ? w.raw : "");
    // Taking the message from a real failure ties the wording to what the engine reports and not
    // to a copy typed here. The statement may be an INSERT or a block: scalar() serves only to run
    // it into its error.
    if (!w.raw) {
        raw = errorOf([&] { scalar(c, QString::fromUtf8(w.failing)); });
        // Stopping here keeps an empty message from being worded and then reported as a failure of
        // the wording.
        ASSERT_FALSE(raw.isEmpty()) << "the statement should fail: " << w.failing;
    }
    // Goes through SQL with the message bound as a parameter, so its quotes and line breaks need
    // no escaping.
    const QString worded =
        scalar(c, QStringLiteral("select vorta.pkg_erro.mensagem_erro(:1) mensagem from dual"), {raw}).toString();
    // Compared with raw itself; expectedPart is empty in these cases and is not looked at. The
    // ORA- check below is skipped too, since an unknown Oracle error keeps its code.
    if (w.unchanged) {
        EXPECT_EQ(worded, raw);
    } else {
        EXPECT_TRUE(worded.contains(QString::fromUtf8(w.expectedPart)))
            << "raw: " << raw.toStdString() << "\nworded: " << worded.toStdString();
        EXPECT_FALSE(worded.contains(QLatin1String("ORA-"))) << worded.toStdString();
    }
}

// ORA-03113 with the plain English text gets the general wording, while the same code followed by
// a Portuguese text keeps that text. DriverPrefix has its code on the second line, behind a line
// from the driver, and must still be recognised.
INSTANTIATE_TEST_SUITE_P(
    Server, WordingTest,
    ::testing::Values(
        WordingCase{"DuplicateKey", nullptr, "INSERT INTO VORTA_MAT.MATERIAL (CODIGO_MATERIAL, NOME) VALUES (101, 'X')",
                    "registro duplicado"},
        WordingCase{"DuplicatePlate", nullptr,
                    "INSERT INTO VORTA_FRO.PARAMETRO_PLACA_EPTA (ID_PARAMETRO_PLACA_EPTA, PLACA, CODIGO_MATERIAL, "
                    "CODIGO_CONTA_CONTABIL) VALUES (900, 'ABC1D23', 101, 1011)",
                    "registro duplicado"},
        WordingCase{
            "MissingParent", nullptr,
            "UPDATE VORTA_FRO.MATERIAL_DE_PARA_EPTA SET CODIGO_MATERIAL_PARA = 999 WHERE ID_MATERIAL_DE_PARA_EPTA = 1",
            "cadastro que não existe"},
        WordingCase{"ChildRowsExist", nullptr, "DELETE VORTA_MAT.MATERIAL WHERE CODIGO_MATERIAL = 101",
                    "Existem outros registros que dependem deste"},
        WordingCase{
            "ValueTooLarge", nullptr,
            "INSERT INTO VORTA_FRO.IMPORTACAO_DADOS_EPTA (ID_IMPORTACAO_DADOS_EPTA, CODIGO_EMPRESA, DATA_IMPORTACAO, "
            "SITUACAO) VALUES (1, 1, SYSDATE, 'PP')",
            "campo SITUACAO"},
        WordingCase{"ValueTooLargeOldCode", "ORA-01401: inserted value too large for column", nullptr,
                    "maior que o tamanho permitido"},
        WordingCase{"NotANumber", nullptr, "SELECT TO_NUMBER('12a') FROM DUAL", "não é um número válido"},
        WordingCase{"NotADate", nullptr, "SELECT TO_DATE('31/02/2025', 'DD/MM/YYYY') FROM DUAL",
                    "não é uma data válida"},
        WordingCase{"NotADateLiteral", "ORA-01861: literal does not match format string", nullptr,
                    "não é uma data válida"},
        WordingCase{"NotAMonth", "ORA-01843: not a valid month", nullptr, "não é uma data válida"},
        WordingCase{"NonNumericInDate", "ORA-01858: a non-numeric character was found where a numeric was expected",
                    nullptr, "não é uma data válida"},
        WordingCase{"LostConnection", "ORA-03113: end-of-file on communication channel", nullptr,
                    "foi perdida ou o servidor não está disponível"},
        WordingCase{"NotConnected", "ORA-03114: not connected to ORACLE", nullptr, "conexão"},
        WordingCase{
            "LostWithTheUnitUndone",
            "ORA-03113: A conexão com o servidor foi perdida; nada foi gravado. Tente novamente. (postgresql://a,b/v: "
            "terminating connection due to administrator command)",
            nullptr, "A conexão com o servidor foi perdida; nada foi gravado. Tente novamente."},
        WordingCase{"PastTheTimeLimit",
                    "ORA-01013: O servidor não respondeu em 1.5 s; a operação foi cancelada e nada foi gravado.",
                    nullptr, "O servidor não respondeu em 1.5 s; a operação foi cancelada e nada foi gravado."},
        WordingCase{"NoListener", "ORA-12541: TNS:no listener", nullptr, "conexão"},
        WordingCase{"DriverPrefix", "General SQL error.\nORA-01722: invalid number", nullptr, "não é um número válido"},
        WordingCase{"ApplicationErrorWithCallStack",
                    "ORA-20002: A importação EPTA 7 está na situação P (Pendente).\nORA-06512: at line 2", nullptr,
                    "A importação EPTA 7 está na situação P (Pendente)."},
        WordingCase{"ApplicationErrorOfTheServer", nullptr,
                    "BEGIN VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.PROCESSAR_IMPORTACAO(424242); END;",
                    "Importação EPTA 424242 não encontrada."},
        WordingCase{"UnknownOracleError", "ORA-00600: internal error code, arguments: [kdsgrp1]", nullptr, "", true},
        WordingCase{"NotFromTheDatabase", "Sequence VORTA_FRO.SQ_X não existe!", nullptr, "", true}),
    [](const ::testing::TestParamInfo<WordingCase>& caso) { return std::string(caso.param.name); });

// Calls the function directly, with no database, and compares the complete text where the cases
// above look for a part of it.
TEST(HostPackages, WordingOfAnApplicationErrorIsItsTextAlone)
{
    EXPECT_EQ(vorta::server::wordErrorMessage(QStringLiteral("ORA-20010: Saldo insuficiente.")),
              QStringLiteral("Saldo insuficiente."));
    // The column is the last of the three quoted names, PLACA, and the numbers are carried over:
    // actual 9, maximum 8. Schema and table stay out of the wording.
    EXPECT_EQ(
        vorta::server::wordErrorMessage(
            QStringLiteral("ORA-12899: value too large for column \"VORTA_FRO\".\"X\".\"PLACA\" "
                           "(actual: 9, maximum: 8)")),
        QStringLiteral("Operação não permitida! O valor informado para o campo PLACA tem 9 caracteres, mais que o "
                       "máximo permitido de 8. Por favor verifique."));
}

}   // namespace
