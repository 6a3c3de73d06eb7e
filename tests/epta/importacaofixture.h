#pragma once
// An import as the detail window works on it, without the window: a session with one new header of
// company 1 on a fresh demo database; a progress log that records its lines; EPTA lines built from
// one valid fuelling with chosen fields replaced.

#include "forms/formsfixture.h"
#include "qtprinters.h"

#include "epta/core/cabecalhoepta.h"
#include "epta/core/eptafile.h"
#include "epta/core/importacaoepta.h"
#include "epta/core/integracaosql.h"
#include "epta/core/sessaoimportacao.h"
#include "platform/db/query.h"
#include "platform/db/updatesql.h"

#include <QFile>

#include <map>
#include <memory>

struct RecordedProgress : vorta::epta::ProgressoImportacao {
    struct Line {
        QString text;
        QColor color;
    };
    QList<Line> lines;
    int maximum = -1;
    int position = 0;
    int clears = 0;

    void limparProgresso() override
    {
        lines.clear();
        ++clears;
    }
    void adicionarProgresso(const QString& texto, const QColor& cor) override { lines.append({texto, cor}); }
    void iniciarBarra(int maximo) override
    {
        maximum = maximo;
        position = 0;
    }
    void avancarBarra() override { ++position; }
    QStringList texts() const
    {
        QStringList t;
        for (const Line& l : lines)
            t << l.text;
        return t;
    }
    QString last() const { return lines.isEmpty() ? QString() : lines.last().text; }
};

class ImportacaoFixture : public FormsFixture {
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        sessao = std::make_unique<vorta::epta::SessaoImportacao>(progresso);
        sessao->novo(1);
    }
    void TearDown() override
    {
        sessao.reset();
        FormsFixture::TearDown();
    }

    vorta::epta::ImportacaoEPTA& importacao() { return sessao->importacao(); }
    void gravar() { sessao->gravarCabecalho(); }
    double id() { return sessao->id(); }
    QString situacao() { return sessao->situacao(); }
    QString stored(const QString& column)
    {
        return scalar(QStringLiteral(
                          "SELECT %1 FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = %2")
                          .arg(column)
                          .arg(qint64(id())))
            .toString();
    }
    int storedLines()
    {
        return scalar(
                   QStringLiteral(
                       "SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = %1")
                       .arg(qint64(id())))
            .toInt();
    }
    /// MENSAGEM_ERRO of the stored lines, in the order of their keys.
    QStringList messages()
    {
        QStringList m;
        vorta::db::Query q;
        q.setSqlText(QStringLiteral(
            "SELECT MENSAGEM_ERRO FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM WHERE ID_IMPORTACAO_DADOS_EPTA = :ID "
            "ORDER BY ID_IMPORTACAO_DADOS_EPTA_ITEM"));
        q.paramByName(QStringLiteral("ID")).setAsFloat(id());
        for (q.open(); !q.eof(); q.next())
            m << q.field(0).asString();
        return m;
    }

public:
    /// A valid fuelling of company 1 with some fields replaced (by column, padded or cut to width).
    static QString linha(const std::map<QString, QString>& campos = {})
    {
        QString l = QStringLiteral(
            "0001ABC1D23    152340         0EPTA-20250106-0001010010010000100001000010000100106/01/202507:12:000000000000000000501    350,000"
            "0005299822472500030571298460 5,890   2061,500000000101          125478,500");
        for (const auto& [coluna, texto] : campos) {
            for (const auto& f : vorta::epta::eptaLayout()) {
                if (coluna == QLatin1String(f.column)) {
                    l.replace(f.start - 1, f.length, texto.leftJustified(f.length, QLatin1Char(' '), true));
                    break;
                }
            }
        }
        return l;
    }

protected:
    QString escrever(const QString& nome, const QStringList& linhas, const char* fim = "\r\n")
    {
        const QString path = dir.filePath(nome);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(linhas.join(QString::fromLatin1(fim)).toLatin1());
        f.write(fim);
        return path;
    }
    /// Runs the import as the button does: the file dialog answers with the path.
    void importar(const QString& path)
    {
        dialogs.answerFile(path);
        importacao().importarArquivo();
    }

    RecordedProgress progresso;
    std::unique_ptr<vorta::epta::SessaoImportacao> sessao;
};
