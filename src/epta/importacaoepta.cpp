/*
 * Imports a fuelling file into the lines of an import header, validates stored lines again on
 * request, and runs or undoes the processing. The header's SITUACAO carries the state between
 * these steps: an import or validation run leaves 'I' when no line has messages and nothing
 * failed, otherwise 'P', and processing moves it on to 'R' or, undone, to 'C'. Lines are written
 * one by one through the hooks on the lines data set, and validarRegistro, shared by both runs, is
 * what posts them. The header must stay on its row throughout, since its id ties the lines to it.
 */
#include "importacaoepta.h"

#include "eptafile.h"
#include "integracaosql.h"

#include "frame/routines.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/updatesql.h"
#include "platform/ui/abort.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/eventguard.h"

namespace vorta::epta {

using db::Query;

ProgressoImportacao::~ProgressoImportacao() = default;

const QColor ImportacaoEPTA::verde(0, 128, 0);
const QColor ImportacaoEPTA::vermelho(255, 0, 0);
// The captions also carry state: processarRegistros compares the text it is given with
// legendaProcessar to choose its direction, so a caller must pass back one of these two.
const QString ImportacaoEPTA::legendaProcessar = QStringLiteral("&Processar");
const QString ImportacaoEPTA::legendaDesfazer = QStringLiteral("&Desfazer");

namespace {

const QString kId = QStringLiteral("ID_IMPORTACAO_DADOS_EPTA");

} // namespace

ImportacaoEPTA::ImportacaoEPTA(DadosImportacao dados, ProgressoImportacao& progresso, std::function<void()> gravarCabecalho)
    : m_dados(dados), m_progresso(progresso), m_gravarCabecalho(std::move(gravarCabecalho))
{
    // An append fires the first hook and a post the second, so the methods below neither set a
    // line's key nor send its update themselves.
    m_dados.itens.afterInsert = [this](Query&) { novoItem(); };
    m_dados.itens.afterPost = [this](Query&) { itemGravado(); };
}

ImportacaoEPTA::~ImportacaoEPTA()
{
    // The data set belongs to the caller and may live on; hooks left in place would call into a
    // destroyed object.
    m_dados.itens.afterInsert = nullptr;
    m_dados.itens.afterPost = nullptr;
}

void ImportacaoEPTA::prepararItens(Query& itens, db::UpdateSql& upd)
{
    itens.setSql(sql::importacaoItem());
    sql::importacaoItemUpdate(upd);
    itens.setUpdateObject(&upd);
    // With cached updates a posted line waits in memory until applyUpdates, which itemGravado
    // calls after each post.
    itens.setCachedUpdates(true);
}

void ImportacaoEPTA::novoItem()
{
    Query& itens = m_dados.itens;
    // The key comes from a sequence and the link from the current header, so the header needs its
    // id before the first append.
    itens.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM"))
        .setAsFloat(frame::ProximaSequencia(QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA_ITEM")));
    itens.fieldByName(kId).setAsFloat(idCabecalho());
}

void ImportacaoEPTA::itemGravado()
{
    m_dados.itens.applyUpdates();
    m_dados.itens.commitUpdates();
}

double ImportacaoEPTA::idCabecalho()
{
    return m_dados.cabecalho.fieldByName(kId).asFloat();
}

void ImportacaoEPTA::logarVazio(const QColor& cor)
{
    m_progresso.adicionarProgresso(QString(), cor);
}

// Reopening makes a new header id take effect, and it also drops a line that was appended but not
// posted.
void ImportacaoEPTA::abrirItens()
{
    Query& itens = m_dados.itens;
    itens.close();
    itens.paramByName(kId).setAsFloat(idCabecalho());
    itens.open();
}

void ImportacaoEPTA::exigirPendenteOuImportada()
{
    // A processed or cancelled import keeps its lines: new lines or new messages would leave
    // requisitions that can no longer be undone.
    const QString situacao = m_dados.cabecalho.fieldByName(QStringLiteral("SITUACAO")).asString();
    // An empty SITUACAO is refused too. Callers make this check their first step, so the Abort
    // comes before they have changed anything.
    if (situacao != QLatin1String("P") && situacao != QLatin1String("I")) {
        ui::DialogService::instance().warning(
            QStringLiteral("Atenção! Não é pemitido alteração dos dados, pois os mesmos não estão pendentes!"));
        throw ui::Abort();
    }
}

// A header that is not in editing is taken as stored already, and nothing is written.
void ImportacaoEPTA::gravarAntesDasLinhas()
{
    // A new header must exist in the database before any of its lines.
    if (m_dados.cabecalho.isEditing())
        m_gravarCabecalho();
}

// Asks the user for the file, starting from the folder in the parameters. Without a folder or a
// choice it returns with the lines as they were, though a header in editing has been saved by then
// and the progress cleared.
void ImportacaoEPTA::importarArquivo()
{
    exigirPendenteOuImportada();
    gravarAntesDasLinhas();
    m_progresso.limparProgresso();
    const QString pasta = m_dados.parametros.fieldByName(QStringLiteral("CAMINHO_ARQUIVO_EPTA")).asString();
    if (pasta.isEmpty()) {
        ui::DialogService::instance().warning(QStringLiteral("É Necessário informar o caminho do arquivo na aba de Parâmetros!"));
        return;
    }
    const QString path = ui::DialogService::instance().openFile(QStringLiteral("Arquivo de Abastecimento"), QStringLiteral(".txt"), pasta);
    if (path.isEmpty())
        return;
    importarEscolhido(path);
}

// Takes the path as given, so neither the folder parameter nor the file dialog plays a part; the
// guard and the saving of the header still come first.
void ImportacaoEPTA::importarArquivo(const QString& path)
{
    exigirPendenteOuImportada();
    gravarAntesDasLinhas();
    m_progresso.limparProgresso();
    importarEscolhido(path);
}

void ImportacaoEPTA::importarEscolhido(const QString& path)
{
    Query& cabecalho = m_dados.cabecalho;
    Query& itens = m_dados.itens;
    // The flag falha decides between 'I' and 'P'; lido tells whether the file was read, and so
    // whether name and text may be replaced; erro is the text of a failure that is logged here and
    // not thrown on.
    bool falha = false;
    bool lido = false;
    QString erro;
    QStringList linhas;
    std::exception_ptr parada;  // a stop that continues after the wrap-up

    // There are two levels of handling: an error inside the line loop is caught within and ends
    // there, while an unreadable file or an Abort lands in the outer handler and is thrown on
    // after the header is saved.
    try {
        linhas = linhasDoArquivo(lerArquivoEpta(path));
        // Set right after the reading, so a later stop still counts the file as read.
        lido = true;
        m_progresso.iniciarBarra(int(linhas.size()));

        // The name alone is compared with the one the header keeps, not the contents.
        if (nomeArquivoEpta(path) == cabecalho.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString()) {
            if (ui::DialogService::instance().confirm(
                    QStringLiteral("Atenção! Arquivo já importado! Desejá realmente sobrepor as informações?")) != ui::mrYes) {
                falha = true;
                throw ui::Abort();
            }
            if (!apagarRegistrosImportados())
                falha = true;  // the new lines are added all the same
        }

        try {
            for (const QString& linha : linhas) {
                logarVazio(verde);
                m_progresso.adicionarProgresso(
                    QStringLiteral("----------- Importando Identificação - ") + identificacaoDaLinha(linha) + QStringLiteral("---------------"), verde);
                // The append has to come first: through novoItem it gives the row its key and
                // header id, and then the columns are filled by name from their text.
                itens.append();
                for (const auto& [coluna, texto] : colunasDaLinha(linha))
                    itens.fieldByName(coluna).setAsString(texto);
                // Validation also posts the line, so one with messages is stored like the others
                // and just holds the import back: 100 lines with 1 invalid store all 100 and give
                // 'P'.
                if (!validarRegistro()) {
                    falha = true;
                    logarVazio(vermelho);
                    // The validation returns no text, so the messages are read back from the line
                    // it wrote them to.
                    m_progresso.adicionarProgresso(itens.fieldByName(QStringLiteral("MENSAGEM_ERRO")).asString(), vermelho);
                }
                m_progresso.avancarBarra();
            }
        } catch (const ui::Abort&) {
            // Passed to the outer handler; the catch below would otherwise turn the stop into a
            // logged failure and the caller would not see it.
            throw;
        } catch (...) {
            // The lines stored so far stay; an unposted one goes with the reopen below.
            falha = true;
            erro = ui::EventGuard::messageOf(std::current_exception());
        }
    } catch (...) {
        falha = true;
        parada = std::current_exception();
    }

    // The fields need a header in editing, and whether it still is depends on what the save
    // callback left.
    cabecalho.editIfNeeded();
    if (!falha) {
        cabecalho.fieldByName(QStringLiteral("SITUACAO")).setAsString(QStringLiteral("I"));
        m_progresso.adicionarProgresso(QString(42, QLatin1Char('-')), verde);
        m_progresso.adicionarProgresso(
            QStringLiteral("Arquivo Importado Com Sucesso! Utilize o Botão processar para gerar os dados no sistema!"), verde);
    } else {
        cabecalho.fieldByName(QStringLiteral("SITUACAO")).setAsString(QStringLiteral("P"));
        logarVazio(vermelho);
        // The text is empty unless the line loop failed; when lines merely have messages, these
        // were logged line by line above.
        m_progresso.adicionarProgresso(erro, vermelho);
    }
    // A file that could not be read leaves the name and text of the file imported before.
    if (lido) {
        cabecalho.fieldByName(QStringLiteral("NOME_ARQUIVO")).setAsString(nomeArquivoEpta(path));
        cabecalho.fieldByName(QStringLiteral("EXTENSAO_ARQUIVO")).setAsString(extensaoArquivoEpta(path));
    }
    // Runs after a failure as well, so 'P' is stored before a stop is thrown on. The file's text
    // follows in a statement of its own, by the header's id.
    m_gravarCabecalho();
    if (lido) {
        Query texto;
        texto.setSql(sql::armazenarArquivo());
        texto.paramByName(QStringLiteral("ARQUIVO")).setAsMemo(textoArmazenado(linhas));
        texto.paramByName(kId).setAsFloat(idCabecalho());
        texto.execSql();
    }
    abrirItens();
    // Last of all, so that the caller meets the stop with header, text and lines already brought
    // up to date.
    if (parada)
        std::rethrow_exception(parada);
}

// Replacing needs 'P' exactly, though 'I' is enough to start an import, so the same file over an
// import at 'I' ends in the Abort. A failed delete is not thrown but returned as false, on which
// the caller marks the import as failed and goes on.
bool ImportacaoEPTA::apagarRegistrosImportados()
{
    if (m_dados.cabecalho.fieldByName(QStringLiteral("SITUACAO")).asString() != QLatin1String("P")) {
        ui::DialogService::instance().warning(
            QStringLiteral("Atenção! Não é pemitido alteração dos dados, pois os mesmos não estão pendentes!"));
        throw ui::Abort();
    }
    bool apagou = true;
    try {
        Query apagar;
        apagar.setSql(sql::apagarItens());
        apagar.paramByName(kId).setAsFloat(idCabecalho());
        apagar.execSql();
    } catch (const std::exception&) {
        apagou = false;  // reported to the caller only
    }
    // Reopened with the id that abrirItens set earlier, so that the deleted lines leave the data
    // set.
    m_dados.itens.close();
    m_dados.itens.open();
    return apagou;
}

// Checks the current line, writes its messages into it and posts it; true when there are none. It
// serves a line just appended and one read back from the database alike, and it goes through all
// checks instead of stopping at the first message, so the user sees them together.
bool ImportacaoEPTA::validarRegistro()
{
    Query& itens = m_dados.itens;
    QString mensagem;
    auto acrescentar = [&mensagem](const QString& m) { mensagem += QLatin1Char('\r') + m; };

    if (itens.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat() != m_dados.cabecalho.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat())
        acrescentar(QStringLiteral("- ATENÇÃO! Abastecimento importado não pertence a Empresa Selecionada!"));

    // Plates are matched without spaces, so ABC 1234 is looked up as ABC1234; the line itself
    // keeps what the file had.
    const QString placa = frame::SubstituiTexto(itens.fieldByName(QStringLiteral("IDENTIFICACAO_VEICULO")).asString(), QStringLiteral(" "), QString());
    const QString produto = itens.fieldByName(QStringLiteral("IDENTIFICADOR_PRODUTO")).asString();
    {
        Query vista;
        vista.setSql(sql::placaMaterial());
        vista.paramByName(QStringLiteral("PLACA")).setAsString(placa);
        vista.paramByName(QStringLiteral("CODIGO_MATERIAL")).setAsString(produto);
        vista.open();
        // The two cases exclude each other, so a plate gets one message at most, and the fields
        // are read when there is a row to read from.
        if (vista.isEmpty()) {
            acrescentar(QStringLiteral("- A Placa <") + placa + QStringLiteral("> e Material <") + produto
                        + QStringLiteral(">  não estão Parametrizados na Aba Parâmetros da Tela Principal."));
        } else if (vista.fieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO")).asFloat() == 1
                   && vista.fieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).asFloat() == 0) {
            acrescentar(QStringLiteral("- A Placa <") + placa
                        + QStringLiteral("> não está Parametrizada o Objeto de Custo na Aba Parâmetros da Tela Principal."));
        }
    }

    // Without a mapping row the missing "para" follows from the missing "de": one message is enough.
    if (!m_dados.deParaProdutos.locate(QStringLiteral("CODIGO_MATERIAL_DE"), produto)) {
        acrescentar(QStringLiteral("- O Material < ") + produto
                    + QStringLiteral(" > não possui um Material De correspondente configurado da Aba Parâmetros da Tela Principal."));
    } else if (m_dados.deParaProdutos.fieldByName(QStringLiteral("CODIGO_MATERIAL_PARA")).asString().isEmpty()) {
        acrescentar(QStringLiteral("- O Material < ") + produto
                    + QStringLiteral(" > não possui um Material Para correspondente configurado da Aba Parâmetros da Tela Principal."));
    }

    if (m_dados.parametros.fieldByName(QStringLiteral("CODIGO_TIPO_MOVIMENTACAO_REQ")).asString().isEmpty())
        acrescentar(QStringLiteral("- Tipo Movimentação não informado na Aba Parâmetros da Tela Principal."));

    const db::Field& frentista = itens.fieldByName(QStringLiteral("CODIGO_FRENTISTA"));
    // A null answer means that the view gave nothing for this code, so the attendant is reported.
    if (frame::BuscaCampo(QStringLiteral("VORTA_RH.V_FUNCIONARIO_ATIVO"), QStringLiteral("CODIGO_FUNCIONARIO"), QStringLiteral("CODIGO_FUNCIONARIO"),
                          QString(), frentista.asFloat())
            .isNull())
        acrescentar(QStringLiteral("- Atenção! Frentista informado no arquivo (") + frentista.asString()
                    + QStringLiteral(") não cadastrado como Funcionário."));

    // A line just appended is already being inserted, one from validarErros is just being read;
    // editIfNeeded covers both. The message is written even when empty, which clears what an
    // earlier run left, and the post then triggers itemGravado.
    itens.editIfNeeded();
    itens.fieldByName(QStringLiteral("MENSAGEM_ERRO")).setAsString(textoAparado(mensagem));
    itens.post();
    return mensagem.isEmpty();
}

// Repeats the checks on the stored lines, without the file, for use after parameters or master
// data were corrected. An error midway is held until the header is set to 'P' and saved, and then
// thrown on; lines done before it keep their new messages.
void ImportacaoEPTA::validarErros()
{
    exigirPendenteOuImportada();
    bool falha = false;
    std::exception_ptr erro;
    m_progresso.iniciarBarra(0);
    m_progresso.limparProgresso();
    logarVazio(verde);
    m_progresso.adicionarProgresso(QStringLiteral("Iniciando Validação dos Dados Informados."), verde);
    try {
        abrirItens();
        Query& itens = m_dados.itens;
        // The count is known once the lines are open, so the bar starts at 0 above and gets its
        // range here.
        m_progresso.iniciarBarra(itens.recordCount());
        itens.first();
        while (!itens.eof()) {
            // The loop goes on after a bad line, so the lines behind it get current messages too;
            // one bad line among 50 is enough for 'P'.
            if (!validarRegistro())
                falha = true;
            m_progresso.avancarBarra();
            itens.next();
        }
    } catch (...) {
        falha = true;
        erro = std::current_exception();
    }
    Query& cabecalho = m_dados.cabecalho;
    cabecalho.editIfNeeded();
    if (!falha) {
        logarVazio(verde);
        m_progresso.adicionarProgresso(QStringLiteral("Dados Validados com Sucesso!"), verde);
        cabecalho.fieldByName(QStringLiteral("SITUACAO")).setAsString(QStringLiteral("I"));
    } else {
        logarVazio(vermelho);
        m_progresso.adicionarProgresso(QStringLiteral("Possuem Registros que não foram validados!"), vermelho);
        cabecalho.fieldByName(QStringLiteral("SITUACAO")).setAsString(QStringLiteral("P"));
    }
    m_gravarCabecalho();
    if (erro)
        std::rethrow_exception(erro);
}

// Processes or undoes, as the caption says, and returns the caption for the next step:
// "&Processar" gives "&Desfazer" on success, and undoing gives the reverse. When the user declines
// or the block fails, the caption comes back unchanged.
QString ImportacaoEPTA::processarRegistros(const QString& legenda)
{
    const bool processar = legenda == legendaProcessar;
    const QString pergunta = processar ? QStringLiteral("Deseja Processar os Registros Importados?")
                                       : QStringLiteral("Deseja Cancelar os Registros Processados?");
    if (ui::DialogService::instance().confirm(pergunta) != ui::mrYes)
        return legenda;
    m_progresso.limparProgresso();
    m_progresso.adicionarProgresso(processar ? QStringLiteral("Iniciando Processo dos Registros Importados")
                                             : QStringLiteral("Iniciando Cancelamento dos registros processados"),
                                   verde);
    try {
        Query bloco;
        bloco.setSql(processar ? sql::processarImportacao() : sql::desfazerImportacao());
        bloco.paramByName(kId).setAsFloat(idCabecalho());
        bloco.execSql();
        m_progresso.adicionarProgresso(processar ? QStringLiteral("Registros Processados com Sucesso!")
                                                 : QStringLiteral("Registros Cancelado com Sucesso!"),
                                       verde);
        // Reached when the block ran without an error, so a failed one leaves SITUACAO as it was.
        m_dados.cabecalho.editIfNeeded();
        m_dados.cabecalho.fieldByName(QStringLiteral("SITUACAO")).setAsString(processar ? QStringLiteral("R") : QStringLiteral("C"));
        m_gravarCabecalho();
        return processar ? legendaDesfazer : legendaProcessar;
    } catch (const ui::Abort&) {
        // A stop passes on without a log entry; other errors end below as a red message, and the
        // caller can tell them by the unchanged caption.
        throw;
    } catch (...) {
        m_progresso.adicionarProgresso((processar ? QStringLiteral("Falha no Processamento, Erro: ") : QStringLiteral("Falha no Cancelamento, Erro: "))
                                           + ui::EventGuard::messageOf(std::current_exception()),
                                       vermelho);
        return legenda;
    }
}

bool ImportacaoEPTA::possuiErros()
{
    Query& q = m_dados.validaErros;
    q.close();
    q.paramByName(kId).setAsFloat(idCabecalho());
    q.open();
    // No row counts as no errors, and this is tested first so that the field is not read from an
    // empty result.
    return !q.isEmpty() && q.fieldByName(QStringLiteral("POSSUI_ERROS")).asFloat() == 1;
}

// With 'P' a file can be imported; with 'I' it can be imported or processed; with 'R' the same
// processing button undoes, under the other caption. With 'C' both are off. The error check
// follows possuiErros alone, whatever the situation.
EstadoBotoes ImportacaoEPTA::estadoBotoes(const QString& situacao, bool possuiErros)
{
    EstadoBotoes e;
    e.importar = situacao == QLatin1String("P") || situacao == QLatin1String("I");
    e.processar = situacao == QLatin1String("I") || situacao == QLatin1String("R");
    e.validarErros = possuiErros;
    e.legendaProcessar = e.importar ? legendaProcessar : legendaDesfazer;
    return e;
}

} // namespace vorta::epta
