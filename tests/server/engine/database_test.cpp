// Creating a database file: its objects, the indexes the screens rely on, the demo data, and the
// refusal of files that are not ours.

#include "servertestdb.h"
#include "testdatabase.h"

#include "platform/db/sqlerror.h"
#include "server/engine/server.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace servertest;
using vorta::db::Connection;

namespace {

// The tests build a database, bring it into a given state and check what the server library then
// does with it. Three parameterised suites run one body over a table of cases: a statement with
// the index its plan must name, a foreign file, and a foreign server database. The upgrade tests
// work backwards first, stripping a current schema by hand and lowering format_version before they
// call upgradeDatabase and open a new session. SQL takes two routes: Oracle's dialect through
// execute() and scalar(), and the engine's own through the Native calls, where schema and table
// form one quoted name. Failures are read as text through errorOf, which gives an empty text when
// nothing is thrown.
TEST(Database, HoldsEveryTableViewAndSequenceOfTheIntegration)
{
    // No demo data here: the sequences below must not have been drawn from yet.
    TestDatabase db(false);
    Connection& c = db.conn();
    for (const char* relation : {"VORTA_FRO.IMPORTACAO_DADOS_EPTA",
                                 "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM",
                                 "VORTA_FRO.PARAMETRO_EPTA",
                                 "VORTA_FRO.MATERIAL_DE_PARA_EPTA",
                                 "VORTA_FRO.PARAMETRO_PLACA_EPTA",
                                 "VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA",
                                 "VORTA_FIS.EMPRESA",
                                 "VORTA_FIS.FILIAL",
                                 "VORTA_FIS.CONTA_CONTABIL",
                                 "VORTA_MAT.TIPO_MOVIMENTACAO",
                                 "VORTA_MAT.MATERIAL",
                                 "VORTA_FRO.EQUIPAMENTO",
                                 "VORTA_GER.OBJETO_CUSTO",
                                 "VORTA_RH.FUNCIONARIO",
                                 "VORTA_RH.V_FUNCIONARIO_ATIVO",
                                 "VORTA_VEN.ENTIDADE",
                                 "VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO",
                                 "VORTA.VORTA_SESSION",
                                 "VORTA_MAT.REQUISICAO",
                                 "VORTA_MAT.ITEM_REQUISICAO",
                                 "VORTA_MAT.ESTOQUE_MATERIAL",
                                 "VORTA_MAT.MOVIMENTO_ESTOQUE",
                                 "VORTA_FIS.LANCAMENTO_CONTABIL"})
        EXPECT_TRUE(c.hasRelation(QString::fromLatin1(relation))) << relation;
    // NEXTVAL uses a number up, so the expected 1 holds only for the first draw from each sequence
    // in this database.
    for (const char* sequence : {"VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA", "VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA_ITEM",
                                 "VORTA_FRO.SQ_PARAMETRO_EPTA", "VORTA_FRO.SQ_PARAMETRO_PLACA_EPTA"})
        EXPECT_EQ(
            scalar(c, QStringLiteral("SELECT %1.NEXTVAL SEQUENCIAL FROM DUAL").arg(QLatin1String(sequence))).toInt(), 1)
            << sequence;
    // Creating the schema twice is refused.
    EXPECT_TRUE(errorOf([&] { vorta::server::createSchema(c); }).startsWith(QLatin1String("ORA-00955")));
}

// The session's own tables are created by their first write, not when the session opens: a session
// that may not create tables (read-only, a hot standby, a login without the right) reads them empty
// and clears them without a write.
TEST(Database, SessionTablesAreCreatedByTheirFirstWriteSoThatAReadOnlySessionWorks)
{
    TestDatabase db(false);
    // Temporary tables belong to one session, so the test takes a session of its own, apart from
    // the connection TestDatabase already holds.
    auto session = db.open();
    Connection& c = *session;
    // Counts what the session has created by asking the engine's catalogue. On PostgreSQL
    // pg_my_temp_schema() is 0 until the session has a temporary schema, which matches no relation
    // and so counts 0.
    const QString temporaries = testdb::onPostgres()
        ? QStringLiteral("SELECT count(*) FROM pg_class WHERE relnamespace = pg_my_temp_schema()")
        : QStringLiteral("SELECT count(*) FROM sqlite_temp_schema WHERE type = 'table'");
    // The asterisks are literal characters in LIKE; only the percent sign is a wildcard. The row
    // of the insert below matches this pattern.
    const QString count = QStringLiteral("select count(*) from vorta.vorta_session where name like '*BDE*%'");
    const QString insert = QStringLiteral(
        "insert into vorta.vorta_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '2', 1)");
    // Runs native SQL against the catalogue, so counting neither reads nor writes the session
    // tables themselves.
    const auto created = [&] { return c.queryValueNative(temporaries).toInt(); };
    EXPECT_EQ(created(), 0) << "created when the session opened";

    // Read-only: what the host boundary and the error window read and clear works and creates nothing;
    // a write is refused as any write of a read-only session.
    c.execScriptNative(testdb::readOnlyScript(true));
    // The table does not exist in this session yet; the read must give 0 rows, not an error about
    // a missing table.
    EXPECT_EQ(scalar(c, count).toInt(), 0);
    EXPECT_EQ(scalar(c,
                     QStringLiteral(
                         "select count(*) from vorta_fis.inconsistencia_contabilizacao i where i.codigo_empresa = 1"))
                  .toInt(),
              0);
    // Clearing a table that was not created yet has nothing to do and must succeed even where
    // writes are refused. As std::string, the error would be printed readably if there were one.
    EXPECT_EQ(errorOf([&] {
                  c.execute(QStringLiteral("delete vorta.vorta_session where name like '*BDE*%'"));
              }).toStdString(),
              "");
    // The streamed message is evaluated only when the check fails, so in a passing run the insert
    // is tried once.
    EXPECT_TRUE(errorOf([&] { c.execute(insert); }).startsWith(QLatin1String("ORA-16000")))
        << errorOf([&] { c.execute(insert); }).toStdString();
    // The refused insert must not leave a table behind, neither in the engine's catalogue nor in
    // the connection's own record of what it created.
    EXPECT_EQ(created(), 0);
    EXPECT_FALSE(c.sessionTableCreated(QStringLiteral("VORTA.VORTA_SESSION")));

    // Writable again: a table created in a transaction that is rolled back is gone with it, and the
    // next write creates it again; the reads compiled before see its rows.
    c.execScriptNative(testdb::readOnlyScript(false));
    // Table creation is transactional on both engines, so the rollback below removes the table
    // together with its row.
    c.begin();
    c.execute(insert);
    EXPECT_TRUE(c.sessionTableCreated(QStringLiteral("VORTA.VORTA_SESSION")));
    c.rollback();
    // The connection's record has to follow the rollback. If it still counted the table as
    // created, the next insert would have no cause to create it again.
    EXPECT_FALSE(c.sessionTableCreated(QStringLiteral("VORTA.VORTA_SESSION")));
    // The same text is read with no table, and again below once the table is back, so a statement
    // prepared for the absent table must not go on answering 0.
    EXPECT_EQ(scalar(c, count).toInt(), 0);
    c.execute(insert);
    EXPECT_EQ(scalar(c, count).toInt(), 1);
    // The second creation replaces the one rolled back: there is one table, not two.
    EXPECT_EQ(created(), 1);
    c.execute(QStringLiteral("delete vorta.vorta_session where name like '*BDE*%'"));
    EXPECT_EQ(scalar(c, count).toInt(), 0);
}

// Statements of the screens and the index that must serve each, so that they stay fast at a million
// item rows.
struct IndexCase {
    const char* name;
    // Written in Oracle's dialect with named parameters; the test translates it before asking for
    // a plan.
    const char* sql;
    // An index name in upper case. The prefix "COVERING INDEX " demands in addition that the index
    // alone answers the query, without reading the table.
    const char* index;
};

// googletest finds this overload by the argument's type and prints the case's name; otherwise it
// would show the bytes of the struct.
void PrintTo(const IndexCase& i, std::ostream* os)
{
    *os << i.name;
}

// googletest builds a new fixture for each case, so each statement is planned in a fresh database
// and planner settings do not pass from one case to the next.
class IndexTest : public ::testing::TestWithParam<IndexCase> {
protected:
    TestDatabase db{false};
};

TEST_P(IndexTest, QueryIsServedByItsIndex)
{
    Connection& c = db.conn();
    // EXPLAIN is the engine's own command and needs the engine's own SQL; translation also turns
    // the named parameters into numbered ones such as ?1.
    const QString native = c.translate(QString::fromUtf8(GetParam().sql));
    QStringList plan;
    QString expected = QString::fromLatin1(GetParam().index);
    if (testdb::onPostgres()) {
        // The tables are nearly empty: a sequential scan would win on cost alone, so the planner is told
        // to take one only when no index serves. Every parameter gets a value (1 in its own type), as a
        // null would fold the condition away.
        static const QRegularExpression parameter(QStringLiteral("\\?(\\d+)"));
        // The highest number is wanted, not the number of occurrences: in a statement using ?1, ?2
        // and ?1 again the result is 2, and two values are bound.
        int parameters = 0;
        for (auto m = parameter.globalMatch(native); m.hasNext();)
            parameters = std::max(parameters, m.next().captured(1).toInt());
        // Acts on this session only, and is reset as soon as the plan has been read.
        c.execNative(QStringLiteral("SET enable_seqscan = off"));
        // The plan comes as one line of text per row, in the first column.
        // QVariantList(parameters, 1) is a list of that many ones.
        for (const QVariantList& row : c.queryNative(QStringLiteral("EXPLAIN ") + native, QVariantList(parameters, 1)))
            plan << row.value(0).toString();
        c.execNative(QStringLiteral("RESET enable_seqscan"));
        // SQLite's covering index is PostgreSQL's index-only scan; either names the index.
        static const QRegularExpression scan(
            QStringLiteral("(Index Scan using|Index Only Scan using|Bitmap Index Scan on) \"?([A-Za-z0-9_]+)"));
        QStringList used;
        // Brings PostgreSQL's wording to the form of the case table. For a case that asks for a
        // covering index, "Index Only Scan using ix_a" becomes "COVERING INDEX IX_A", while a
        // plain "Index Scan using ix_a" becomes "IX_A" and does not satisfy it. For the other
        // cases either scan gives the bare name, so an index-only scan is accepted too.
        for (auto m = scan.globalMatch(plan.join(QLatin1Char('\n'))); m.hasNext();) {
            const auto match = m.next();
            used << (expected.startsWith(QLatin1String("COVERING INDEX"))
                             && match.captured(1).startsWith(QLatin1String("Index Only"))
                         ? QStringLiteral("COVERING INDEX ")
                         : QString())
                    + match.captured(2).toUpper();
        }
        // Compares whole names, so an index whose name merely begins like the expected one does
        // not count. A plan may use further indexes besides.
        EXPECT_TRUE(used.contains(expected)) << native.toStdString() << "\n"
                                             << plan.join(QLatin1Char('\n')).toStdString();
        return;
    }
    // EXPLAIN QUERY PLAN does not run the statement, so the parameters can stay unbound. The
    // fourth column holds the readable step, such as "SEARCH ... USING INDEX ...", in which the
    // expected text is looked for.
    for (const QVariantList& row : c.queryNative(QStringLiteral("EXPLAIN QUERY PLAN ") + native))
        plan << row.value(3).toString();
    EXPECT_TRUE(plan.join(QLatin1Char('\n')).contains(expected)) << native.toStdString() << "\n"
                                                                 << plan.join(QLatin1Char('\n')).toStdString();
}

// VehicleByPlate and DriverName compare an expression, REPLACE(...) or LPAD(...), not a bare
// column. Only an index on the same expression can serve them, so statement, translation and index
// must change together. The cases on the view expect indexes of the tables beneath it, since a
// plain view has none. The case name becomes part of the test name, so it may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Server, IndexTest,
    ::testing::Values(
        IndexCase{"ImportList",
                  "SELECT IDE.ID_IMPORTACAO_DADOS_EPTA, IDE.SITUACAO"
                  "  FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA IDE"
                  " WHERE IDE.CODIGO_EMPRESA = :CODIGO_EMPRESA"
                  "   AND IDE.DATA_IMPORTACAO BETWEEN :DATA_INICIAL AND :DATA_FINAL + 0.99999",
                  "IX_IMPORTACAO_EMPRESA_DATA"},
        IndexCase{"ImportListCounts",
                  "SELECT COUNT(*) FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM IDEI"
                  " WHERE IDEI.ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA AND IDEI.NUMERO_REQUISICAO <> 0",
                  "COVERING INDEX IX_IMPORTACAO_ITEM_IMPORTACAO"},
        IndexCase{
            "LinesOfAnImport",
            "SELECT IDEI.* FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM IDEI WHERE IDEI.ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA",
            "IX_IMPORTACAO_ITEM_IMPORTACAO"},
        IndexCase{"LinesWithErrors",
                  "select  1 POSSUI_ERROS from VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM "
                  "where ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA and MENSAGEM_ERRO is not null",
                  "IX_IMPORTACAO_ITEM_COM_ERRO"},
        IndexCase{
            "PlateAndProductOfALine",
            "SELECT T.*\n  FROM VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA T\n WHERE T.PLACA_SEM_ESPACO      = :PLACA\n"
            "  AND  T.CODIGO_MATERIAL_DE    = :CODIGO_MATERIAL",
            "UK_PARAMETRO_PLACA_PLACA"},
        IndexCase{"ProductNameOfALine",
                  "SELECT MAX(T.DESCRICAO_MATERIAL_DE) FROM VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA T "
                  "WHERE T.CODIGO_MATERIAL_DE = :CODIGO",
                  "UK_MATERIAL_DE_PARA_DE"},
        IndexCase{
            "VehicleByPlate",
            "SELECT EP.CODIGO_EQUIPAMENTO, EP.CODIGO_OBJETO_CUSTO, OC.DESCRICAO DESCRICAO_OBJETO_CUSTO"
            "  FROM VORTA_FRO.EQUIPAMENTO EP LEFT JOIN VORTA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = EP.CODIGO_OBJETO_CUSTO"
            " WHERE REPLACE(EP.NUMERO_PLACA, ' ', '') = REPLACE(:NUMERO_PLACA, ' ', '') AND EP.DATA_BAIXA IS NULL",
            "IX_EQUIPAMENTO_PLACA"},
        IndexCase{"DriverName",
                  "SELECT MAX(E.NOME) FROM VORTA_VEN.ENTIDADE E WHERE LPAD(E.CPF_CNPJ, 14, '0') = :CPF_CNPJ_MOTORISTA",
                  "IX_ENTIDADE_CPF_CNPJ_14"},
        IndexCase{"ChildAccounts", "SELECT COUNT(*) FROM VORTA_FIS.CONTA_CONTABIL WHERE CODIGO_CONTA_PAI = :1",
                  "IX_CONTA_CONTABIL_PAI"},
        IndexCase{"AccountByNumber",
                  "SELECT CODIGO_CONTA_CONTABIL FROM VORTA_FIS.CONTA_CONTABIL WHERE CONTA = :CONTA AND ATIVA = 1",
                  "IX_CONTA_CONTABIL_CONTA"},
        IndexCase{"HeadCompanyOfABranch",
                  "SELECT CODIGO_EMPRESA FROM VORTA_FIS.FILIAL WHERE CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA",
                  "IX_FILIAL_FILIAL"},
        IndexCase{"MaterialsOfTheMappings",
                  "SELECT M.CODIGO_MATERIAL FROM VORTA_MAT.MATERIAL M WHERE M.SITUACAO = 'D' AND EXISTS "
                  "(SELECT 1 FROM VORTA_FRO.MATERIAL_DE_PARA_EPTA D WHERE D.CODIGO_MATERIAL_PARA = M.CODIGO_MATERIAL)",
                  "IX_MATERIAL_DE_PARA_PARA"}),
    [](const ::testing::TestParamInfo<IndexCase>& caso) { return std::string(caso.param.name); });

