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

/// What may be done with an import now.
struct AcoesImportacao {
    bool importar = false;   ///< a file (again) and a validation run: pending or imported
    bool processar = false;   ///< an imported import
    bool desfazer = false;   ///< a processed import
    bool validarErros = false;   ///< some line has messages
};
VORTA_EPTA_CORE_EXPORT AcoesImportacao acoesPermitidas(std::optional<SituacaoImportacao> situacao, bool possuiErros);

}   // namespace vorta::epta
