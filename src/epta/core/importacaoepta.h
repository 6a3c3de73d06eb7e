#pragma once
// The work of the import detail window, without the window: importing an EPTA file into the open
// header, removing an import's lines, validating one line and all lines, and handing the import to
// the server for processing or undo. The detail window drives it with its log, progress bar and
// message boxes; the epta tool drives it from the command line. Both run this code.

#include "eptacoreexport.h"

#include "platform/db/unitofwork.h"

#include <QColor>
#include <QString>
#include <QVariantList>

#include <exception>
#include <functional>
#include <optional>

namespace vorta::db {
class Query;
class UpdateSql;
}   // namespace vorta::db

namespace vorta::epta {

class ArquivoEpta;

/// Where the runs report: the progress log and the progress bar of the detail window.
class VORTA_EPTA_CORE_EXPORT ProgressoImportacao {
public:
    virtual ~ProgressoImportacao();
    virtual void limparProgresso() = 0;
    /// One log line; a colour other than black makes it bold.
    virtual void adicionarProgresso(const QString& texto, const QColor& cor) = 0;
    /// The bar back to 0 with a new maximum.
    virtual void iniciarBarra(int maximo) = 0;
    virtual void avancarBarra() = 0;
};

/// The data sets the work reads and writes: the console's header list (its current row is the
/// import), the import's lines, the error check, and the console's parameters and product mapping.
struct DadosImportacao {
    db::Query& cabecalho;
    db::Query& itens;
    db::Query& validaErros;
    db::Query& parametros;
    db::Query& deParaProdutos;
    /// Whether the lines data set shows the import's lines (the detail window's grid). Without it
    /// (the epta program) the data set stays empty, so a run's memory does not grow with the file.
    bool mostrarLinhas = true;
};

class VORTA_EPTA_CORE_EXPORT ImportacaoEPTA {
public:
    static const QColor verde;
    static const QColor vermelho;
    /// The warnings of the lines: a line with warnings and no messages, and the log of the warnings.
    static const QColor laranja;

    /// gravarCabecalho saves the header in a transaction of its own and puts it back into editing.
    /// The lines data set gets its insert and post behaviour from here (novoItem, itemGravado).
    ImportacaoEPTA(DadosImportacao dados, ProgressoImportacao& progresso, std::function<void()> gravarCabecalho);
    ~ImportacaoEPTA();
    ImportacaoEPTA(const ImportacaoEPTA&) = delete;
    ImportacaoEPTA& operator=(const ImportacaoEPTA&) = delete;

    /// Gives the lines data set its statement and update statements, with cached updates.
    static void prepararItens(db::Query& itens, db::UpdateSql& upd);
    /// A new line takes its key from the sequence and the header's id.
    void novoItem();
    /// A posted line is written to the database at once, outside any explicit transaction.
    void itemGravado();