// Files that are not databases of ours are refused with a clear error, and left as they were.
struct ForeignFileCase {
    const char* name;
    // Writes the foreign file at the given path; it runs inside the test, before anything is
    // opened.
    std::function<void(const QString& path)> make;
    // A part of the message that opening must give, read as UTF-8.
    const char* expected;
};

void PrintTo(const ForeignFileCase& f, std::ostream* os)
{
    *os << f.name;
}

// ASSERT_TRUE needs a function returning void and leaves only this function, so after a failure
// the calling test still goes on. The QFile destructor flushes and closes the file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Uses SQLite's C interface directly, so the file holds just what the script creates and nothing
// the server library might add. sqlite3_exec runs all the statements of one text, which the
// NewerLayout case needs.
void nativeScript(const QString& path, const char* sql)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

class ForeignFileTest : public ::testing::TestWithParam<ForeignFileCase> { };

TEST_P(ForeignFileTest, IsRefusedWithAClearError)
{
    // The folder and the file in it are removed when the test ends, whether it passes or fails.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foreign.db"));
    GetParam().make(path);
    vorta::db::ConnectOptions options;
    options.path = path;
    // If the file were opened after all, the error would be empty and the check for the expected
    // text would fail.
    const QString error = errorOf([&] { vorta::db::Connection::open(options); });
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().expected))) << error.toStdString();

    // Nor can a database be created over it.
    QFile before(path);
    // The content is read before the creation is tried and the file closed again, so the test
    // itself does not hold it open at that moment.
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    // One code for all the cases: creation refuses a file with content in it whatever that content
    // is, while opening tells the cases apart.
    EXPECT_TRUE(errorOf([&] { vorta::server::createDatabase(path, false); }).startsWith(QLatin1String("ORA-01119")));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Compared byte for byte, so even a changed header or an appended page would show.
    EXPECT_EQ(after.readAll(), bytes);
}

