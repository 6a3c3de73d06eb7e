#include "importacaoepta.h"
#include "situacaoimportacao.h"

#include "eptafile.h"
#include "integracaosql.h"
#include "validacaolinha.h"

#include "frame/routines.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/sqlerror.h"
#include "platform/db/unitofwork.h"
#include "platform/db/updatesql.h"
#include "platform/ui/abort.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/eventguard.h"

#include <QVarLengthArray>

#include <deque>

#include <optional>
#include <utility>

namespace vorta::epta {

using db::Query;

ProgressoImportacao::~ProgressoImportacao() = default;

const QColor ImportacaoEPTA::verde(0, 128, 0);
const QColor ImportacaoEPTA::vermelho(255, 0, 0);
const QColor ImportacaoEPTA::laranja(214, 106, 0);

namespace {

const QString kId = QStringLiteral("ID_IMPORTACAO_DADOS_EPTA");

/// Whether a failure is the database's own (a full disk, an I/O error, a lock held too long, a lost
/// session, a read-only file) rather than one statement's: after it the run's work cannot be kept.
bool falhaDoBanco(const std::exception_ptr& erro, db::Database& banco)
{
    if (!banco.inTransaction())
        return true;   // the engine ended the transaction itself
    try {
        std::rethrow_exception(erro);
    } catch (const db::SqlError& e) {
        switch (e.oraCode()) {
        case 54:   // busy
        case 1013:   // past the time limit
        case 1034:   // not available
        case 1157:   // not a database of ours
        case 1653:   // disk full
        case 3113:   // I/O error
        case 3114:   // not connected
        case 16000:   // read-only
            return true;
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

/// Writes the lines of a file under one header, each with its messages, through one compiled insert
/// (the lines data set's own insert statement); nothing of a line is kept in memory after it.
class EscritaLinhas {
public:
    EscritaLinhas(Query& itens, double idCabecalho) : m_itens(itens), m_valores(itens.fieldCount())
    {
        db::UpdateSql upd;
        sql::importacaoItemUpdate(upd);
        m_insert = itens.database().connection().prepare(upd.insertSql().join(QLatin1Char('\n')));
        for (const QString& nome : m_insert->paramNames()) {
            const db::Field& f = itens.fieldByName(nome);
            m_campoDoParametro.append(f.index());
            m_tipos.append(f.paramType());
        }
        for (const EptaField& campo : eptaLayout())
            m_campos.append(itens.fieldByName(QString::fromLatin1(campo.column)).index());
        m_chave = indice(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA_ITEM"));
        m_mensagem = indice(QStringLiteral("MENSAGEM_ERRO"));
        m_empresa = indice(QStringLiteral("CODIGO_EMPRESA"));
        m_veiculo = indice(QStringLiteral("IDENTIFICACAO_VEICULO"));
        m_produto = indice(QStringLiteral("IDENTIFICADOR_PRODUTO"));
        m_frentista = indice(QStringLiteral("CODIGO_FRENTISTA"));
        m_valores[indice(kId)] = idCabecalho;
    }

    /// Stores one line with its messages; gives the messages (empty for a valid line). A value that
    /// does not convert raises before anything of the line is written.
    QString gravar(const QString& linha, ValidacaoLinha& validacao)
    {
        // The date and time pieces are one column: the time joins the date behind a blank.
        const auto& layout = eptaLayout();
        const QStringView texto(linha);
        for (qsizetype i = 0; i < qsizetype(layout.size()); ++i) {
            const int fi = m_campos[i];
            const QStringView campo = texto.mid(layout[size_t(i)].start - 1, layout[size_t(i)].length);
            if (i + 1 < m_campos.size() && m_campos[i + 1] == fi) {
                ++i;
                QString junto = campo.toString();
                junto += QLatin1Char(' ');
                junto += texto.mid(layout[size_t(i)].start - 1, layout[size_t(i)].length);
                m_valores[fi] = m_itens.field(fi).storedValue(QStringView(junto));
            } else {
                m_valores[fi] = m_itens.field(fi).storedValue(campo);
            }
        }
        DadosLinha dados;
        dados.empresa = numero(m_empresa);
        dados.veiculo = m_itens.field(m_veiculo).textOf(m_valores[m_veiculo]);
        dados.produto = m_itens.field(m_produto).textOf(m_valores[m_produto]);
        dados.frentista = numero(m_frentista);
        dados.frentistaNulo = m_valores[m_frentista].isNull();
        const QString mensagem = validacao.mensagens(dados);

        m_valores[m_chave] = m_sequencia.proxima();
        m_valores[m_mensagem] = mensagem.isEmpty() ? QVariant() : QVariant(mensagem);
        const int n = int(m_campoDoParametro.size());
        QVarLengthArray<const QVariant*, 32> valores(n);
        for (int i = 0; i < n; ++i)
            valores[i] = &m_valores[m_campoDoParametro[i]];
        m_insert->queueWith(valores.data(), m_tipos.data(), n);
        return mensagem;
    }

    /// Lines handed to the database whose storing it has not confirmed yet (a server takes them in
    /// batches; the embedded file stores each at once).
    int pendentes() const { return m_insert->queuedCount(); }
    /// Waits for the lines not confirmed yet; a db::QueuedError tells which of them was refused.
    void confirmar() { m_insert->flushQueued(); }

private:
    int indice(const QString& nome) { return m_itens.fieldByName(nome).index(); }
    double numero(int fi) const
    {
        const QVariant& v = m_valores[fi];
        return v.isNull() ? 0.0 : v.toDouble();
    }

    Query& m_itens;
    frame::SequenciaPreparada m_sequencia{QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA_ITEM")};
    std::unique_ptr<db::Statement> m_insert;
    QVector<QVariant> m_valores;   // by field of the lines data set
    QVector<int> m_campoDoParametro;
    QVector<db::ParamType> m_tipos;
    QVector<int> m_campos;   // by field of the line layout
    int m_chave = 0, m_mensagem = 0, m_empresa = 0, m_veiculo = 0, m_produto = 0, m_frentista = 0;
};

/// The log of a run's lines: a line's log is written once the database has it. The lines a server has
/// not confirmed yet wait here, and a line it refuses ends the log as it ends the loop.
class LogDasLinhas {
public:
    LogDasLinhas(ProgressoImportacao& progresso, const ArquivoEpta& arquivo, const EscritaLinhas& escrita)
        : m_progresso(progresso),
          m_arquivo(arquivo),
          m_escrita(escrita)
    {
    }
    /// A line handed to the database, with its messages: logged once it is confirmed.
    void aguardar(int linha, const QString& mensagem)
    {
        m_aConfirmar.push_back({linha, mensagem});
        registrarConfirmadas();
    }
    void registrarConfirmadas()
    {
        while (int(m_aConfirmar.size()) > m_escrita.pendentes())
            registrarPrimeira();
    }
    /// A line of a batch was refused: those before it are stored and logged; the log ends at it.
    void registrarAteARecusada(const db::QueuedError& e)
    {
        for (int k = 0; k < e.index() && !m_aConfirmar.empty(); ++k)
            registrarPrimeira();
        if (!m_aConfirmar.empty())
            registrar(m_aConfirmar.front(), false);
    }
    /// A line that was not stored (it does not convert): its title ends the log.
    void registrarNaoGravada(int linha) { registrar({linha, QString()}, false); }
    /// Whether a stored line had messages.
    bool comMensagens() const { return m_comMensagens; }

private:
    struct Registro {
        int linha;
        QString mensagem;
    };
    void registrarPrimeira()
    {
        registrar(m_aConfirmar.front());
        m_aConfirmar.pop_front();
    }
    void registrar(const Registro& r, bool gravada = true)
    {
        m_progresso.adicionarProgresso(QString(), ImportacaoEPTA::verde);
        m_progresso.adicionarProgresso(QStringLiteral("----------- Importando Identificação - ")
                                           + identificacaoDaLinha(m_arquivo.linha(r.linha))
                                           + QStringLiteral("---------------"),
                                       ImportacaoEPTA::verde);
        if (!gravada)
            return;
        if (!r.mensagem.isEmpty()) {
            m_comMensagens = true;
            m_progresso.adicionarProgresso(QString(), ImportacaoEPTA::vermelho);
            m_progresso.adicionarProgresso(r.mensagem, ImportacaoEPTA::vermelho);
        }
        m_progresso.avancarBarra();
    }

    ProgressoImportacao& m_progresso;
    const ArquivoEpta& m_arquivo;
    const EscritaLinhas& m_escrita;
    std::deque<Registro> m_aConfirmar;
    bool m_comMensagens = false;
};

}   // namespace

void ImportacaoEPTA::abrirUnidade(std::optional<db::UnitOfWork>& unidade)
{
    // One run's unit of work: a transaction opened at its start (or the one already open) that the
    // header's save joins and that is committed once, at the end; leaving it any other way rolls it
    // back. A run of a large file takes long: its statements have the long time limit.
    unidade.emplace(m_dados.itens.database().connection(), db::Joined::LeaveToOwner, db::TimeLimit::Long);
}

ImportacaoEPTA::ImportacaoEPTA(DadosImportacao dados, ProgressoImportacao& progresso,
                               std::function<void()> gravarCabecalho)
    : m_dados(dados),
      m_progresso(progresso),
      m_gravarCabecalho(std::move(gravarCabecalho))
{
    m_dados.itens.afterInsert = [this](Query&) { novoItem(); };
    m_dados.itens.afterPost = [this](Query&) { itemGravado(); };
}

ImportacaoEPTA::~ImportacaoEPTA()
{
    m_dados.itens.afterInsert = nullptr;
    m_dados.itens.afterPost = nullptr;
}

void ImportacaoEPTA::prepararItens(Query& itens, db::UpdateSql& upd)
{
    // The lines as the file gave them: without an order a server may return them in another one (it
    // does, once it joins the lines with their warnings).
    QStringList statement = sql::importacaoItem();
    statement << QStringLiteral(" ORDER BY IDEI.ID_IMPORTACAO_DADOS_EPTA_ITEM");
    itens.setSql(statement);
    sql::importacaoItemUpdate(upd);
    itens.setUpdateObject(&upd);
    itens.setCachedUpdates(true);
}

void ImportacaoEPTA::novoItem()
{
    Query& itens = m_dados.itens;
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

void ImportacaoEPTA::calcularAlertas()
{
    Query bloco;
    bloco.setSql(sql::calcularAlertas());
    bloco.paramByName(kId).setAsFloat(idCabecalho());
    bloco.execSql();
}

void ImportacaoEPTA::registrarAlertas()
{
    m_linhasComAlertas = 0;
    // In slices of whole lines: a full slice's last line may go on in the next, so it is read again there.
    constexpr int fatia = 4096;
    auto alertas = m_dados.itens.database().connection().prepare(sql::alertasImportacao(fatia).join(QLatin1Char('\n')));
    QVariant linha;
    QString texto;
    const auto registrarLinha = [&] {
        if (linha.isNull())
            return;
        ++m_linhasComAlertas;
        m_progresso.adicionarProgresso(texto, laranja);
    };
    QVariant depois = 0;
    for (bool mais = true; mais;) {
        struct Alerta {
            QVariant linha, identificacao, numero;
            QString texto;
        };
        std::vector<Alerta> lidos;
        alertas->bind(0, idCabecalho(), db::ParamType::Float);
        alertas->bind(1, depois, db::ParamType::Float);
        alertas->execute();
        while (alertas->next())
            lidos.push_back({alertas->value(0), alertas->value(1), alertas->value(3), alertas->value(2).toString()});
        mais = int(lidos.size()) == fatia && lidos.front().linha != lidos.back().linha;
        if (mais) {
            const QVariant ultima = lidos.back().linha;
            while (lidos.back().linha == ultima)
                lidos.pop_back();
            depois = lidos.back().linha;
        }
        for (const Alerta& a : lidos) {
            if (a.linha != linha) {
                registrarLinha();
                linha = a.linha;
                texto = QStringLiteral("Alertas da importação %1, linha %2 (identificação %3):")
                            .arg(qint64(idCabecalho()))
                            .arg(a.numero.toLongLong())
                            .arg(a.identificacao.toString().trimmed());
            }
            texto += QStringLiteral("\r- ") + a.texto;
        }
    }
    registrarLinha();
    if (m_linhasComAlertas > 0) {
        logarVazio(laranja);
        m_progresso.adicionarProgresso(m_linhasComAlertas == 1
                                           ? QStringLiteral("1 abastecimento com alertas")
                                           : QStringLiteral("%1 abastecimentos com alertas").arg(m_linhasComAlertas),
                                       laranja);
    }
}

void ImportacaoEPTA::abrirItens()
{
    Query& itens = m_dados.itens;
    itens.close();
    // Without the lines the data set still gives the fields their types; no import has the key -1.
    itens.paramByName(kId).setAsFloat(m_dados.mostrarLinhas ? idCabecalho() : -1);
    itens.open();
}

QVariantList ImportacaoEPTA::valoresSeNovo()
{
    Query& cabecalho = m_dados.cabecalho;
    QVariantList valores;
    if (cabecalho.state() == db::DataSetState::Insert)
        for (int i = 0; i < cabecalho.fieldCount(); ++i)
            valores << cabecalho.field(i).value();
    return valores;
}

void ImportacaoEPTA::restaurarCabecalho(const QVariantList& novo)
{
    // Back to what is stored: the run's changes were rolled back, or the server changed the header.
    Query& cabecalho = m_dados.cabecalho;
    if (!novo.isEmpty()) {
        // A new header's first save went with the run: it is new again, with the values it had.
        if (cabecalho.state() != db::DataSetState::Insert) {
            cabecalho.cancel();
            cabecalho.deleteRecord();   // cached: nothing reaches the database,
            cabecalho.commitUpdates();   // and the removal is forgotten
            const Query::Event preencher = std::exchange(cabecalho.afterInsert, nullptr);
            cabecalho.append();
            cabecalho.afterInsert = preencher;
        }
        for (int i = 0; i < novo.size(); ++i)
            cabecalho.field(i).setValue(novo[i]);
        return;
    }
    cabecalho.cancel();
    cabecalho.cancelUpdates();
    Query lida;
    lida.setSqlText(
        QStringLiteral("SELECT SITUACAO, NOME_ARQUIVO, EXTENSAO_ARQUIVO FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA "
                       "WHERE ID_IMPORTACAO_DADOS_EPTA = :ID"));
    lida.paramByName(QStringLiteral("ID")).setAsFloat(idCabecalho());
    lida.open();
    cabecalho.edit();
    if (lida.isEmpty())
        return;
    for (int i = 0; i < lida.fieldCount(); ++i) {
        db::Field& f = cabecalho.fieldByName(lida.field(i).fieldName());
        if (f.asString() != lida.field(i).asString())
            f.setAsString(lida.field(i).asString());
    }
}

void ImportacaoEPTA::encerrarDesfeita(const QString& corrida, const std::exception_ptr& erro, const QVariantList& novo)
{
    restaurarCabecalho(novo);
    logarVazio(vermelho);
    m_progresso.adicionarProgresso(
        corrida + QStringLiteral(" desfeita, nada foi gravado: ") + ui::EventGuard::messageOf(erro), vermelho);
    abrirItens();
    std::rethrow_exception(erro);
}

void ImportacaoEPTA::exigirPendenteOuImportada()
{
    // A processed or cancelled import keeps its lines: new lines or new messages would leave
    // requisitions that can no longer be undone.
    // The situation is the question here: who started the run had the right to (the window's button,
    // the tool's check of the session's rights).
    const QString situacao = m_dados.cabecalho.fieldByName(QStringLiteral("SITUACAO")).asString();
    if (!acoesPermitidas(situacaoDe(situacao), false, DireitosImportacao{}).importar) {
        ui::DialogService::instance().warning(
            QStringLiteral("Atenção! Não é pemitido alteração dos dados, pois os mesmos não estão pendentes!"));
        throw ui::Abort();
    }
}

void ImportacaoEPTA::gravarAntesDasLinhas()
{
    // A new header must exist in the database before any of its lines.
    if (m_dados.cabecalho.isEditing())
        m_gravarCabecalho();
}

void ImportacaoEPTA::importarArquivo()
{
    m_falhou = false;
    exigirPendenteOuImportada();
    gravarAntesDasLinhas();
    m_progresso.limparProgresso();
    const QString pasta = m_dados.parametros.fieldByName(QStringLiteral("CAMINHO_ARQUIVO_EPTA")).asString();
    if (pasta.isEmpty()) {
        ui::DialogService::instance().warning(
            QStringLiteral("É Necessário informar o caminho do arquivo na aba de Parâmetros!"));
        return;
    }
    const QString path = ui::DialogService::instance().openFile(QStringLiteral("Arquivo de Abastecimento"),
                                                                QStringLiteral(".txt"), pasta);
    if (path.isEmpty())
        return;
    importarEscolhido(path);
}

void ImportacaoEPTA::importarArquivo(const QString& path)
{
    m_falhou = false;
    exigirPendenteOuImportada();
    m_progresso.limparProgresso();
    importarEscolhido(path);
}

void ImportacaoEPTA::importarArquivo(const QString& path, const QByteArray& conteudo)
{
    m_falhou = false;
    exigirPendenteOuImportada();
    m_progresso.limparProgresso();
    importarEscolhido(path, &conteudo);
}

void ImportacaoEPTA::importarEscolhido(const QString& path, const QByteArray* conteudo)
{
    const QVariantList novo = valoresSeNovo();
    std::optional<db::UnitOfWork> unidade;
    ArquivoEpta arquivo;
    ResultadoLinhas resultado{ResultadoLinhas::Fim::NaoLido};
    try {
        arquivo = conteudo ? ArquivoEpta::deBytes(*conteudo) : ArquivoEpta::ler(path);
    } catch (...) {
        resultado.parada = std::current_exception();
    }
    if (!resultado.parada)
        resultado = gravarArquivo(path, arquivo, novo, unidade);
    concluirImportacao(path, arquivo, resultado, novo, unidade);
    unidade.reset();
    abrirItens();
    if (resultado.parada)
        std::rethrow_exception(resultado.parada);
}

ImportacaoEPTA::ResultadoLinhas ImportacaoEPTA::gravarArquivo(const QString& path, const ArquivoEpta& arquivo,
                                                              const QVariantList& novo,
                                                              std::optional<db::UnitOfWork>& unidade)
{
    using Fim = ResultadoLinhas::Fim;
    bool mesmoArquivo = false;
    try {
        m_progresso.iniciarBarra(arquivo.linhas());
        mesmoArquivo = nomeArquivoEpta(path)
            == m_dados.cabecalho.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString();
        if (mesmoArquivo
            && ui::DialogService::instance().confirm(
                   QStringLiteral("Atenção! Arquivo já importado! Desejá realmente sobrepor as informações?"))
                != ui::mrYes)
            throw ui::Abort();
    } catch (...) {
        return {Fim::Pendente, QString(), std::current_exception()};
    }
    try {
        abrirUnidade(unidade);
        // A new header must exist in the database before any of its lines: its first save is the
        // run's first write, and goes with the run when the run is undone.
        if (!novo.isEmpty())
            m_gravarCabecalho();
    } catch (...) {
        // Not even begun: the lock could not be had, or the file cannot be written.
        return {Fim::Desfeita, QString(), std::current_exception()};
    }
    ResultadoLinhas resultado;
    try {
        if (mesmoArquivo && !apagarRegistrosImportados())
            resultado.fim = Fim::Pendente;   // the new lines are added all the same
    } catch (...) {
        return {Fim::Pendente, QString(), std::current_exception()};
    }
    try {
        if (gravarLinhas(arquivo))
            resultado.fim = Fim::Pendente;
    } catch (const ui::Abort&) {
        return {Fim::Pendente, QString(), std::current_exception()};
    } catch (...) {
        // A line that does not convert or that the database refuses ends the loop; the lines stored
        // before it stay and the wrap-up commits them. A failure of the database itself ends the whole
        // run instead.
        if (falhaDoBanco(std::current_exception(), m_dados.itens.database()))
            return {Fim::Desfeita, QString(), std::current_exception()};
        return {Fim::Pendente, ui::EventGuard::messageOf(std::current_exception()), nullptr};
    }
    return resultado;
}

bool ImportacaoEPTA::gravarLinhas(const ArquivoEpta& arquivo)
{
    ValidacaoLinha validacao(m_dados.parametros, m_dados.deParaProdutos,
                             m_dados.cabecalho.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
    if (!m_dados.itens.active())
        abrirItens();
    EscritaLinhas escrita(m_dados.itens, idCabecalho());
    LogDasLinhas log(m_progresso, arquivo, escrita);
    int atual = -1;
    try {
        for (int i = 0; i < arquivo.linhas(); ++i) {
            atual = i;
            log.aguardar(i, escrita.gravar(arquivo.linha(i), validacao));
        }
        atual = -1;
        escrita.confirmar();
        log.registrarConfirmadas();
    } catch (const db::QueuedError& e) {
        log.registrarAteARecusada(e);
        throw;
    } catch (...) {
        // A line that does not convert: the lines before it are confirmed and logged first (one of
        // them may be the one refused), then this one.
        const std::exception_ptr esta = std::current_exception();
        try {
            escrita.confirmar();
        } catch (const db::QueuedError& e) {
            log.registrarAteARecusada(e);
            throw;
        }
        log.registrarConfirmadas();
        if (atual >= 0)
            log.registrarNaoGravada(atual);
        std::rethrow_exception(esta);
    }
    return log.comMensagens();
}

void ImportacaoEPTA::concluirImportacao(const QString& path, const ArquivoEpta& arquivo,
                                        const ResultadoLinhas& resultado, const QVariantList& novo,
                                        std::optional<db::UnitOfWork>& unidade)
{
    const QString corrida = QStringLiteral("Importação");
    const bool lido = resultado.fim != ResultadoLinhas::Fim::NaoLido;
    m_falhou = resultado.fim != ResultadoLinhas::Fim::Gravadas;
    if (resultado.fim == ResultadoLinhas::Fim::Desfeita) {
        unidade.reset();
        encerrarDesfeita(corrida, resultado.parada, novo);
    }
    // The warnings of the stored lines, in the unit, logged before the run's last word.
    m_linhasComAlertas = 0;
    if (lido) {
        try {
            if (!unidade)
                abrirUnidade(unidade);
            calcularAlertas();
            registrarAlertas();
        } catch (...) {
            m_falhou = true;
            unidade.reset();
            encerrarDesfeita(corrida, std::current_exception(), novo);
        }
    }
    marcarCabecalho(path, resultado);
    try {
        // The header's save joins the unit; the stored text follows it (so the save does not rewrite
        // the large text once more), and the run is committed once.
        if (lido && !unidade)
            abrirUnidade(unidade);
        m_gravarCabecalho();
        if (lido) {
            auto texto = m_dados.itens.database().connection().prepare(sql::armazenarArquivo().join(QLatin1Char('\n')));
            texto->bind(QStringLiteral("ARQUIVO"), QVariant(arquivo.textoArmazenado()), db::ParamType::Memo);
            texto->bind(QStringLiteral("SHA256"), arquivo.sha256(), db::ParamType::String);
            texto->bind(kId, idCabecalho(), db::ParamType::Float);
            texto->execute();
        }
        if (unidade)
            unidade->commit();
    } catch (...) {
        // Nothing of the run was kept: the header shows what is stored.
        m_falhou = true;
        unidade.reset();
        encerrarDesfeita(corrida, std::current_exception(), novo);
    }
}

void ImportacaoEPTA::marcarCabecalho(const QString& path, const ResultadoLinhas& resultado)
{
    Query& cabecalho = m_dados.cabecalho;
    cabecalho.editIfNeeded();
    if (resultado.fim == ResultadoLinhas::Fim::Gravadas) {
        cabecalho.fieldByName(QStringLiteral("SITUACAO")).setAsString(letra(SituacaoImportacao::Importado));
        m_progresso.adicionarProgresso(QString(42, QLatin1Char('-')), verde);
        m_progresso.adicionarProgresso(
            QStringLiteral("Arquivo Importado Com Sucesso! Utilize o Botão processar para gerar os dados no sistema!"),
            verde);
    } else {
        cabecalho.fieldByName(QStringLiteral("SITUACAO")).setAsString(letra(SituacaoImportacao::Pendente));
        logarVazio(vermelho);
        m_progresso.adicionarProgresso(resultado.erro, vermelho);
    }
    // A file that could not be read leaves the name and text of the file imported before.
    if (resultado.fim != ResultadoLinhas::Fim::NaoLido) {
        cabecalho.fieldByName(QStringLiteral("NOME_ARQUIVO")).setAsString(nomeArquivoEpta(path));
        cabecalho.fieldByName(QStringLiteral("EXTENSAO_ARQUIVO")).setAsString(extensaoArquivoEpta(path));
    }
}

bool ImportacaoEPTA::apagarRegistrosImportados()
{
    if (m_dados.cabecalho.fieldByName(QStringLiteral("SITUACAO")).asString() != letra(SituacaoImportacao::Pendente)) {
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
        apagou = false;   // reported to the caller only
    }
    m_dados.itens.close();
    m_dados.itens.open();
    return apagou;
}

bool ImportacaoEPTA::validarRegistro()
{
    Query& itens = m_dados.itens;
    ValidacaoLinha validacao(m_dados.parametros, m_dados.deParaProdutos,
                             m_dados.cabecalho.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
    const db::Field& frentista = itens.fieldByName(QStringLiteral("CODIGO_FRENTISTA"));
    DadosLinha dados;
    dados.empresa = itens.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat();
    dados.veiculo = itens.fieldByName(QStringLiteral("IDENTIFICACAO_VEICULO")).asString();
    dados.produto = itens.fieldByName(QStringLiteral("IDENTIFICADOR_PRODUTO")).asString();
    dados.frentista = frentista.asFloat();
    dados.frentistaNulo = frentista.isNull();
    const QString mensagem = validacao.mensagens(dados);
    itens.editIfNeeded();
    itens.fieldByName(QStringLiteral("MENSAGEM_ERRO")).setAsString(mensagem);
    itens.post();
    return mensagem.isEmpty();
}

void ImportacaoEPTA::validarErros()
{
    exigirPendenteOuImportada();
    m_falhou = false;
    m_linhasComAlertas = 0;
    bool falha = false;
    std::exception_ptr erro;
    m_progresso.iniciarBarra(0);
    m_progresso.limparProgresso();
    logarVazio(verde);
    m_progresso.adicionarProgresso(QStringLiteral("Iniciando Validação dos Dados Informados."), verde);
    std::optional<db::UnitOfWork> unidade;
    bool desfeita = false;
    try {
        try {
            abrirUnidade(unidade);
        } catch (...) {
            desfeita = true;
            throw;
        }
        falha = revalidarLinhas();
        calcularAlertas();
        registrarAlertas();
    } catch (...) {
        falha = true;
        erro = std::current_exception();
        desfeita = desfeita || falhaDoBanco(erro, m_dados.itens.database());
    }
    Query& cabecalho = m_dados.cabecalho;
    if (desfeita) {
        m_falhou = true;
        unidade.reset();
        encerrarDesfeita(QStringLiteral("Validação"), erro);
    }
    cabecalho.editIfNeeded();
    if (!falha) {
        logarVazio(verde);
        m_progresso.adicionarProgresso(QStringLiteral("Dados Validados com Sucesso!"), verde);
        cabecalho.fieldByName(QStringLiteral("SITUACAO")).setAsString(letra(SituacaoImportacao::Importado));
    } else {
        logarVazio(vermelho);
        m_progresso.adicionarProgresso(QStringLiteral("Possuem Registros que não foram validados!"), vermelho);
        cabecalho.fieldByName(QStringLiteral("SITUACAO")).setAsString(letra(SituacaoImportacao::Pendente));
    }
    try {
        m_gravarCabecalho();
        if (unidade)
            unidade->commit();
    } catch (...) {
        m_falhou = true;
        unidade.reset();
        encerrarDesfeita(QStringLiteral("Validação"), std::current_exception());
    }
    unidade.reset();
    abrirItens();
    if (erro)
        std::rethrow_exception(erro);
}

void ImportacaoEPTA::recalcularAlertas()
{
    exigirPendenteOuImportada();
    m_falhou = false;
    m_linhasComAlertas = 0;
    m_progresso.iniciarBarra(0);
    m_progresso.limparProgresso();
    logarVazio(verde);
    m_progresso.adicionarProgresso(QStringLiteral("Recalculando os alertas das linhas."), verde);
    std::optional<db::UnitOfWork> unidade;
    try {
        abrirUnidade(unidade);
        calcularAlertas();
        registrarAlertas();
        unidade->commit();
    } catch (...) {
        m_falhou = true;
        m_linhasComAlertas = 0;
        unidade.reset();
        encerrarDesfeita(QStringLiteral("Atualização dos alertas"), std::current_exception());
    }
    unidade.reset();
    logarVazio(verde);
    m_progresso.adicionarProgresso(m_linhasComAlertas == 0
                                       ? QStringLiteral("Alertas recalculados: nenhum abastecimento com alertas.")
                                       : QStringLiteral("Alertas recalculados."),
                                   verde);
    abrirItens();
}

bool ImportacaoEPTA::revalidarLinhas()
{
    // The lines are read as stored and only a message that changes is written back, by key.
    db::Connection& conn = m_dados.itens.database().connection();
    auto contar = conn.prepare(QStringLiteral(
        "SELECT COUNT(*) FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM WHERE ID_IMPORTACAO_DADOS_EPTA = :ID"));
    contar->bind(0, idCabecalho(), db::ParamType::Float);
    contar->execute();
    m_progresso.iniciarBarra(contar->next() ? contar->value(0).toInt() : 0);
    contar->reset();

    auto linhas = conn.prepare(QStringLiteral(
        "SELECT ID_IMPORTACAO_DADOS_EPTA_ITEM, CODIGO_EMPRESA, IDENTIFICACAO_VEICULO, IDENTIFICADOR_PRODUTO, CODIGO_FRENTISTA, MENSAGEM_ERRO "
        "FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM WHERE ID_IMPORTACAO_DADOS_EPTA = :ID"));
    linhas->bind(0, idCabecalho(), db::ParamType::Float);
    ValidacaoLinha validacao(m_dados.parametros, m_dados.deParaProdutos,
                             m_dados.cabecalho.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat());
    bool comMensagens = false;
    std::vector<std::pair<QVariant, QString>> mudancas;   // a line's key and its new messages
    linhas->execute();
    while (linhas->next()) {
        const QVariant frentista = linhas->value(4);
        DadosLinha dados;
        dados.empresa = linhas->value(1).isNull() ? 0.0 : linhas->value(1).toDouble();
        dados.veiculo = linhas->value(2).toString();
        dados.produto = linhas->value(3).toString();
        dados.frentista = frentista.isNull() ? 0.0 : frentista.toDouble();
        dados.frentistaNulo = frentista.isNull();
        const QString mensagem = validacao.mensagens(dados);
        if (!mensagem.isEmpty())
            comMensagens = true;
        if (mensagem != linhas->value(5).toString())
            mudancas.emplace_back(linhas->value(0), mensagem);
        m_progresso.avancarBarra();
    }
    linhas.reset();
    auto gravar = conn.prepare(
        QStringLiteral("UPDATE VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM SET MENSAGEM_ERRO = :MENSAGEM_ERRO "
                       "WHERE ID_IMPORTACAO_DADOS_EPTA_ITEM = :ID_IMPORTACAO_DADOS_EPTA_ITEM"));
    for (const auto& [chave, mensagem] : mudancas) {
        gravar->bind(0, mensagem, db::ParamType::String);
        gravar->bind(1, chave, db::ParamType::Float);
        gravar->execute();
    }
    return comMensagens;
}

bool ImportacaoEPTA::processar()
{
    return processarOuDesfazer(true);
}

bool ImportacaoEPTA::desfazer()
{
    return processarOuDesfazer(false);
}

bool ImportacaoEPTA::processarOuDesfazer(bool processar)
{
    const SituacaoImportacao depois = processar ? SituacaoImportacao::Processado : SituacaoImportacao::Cancelado;
    const QString pergunta = processar ? QStringLiteral("Deseja Processar os Registros Importados?")
                                       : QStringLiteral("Deseja Cancelar os Registros Processados?");
    m_falhou = false;
    m_recusa = nullptr;
    if (ui::DialogService::instance().confirm(pergunta) != ui::mrYes)
        return false;
    m_progresso.limparProgresso();
    m_progresso.adicionarProgresso(processar ? QStringLiteral("Iniciando Processo dos Registros Importados")
                                             : QStringLiteral("Iniciando Cancelamento dos registros processados"),
                                   verde);
    const QString falha = processar ? QStringLiteral("Falha no Processamento, Erro: ")
                                    : QStringLiteral("Falha no Cancelamento, Erro: ");
    try {
        Query bloco;
        bloco.setSql(processar ? sql::processarImportacao() : sql::desfazerImportacao());
        bloco.paramByName(kId).setAsFloat(idCabecalho());
        bloco.execSql();
    } catch (const ui::Abort&) {
        throw;
    } catch (...) {
        m_falhou = true;
        m_recusa = std::current_exception();
        m_progresso.adicionarProgresso(falha + ui::EventGuard::messageOf(m_recusa), vermelho);
        return false;
    }
    // The server has committed its work with the new situation.
    m_progresso.adicionarProgresso(processar ? QStringLiteral("Registros Processados com Sucesso!")
                                             : QStringLiteral("Registros Cancelado com Sucesso!"),
                                   verde);
    try {
        m_dados.cabecalho.editIfNeeded();
        m_dados.cabecalho.fieldByName(QStringLiteral("SITUACAO")).setAsString(letra(depois));
        m_gravarCabecalho();
    } catch (const ui::Abort&) {
        throw;
    } catch (...) {
        // The header shows what the server stored; the failure is reported all the same.
        m_falhou = true;
        m_progresso.adicionarProgresso(falha + ui::EventGuard::messageOf(std::current_exception()), vermelho);
        try {
            restaurarCabecalho();
        } catch (...) {
        }
    }
    // The header as the server left it, also when saving it afterwards failed.
    return situacaoDe(m_dados.cabecalho.fieldByName(QStringLiteral("SITUACAO")).asString()) == depois;
}

bool ImportacaoEPTA::possuiErros()
{
    Query& q = m_dados.validaErros;
    q.close();
    q.paramByName(kId).setAsFloat(idCabecalho());
    q.open();
    return !q.isEmpty() && q.fieldByName(QStringLiteral("POSSUI_ERROS")).asFloat() == 1;
}

}   // namespace vorta::epta
