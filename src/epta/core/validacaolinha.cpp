/*
 * Checks one line against plate, product, movement type and attendant and gathers the messages in
 * a fixed order. The method mensagens drives the checks; placa, produto and frentistaAtivo each
 * look in their own hash first and ask the data on a miss, storing the answer, good or bad. The
 * answers live as long as the object, so it must not be kept beyond its run, or it would go on
 * giving old ones.
 */
#include "validacaolinha.h"

#include "eptafile.h"
#include "integracaosql.h"

#include "frame/routines.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"

namespace vorta::epta {

// The movement type is read once here, so a later change to parametros goes unnoticed, while
// deParaProdutos is kept by reference and must outlive this object.
ValidacaoLinha::ValidacaoLinha(db::Query& parametros, db::Query& deParaProdutos, double empresa)
    : m_deParaProdutos(deParaProdutos),
      m_empresa(empresa),
      m_semTipoMovimentacao(
          parametros.fieldByName(QStringLiteral("CODIGO_TIPO_MOVIMENTACAO_REQ")).asString().isEmpty()),
      m_vista(std::make_unique<db::Query>())
{
    m_vista->setSql(sql::placaMaterial());
}

ValidacaoLinha::~ValidacaoLinha() = default;

ValidacaoLinha::Placa ValidacaoLinha::placa(const QString& placa, const QString& produto)
{
    // Creates the plate's inner hash if there is none yet. The reference stays good down to the
    // insert below because nothing in between adds to m_placas.
    QHash<QString, Placa>& daPlaca = m_placas[placa];
    const auto it = daPlaca.constFind(produto);
    if (it != daPlaca.cend())
        return it.value();
    db::Query& vista = *m_vista;
    // One query object serves all misses: it is closed, given new parameters and opened again. 200
    // lines with the same plate and product open it once.
    vista.close();
    vista.paramByName(QStringLiteral("PLACA")).setAsString(placa);
    vista.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsString(produto);
    vista.open();
    // No row, and a row with POSSUI_CENTRO_CUSTO at 1 but CODIGO_OBJETO_CUSTO at 0, are different
    // failures; the fields are read once a row is known to exist.
    Placa r = Placa::Ok;
    if (vista.isEmpty())
        r = Placa::NaoParametrizada;
    else if (vista.fieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO")).asFloat() == 1
             && vista.fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).asFloat() == 0)
        r = Placa::SemObjetoCusto;
    vista.close();
    daPlaca.insert(produto, r);
    return r;
}

ValidacaoLinha::Produto ValidacaoLinha::produto(const QString& produto)
{
    const auto it = m_produtos.constFind(produto);
    if (it != m_produtos.cend())
        return it.value();
    // The locate call also moves the mapping to the row found, and the second test reads that row,
    // so the order of the two tests matters.
    Produto r = Produto::Ok;
    // Without a mapping row the missing "para" follows from the missing "de": one message is enough.
    if (!m_deParaProdutos.locate(QStringLiteral("CODIGO_MATERIAL_DE"), produto))
        r = Produto::SemDe;
    else if (m_deParaProdutos.fieldByName(QStringLiteral("CODIGO_MATERIAL_PARA")).asString().isEmpty())
        r = Produto::SemPara;
    m_produtos.insert(produto, r);
    return r;
}

bool ValidacaoLinha::frentistaAtivo(double codigo)
{
    const auto it = m_frentistas.constFind(codigo);
    if (it != m_frentistas.cend())
        return it.value();
    // A null result means that the view gave nothing for this code.
    const bool ativo = !frame::BuscaCampo(QStringLiteral("VORTA_RH.V_FUNCIONARIO_ATIVO"),
                                          QStringLiteral("CODIGO_FUNCIONARIO"), QStringLiteral("CODIGO_FUNCIONARIO"),
                                          QString(), codigo)
                            .isNull();
    m_frentistas.insert(codigo, ativo);
    return ativo;
}

QString ValidacaoLinha::mensagens(const DadosLinha& linha)
{
    QString mensagem;
    // Each message brings its carriage return in front, so the text starts with one, which the
    // trimming at the end takes off.
    auto acrescentar = [&mensagem](const QString& m) { mensagem += QLatin1Char('\r') + m; };

    if (linha.empresa != m_empresa)
        acrescentar(QStringLiteral("- ATENÇÃO! Abastecimento importado não pertence a Empresa Selecionada!"));

    // The plate is looked up, cached and shown without spaces: ABC 1234 and ABC1234 are the same
    // one.
    const QString placaSemEspaco = frame::SubstituiTexto(linha.veiculo, QStringLiteral(" "), QString());
    switch (placa(placaSemEspaco, linha.produto)) {
    case Placa::NaoParametrizada:
        acrescentar(QStringLiteral("- A Placa <") + placaSemEspaco + QStringLiteral("> e Material <") + linha.produto
                    + QStringLiteral(">  não estão Parametrizados na Aba Parâmetros da Tela Principal."));
        break;
    case Placa::SemObjetoCusto:
        acrescentar(
            QStringLiteral("- A Placa <") + placaSemEspaco
            + QStringLiteral("> não está Parametrizada o Objeto de Custo na Aba Parâmetros da Tela Principal."));
        break;
    case Placa::Ok:
        break;
    }

    switch (produto(linha.produto)) {
    case Produto::SemDe:
        acrescentar(
            QStringLiteral("- O Material < ") + linha.produto
            + QStringLiteral(
                " > não possui um Material De correspondente configurado da Aba Parâmetros da Tela Principal."));
        break;
    case Produto::SemPara:
        acrescentar(
            QStringLiteral("- O Material < ") + linha.produto
            + QStringLiteral(
                " > não possui um Material Para correspondente configurado da Aba Parâmetros da Tela Principal."));
        break;
    case Produto::Ok:
        break;
    }

    // This depends on the run and not on the line, so without the parameter every line checked
    // gets the message.
    if (m_semTipoMovimentacao)
        acrescentar(QStringLiteral("- Tipo Movimentação não informado na Aba Parâmetros da Tela Principal."));

    // A null attendant is looked up by the number in frentista, 0 by default, but shown as an
    // empty text.
    if (!frentistaAtivo(linha.frentista))
        acrescentar(QStringLiteral("- Atenção! Frentista informado no arquivo (")
                    + (linha.frentistaNulo ? QString() : db::RegionalSettings::instance().formatNumber(linha.frentista))
                    + QStringLiteral(") não cadastrado como Funcionário."));

    return mensagem.isEmpty() ? mensagem : textoAparado(mensagem);
}

}   // namespace vorta::epta
