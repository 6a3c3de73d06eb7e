#include "importacaopasta.h"
#include "situacaoimportacao.h"

#include "eptafile.h"
#include "integracaosql.h"
#include "sessaoimportacao.h"

#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/sqlerror.h"
#include "platform/db/unitofwork.h"
#include "platform/ui/eventguard.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>

namespace vorta::epta {

namespace {

using Resultado = ArquivoDaPasta::Resultado;

/// The import's log goes on to the caller's; the last red text of a run is kept, to say what failed.
class LogDoArquivo : public ProgressoImportacao {
public:
    explicit LogDoArquivo(ProgressoImportacao& destino) : m_destino(destino) { }
    void limparProgresso() override { m_destino.limparProgresso(); }
    void adicionarProgresso(const QString& texto, const QColor& cor) override
    {
        if (cor == ImportacaoEPTA::vermelho && !texto.isEmpty())
            m_ultimoErro = texto;
        m_destino.adicionarProgresso(texto, cor);
    }
    void iniciarBarra(int maximo) override { m_destino.iniciarBarra(maximo); }
    void avancarBarra() override { m_destino.avancarBarra(); }
    /// The last red line since the last call (taken away).
    QString tomarErro() { return std::exchange(m_ultimoErro, QString()); }

private:
    ProgressoImportacao& m_destino;
    QString m_ultimoErro;
};

/// A file of the company recorded as imported.
struct Registro {
    QString nome;
    double importacao = 0;
};

/// The company's record whose column (SHA256 or NOME_ARQUIVO) holds the value, of an import not
/// cancelled; by a name, the latest.
std::optional<Registro> registro(double empresa, const char* coluna, const QString& valor)
{
    db::Query q;
    q.setSqlText(QStringLiteral(
                     "SELECT A.NOME_ARQUIVO, A.ID_IMPORTACAO_DADOS_EPTA FROM VORTA_FRO.ARQUIVO_EPTA_IMPORTADO A "
                     "WHERE A.CODIGO_EMPRESA = :EMPRESA AND A.%1 = :VALOR AND EXISTS (SELECT 1 FROM "
                     "VORTA_FRO.IMPORTACAO_DADOS_EPTA I WHERE I.ID_IMPORTACAO_DADOS_EPTA = A.ID_IMPORTACAO_DADOS_EPTA "
                     "AND I.SITUACAO <> 'C') ORDER BY A.ID_IMPORTACAO_DADOS_EPTA DESC")
                     .arg(QLatin1String(coluna)));
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(empresa);
    q.paramByName(QStringLiteral("VALOR")).setAsString(valor);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return Registro{q.field(0).asString(), q.field(1).asFloat()};
}

std::optional<Registro> registroPorConteudo(double empresa, const QString& sha256)
{
    return registro(empresa, "SHA256", sha256);
}

/// A statement about one content of the company (parameters :EMPRESA and :SHA256).
void porConteudo(db::Query& q, const QString& sql, double empresa, const QString& sha256)
{
    q.setSqlText(sql);
    q.paramByName(QStringLiteral("EMPRESA")).setAsFloat(empresa);
    q.paramByName(QStringLiteral("SHA256")).setAsString(sha256);
}

/// The latest import of the company, not cancelled, that holds the file's text however it came (the
/// window, epta import, the folder): by the fingerprint its header keeps.
std::optional<Registro> importacaoPorTexto(double empresa, const QString& impressao)
{
    db::Query q;
    porConteudo(
        q,
        QStringLiteral(
            "SELECT NOME_ARQUIVO, EXTENSAO_ARQUIVO, ID_IMPORTACAO_DADOS_EPTA FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA "
            "WHERE CODIGO_EMPRESA = :EMPRESA AND SHA256_ARQUIVO = :SHA256 AND SITUACAO <> 'C' "
            "ORDER BY ID_IMPORTACAO_DADOS_EPTA DESC"),
        empresa, impressao);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    const QString extensao = q.field(1).asString();
    return Registro{q.field(0).asString() + (extensao.isEmpty() ? QString() : QLatin1Char('.') + extensao),
                    q.field(2).asFloat()};
}

/// The records of the content whose import was cancelled: the content is free again, and the new
/// record takes its place (in the unit of work of the import).
void liberarCanceladas(double empresa, const QString& sha256)
{
    db::Query q;
    porConteudo(
        q,
        QStringLiteral(
            "DELETE FROM VORTA_FRO.ARQUIVO_EPTA_IMPORTADO WHERE CODIGO_EMPRESA = :EMPRESA AND SHA256 = :SHA256 "
            "AND ID_IMPORTACAO_DADOS_EPTA IN (SELECT ID_IMPORTACAO_DADOS_EPTA FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA "
            "WHERE SITUACAO = 'C')"),
        empresa, sha256);
    q.execSql();
}

/// A skipped file: what holds its content already.
ArquivoDaPasta ignorado(ArquivoDaPasta r, const Registro& anterior)
{
    r.resultado = Resultado::Ignorado;
    r.ok = true;
    r.importacao = anterior.importacao;
    r.detalhe = anterior.nome == r.nome ? QStringLiteral("já importado na importação %1").arg(anterior.importacao)
                                        : QStringLiteral("mesmo conteúdo do arquivo %1, importado na importação %2")
                                              .arg(anterior.nome)
                                              .arg(anterior.importacao);
    return r;
}

ArquivoDaPasta emGravacao(ArquivoDaPasta r)
{
    r.resultado = Resultado::Ignorado;
    r.ok = true;
    r.detalhe = QStringLiteral(
        "arquivo em gravação (mudou enquanto a pasta era lida); será importado numa próxima execução");
    return r;
}

/// Tabs and line breaks of a name or a message would break the columns of the text output.
QString umaLinha(QString texto)
{
    for (QChar& c : texto)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return texto;
}

/// Records the file's content as imported by the import `id` (in the unit of work of the import).
void registrarArquivo(double empresa, const QString& sha256, const QString& nome, qint64 tamanho, double id)
{
    db::Query registrar;
    registrar.setSqlText(QStringLiteral(
        "INSERT INTO VORTA_FRO.ARQUIVO_EPTA_IMPORTADO (CODIGO_EMPRESA, SHA256, NOME_ARQUIVO, TAMANHO, ID_IMPORTACAO_DADOS_EPTA, DATA_IMPORTACAO) "
        "VALUES (:EMPRESA, :SHA256, :NOME, :TAMANHO, :ID, SYSDATE)"));
    registrar.paramByName(QStringLiteral("EMPRESA")).setAsFloat(empresa);
    registrar.paramByName(QStringLiteral("SHA256")).setAsString(sha256);
    registrar.paramByName(QStringLiteral("NOME")).setAsString(nome);
    registrar.paramByName(QStringLiteral("TAMANHO")).setAsFloat(double(tamanho));
    registrar.paramByName(QStringLiteral("ID")).setAsFloat(id);
    registrar.execSql();
}

/// The import's lines, those with messages and those with warnings, on the file's line.
void contarLinhas(ArquivoDaPasta& r, double id)
{
    db::Query contagem;
    contagem.setSqlText(
        QStringLiteral("SELECT COUNT(*), COUNT(MENSAGEM_ERRO), (SELECT COUNT(DISTINCT A.ID_IMPORTACAO_DADOS_EPTA_ITEM) "
                       "FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ALERTA A WHERE A.ID_IMPORTACAO_DADOS_EPTA = :ID) "
                       "FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM WHERE ID_IMPORTACAO_DADOS_EPTA = :ID"));
    contagem.paramByName(QStringLiteral("ID")).setAsFloat(id);
    contagem.open();
    r.linhas = int(contagem.field(0).asFloat());
    r.mensagens = int(contagem.field(1).asFloat());
    r.alertas = int(contagem.field(2).asFloat());
}

}   // namespace

struct ImportacaoPasta::Candidato {
    QString nome;
    QString caminho;
    qint64 tamanho = -1;
    QDateTime modificado;
};

QString ArquivoDaPasta::textoResultado(Resultado r)
{
    switch (r) {
    case Resultado::Importado:
        return QStringLiteral("importado");
    case Resultado::Alterado:
        return QStringLiteral("alterado");
    case Resultado::Ignorado:
        return QStringLiteral("ignorado");
    case Resultado::Falhou:
        break;
    }
    return QStringLiteral("falhou");
}

QString ArquivoDaPasta::cabecalhoTexto()
{
    return QStringLiteral("ARQUIVO\tRESULTADO\tIMPORTACAO\tSITUACAO\tLINHAS\tMENSAGENS\tALERTAS\tDETALHE");
}

QString ArquivoDaPasta::linhaTexto() const
{
    return QStringList{umaLinha(nome),
                       textoResultado(resultado),
                       importacao > 0 ? QString::number(qint64(importacao)) : QString(),
                       situacao,
                       QString::number(linhas),
                       QString::number(mensagens),
                       QString::number(alertas),
                       umaLinha(detalhe)}
        .join(QLatin1Char('\t'));
}

QByteArray ArquivoDaPasta::linhaJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("arquivo"), nome);
    o.insert(QStringLiteral("resultado"), textoResultado(resultado));
    o.insert(QStringLiteral("importacao"), importacao > 0 ? QJsonValue(qint64(importacao)) : QJsonValue());
    o.insert(QStringLiteral("situacao"), situacao.isEmpty() ? QJsonValue() : QJsonValue(situacao));
    o.insert(QStringLiteral("linhas"), linhas);
    o.insert(QStringLiteral("mensagens"), mensagens);
    o.insert(QStringLiteral("alertas"), alertas);
    o.insert(QStringLiteral("detalhe"), detalhe);
    o.insert(QStringLiteral("ok"), ok);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

