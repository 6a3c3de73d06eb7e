#pragma once
// The checks of one EPTA line against the ERP's master data and the console's parameters and
// product mapping: the seven messages, in their order, joined by carriage returns. One object serves
// one run (an import or a validation run): a run holds the database's write lock, so the master data
// it reads cannot change under it, and each plate, product and attendant is looked up once per run.

#include "eptacoreexport.h"

#include <QHash>
#include <QString>

#include <memory>

namespace vorta::db {
class Query;
}

namespace vorta::epta {

/// What the checks read of a line.
struct DadosLinha {
    double empresa = 0;   ///< CODIGO_EMPRESA, null as 0
    QString veiculo;   ///< IDENTIFICACAO_VEICULO as text
    QString produto;   ///< IDENTIFICADOR_PRODUTO as text
    double frentista = 0;   ///< CODIGO_FRENTISTA, null as 0
    bool frentistaNulo = true;   ///< CODIGO_FRENTISTA is null (shown as an empty text)
};

class VORTA_EPTA_CORE_EXPORT ValidacaoLinha {
public:
    /// parametros and deParaProdutos are the console's data sets, as last loaded; empresa is the header's.
    ValidacaoLinha(db::Query& parametros, db::Query& deParaProdutos, double empresa);
    ~ValidacaoLinha();
    ValidacaoLinha(const ValidacaoLinha&) = delete;
    ValidacaoLinha& operator=(const ValidacaoLinha&) = delete;

    /// The line's messages, trimmed; empty when the line is valid.
    QString mensagens(const DadosLinha& linha);

private:
    enum class Placa { NaoParametrizada, SemObjetoCusto, Ok };
    enum class Produto { SemDe, SemPara, Ok };
    Placa placa(const QString& placa, const QString& produto);
    Produto produto(const QString& produto);
    bool frentistaAtivo(double codigo);

    db::Query& m_deParaProdutos;
    double m_empresa;
    bool m_semTipoMovimentacao;
    std::unique_ptr<db::Query> m_vista;
    QHash<QString, QHash<QString, Placa>> m_placas;   // by plate, then product
    QHash<QString, Produto> m_produtos;
    QHash<double, bool> m_frentistas;
};

}   // namespace vorta::epta