    /// Reopens the lines of the current header (no lines when they are not shown).
    void abrirItens();
    /// Chooses a file through the dialog service and stores its lines under the header. Imports,
    /// like validation runs, are refused (a warning, then a silent abort) once the import was
    /// processed or cancelled. The run is one unit of work: the lines, their messages, the removal
    /// of the old lines, the header's situation and file name and the stored text with its
    /// fingerprint (ArquivoEpta::sha256) are committed
    /// together by the header's save at the end; a failure of the database itself (a full disk, an
    /// I/O error, a lock held too long, a lost session) undoes the whole run.
    void importarArquivo();
    /// Imports a known file without asking for it (no folder needed). A new header is first saved by
    /// the run, in its unit of work: a run that is undone leaves no import behind.
    void importarArquivo(const QString& path);
    /// The same with the file's bytes already read (the folder import imports exactly the content it
    /// fingerprinted); path gives the name kept in the header.
    void importarArquivo(const QString& path, const QByteArray& conteudo);
    /// Removes the lines of the current import; false when the removal failed. Not pending: warns
    /// and ends the action silently.
    bool apagarRegistrosImportados();
    /// Checks the current line, writes its messages, posts it; true when it is valid.
    bool validarRegistro();
    /// Validates every line again and sets the situation from the outcome, as one unit of work.
    void validarErros();
    /// Works the warnings of the lines out again (after a limit changed) for a pending or imported
    /// import, as one unit of work, and logs them; the lines' messages and the situation stay as they
    /// are. A failure of the database undoes it and is raised.
    void recalcularAlertas();
    /// Processing of an imported import, after the user's yes; true when it is processed afterwards.
    /// The server sets the situation with its work; the header is then read back from the database,
    /// so a failed save afterwards cannot leave it behind.
    bool processar();
    /// Undo of a processed import, likewise; true when it is cancelled afterwards.
    bool desfazer();
    /// Whether some line of the current import has messages.
    bool possuiErros();
    /// Whether the last import, validation run, processing or undo reported a failure (a red line).
    bool falhou() const { return m_falhou; }
    /// How many lines of the import had warnings at the end of the last import or validation run.
    int linhasComAlertas() const { return m_linhasComAlertas; }
    /// The error with which the server refused the last processing or undo (logged in red, the
    /// situation unchanged); null when it did not refuse. The window hands a refusal of the online
    /// accounting on to the application's error handling, which lists the inconsistencies.
    std::exception_ptr recusaDoServidor() const { return m_recusa; }

private:
    /// How the reading and the writing of a run's file ended: what the wrap-up does with the run.
    struct ResultadoLinhas {
        enum class Fim {
            Gravadas,   ///< every line stored, none with messages: the import becomes Importado
            Pendente,   ///< lines with messages, a line or removal that failed, or a stop: Pendente
            NaoLido,   ///< the file could not be read: Pendente, the file imported before kept
            Desfeita,   ///< the database itself failed: nothing of the run is kept
        };
        Fim fim = Fim::Gravadas;
        QString erro;   ///< what ended the loop of the lines, logged in red by the wrap-up
        std::exception_ptr parada;   ///< a stop raised again after the wrap-up
    };
    /// The run's unit of work (an import or validation run): joins a transaction already open and
    /// leaves it to its owner; its statements have the long time limit.
    void abrirUnidade(std::optional<db::UnitOfWork>& unidade);
    bool processarOuDesfazer(bool processar);
    void exigirPendenteOuImportada();
    /// The values of a header that was never saved (being inserted); empty for a stored one.
    QVariantList valoresSeNovo();
    /// The header as stored; a new header (its values given) is new again when its first save was undone.
    void restaurarCabecalho(const QVariantList& novo = {});
    /// Ends a run whose work was rolled back (unit already undone): the header as stored, the log's
    /// last red line naming what was undone (corrida: "Importação", "Validação"), the lines reopened,
    /// and the error raised.
    [[noreturn]] void encerrarDesfeita(const QString& corrida, const std::exception_ptr& erro,
                                       const QVariantList& novo = {});
    void gravarAntesDasLinhas();
    void importarEscolhido(const QString& path, const QByteArray* conteudo = nullptr);
    /// After the file was read: the overwrite question, the unit with a new header's first save, the
    /// removal of the old lines and the lines.
    ResultadoLinhas gravarArquivo(const QString& path, const ArquivoEpta& arquivo, const QVariantList& novo,
                                  std::optional<db::UnitOfWork>& unidade);
    /// Stores every line of the file with its messages, logging each once the database has it; true
    /// when some line has messages. Raises what ends the loop, once the lines before it are logged.
    bool gravarLinhas(const ArquivoEpta& arquivo);
    /// The run's wrap-up: the warnings, the header's situation and file, the stored text, the commit.
    void concluirImportacao(const QString& path, const ArquivoEpta& arquivo, const ResultadoLinhas& resultado,
                            const QVariantList& novo, std::optional<db::UnitOfWork>& unidade);
    /// The header's situation and file name by the run's outcome, with the log's last lines.
    void marcarCabecalho(const QString& path, const ResultadoLinhas& resultado);
    /// Checks every stored line again and writes back the messages that change; true when some line
    /// has messages.
    bool revalidarLinhas();
    double idCabecalho();
    void logarVazio(const QColor& cor);
    /// The server works the warnings of the import's lines out again, in the open unit of work.
    void calcularAlertas();
    /// Logs each line with warnings and their count (nothing when there are none).
    void registrarAlertas();

    DadosImportacao m_dados;
    ProgressoImportacao& m_progresso;
    std::function<void()> m_gravarCabecalho;
    bool m_falhou = false;
    int m_linhasComAlertas = 0;
    std::exception_ptr m_recusa;
};

}   // namespace vorta::epta