ImportacaoPasta::ImportacaoPasta(OpcoesPasta opcoes, ProgressoImportacao& progresso)
    : pausa([](int ms) { QThread::msleep(ulong(ms)); }),
      m_opcoes(std::move(opcoes)),
      m_progresso(progresso)
{
}

QString ImportacaoPasta::verificar() const
{
    db::Query empresa;
    empresa.setSqlText(QStringLiteral("SELECT COUNT(*) FROM VORTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"));
    empresa.paramByName(QStringLiteral("EMPRESA")).setAsFloat(m_opcoes.codigoEmpresa);
    empresa.open();
    if (empresa.field(0).asFloat() == 0)
        throw std::runtime_error(
            QStringLiteral("Empresa %1 não cadastrada.").arg(m_opcoes.codigoEmpresa).toStdString());

    QString pasta = m_opcoes.pasta;
    if (pasta.isEmpty()) {
        db::Query parametros;
        parametros.setSql(sql::parametros());
        parametros.open();
        pasta = parametros.isEmpty()
            ? QString()
            : parametros.fieldByName(QStringLiteral("CAMINHO_ARQUIVO_EPTA")).asString().trimmed();
        if (pasta.isEmpty())
            throw std::runtime_error(
                "A pasta dos arquivos EPTA não está informada: informe o caminho do arquivo na aba de Parâmetros ou use --folder.");
    }
    const QFileInfo info(pasta);
    if (!info.exists())
        throw std::runtime_error(
            QStringLiteral("A pasta dos arquivos EPTA \"%1\" não existe.").arg(pasta).toStdString());
    if (!info.isDir())
        throw std::runtime_error(
            QStringLiteral("\"%1\" não é uma pasta: informe a pasta dos arquivos EPTA.").arg(pasta).toStdString());
    if (!info.isReadable() || !info.isExecutable())
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler a pasta dos arquivos EPTA \"%1\": permissão negada.")
                .arg(pasta)
                .toStdString());
    return pasta;
}

