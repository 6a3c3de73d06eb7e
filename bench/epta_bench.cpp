// The epta program at scale, against this machine's floor, in one run on one machine:
//
//   (a) epta import    of a generated all-valid file of N lines (a fresh import)
//   (c) epta validate  of that import
//   (d) epta process and epta undo of it
//   (e) the floor: the same 21 columns cut from the file and inserted into the line table, the same
//       two indexed lookups (plate and product in the parameters view, the attendant among the
//       active employees) and the message, as plain prepared SQLite statements in one transaction
//
// Each epta run is a child process on a fresh copy of the same demo database; lines/s and the
// child's peak resident memory are reported. Targets: (a) >= 100,000 lines/s and within 3x of (e);
// (c) >= 200,000 lines/s; (d) >= 30,000 lines/s; (a) under 200 MB at 200,000 lines.
//
//   bench_epta [N ...]        (default 100000 200000)

#include "benchdata.h"

#include "platform/db/connection.h"
#include "platform/db/oradate.h"
#include "server/engine/server.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <vector>

using namespace vorta;

namespace {

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Puts a fresh copy of from at to. QFile::copy refuses an existing target, so the old file goes
// first, and its -wal and -shm go with it, or SQLite could apply an earlier run's log to the new
// copy. Only the main file is copied, so from must have nothing waiting in a log of its own.
void copyDatabase(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::remove(to + QStringLiteral("-wal"));
    QFile::remove(to + QStringLiteral("-shm"));
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
        std::exit(2);
    }
}

// --- the floor ----------------------------------------------------------------------------------

double number(const std::string& s)
{
    // Blanks are dropped and the decimal comma becomes a point, so " 5,890" is read as 5.890; a
    // field of blanks only gives 0.
    std::string t;
    for (char c : s)
        if (c != ' ')
            t += c == ',' ? '.' : c;
    return t.empty() ? 0 : std::strtod(t.c_str(), nullptr);
}

/// Day count of "dd/mm/yyyy hh:mm:ss".
double dateTime(const std::string& d, const std::string& t)
{
    // atoi stops at the first character that is not a digit, so the day, month and year are read
    // in place at offsets 0, 3 and 6. Both strings must have their full width.
    const QDate date(std::atoi(d.c_str() + 6), std::atoi(d.c_str() + 3), std::atoi(d.c_str()));
    // Days count from 30/12/1899 and the time is the fraction of a day: 06/01/2025 07:12:00 gives
    // 45663 + 25920 / 86400 = 45663.3.
    const double days = QDate(1899, 12, 30).daysTo(date);
    const int h = std::atoi(t.c_str()), m = std::atoi(t.c_str() + 3), s = std::atoi(t.c_str() + 6);
    return days + (h * 3600 + m * 60 + s) / 86400.0;
}

