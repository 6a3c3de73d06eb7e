/*
 * Builds benchmark files from one fixed line, changing only plate, product and identification, so
 * date, odometer and totaliser repeat on every line.
 */
#include "eptabenchfile.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace bench {

QByteArray validLine(int i)
{
    QString l = QStringLiteral(
        "0001ABC1D23    152340         0EPTA-20250106-0001010010010000100001000010000100106/01/202507:12:000000000000000000501    350,000"
        "0005299822472500030571298460 5,890   2061,500000000101          125478,500");
    if (i % 2 != 0) {
        l.replace(4, 7, QStringLiteral("DEF4G56"));
        l.replace(77, 3, QStringLiteral("002"));
    }
    l.replace(31, 20, QStringLiteral("BENCH-%1").arg(i, 10, 10, QLatin1Char('0')).leftJustified(20));
    return l.toLatin1();
}

void writeValidFile(const QString& path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
    for (int i = 0; i < n; ++i)
        f.write(validLine(i) + "\r\n");
}

} // namespace bench
