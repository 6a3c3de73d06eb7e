// Master data for a first run, matching the sample EPTA files in data/samples: the valid files use
// plates, products, attendants and drivers below; the error file uses the gaps left on purpose
// (an unmapped product, a plate whose account demands a cost object it lacks, a dismissed attendant...).

#include "catalog.h"
#include "platform/db/connection.h"
#include "platform/db/oradate.h"
#include "server.h"

#include <QByteArray>
#include <QDate>
#include <QtEndian>

#include <initializer_list>

namespace vorta::server {

namespace {

// Dates go into the rows as the double db::toDays gives for midnight of that day, not as a
// QDateTime. The arguments are not checked, so they must name a real calendar day.
double day(int y, int m, int d)
{
    return db::toDays(QDateTime(QDate(y, m, d), QTime(0, 0)));
}

// Table and column names are spliced into the SQL as they stand, so callers pass literals only;
// the values themselves are bound. The table name is quoted because its dot is part of one
// identifier: VORTA_FIS.FILIAL with its two columns becomes INSERT INTO "VORTA_FIS.FILIAL"
// (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL) VALUES (?1, ?2).
void insertRows(db::Connection& conn, const char* table, const char* columns, std::initializer_list<QVariantList> rows)
{
    // Counts columns by their commas, so the list must be plain names without expressions that
    // hold a comma. Nothing compares this count with a row's length: each row has to give one
    // value per column, in the same order.
    const int count = int(QString::fromLatin1(columns).split(QLatin1Char(',')).size());
    QStringList marks;
    for (int i = 1; i <= count; ++i)
        marks << QStringLiteral("?%1").arg(i);
    const QString sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                            .arg(QLatin1String(table), QLatin1String(columns), marks.join(QLatin1String(", ")));
    // One statement runs per row, and an exception from any of them passes straight up to
    // loadDemoData(), which undoes the rows before it.
    for (const QVariantList& row : rows)
        conn.execNative(sql, row);
}

// A small 24-bit BMP (the host loads company logos as bitmaps): a navy field with an orange band.
QByteArray demoLogo()
{
    constexpr int width = 96;
    constexpr int height = 48;
    // A BMP row is padded to a multiple of four bytes. At 96 pixels it is 288 bytes and needs no
    // padding, but a width of 97 would give 291, rounded up to 292.
    constexpr int rowBytes = (width * 3 + 3) & ~3;
    constexpr int pixelBytes = rowBytes * height;
    // The 54 bytes are the 14-byte file header and the 40-byte info header; with 288 × 48 = 13824
    // pixel bytes the file has 13878. Filling with zeros matters, because header fields not
    // written below, such as compression (0 is uncompressed), keep that value.
    QByteArray bmp(54 + pixelBytes, '\0');
    char* p = bmp.data();
    // BMP numbers are little-endian whatever the host is. Some offsets, such as 2 and 10, are not
    // multiples of four, so the values are copied in bytewise rather than through an integer
    // pointer.
    const auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, p + at); };
    const auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, p + at); };
    p[0] = 'B';
    p[1] = 'M';
    put32(2, quint32(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    // A positive height means the rows are stored bottom-up, so y = 0 below is the lowest line of
    // the picture.
    put32(22, height);
    put16(26, 1);
    put16(28, 24);
    put32(34, pixelBytes);
    // Horizontal and vertical resolution in pixels per metre; 2835 is about 72 dots per inch.
    put32(38, 2835);
    put32(42, 2835);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The band covers rows 18 to 29 and columns 8 to 87, which leaves 18 rows above and
            // below and 8 columns at each side. Being centred, it looks the same whichever way up
            // the rows are read.
            const bool band = y >= 18 && y < 30 && x >= 8 && x < width - 8;
            char* px = p + 54 + y * rowBytes + x * 3;   // blue, green, red
            px[0] = char(band ? 0x00 : 0x70);
            px[1] = char(band ? 0x8C : 0x24);
            px[2] = char(band ? 0xFF : 0x0A);
        }
    }
    return bmp;
}

// An invalid QVariant, put in a row wherever the column has no value, so that the row still has as
// many entries as there are columns.
const QVariant null;

