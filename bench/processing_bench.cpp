// Processing and undo of an all-valid import of N lines on a fresh demo database: the server package
// run through the library's own blocks, in lines per second, with the peak resident memory.
//
// The lines are written straight into the item table with plain SQL in one transaction (the import
// path is not what is measured). They cycle through the demo's four valid plate and product pairs
// (one of them charged to a replacement vehicle, one to an account without cost object) and over two
// years, so the requisitions are numbered in two series.
//
//   bench_processing [N] [--statements]
//
// --statements also lists the SQL statements the engine runs per line, with their time (a trace
// hook, which costs time of its own: the timings of such a run are not the ones to quote).

#include "benchdatabase.h"
#include "epta/core/integracaosql.h"
#include "platform/db/oradate.h"
#include "platform/db/param.h"
#include "platform/db/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace vorta;

namespace {

struct Pair {
    const char* plate;
    const char* product;
    int material;
};
// Valid for company 1 in the demo data.
const Pair kPairs[] = {
    {"ABC1D23", "001", 101}, {"DEF4G56", "002", 102}, {"JKL0M12", "001", 101}, {"VWX2Y34", "003", 103}};

// What the engine ran: per statement text, how often and for how long.
struct Profile {
    struct Entry {
        qint64 runs = 0;
        qint64 ns = 0;
    };
    std::map<std::string, Entry> byText;
    qint64 runs() const
    {
        qint64 n = 0;
        for (const auto& [text, e] : byText)
            n += e.runs;
        return n;
    }
    void print(int lines) const
    {
        std::vector<std::pair<std::string, Entry>> sorted(byText.begin(), byText.end());
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.ns > b.second.ns; });
        for (size_t i = 0; i < sorted.size() && i < 12; ++i)
            std::printf("  %8.2f runs/line %8.2f us/line  %.90s\n", double(sorted[i].second.runs) / lines,
                        sorted[i].second.ns / 1000.0 / lines, sorted[i].first.c_str());
    }
};

int profileStatement(unsigned, void* profile, void* stmt, void* ns)
{
    auto& e = static_cast<Profile*>(profile)->byText[sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))];
    ++e.runs;
    e.ns += *static_cast<qint64*>(ns);
    return 0;
}

double quantityOf(int i)
{
    return 20.0 + (i % 97) + (i % 7) * 0.125;
}

