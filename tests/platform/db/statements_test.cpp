// Every statement the library sends, word for word (blank padding included), run through a dataset
// on a database with the demo data, with the result the library relies on.

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/sqlerror.h"
#include "server/engine/server.h"
#include "testdatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorta;
using db::Query;

namespace {

// One named parameter of a case. The name goes without the colon of the SQL text, so the
// placeholder :1 is bound as "1" and :empresa as "empresa".
struct Bind {
    const char* name;
    QVariant value;
    // Applied by run() after the value. A number bound as Float is written as a double (900.0),
    // while a code such as "101" stays a String.
    db::ParamType type = db::ParamType::Unknown;
};

// One row of the table that run() works through. It is filled by position, so a new field in the
// middle would shift the values of every row below it. A negative rows marks a statement that
// returns no result set and is executed; zero or more marks a query that is opened.
struct Case {
    const char* name;
    QStringList sql;
    // May be empty, for statements without placeholders.
    std::vector<Bind> params;
    /// SELECT: number of rows and the first column of the first row as text (empty to skip the value).
    int rows;
    // Left null, as {} or QString(), where the value changes from run to run, such as a sequence
    // number or the server clock, or where no row is expected.
    QString first;
    /// A native query checked after a statement that returns no rows, and its expected value.
    QString check;
    // Compared as text, so a count is written as "0" and not as a number.
    QString checkValue;
};

// Fills a line with blanks on the right up to the given width: "begin" becomes 5 characters and 75
// blanks. A line already longer than the width is kept whole, not cut. The text is decoded from
// UTF-8 first, so an accented letter counts as one character and not as its two bytes.
QString pad(const char* line, int width = 80)
{
    return QString::fromUtf8(line).leftJustified(width);
}

}   // namespace

// Gives each test a fresh database with one connection to it. Statements under test go through
// Query, the preparation and the checks go through the native calls of conn, and both have to see
// the same session.
class LibraryStatements : public ::testing::Test {
protected:
    // The steps build on each other: the directory, the scratch database in it, its content, the
    // connection and last the Database bound to that connection.
    void SetUp() override
    {
        db::RegionalSettings::instance().useBrazilian();
        // A failure here leaves SetUp at once and the test body does not run. TearDown still does,
        // and then resets pointers that are all null.
        ASSERT_TRUE(dir.isValid());
        scratch = std::make_unique<testdb::ScratchDatabase>(dir.path(), QStringLiteral("demo.vdb"));
        // The name is taken from the scratch database and not put together from the directory and
        // "demo.vdb"; creating and opening must both use this same name.
        path = scratch->name();
        server::install();
        server::createDatabase(path, true, dir.path());
        conn = db::Connection::open({path});
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        // Binding to the handle of conn, instead of opening a second connection, puts the datasets
        // in the same session. The session rows below are in a temporary table, which another
        // session would not see, so the "session rows" case would find nothing.
        database->bindHandle(conn->handle());
        // The host's session rows, and a header with two lines for the integration statements.
        conn->execNative(QStringLiteral("INSERT INTO temp.\"VORTA.VORTA_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES "
                                        "('*BDE*LANGUAGE', '2', 2), ('*BDE*SERVER NAME', 'x', 1), ('OUTRO', 'y', 0)"));
        // Import 900 is shaped for several cases: its state 'P' makes the server refuse to process
        // it, its null extension tests joining text with a null, and the half in 46000.5 is noon,
        // on the first of the two days that the "filter on a date" case spans.
        conn->execNative(
            QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, CODIGO_EMPRESA, "
                           "USUARIO_IMPORTACAO, DATA_IMPORTACAO, NOME_ARQUIVO, EXTENSAO_ARQUIVO, SITUACAO) "
                           "VALUES (900, 1, 'VORTA', ?1, 'ABAST0101', NULL, 'P')"),
            {46000.5});
        // One line without a message and one with: "lines with messages" must find exactly one of
        // the two, and "remove the lines of an import" must delete both.
        conn->execNative(
            QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
                           "ID_IMPORTACAO_DADOS_EPTA, MENSAGEM_ERRO) VALUES (9001, 900, NULL), (9002, 900, '- erro')"));
    }

    // Runs one case through a new Query: text, parameters, then open or execute, then the optional
    // check. Differences are reported without stopping, so one bad statement does not hide the
    // results of those after it.
    void run(const Case& c)
    {
        SCOPED_TRACE(c.name);
        Query q;
        q.setSql(c.sql);
        for (const Bind& b : c.params) {
            db::Param& p = q.paramByName(QString::fromUtf8(b.name));
            // The value goes in before the type, so the type named by the case is the last one
            // set.
            p.setValue(b.value);
            p.setDataType(b.type);
        }
        try {
            // Zero rows is still a query: the lookup of an inactive material has to open and come
            // back empty, not be executed as a command.
            if (c.rows >= 0) {
                q.open();
                EXPECT_EQ(q.recordCount(), c.rows);
                // Only a null text skips the comparison; an empty but non-null one would be
                // compared. A result without rows has no first field to read, and a wrong count
                // has already been reported above.
                if (!c.first.isNull() && !q.isEmpty()) {
                    EXPECT_EQ(q.field(0).asString(), c.first);
                }
            } else {
                q.execSql();
            }
            // Reads back through conn what the statement left behind, in the same session and so
            // also from its temporary tables.
            if (!c.check.isEmpty()) {
                EXPECT_EQ(conn->queryValueNative(c.check).toString(), c.checkValue);
            }
        } catch (const db::SqlError& e) {
            // An SQL error becomes a failure of this case, with the server's message, and the loop
            // in the test goes on. Exceptions of other types are not caught here.
            ADD_FAILURE() << e.message().toStdString();
        }
    }

    // Declared first and therefore destroyed last, after the members that work with files inside
    // it.
    QTemporaryDir dir;
    std::unique_ptr<testdb::ScratchDatabase> scratch;
    QString path;
    std::shared_ptr<db::Connection> conn;
    std::unique_ptr<db::Database> database;

    // Takes things down in the reverse order of SetUp: the Database bound to the handle goes
    // before the connection, and the connection before the scratch database it is open on.
    void TearDown() override
    {
        database.reset();
        conn.reset();
        scratch.reset();
    }
};

