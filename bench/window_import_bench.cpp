// The import of a generated EPTA file of N valid lines through the real detail window (offscreen:
// its log, progress bar and grid as a user has them) and, in the same run, of the same file through
// the headless import session the epta program uses; each on a fresh demo database. Prints lines per
// second of both and the window's time per line against the headless one.
//
//   bench_window_import [N]

#include "benchdata.h"
#include "benchdatabase.h"

#include <QDir>

#include "epta/core/sessaoimportacao.h"
#include "epta/windows/tf_integracaoepta.h"
#include "epta/windows/tf_integracaoeptadetalhe.h"
#include "frame/tdatamodule_library.h"
#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/ui/eventguard.h"
#include "platform/ui/scripteddialogservice.h"
#include "platform/ui/toolbarbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QPlainTextEdit>

#include <cstdio>

using namespace vorta;

namespace {

struct Run {
    double seconds = 0;
    QString situacao;
    int linhasGravadas = 0;
    QString detalhe;   ///< what the run showed, or its error
};

int linhasGravadas(db::Connection& conn)
{
    return conn.queryValueNative(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\""))
        .toInt();
}

Run headless(const QString& file)
{
    QTemporaryDir dir;
    auto conn = bench::createDemoDatabase(dir.path());
    db::Database database(QStringLiteral("Data_Base"));
    database.bindHandle(conn->handle());
    bench::QuietProgress progresso;
    epta::SessaoImportacao sessao(progresso, false);   // as the epta program runs it: no lines kept
    sessao.novo(1);
    Run run;
    QElapsedTimer t;
    t.start();
    sessao.importacao().importarArquivo(file);
    run.seconds = t.nsecsElapsed() / 1e9;
    run.situacao = sessao.situacao();
    run.linhasGravadas = linhasGravadas(*conn);
    run.detalhe = progresso.ultimoErro;
    return run;
}

Run window(const QString& file, int n)
{
    QTemporaryDir dir;
    auto host = bench::createDemoDatabase(dir.path());
    frame::TDataModule_Library dm(nullptr, dir.path());
    dm.Database1->bindHandle(host->handle());
    dm.SetEmpresa(1);
    ui::ScriptedDialogService dialogs;
    QStringList erros;
    ui::EventGuard::setExceptionHandler(
        [&erros](QObject*, std::exception_ptr, const QString& message) { erros << message; });
    Run run;
    {
        epta::TF_IntegracaoEPTA console;
        console.show();
        console.detalhe()->showModal = [&](forms::TF_DetailGrid5& base) {
            auto& w = static_cast<epta::TF_IntegracaoEPTADetalhe&>(base);
            w.show();
            QApplication::processEvents();
            dialogs.answerFile(file);
            QElapsedTimer t;
            t.start();
            w.B_Importar->click();
            run.seconds = t.nsecsElapsed() / 1e9;
            // Every line of the run is in the log (two per file line and two closing ones), and the
            // bar is full.
            const int linhasLog = w.richProgresso->document()->blockCount();
            run.detalhe = QStringLiteral("log lines %1 of %2, bar %3 of %4")
                              .arg(linhasLog)
                              .arg(2 * n + 2)
                              .arg(w.barraProgresso->value())
                              .arg(n);
            if (linhasLog != 2 * n + 2 || w.barraProgresso->value() != n)
                erros << run.detalhe;
            w.close();
        };
        console.B_Adiciona->click();
        run.situacao = console.MainTable.fieldByName(QStringLiteral("SITUACAO")).asString();
    }
    ui::EventGuard::setExceptionHandler({});
    run.linhasGravadas = linhasGravadas(*host);
    if (!erros.isEmpty())
        run.detalhe = erros.join(QStringLiteral("; "));
    return run;
}

}   // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("BENCH.txt"));
    if (!bench::writeValidFile(file, n))
        return 2;

    const Run semJanela = headless(file);
    const Run comJanela = window(file, n);
    // The same file through the epta program, a process of its own on a fresh demo database.
    QTemporaryDir programa;
    bench::createDemoDatabase(programa.path());
    const bench::ChildRun epta = bench::runProgram(
        {bench::programBeside("epta"), "import", "--database",
         QDir(programa.path()).filePath(QStringLiteral("demo.vdb")).toStdString(), "--company", "1", "--file",
         file.toStdString()});

    std::printf("%-26s %10s %12s %12s\n", "import of a valid file", "seconds", "lines/s", "situation");
    std::printf("%-26s %10.3f %12.0f %12s\n", "headless session", semJanela.seconds, n / semJanela.seconds,
                qPrintable(semJanela.situacao));
    std::printf("%-26s %10.3f %12.0f %12s\n", "detail window", comJanela.seconds, n / comJanela.seconds,
                qPrintable(comJanela.situacao));
    std::printf("%-26s %10.3f %12.0f %12s\n", "epta import (a process)", epta.seconds, n / epta.seconds,
                epta.succeeded() ? "I" : "failed");
    std::printf("lines %d; window / headless session time per line: %.2f; window / epta import: %.2f\n", n,
                comJanela.seconds / semJanela.seconds, comJanela.seconds / epta.seconds);
    std::printf("peak resident memory of this process (both runs in it): %.1f MB\n", bench::peakRssMiB());
    std::printf("window: %s\n", qPrintable(comJanela.detalhe));
    if (!semJanela.detalhe.isEmpty())
        std::printf("headless: %s\n", qPrintable(semJanela.detalhe));
    const bool ok = semJanela.situacao == QLatin1String("I") && comJanela.situacao == QLatin1String("I")
        && semJanela.linhasGravadas == n && comJanela.linhasGravadas == n
        && comJanela.detalhe.startsWith(QLatin1String("log lines")) && epta.succeeded();
    return ok ? 0 : 1;
}