/// The three companies and which is whose branch.
void insertCompanies(db::Connection& conn)
{
    // Codes 1 to 3 are repeated in the account and stock rows, so renumber them together.
    // Companies 1 and 3 share the CGC root 45.287.193 and differ in the part after the slash, 0001
    // and 0002.
    insertRows(
        conn, "VORTA_FIS.EMPRESA", "CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, INSCRICAO_ESTADUAL, LOGOTIPO",
        {{1, QStringLiteral("TRANSPORTADORA VORTA LTDA"), QStringLiteral("VORTA TRANSPORTES"),
          QStringLiteral("45.287.193/0001-41"), QStringLiteral("283.145.967.110"), demoLogo()},
         {2, QStringLiteral("VORTA AGRONEGÓCIOS S.A."), QStringLiteral("VORTA AGRO"),
          QStringLiteral("45.763.218/0001-36"), QStringLiteral("112.384.605.117"), null},
         {3, QStringLiteral("TRANSPORTADORA VORTA LTDA - FILIAL RONDONÓPOLIS"), QStringLiteral("VORTA RONDONÓPOLIS"),
          QStringLiteral("45.287.193/0002-22"), QStringLiteral("283.145.967.231"), null}});
    // Company 3 is a branch of company 1.
    insertRows(conn, "VORTA_FIS.FILIAL", "CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL", {{1, 1}, {1, 3}, {2, 2}});
}

/// The cost objects and the ledger accounts.
void insertAccounts(db::Connection& conn)
{
    // Object 30 is the inactive one, and vehicle 7 still points to it.
    insertRows(conn, "VORTA_GER.OBJETO_CUSTO", "CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO",
               {{10, QStringLiteral("FROTA PESADA - CAMINHÕES"), 1},
                {11, QStringLiteral("FROTA LEVE - VEÍCULOS DE APOIO"), 1},
                {12, QStringLiteral("FROTA RESERVA"), 1},
                {20, QStringLiteral("LAVOURA - SOJA"), 1},
                {21, QStringLiteral("LAVOURA - MILHO"), 1},
                {30, QStringLiteral("FROTA TERCEIRIZADA (DESMOBILIZADA)"), 0}});

    // Rows refer to their parent by CODIGO_CONTA_CONTABIL, not by CONTA: 3.1.01 is code 1011 under
    // 1010, which is under 1000. Parents come before their children. The plate parameters rely on
    // the flags: 1011 and 2011 have POSSUI_CENTRO_CUSTO set, 1012 does not, and 1013 has ATIVA 0.
    insertRows(
        conn, "VORTA_FIS.CONTA_CONTABIL",
        "CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, CLASSIFICACAO, DESCRICAO, CODIGO_CONTA_PAI, "
        "POSSUI_CENTRO_CUSTO, ATIVA",
        {{1000, 1, 3, QStringLiteral("3"), QStringLiteral("CUSTOS E DESPESAS"), null, 0, 1},
         {1010, 1, 31, QStringLiteral("3.1"), QStringLiteral("CUSTOS OPERACIONAIS"), 1000, 0, 1},
         {1011, 1, 3101, QStringLiteral("3.1.01"), QStringLiteral("COMBUSTÍVEIS E LUBRIFICANTES - FROTA PESADA"), 1010,
          1, 1},
         {1012, 1, 3102, QStringLiteral("3.1.02"), QStringLiteral("COMBUSTÍVEIS - VEÍCULOS DE APOIO"), 1010, 0, 1},
         {1013, 1, 3103, QStringLiteral("3.1.03"), QStringLiteral("COMBUSTÍVEIS - FROTA TERCEIRIZADA (ENCERRADA)"),
          1010, 0, 0},
         {2000, 2, 4, QStringLiteral("4"), QStringLiteral("CUSTOS DE PRODUÇÃO"), null, 0, 1},
         {2011, 2, 4101, QStringLiteral("4.1.01"), QStringLiteral("INSUMOS - COMBUSTÍVEIS DA LAVOURA"), 2000, 1, 1}});
}

/// The stock movement types, the materials and the EPTA products' mapping to them.
void insertMaterials(db::Connection& conn)
{
    // Type 6 is the one the PARAMETRO_EPTA row names for requisitions, so it must keep its code.
    insertRows(conn, "VORTA_MAT.TIPO_MOVIMENTACAO", "CODIGO_TIPO_MOVIMENTACAO, DESCRICAO, TIPO",
               {{1, QStringLiteral("ENTRADA POR COMPRA"), QStringLiteral("E")},
                {2, QStringLiteral("DEVOLUÇÃO DE REQUISIÇÃO"), QStringLiteral("E")},
                {5, QStringLiteral("REQUISIÇÃO DE MATERIAL"), QStringLiteral("S")},
                {6, QStringLiteral("REQUISIÇÃO DE COMBUSTÍVEL - EPTA"), QStringLiteral("S")}});

    // The EPTA mapping below does not run in step with these codes: 004 goes to 105, since 104 is
    // the ethanol that 005 leaves unmapped. EPTA codes are texts, which keeps their leading zeros.
    insertRows(conn, "VORTA_MAT.MATERIAL", "CODIGO_MATERIAL, NOME, UNIDADE, SITUACAO",
               {{101, QStringLiteral("ÓLEO DIESEL S10"), QStringLiteral("L"), QStringLiteral("D")},
                {102, QStringLiteral("ÓLEO DIESEL S500"), QStringLiteral("L"), QStringLiteral("D")},
                {103, QStringLiteral("GASOLINA COMUM"), QStringLiteral("L"), QStringLiteral("D")},
                {104, QStringLiteral("ETANOL HIDRATADO"), QStringLiteral("L"), QStringLiteral("I")},
                {105, QStringLiteral("ARLA 32"), QStringLiteral("L"), QStringLiteral("D")},
                {106, QStringLiteral("ÓLEO LUBRIFICANTE 15W40"), QStringLiteral("L"), QStringLiteral("D")}});

    // EPTA product 005 (ethanol) has no ERP material chosen yet.
    insertRows(conn, "VORTA_FRO.MATERIAL_DE_PARA_EPTA",
               "ID_MATERIAL_DE_PARA_EPTA, CODIGO_MATERIAL_DE, DESCRICAO_MATERIAL_DE, CODIGO_MATERIAL_PARA",
               {{1, QStringLiteral("001"), QStringLiteral("DIESEL S10"), 101},
                {2, QStringLiteral("002"), QStringLiteral("DIESEL S500"), 102},
                {3, QStringLiteral("003"), QStringLiteral("GASOLINA C"), 103},
                {4, QStringLiteral("004"), QStringLiteral("ARLA 32"), 105},
                {5, QStringLiteral("005"), QStringLiteral("ETANOL"), null}});
}