QList<ArquivoDaPasta> ImportacaoPasta::importar(const std::function<void(const ArquivoDaPasta&)>& aoConcluir)
{
    const QDir dir(verificar());
    // Regular files, and links whose file is gone (reported as unreadable rather than passed over in
    // silence); no folders, devices or pipes.
    std::vector<Candidato> candidatos;
    const auto olhar = [](const QString& caminho) {
        const QFileInfo info(caminho);
        return std::pair{info.exists() ? info.size() : qint64(-1), info.exists() ? info.lastModified() : QDateTime()};
    };
    for (const QFileInfo& info :
         dir.entryInfoList(m_opcoes.filtros, QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (!info.isFile() && !(info.isSymLink() && !info.exists()))
            continue;
        const auto [tamanho, modificado] = olhar(info.filePath());
        candidatos.push_back({info.fileName(), info.filePath(), tamanho, modificado});
    }
    // Oldest first: the order in which EPTA wrote them.
    std::sort(candidatos.begin(), candidatos.end(), [](const Candidato& a, const Candidato& b) {
        return a.modificado != b.modificado ? a.modificado < b.modificado : a.nome < b.nome;
    });

    // A file still being written changes its size or time between two looks; it waits for a later run.
    std::vector<bool> mudou(candidatos.size(), false);
    if (m_opcoes.esperaMs > 0 && !candidatos.empty()) {
        pausa(m_opcoes.esperaMs);
        for (size_t i = 0; i < candidatos.size(); ++i)
            mudou[i] = olhar(candidatos[i].caminho) != std::pair{candidatos[i].tamanho, candidatos[i].modificado};
    }

    QList<ArquivoDaPasta> resultados;
    for (size_t i = 0; i < candidatos.size(); ++i) {
        ArquivoDaPasta r;
        r.nome = candidatos[i].nome;
        r = mudou[i] ? emGravacao(r) : importarUm(candidatos[i]);
        resultados << r;
        if (aoConcluir)
            aoConcluir(r);
    }
    return resultados;
}

ArquivoDaPasta ImportacaoPasta::importarUm(const Candidato& c)
{
    ArquivoDaPasta r;
    r.nome = c.nome;
    QByteArray conteudo;
    try {
        conteudo = lerBytesArquivoEpta(c.caminho);
    } catch (...) {
        r.detalhe = ui::EventGuard::messageOf(std::current_exception());
        return r;
    }
    // Read as it was looked at; otherwise it was written to since.
    const QFileInfo agora(c.caminho);
    if (conteudo.size() != c.tamanho || agora.size() != c.tamanho || agora.lastModified() != c.modificado)
        return emGravacao(r);
    const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(conteudo, QCryptographicHash::Sha256).toHex());
    try {
        if (const auto anterior = registroPorConteudo(m_opcoes.codigoEmpresa, sha256))
            return ignorado(r, *anterior);
        if (const auto anterior = importacaoPorTexto(m_opcoes.codigoEmpresa, ArquivoEpta::deBytes(conteudo).sha256()))
            return ignorado(r, *anterior);
        return importarConteudo(c, conteudo, sha256);
    } catch (...) {
        r.detalhe = ui::EventGuard::messageOf(std::current_exception());
        return r;
    }
}

