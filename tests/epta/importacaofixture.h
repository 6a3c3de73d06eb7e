#pragma once
// An import as the detail window works on it, without the window: the console's list with one new
// header of company 1, the lines of that header, the error check and the console's parameters and
// product mapping, on a fresh demo database; a progress log that records its lines; EPTA lines built
// from one valid fuelling with chosen fields replaced.

#include "forms/formsfixture.h"
#include "qtprinters.h"

#include "epta/cabecalhoepta.h"
#include "epta/eptafile.h"
#include "epta/importacaoepta.h"
#include "epta/integracaosql.h"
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
        vorta::epta::prepararImportacoes(lista, updLista);
        lista.afterInsert = [](vorta::db::Query& q) { vorta::epta::preencherNovoCabecalho(q, 1); };
        abrirLista();
        vorta::epta::ImportacaoEPTA::prepararItens(itens, updItens);
        validaErros.setSql(vorta::epta::sql::validaRegistrosErro());
        parametros.setSql(vorta::epta::sql::parametros());
        vorta::epta::sql::parametrosUpdate(updParametros);
        parametros.setUpdateObject(&updParametros);
        parametros.setCachedUpdates(true);
        parametros.open();
        deParaProdutos.setSql(vorta::epta::sql::deParaProdutos());
        deParaProdutos.open();
        importacao = std::make_unique<vorta::epta::ImportacaoEPTA>(
            vorta::epta::DadosImportacao{lista, itens, validaErros, parametros, deParaProdutos}, progresso, [this] { gravar(); });
        novoCabecalho();
    }
    void TearDown() override
    {
        importacao.reset();
        FormsFixture::TearDown();
    }

    void abrirLista()
    {
        const QDate today = QDate::currentDate();
        vorta::epta::abrirImportacoes(lista, 1, today.addDays(-1), today.addDays(1), {true, true, true, true});
    }
    /// A new header in editing, as the console leaves it when it opens the detail window.
    void novoCabecalho()
    {
        lista.append();
        itens.close();
        itens.paramByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).setAsFloat(id());
        itens.open();
    }
    void gravar()
    {
        vorta::db::postInTransaction(lista);
        lista.edit();
    }
    double id() { return lista.fieldByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).asFloat(); }
    QString situacao() { return lista.fieldByName(QStringLiteral("SITUACAO")).asString(); }
    QString stored(const QString& column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = %2")
                          .arg(column)
                          .arg(qint64(id())))
            .toString();
    }
    int storedLines()
    {
        return scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = %1").arg(qint64(id())))
            .toInt();
    }
    /// MENSAGEM_ERRO of the stored lines, in the order of their keys.
    QStringList messages()
    {
        QStringList m;
        vorta::db::Query q;
        q.setSqlText(QStringLiteral("SELECT MENSAGEM_ERRO FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM WHERE ID_IMPORTACAO_DADOS_EPTA = :ID "
                                    "ORDER BY ID_IMPORTACAO_DADOS_EPTA_ITEM"));
        q.paramByName(QStringLiteral("ID")).setAsFloat(id());
        for (q.open(); !q.eof(); q.next())
            m << q.field(0).asString();
        return m;
    }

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
        importacao->importarArquivo();
    }

    vorta::db::Query lista;
    vorta::db::UpdateSql updLista;
    vorta::db::Query itens;
    vorta::db::UpdateSql updItens;
    vorta::db::Query validaErros;
    vorta::db::Query parametros;
    vorta::db::UpdateSql updParametros;
    vorta::db::Query deParaProdutos;
    RecordedProgress progresso;
    std::unique_ptr<vorta::epta::ImportacaoEPTA> importacao;
};
