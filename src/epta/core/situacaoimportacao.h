#pragma once
// The situations of an EPTA import, as the header's SITUACAO stores them, and what may be done with an
// import in each. The windows map these to their buttons and captions; the epta tool and the folder
// import ask the same questions.

#include "eptacoreexport.h"

#include <QString>

#include <optional>

namespace vorta::epta {

enum class SituacaoImportacao { Pendente, Importado, Processado, Cancelado };

/// The letter SITUACAO stores: 'P', 'I', 'R', 'C'.
VORTA_EPTA_CORE_EXPORT QString letra(SituacaoImportacao situacao);
/// The situation a stored letter names; none for anything else (a header not saved yet).
VORTA_EPTA_CORE_EXPORT std::optional<SituacaoImportacao> situacaoDe(const QString& letra);

/// The user's rights over the imports of the session's company, as the host gives them (its
/// insert and update flags; on a server also the login's rights in the company). Every right unless
/// taken away.
struct DireitosImportacao {
    bool incluir = true;   ///< a file into an import: the run writes its lines
    bool alterar = true;   ///< a validation run rewrites the lines' messages
    bool processar = true;   ///< processing and undoing write the stock requisitions

    /// No right at all: an import only looked at.
    static DireitosImportacao nenhum() { return {false, false, false}; }
};

/// What may be done with an import now.
struct AcoesImportacao {
    bool importar = false;   ///< a file (again) and a validation run: pending or imported, with the insert right
    bool processar = false;   ///< an imported import, with the process right
    bool desfazer = false;   ///< a processed import, with the process right
    bool validarErros = false;   ///< some line has messages, with the update right
    bool recalcularAlertas = false;   ///< the warnings again: pending or imported, with the update right
};
/// What the situation of an import, its lines' messages and the user's rights allow.
VORTA_EPTA_CORE_EXPORT AcoesImportacao acoesPermitidas(std::optional<SituacaoImportacao> situacao, bool possuiErros,
                                                       const DireitosImportacao& direitos);

}   // namespace vorta::epta
