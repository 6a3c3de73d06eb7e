#pragma once
// The EPTA export file: one fuelling per line in fixed-width fields. Reading the file (its code
// page), trimming its text, cutting its lines into the item table's columns, and the file name and
// text that an import keeps in its header.

#include "eptacoreexport.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace vorta::epta {

/// One field of the line layout: 1-based start, length and the item column it feeds.
struct EptaField {
    int start;
    int length;
    const char* column;
};

/// The line layout in the order of the item table. The fuelling date (81, 10) and time (91, 8) are
/// two pieces of DATA_ABASTECIMENTO; characters 1 to 4 are not read; a complete line has 202.
VORTA_EPTA_CORE_EXPORT const std::array<EptaField, 21>& eptaLayout();

/// The characters of a line from a 1-based start, at most length of them; shorter or empty when the
/// line ends earlier.
VORTA_EPTA_CORE_EXPORT QString campoEpta(const QString& line, int start, int length);

/// The column texts of one line, in layout order, with the date and time pieces joined by one blank
/// into DATA_ABASTECIMENTO: 20 pairs of column name and text, untrimmed.
VORTA_EPTA_CORE_EXPORT QList<QPair<QString, QString>> colunasDaLinha(const QString& line);

/// The identification of the fuelling as the progress log shows it (characters 32 to 51).
VORTA_EPTA_CORE_EXPORT QString identificacaoDaLinha(const QString& line);

/// The whole text without leading and trailing blanks and control characters.
VORTA_EPTA_CORE_EXPORT QString textoAparado(const QString& text);

/// The fuellings of a file's text: trimmed, then split at CR LF, a lone CR or a lone LF. Every
/// remaining line counts, empty ones included; an empty text has none.
VORTA_EPTA_CORE_EXPORT QStringList linhasDoArquivo(const QString& text);

/// The text kept in the header: every line followed by CR LF.
VORTA_EPTA_CORE_EXPORT QString textoArmazenado(const QStringList& lines);

/// Decodes a file's bytes: by its byte-order mark when it has one (UTF-8, UTF-16 LE/BE); as UTF-8 when
/// they are valid UTF-8 holding multi-byte sequences; otherwise in the workstation's ANSI code page
/// (Windows-1252).
VORTA_EPTA_CORE_EXPORT QString decodificarArquivo(const QByteArray& bytes);

/// Encodes a text in the workstation's ANSI code page (Windows-1252); a character it lacks becomes '?'.
VORTA_EPTA_CORE_EXPORT QByteArray codificarWindows1252(const QString& text);

/// The bytes of a whole file; a file that cannot be read raises an error naming it.
VORTA_EPTA_CORE_EXPORT QByteArray lerBytesArquivoEpta(const QString& path);
/// Reads and decodes a whole file; a file that cannot be read raises an error naming it.
VORTA_EPTA_CORE_EXPORT QString lerArquivoEpta(const QString& path);

/// A file's fuellings held once, as the header keeps them: the stored text (trimmed, every line
/// followed by CR LF, in UTF-8) and where each line starts in it. The lines and the stored text are
/// those of linhasDoArquivo() and textoArmazenado() of the decoded text.
class VORTA_EPTA_CORE_EXPORT ArquivoEpta {
public:
    ArquivoEpta() = default;
    /// Reads and decodes a whole file (as lerArquivoEpta); raises an error naming it when unreadable.
    static ArquivoEpta ler(const QString& path);
    /// From a file's bytes, decoded as decodificarArquivo() does.
    static ArquivoEpta deBytes(const QByteArray& bytes);

    int linhas() const { return int(m_inicios.size()); }
    /// Line i (0-based), without its line break.
    QString linha(int i) const;
    /// The text kept in the header, UTF-8.
    const QByteArray& textoArmazenado() const { return m_texto; }
    /// The fingerprint the header keeps of the file: the SHA-256 of the stored text, in hex. A file
    /// saved again in another encoding or with other line ends has the same one.
    QString sha256() const;

private:
    void acrescentar(const char* dados, qsizetype tamanho, bool windows1252);

    QByteArray m_texto;
    std::vector<qsizetype> m_inicios;
};

/// The file name kept in the header: the path's name without folder, every occurrence of its
/// extension (dot included) removed. C:\EPTA\ABAST0101.txt gives ABAST0101.
VORTA_EPTA_CORE_EXPORT QString nomeArquivoEpta(const QString& path);
/// The extension kept in the header, without any dot: "txt"; empty when the name has none.
VORTA_EPTA_CORE_EXPORT QString extensaoArquivoEpta(const QString& path);

}   // namespace vorta::epta
