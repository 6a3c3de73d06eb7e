#pragma once
// One import worked on without windows (the epta program, tests, benchmarks): the data sets the
// console and the detail window would hold — the list of imports, the lines, the error check, the
// parameters and the product mapping — with ImportacaoEPTA on them. The header is kept in editing,
// as the detail window keeps it, and is saved in a transaction of its own.

#include "eptacoreexport.h"
#include "importacaoepta.h"

#include "platform/db/query.h"
#include "platform/db/updatesql.h"

#include <QList>
#include <QString>

#include <memory>

namespace vorta::epta {

class VORTA_EPTA_CORE_EXPORT SessaoImportacao {
public:
    /// mostrarLinhas: whether the lines data set holds the import's lines (tests look at them); the
    /// epta program leaves it empty so that its memory does not grow with the file.
    explicit SessaoImportacao(ProgressoImportacao& progresso, bool mostrarLinhas = true);
    ~SessaoImportacao();

    db::Query lista;
    db::UpdateSql updLista;
    db::Query itens;
    db::UpdateSql updItens;
    db::Query validaErros;
    db::Query parametros;
    db::UpdateSql updParametros;
    db::Query deParaProdutos;

    ImportacaoEPTA& importacao() { return *m_importacao; }

    /// A new header of today for a company, being inserted (saved by the first import).
    void novo(double codigoEmpresa);
    /// An existing import; raises when there is none with that id.
    void abrir(double id);

    /// Saves the header in a transaction of its own and puts it back into editing.
    void gravarCabecalho();

    QString situacao();
    double id();

private:
    std::unique_ptr<ImportacaoEPTA> m_importacao;
};

/// An import that a run over the company's imports left pending.
struct ImportacaoPendente {
    double id = 0;
    QString arquivo;   ///< the file's name as the header keeps it (name and extension)
    int linhasComMensagens = 0;   ///< lines whose messages keep it pending
};

/// What revalidating the pending imports of a company gave.
struct ResultadoPendentes {
    int pendentes = 0;   ///< imports found pending ('P') in the period
    int validadas = 0;   ///< of them, those that became imported ('I')
    QList<ImportacaoPendente> restantes;   ///< those still pending afterwards, in the order of their ids
};

/// What working the warnings out again over a company's imports gave.
struct ResultadoAlertas {
    int importacoes = 0;   ///< imports pending or imported ('P', 'I') in the period, all recalculated
    int linhasComAlertas = 0;   ///< lines with warnings afterwards, over all of them
};

/// Runs the validation run over every pending import of a company imported within the period, each as
/// its own unit of work (after a mapping was fixed): how many there were and how many became 'I'. A
/// failure of the database ends it with that error; the imports validated before it keep their result.
VORTA_EPTA_CORE_EXPORT ResultadoPendentes validarPendentes(ProgressoImportacao& progresso, double codigoEmpresa,
                                                           const QDate& de, const QDate& ate);

/// Works the warnings out again for every import of a company imported within the period that is
/// pending or imported (after a limit changed), each as its own unit of work; the lines' messages and
/// the situations are left as they are. A failure of the database ends it with that error.
VORTA_EPTA_CORE_EXPORT ResultadoAlertas recalcularAlertas(ProgressoImportacao& progresso, double codigoEmpresa,
                                                          const QDate& de, const QDate& ate);

}   // namespace vorta::epta