// Does the import's basic work in this process and returns the seconds from BEGIN to COMMIT;
// opening, reading the file and preparing the statements are left out. It inserts fixed keys, so
// it needs a fresh copy of the database. Any failure ends the benchmark with code 2.
double floorRun(const QString& database, const QString& file, int lines)
{
    auto conn = db::Connection::open({database});
    sqlite3* db = conn->nativeHandle();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        std::exit(2);
    const QByteArray text = f.readAll();

    const char* insertSql =
        "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, ID_IMPORTACAO_DADOS_EPTA, "
        "IDENTIFICACAO_VEICULO, HODOMETRO, HORIMETRO, IDENTIFICADOR_CUSTOMIZADO, CODIGO_EMPRESA, CODIGO_FILIAL, NUMERO_POSTO, "
        "NUMERO_TANQUE, NUMERO_BOMBA, NUMERO_BICO, IDENTIFICADOR_PRODUTO, DATA_ABASTECIMENTO, CODIGO_FRENTISTA, QUANTIDADE, "
        "CPF_CNPJ_FRENTISTA, CPF_CNPJ_MOTORISTA, VALOR_UNITARIO, VALOR_TOTAL_ABASTECIMENTO, NUMERO_CUPOM, ENCERRANTE_BOMBA, "
        "ANO_REQUISICAO, NUMERO_REQUISICAO, MENSAGEM_ERRO) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,"
        "?18,?19,?20,?21,?22,NULL,NULL,?23)";
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* plate = nullptr;
    sqlite3_stmt* attendant = nullptr;
    sqlite3_prepare_v2(db, insertSql, -1, &insert, nullptr);
    sqlite3_prepare_v2(
        db,
        "SELECT * FROM \"VORTA_FRO.V_MATERIAL_DE_PARA_EPTA_PLACA\" WHERE PLACA_SEM_ESPACO = ?1 AND CODIGO_MATERIAL_DE = ?2",
        -1, &plate, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT CODIGO_FUNCIONARIO FROM \"VORTA_RH.V_FUNCIONARIO_ATIVO\" WHERE CODIGO_FUNCIONARIO = ?1",
                       -1, &attendant, nullptr);
    // A statement that fails to prepare stays null, so this one test covers all three prepares.
    if (!insert || !plate || !attendant) {
        std::fprintf(stderr, "floor: %s\n", sqlite3_errmsg(db));
        std::exit(2);
    }
    const auto t0 = std::chrono::steady_clock::now();
    // One transaction holds every row, so the cost of a commit is paid once and not per line.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    char* error = nullptr;
    // The header goes in before the lines, which refer to it by the same 999999.
    if (sqlite3_exec(
            db,
            "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, CODIGO_EMPRESA, USUARIO_IMPORTACAO, "
            "DATA_IMPORTACAO, SITUACAO) VALUES (999999, 1, 'VORTA', 46000, 'P')",
            nullptr, nullptr, &error)
        != SQLITE_OK) {
        std::fprintf(stderr, "floor header: %s\n", error);
        std::exit(2);
    }
    const char* p = text.constData();
    const char* end = p + text.size();
    qint64 key = 1;
    int done = 0;
    // Splits at LF and drops a CR before it. The last line may lack its LF, and empty lines are
    // skipped without being counted in done.
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = nl ? nl : end;
        std::string line(p, size_t(stop - p));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        p = nl ? nl + 1 : end;
        if (line.empty())
            continue;
        auto cut = [&line](int start, int length) {
            return size_t(start - 1) < line.size() ? line.substr(size_t(start - 1), size_t(length)) : std::string();
        };
        // SQLITE_TRANSIENT makes SQLite take its own copy; most callers pass the temporary that
        // cut returns, which is gone before the insert is stepped.
        auto bindText = [&](int index, const std::string& s) {
            sqlite3_bind_text(insert, index, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
        };
        auto num = [&](int index, const std::string& s) { sqlite3_bind_double(insert, index, number(s)); };
        sqlite3_bind_int64(insert, 1, key++);
        sqlite3_bind_int64(insert, 2, 999999);
        const std::string vehicle = cut(5, 7), product = cut(78, 3);
        bindText(3, vehicle);
        num(4, cut(12, 10));
        num(5, cut(22, 10));
        bindText(6, cut(32, 20));
        num(7, cut(52, 3));
        num(8, cut(55, 3));
        num(9, cut(58, 5));
        num(10, cut(63, 5));
        num(11, cut(68, 5));
        num(12, cut(73, 5));
        bindText(13, product);
        sqlite3_bind_double(insert, 14, dateTime(cut(81, 10), cut(91, 8)));
        // Kept in a variable because it serves twice, as a column of the row and as the key of the
        // attendant lookup below.
        const double employee = number(cut(99, 19));
        sqlite3_bind_double(insert, 15, employee);
        num(16, cut(118, 11));
        bindText(17, cut(129, 14));
        bindText(18, cut(143, 14));
        num(19, cut(157, 6));
        num(20, cut(163, 10));
        bindText(21, cut(173, 10));
        num(22, cut(183, 20));

        std::string message;
        std::string bare;
        // The view is searched by PLACA_SEM_ESPACO, so the blanks come out of the plate for the
        // lookup; the row itself keeps the field as cut.
        for (char c : vehicle)
            if (c != ' ')
                bare += c;
        sqlite3_bind_text(plate, 1, bare.c_str(), int(bare.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(plate, 2, product.c_str(), int(product.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(plate) != SQLITE_ROW)
            message += "- A Placa <" + bare + "> e Material <" + product + ">  não estão Parametrizados.";
        // A statement that stopped on a row must be reset before it can be bound again for the
        // next line.
        sqlite3_reset(plate);
        sqlite3_bind_double(attendant, 1, employee);
        if (sqlite3_step(attendant) != SQLITE_ROW)
            message += "\r- Atenção! Frentista não cadastrado como Funcionário.";
        sqlite3_reset(attendant);
        // Bindings survive sqlite3_reset, so the message is bound on both paths; without the null,
        // a line with no message would repeat the one of an earlier line.
        if (message.empty())
            sqlite3_bind_null(insert, 23);
        else
            sqlite3_bind_text(insert, 23, message.c_str(), int(message.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "floor insert: %s\n", sqlite3_errmsg(db));
            std::exit(2);
        }
        sqlite3_reset(insert);
        ++done;
    }
    // The commit is inside the measured time, since writing the transaction out is part of the
    // cost.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = seconds(t0);
    sqlite3_finalize(insert);
    sqlite3_finalize(plate);
    sqlite3_finalize(attendant);
    // The rate is worked out from the number of lines asked for, so a different count here would
    // make it false.
    if (done != lines) {
        std::fprintf(stderr, "floor: %d of %d lines\n", done, lines);
        std::exit(2);
    }
    return s;
}

struct Row {
    const char* name;
    int lines;
    double seconds;
    // Peak memory of the child in KiB; the floor passes 0 because it runs in this process and has
    // no child to measure.
    long rssKb;
};

void print(const Row& r)
{
    std::printf("%-30s %8d %9.3f %12.0f %10.1f\n", r.name, r.lines, r.seconds, r.lines / r.seconds, r.rssKb / 1024.0);
}

}   // namespace

// Returns 0 when every target is met at every size, 1 when one is missed or a child fails, and 2
// when the preparation or the floor fails.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100000, 200000};
    // Needs the application object above, from which Qt finds the program's folder.
    const std::string epta = bench::programBeside("epta");

    QTemporaryDir dir;
    // The returned session is not kept, so this program's hold on it ends here, before the file is
    // copied.
    bench::createDemoDatabase(dir.path());
    const QString base = dir.filePath(QStringLiteral("demo.vdb"));
    const QString work = dir.filePath(QStringLiteral("work.vdb"));

    bool met = true;
    std::printf("%-30s %8s %9s %12s %10s\n", "run", "lines", "seconds", "lines/s", "peak MB");
    for (int n : sizes) {
        const QString file = dir.filePath(QStringLiteral("BENCH%1.txt").arg(n));
        if (!bench::writeValidFile(file, n))
            return 2;

        copyDatabase(base, work);
        const double floorSeconds = floorRun(work, file, n);
        print({"(e) floor: plain SQLite", n, floorSeconds, 0});

        // A second fresh copy, free of the floor's rows. The four commands then share it in this
        // order, each starting from what the one before left, and the last three count on the
        // import having received id 1.
        copyDatabase(base, work);
        const std::string db = work.toStdString();
        // The child's time runs from its spawn to its end, so it includes program start and
        // opening the database, which the floor's time does not.
        const bench::ChildRun imp = bench::runProgram(
            {epta, "import", "--database", db, "--company", "1", "--file", file.toStdString()});
        print({"(a) epta import", n, imp.seconds, imp.maxRssKb});
        const bench::ChildRun val = bench::runProgram({epta, "validate", "--database", db, "--id", "1"});
        print({"(c) epta validate", n, val.seconds, val.maxRssKb});
        const bench::ChildRun pro = bench::runProgram({epta, "process", "--database", db, "--id", "1", "--yes"});
        print({"(d) epta process", n, pro.seconds, pro.maxRssKb});
        const bench::ChildRun und = bench::runProgram({epta, "undo", "--database", db, "--id", "1", "--yes"});
        print({"(d) epta undo", n, und.seconds, und.maxRssKb});
        // A child that fails early could show a splendid rate, so success is required apart from
        // the speed. The status printed is the raw wait value: exit code 1 appears as 256.
        for (const auto& [what, c] : {std::pair{"import", imp}, {"validate", val}, {"process", pro}, {"undo", und}}) {
            if (!c.succeeded()) {
                std::printf("epta %s did not reach its aim (status %d)\n", what, c.status);
                met = false;
            }
        }
        // A miss is never undone by a later success, so met covers all checks of all sizes.
        const auto check = [&met](bool ok, const char* what) {
            std::printf("  %-60s %s\n", what, ok ? "met" : "MISSED");
            met = met && ok;
        };
        const double importRate = n / imp.seconds;
        check(importRate >= 100000, "(a) at least 100,000 lines/s");
        // The limit moves with the machine: a floor of 0.3 s allows the import 0.9 s.
        check(imp.seconds <= 3 * floorSeconds, "(a) within 3x of the floor (e)");
        check(n / val.seconds >= 200000, "(c) at least 200,000 lines/s");
        check(n / pro.seconds >= 30000 && n / und.seconds >= 30000, "(d) at least 30,000 lines/s");
        // The limit is 200 * 1024 = 204800 KiB, tested from 200,000 lines up, so of the default
        // sizes only the second is held to it.
        if (n >= 200000)
            check(imp.maxRssKb < 200 * 1024, "(a) peak memory under 200 MB at 200,000 lines");
    }
    std::printf(met ? "targets met\n" : "targets missed\n");
    return met ? 0 : 1;
}
