#include "eptafile.h"

#include "frame/routines.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>

#include <cstring>

namespace vorta::epta {

const std::array<EptaField, 21>& eptaLayout()
{
    static const std::array<EptaField, 21> layout{{
        {5, 7, "IDENTIFICACAO_VEICULO"},
        {12, 10, "HODOMETRO"},
        {22, 10, "HORIMETRO"},
        {32, 20, "IDENTIFICADOR_CUSTOMIZADO"},
        {52, 3, "CODIGO_EMPRESA"},
        {55, 3, "CODIGO_FILIAL"},
        {58, 5, "NUMERO_POSTO"},
        {63, 5, "NUMERO_TANQUE"},
        {68, 5, "NUMERO_BOMBA"},
        {73, 5, "NUMERO_BICO"},
        {78, 3, "IDENTIFICADOR_PRODUTO"},
        {81, 10, "DATA_ABASTECIMENTO"},
        {91, 8, "DATA_ABASTECIMENTO"},
        {99, 19, "CODIGO_FRENTISTA"},
        {118, 11, "QUANTIDADE"},
        {129, 14, "CPF_CNPJ_FRENTISTA"},
        {143, 14, "CPF_CNPJ_MOTORISTA"},
        {157, 6, "VALOR_UNITARIO"},
        {163, 10, "VALOR_TOTAL_ABASTECIMENTO"},
        {173, 10, "NUMERO_CUPOM"},
        {183, 20, "ENCERRANTE_BOMBA"},
    }};
    return layout;
}

QString campoEpta(const QString& line, int start, int length)
{
    return line.mid(start - 1, length);
}

QList<QPair<QString, QString>> colunasDaLinha(const QString& line)
{
    QList<QPair<QString, QString>> columns;
    columns.reserve(20);
    for (const EptaField& f : eptaLayout()) {
        const QString column = QString::fromLatin1(f.column);
        const QString text = campoEpta(line, f.start, f.length);
        if (!columns.isEmpty() && columns.last().first == column)
            columns.last().second += QLatin1Char(' ') + text;   // the time piece joins the date piece
        else
            columns.append({column, text});
    }
    return columns;
}

QString identificacaoDaLinha(const QString& line)
{
    return campoEpta(line, 32, 20);
}

QString textoAparado(const QString& text)
{
    // Blanks and control characters: everything up to the blank, as the host's Trim has it.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QStringList linhasDoArquivo(const QString& text)
{
    const QString trimmed = textoAparado(text);
    QStringList lines;
    if (trimmed.isEmpty())
        return lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(trimmed.mid(from, i - from));
        if (c == QLatin1Char('\r') && i + 1 < trimmed.size() && trimmed.at(i + 1) == QLatin1Char('\n'))
            ++i;
        from = i + 1;
    }
    lines.append(trimmed.mid(from));
    return lines;
}

QString textoArmazenado(const QStringList& lines)
{
    QString text;
    qsizetype size = 0;
    for (const QString& l : lines)
        size += l.size() + 2;
    text.reserve(size);
    for (const QString& l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }
    return text;
}

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned bytes keep their
// Latin-1 control characters, as the Windows conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

/// Text that is valid UTF-8 and holds at least one multi-byte sequence: a file saved as UTF-8 without
/// a mark. Windows-1252 text above ASCII is almost never valid UTF-8 (a letter such as "Ç" would have
/// to be followed by one of the bytes 0x80..0xBF), and plain ASCII reads the same either way.
bool utf8SemMarca(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    bool multibyte = false;
    qsizetype i = 0;
    while (i < n) {
        // ASCII eight bytes at a time
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more;
        unsigned char low = 0x80, high = 0xBF;   // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF)
            more = 1;
        else if (b == 0xE0) {
            more = 2;
            low = 0xA0;
        }   // no overlong forms
        else if (b == 0xED) {
            more = 2;
            high = 0x9F;
        }   // no surrogates
        else if (b >= 0xE1 && b <= 0xEF)
            more = 2;
        else if (b == 0xF0) {
            more = 3;
            low = 0x90;
        } else if (b == 0xF4) {
            more = 3;
            high = 0x8F;
        }   // nothing above U+10FFFF
        else if (b >= 0xF1 && b <= 0xF3)
            more = 3;
        else
            return false;
        if (i + more >= n)
            return false;   // cut short at the end
        for (int k = 1; k <= more; ++k) {
            const unsigned char c = p[i + k];
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF))
                return false;
        }
        multibyte = true;
        i += more + 1;
    }
    return multibyte;
}

}   // namespace

