// Creating a database file: its objects, the indexes the screens rely on, the demo data, and the
// refusal of files that are not ours.

#include "servertestdb.h"

#include "server/server.h"

#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace servertest;
using vorta::db::Connection;

namespace {

TEST(Database, HoldsEveryTableViewAndSequenceOfTheIntegration)
{
    TestDatabase db(false);
    Connection& c = db.conn();
    // Each name is checked by itself and printed on failure, so one run reports everything that is
    // missing.
    for (const char* relation :
         {"VORTA_FRO.IMPORTACAO_DADOS_EPTA", "VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM", "VORTA_FRO.PARAMETRO_EPTA",
          "VORTA_FRO.MATERIAL_DE_PARA_EPTA", "VORTA_FRO.PARAMETRO_PLACA_EPTA", "VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA",
          "VORTA_FIS.EMPRESA", "VORTA_FIS.FILIAL", "VORTA_FIS.CONTA_CONTABIL", "VORTA_MAT.TIPO_MOVIMENTACAO",
          "VORTA_MAT.MATERIAL", "VORTA_FRO.EQUIPAMENTO", "VORTA_GER.OBJETO_CUSTO", "VORTA_RH.FUNCIONARIO",
          "VORTA_RH.V_FUNCIONARIO_ATIVO", "VORTA_VEN.ENTIDADE", "VORTA_FIS.INCONSISTENCIA_CONTABILIZACAO",
          "VORTA.VORTA_SESSION", "VORTA_MAT.REQUISICAO", "VORTA_MAT.ITEM_REQUISICAO", "VORTA_MAT.ESTOQUE_MATERIAL",
          "VORTA_MAT.MOVIMENTO_ESTOQUE", "VORTA_FIS.LANCAMENTO_CONTABIL"})
        EXPECT_TRUE(c.hasRelation(QString::fromLatin1(relation))) << relation;
    // Drawing from a sequence advances it, so a first value of 1 shows both that the sequence
    // exists and that creating the database has used none of its numbers.
    for (const char* sequence : {"VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA", "VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA_ITEM",
                                 "VORTA_FRO.SQ_PARAMETRO_EPTA", "VORTA_FRO.SQ_PARAMETRO_PLACA_EPTA"})
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT %1.NEXTVAL SEQUENCIAL FROM DUAL").arg(QLatin1String(sequence))).toInt(), 1)
            << sequence;
    // Creating the schema twice is refused.
    EXPECT_TRUE(errorOf([&] { vorta::server::createSchema(c); }).startsWith(QLatin1String("ORA-00955")));
}

// Statements of the screens and the index that must serve each, so that they stay fast at a million
// item rows.
struct IndexCase {
    // Also becomes the last part of the test's name, so it must be unique in the list and hold
    // only letters, digits and underscores.
    const char* name;
    // Written in the dialect the screens use; it is translated before SQLite explains it, and its
    // parameters stay unbound.
    const char* sql;
    // Text that must occur somewhere in the plan. It may say more than a name, as `COVERING INDEX`
    // does for the counts.
    const char* index;
};

// GoogleTest finds this by the argument's type and prints the case's name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const IndexCase& i, std::ostream* os) { *os << i.name; }

class IndexTest : public ::testing::TestWithParam<IndexCase> {
protected:
    // GoogleTest builds a new fixture for each case, so every plan is made on a database of its
    // own.
    TestDatabase db{false};
};

TEST_P(IndexTest, QueryIsServedByItsIndex)
{
    Connection& c = db.conn();
    // The plan has to be that of the statement SQLite really runs, so the text is translated first
    // and then explained through the native call, which must not translate it again.
    const QString native = c.translate(QString::fromUtf8(GetParam().sql));
    QStringList plan;
    // SQLite returns a row per step of the plan, with the readable description in the fourth
    // column, for example a search that names its index.
    for (const QVariantList& row : c.queryNative(QStringLiteral("EXPLAIN QUERY PLAN ") + native))
        plan << row.value(3).toString();
    // One step that names the index is enough; the others are not examined. The whole plan and the
    // translated statement are printed on failure, as they show what SQLite chose instead.
    EXPECT_TRUE(plan.join(QLatin1Char('\n')).contains(QString::fromLatin1(GetParam().index)))
        << native.toStdString() << "\n" << plan.join(QLatin1Char('\n')).toStdString();
}

// The wording of each statement is part of its case. SQLite can seek by an expression only if an
// index holds that same expression, so the `REPLACE` around the plate and the `LPAD` around the
// taxpayer number must stay as the screens write them. `ImportListCounts` asks for a covering
// index, which answers the count without reading the table's rows; `LinesOfAnImport` selects every
// column and asks for the same index by name alone.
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
        IndexCase{"LinesOfAnImport",
                  "SELECT IDEI.* FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM IDEI WHERE IDEI.ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA",
                  "IX_IMPORTACAO_ITEM_IMPORTACAO"},
        IndexCase{"LinesWithErrors",
                  "select  1 POSSUI_ERROS from VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM "
                  "where ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA and MENSAGEM_ERRO is not null",
                  "IX_IMPORTACAO_ITEM_COM_ERRO"},
        IndexCase{"PlateAndProductOfALine",
                  "SELECT T.*\n  FROM VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA T\n WHERE T.PLACA_SEM_ESPACO      = :PLACA\n"
                  "  AND  T.CODIGO_MATERIAL_DE    = :CODIGO_MATERIAL",
                  "UK_PARAMETRO_PLACA_PLACA"},
        IndexCase{"ProductNameOfALine",
                  "SELECT MAX(T.DESCRICAO_MATERIAL_DE) FROM VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA T "
                  "WHERE T.CODIGO_MATERIAL_DE = :CODIGO",
                  "UK_MATERIAL_DE_PARA_DE"},
        IndexCase{"VehicleByPlate",
                  "SELECT EP.CODIGO_EQUIPAMENTO, EP.CODIGO_OBJETO_CUSTO, OC.DESCRICAO DESCRICAO_OBJETO_CUSTO"
                  "  FROM VORTA_FRO.EQUIPAMENTO EP LEFT JOIN VORTA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = EP.CODIGO_OBJETO_CUSTO"
                  " WHERE REPLACE(EP.NUMERO_PLACA, ' ', '') = REPLACE(:NUMERO_PLACA, ' ', '') AND EP.DATA_BAIXA IS NULL",
                  "IX_EQUIPAMENTO_PLACA"},
        IndexCase{"DriverName",
                  "SELECT MAX(E.NOME) FROM VORTA_VEN.ENTIDADE E WHERE LPAD(E.CPF_CNPJ, 14, '0') = :CPF_CNPJ_MOTORISTA",
                  "IX_ENTIDADE_CPF_CNPJ_14"},
        IndexCase{"ChildAccounts",
                  "SELECT COUNT(*) FROM VORTA_FIS.CONTA_CONTABIL WHERE CODIGO_CONTA_PAI = :1", "IX_CONTA_CONTABIL_PAI"},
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
    [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

// Files that are not databases of ours are refused with a clear error, and left as they were.
struct ForeignFileCase {
    const char* name;
    // Creates the file at the given path; the test itself only supplies an unused name in a
    // temporary folder.
    std::function<void(const QString& path)> make;
    // A part of the error's text, not the whole, so the message may also name the file.
    const char* expected;
};

void PrintTo(const ForeignFileCase& f, std::ostream* os) { *os << f.name; }

// The file is closed, and so completely written, when `f` goes out of scope. Empty `bytes` leave a
// file of zero length, which the test of empty files relies on. A failed assertion ends this
// helper only, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Goes straight to SQLite, so the file holds just what the script creates and nothing the server
// would add. The handle is closed before the test opens the file in its own way.
void nativeScript(const QString& path, const char* sql)
{
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

class ForeignFileTest : public ::testing::TestWithParam<ForeignFileCase> {};

TEST_P(ForeignFileTest, IsRefusedWithAClearError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foreign.db"));
    GetParam().make(path);
    vorta::db::ConnectOptions options;
    options.path = path;
    const QString error = errorOf([&] { vorta::db::Connection::open(options); });
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().expected))) << error.toStdString();

