#include "benchdata.h"

#include "platform/db/connection.h"
#include "platform/db/regionalsettings.h"
#include "server/server.h"

#include <QDir>
#include <QFile>

namespace bench {

void QuietProgress::adicionarProgresso(const QString& texto, const QColor& cor)
{
    if (cor == vorta::epta::ImportacaoEPTA::vermelho && !texto.isEmpty())
        ultimoErro = texto;
}

QByteArray validLine(int i)
{
    const bool first = i % 2 == 0;
    QString l = QStringLiteral(
        "0001ABC1D23    152340         0EPTA-20250106-0001010010010000100001000010000100106/01/202507:12:000000000000000000501    350,000"
        "0005299822472500030571298460 5,890   2061,500000000101          125478,500");
    if (!first) {
        l.replace(4, 7, QStringLiteral("DEF4G56"));
        l.replace(77, 3, QStringLiteral("002"));
    }
    l.replace(31, 20, QStringLiteral("BENCH-%1").arg(i, 10, 10, QLatin1Char('0')).leftJustified(20));
    return l.toLatin1();
}

bool writeValidFile(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < n; ++i)
        f.write(validLine(i) + "\r\n");
    return f.error() == QFileDevice::NoError;
}

std::shared_ptr<vorta::db::Connection> createDemoDatabase(const QString& folder)
{
    vorta::db::RegionalSettings::instance().useBrazilian();
    const QString path = QDir(folder).filePath(QStringLiteral("demo.vdb"));
    vorta::server::install();
    vorta::server::createDatabase(path, true, folder);
    auto conn = vorta::db::Connection::open({path});
    // Enough stock for every fuelling of any file.
    conn->execNative(QStringLiteral("UPDATE \"VORTA_MAT.ESTOQUE_MATERIAL\" SET QUANTIDADE_SALDO = 1e12"));
    return conn;
}

} // namespace bench
