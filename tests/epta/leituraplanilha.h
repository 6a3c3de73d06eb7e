#pragma once
// Reading back what an export wrote, for the tests: the entries of a zip file (an xlsx) through its
// central directory and zlib's inflate, the cells and styles of a sheet, and CSV split into fields.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zlib.h>

namespace leitura {

/// The entries of a zip archive by name (stored or deflated); empty when it is not one.
inline QMap<QString, QByteArray> zip(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray z = f.readAll();
    const auto u16 = [&z](qsizetype at) { return qFromLittleEndian<quint16>(z.constData() + at); };
    const auto u32 = [&z](qsizetype at) { return qFromLittleEndian<quint32>(z.constData() + at); };
    const qsizetype fim = z.lastIndexOf(QByteArray("PK\x05\x06", 4));   // end of central directory
    if (fim < 0 || fim + 22 > z.size())
        return {};
    QMap<QString, QByteArray> entradas;
    qsizetype at = u32(fim + 16);
    for (int i = 0, n = u16(fim + 10); i < n && at + 46 <= z.size(); ++i) {
        const quint16 metodo = u16(at + 10);
        const quint32 comprimido = u32(at + 20), tamanho = u32(at + 24);
        const quint16 nome = u16(at + 28), extra = u16(at + 30), comentario = u16(at + 32);
        const qsizetype local = u32(at + 42);
        const QString nomeEntrada = QString::fromUtf8(z.mid(at + 46, nome));
        const qsizetype dados = local + 30 + u16(local + 26) + u16(local + 28);
        QByteArray conteudo(qsizetype(tamanho), Qt::Uninitialized);
        if (metodo == 0) {
            conteudo = z.mid(dados, tamanho);
        } else {
            z_stream s{};
            inflateInit2(&s, -MAX_WBITS);
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.constData() + dados));
            s.avail_in = comprimido;
            s.next_out = reinterpret_cast<Bytef*>(conteudo.data());
            s.avail_out = tamanho;
            const int r = inflate(&s, Z_FINISH);
            inflateEnd(&s);
            if (r != Z_STREAM_END)
                conteudo.clear();
        }
        entradas.insert(nomeEntrada, conteudo);
        at += 46 + nome + extra + comentario;
    }
    return entradas;
}

/// One cell of a sheet: its type attribute (empty for a number), style index and value (the text of
/// an inline string, or of the shared string it names).
struct Celula {
    QString tipo;
    int estilo = 0;
    QString valor;
};

struct Planilha {
    QMap<QString, Celula> celulas;   ///< by reference: "A1", "K2"
    int linhas = 0;   ///< rows holding cells
    QString painel;   ///< the pane's attributes: "ySplit=1 topLeftCell=A2 state=frozen"
    QString nomeAba;
    // styles.xml
    QHash<int, QString> formatosNumero;   ///< numFmtId -> formatCode (custom ones)
    struct Fonte {
        bool negrito = false;
        QString cor;   ///< rgb, "" when none
    };
    QList<Fonte> fontes;
    struct Estilo {
        int formatoNumero = 0;
        int fonte = 0;
        bool quebra = false;
    };
    QList<Estilo> estilos;

    const Celula& celula(const QString& ref) const
    {
        static const Celula vazia;
        auto it = celulas.find(ref);
        return it == celulas.end() ? vazia : *it;
    }
    const Fonte& fonteDe(const QString& ref) const { return fontes.at(estilos.at(celula(ref).estilo).fonte); }
    QString formatoDe(const QString& ref) const
    {
        return formatosNumero.value(estilos.at(celula(ref).estilo).formatoNumero);
    }
    bool quebraEm(const QString& ref) const { return estilos.at(celula(ref).estilo).quebra; }
};