qint64 stageImport(db::Connection& conn, int n)
{
    conn.begin();
    const qint64 id = conn.nextVal(QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA"));
    conn.execNative(QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, "
                                   "CODIGO_EMPRESA, USUARIO_IMPORTACAO, DATA_IMPORTACAO, NOME_ARQUIVO, "
                                   "EXTENSAO_ARQUIVO, SITUACAO) VALUES (?1, 1, 'VORTA', ?2, 'BENCH', 'txt', 'I')"),
                    {id, db::toDays(db::nowToSecond())});
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        conn.nativeHandle(),
        "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
        "ID_IMPORTACAO_DADOS_EPTA, IDENTIFICACAO_VEICULO, IDENTIFICADOR_CUSTOMIZADO, CODIGO_EMPRESA, "
        "IDENTIFICADOR_PRODUTO, DATA_ABASTECIMENTO, CODIGO_FRENTISTA, QUANTIDADE, VALOR_UNITARIO, "
        "VALOR_TOTAL_ABASTECIMENTO, NUMERO_CUPOM) VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, 501, ?7, ?8, ?9, ?10)",
        -1, &st, nullptr);
    const double jan2025 = db::toDays(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    for (int i = 0; i < n; ++i) {
        const Pair& p = kPairs[i % 4];
        const double qty = quantityOf(i);
        const double unit = 5.89;
        // Half the fuellings in December 2024, half in January 2025.
        const double when = jan2025 + ((i % 2) ? -1.0 : 1.0) * (0.25 + (i % 1000) / 100000.0);
        const QByteArray ident = QStringLiteral("BENCH-%1").arg(i, 10, 10, QLatin1Char('0')).toLatin1();
        const QByteArray cupom = QByteArray::number(100000 + i);
        sqlite3_bind_int64(st, 1, i + 1);
        sqlite3_bind_int64(st, 2, id);
        sqlite3_bind_text(st, 3, p.plate, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, ident.constData(), int(ident.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, p.product, -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 6, when);
        sqlite3_bind_double(st, 7, qty);
        sqlite3_bind_double(st, 8, unit);
        sqlite3_bind_double(st, 9, std::round(qty * unit * 100) / 100);
        sqlite3_bind_text(st, 10, cupom.constData(), int(cupom.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "staging failed: %s\n", sqlite3_errmsg(conn.nativeHandle()));
            std::exit(2);
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    conn.commit();
    return id;
}

std::map<int, double> balances(db::Connection& conn)
{
    std::map<int, double> out;
    for (const QVariantList& row : conn.queryNative(QStringLiteral(
             "SELECT CODIGO_MATERIAL, QUANTIDADE_SALDO FROM \"VORTA_MAT.ESTOQUE_MATERIAL\" WHERE CODIGO_EMPRESA = 1")))
        out[row[0].toInt()] = row[1].toDouble();
    return out;
}

struct Check {
    qint64 processed = 0;
    QString situation;
};

Check check(db::Connection& conn, qint64 id)
{
    Check c;
    c.processed = conn.queryValueNative(
                          QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
                                         "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1 AND NUMERO_REQUISICAO <> 0"),
                          {id})
                      .toLongLong();
    c.situation = conn.queryValueNative(QStringLiteral("SELECT SITUACAO FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" "
                                                       "WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
                                        {id})
                      .toString();
    return c;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Phase {
    double wall = 0;
    double cpu = 0;   ///< the process's own CPU time: steadier than the wall clock on a shared machine
    double peakRss = 0;
    Profile profile;
};

/// Runs one of the library's blocks for the import, traced or not.
Phase run(db::Connection& conn, const QStringList& block, qint64 id, bool traced)
{
    Phase p;
    if (traced)
        sqlite3_trace_v2(conn.nativeHandle(), SQLITE_TRACE_PROFILE, profileStatement, &p.profile);
    db::Query q;
    q.setSql(block);
    q.paramByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).setAsFloat(double(id));
    QElapsedTimer t;
    const double cpu = cpuSeconds();
    t.start();
    q.execSql();
    p.wall = t.nsecsElapsed() / 1e9;
    p.cpu = cpuSeconds() - cpu;
    p.peakRss = bench::peakRssMiB();
    sqlite3_trace_v2(conn.nativeHandle(), 0, nullptr, nullptr);
    return p;
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int n = 100000;
    bool countStatements = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--statements") == 0)
            countStatements = true;
        else
            n = std::atoi(argv[i]);
    }
    bench::BenchDatabase database(true);
    db::Connection& conn = database.conn();
    // Enough stock for every fuelling.
    conn.execNative(QStringLiteral("UPDATE \"VORTA_MAT.ESTOQUE_MATERIAL\" SET QUANTIDADE_SALDO = 1e9"));

    const qint64 id = stageImport(conn, n);
    std::map<int, double> expected = balances(conn);
    const std::map<int, double> initial = expected;
    for (int i = 0; i < n; ++i)
        expected[kPairs[i % 4].material] -= quantityOf(i);
    const double rssStaged = bench::peakRssMiB();

    const Phase process = run(conn, epta::sql::processarImportacao(), id, countStatements);
    const Check afterProcess = check(conn, id);
    const std::map<int, double> processedStock = balances(conn);
    const Phase undo = run(conn, epta::sql::desfazerImportacao(), id, countStatements);
    const Check afterUndo = check(conn, id);

    bool stockRight = true;
    for (const auto& [material, balance] : expected)
        stockRight = stockRight && std::abs(processedStock.at(material) - balance) < 1e-3;
    stockRight = stockRight && balances(conn) == initial;

    std::printf("lines %d%s\n", n, countStatements ? " (statements traced: timings not comparable)" : "");
    std::printf("%-12s %10s %12s %12s %16s", "run", "seconds", "lines/s", "lines/CPU s", "peak RSS (MiB)");
    std::printf(countStatements ? " %16s\n" : "\n", "statements/line");
    const auto report = [&](const char* name, const Phase& p) {
        std::printf("%-12s %10.3f %12.0f %12.0f %16.1f", name, p.wall, n / p.wall, n / p.cpu, p.peakRss);
        if (countStatements)
            std::printf(" %16.1f\n", double(p.profile.runs()) / n);
        else
            std::printf("\n");
    };
    std::printf("%-12s %10s %12s %12s %16.1f\n", "staged", "", "", "", rssStaged);
    report("processing", process);
    report("undo", undo);
    std::printf("processed lines %lld, situation %s; after undo %lld, situation %s; stock %s\n", afterProcess.processed,
                qPrintable(afterProcess.situation), afterUndo.processed, qPrintable(afterUndo.situation),
                stockRight ? "as expected" : "WRONG");
    if (countStatements) {
        std::printf("processing, the statements that took longest:\n");
        process.profile.print(n);
        std::printf("undo, the statements that took longest:\n");
        undo.profile.print(n);
    }
    const bool ok = afterProcess.processed == n && afterProcess.situation == QLatin1String("R")
        && afterUndo.processed == 0 && afterUndo.situation == QLatin1String("C") && stockRight;
    return ok ? 0 : 1;
}
