/*
 * Translates between the situations of an import and their stored letters through one table, and
 * derives from situation, messages and rights which actions are open.
 */
#include "situacaoimportacao.h"

namespace vorta::epta {

namespace {

struct Letra {
    SituacaoImportacao situacao;
    char letra;
};

// Both directions read this table, so a new situation needs its row here; without it letra gives
// an empty text and situacaoDe no value.
constexpr Letra kLetras[] = {
    {SituacaoImportacao::Pendente, 'P'},
    {SituacaoImportacao::Importado, 'I'},
    {SituacaoImportacao::Processado, 'R'},
    {SituacaoImportacao::Cancelado, 'C'},
};

}   // namespace

QString letra(SituacaoImportacao situacao)
{
    for (const Letra& l : kLetras)
        if (l.situacao == situacao)
            return QString(QLatin1Char(l.letra));
    return {};
}

std::optional<SituacaoImportacao> situacaoDe(const QString& letra)
{
    for (const Letra& l : kLetras)
        if (letra.size() == 1 && letra.front() == QLatin1Char(l.letra))
            return l.situacao;
    return std::nullopt;
}

AcoesImportacao acoesPermitidas(std::optional<SituacaoImportacao> situacao, bool possuiErros,
                                const DireitosImportacao& direitos)
{
    // The actions start out as false. A missing situation equals none of the values compared, so
    // it leaves just validarErros possible, given messages and the update right.
    AcoesImportacao a;
    a.importar = direitos.incluir
        && (situacao == SituacaoImportacao::Pendente || situacao == SituacaoImportacao::Importado);
    a.processar = direitos.processar && situacao == SituacaoImportacao::Importado;
    a.desfazer = direitos.processar && situacao == SituacaoImportacao::Processado;
    a.validarErros = direitos.alterar && possuiErros;
    a.recalcularAlertas = direitos.alterar
        && (situacao == SituacaoImportacao::Pendente || situacao == SituacaoImportacao::Importado);
    return a;
}

}   // namespace vorta::epta
