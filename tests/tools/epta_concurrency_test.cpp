// Several desks at once on one database, each an epta process: imports of new files, processings and
// undos of different imports, and the same import processed from two desks. Whatever the order the
// desks happen to run in, every stock balance must equal its start minus what its movements took out
// plus what they put back, and the movements must follow one another: each one's previous balance is
// the balance the one before it left.

#include "toolrun.h"
#include "testdatabase.h"

#include "platform/db/connection.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

using vorta::db::Connection;

namespace {

constexpr int kLines = 1500;
constexpr qint64 kStartUnits = 1000000000000LL;   // 1,000,000,000.000 litres, in thousandths

/// A balance or quantity as whole thousandths of a litre (amounts are stored at that scale).
qint64 units(const QVariant& v)
{
    return std::llround(v.toDouble() * 1000.0);
}

struct Desk {
    QString name;
    QStringList args;
    bool mustSucceed = true;
};

class EptaConcurrency : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_database = std::make_unique<testdb::ScratchDatabase>(m_dir.path());
        m_db = m_database->name();
        const ToolRun r = runTool(
            QStringLiteral("vorta-sql"),
            {QStringLiteral("--database"), m_db, QStringLiteral("--create"), QStringLiteral("--demo"),
             QStringLiteral("UPDATE VORTA_MAT.ESTOQUE_MATERIAL SET QUANTIDADE_SALDO = 1000000000;")});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    }

    /// File n: kLines valid fuellings of the demo's two vehicles (two materials), identified apart from
    /// every other file's, with quantities that carry thousandths (0.1, 0.2, 12.345 ...).
    QString file(int n)
    {
        const QString path = m_dir.filePath(QStringLiteral("ABAST%1.txt").arg(n));
        QByteArray text;
        for (int i = 0; i < kLines; ++i) {
            QByteArray l = linhaEpta(n * 100000 + i);
            const QString quantity =
                QStringLiteral("%1,%2").arg(i % 40 + 1).arg((i * 37) % 1000, 3, 10, QLatin1Char('0'));
            l.replace(117, 11, quantity.rightJustified(11).toLatin1());
            text += l + "\r\n";
        }
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }

    Desk import(int n)
    {
        return {QStringLiteral("import of file %1").arg(n),
                {QStringLiteral("import"), QStringLiteral("--database"), m_db, QStringLiteral("--company"),
                 QStringLiteral("1"), QStringLiteral("--file"), file(n)}};
    }
    Desk onImport(const char* command, qint64 id, bool mustSucceed = true)
    {
        return {QStringLiteral("%1 of import %2").arg(QLatin1String(command)).arg(id),
                {QString::fromLatin1(command), QStringLiteral("--database"), m_db, QStringLiteral("--id"),
                 QString::number(id), QStringLiteral("--yes")},
                mustSucceed};
    }

    /// Runs the desks at the same moment; the exit status of each.
    std::vector<int> together(const std::vector<Desk>& desks)
    {
        // Each desk writes to a file of its own: a pipe that nobody reads while waiting for another desk
        // would stop a desk in the middle of its run.
        std::vector<std::unique_ptr<QProcess>> running;
        for (size_t k = 0; k < desks.size(); ++k) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->setStandardOutputFile(m_dir.filePath(QStringLiteral("desk%1.log").arg(k)));
            p->start(toolPath(QStringLiteral("epta")), desks[k].args);
            running.push_back(std::move(p));
        }
        std::vector<int> status;
        for (size_t k = 0; k < running.size(); ++k) {
            QProcess& p = *running[k];
            EXPECT_TRUE(p.waitForFinished(240000)) << desks[k].name.toStdString();
            status.push_back(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1);
            QFile log(m_dir.filePath(QStringLiteral("desk%1.log").arg(k)));
            const QString out = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
            if (desks[k].mustSucceed) {
                EXPECT_EQ(status.back(), 0) << desks[k].name.toStdString() << '\n' << out.right(600).toStdString();
            }
        }
        return status;
    }

    std::shared_ptr<Connection> session() const { return Connection::open({m_db}); }

    /// Every balance against its movements: the stored balance is the start less what went out plus
    /// what came back, and the movements chain (each leaves the balance the next one found), whatever
    /// order their keys came in. Returns how many movements there are.
    int expectBalancesFollowTheirMovements()
    {
        auto conn = session();
        int count = 0;
        for (const QVariantList& stock : conn->queryNative(QStringLiteral(
                 "SELECT CODIGO_EMPRESA, CODIGO_MATERIAL, QUANTIDADE_SALDO FROM \"VORTA_MAT.ESTOQUE_MATERIAL\" "
                 "ORDER BY CODIGO_EMPRESA, CODIGO_MATERIAL"))) {
            SCOPED_TRACE(
                QStringLiteral("company %1, material %2").arg(stock[0].toString(), stock[1].toString()).toStdString());
            const qint64 final = units(stock[2]);
            qint64 expected = kStartUnits;
            // How often each balance is left by a movement (-1) and found by one (+1): a chain from the
            // start to the final balance leaves only those two.
            std::map<qint64, int> ends;
            for (const QVariantList& m : conn->queryNative(
                     QStringLiteral(
                         "SELECT ENTRADA_SAIDA, QUANTIDADE, SALDO_ANTERIOR FROM \"VORTA_MAT.MOVIMENTO_ESTOQUE\" "
                         "WHERE CODIGO_EMPRESA = ?1 AND CODIGO_MATERIAL = ?2"),
                     {stock[0], stock[1]})) {
                const qint64 quantity = units(m[1]) * (m[0].toString() == QLatin1String("S") ? -1 : 1);
                const qint64 previous = units(m[2]);
                expected += quantity;
                ++ends[previous];
                --ends[previous + quantity];
                ++count;
            }
            EXPECT_EQ(final, expected) << "the balance is not its start plus its movements";
            if (final != kStartUnits) {
                ++ends[final];
                --ends[kStartUnits];
            }
            for (const auto& [balance, open] : ends)
                EXPECT_EQ(open, 0) << "balance " << balance
                                   << " (thousandths): movements starting from it less movements "
                                   << "ending at it; not 0 when two movements started from the same balance";
        }
        return count;
    }

    QVariant value(const QString& sql, const QVariantList& args = {}) const
    {
        return session()->queryValueNative(sql, args);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<testdb::ScratchDatabase> m_database;
    QString m_db;
};

}   // namespace