    // Nor can a database be created over it.
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // Kept to be compared after the attempt to create: the refusal has to come before anything is
    // written to the file.
    const QByteArray bytes = before.readAll();
    before.close();
    EXPECT_TRUE(errorOf([&] { vorta::server::createDatabase(path, false); }).startsWith(QLatin1String("ORA-01119")));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

// The three files fail at different depths. The text file is 50 times 28 bytes, 1400 in all, so it
// is longer than SQLite's 100-byte header and is refused for its content. The second is a sound
// SQLite file that holds only a table the server does not know.
INSTANTIATE_TEST_SUITE_P(
    Server, ForeignFileTest,
    ::testing::Values(
        ForeignFileCase{"TextFile", [](const QString& p) { writeFile(p, QByteArrayLiteral("0001ABC1D23 not a database\r\n").repeated(50)); },
                        "not a database of this server"},
        ForeignFileCase{"AnotherProgramsDatabase", [](const QString& p) { nativeScript(p, "CREATE TABLE clientes (id INTEGER PRIMARY KEY, nome TEXT)"); },
                        "is not a VORTA database (it holds tables of another program)"},
        ForeignFileCase{"NewerLayout", [](const QString& p) {
                            // This file names the server as its product, so it must get past the
                            // check for other programs' files and be stopped by its version, 99.
                            // The expected text makes sure that it is refused for that reason.
                            nativeScript(p, "CREATE TABLE vorta_server_info (key TEXT PRIMARY KEY, value TEXT);"
                                            "INSERT INTO vorta_server_info VALUES ('product', 'VORTA embedded server');"
                                            "INSERT INTO vorta_server_info VALUES ('format_version', '99');"); },
                        "layout version 99 is newer than this program reads"}),
    [](const ::testing::TestParamInfo<ForeignFileCase>& info) { return std::string(info.param.name); });

TEST(Database, AnEmptyFileOpensOnlyToBeCreated)
{
    QTemporaryDir dir;
    vorta::db::ConnectOptions options;
    options.path = dir.filePath(QStringLiteral("empty.vdb"));
    // SQLite itself accepts a file of zero length as a new, empty database, so the refusal has to
    // come from the code around it.
    writeFile(options.path, {});
    EXPECT_TRUE(errorOf([&] { vorta::db::Connection::open(options); }).contains(QLatin1String("(it is empty)")));

    options.path = dir.filePath(QStringLiteral("created.vdb"));
    writeFile(options.path, {});
    // The same kind of empty file is no obstacle here: unlike the foreign files above, it holds
    // nothing that could be lost, and afterwards it opens normally.
    vorta::server::createDatabase(options.path, false);
    EXPECT_NO_THROW(vorta::db::Connection::open(options));
}

TEST(Database, AFailedCreationLeavesNoFile)
{
    QTemporaryDir dir;
    // The parent folder does not exist, so creation fails at the file itself, and the error must
    // reach the caller.
    const QString path = dir.filePath(QStringLiteral("missing-folder/new.vdb"));
    EXPECT_FALSE(errorOf([&] { vorta::server::createDatabase(path, true); }).isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// The demo data covers each case the screens and the processing distinguish.
TEST(Database, DemoDataCoversTheCasesOfTheScreens)
{
    // Takes the default argument where the other tests pass false, as this one needs the demo
    // rows.
    TestDatabase db;
    Connection& c = db.conn();
    // Most rows count the records of one special case, so a change to the demo data that adds or
    // drops such a record shows up here. The companies are summed instead, which also tells which
    // ones are offered: 1 and 2 give 3, and letting branch 3 in would give 6. The account rows
    // compare `POSSUI_FILHOS` with 0 to keep only accounts without children, so they need the
    // package function as well as the data.
    const struct {
        const char* what;
        const char* sql;
        QVariant expected;
    } cases[] = {
        {"companies offered (branch 3 left out)",
         "SELECT SUM(CODIGO_EMPRESA) FROM VORTA_FIS.EMPRESA WHERE CODIGO_EMPRESA NOT IN "
         "(SELECT CODIGO_EMPRESA_FILIAL FROM VORTA_FIS.FILIAL WHERE CODIGO_EMPRESA <> CODIGO_EMPRESA_FILIAL)", 3},
        {"inactive materials", "SELECT COUNT(*) FROM VORTA_MAT.MATERIAL WHERE SITUACAO <> 'D'", 1},
        {"mapping without material", "SELECT COUNT(*) FROM VORTA_FRO.MATERIAL_DE_PARA_EPTA WHERE CODIGO_MATERIAL_PARA IS NULL", 1},
        {"written-off vehicles", "SELECT COUNT(*) FROM VORTA_FRO.EQUIPAMENTO WHERE DATA_BAIXA IS NOT NULL", 1},
        {"inactive cost objects", "SELECT COUNT(*) FROM VORTA_GER.OBJETO_CUSTO WHERE ATIVO <> 1", 1},
        {"inactive accounts", "SELECT COUNT(*) FROM VORTA_FIS.CONTA_CONTABIL WHERE ATIVA <> 1", 1},
        {"active analytic accounts demanding a cost object",
         "SELECT COUNT(*) FROM VORTA_FIS.CONTA_CONTABIL WHERE ATIVA = 1 AND POSSUI_CENTRO_CUSTO = 1 "
         "AND VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CODIGO_CONTA_CONTABIL) = 0", 2},
        {"active analytic accounts without cost object",
         "SELECT COUNT(*) FROM VORTA_FIS.CONTA_CONTABIL WHERE ATIVA = 1 AND POSSUI_CENTRO_CUSTO = 0 "
         "AND VORTA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CODIGO_CONTA_CONTABIL) = 0", 1},
        {"dismissed employees",
         "SELECT COUNT(*) FROM VORTA_RH.FUNCIONARIO F WHERE NOT EXISTS "
         "(SELECT 1 FROM VORTA_RH.V_FUNCIONARIO_ATIVO A WHERE A.CODIGO_FUNCIONARIO = F.CODIGO_FUNCIONARIO)", 1},
        {"driver found by the padded taxpayer number",
         "SELECT MAX(NOME) FROM VORTA_VEN.ENTIDADE WHERE LPAD(CPF_CNPJ, 14, '0') = '00009348172603'", "RODRIGO MARTINS COSTA"},
        {"movement type of the requisitions", "SELECT CODIGO_TIPO_MOVIMENTACAO_REQ FROM VORTA_FRO.PARAMETRO_EPTA", 6},
        {"plate parameters", "SELECT COUNT(*) FROM VORTA_FRO.PARAMETRO_PLACA_EPTA", 7},
        {"company without logo", "SELECT COUNT(*) FROM VORTA_FIS.EMPRESA WHERE LOGOTIPO IS NULL", 2},
    };
    // Both sides are compared as text because the expected values mix numbers and a name, and the
    // number type that the database returns should not matter.
    for (const auto& k : cases)
        EXPECT_EQ(scalar(c, QString::fromUtf8(k.sql)).toString(), k.expected.toString()) << k.what;
    // The import path among the parameters must be the folder of this test database, not a fixed
    // one.
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT CAMINHO_ARQUIVO_EPTA FROM VORTA_FRO.PARAMETRO_EPTA")).toString(), db.folder());
    const QByteArray logo = scalar(c, QStringLiteral("SELECT LOGOTIPO FROM VORTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")).toByteArray();
    // `BM` are the first two bytes of a Windows bitmap. Company 1 is the one with a logo; the last
    // row of the table counts the two without.
    EXPECT_TRUE(logo.startsWith("BM")) << "the host loads logos as bitmaps";
}

} // namespace
