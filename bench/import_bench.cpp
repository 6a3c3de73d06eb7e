// Import, validation and processing of a generated EPTA file of N valid lines on a fresh demo
// database, through the same ImportacaoEPTA the detail window runs: lines per second of each run.
//
//   bench_import [N]

#include "benchdata.h"

#include "epta/core/cabecalhoepta.h"
#include "epta/core/eptafile.h"
#include "epta/core/importacaoepta.h"
#include "epta/core/sessaoimportacao.h"
#include "epta/core/integracaosql.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/updatesql.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/modalresult.h"
#include "server/engine/server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace vorta;

namespace {

// Stands in for the user: it installs itself as the dialog service while it lives and answers yes
// to every message, so no question can halt a run. File choices come back empty.
struct Yes : ui::DialogService {
    Yes() { install(this); }
    ~Yes() override { install(nullptr); }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    void setClipboardText(const QString&) override { }
    QString clipboardText() override { return {}; }
    bool shellOpen(const QString&) override { return false; }
    QString tempPath() override { return {}; }
    int showMessage(Kind, Buttons, const QString&, const QString&) override { return ui::mrYes; }
};

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    auto conn = bench::createDemoDatabase(dir.path());
    db::Database database(QStringLiteral("Data_Base"));
    // The library's statements run on the alias "Data_Base", so it is bound to the open session
    // before the import session is made.
    database.bindHandle(conn->handle());
    Yes yes;

    const QString file = dir.filePath(QStringLiteral("BENCH.txt"));
    if (!bench::writeValidFile(file, n))
        return 2;

    // Declared before the session that is given it, so it outlives that session.
    bench::QuietProgress progresso;
    epta::SessaoImportacao sessao(progresso);
    sessao.novo(1);
    epta::ImportacaoEPTA& importacao = sessao.importacao();
    db::Query& lista = sessao.lista;

    // The three steps are timed one by one on the same session, and each works on what the one
    // before left, so their order matters.
    QElapsedTimer t;
    t.start();
    importacao.importarArquivo(file);
    // elapsed gives whole milliseconds, so 1234 becomes 1.234 s; a small N makes the rates coarse.
    const double importar = t.elapsed() / 1000.0;
    // Taken as a copy now, because processing is expected to change this field and the final test
    // needs both values. Reading it before the restart keeps it out of the next time.
    const QString situacao = lista.fieldByName(QStringLiteral("SITUACAO")).asString();
    t.restart();
    importacao.validarErros();
    const double validar = t.elapsed() / 1000.0;
    t.restart();
    importacao.processar();
    const double processar = t.elapsed() / 1000.0;

    std::printf("%-26s %10s %12s\n", "run", "seconds", "lines/s");
    std::printf("%-26s %10.3f %12.0f\n", "import (insert+validate)", importar, n / importar);
    std::printf("%-26s %10.3f %12.0f\n", "validation run", validar, n / validar);
    std::printf("%-26s %10.3f %12.0f\n", "processing (server)", processar, n / processar);
    std::printf("lines %d, situation after import %s, after processing %s\n", n, qPrintable(situacao),
                qPrintable(lista.fieldByName(QStringLiteral("SITUACAO")).asString()));
    if (!progresso.ultimoErro.isEmpty())
        std::printf("last error: %s\n", qPrintable(progresso.ultimoErro));
    // Success needs the situation to be "I" after the import and "R" after the processing; speed
    // has no part in the exit code.
    return situacao == QLatin1String("I")
            && lista.fieldByName(QStringLiteral("SITUACAO")).asString() == QLatin1String("R")
        ? 0
        : 1;
}