// The text file is 28 bytes repeated 50 times, 1400 in all, so it is longer than SQLite's 100-byte
// header and is refused for its content, not for being short. NewerLayout carries the right
// product name, so only its format_version of 99 can be the reason for the refusal.
INSTANTIATE_TEST_SUITE_P(
    Server, ForeignFileTest,
    ::testing::Values(ForeignFileCase{"TextFile",
                                      [](const QString& p) {
                                          writeFile(p,
                                                    QByteArrayLiteral("0001ABC1D23 not a database\r\n").repeated(50));
                                      },
                                      "not a database of this server"},
                      ForeignFileCase{"AnotherProgramsDatabase",
                                      [](const QString& p) {
                                          nativeScript(p, "CREATE TABLE clientes (id INTEGER PRIMARY KEY, nome TEXT)");
                                      },
                                      "is not a VORTA database (it holds tables of another program)"},
                      ForeignFileCase{
                          "NewerLayout",
                          [](const QString& p) {
                              nativeScript(p,
                                           "CREATE TABLE vorta_server_info (key TEXT PRIMARY KEY, value TEXT);"
                                           "INSERT INTO vorta_server_info VALUES ('product', 'VORTA embedded server');"
                                           "INSERT INTO vorta_server_info VALUES ('format_version', '99');");
                          },
                          "layout version 99 is newer than this program reads"}),
    [](const ::testing::TestParamInfo<ForeignFileCase>& caso) { return std::string(caso.param.name); });

