#pragma once
// Importing the EPTA folder of a company: every file there that was not imported before, oldest
// first, each into a new import of its own, and optionally processed. A file counts as imported by
// its content: its SHA-256, kept in VORTA_FRO.ARQUIVO_EPTA_IMPORTADO in the same unit of work as its
// import, or the fingerprint of its text that every import's header keeps however the file came (the
// window, epta import). A renamed copy or a file delivered again is skipped while an import that is not
// cancelled holds it, a changed file under an old name is imported, and two runs at once never import
// one file twice (the second run's record is refused).

#include "eptacoreexport.h"
#include "importacaoepta.h"
#include "situacaoimportacao.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vorta::epta {

/// What became of one file of the folder.
struct VORTA_EPTA_CORE_EXPORT ArquivoDaPasta {
    enum class Resultado {
        Importado,   ///< imported into a new import
        Alterado,   ///< imported; a file of the same name with another content was imported before
        Ignorado,   ///< not imported: imported before, the same content as another file, still being written
        Falhou,   ///< not imported (unreadable, the database refused it), or its import or processing failed
    };

    QString nome;   ///< the file's name in the folder
    Resultado resultado = Resultado::Falhou;
    double importacao = 0;   ///< the new import; for a skipped file the import that holds its content; 0: none
    QString situacao;   ///< the import's situation at the end ('P', 'I', 'R'); empty without an import
    int linhas = 0;   ///< lines stored
    int mensagens = 0;   ///< of them, lines with messages
    int alertas = 0;   ///< of them, lines with warnings
    QString detalhe;   ///< why it was skipped, what failed, what changed
    bool ok = false;   ///< ended where the run aimed ('I', or 'R' when processing); a skipped file is fine

    /// "importado", "alterado", "ignorado", "falhou".
    static QString textoResultado(Resultado r);
    /// The header of the tab-separated output; columns are found by name (a new count goes before DETALHE).
    static QString cabecalhoTexto();
    /// One tab-separated line, in the columns of cabecalhoTexto().
    QString linhaTexto() const;
    /// One JSON object, compact, on one line (keys as the text columns, in lower case, plus "ok").
    QByteArray linhaJson() const;
};

struct OpcoesPasta {
    double codigoEmpresa = 0;
    QString pasta;   ///< empty: CAMINHO_ARQUIVO_EPTA of the parameters
    QStringList filtros{QStringLiteral("*.txt")};   ///< names taken, without regard to case
    bool processar = false;   ///< process each import that ends 'I'
    int esperaMs = 2000;   ///< pause between the two looks at each file's size and time
    DireitosImportacao direitos;   ///< the rights the run has in the company (processing needs its own)
};

class VORTA_EPTA_CORE_EXPORT ImportacaoPasta {
public:
    /// progresso receives the log of every import and processing run (the detail window's log).
    ImportacaoPasta(OpcoesPasta opcoes, ProgressoImportacao& progresso);

    /// Whether the run can start; gives the folder it reads (the option, else the parameters'). Raises
    /// a message in Portuguese when the company is not registered, or no folder is set, or it does not
    /// exist, is not a folder or cannot be read.
    QString verificar() const;

    /// Imports the folder; aoConcluir is told of each file once it is done. Raises (nothing imported)
    /// when the folder is bad; one file's failure is that file's result and the others go on.
    QList<ArquivoDaPasta> importar(const std::function<void(const ArquivoDaPasta&)>& aoConcluir = {});

    /// Waits between the two looks at the files (by default it sleeps); tests act on the folder there.
    std::function<void(int ms)> pausa;

private:
    struct Candidato;
    ArquivoDaPasta importarUm(const Candidato& c);
    ArquivoDaPasta importarConteudo(const Candidato& c, const QByteArray& conteudo, const QString& sha256);

    OpcoesPasta m_opcoes;
    ProgressoImportacao& m_progresso;
};

}   // namespace vorta::epta