/// The vehicles, the attendants (employees) and the drivers (entities).
void insertFleetAndPeople(db::Connection& conn)
{
    // The plates are written again, with the same spacing, in the plate parameters, which also use
    // these vehicle codes; change both together.
    insertRows(
        conn, "VORTA_FRO.EQUIPAMENTO", "CODIGO_EQUIPAMENTO, NUMERO_PLACA, DESCRICAO, CODIGO_OBJETO_CUSTO, DATA_BAIXA",
        {{1, QStringLiteral("ABC 1D23"), QStringLiteral("CAMINHÃO VOLVO FH 540 - CAVALO 01"), 10, null},
         {2, QStringLiteral("DEF 4G56"), QStringLiteral("CAMINHÃO SCANIA R 450 - CAVALO 02"), 10, null},
         {3, QStringLiteral("GHI 7J89"), QStringLiteral("PICAPE TOYOTA HILUX - APOIO"), 11, null},
         {4, QStringLiteral("JKL 0M12"), QStringLiteral("CAMINHÃO MERCEDES ATEGO - BAIXADO"), 10, day(2024, 8, 31)},
         {5, QStringLiteral("MNO 3P45"), QStringLiteral("CAMINHÃO MERCEDES ACTROS - RESERVA"), 12, null},
         {6, QStringLiteral("QRS 6T78"), QStringLiteral("TRATOR JOHN DEERE 8R"), 20, null},
         {7, QStringLiteral("STU 5V67"), QStringLiteral("VAN SPRINTER - FROTA TERCEIRIZADA"), 30, null},
         {8, QStringLiteral("VWX 2Y34"), QStringLiteral("FIAT STRADA - APOIO"), 11, null}});

    // Employee 503 is the only one with a dismissal date, 29 November 2024.
    insertRows(conn, "VORTA_RH.FUNCIONARIO", "CODIGO_FUNCIONARIO, NOME, CPF, DATA_ADMISSAO, DATA_DEMISSAO",
               {{501, QStringLiteral("JOÃO BATISTA DA SILVA"), QStringLiteral("52998224725"), day(2019, 3, 1), null},
                {502, QStringLiteral("MARIA APARECIDA SOUZA"), QStringLiteral("16899535009"), day(2021, 7, 12), null},
                {503, QStringLiteral("PEDRO HENRIQUE LIMA"), QStringLiteral("41825673152"), day(2018, 1, 8),
                 day(2024, 11, 29)}});

    // Document numbers are texts because a number would lose a leading zero, as in entity 9003.
    // Type F rows carry 11 digits and the J row 14.
    insertRows(
        conn, "VORTA_VEN.ENTIDADE", "CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_PESSOA",
        {{9001, QStringLiteral("CARLOS ALBERTO PEREIRA"), QStringLiteral("30571298460"), QStringLiteral("F")},
         {9002, QStringLiteral("ANA PAULA FERREIRA"), QStringLiteral("67204915801"), QStringLiteral("F")},
         {9003, QStringLiteral("RODRIGO MARTINS COSTA"), QStringLiteral("09348172603"), QStringLiteral("F")},
         {9004, QStringLiteral("TRANSPORTES RIO VERDE LTDA"), QStringLiteral("11222333000181"), QStringLiteral("J")}});
}

