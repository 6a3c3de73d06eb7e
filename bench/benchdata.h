#pragma once
// What the import benchmarks share: a fresh demo database that has stock for any number of
// fuellings, and an EPTA file of valid lines (two plates and products in turn, each line with an
// identification of its own).

#include "epta/core/importacaoepta.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace vorta::db {
class Connection;
}

namespace bench {

/// A progress log that shows nothing and keeps the last red text (the error that ended a run).
struct QuietProgress : vorta::epta::ProgressoImportacao {
    QString ultimoErro;
    void limparProgresso() override { }
    void adicionarProgresso(const QString& texto, const QColor& cor) override;
    void iniciarBarra(int) override { }
    void avancarBarra() override { }
};

/// Line i of a valid file (company 1, a mapped plate and product, an active attendant).
QByteArray validLine(int i);
/// Line i of a file whose every line is warned (the same trucks and pump, readings and amounts off).
QByteArray warnedLine(int i);
/// Writes lines 0 .. n-1, each ended by CR LF; false when the file cannot be written.
bool writeValidFile(const QString& path, int n);
/// The same with warnedLine.
bool writeWarnedFile(const QString& path, int n);
/// How a program run as a child went: its exit status (as wait gives it), wall time and peak memory.
struct ChildRun {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;   ///< user and system time of the child
    long maxRssKb = 0;
    bool succeeded() const;
};
/// Runs a program (argv[0] a path) with its output thrown away.
ChildRun runProgram(const std::vector<std::string>& args);
/// Runs several programs at the same time and waits for all; each run's seconds count from its start.
std::vector<ChildRun> runProgramsTogether(const std::vector<std::vector<std::string>>& runs);
/// A program built beside the running benchmark ("epta").
std::string programBeside(const char* name);

/// Creates the demo database (demo.vdb in folder, or the empty server database named) with Brazilian
/// regional settings, folder as its EPTA folder, stock for any file, and opens a session on it.
std::shared_ptr<vorta::db::Connection> createDemoDatabase(const QString& folder, const QString& database = {});

}   // namespace bench
