// VORTA.PKG_ERRO.MENSAGEM_ERRO: the user's reading of a database message. The raw text may carry a
// driver prefix and a stack of further ORA- lines; the first ORA- code decides.

#include "server.h"

#include <QRegularExpression>

#include <functional>

namespace vorta::server {

namespace {

using Wording = std::function<QString(const QString& detail)>;

QString fixed(const char* text)
{
    return QString::fromUtf8(text);
}

// "column "S"."T"."C" (actual: 12, maximum: 10)" in ORA-12899, also without quotes or without the actual
// length.
QString valueTooLarge(const QString& detail)
{
    static const QRegularExpression column(QStringLiteral(
        "column\\s+(?:\"?[\\w$#]+\"?\\.)*\"?([\\w$#]+)\"?\\s*\\((?:actual:\\s*(\\d+),\\s*)?maximum:\\s*(\\d+)\\)"));
    const auto m = column.match(detail);
    if (!m.hasMatch())
        return fixed("Operação não permitida! O valor informado é maior que o tamanho permitido para o campo. "
                     "Por favor verifique.");
    if (m.captured(2).isEmpty())
        return QStringLiteral("Operação não permitida! O valor informado para o campo %1 tem mais caracteres que o "
                              "máximo permitido de %2. Por favor verifique.")
            .arg(m.captured(1), m.captured(3));
    return QStringLiteral("Operação não permitida! O valor informado para o campo %1 tem %2 caracteres, mais que o "
                          "máximo permitido de %3. Por favor verifique.")
        .arg(m.captured(1), m.captured(2), m.captured(3));
}

const QHash<int, Wording>& wordings()
{
    static const QHash<int, Wording> table = [] {
        QHash<int, Wording> t;
        const auto constant = [](const char* text) { return Wording([s = fixed(text)](const QString&) { return s; }); };
        t.insert(1,
                 constant("Operação não permitida! Já existe um registro cadastrado com estas informações "
                          "(registro duplicado). Por favor verifique."));
        t.insert(2291,
                 constant("Operação não permitida! O registro informado faz referência a um cadastro que "
                          "não existe. Por favor verifique."));
        t.insert(2292,
                 constant("Operação não permitida! Existem outros registros que dependem deste; exclua ou "
                          "altere primeiro os registros dependentes."));
        t.insert(12899, valueTooLarge);
        t.insert(1401, valueTooLarge);
        t.insert(1722, constant("Valor inválido! O valor informado não é um número válido. Por favor verifique."));
        const Wording notADate = constant("Data inválida! O valor informado não é uma data válida. "
                                          "Por favor verifique.");
        for (int code : {1858, 1861, 1843, 1847})
            t.insert(code, notADate);
        const Wording lost = constant("A conexão com o banco de dados foi perdida ou o servidor não está "
                                      "disponível. Feche o sistema e entre novamente; se o problema continuar, "
                                      "procure o administrador do sistema.");
        for (int code : {3114, 12541})
            t.insert(code, lost);
        // A session that lost its server opens a new one at the next action by itself, and says so with
        // the unit of work it was in undone; an embedded file's I/O error is the old loss.
        t.insert(3113, [lost](const QString& detail) {
            const QString undone = fixed("A conexão com o servidor foi perdida; nada foi gravado. Tente novamente.");
            return detail.startsWith(undone) ? undone : lost(detail);
        });
        // Past a statement's time limit: the text already says it to the user, with the limit.
        t.insert(1013, [](const QString& detail) {
            return detail.isEmpty()
                ? fixed("O servidor não respondeu a tempo; a operação foi cancelada e nada foi gravado.")
                : detail;
        });
        return t;
    }();
    return table;
}

}   // namespace

QString wordErrorMessage(const QString& rawMessage)
{
    static const QRegularExpression oraCode(QStringLiteral("ORA-(\\d{5}):?\\s*"));
    const auto m = oraCode.match(rawMessage);
    if (!m.hasMatch())
        return rawMessage;
    const int code = m.captured(1).toInt();
    // The message of this code ends where the next ORA- line (typically ORA-06512, the call stack) starts.
    const qsizetype start = m.capturedEnd(0);
    const auto next = oraCode.match(rawMessage, start);
    const QString detail = rawMessage.mid(start, next.hasMatch() ? next.capturedStart(0) - start : -1).trimmed();

    if (code >= 20000 && code <= 20999)
        return detail.isEmpty() ? rawMessage : detail;
    const auto it = wordings().constFind(code);
    return it == wordings().constEnd() ? rawMessage : (*it)(detail);
}

}   // namespace vorta::server