ArquivoDaPasta ImportacaoPasta::importarConteudo(const Candidato& c, const QByteArray& conteudo, const QString& sha256)
{
    ArquivoDaPasta r;
    r.nome = c.nome;
    const double empresa = m_opcoes.codigoEmpresa;
    const std::optional<Registro> mesmoNome = registro(empresa, "NOME_ARQUIVO", c.nome);

    LogDoArquivo log(m_progresso);
    SessaoImportacao sessao(log, false);
    sessao.novo(empresa);
    const double id = sessao.id();

    // One unit of work: the file's record, then the import (which joins the transaction), committed
    // together. The record goes first: a second run importing the same content at the same time waits
    // here for this one's, and is then refused.
    db::UnitOfWork unidade(sessao.lista.database().connection(), db::Joined::LeaveToOwner, db::TimeLimit::Long);
    try {
        try {
            liberarCanceladas(empresa, sha256);
            registrarArquivo(empresa, sha256, c.nome, conteudo.size(), id);
        } catch (const db::SqlError& e) {
            if (e.oraCode() != 1)
                throw;
            unidade.rollback();
            // Another run took the same content meanwhile.
            if (const auto anterior = registroPorConteudo(empresa, sha256))
                return ignorado(r, *anterior);
            throw;
        }
        sessao.importacao().importarArquivo(c.caminho, conteudo);
        unidade.commit();
    } catch (...) {
        unidade.rollback();
        const QString erro = ui::EventGuard::messageOf(std::current_exception());
        r.detalhe = erro.isEmpty() ? log.tomarErro() : erro;
        return r;
    }

    // The import is stored: whatever follows is told on this file's line, with its import.
    r.importacao = id;
    r.resultado = mesmoNome ? Resultado::Alterado : Resultado::Importado;
    QStringList detalhe;
    if (mesmoNome)
        detalhe << QStringLiteral("conteúdo diferente do importado antes na importação %1").arg(mesmoNome->importacao);
    bool falhou = sessao.importacao().falhou();
    if (const QString erro = log.tomarErro(); falhou && !erro.isEmpty() && !erro.startsWith(QLatin1String("- ")))
        detalhe << erro;   // what ended the run (a line's own messages are in the import)
    try {
        if (m_opcoes.processar && acoesPermitidas(situacaoDe(sessao.situacao()), false, m_opcoes.direitos).processar) {
            sessao.importacao().processar();
            falhou = sessao.importacao().falhou();
            if (falhou)
                detalhe << log.tomarErro();
        }
        r.situacao = sessao.situacao();
        contarLinhas(r, id);
    } catch (...) {
        falhou = true;
        detalhe << ui::EventGuard::messageOf(std::current_exception());
    }
    if (r.mensagens > 0)
        detalhe << QStringLiteral("%1 linha(s) com mensagens").arg(r.mensagens);
    r.detalhe = detalhe.join(QStringLiteral("; "));
    r.ok = !falhou
        && situacaoDe(r.situacao)
            == (m_opcoes.processar ? SituacaoImportacao::Processado : SituacaoImportacao::Importado);
    return r;
}

}   // namespace vorta::epta