TEST_F(EptaConcurrency, DesksProcessingAndUndoingDifferentImportsAtOnceKeepEveryBalanceTrue)
{
    // Imports 1 to 6, ready to be processed.
    for (int n = 1; n <= 6; ++n) {
        const Desk d = import(n);
        const ToolRun r = runTool(QStringLiteral("epta"), d.args);
        ASSERT_EQ(r.status, 0) << r.out.right(400).toStdString() << r.err.toStdString();
    }

    // Four processings and eight new imports at the same moment.
    std::vector<Desk> first;
    for (int id = 1; id <= 4; ++id)
        first.push_back(onImport("process", id));
    for (int n = 7; n <= 14; ++n)
        first.push_back(import(n));
    together(first);
    EXPECT_EQ(
        value(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE SITUACAO = 'R'")).toInt(),
        4);
    EXPECT_EQ(
        value(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE SITUACAO = 'I'")).toInt(),
        10);
    EXPECT_EQ(expectBalancesFollowTheirMovements(), 4 * kLines);

    // Undos and processings of different imports at once, and import 5 from two desks: one of them
    // processes it, the other finds it processed and changes nothing.
    const std::vector<int> status = together({onImport("undo", 1), onImport("undo", 2), onImport("process", 6),
                                              onImport("process", 7), onImport("process", 5, false),
                                              onImport("process", 5, false)});
    EXPECT_EQ((status[4] == 0) + (status[5] == 0), 1) << "exactly one desk processes import 5";
    EXPECT_EQ(value(QStringLiteral(
                        "SELECT SITUACAO FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = 5"))
                  .toString(),
              QLatin1String("R"));
    EXPECT_EQ(
        value(QStringLiteral(
                  "SELECT count(*) FROM \"VORTA_MAT.REQUISICAO\" R JOIN \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" I "
                  "ON I.ID_IMPORTACAO_DADOS_EPTA_ITEM = R.ID_IMPORTACAO_DADOS_EPTA_ITEM "
                  "WHERE I.ID_IMPORTACAO_DADOS_EPTA = 5"))
            .toInt(),
        kLines)
        << "import 5 was charged once";
    // Processed: imports 1 to 7 (1 and 2 then undone, each undo a movement back per line).
    EXPECT_EQ(expectBalancesFollowTheirMovements(), 7 * kLines + 2 * kLines);
    // Each requisition number of a year given once, without gaps.
    for (
        const QVariantList& year : session()->queryNative(QStringLiteral(
            "SELECT ANO_REQUISICAO, count(*), min(NUMERO_REQUISICAO), max(NUMERO_REQUISICAO) FROM \"VORTA_MAT.REQUISICAO\" "
            "GROUP BY ANO_REQUISICAO"))) {
        EXPECT_EQ(year[2].toLongLong(), 1);
        EXPECT_EQ(year[3].toLongLong(), year[1].toLongLong()) << "year " << year[0].toLongLong();
    }
    // The ledger holds, for every processed line still charged, its total exactly.
    EXPECT_EQ(
        units(value(QStringLiteral(
            "SELECT SUM(CASE WHEN L.DEBITO_CREDITO = 'D' THEN L.VALOR ELSE -L.VALOR END) FROM \"VORTA_FIS.LANCAMENTO_CONTABIL\" L"))),
        units(
            value(QStringLiteral("SELECT SUM(VALOR_TOTAL_ABASTECIMENTO) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" "
                                 "WHERE NUMERO_REQUISICAO <> 0"))));
}
