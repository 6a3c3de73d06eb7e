/*
 * Turns texts, numbers and dates into CSV fields and joins fields into a line; quoting happens in
 * campo, through which linha passes each field.
 */
#include "textocsv.h"

namespace vorta::epta::csv {

QString campo(const QString& texto)
{
    if (!texto.contains(separador) && !texto.contains(QLatin1Char('"')) && !texto.contains(QLatin1Char('\n'))
        && !texto.contains(QLatin1Char('\r')))
        return texto;
    QString t = texto;
    // Doubled before the outer quotes are added, so those stay single: a"b becomes "a""b".
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString linha(const QStringList& campos)
{
    QString l;
    for (qsizetype i = 0; i < campos.size(); ++i) {
        if (i > 0)
            l += separador;
        l += campo(campos[i]);
    }
    return l;
}

QString numero(double valor, int casas)
{
    QString t = casas < 0 ? QString::number(valor, 'g', 15) : QString::number(valor, 'f', casas);
    // 'g' writes large and tiny numbers with an exponent, which a spreadsheet reads as text here.
    if (casas < 0 && t.contains(QLatin1Char('e'))) {
        // 1e+20 becomes 100000000000000000000.000000 and loses its zeros and then the point; the
        // test for the point ends the loop there, so the zeros of the whole part stay.
        t = QString::number(valor, 'f', 6);
        while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
            t.chop(1);
    }
    // A tiny negative value such as -1e-9 arrives here as -0.
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

QString dataHora(const QDateTime& valor)
{
    return valor.isValid() ? valor.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

}   // namespace vorta::epta::csv