// The cases share one database and one session and run in the order of the table, so some depend
// on earlier ones. "set company" sets 2, which "current company" must read back in a separate
// Query; the session rows are read before they are deleted, and the lines of import 900 are
// searched before they are removed. Put a new case where the state it needs still holds.
TEST_F(LibraryStatements, RunAsWritten)
{
    // Counts the lines left of import 900: two after SetUp, zero once the last case has removed
    // them.
    const QString item = QStringLiteral(
        "SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = 900");
    // Some expected values are worked out from the data. Ordered by n_value, SERVER NAME (1) comes
    // before LANGUAGE (2); with both deleted, one row is left and the check gives "1:OUTRO". The
    // stored file text is two lines of 7 characters, each with a carriage return and a line feed,
    // so length 18 shows that no line ending was changed. "ABAST0101." ends in a dot because a
    // null extension joins as empty text instead of making the whole result null.
    const Case cases[] = {
        {"session rows",
         {QStringLiteral("select * from vorta.vorta_session where name like '*BDE*%' order by n_value")},
         {},
         2,
         QStringLiteral("*BDE*SERVER NAME"),
         {},
         {}},
        {"session rows deleted",
         {QStringLiteral("delete vorta.vorta_session where name like '*BDE*%'")},
         {},
         -1,
         {},
         QStringLiteral("SELECT count(*) || ':' || max(NAME) FROM temp.\"VORTA.VORTA_SESSION\""),
         QStringLiteral("1:OUTRO")},
        {"set company",
         {QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;")},
         {{"empresa", 2.0, db::ParamType::Float}},
         -1,
         {},
         {},
         {}},
        {"current company",
         {QStringLiteral("select VORTA.PKG_VORTA.Get_Empresa EMPRESA from dual")},
         {},
         1,
         QStringLiteral("2"),
         {},
         {}},
        {"nls", {QStringLiteral("BEGIN VORTA.SET_NLS_PARAMETERS; END;")}, {}, -1, {}, {}, {}},
        {"company name",
         {QStringLiteral("select RAZAO_SOCIAL NOME from VORTA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")},
         {{"empresa", 1.0, db::ParamType::Float}},
         1,
         QStringLiteral("TRANSPORTADORA VORTA LTDA"),
         {},
         {}},
        {"logo of the current company",
         {QStringLiteral("SELECT LOGOTIPO FROM VORTA_FIS.EMPRESA"),
          QStringLiteral(" WHERE CODIGO_EMPRESA = VORTA.PKG_VORTA.GET_EMPRESA")},
         {},
         1,
         QString(),
         {},
         {}},
        {"user", {QStringLiteral("select user \"USER\" from dual")}, {}, 1, QStringLiteral("VORTA"), {}, {}},
        {"lookup with condition",
         {QStringLiteral("SELECT NOME FROM VORTA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :1"),
          QStringLiteral("AND (SITUACAO = 'D')")},
         {{"1", QStringLiteral("101"), db::ParamType::String}},
         1,
         QStringLiteral("ÓLEO DIESEL S10"),
         {},
         {}},
        {"lookup of an inactive material",
         {QStringLiteral("SELECT NOME FROM VORTA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :1"),
          QStringLiteral("AND (SITUACAO = 'D')")},
         {{"1", QStringLiteral("104"), db::ParamType::String}},
         0,
         {},
         {},
         {}},
        {"active attendant",
         {QStringLiteral("SELECT CODIGO_FUNCIONARIO FROM VORTA_RH.V_FUNCIONARIO_ATIVO WHERE CODIGO_FUNCIONARIO = :1")},
         {{"1", QStringLiteral("501"), db::ParamType::String}},
         1,
         QStringLiteral("501"),
         {},
         {}},
        {"dismissed attendant",
         {QStringLiteral("SELECT CODIGO_FUNCIONARIO FROM VORTA_RH.V_FUNCIONARIO_ATIVO WHERE CODIGO_FUNCIONARIO = :1")},
         {{"1", QStringLiteral("503"), db::ParamType::String}},
         0,
         {},
         {},
         {}},
        {"next header key",
         {QStringLiteral("SELECT VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA.NEXTVAL SEQUENCIAL FROM DUAL")},
         {},
         1,
         QString(),
         {},
         {}},
        {"server clock", {QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")}, {}, 1, QString(), {}, {}},
        {"rights",
         {QStringLiteral(
             "SELECT NVL(vorta.pkg_vorta.get_NO_INSERT,0) NO_INSERT, NVL(vorta.pkg_vorta.get_NO_UPDATE,0) NO_UPDATE, NVL(vorta.pkg_vorta.get_NO_DELETE,0) NO_DELETE from DUAL")},
         {},
         1,
         QStringLiteral("0"),
         {},
         {}},
        {"error wording of an unknown text",
         {QStringLiteral("select vorta.pkg_erro.mensagem_erro(:1) mensagem from dual")},
         {{"1", QStringLiteral("algo estranho"), db::ParamType::String}},
         1,
         QStringLiteral("algo estranho"),
         {},
         {}},
        {"record inconsistencies",
         {QStringLiteral("BEGIN") + QStringLiteral("  VORTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
          + QStringLiteral("END;")},
         {},
         -1,
         {},
         {},
         {}},
        {"clear inconsistencies",
         {QStringLiteral("BEGIN") + QStringLiteral("  VORTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
          + QStringLiteral("  DELETE VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;")},
         {},
         -1,
         {},
         QStringLiteral("SELECT count(*) FROM \"VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO\""),
         QStringLiteral("0")},
        {"store the file text",
         {pad("   UPDATE VORTA_FRO.IMPORTACAO_DADOS_EPTA"), pad("   SET ARQUIVO_IMPORTADO  = :ARQUIVO"),
          pad(" WHERE ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA")},
         {{"ARQUIVO", QStringLiteral("linha 1\r\nlinha 2\r\n"), db::ParamType::Memo},
          {"ID_IMPORTACAO_DADOS_EPTA", 900.0, db::ParamType::Float}},
         -1,
         {},
         QStringLiteral(
             "SELECT length(ARQUIVO_IMPORTADO) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = 900"),
         QStringLiteral("18")},
        {"read the stored file",
         {QStringLiteral("SELECT IDE.NOME_ARQUIVO || '.' || IDE.EXTENSAO_ARQUIVO NOME_ARQUIVO, "),
          QStringLiteral("       IDE.ARQUIVO_IMPORTADO "),
          QStringLiteral("  FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA IDE "),
          QStringLiteral(" WHERE IDE.ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA")},
         {{"ID_IMPORTACAO_DADOS_EPTA", 900.0, db::ParamType::Float}},
         1,
         QStringLiteral("ABAST0101."),
         {},
         {}},
        {"plate and product in the view",
         {pad("SELECT T.*"), pad("  FROM VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA T"),
          pad(" WHERE T.PLACA_SEM_ESPACO      = :PLACA"), pad("  AND  T.CODIGO_MATERIAL_DE    = :CODIGO_MATERIAL")},
         {{"PLACA", QStringLiteral("ABC1D23"), db::ParamType::String},
          {"CODIGO_MATERIAL", QStringLiteral("001"), db::ParamType::String}},
         1,
         QString(),
         {},
         {}},
        {"lines with messages",
         {QStringLiteral("select  1 POSSUI_ERROS"), QStringLiteral("  from VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM"),
          QStringLiteral(" where ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA"),
          QStringLiteral("   and MENSAGEM_ERRO is not null")},
         {{"ID_IMPORTACAO_DADOS_EPTA", 900.0, db::ParamType::Float}},
         1,
         QStringLiteral("1"),
         {},
         {}},
        {"empty criteria",
         {QStringLiteral(
              "select rpad(' ', 2) CONECTOR, rpad(' ', 30) CAMPO, rpad(' ', 15) OPERADOR, rpad(' ', 40) VALOR1, rpad(' ', 40) VALOR2"),
          QStringLiteral("from dual where 1 = 0")},
         {},
         0,
         {},
         {},
         {}},
        {"lookup window with a search and a title sort",
         {QStringLiteral("SELECT * FROM ("),
          QStringLiteral(
              "select M.CODIGO_MATERIAL \"Código\", M.NOME \"Descrição\"\nfrom VORTA_MAT.MATERIAL M where M.SITUACAO = 'D' order by M.NOME asc"),
          QStringLiteral(")"), QStringLiteral("/* Clausula WHERE */"),
          QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%ÓLEO%'"), QStringLiteral("/* Clausula ORDER BY */"),
          QStringLiteral("ORDER BY \"Código\"")},
         {},
         3,
         QStringLiteral("101"),
         {},
         {}},
        {"filter on a date",
         {QStringLiteral("SELECT ID_IMPORTACAO_DADOS_EPTA, DATA_IMPORTACAO FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA"),
          QStringLiteral("/* Clausula WHERE */"), QStringLiteral("WHERE "),
          QStringLiteral(
              "  \"DATA_IMPORTACAO\" BETWEEN TO_DATE('09/12/2025','DD-MM-YYYY') AND TO_DATE('10/12/2025','DD-MM-YYYY')")},
         {},
         1,
         QStringLiteral("900"),
         {},
         {}},
        {"account lookup",
         {QStringLiteral(
             "SELECT CONTA \"Conta\", CLASSIFICACAO \"Classificação\", DESCRICAO \"Descrição\" FROM VORTA_FIS.CONTA_CONTABIL "
             "WHERE (CODIGO_EMPRESA = 1 OR CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM VORTA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = 1)) "
             "AND ATIVA = 1 AND VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CODIGO_CONTA_CONTABIL) = 0 ORDER BY CLASSIFICACAO")},
         {},
         2,
         QStringLiteral("3101"),
         {},
         {}},
        {"remove the lines of an import",
         {pad("  begin"), pad("    delete VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM IDEI"),
          pad("     where ID_IMPORTACAO_DADOS_EPTA =  :ID_IMPORTACAO_DADOS_EPTA ; "), pad("  end ;")},
         {{"ID_IMPORTACAO_DADOS_EPTA", 900.0, db::ParamType::Float}},
         -1,
         {},
         item,
         QStringLiteral("0")},
    };
    for (const Case& c : cases)
        run(c);
}

// Uses the refusal of import 900, which SetUp stores with state 'P', to show that a padded block
// gets as far as the procedure it calls.
TEST_F(LibraryStatements, ProcessingBlocksReachTheServer)
{
    // The processing block as the library writes it; the server refuses an import that is not 'I'.
    Query q;
    // The commit stands after the call, so an error raised by the procedure leaves the block
    // before the commit is reached.
    q.setSql({pad("begin"),
              pad("  VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.PROCESSAR_IMPORTACAO(:ID_IMPORTACAO_DADOS_EPTA);"),
              pad("  commit ;"), pad("end ;")});
    q.paramByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).setAsFloat(900);
    try {
        q.execSql();
        // Reached only if the block succeeds; it ends the test here, and the undo block below is
        // not tried.
        FAIL() << "a pending import must be refused";
    } catch (const db::SqlError& e) {
        // Codes 20000 to 20999 are the range Oracle reserves for errors raised by application
        // code. A syntax error or an unknown procedure has a code outside it, so the bounds tell a
        // refusal by the procedure from a block that never ran.
        EXPECT_GE(e.oraCode(), 20000) << e.message().toStdString();
        EXPECT_LE(e.oraCode(), 20999);
    }
    // Undoing the same import must fail too. Here any SqlError will do; the code is not looked at.
    Query u;
    u.setSql({pad("begin"),
              pad("  VORTA_FRO.PKG_IMPORTACAO_DADOS_EPTA.DESFAZER_IMPORTACAO(:ID_IMPORTACAO_DADOS_EPTA);"),
              pad("  commit ;"), pad("end ;")});
    u.paramByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).setAsFloat(900);
    EXPECT_THROW(u.execSql(), db::SqlError);
    // Neither block got to its own commit, yet the failures must not leave a transaction open on
    // the shared connection, where later statements would become part of it.
    EXPECT_FALSE(conn->inTransaction());
}
