// The EPTA file reader on any bytes: decoding (byte-order marks, UTF-8, Windows-1252), trimming,
// splitting into lines, the text kept in the header and the cutting of each line into the layout's
// columns. Besides running clean, the file held once (ArquivoEpta) must give the same lines (as UTF-8
// keeps them) and the same stored text as the step-by-step functions, and every line every column.

#include "fuzzcheck.h"

#include "epta/core/eptafile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace vorta::epta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const ArquivoEpta arquivo = ArquivoEpta::deBytes(bytes);
    const QStringList linhas = linhasDoArquivo(decodificarArquivo(bytes));

    FUZZ_CHECK(arquivo.linhas() == linhas.size());
    // The file held once keeps its text as UTF-8, as the header stores it: a character UTF-8 cannot
    // hold (a lone UTF-16 surrogate) reads back as the stored text gives it.
    for (int i = 0; i < arquivo.linhas(); ++i)
        FUZZ_CHECK(arquivo.linha(i) == QString::fromUtf8(linhas.at(i).toUtf8()));
    FUZZ_CHECK(arquivo.textoArmazenado() == textoArmazenado(linhas).toUtf8());

    for (const QString& linha : linhas) {
        const auto colunas = colunasDaLinha(linha);
        FUZZ_CHECK(colunas.size() == 20);
        for (const auto& coluna : colunas)
            FUZZ_CHECK(coluna.second.size() <= linha.size() + 1);   // the date and time pieces joined by a blank
        FUZZ_CHECK(identificacaoDaLinha(linha).size() <= 20);
    }
    // The ANSI encoding never grows a text's length: one byte per character, '?' for what it lacks.
    if (!linhas.isEmpty())
        FUZZ_CHECK(codificarWindows1252(linhas.first()).size() <= linhas.first().size());
    return 0;
}