// The same refusals on a database server: a database holding another program's tables, one of a newer
// layout, one that already holds the schema. Opening is refused, creation too, and nothing changes.
struct ForeignDatabaseCase {
    const char* name;
    const char* script;   ///< what the database holds (nothing: the schema, made by createDatabase)
    // With a script, the text expected from opening. Without one opening succeeds, and the text is
    // looked for in the error of createDatabase instead.
    const char* expected;
    const char* creation;   ///< the error code of createDatabase over it
};

// Serves the same end as the overloads above: a failed case is reported by its name.
void PrintTo(const ForeignDatabaseCase& f, std::ostream* os)
{
    *os << f.name;
}

class ForeignDatabaseTest : public ::testing::TestWithParam<ForeignDatabaseCase> { };

/// Every relation of the database with its rows, as one text; read with libpq alone, since the library
/// refuses a database that is not ours.
QString databaseContent(const QString& uri)
{
    // PQconnectdb returns an object even when the connection fails; it carries the error message
    // and must still be released with PQfinish, which the pointer does on every way out.
    const std::unique_ptr<PGconn, void (*)(PGconn*)> c(PQconnectdb(uri.toUtf8().constData()), PQfinish);
    EXPECT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
    // Gives the first column of each row, so the queries below pack what they need into one
    // column. The texts are copied before PQclear frees the result they point into.
    auto rows = [&c](const QString& sql) {
        QStringList out;
        PGresult* r = PQexec(c.get(), sql.toUtf8().constData());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c.get());
        for (int i = 0; i < PQntuples(r); ++i)
            out << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    };
    QStringList out;
    for (const QString& relation : rows(QStringLiteral(
             "SELECT format('%I.%I', n.nspname, c.relname) || CASE c.relkind WHEN 'S' THEN ' sequence' ELSE '' END "
             "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
             "WHERE c.relkind IN ('r', 'v', 'S') AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
             "AND n.nspname NOT LIKE 'pg\\_%' ORDER BY 1"))) {
        out << relation;
        // For a sequence its position is recorded, so that even a number drawn and never used
        // shows as a change; chopped(9) takes off the nine characters of " sequence". For a table
        // or view each row is cast to one text and sorted, since SQL promises no order by itself.
        out << (relation.endsWith(QLatin1String(" sequence"))
                    ? rows(QStringLiteral("SELECT last_value || ' ' || is_called FROM %1").arg(relation.chopped(9)))
                    : rows(QStringLiteral("SELECT t::text FROM %1 t ORDER BY 1").arg(relation)));
    }
    return out.join(QLatin1Char('\n'));
}

