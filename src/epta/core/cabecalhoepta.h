#pragma once
// The list of imports and a new header, as the console and the epta tool use them.

#include "eptacoreexport.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vorta::db {
class Query;
class UpdateSql;
}   // namespace vorta::db

namespace vorta::epta {

/// Which situations the list shows.
struct SituacoesFiltro {
    bool pendentes = true;
    bool importados = true;
    bool processados = true;
    bool cancelados = false;
};

/// What the console needs to show an import it does not list: its company, day and situation letter.
struct CabecalhoImportacao {
    double codigoEmpresa = 0;
    QDate data;
    QString situacao;
};

/// The header of import id; none when there is no such import.
VORTA_EPTA_CORE_EXPORT std::optional<CabecalhoImportacao> lerCabecalho(double id);

/// Gives the list data set its statement and update statements, with cached updates.
VORTA_EPTA_CORE_EXPORT void prepararImportacoes(db::Query& lista, db::UpdateSql& upd);
/// Reopens the list for a company, a period of whole days and the ticked situations.
VORTA_EPTA_CORE_EXPORT void abrirImportacoes(db::Query& lista, double codigoEmpresa, const QDate& inicial,
                                             const QDate& final, const SituacoesFiltro& situacoes);
/// The defaults of a header just inserted into the list: key from its sequence, the server's date
/// and time, the company, situation 'P' and the database user.
VORTA_EPTA_CORE_EXPORT void preencherNovoCabecalho(db::Query& lista, double codigoEmpresa);

/// The name under which an import without a stored file name is written: "ImportacaoEPTA-ZNT", the
/// id, every digit of the local date and time as the workstation writes them, ".txt".
VORTA_EPTA_CORE_EXPORT QString gerarNomeArquivo(double id, const QDateTime& agora);

/// What abrirArquivoImportado wrote: the temporary copy (empty when nothing was written), the file's
/// text, and whether the workstation's program opened it.
struct ArquivoAberto {
    QString caminho;
    QString texto;
    bool aberto = false;
};

/// Writes the file an import stored into the temporary folder under its name and opens it with the
/// program the workstation associates with it; "Falha ao abrir o arquivo." when it cannot be written.
/// Whether a program opened it is returned, for the caller to show the text itself where none did.
/// Nothing happens for an unknown import. The copy stays until the caller removes it.
VORTA_EPTA_CORE_EXPORT ArquivoAberto abrirArquivoImportado(double id);
/// The question before an import is deleted, naming it and its file (name and extension as stored;
/// "sem arquivo" when it stored none).
VORTA_EPTA_CORE_EXPORT QString perguntaExclusao(double id, const QString& nomeArquivo, const QString& extensao);

}   // namespace vorta::epta