QByteArray codificarWindows1252(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = char(c);
        } else {
            for (int k = 0; k < 32; ++k) {
                if (kCp1252High[k] == c) {
                    b = char(0x80 + k);
                    break;
                }
            }
        }
        bytes[i] = b;
    }
    return bytes;
}

QString decodificarArquivo(const QByteArray& bytes)
{
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom);
        return decoder.decode(bytes);   // the decoder drops the mark itself
    }
    if (utf8SemMarca(bytes))
        return QString::fromUtf8(bytes);
    return fromWindows1252(bytes);
}

QByteArray lerBytesArquivoEpta(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(path, file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(path, file.errorString()).toStdString());
    return bytes;
}

namespace {

void utf8De(char16_t c, QByteArray& out)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

}   // namespace

QString lerArquivoEpta(const QString& path)
{
    return decodificarArquivo(lerBytesArquivoEpta(path));
}

ArquivoEpta ArquivoEpta::ler(const QString& path)
{
    return deBytes(lerBytesArquivoEpta(path));
}

ArquivoEpta ArquivoEpta::deBytes(const QByteArray& bytes)
{
    ArquivoEpta a;
    if (QStringConverter::encodingForData(bytes)) {
        // A file with a byte-order mark is decoded whole; its UTF-8 form is then cut like any other.
        const QByteArray utf8 = decodificarArquivo(bytes).toUtf8();
        a.acrescentar(utf8.constData(), utf8.size(), false);
    } else if (utf8SemMarca(bytes)) {
        a.acrescentar(bytes.constData(), bytes.size(), false);
    } else {
        a.acrescentar(bytes.constData(), bytes.size(), true);
    }
    return a;
}

QString ArquivoEpta::sha256() const
{
    return QString::fromLatin1(QCryptographicHash::hash(m_texto, QCryptographicHash::Sha256).toHex());
}

void ArquivoEpta::acrescentar(const char* dados, qsizetype tamanho, bool windows1252)
{
    // Blanks and control characters are the bytes up to 0x20 in both Windows-1252 and UTF-8, and
    // neither uses such a byte inside another character; so the text is trimmed and cut on bytes.
    const auto byte = [dados](qsizetype i) { return static_cast<unsigned char>(dados[i]); };
    qsizetype begin = 0, end = tamanho;
    while (begin < end && byte(begin) <= 0x20)
        ++begin;
    while (end > begin && byte(end - 1) <= 0x20)
        --end;
    m_texto.clear();
    m_inicios.clear();
    if (begin == end)
        return;
    m_texto.reserve(end - begin + (end - begin) / 8 + 16);
    m_inicios.push_back(0);
    // The bytes that need a look: line breaks, and in Windows-1252 the characters above ASCII.
    bool especial[256] = {};
    especial[uchar('\r')] = especial[uchar('\n')] = true;
    if (windows1252)
        for (int b = 0x80; b < 0x100; ++b)
            especial[b] = true;
    qsizetype copiar = begin;   // start of the bytes that go over unchanged
    for (qsizetype i = begin; i < end; ++i) {
        const unsigned char b = byte(i);
        if (!especial[b])
            continue;
        m_texto.append(dados + copiar, i - copiar);
        if (b == '\r' || b == '\n') {
            if (b == '\r' && i + 1 < end && byte(i + 1) == '\n')
                ++i;
            m_texto.append("\r\n", 2);
            m_inicios.push_back(m_texto.size());
        } else {
            utf8De((b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b), m_texto);
        }
        copiar = i + 1;
    }
    m_texto.append(dados + copiar, end - copiar);
    m_texto.append("\r\n", 2);
}

QString ArquivoEpta::linha(int i) const
{
    const qsizetype inicio = m_inicios[size_t(i)];
    const qsizetype fim = size_t(i) + 1 < m_inicios.size() ? m_inicios[size_t(i) + 1] : m_texto.size();
    return QString::fromUtf8(m_texto.constData() + inicio, fim - inicio - 2);
}

namespace {

/// The name without folder; both separators count, since the path may come from Windows.
QString semPasta(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

/// The extension with its dot, as the host's ExtractFileExt gives it ("" without one).
QString extensaoComPonto(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

}   // namespace

QString nomeArquivoEpta(const QString& path)
{
    const QString name = semPasta(path);
    return frame::SubstituiTexto(name, extensaoComPonto(name), QString());
}

QString extensaoArquivoEpta(const QString& path)
{
    return frame::SubstituiTexto(extensaoComPonto(semPasta(path)), QStringLiteral("."), QString());
}

}   // namespace vorta::epta