void insertPlateParameters(db::Connection& conn)
{
    // Plate parameters. GHI 7J89's account demands a cost object it does not have; JKL 0M12 was written
    // off and its fuellings go to the reserve truck MNO 3P45; STU 5V67 is charged to an account that
    // has been closed (its processing is refused by the online accounting).
    const auto plate = [&](const QString& placa, int material, int account, const QVariant& costObject,
                           const QVariant& equipment, const QVariant& placaPara, const QVariant& equipmentPara) {
        // Unlike the fixed codes of the other master tables, the ID is drawn from the sequence for
        // each row, so rows that later take theirs from it continue after these.
        insertRows(conn, "VORTA_FRO.PARAMETRO_PLACA_EPTA",
                   "ID_PARAMETRO_PLACA_EPTA, PLACA, CODIGO_MATERIAL, CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO, "
                   "CODIGO_EQUIPAMENTO, PLACA_PARA, CODIGO_EQUIPAMENTO_PARA",
                   {{conn.nextVal(QStringLiteral("VORTA_FRO.SQ_PARAMETRO_PLACA_EPTA")), placa, material, account,
                     costObject, equipment, placaPara, equipmentPara}});
    };
    plate(QStringLiteral("ABC 1D23"), 101, 1011, 10, 1, null, null);
    plate(QStringLiteral("DEF 4G56"), 102, 1011, 10, 2, null, null);
    // The gap is in this parameter row alone: vehicle 3 itself carries cost object 11. Filling it
    // in here would remove the error case.
    plate(QStringLiteral("GHI 7J89"), 103, 1011, null, 3, null, null);
    // No cost object here either, but account 1012 does not ask for one, so this is a valid
    // counterpart to the row above.
    plate(QStringLiteral("VWX 2Y34"), 103, 1012, null, 8, null, null);
    // The plate's own vehicle is left out; 12 and 5 are the cost object and code of the
    // replacement truck.
    plate(QStringLiteral("JKL 0M12"), 101, 1011, 12, null, QStringLiteral("MNO 3P45"), 5);
    // Account 2011 belongs to company 2, unlike the accounts of the other plates, which are
    // company 1's.
    plate(QStringLiteral("QRS 6T78"), 101, 2011, 20, 6, null, null);
    plate(QStringLiteral("STU 5V67"), 102, 1013, null, 7, null, null);
}

/// The stock balances and the integration's parameters (the sample files' folder as the import folder).
void insertStockAndParameters(db::Connection& conn, const QString& samplesFolder)
{
    // Balances are kept per company and material, so diesel S10 has three separate ones. Pairs not
    // listed, such as company 3 with material 102, start without a row.
    insertRows(conn, "VORTA_MAT.ESTOQUE_MATERIAL",
               "CODIGO_EMPRESA, CODIGO_MATERIAL, QUANTIDADE_SALDO, DATA_ULTIMO_MOVIMENTO",
               {{1, 101, 30000, day(2024, 12, 20)},
                {1, 102, 20000, day(2024, 12, 20)},
                {1, 103, 5000, day(2024, 12, 20)},
                {1, 105, 2000, day(2024, 12, 20)},
                {2, 101, 15000, day(2024, 12, 20)},
                {2, 102, 8000, day(2024, 12, 20)},
                {3, 101, 10000, day(2024, 12, 20)}});

    // An empty samplesFolder is stored as no value rather than as an empty path.
    insertRows(conn, "VORTA_FRO.PARAMETRO_EPTA",
               "ID_PARAMETRO_EPTA, CODIGO_TIPO_MOVIMENTACAO_REQ, CAMINHO_ARQUIVO_EPTA",
               {{conn.nextVal(QStringLiteral("VORTA_FRO.SQ_PARAMETRO_EPTA")), 6,
                 samplesFolder.isEmpty() ? null : QVariant(samplesFolder)}});
}

}   // namespace

// Loads everything or nothing. Rows already present are neither looked for nor cleared, so the
// fixed codes must still be free.
void loadDemoData(db::Connection& conn, const QString& samplesFolder)
{
    // Empty files and older layouts are both refused here, before a transaction is open, so there
    // is nothing to undo.
    if (catalog::inspect(conn) != catalog::FileState::Ours)
        throw db::SqlError::oracle(942,
                                   QStringLiteral("table or view does not exist: the database has no VORTA "
                                                  "schema to load demo data into"));
    conn.begin();
    try {
        // The order follows the references: accounts name companies, vehicles name cost objects,
        // and the plate parameters name materials, accounts, cost objects and vehicles.
        insertCompanies(conn);
        insertAccounts(conn);
        insertMaterials(conn);
        insertFleetAndPeople(conn);
        insertPlateParameters(conn);
        insertStockAndParameters(conn, samplesFolder);
        // The commit is inside the try so that its own failure also leads to the rollback.
        conn.commit();
    } catch (...) {
        conn.rollback();
        // Rethrows the original exception unchanged, so the caller sees the database error that
        // stopped the load.
        throw;
    }
}

}   // namespace vorta::server
