// The console's list of imports at scale: I imports with L lines in all (5,000 and 1,000,000 by
// default), written with plain SQL in one transaction, then the list data set opened through the
// real Query for the widest period (every import, every situation), as the console's "Localiza" does.
// Prints the best and the median of five openings in milliseconds, the statement's query plan, and the
// engine's own time for it, beside the same statement without the count of lines with warnings.
//
//   bench_list [imports] [lines]

#include "benchdatabase.h"
#include "epta/core/cabecalhoepta.h"
#include "platform/db/field.h"
#include "platform/db/oradate.h"
#include "platform/db/query.h"
#include "platform/db/updatesql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vorta;

namespace {

const QDate kFirstDay(2024, 1, 1);

void check(sqlite3* db, int rc, int expected)
{
    if (rc != expected) {
        std::fprintf(stderr, "staging failed: %s\n", sqlite3_errmsg(db));
        std::exit(2);
    }
}

/// Headers spread over the days from kFirstDay, in every situation; lines spread evenly over them,
/// three in five of them processed.
qint64 stage(db::Connection& conn, int imports, int lines)
{
    sqlite3* db = conn.nativeHandle();
    conn.begin();
    sqlite3_stmt* header = nullptr;
    check(
        db,
        sqlite3_prepare_v2(db,
                           "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, CODIGO_EMPRESA, "
                           "USUARIO_IMPORTACAO, DATA_IMPORTACAO, NOME_ARQUIVO, EXTENSAO_ARQUIVO, SITUACAO) "
                           "VALUES (?1, 1, 'VORTA', ?2, ?3, 'txt', ?4)",
                           -1, &header, nullptr),
        SQLITE_OK);
    sqlite3_stmt* item = nullptr;
    check(db,
          sqlite3_prepare_v2(
              db,
              "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (ID_IMPORTACAO_DADOS_EPTA_ITEM, "
              "ID_IMPORTACAO_DADOS_EPTA, IDENTIFICACAO_VEICULO, IDENTIFICADOR_CUSTOMIZADO, CODIGO_EMPRESA, "
              "IDENTIFICADOR_PRODUTO, DATA_ABASTECIMENTO, CODIGO_FRENTISTA, QUANTIDADE, VALOR_UNITARIO, "
              "VALOR_TOTAL_ABASTECIMENTO, NUMERO_CUPOM, ANO_REQUISICAO, NUMERO_REQUISICAO) "
              "VALUES (?1, ?2, 'ABC1D23', ?3, 1, '001', ?4, 501, 50.5, 5.89, 297.45, ?5, ?6, ?7)",
              -1, &item, nullptr),
          SQLITE_OK);
    const double first = db::toDays(QDateTime(kFirstDay, QTime(0, 0)));
    const char* const situations[] = {"R", "R", "I", "P", "C"};
    qint64 processed = 0;
    qint64 key = 0;
    for (int h = 0; h < imports; ++h) {
        const QByteArray name = QByteArrayLiteral("ABAST") + QByteArray::number(h);
        const double when = first + h * 0.1 + 0.3;
        sqlite3_bind_int64(header, 1, h + 1);
        sqlite3_bind_double(header, 2, when);
        sqlite3_bind_text(header, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(header, 4, situations[h % 5], -1, SQLITE_STATIC);
        check(db, sqlite3_step(header), SQLITE_DONE);
        sqlite3_reset(header);
        const qint64 upTo = qint64(lines) * (h + 1) / imports;
        for (; key < upTo; ++key) {
            const QByteArray ident = QByteArrayLiteral("BENCH-") + QByteArray::number(key);
            const QByteArray cupom = QByteArray::number(100000 + key % 900000);
            sqlite3_bind_int64(item, 1, key + 1);
            sqlite3_bind_int64(item, 2, h + 1);
            sqlite3_bind_text(item, 3, ident.constData(), int(ident.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(item, 4, when - 0.2);
            sqlite3_bind_text(item, 5, cupom.constData(), int(cupom.size()), SQLITE_TRANSIENT);
            if (key % 5 < 3) {
                sqlite3_bind_int64(item, 6, 2024);
                sqlite3_bind_int64(item, 7, key + 1);
                ++processed;
            } else {
                sqlite3_bind_null(item, 6);
                sqlite3_bind_null(item, 7);
            }
            check(db, sqlite3_step(item), SQLITE_DONE);
            sqlite3_reset(item);
        }
    }
    sqlite3_finalize(header);
    sqlite3_finalize(item);
    conn.commit();
    return processed;
}

/// Milliseconds of five runs, fastest first.
std::vector<double> timed(const std::function<void()>& once)
{
    std::vector<double> ms;
    QElapsedTimer t;
    for (int run = 0; run < 5; ++run) {
        t.start();
        once();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int imports = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 1000000;
    bench::BenchDatabase database(true);
    QElapsedTimer t;
    t.start();
    const qint64 processed = stage(database.conn(), imports, lines);
    std::printf("imports %d, lines %d (staged in %.1f s)\n", imports, lines, t.elapsed() / 1000.0);

    db::Query list;
    db::UpdateSql update;
    epta::prepararImportacoes(list, update);
    const QDate lastDay = kFirstDay.addDays(imports / 10 + 1);
    const std::vector<double> ms = timed([&] {
        epta::abrirImportacoes(list, 1, kFirstDay, lastDay, {true, true, true, true});
    });
    const int rows = list.recordCount();
    qint64 counted = 0;
    qint64 countedProcessed = 0;
    for (list.first(); !list.eof(); list.next()) {
        counted += list.fieldByName(QStringLiteral("QTDE_IMPORTADOS")).asInteger();
        countedProcessed += list.fieldByName(QStringLiteral("QTDE_PROCESSADOS")).asInteger();
    }

    const QString native = database.conn().translate(list.sql().join(QLatin1Char('\n')));
    std::printf("plan:\n");
    for (const QVariantList& row : database.conn().queryNative(QStringLiteral("EXPLAIN QUERY PLAN ") + native))
        std::printf("  %s\n", qPrintable(row.value(3).toString()));
    // The engine alone, for comparison: the translated statement stepped to its end, the same values bound
    // by position (company, first day, last day, the four situation boxes).
    sqlite3* handle = database.conn().nativeHandle();
    const double values[] = {
        1, db::toDays(QDateTime(kFirstDay, QTime(0, 0))), db::toDays(QDateTime(lastDay, QTime(0, 0))), 1, 1, 1, 1};
    const auto engineAlone = [&](const QString& statement) {
        sqlite3_stmt* st = nullptr;
        check(handle, sqlite3_prepare_v2(handle, statement.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
        for (int i = 0; i < 7; ++i)
            sqlite3_bind_double(st, i + 1, values[i]);
        const std::vector<double> best = timed([&] {
            while (sqlite3_step(st) == SQLITE_ROW) { }
            sqlite3_reset(st);
        });
        sqlite3_finalize(st);
        return best;
    };
    const std::vector<double> engine = engineAlone(native);
    // The peer in the same run: the same statement without the count of lines with warnings, what the
    // list cost before it had that column.
    QString withoutWarnings = list.sql().join(QLatin1Char('\n'));
    withoutWarnings.replace(
        QRegularExpression(
            QStringLiteral(
                R"(\(SELECT COUNT\(\*\) FROM VORTA_FRO\.IMPORTACAO_DADOS_EPTA_ALERTA_VALOR.*\)\) QTDE_ALERTAS)"),
            QRegularExpression::DotMatchesEverythingOption),
        QStringLiteral("0 QTDE_ALERTAS"));
    const std::vector<double> peerMs = engineAlone(database.conn().translate(withoutWarnings));

    std::printf("engine alone: best %.1f ms\n", engine.front());
    std::printf("engine alone without the count of lines with warnings: best %.1f ms (the count costs %.0f %%)\n",
                peerMs.front(), 100.0 * (engine.front() - peerMs.front()) / peerMs.front());
    std::printf("list of the widest period: best %.1f ms, median %.1f ms (%d runs)\n", ms.front(), ms[ms.size() / 2],
                int(ms.size()));
    std::printf("rows %d, lines counted %lld, processed %lld\n", rows, counted, countedProcessed);
    const bool ok = rows == imports && counted == lines && countedProcessed == processed;
    if (!ok)
        std::printf("WRONG: expected %d rows, %d lines, %lld processed\n", imports, lines, processed);
    return ok ? 0 : 1;
}
