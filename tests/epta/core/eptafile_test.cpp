// The EPTA line layout, the trimming and splitting of a file's text, its code page, and the file
// name and text an import keeps.

#include "epta/core/eptafile.h"
#include "qtprinters.h"

#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

using namespace vorta::epta;

namespace {

// A complete line of an EPTA export (202 characters).
const QString kLinha = QStringLiteral(
    "0001ABC1D23    152340         0EPTA-20250106-0001010010010000100001000010000100106/01/202507:12:000000000000000000501    350,000"
    "0005299822472500030571298460 5,890   2061,500000000101          125478,500");

// Finds a column by name in what colunasDaLinha returned, so the checks do not depend on its
// position.
QString coluna(const QList<QPair<QString, QString>>& colunas, const char* nome)
{
    for (const auto& [c, t] : colunas)
        if (c == QLatin1String(nome))
            return t;
    // Without this failure a misspelt or missing column would pass wherever an empty text is
    // expected, since the null text returned below compares equal to it.
    ADD_FAILURE() << "no column " << nome;
    return {};
}

}   // namespace

TEST(EptaLayout, CutsEveryColumnOfACompleteLine)
{
    // The expected fields rest on exact positions, so a change to the sample line must stop here
    // first.
    ASSERT_EQ(kLinha.size(), 202);
    const auto colunas = colunasDaLinha(kLinha);
    ASSERT_EQ(colunas.size(), 20);
    struct Case {
        const char* column;
        const char* text;
    };
    // Fields are cut by width alone and keep their blanks and decimal commas. The plate takes 7
    // characters, so the blanks after it belong to HODOMETRO; "   2061,500000000101" splits after
    // ten into the total "   2061,50" and the coupon "0000000101". Date and time stand together in
    // the line and come out joined by a blank.
    const Case cases[] = {
        {"IDENTIFICACAO_VEICULO", "ABC1D23"},
        {"HODOMETRO", "    152340"},
        {"HORIMETRO", "         0"},
        {"IDENTIFICADOR_CUSTOMIZADO", "EPTA-20250106-000101"},
        {"CODIGO_EMPRESA", "001"},
        {"CODIGO_FILIAL", "001"},
        {"NUMERO_POSTO", "00001"},
        {"NUMERO_TANQUE", "00001"},
        {"NUMERO_BOMBA", "00001"},
        {"NUMERO_BICO", "00001"},
        {"IDENTIFICADOR_PRODUTO", "001"},
        {"DATA_ABASTECIMENTO", "06/01/2025 07:12:00"},
        {"CODIGO_FRENTISTA", "0000000000000000501"},
        {"QUANTIDADE", "    350,000"},
        {"CPF_CNPJ_FRENTISTA", "00052998224725"},
        {"CPF_CNPJ_MOTORISTA", "00030571298460"},
        {"VALOR_UNITARIO", " 5,890"},
        {"VALOR_TOTAL_ABASTECIMENTO", "   2061,50"},
        {"NUMERO_CUPOM", "0000000101"},
        {"ENCERRANTE_BOMBA", "          125478,500"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(coluna(colunas, c.column), QString::fromUtf8(c.text)) << c.column;
    // The shortcut for a single field must agree with the column IDENTIFICADOR_CUSTOMIZADO of the
    // full cut.
    EXPECT_EQ(identificacaoDaLinha(kLinha), QStringLiteral("EPTA-20250106-000101"));
}

TEST(EptaLayout, AShortLineGivesShorterAndEmptyFields)
{
    // The identifier starts after 31 characters (4 + 7 + 10 + 10), so a line of 40 leaves 9 of
    // them: "EPTA-2025". Fields beyond the end come out empty, and the line is not refused.
    const auto colunas = colunasDaLinha(kLinha.left(40));
    EXPECT_EQ(coluna(colunas, "IDENTIFICADOR_CUSTOMIZADO"), QStringLiteral("EPTA-2025"));
    EXPECT_EQ(coluna(colunas, "CODIGO_EMPRESA"), QString());
    // The date and time pieces still meet in one text: a lone blank.
    EXPECT_EQ(coluna(colunas, "DATA_ABASTECIMENTO"), QStringLiteral(" "));
    // 31 characters end just before the identifier, the longest line that holds nothing of it.
    EXPECT_EQ(identificacaoDaLinha(kLinha.left(31)), QString());
}

TEST(EptaFileText, TrimsTheWholeTextAndSplitsAtEveryKindOfLineEnd)
{
    struct Case {
        const char* name;
        QString text;
        QStringList lines;
    };
    // CR LF is one line end, not two, or each line would be followed by an empty one. Trimming
    // applies to the ends of the whole text, not to each line: " a  b \r\n c " gives "a  b " and "
    // c", because cutting the leading blank of a line would shift its columns.
    const Case cases[] = {
        {"CR LF", QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"lone CR and lone LF",
         QStringLiteral("a\rb\nc"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"blank lines around",
         QStringLiteral("\r\n\r\n  a\r\nb  \r\n\r\n"),
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"an empty line inside counts",
         QStringLiteral("a\r\n\r\nb"),
         {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {"blanks inside a line stay", QStringLiteral(" a  b \r\n c "), {QStringLiteral("a  b "), QStringLiteral(" c")}},
        {"nothing but blanks", QStringLiteral(" \r\n\t \r\n"), {}},
        {"empty", QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linhasDoArquivo(c.text), c.lines) << c.name;
    // Every stored line ends with CR LF, the last one too, whatever line ends the file had; the
    // empty line inside stays.
    EXPECT_EQ(textoArmazenado({QStringLiteral("a"), QString(), QStringLiteral("b")}), QStringLiteral("a\r\n\r\nb\r\n"));
    // No lines give an empty text, not a lone CR LF.
    EXPECT_EQ(textoArmazenado({}), QString());
}

TEST(EptaFileText, DecodesByTheByteOrderMarkAsUtf8OrAsWindows1252)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // The UTF-16 texts hold zero bytes, so they state their length; otherwise QByteArray would
    // stop at the first zero. Some literals are split because a hex escape would take in the "A"
    // that follows it.
    const Case cases[] = {
        {"ANSI", QByteArray("A\xC7\xC3O \x80 \x93x\x94"), QStringLiteral(u"AÇÃO € “x”")},
        {"UTF-8 with its mark",
         QByteArray("\xEF\xBB\xBF"
                    "A\xC3\x87\xC3\x83O"),
         QStringLiteral(u"AÇÃO")},
        {"UTF-16 LE with its mark",
         QByteArray("\xFF\xFE"
                    "A\0\xC7\0",
                    6),
         QStringLiteral(u"AÇ")},
        {"UTF-16 BE with its mark",
         QByteArray("\xFE\xFF"
                    "\0A\0\xC7",
                    6),
         QStringLiteral(u"AÇ")},
        {"plain ASCII", QByteArray("0001ABC1D23"), QStringLiteral("0001ABC1D23")},
        {"UTF-8 without a mark", QByteArray("A\xC3\x87\xC3\x83O \xE2\x82\xAC \xF0\x9F\x9A\x9A"),
         QStringLiteral(u"AÇÃO € 🚚")},
        {"UTF-8 cut short in its last letter stays ANSI", QByteArray("A\xC3\x87\xC3"), QStringLiteral(u"AÃ‡Ã")},
        {"an overlong form is not UTF-8", QByteArray("A\xC0\xAF"), QStringLiteral(u"AÀ¯")},
        {"a surrogate is not UTF-8", QByteArray("\xED\xA0\x80 \xC3\x87"), QStringLiteral(u"í\u00A0€ Ã‡")},
        {"ANSI that happens to hold a UTF-8 pair stays ANSI", QByteArray("\xC3\xA9 \xE9"), QStringLiteral(u"Ã© é")},
    };
    // Without a mark the choice is made for the whole file: it is UTF-8 only if every byte fits.
    // In "\xC3\xA9 \xE9" the first pair is a valid letter but the last byte is not, so all of it
    // is read as Windows-1252, "Ã© é".
    for (const Case& c : cases)
        EXPECT_EQ(decodificarArquivo(c.bytes), c.text) << c.name;
}

TEST(EptaFileText, TheFileHeldOnceGivesTheSameLinesAndStoredText)
{
    // The import holds a file once, as the stored UTF-8 text cut on bytes; it must give what
    // decoding, trimming and splitting the text gives, for every encoding and line end.
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // No expected text here: the reference is the decoding and splitting of the text, whose
    // results the tests above fix with literals. The UTF-16 case has line ends of two bytes per
    // character, so cutting on bytes works only once the text is in UTF-8.
    const Case cases[] = {
        {"CR LF", QByteArray("a1\r\nb2\r\n")},
        {"lone CR, lone LF, CR LF mixed", QByteArray("a\rb\nc\r\nd")},
        {"blank lines and blanks around", QByteArray("\r\n \t\r\n  a  \r\n\r\nb \t\r\n\r\n")},
        {"empty lines inside", QByteArray("a\n\n\nb")},
        {"Windows-1252 above ASCII", QByteArray("A\xC7\xC3O \x80\r\n\x93x\x94 \x81\x8D\xA0\xFF")},
        {"UTF-8 with its mark",
         QByteArray("\xEF\xBB\xBF"
                    "  A\xC3\x87\r\n\xC3\x83O\n")},
        {"UTF-16 LE with its mark",
         QByteArray("\xFF\xFE"
                    "A\0\r\0\n\0\xC7\0 \0",
                    12)},
        {"UTF-8 without a mark", QByteArray("  A\xC3\x87\xC3\x83O\r\n\xE2\x82\xAC x \xF0\x9F\x9A\x9A\n")},
        {"almost UTF-8: read as Windows-1252", QByteArray("A\xC3\x87\r\n\xC3O\n")},
        {"nothing but blanks", QByteArray(" \r\n\t \r\n")},
        {"empty", QByteArray()},
        {"one line without an end", QByteArray("0001ABC1D23")},
    };
    for (const Case& c : cases) {
        // The long way round: decode all the bytes, then trim and split the text.
        const QStringList esperadas = linhasDoArquivo(decodificarArquivo(c.bytes));
        const ArquivoEpta arquivo = ArquivoEpta::deBytes(c.bytes);
        // Gathered through linhas() and linha(i), so the number of lines is compared as well as
        // their content.
        QStringList linhas;
        for (int i = 0; i < arquivo.linhas(); ++i)
            linhas << arquivo.linha(i);
        EXPECT_EQ(linhas, esperadas) << c.name;
        // The stored text is UTF-8 whatever the encoding of the file, and follows the same CR LF
        // rule as the free function textoArmazenado.
        EXPECT_EQ(QString::fromUtf8(arquivo.textoArmazenado()), textoArmazenado(esperadas)) << c.name;
    }
}

TEST(EptaFileText, AFileThatCannotBeReadNamesItself)
{
    // A new, empty directory, so the path inside it surely does not exist.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("faltando.txt"));
    // Both ways of reading a file, to text and to ArquivoEpta, must fail in the same manner.
    for (const auto& ler :
         std::initializer_list<std::function<void()>>{[&] { lerArquivoEpta(path); }, [&] { ArquivoEpta::ler(path); }}) {
        try {
            ler();
            // Reached only when nothing was thrown: a missing file taken as empty would look like
            // an import without lines.
            ADD_FAILURE() << "a missing file must not read as empty";
        } catch (const std::exception& e) {
            // The path must be in the message, which is read as UTF-8.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
        }
    }
}

TEST(EptaFileName, NameAndExtensionKeptInTheHeader)
{
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
    };
    // Backslash and slash both separate directories, whatever the system the test runs on. A
    // doubled ".txt.txt" leaves the name whole and gives the extension once; a dot in a directory,
    // as in "epta.d", is not an extension; upper and lower case are kept.
    const Case cases[] = {
        {"C:\\EPTA\\ABAST0101.txt", "ABAST0101", "txt"},
        {"/home/epta/ABAST0101.txt", "ABAST0101", "txt"},
        {"/home/epta/ABAST0101", "ABAST0101", ""},
        {"/home/epta/a.txt.txt", "a", "txt"},
        {"/home/epta.d/ABAST", "ABAST", ""},
        {"/home/epta/abast.TXT", "abast", "TXT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nomeArquivoEpta(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(extensaoArquivoEpta(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension)) << c.path;
    }
}