/// The first sheet of an xlsx file, its name and its styles.
inline Planilha xlsx(const QString& path)
{
    Planilha p;
    const QMap<QString, QByteArray> z = zip(path);
    QStringList compartilhadas;
    {
        QXmlStreamReader x(z.value(QStringLiteral("xl/sharedStrings.xml")));
        QString atual;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                atual.clear();
            else if (x.isStartElement() && x.name() == QLatin1String("t"))
                atual += x.readElementText();
            else if (x.isEndElement() && x.name() == QLatin1String("si"))
                compartilhadas << atual;
        }
    }
    {
        QXmlStreamReader x(z.value(QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet")) {
                p.nomeAba = x.attributes().value(QLatin1String("name")).toString();
                break;
            }
    }
    {
        QXmlStreamReader x(z.value(QStringLiteral("xl/worksheets/sheet1.xml")));
        QString ref;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            const auto a = x.attributes();
            if (x.name() == QLatin1String("pane")) {
                QStringList partes;
                for (const auto& at : a)
                    if (at.name() != QLatin1String("activePane"))
                        partes << at.name().toString() + QLatin1Char('=') + at.value().toString();
                p.painel = partes.join(QLatin1Char(' '));
            } else if (x.name() == QLatin1String("row")) {
                ++p.linhas;
            } else if (x.name() == QLatin1String("c")) {
                ref = a.value(QLatin1String("r")).toString();
                p.celulas[ref] = Celula{
                    a.value(QLatin1String("t")).toString(), a.value(QLatin1String("s")).toInt(), {}};
            } else if (x.name() == QLatin1String("v")) {
                Celula& c = p.celulas[ref];
                c.valor = x.readElementText();
                if (c.tipo == QLatin1String("s"))
                    c.valor = compartilhadas.value(c.valor.toInt());
            } else if (x.name() == QLatin1String("t")) {
                p.celulas[ref].valor += x.readElementText();
            }
        }
    }
    {
        QXmlStreamReader x(z.value(QStringLiteral("xl/styles.xml")));
        QString secao;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            const auto a = x.attributes();
            const auto n = x.name();
            if (n == QLatin1String("fonts") || n == QLatin1String("cellXfs") || n == QLatin1String("cellStyleXfs"))
                secao = n.toString();
            else if (n == QLatin1String("numFmt"))
                p.formatosNumero.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                        a.value(QLatin1String("formatCode")).toString());
            else if (n == QLatin1String("font") && secao == QLatin1String("fonts"))
                p.fontes.append(Planilha::Fonte{});
            else if (n == QLatin1String("b") && secao == QLatin1String("fonts"))
                p.fontes.last().negrito = true;
            else if (n == QLatin1String("color") && secao == QLatin1String("fonts"))
                p.fontes.last().cor = a.value(QLatin1String("rgb")).toString();
            else if (n == QLatin1String("xf") && secao == QLatin1String("cellXfs"))
                p.estilos.append(Planilha::Estilo{a.value(QLatin1String("numFmtId")).toInt(),
                                                  a.value(QLatin1String("fontId")).toInt(), false});
            else if (n == QLatin1String("alignment") && secao == QLatin1String("cellXfs"))
                p.estilos.last().quebra = a.value(QLatin1String("wrapText")) == QLatin1String("1");
        }
    }
    return p;
}

/// A CSV text (";", fields quoted with doubled quotes, records ending in CR LF) as records of fields;
/// a line break inside quotes stays in its field.
inline QList<QStringList> csv(const QString& texto)
{
    QList<QStringList> registros;
    QStringList campos;
    QString campo;
    bool aspas = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (aspas) {
            if (c == QLatin1Char('"') && i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('"'))
                campo += c, ++i;
            else if (c == QLatin1Char('"'))
                aspas = false;
            else
                campo += c;
        } else if (c == QLatin1Char('"')) {
            aspas = true;
        } else if (c == QLatin1Char(';')) {
            campos << campo;
            campo.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n')) {
            campos << campo;
            registros << campos;
            campos.clear();
            campo.clear();
            ++i;
        } else {
            campo += c;
        }
    }
    if (!campo.isEmpty() || !campos.isEmpty())
        registros << (campos << campo);
    return registros;
}

}   // namespace leitura