TEST_P(ForeignDatabaseTest, IsRefusedWithAClearError)
{
    if (!testdb::onPostgres())
        GTEST_SKIP() << "a database server's databases; the files are ForeignFileTest's";
    // Declared before the scratch database, and so destroyed after it.
    QTemporaryDir dir;
    testdb::ScratchDatabase database(dir.path());
    const ForeignDatabaseCase& k = GetParam();
    // An empty script is tested by its first character, the terminating zero. That case gets its
    // content from createDatabase instead.
    if (*k.script) {
        vorta::db::ConnectOptions options;
        options.path = database.name();
        // Lets an empty database be opened, which is then filled with the foreign tables. The
        // connection is a temporary, so the test does not keep it past this statement.
        options.create = true;
        Connection::open(options)->execScriptNative(QString::fromUtf8(k.script));
    } else {
        vorta::server::createDatabase(database.name(), false);
    }
    // New options, without create: this is an ordinary opening.
    vorta::db::ConnectOptions options;
    options.path = database.name();
    const QString error = errorOf([&] { Connection::open(options); });
    // Only the scripted databases are foreign. The one made by createDatabase must open without
    // error, and its refusal comes later, from the creation.
    if (*k.script) {
        EXPECT_TRUE(error.contains(QString::fromUtf8(k.expected))) << error.toStdString();
    } else {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // Taken after the attempt to open, so the comparison at the end is about the creation alone.
    const QString before = databaseContent(database.name());
    const QString creation = errorOf([&] { vorta::server::createDatabase(database.name(), true); });
    EXPECT_TRUE(creation.startsWith(QLatin1String(k.creation))) << creation.toStdString();
    // For a database that already holds the schema the code is not enough; the message must say so
    // as well.
    if (!*k.script) {
        EXPECT_TRUE(creation.contains(QString::fromUtf8(k.expected))) << creation.toStdString();
    }
    // A refusal must come before the first write or take back all it wrote: tables, rows and
    // sequence positions have to be as they were.
    EXPECT_EQ(databaseContent(database.name()), before);
}

// In both foreign cases creation gives the same code, ORA-01122, and the texts of the opening
// errors tell them apart. A database with the schema in place gets ORA-00955, the code
// createSchema gives when run twice. NewerLayout again has the right product name, so its version
// alone decides.
INSTANTIATE_TEST_SUITE_P(
    Server, ForeignDatabaseTest,
    ::testing::Values(
        ForeignDatabaseCase{"AnotherProgramsDatabase",
                            "CREATE TABLE public.clientes (id integer PRIMARY KEY, nome text); "
                            "INSERT INTO public.clientes VALUES (1, 'ANA')",
                            "is not a VORTA database (it holds tables of another program)", "ORA-01122"},
        ForeignDatabaseCase{
            "NewerLayout",
            "CREATE SCHEMA vorta_ora; CREATE TABLE vorta_ora.vorta_server_info (key text PRIMARY KEY, value text); "
            "INSERT INTO vorta_ora.vorta_server_info VALUES ('product', 'VORTA embedded server'), ('format_version', '99')",
            "layout version 99 is newer than this program reads", "ORA-01122"},
        ForeignDatabaseCase{"HoldsTheSchemaAlready", "", "already holds a VORTA schema", "ORA-00955"}),
    [](const ::testing::TestParamInfo<ForeignDatabaseCase>& caso) { return std::string(caso.param.name); });

// A database of an older layout: opening it says which versions and what to run; the upgrade brings it
// up to date once, and a database already up to date is left as it is.
TEST(Database, AnOlderLayoutSaysWhatToDoAndIsUpgradedOnce)
{
    // Starts from a current schema and takes away, piece by piece, what later layouts brought.
    TestDatabase db(false);
    Connection& c = db.conn();
    c.execNative(QStringLiteral("UPDATE vorta_server_info SET value = '1' WHERE key = 'format_version'"));
    // Version 3 had no warnings: neither their table (since version 12 a view and the table of their
    // figures) nor their limits in the parameters.
    c.execScriptNative(QStringLiteral("DROP VIEW \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\""));
    // The view had to go first: PostgreSQL refuses to drop a table that a view still reads.
    c.execScriptNative(QStringLiteral("DROP TABLE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR\""));
    for (const char* limit :
         {"LIMITE_HODOMETRO_KM", "LIMITE_HORIMETRO_HORAS", "TOLERANCIA_ENCERRANTE_LITROS", "INTERVALO_MINIMO_MINUTOS"})
        c.execScriptNative(
            QStringLiteral("ALTER TABLE \"VORTA_FRO.PARAMETRO_EPTA\" DROP COLUMN %1").arg(QLatin1String(limit)));
    // Inserted after the four columns were dropped, so the row has no limits of its own; the
    // values checked after the upgrade can only come from the defaults it applies.
    c.execNative(QStringLiteral(
        "INSERT INTO \"VORTA_FRO.PARAMETRO_EPTA\" (ID_PARAMETRO_EPTA, CAMINHO_ARQUIVO_EPTA) VALUES (1, '/epta')"));
    // Before version 5 there was no record of the files a folder import took.
    const QString importedFiles = QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.ARQUIVO_EPTA_IMPORTADO\"");
    c.execNative(QStringLiteral("DROP TABLE \"VORTA_FRO.ARQUIVO_EPTA_IMPORTADO\""));
    // Shows that the table is really gone; otherwise the count of 0 after the upgrade would prove
    // nothing.
    EXPECT_THROW(c.queryValueNative(importedFiles), vorta::db::SqlError);
    // Before version 11 an import kept no fingerprint of its file.
    const QString fingerprints = QStringLiteral(
        "SELECT count(SHA256_ARQUIVO) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\"");
    // (SQLite drops no column that has a check: there it is renamed away.)
    if (testdb::onPostgres()) {
        c.execScriptNative(
            QStringLiteral("ALTER TABLE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" DROP COLUMN SHA256_ARQUIVO"));
    } else {
        // An index left in place would follow the renamed column and keep its name, which the
        // upgraded layout needs for the index on the new column.
        c.execScriptNative(QStringLiteral("DROP INDEX \"IX_IMPORTACAO_EPTA_SHA256\""));
        c.execScriptNative(QStringLiteral(
            "ALTER TABLE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" RENAME COLUMN SHA256_ARQUIVO TO SHA256_ANTES"));
    }
    // The query names the column, so it fails as long as the column is absent, although the table
    // is there.
    EXPECT_THROW(c.queryValueNative(fingerprints), vorta::db::SqlError);
    // An underscore is a wildcard in LIKE, so those in the function names are escaped to match
    // literally.
    const QString getters = QStringLiteral(
        "SELECT count(*) FROM pg_proc WHERE proname LIKE 'pkg\\_vorta\\_\\_get\\_%' ESCAPE '\\'");
    if (testdb::onPostgres()) {
        // Version 1 on a server had no session getters there.
        for (const char* value : {"empresa", "no_insert", "no_update", "no_delete", "no_parametros"})
            c.execScriptNative(QStringLiteral("DROP FUNCTION vorta.pkg_vorta__get_%1()").arg(QLatin1String(value)));
        // An older build's built-ins: one of them missing; the upgrade brings this build's.
        c.execScriptNative(QStringLiteral("DROP FUNCTION vorta_ora.last_day(timestamp)"));
        // Zero after the five drops shows that the pattern finds just these functions, so the 5
        // expected later means that all of them are back.
        EXPECT_EQ(c.queryValueNative(getters).toInt(), 0);
    }
    // The connection c was open before the version was lowered and goes on working; the layout is
    // checked when a new session opens.
    const QString refused = errorOf([&] { db.open(); });
    EXPECT_TRUE(refused.startsWith(QLatin1String("ORA-01122")) && refused.contains(QStringLiteral("versão 1"))
                && refused.contains(QStringLiteral("versão %1").arg(vorta::server::kFormatVersion))
                && refused.contains(QLatin1String("--upgrade")))
        << refused.toStdString();

    // The return value is the version found, not the one reached: 1 here, and the current one when
    // called again at the end.
    EXPECT_EQ(vorta::server::upgradeDatabase(db.path()), 1);
    // Declared outside the lambda so that the session outlives errorOf and serves the checks that
    // follow.
    std::shared_ptr<Connection> session;
    EXPECT_EQ(errorOf([&] { session = db.open(); }), QString());
    // The pointer is dereferenced from here on, so a failed opening must end the test.
    ASSERT_TRUE(session);
    EXPECT_EQ(
        session->queryValueNative(QStringLiteral("SELECT value FROM vorta_server_info WHERE key = 'format_version'"))
            .toString(),
        QString::number(vorta::server::kFormatVersion));
    if (testdb::onPostgres()) {
        EXPECT_EQ(session->queryValueNative(getters).toInt(), 5);   // and GET_NO_PARAMETROS
        // Exactly one: the upgrade puts the dropped built-in back without leaving a second
        // overload of it.
        EXPECT_EQ(session->queryValueNative(QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname = 'last_day'"))
                      .toInt(),
                  1);
    }
    // The parameter row kept its values and took the limits' defaults; warnings can be stored.
    EXPECT_EQ(session->queryNative(
                  QStringLiteral("SELECT LIMITE_HODOMETRO_KM, LIMITE_HORIMETRO_HORAS, TOLERANCIA_ENCERRANTE_LITROS, "
                                 "INTERVALO_MINIMO_MINUTOS FROM \"VORTA_FRO.PARAMETRO_EPTA\"")),
              (std::vector<QVariantList>{{2000, 100, 1, 60}}));
    EXPECT_EQ(
        session->queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\""))
            .toInt(),
        0);
    EXPECT_EQ(session->queryValueNative(importedFiles).toInt(), 0);
    // This query threw before the upgrade. COUNT of a column skips nulls, and there is no import
    // yet in any case.
    EXPECT_EQ(session->queryValueNative(fingerprints).toInt(), 0);
    // The column takes a SHA-256 in hex and nothing longer, as in a new database.
    session->execNative(
        QStringLiteral("INSERT INTO \"VORTA_FIS.EMPRESA\" (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (901, 'X')"));
    // Inserts an import whose fingerprint is the letter a, a valid hex digit, repeated length
    // times. It belongs to company 901, inserted just before.
    const auto header = [&](int id, int length) {
        session->execNative(
            QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, "
                           "CODIGO_EMPRESA, DATA_IMPORTACAO, SITUACAO, SHA256_ARQUIVO) VALUES (?1, 901, ?2, 'P', ?3)"),
            {id, QDateTime::currentDateTime(), QString(length, QLatin1Char('a'))});
    };
    // A SHA-256 has 256 bits, and at four bits per hex digit that makes 64 characters.
    EXPECT_NO_THROW(header(1, 64));
    // A new id, so that the extra character is the reason for the refusal and not a duplicate key.
    EXPECT_THROW(header(2, 65), vorta::db::SqlError);
    EXPECT_EQ(vorta::server::upgradeDatabase(db.path()), vorta::server::kFormatVersion) << "nothing left to do";
}

// Before layout 12 a warning was stored with its whole text. The upgrade keeps those texts: the view
// that took the table's name gives each one as it was stored, beside a warning stored by its figures.
TEST(Database, WarningsStoredWithTheirTextsKeepThemThroughTheUpgrade)
{
    TestDatabase db(false);
    Connection& c = db.conn();
    // Version 11 is the last layout with the texts in the table, so the upgrade begins with the
    // step that replaces it.
    c.execNative(QStringLiteral("UPDATE vorta_server_info SET value = '11' WHERE key = 'format_version'"));
    c.execScriptNative(QStringLiteral("DROP VIEW \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\""));
    c.execScriptNative(QStringLiteral("DROP TABLE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR\""));
    // The old table takes the name the view had, which is free only because the view was dropped
    // first; tables and views share their names.
    c.execScriptNative(QStringLiteral(
        "CREATE TABLE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\" (ID_IMPORTACAO_DADOS_EPTA_ITEM numeric NOT NULL, "
        "ID_IMPORTACAO_DADOS_EPTA numeric NOT NULL, TIPO_ALERTA varchar(30) NOT NULL, MENSAGEM_ALERTA varchar(1000) "
        "NOT NULL, PRIMARY KEY (ID_IMPORTACAO_DADOS_EPTA_ITEM, TIPO_ALERTA))"));
    c.execNative(QStringLiteral("INSERT INTO \"VORTA_FIS.EMPRESA\" (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (901, 'X')"));
    c.execNative(QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, "
                                "CODIGO_EMPRESA, DATA_IMPORTACAO, SITUACAO) VALUES (7, 901, ?1, 'R')"),
                 {QDateTime::currentDateTime()});
    c.execNative(QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
                                "ID_IMPORTACAO_DADOS_EPTA) VALUES (70, 7)"));
    // The text cites import 6, which this database does not hold, so it can come back only if it
    // was kept, not if it was worded anew.
    const QString texto = QStringLiteral("Hodômetro 152000 menor que a última leitura do veículo, 152340 (importação "
                                         "6, linha 1, 06/01/2025 07:12).");
    // The values follow the column order of the table created above: line, import, type, text.
    c.execNative(QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\" VALUES (70, 7, "
                                "'HODOMETRO_REGRESSIVO', ?1)"),
                 {texto});

    // Again the version found before the upgrade is returned.
    EXPECT_EQ(vorta::server::upgradeDatabase(db.path()), 11);
    const auto session = db.open();
    // A warning worked out after the upgrade is stored by its figures and worded by the same view.
    session->execNative(
        QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
                       "ID_IMPORTACAO_DADOS_EPTA, TIPO_ALERTA, VALOR_1) VALUES (70, 7, 'QUANTIDADE', -350.5)"));
    // Sorted by type, the kept text comes first. The second message is worded from VALOR_1: -350.5
    // is shown as -350,5, with a decimal comma and no padding zeros.
    EXPECT_EQ(session->queryNative(QStringLiteral("SELECT TIPO_ALERTA, MENSAGEM_ALERTA FROM "
                                                  "\"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\" ORDER BY TIPO_ALERTA")),
              (std::vector<QVariantList>{
                  {QStringLiteral("HODOMETRO_REGRESSIVO"), texto},
                  {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade abastecida -350,5 não é positiva.")}}));
    // They still go with their line.
    session->execNative(QStringLiteral("DELETE FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\""));
    // The view shows both kinds of warning, so 0 means that the kept text and the figures were
    // both deleted along with the line.
    EXPECT_EQ(
        session->queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA\""))
            .toInt(),
        0);
}

// An empty file is a case of its own: opening refuses it with its own message, while creation
// accepts it, unlike the files with content in ForeignFileTest.
TEST(Database, AnEmptyFileOpensOnlyToBeCreated)
{
    QTemporaryDir dir;
    vorta::db::ConnectOptions options;
    options.path = dir.filePath(QStringLiteral("empty.vdb"));
    writeFile(options.path, {});
    EXPECT_TRUE(errorOf([&] { vorta::db::Connection::open(options); }).contains(QLatin1String("(it is empty)")));

    // A second file, so the creation does not depend on what the refused opening did to the first.
    options.path = dir.filePath(QStringLiteral("created.vdb"));
    writeFile(options.path, {});
    vorta::server::createDatabase(options.path, false);
    // The same options that failed on an empty file now work, since the creation has filled it.
    EXPECT_NO_THROW(vorta::db::Connection::open(options));
}

TEST(Database, AFailedCreationLeavesNoFile)
{
    QTemporaryDir dir;
    // The parent folder does not exist, so the file cannot be made; createDatabase must report
    // this and not create the folder on its own.
    const QString path = dir.filePath(QStringLiteral("missing-folder/new.vdb"));
    EXPECT_FALSE(errorOf([&] { vorta::server::createDatabase(path, true); }).isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// The demo data covers each case the screens and the processing distinguish.
TEST(Database, DemoDataCoversTheCasesOfTheScreens)
{
    // Built with the demo data, unlike the other databases of these tests.
    TestDatabase db;
    Connection& c = db.conn();
    // The first case sums the codes offered: 1 + 2 gives 3, and with branch 3 left in it would be
    // 6. Its inner condition skips rows in which a company is its own branch, which would
    // otherwise exclude the head company too. POSSUI_FILHOS(...) = 0 keeps accounts without child
    // accounts. The counts are exact, so adding or removing a demo row that falls under a case
    // means changing its number here.
    const struct {
        const char* what;
        const char* sql;
        QVariant expected;
    } cases[] = {
        {"companies offered (branch 3 left out)",
         "SELECT SUM(CODIGO_EMPRESA) FROM VORTA_FIS.EMPRESA WHERE CODIGO_EMPRESA NOT IN "
         "(SELECT CODIGO_EMPRESA_FILIAL FROM VORTA_FIS.FILIAL WHERE CODIGO_EMPRESA <> CODIGO_EMPRESA_FILIAL)",
         3},
        {"inactive materials", "SELECT COUNT(*) FROM VORTA_MAT.MATERIAL WHERE SITUACAO <> 'D'", 1},
        {"mapping without material",
         "SELECT COUNT(*) FROM VORTA_FRO.MATERIAL_DE_PARA_EPTA WHERE CODIGO_MATERIAL_PARA IS NULL", 1},
        {"written-off vehicles", "SELECT COUNT(*) FROM VORTA_FRO.EQUIPAMENTO WHERE DATA_BAIXA IS NOT NULL", 1},
        {"inactive cost objects", "SELECT COUNT(*) FROM VORTA_GER.OBJETO_CUSTO WHERE ATIVO <> 1", 1},
        {"inactive accounts", "SELECT COUNT(*) FROM VORTA_FIS.CONTA_CONTABIL WHERE ATIVA <> 1", 1},
        {"active analytic accounts demanding a cost object",
         "SELECT COUNT(*) FROM VORTA_FIS.CONTA_CONTABIL WHERE ATIVA = 1 AND POSSUI_CENTRO_CUSTO = 1 "
         "AND VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CODIGO_CONTA_CONTABIL) = 0",
         2},
        {"active analytic accounts without cost object",
         "SELECT COUNT(*) FROM VORTA_FIS.CONTA_CONTABIL WHERE ATIVA = 1 AND POSSUI_CENTRO_CUSTO = 0 "
         "AND VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CODIGO_CONTA_CONTABIL) = 0",
         1},
        {"dismissed employees",
         "SELECT COUNT(*) FROM VORTA_RH.FUNCIONARIO F WHERE NOT EXISTS "
         "(SELECT 1 FROM VORTA_RH.V_FUNCIONARIO_ATIVO A WHERE A.CODIGO_FUNCIONARIO = F.CODIGO_FUNCIONARIO)",
         1},
        {"driver found by the padded taxpayer number",
         "SELECT MAX(NOME) FROM VORTA_VEN.ENTIDADE WHERE LPAD(CPF_CNPJ, 14, '0') = '00009348172603'",
         "RODRIGO MARTINS COSTA"},
        {"movement type of the requisitions", "SELECT CODIGO_TIPO_MOVIMENTACAO_REQ FROM VORTA_FRO.PARAMETRO_EPTA", 6},
        {"plate parameters", "SELECT COUNT(*) FROM VORTA_FRO.PARAMETRO_PLACA_EPTA", 7},
        {"company without logo", "SELECT COUNT(*) FROM VORTA_FIS.EMPRESA WHERE LOGOTIPO IS NULL", 2},
    };
    // Compared as text, because the engines may return the same number in different QVariant
    // types.
    for (const auto& k : cases)
        EXPECT_EQ(scalar(c, QString::fromUtf8(k.sql)).toString(), k.expected.toString()) << k.what;
    // Checked apart from the table because the expected value is the folder of this test's own
    // database and differs from run to run.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT CAMINHO_ARQUIVO_EPTA FROM VORTA_FRO.PARAMETRO_EPTA")).toString(),
              db.folder());
    const QByteArray logo =
        scalar(c, QStringLiteral("SELECT LOGOTIPO FROM VORTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")).toByteArray();
    // The letters BM are the first two bytes of a Windows bitmap file.
    EXPECT_TRUE(logo.startsWith("BM")) << "the host loads logos as bitmaps";
}

}   // namespace
