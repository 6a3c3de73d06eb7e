#pragma once
// Writes the rows of a data set to a spreadsheet file, one row at a time, with the columns of a grid
// (GridColumn: field, caption, display picture, memo):
//  - xlsx: numbers as numbers with the column's picture ("#,##0.000" for ",0.000"), dates as Excel
//    dates shown dd/mm/yyyy hh:mm:ss, texts as texts; the header row bold and frozen; a row marked
//    as an error in red, one marked as a warning in orange; memo columns wrapped, each message of
//    the cell on a line of its own. Written in libxlsxwriter's constant-memory mode: memory does not
//    grow with the rows.
//  - CSV: UTF-8 with a byte-order mark, CR LF line ends, the dialect of textocsv.h.
// The file is written under a temporary name in the destination's folder and takes the
// destination's name only when it is complete: a failure (or an export given up) leaves the folder as
// it was, and an existing file of that name is replaced whole or not at all. A symbolic link is
// followed (its target is the file replaced). A character device or a FIFO (/dev/null, a named pipe)
// and standard output ("-") are written through once the file is complete, never replaced by a file;
// a block device or a socket is refused.
//
//     ExportacaoPlanilha planilha(caminho, FormatoPlanilha::Xlsx, QStringLiteral("Importação 12"), gradeItens().colunas);
//     itens.stream([&] { planilha.escreverLinha(itens, destaque(itens)); });
//     planilha.concluir();

#include "eptacoreexport.h"

#include "platform/ui/gridcolumn.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class QIODevice;

namespace vorta::db {
class Query;
}

namespace vorta::epta {

enum class FormatoPlanilha { Xlsx, Csv };

/// How a row stands out, as the grid draws it.
enum class DestaqueLinha { Nenhum, Erro, Alerta };

/// The destination that stands for standard output.
inline constexpr QLatin1String saidaPadrao{"-"};

/// A file that cannot be written, in words for the user (Portuguese).
class VORTA_EPTA_CORE_EXPORT ErroExportacao : public std::runtime_error {
public:
    explicit ErroExportacao(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) { }
    QString mensagem() const { return QString::fromStdString(what()); }
};

/// The format a file name asks for by its extension (.xlsx or .csv, any case); none for another.
VORTA_EPTA_CORE_EXPORT std::optional<FormatoPlanilha> formatoPelaExtensao(const QString& caminho);
/// "xlsx" or "csv" as typed (any case); none for another.
VORTA_EPTA_CORE_EXPORT std::optional<FormatoPlanilha> formatoPeloNome(const QString& nome);

class VORTA_EPTA_CORE_EXPORT ExportacaoPlanilha {
public:
    /// Creates the temporary file (beside the file `caminho` names, or in the temporary folder for a
    /// device, a FIFO or saidaPadrao) and writes the header row; raises ErroExportacao when the folder
    /// does not exist or cannot be written, or the destination is of a kind not written to. nomeAba: the xlsx sheet's name (at most 31
    /// characters; characters Excel refuses become "-").
    ExportacaoPlanilha(const QString& caminho, FormatoPlanilha formato, const QString& nomeAba,
                       const QList<ui::GridColumn>& colunas);
    /// CSV to a device already open (standard output), with neither a temporary file nor a byte-order
    /// mark; concluir() flushes it.
    ExportacaoPlanilha(QIODevice& saida, const QList<ui::GridColumn>& colunas);
    /// Removes the temporary file of an export that was not concluded.
    ~ExportacaoPlanilha();
    ExportacaoPlanilha(const ExportacaoPlanilha&) = delete;
    ExportacaoPlanilha& operator=(const ExportacaoPlanilha&) = delete;

    /// Writes the current record of a data set as the next row (a column whose field it lacks stays empty).
    void escreverLinha(db::Query& registro, DestaqueLinha destaque = DestaqueLinha::Nenhum);
    /// Completes the file and gives it the destination's name (or writes it through to the device,
    /// FIFO or standard output); raises ErroExportacao when that fails (nothing is left behind then).
    void concluir();
    /// Rows written below the header.
    int linhas() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}   // namespace vorta::epta
