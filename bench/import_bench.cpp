// Import, validation and processing of a generated EPTA file of N valid lines on a fresh demo
// database, through the same ImportacaoEPTA the detail window runs: lines per second of each run.
//
//   bench_import [N]

#include "benchdatabase.h"
#include "epta/cabecalhoepta.h"
#include "epta/eptafile.h"
#include "epta/importacaoepta.h"
#include "epta/sessaoimportacao.h"
#include "epta/integracaosql.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/updatesql.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/modalresult.h"
#include "server/server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace vorta;

namespace {

struct Silent : epta::ProgressoImportacao {
    QString ultimoErro;
    void limparProgresso() override {}
    void adicionarProgresso(const QString& texto, const QColor& cor) override
    {
        if (cor == epta::ImportacaoEPTA::vermelho && !texto.isEmpty())
            ultimoErro = texto;
    }
    void iniciarBarra(int) override {}
    void avancarBarra() override {}
};

struct Yes : ui::DialogService {
    Yes() { install(this); }
    ~Yes() override { install(nullptr); }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    void setClipboardText(const QString&) override {}
    QString clipboardText() override { return {}; }
    bool shellOpen(const QString&) override { return false; }
    QString tempPath() override { return {}; }
    int showMessage(Kind, Buttons, const QString&, const QString&) override { return ui::mrYes; }
};

QByteArray line(int i)
{
    const bool first = i % 2 == 0;
    QString l = QStringLiteral(
        "0001ABC1D23    152340         0EPTA-20250106-0001010010010000100001000010000100106/01/202507:12:000000000000000000501    350,000"
        "0005299822472500030571298460 5,890   2061,500000000101          125478,500");
    if (!first) {
        l.replace(4, 7, QStringLiteral("DEF4G56"));
        l.replace(77, 3, QStringLiteral("002"));
    }
    l.replace(31, 20, QStringLiteral("BENCH-%1").arg(i, 10, 10, QLatin1Char('0')).leftJustified(20));
    return l.toLatin1();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    db::RegionalSettings::instance().useBrazilian();
    bench::BenchDatabase database(true);
    Yes yes;
    // Enough stock for every fuelling of the file.
    database.conn().execNative(QStringLiteral("UPDATE \"VORTA_MAT.ESTOQUE_MATERIAL\" SET QUANTIDADE_SALDO = 1e12"));

    const QString file = database.folder() + QStringLiteral("/BENCH.txt");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        for (int i = 0; i < n; ++i)
            f.write(line(i) + "\r\n");
    }

    Silent progresso;
    epta::SessaoImportacao sessao(progresso);
    sessao.novo(1);
    epta::ImportacaoEPTA& importacao = sessao.importacao();
    db::Query& lista = sessao.lista;

    QElapsedTimer t;
    t.start();
    importacao.importarArquivo(file);
    const double importar = t.elapsed() / 1000.0;
    const QString situacao = lista.fieldByName(QStringLiteral("SITUACAO")).asString();
    t.restart();
    importacao.validarErros();
    const double validar = t.elapsed() / 1000.0;
    t.restart();
    importacao.processarRegistros(epta::ImportacaoEPTA::legendaProcessar);
    const double processar = t.elapsed() / 1000.0;

    std::printf("%-26s %10s %12s\n", "run", "seconds", "lines/s");
    std::printf("%-26s %10.3f %12.0f\n", "import (insert+validate)", importar, n / importar);
    std::printf("%-26s %10.3f %12.0f\n", "validation run", validar, n / validar);
    std::printf("%-26s %10.3f %12.0f\n", "processing (server)", processar, n / processar);
    std::printf("lines %d, situation after import %s, after processing %s\n", n, qPrintable(situacao),
                qPrintable(lista.fieldByName(QStringLiteral("SITUACAO")).asString()));
    if (!progresso.ultimoErro.isEmpty())
        std::printf("last error: %s\n", qPrintable(progresso.ultimoErro));
    return situacao == QLatin1String("I") && lista.fieldByName(QStringLiteral("SITUACAO")).asString() == QLatin1String("R") ? 0 : 1;
}
