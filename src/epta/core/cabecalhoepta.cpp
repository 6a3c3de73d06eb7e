/*
 * Reads, lists and starts import headers, and brings an import's stored file back to disk. For the
 * list, prepararImportacoes must run before abrirImportacoes, which only binds values and reopens;
 * preencherNovoCabecalho fills a row the caller has just inserted. lerCabecalho and
 * abrirArquivoImportado instead look up a single import by id through a query of their own.
 * Failures in writing the file are reported through the dialog service and end in an empty result,
 * not in an exception.
 */
#include "cabecalhoepta.h"
#include "situacaoimportacao.h"

#include "eptafile.h"
#include "integracaosql.h"

#include "frame/routines.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/updatesql.h"
#include "platform/ui/dialogservice.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vorta::epta {

std::optional<CabecalhoImportacao> lerCabecalho(double id)
{
    db::Query q;
    q.setSql(sql::cabecalhoImportacao());
    q.paramByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).setAsFloat(id);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return CabecalhoImportacao{q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asFloat(),
                               q.fieldByName(QStringLiteral("DATA_IMPORTACAO")).asDateTime().date(),
                               q.fieldByName(QStringLiteral("SITUACAO")).asString()};
}

void prepararImportacoes(db::Query& lista, db::UpdateSql& upd)
{
    lista.setSql(sql::importacoes());
    sql::importacoesUpdate(upd);
    lista.setUpdateObject(&upd);
    // Edits to the list stay in the data set until the caller applies them through the update
    // object.
    lista.setCachedUpdates(true);
}

void abrirImportacoes(db::Query& lista, double codigoEmpresa, const QDate& inicial, const QDate& final,
                      const SituacoesFiltro& situacoes)
{
    lista.close();
    lista.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    lista.paramByName(QStringLiteral("DATA_INICIAL")).setAsDateTime(QDateTime(inicial, QTime(0, 0)));
    lista.paramByName(QStringLiteral("DATA_FINAL")).setAsDateTime(QDateTime(final, QTime(0, 0)));
    lista.paramByName(QStringLiteral("PENDENTE")).setAsFloat(situacoes.pendentes ? 1 : 0);
    lista.paramByName(QStringLiteral("IMPORTADO")).setAsFloat(situacoes.importados ? 1 : 0);
    lista.paramByName(QStringLiteral("PROCESSADO")).setAsFloat(situacoes.processados ? 1 : 0);
    lista.paramByName(QStringLiteral("CANCELADO")).setAsFloat(situacoes.cancelados ? 1 : 0);
    lista.open();
}

void preencherNovoCabecalho(db::Query& lista, double codigoEmpresa)
{
    lista.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA"))
        .setAsFloat(frame::ProximaSequencia(QStringLiteral("VORTA_FRO.SQ_IMPORTACAO_DADOS_EPTA")));
    lista.fieldByName(QStringLiteral("DATA_IMPORTACAO")).setAsDateTime(frame::DataHoraServidor());
    lista.fieldByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    // The letter comes from letra(), which keeps the stored value tied to the enumeration.
    lista.fieldByName(QStringLiteral("SITUACAO")).setAsString(letra(SituacaoImportacao::Pendente));
    lista.fieldByName(QStringLiteral("USUARIO_IMPORTACAO")).setAsString(frame::UsuarioAtual());
}

QString gerarNomeArquivo(double id, const QDateTime& agora)
{
    QString digitos;
    // Only digits are kept, so the separators of the regional format, such as "/" and ":", cannot
    // reach the file name.
    for (const QChar c : db::RegionalSettings::instance().formatDateTime(agora))
        if (c.isDigit())
            digitos += c;
    // With 15 significant digits an id shows no exponent up to that length. Id 42 at 05/03/2024
    // 14:07:09, in a day-first format with seconds, gives
    // "ImportacaoEPTA-ZNT4205032024140709.txt".
    return QStringLiteral("ImportacaoEPTA-ZNT") + QString::number(id, 'g', 15) + digitos + QStringLiteral(".txt");
}

ArquivoAberto abrirArquivoImportado(double id)
{
    db::Query q;
    q.setSql(sql::arquivoImportado());
    q.paramByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).setAsFloat(id);
    q.open();
    if (q.isEmpty())
        return {};
    ui::DialogService& dialogs = ui::DialogService::instance();
    ArquivoAberto arquivo;
    try {
        QString nome = q.fieldByName(QStringLiteral("NOME_ARQUIVO")).asString().trimmed();
        // Only a name: whatever folder part a stored name might carry stays out of the path.
        nome = QFileInfo(QString(nome).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        // A stored name that ends in a separator, such as "pasta/", has nothing left after the
        // folder part and also gets a generated name.
        if (nome.isEmpty() || nome == QLatin1String("."))
            nome = gerarNomeArquivo(id, QDateTime::currentDateTime());
        const QString path = QDir(dialogs.tempPath()).filePath(nome);
        arquivo.texto = q.fieldByName(QStringLiteral("ARQUIVO_IMPORTADO")).asString();
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failed write leaves an earlier copy of the same name intact.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(file.errorString().toStdString());
        file.write(codificarWindows1252(arquivo.texto));
        // The result of write() is not needed here: after a write error commit() returns false.
        if (!file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        // Set only once the file is in place, so a path in the result means the copy was written.
        arquivo.caminho = path;
    } catch (const std::exception&) {
        dialogs.error(QStringLiteral("Falha ao abrir o arquivo."));
        // A fresh result, so the text already read is not handed over either.
        return {};
    }
    // Outside the try block's reach: when no program opens the file, the path and text are still
    // returned.
    arquivo.aberto = dialogs.shellOpen(arquivo.caminho);
    return arquivo;
}

QString perguntaExclusao(double id, const QString& nomeArquivo, const QString& extensao)
{
    const QString nome = nomeArquivo.trimmed();
    const QString ext = extensao.trimmed();
    // The extension counts only with a name: "BENCH" and "txt" give "arquivo BENCH.txt", "BENCH"
    // alone gives "arquivo BENCH".
    const QString arquivo = nome.isEmpty() ? QStringLiteral("sem arquivo")
                                           : QStringLiteral("arquivo %1").arg(ext.isEmpty() ? nome : nome + u'.' + ext);
    // Both values go in with one arg() call, so a "%1" or "%2" inside a file name is not taken for
    // a placeholder.
    return QStringLiteral("Deseja Excluir os Itens Importados da importação %1 (%2)?")
        .arg(QString::number(id, 'f', 0), arquivo);
}

}   // namespace vorta::epta
