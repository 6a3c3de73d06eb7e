// The cost of the dataset layer itself: a Query with cached updates applied after every post, against
// plain prepared-statement loops writing the same item rows, in the same run and database layout.
//
//   (a) each row committed on its own: Query (apply + commit of the cache after every post, no
//       explicit transaction) against a plain loop that commits every row;
//   (b) all rows inside one transaction, against a plain loop in one transaction.

#include "epta/core/integracaosql.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/oradate.h"
#include "platform/db/query.h"
#include "platform/db/updatesql.h"
#include "server/engine/server.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

using namespace vorta;

namespace {

// The item table's columns, in the order the integration writes them.
const QStringList& kColumns = epta::sql::colunasItem();
const int kColumnCount = int(kColumns.size());

/// The values of item row i, column c, as the import assigns them.
QVariant valueOf(int i, int c, qint64 header)
{
    switch (c) {
    case 0:
        return QVariant(double(i + 1));
    case 1:
        return QVariant(double(header));
    case 2:
        return QStringLiteral("ABC1D23");
    case 5:
        return QStringLiteral("ABAST%1").arg(i, 10, 10, QLatin1Char('0'));
    case 6:
        return 1.0;
    case 12:
        return QStringLiteral("001");
    case 13:
        return QDateTime(QDate(2026, 12, 1), QTime(7, 5, 0)).addSecs(i);
    case 16:
        return QStringLiteral("12345678901");
    case 17:
        return QStringLiteral("00012345678901");
    case 20:
        return QStringLiteral("%1").arg(i);
    case 22:
    case 23:
    case 24:
        return {};
    default:
        return QVariant(double(i % 1000) + 0.5);
    }
}

/// Rows made before any clock starts, so both sides measure only the writing.
std::vector<QVector<QVariant>> makeRows(int rows, qint64 header, int offset)
{
    std::vector<QVector<QVariant>> out;
    out.reserve(size_t(rows));
    for (int i = offset; i < offset + rows; ++i) {
        QVector<QVariant> r(kColumnCount);
        for (int c = 0; c < kColumnCount; ++c)
            r[c] = valueOf(i, c, header);
        out.push_back(std::move(r));
    }
    return out;
}

double seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double plainLoop(db::Connection& conn, int rows, qint64 header, int offset, bool oneTransaction)
{
    const auto data = makeRows(rows, header, offset);
    QString sql = QStringLiteral("INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" (");
    QStringList names, marks;
    for (int c = 0; c < kColumnCount; ++c) {
        names << kColumns[c];
        marks << QStringLiteral("?%1").arg(c + 1);
    }
    sql += names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(','))
        + QLatin1Char(')');
    sqlite3* db = conn.nativeHandle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    if (oneTransaction)
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto& row : data) {
        for (int c = 0; c < kColumnCount; ++c) {
            const QVariant& v = row[c];
            if (!v.isValid())
                sqlite3_bind_null(st, c + 1);
            else if (v.typeId() == QMetaType::Double)
                sqlite3_bind_double(st, c + 1, v.toDouble());
            else if (v.typeId() == QMetaType::QDateTime)
                sqlite3_bind_double(st, c + 1, db::toDays(v.toDateTime()));
            else {
                const QByteArray u = v.toString().toUtf8();
                sqlite3_bind_text(st, c + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "plain insert failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(st);
    }
    if (oneTransaction)
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double s = seconds(t0);
    sqlite3_finalize(st);
    return s;
}

double queryLoop(db::Database& database, int rows, qint64 header, int offset, bool oneTransaction)
{
    const auto data = makeRows(rows, header, offset);
    db::Query q;
    db::UpdateSql upd;
    QStringList names, params;
    for (int c = 0; c < kColumnCount; ++c) {
        names << kColumns[c];
        params << QLatin1Char(':') + kColumns[c];
    }
    q.setSql({QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")),
              QStringLiteral("  FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM"),
              QStringLiteral(" WHERE ID_IMPORTACAO_DADOS_EPTA = :ID_IMPORTACAO_DADOS_EPTA")});
    upd.insertSql() = {QStringLiteral("INSERT INTO VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM (")
                           + names.join(QStringLiteral(", ")) + QLatin1Char(')'),
                       QStringLiteral("VALUES (") + params.join(QStringLiteral(", ")) + QLatin1Char(')')};
    q.setCachedUpdates(true);
    q.setUpdateObject(&upd);
    q.afterPost = [](db::Query& self) {
        self.applyUpdates();
        self.commitUpdates();
    };
    q.paramByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).setAsFloat(double(header) + 1e9);   // opens empty
    q.open();
    const auto t0 = std::chrono::steady_clock::now();
    if (oneTransaction)
        database.startTransaction();
    for (const auto& row : data) {
        q.append();
        for (int c = 0; c < kColumnCount; ++c) {
            const QVariant& v = row[c];
            if (v.isValid())
                q.field(c).setValue(v);
        }
        q.post();
    }
    if (oneTransaction)
        database.commit();
    return seconds(t0);
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    // "query-b" runs only the dataset side of (b), for profiling.
    const bool profileOnly = argc > 2 && qstrcmp(argv[2], "query-b") == 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.vdb"));
    server::install();
    server::createDatabase(path, false);
    auto conn = db::Connection::open({path});
    // One header to hang the lines on (its company is not part of what is measured).
    conn->execScriptNative(QStringLiteral("PRAGMA foreign_keys=OFF"));
    conn->execNative(QStringLiteral(
        "INSERT INTO \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" (ID_IMPORTACAO_DADOS_EPTA, CODIGO_EMPRESA, DATA_IMPORTACAO, SITUACAO) VALUES (1, 1, 46000, 'P')"));
    conn->execScriptNative(QStringLiteral("PRAGMA foreign_keys=ON"));
    db::Database database(QStringLiteral("Data_Base"));
    database.bindHandle(conn->handle());

    struct Row {
        const char* name;
        double plain;
        double query;
    };
    Row results[2];
    if (profileOnly) {
        std::printf("query (b): %.3f s\n", queryLoop(database, rows, 1, 0, true));
        return 0;
    }
    // Warm-up so that both sides start with a prepared engine and a grown file.
    plainLoop(*conn, 1000, 1, 10'000'000, true);
    queryLoop(database, 1000, 1, 20'000'000, true);
    results[0] = {"(a) commit per row", plainLoop(*conn, rows, 1, 0, false), queryLoop(database, rows, 1, rows, false)};
    // (b) is short: best of three alternating runs of each side, so that a busy moment of the machine
    // does not decide the figure.
    double plainB = 1e9, queryB = 1e9;
    for (int run = 0; run < 3; ++run) {
        plainB = std::min(plainB, plainLoop(*conn, rows, 1, (2 + 2 * run) * rows, true));
        queryB = std::min(queryB, queryLoop(database, rows, 1, (3 + 2 * run) * rows, true));
    }
    results[1] = {"(b) one transaction", plainB, queryB};

    std::printf("rows per run: %d (25 columns, item table with its keys and indexes)\n", rows);
    std::printf("%-22s %12s %12s %12s %12s %8s\n", "case", "plain s", "query s", "plain rows/s", "query rows/s",
                "ratio");
    for (const Row& r : results)
        std::printf("%-22s %12.3f %12.3f %12.0f %12.0f %8.2f\n", r.name, r.plain, r.query, rows / r.plain,
                    rows / r.query, r.query / r.plain);
    std::printf("targets: (a) ratio <= 1.50; (b) ratio <= 3.00 and query >= 150000 rows/s\n");
    const bool ok = results[0].query / results[0].plain <= 1.5 && results[1].query / results[1].plain <= 3.0
        && rows / results[1].query >= 150000;
    std::printf("%s\n", ok ? "targets met" : "targets NOT met");
    return ok ? 0 : 1;
}
