// epta: the EPTA integration without windows, on the embedded database server. It runs the same
// import, validation, processing and undo as the detail window, reporting on the terminal.
//
//   epta import   --database FILE --company N --file EPTA.txt [--id ID] [--yes] [--verbose]
//   epta validate --database FILE --id ID
//   epta validate --database FILE --all --company N [--from D] [--to D]   (every pending import)
//   epta validate --database FILE (--id ID | --all --company N ...) --warnings-only
//   epta process  --database FILE --id ID [--yes]
//   epta undo     --database FILE --id ID [--yes]
//   epta list     --database FILE --company N [--from dd/mm/yyyy] [--to dd/mm/yyyy] [--all]
//   epta import-folder --database FILE --company N [--folder DIR] [--pattern GLOB] [--settle-ms MS]
//                      [--process] [--json] [--verbose]
//   epta consumption --database FILE --company N --from dd/mm/yyyy --to dd/mm/yyyy [--format csv]
//   epta export   --database FILE --id ID --output FILE|- [--format xlsx|csv] [--only-errors]
//   epta warnings --database FILE --company N [--from D] [--to D] [--format csv|xlsx] [--output FILE]
//
// consumption prints the fuel consumption per vehicle of the company's processed fuellings in the
// period (epta/consumoveiculo.h): tab-separated with a decimal point, or with --format csv separated by
// ";" with a decimal comma, as spreadsheets in Brazil read it (epta/textocsv.h).
//
// export writes the lines of an import with the columns of the detail window's grid to an xlsx or CSV
// file (epta/exportacaoimportacao.h); the format is --format, or else the output's extension;
// --only-errors keeps the lines with messages. It prints how many lines it wrote (to standard error when
// --output is "-", standard output, which then holds the file). A device, a FIFO or a symbolic link is
// written through, never replaced.
//
// warnings lists every warning of the company's fuellings in the period (epta/alertasperiodo.h; the
// last 7 days up to today unless --from and --to say otherwise), with the columns of the window
// "Alertas do Período": CSV on standard output (no byte-order mark), or with --output to a CSV or xlsx
// file (--format, or else the output's extension), printing how many it wrote. A period without
// warnings gives the header alone and says so on standard error; it is not an error.
//
// Questions (overwrite the lines of the same file, process, undo) are answered Yes only with
// --yes. The progress log goes to standard output, red lines prefixed with "! " and the warnings
// with "~ ": the whole log to a
// pipe or a file; at a terminal a progress bar, the lines with messages and the closing summary
// (--verbose: the whole log). A new import is created only for a file that can be read. The exit status
// is 0 when the import ends in the situation the command aims at ('I' after import or validation,
// 'R' after processing, 'C' after undo), 1 when it does not, 2 on an error; warnings alone do not change it.
// validate --all exits 1 when some import stays pending, naming each (its id, file and lines with
// messages). validate --warnings-only works out only the warnings again, of a pending or imported import
// (after a limit changed), leaving the lines' messages and the situation as they are.
//
// On a server the session works for one company (VORTA.PKG_VORTA.SET_EMPRESA): --company, or for the
// commands that name an import by --id the login's only company. The server refuses a company the login
// was not given, and the commands need the login's rights there: import and import-folder the insert
// right, validate the update right, process and undo the process right (ORA-01031 otherwise).

#include "epta/core/alertasperiodo.h"
#include "epta/core/cabecalhoepta.h"
#include "epta/core/consumoveiculo.h"
#include "epta/core/exportacaoimportacao.h"
#include "epta/core/gradesepta.h"
#include "epta/core/periodo.h"
#include "epta/core/importacaoepta.h"
#include "epta/core/importacaopasta.h"
#include "epta/core/sessaoimportacao.h"
#include "epta/core/situacaoimportacao.h"
#include "epta/core/integracaosql.h"
#include "epta/core/textocsv.h"

#include "platform/cli/programoptions.h"
#include "platform/db/connection.h"
#include "platform/db/connectiontarget.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/updatesql.h"
#include "platform/ui/abort.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/eventguard.h"
#include "server/engine/rights.h"
#include "server/engine/server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <optional>
#include <utility>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace vorta;

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

/// Message boxes on the terminal: questions take the answer of --yes. There are no file dialogs: the
/// files are named by --file and --output.
class TerminalDialogs : public ui::DialogService {
public:
    explicit TerminalDialogs(bool yes) : m_yes(yes) { m_previous = install(this); }
    ~TerminalDialogs() override { install(m_previous); }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    void setClipboardText(const QString&) override { }
    QString clipboardText() override { return {}; }
    bool shellOpen(const QString&) override { return false; }
    QString tempPath() override { return QDir::tempPath() + QLatin1Char('/'); }

protected:
    int showMessage(Kind kind, Buttons buttons, const QString&, const QString& text) override
    {
        if (buttons == Buttons::Ok) {
            err() << (kind == Kind::Error ? "erro: " : "aviso: ") << text << Qt::endl;
            return ui::mrOk;
        }
        err() << text << (m_yes ? " Sim" : " Não (use --yes para confirmar)") << Qt::endl;
        return m_yes ? ui::mrYes : ui::mrNo;
    }

private:
    bool m_yes;
    DialogService* m_previous = nullptr;
};

/// Whether standard output is a terminal (not a pipe or a file).
bool saidaNoTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stdout));
#else
    return isatty(STDOUT_FILENO);
#endif
}

/// The progress log on standard output, red lines prefixed with "! ", warnings with "~ ". To a pipe or a file it is the
/// whole log as plain text. At a terminal it draws a progress bar and, unless verbose, leaves out the
/// log of each line that has no message: a line's identification is printed only before its messages,
/// while the lines outside the per-line loop (the opening and the closing summary) are printed.
class TerminalProgress : public epta::ProgressoImportacao {
public:
    TerminalProgress(bool terminal, bool verbose) : m_terminal(terminal), m_completo(!terminal || verbose) { }
    ~TerminalProgress() override { apagarBarra(); }

    void limparProgresso() override { m_retida.clear(); }
    void adicionarProgresso(const QString& texto, const QColor& cor) override
    {
        const bool vermelha = cor == epta::ImportacaoEPTA::vermelho;
        if (!m_completo) {
            if (texto.isEmpty())
                return;
            if (!vermelha && porLinha()) {
                m_retida = texto;   // shown only if messages follow
                return;
            }
        }
        apagarBarra();
        if (!m_completo && vermelha && !m_retida.isEmpty()) {
            escrever(m_retida, "");
            m_retida.clear();
        }
        escrever(texto, vermelha ? "! " : cor == epta::ImportacaoEPTA::laranja ? "~ " : "");
        if (m_terminal)
            out().flush();
    }
    void iniciarBarra(int maximo) override
    {
        m_maximo = maximo;
        m_posicao = 0;
        m_desenhado = -1;
        m_retida.clear();
    }
    void avancarBarra() override
    {
        ++m_posicao;
        if (!porLinha())
            m_retida.clear();
        desenharBarra();
    }
    /// Takes the bar off the screen, so that what follows starts on a clean line.
    void apagarBarra()
    {
        if (!m_barraNaTela)
            return;
        out() << "\r\x1b[K";
        m_barraNaTela = false;
        m_desenhado = -1;   // drawn again at the next step
    }

private:
    /// Within the per-line loop of a run: some lines are still to come.
    bool porLinha() const { return m_maximo > 0 && m_posicao < m_maximo; }
    /// Writes a log line; each line of its text starts with the mark (none for an empty line).
    static void escrever(QString texto, const char* marca)
    {
        if (*marca && !texto.isEmpty())
            texto = QLatin1String(marca) + texto.replace(QLatin1Char('\r'), QLatin1Char('\n') + QLatin1String(marca));
        else
            texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        out() << texto << '\n';   // to a pipe, flushed when the run ends
    }
    void desenharBarra()
    {
        if (!m_terminal || m_maximo <= 0)
            return;
        const int por100 = int(qint64(m_posicao) * 100 / m_maximo);
        if (por100 == m_desenhado)
            return;
        m_desenhado = por100;
        const int largura = 40;
        const int cheios = por100 * largura / 100;
        out() << '\r' << '[' << QString(cheios, QLatin1Char('#')) << QString(largura - cheios, QLatin1Char('.')) << "] "
              << QString::number(por100).rightJustified(3) << "% " << m_posicao << '/' << m_maximo;
        out().flush();
        m_barraNaTela = true;
    }

    bool m_terminal;
    bool m_completo;
    int m_maximo = 0;
    int m_posicao = 0;
    int m_desenhado = -1;
    bool m_barraNaTela = false;
    QString m_retida;
};

/// The log of the imports of a folder run: to standard error with --verbose (standard output holds
/// one line per file), else nowhere.
class LogDaPasta : public epta::ProgressoImportacao {
public:
    explicit LogDaPasta(bool mostrar) : m_mostrar(mostrar) { }
    void limparProgresso() override { }
    void adicionarProgresso(const QString& texto, const QColor& cor) override
    {
        if (m_mostrar)
            err() << (cor == epta::ImportacaoEPTA::vermelho && !texto.isEmpty() ? "! " : "")
                  << QString(texto).replace(QLatin1Char('\r'), QLatin1Char('\n')) << Qt::endl;
    }
    void iniciarBarra(int) override { }
    void avancarBarra() override { }

private:
    bool m_mostrar;
};

/// import-folder: one line per file (tab-separated under a header, or one JSON object per line); 0
/// when every file ended where it aimed, 1 when some did not.
int importarPasta(const QCommandLineParser& parser, double empresa, const epta::DireitosImportacao& direitos)
{
    epta::OpcoesPasta opcoes;
    opcoes.codigoEmpresa = empresa;
    opcoes.direitos = direitos;
    opcoes.pasta = parser.value(QStringLiteral("folder"));
    opcoes.processar = parser.isSet(QStringLiteral("process"));
    if (parser.isSet(QStringLiteral("pattern")))
        opcoes.filtros = parser.value(QStringLiteral("pattern")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parser.isSet(QStringLiteral("settle-ms"))) {
        bool ok = false;
        opcoes.esperaMs = parser.value(QStringLiteral("settle-ms")).toInt(&ok);
        if (!ok || opcoes.esperaMs < 0)
            throw std::runtime_error("informe --settle-ms com um número de milissegundos");
    }
    const bool json = parser.isSet(QStringLiteral("json"));
    LogDaPasta log(parser.isSet(QStringLiteral("verbose")));
    epta::ImportacaoPasta importacao(opcoes, log);
    importacao.verificar();   // a bad folder or company is said before anything else is printed
    if (!json)
        out() << epta::ArquivoDaPasta::cabecalhoTexto() << Qt::endl;
    bool todos = true;
    importacao.importar([&](const epta::ArquivoDaPasta& a) {
        todos = todos && a.ok;
        if (json)
            out() << QString::fromUtf8(a.linhaJson()) << Qt::endl;
        else
            out() << a.linhaTexto() << Qt::endl;
    });
    return todos ? 0 : 1;
}

void listar(double empresa, const QDate& de, const QDate& ate, bool todas)
{
    db::Query lista;
    db::UpdateSql upd;
    epta::prepararImportacoes(lista, upd);
    epta::abrirImportacoes(lista, empresa, de, ate, {true, true, true, todas});
    out() << "ID\tDATA\tUSUARIO\tARQUIVO\tSITUACAO\tIMPORTADOS\tPROCESSADOS\tALERTAS" << Qt::endl;
    for (lista.first(); !lista.eof(); lista.next()) {
        QStringList cols;
        for (const char* f : {"ID_IMPORTACAO_DADOS_EPTA", "DATA_IMPORTACAO", "USUARIO_IMPORTACAO", "NOME_ARQUIVO",
                              "DESCRICAO_SITUACAO", "QTDE_IMPORTADOS", "QTDE_PROCESSADOS", "QTDE_ALERTAS"})
            cols << lista.fieldByName(QString::fromLatin1(f)).asString();
        out() << cols.join(QLatin1Char('\t')) << Qt::endl;
    }
}

/// The consumption per vehicle as text: a header line, then a line per plate. A figure that cannot be
/// worked out (km/l with fewer than two readings) is left empty.
void consumo(double empresa, const QDate& de, const QDate& ate, bool csv)
{
    const QString problema = epta::conferirConsumo(empresa, de, ate);
    if (!problema.isEmpty())
        throw std::runtime_error(problema.toStdString());
    const auto numero = [csv](double v, int casas) {
        return csv ? epta::csv::numero(v, casas) : QString::number(v, 'f', casas);
    };
    const auto opcional = [&numero](const std::optional<double>& v, int casas) {
        return v ? numero(*v, casas) : QString();
    };
    const auto linha = [csv](const QStringList& campos) {
        return csv ? epta::csv::linha(campos) : campos.join(QLatin1Char('\t'));
    };
    out() << linha({QStringLiteral("PLACA"), QStringLiteral("LITROS"), QStringLiteral("DISTANCIA_KM"),
                    QStringLiteral("KM_POR_LITRO"), QStringLiteral("CUSTO"), QStringLiteral("CUSTO_POR_KM"),
                    QStringLiteral("ABASTECIMENTOS"), QStringLiteral("SEM_HODOMETRO")})
          << Qt::endl;
    for (const epta::ConsumoVeiculo& c : epta::consumoPorVeiculo(empresa, de, ate))
        out() << linha({c.placa, numero(c.litros, 2), opcional(c.distancia, 1), opcional(c.kmPorLitro, 2),
                        numero(c.custo, 2), opcional(c.custoPorKm, 3), QString::number(c.abastecimentos),
                        QString::number(c.semHodometro)})
              << Qt::endl;
}

/// The format of --format, or else of the output's extension; refused in words when neither says one.
epta::FormatoPlanilha formatoDaSaida(const QString& nome, const QString& saida)
{
    const std::optional<epta::FormatoPlanilha> formato = nome.isEmpty() ? epta::formatoPelaExtensao(saida)
                                                                        : epta::formatoPeloNome(nome);
    if (!formato)
        throw std::runtime_error(nome.isEmpty()
                                     ? "informe --format xlsx ou csv (a extensão de --output não diz o formato)"
                                     : QStringLiteral("--format: use xlsx ou csv, não \"%1\"").arg(nome).toStdString());
    return *formato;
}

/// export: an import's lines to --output ("-": standard output); 0 when written.
int exportar(const QCommandLineParser& parser, double id)
{
    const QString saida = parser.value(QStringLiteral("output"));
    if (saida.isEmpty())
        throw std::runtime_error("informe --output com o arquivo a gravar (.xlsx ou .csv)");
    const epta::FormatoPlanilha formato = formatoDaSaida(parser.value(QStringLiteral("format")), saida);
    const int linhas = epta::exportarItens(id, saida, formato, parser.isSet(QStringLiteral("only-errors")));
    const bool saidaPadrao = saida == epta::saidaPadrao;
    (saidaPadrao ? err() : out()) << QStringLiteral("Importação %1: %2 linha(s) gravada(s) %3")
                                         .arg(id, 0, 'f', 0)
                                         .arg(linhas)
                                         .arg(saidaPadrao ? QStringLiteral("na saída padrão")
                                                          : QStringLiteral("em ") + saida)
                                  << Qt::endl;
    return 0;
}

/// The session's company, through the server's check, and the right the command needs there.
void trabalharNaEmpresa(db::Connection& conn, const QString& comando, std::optional<double> empresa)
{
    if (!empresa) {
        // A command on an import by its key: the login's only company (one who may use every company
        // sees every import).
        const auto empresas = server::rights::sessionCompanies(conn);
        if (!empresas)
            return;
        if (empresas->size() > 1)
            throw std::runtime_error("informe --company: o usuário trabalha em mais de uma empresa");
        if (empresas->empty())
            throw std::runtime_error(
                QStringLiteral("ORA-01031: privilégios insuficientes: o usuário %1 não tem nenhuma empresa liberada")
                    .arg(conn.queryValueNative(QStringLiteral("SELECT session_user")).toString())
                    .toStdString());
        empresa = empresas->front();
    }
    conn.execute(QStringLiteral("BEGIN VORTA.PKG_VORTA.SET_EMPRESA(:empresa); END;"),
                 {{QStringLiteral("empresa"), *empresa}});
    using server::rights::Right;
    if (comando == QLatin1String("import") || comando == QLatin1String("import-folder"))
        server::rights::requireRight(conn, Right::Insert);
    else if (comando == QLatin1String("validate"))
        server::rights::requireRight(conn, Right::Update);
    else if (comando == QLatin1String("process") || comando == QLatin1String("undo"))
        server::rights::requireRight(conn, Right::Process);
}

/// The rights the session has in its company (every one on the embedded file).
epta::DireitosImportacao direitosDaSessao(db::Connection& conn)
{
    using server::rights::Right;
    return {server::rights::hasRight(conn, Right::Insert), server::rights::hasRight(conn, Right::Update),
            server::rights::hasRight(conn, Right::Process)};
}

/// The options, in the order --help lists them.
void declararOpcoes(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Integração EPTA-ZNT sem janelas: importar, validar, processar, desfazer, listar."));
    parser.addHelpOption();
    cli::addVersionOption(parser, server::kFormatVersion);
    parser.addPositionalArgument(
        QStringLiteral("comando"),
        QStringLiteral("import | import-folder | validate | process | undo | list | consumption | export | warnings"));
    parser.addOptions({
        cli::databaseOption(),
        cli::userOption(),
        cli::companyOption(QStringLiteral("Empresa da importação.")),
        {QStringLiteral("id"), QStringLiteral("Importação existente."), QStringLiteral("ID")},
        {QStringLiteral("file"), QStringLiteral("Arquivo EPTA a importar."), QStringLiteral("PATH")},
        {QStringLiteral("yes"), QStringLiteral("Responde Sim às perguntas.")},
        {QStringLiteral("from"), QStringLiteral("Data inicial (dd/mm/aaaa)."), QStringLiteral("DATE")},
        {QStringLiteral("to"), QStringLiteral("Data final (dd/mm/aaaa)."), QStringLiteral("DATE")},
        {QStringLiteral("all"),
         QStringLiteral("list: também as canceladas; validate: todas as importações pendentes da empresa no período.")},
        {QStringLiteral("warnings-only"),
         QStringLiteral(
             "validate: somente recalcula os alertas (importações pendentes ou importadas), sem mudar as mensagens nem a situação.")},
        {QStringLiteral("verbose"),
         QStringLiteral(
             "No terminal, mostra o registro completo de cada linha (import-folder: o registro de cada importação, na saída de erros).")},
        {QStringLiteral("folder"),
         QStringLiteral("import-folder: pasta dos arquivos EPTA (em vez do caminho dos Parâmetros)."),
         QStringLiteral("DIR")},
        {QStringLiteral("pattern"),
         QStringLiteral("import-folder: nomes de arquivo aceitos, separados por vírgula (padrão *.txt; * para todos)."),
         QStringLiteral("GLOB")},
        {QStringLiteral("settle-ms"),
         QStringLiteral(
             "import-folder: pausa entre as duas leituras do tamanho e da data de cada arquivo; um arquivo que mudou está em gravação e fica para depois (padrão 2000)."),
         QStringLiteral("MS")},
        {QStringLiteral("process"),
         QStringLiteral("import-folder: processa, sem perguntar, cada importação que terminar Importado.")},
        {QStringLiteral("json"), QStringLiteral("import-folder: uma linha JSON por arquivo.")},
        {QStringLiteral("format"),
         QStringLiteral(
             "consumption: text (separado por tabulação, padrão) ou csv (\";\" e vírgula decimal); export e warnings: xlsx ou csv (padrão: a extensão de --output; warnings sem --output: csv na saída padrão)."),
         QStringLiteral("FORMATO")},
        {QStringLiteral("output"),
         QStringLiteral("export e warnings: arquivo a gravar (.xlsx ou .csv; export: - para a saída padrão, com --format)."),
         QStringLiteral("ARQUIVO")},
        {QStringLiteral("only-errors"), QStringLiteral("export: somente as linhas com mensagens.")},
    });
}

/// The number an option gives; a missing or bad one is refused naming the option.
double numero(const QCommandLineParser& parser, const char* opcao)
{
    const std::optional<double> v = cli::number(parser, QString::fromLatin1(opcao));
    if (!v)
        throw std::runtime_error(
            QStringLiteral("informe --%1 com um número").arg(QString::fromLatin1(opcao)).toStdString());
    return *v;
}

/// The period of list, consumption, warnings and validate --all: --from and --to, by default `dias`
/// days up to today (today alone unless said).
std::pair<QDate, QDate> periodo(const QCommandLineParser& parser, int dias = 1)
{
    const auto& rs = db::RegionalSettings::instance();
    const epta::Periodo padrao = epta::ultimosDias(QDate::currentDate(), dias);
    QDate de = padrao.de, ate = padrao.ate;
    const auto data = [&parser, &rs](const char* opcao, QDate& d) {
        const QString texto = parser.value(QString::fromLatin1(opcao));
        if (parser.isSet(QString::fromLatin1(opcao)) && !rs.parseDate(texto, &d))
            throw std::runtime_error(QStringLiteral("--%1: data inválida \"%2\" (use dd/mm/aaaa)")
                                         .arg(QString::fromLatin1(opcao), texto)
                                         .toStdString());
    };
    data("from", de);
    data("to", ate);
    return {de, ate};
}

/// consumption: --format text or csv.
int consumir(const QCommandLineParser& parser)
{
    const QString formato = parser.value(QStringLiteral("format"));
    if (!formato.isEmpty() && formato != QLatin1String("text") && formato != QLatin1String("csv"))
        throw std::runtime_error(QStringLiteral("--format: use text ou csv, não \"%1\"").arg(formato).toStdString());
    const auto [de, ate] = periodo(parser);
    consumo(numero(parser, "company"), de, ate, formato == QLatin1String("csv"));
    return 0;
}

/// warnings: the company's warnings of the period as CSV on standard output, or to --output; 0 when
/// listed, also when there are none.
int alertas(const QCommandLineParser& parser)
{
    const QString saida = parser.value(QStringLiteral("output"));
    const QString nome = parser.value(QStringLiteral("format"));
    // Standard output takes CSV only; a file takes the format it is given or named by.
    const epta::FormatoPlanilha formato = saida.isEmpty() && nome.isEmpty() ? epta::FormatoPlanilha::Csv
                                                                            : formatoDaSaida(nome, saida);
    if (saida.isEmpty() && formato != epta::FormatoPlanilha::Csv)
        throw std::runtime_error(
            "informe --output com o arquivo a gravar: uma planilha xlsx não vai para a saída padrão");
    const auto [de, ate] = periodo(parser, epta::AlertasPeriodo::diasPadrao);
    const epta::AlertasPeriodo lista(numero(parser, "company"), de, ate);
    const QString problema = lista.conferir();
    if (!problema.isEmpty())
        throw std::runtime_error(problema.toStdString());
    const auto& rs = db::RegionalSettings::instance();
    const QString nenhum =
        QStringLiteral("Não há alertas da empresa no período de %1 a %2.").arg(rs.formatDate(de), rs.formatDate(ate));
    if (saida.isEmpty()) {
        out().flush();
        QFile padrao;
        if (!padrao.open(stdout, QIODevice::WriteOnly))
            throw std::runtime_error("não foi possível escrever na saída padrão");
        epta::ExportacaoPlanilha planilha(padrao, epta::colunasAlertas());
        const int linhas = lista.exportar(planilha);
        planilha.concluir();
        if (linhas == 0)
            err() << nenhum << Qt::endl;
        return 0;
    }
    epta::ExportacaoPlanilha planilha(saida, formato, epta::AlertasPeriodo::nomeAba(), epta::colunasAlertas());
    const int linhas = lista.exportar(planilha);
    planilha.concluir();
    if (linhas == 0)
        out() << nenhum << Qt::endl;
    out() << QStringLiteral("%1 alerta(s) gravado(s) em %2").arg(linhas).arg(saida) << Qt::endl;
    return 0;
}

/// validate --all: every pending import of the company in the period, each in a session of its own;
/// 0 only when every one became Importado, else 1 with each one still pending named. With
/// --warnings-only: the warnings of every pending or imported import worked out again; 0 when done.
int validarTodas(const QCommandLineParser& parser, TerminalProgress& progresso)
{
    const auto [de, ate] = periodo(parser);
    if (parser.isSet(QStringLiteral("warnings-only"))) {
        const epta::ResultadoAlertas r = epta::recalcularAlertas(progresso, numero(parser, "company"), de, ate);
        progresso.apagarBarra();
        out() << QStringLiteral("Importações com alertas recalculados: %1; abastecimentos com alertas: %2")
                     .arg(r.importacoes)
                     .arg(r.linhasComAlertas)
              << Qt::endl;
        return 0;
    }
    const epta::ResultadoPendentes r = epta::validarPendentes(progresso, numero(parser, "company"), de, ate);
    progresso.apagarBarra();
    out() << QStringLiteral("Importações pendentes: %1; passaram a Importado: %2").arg(r.pendentes).arg(r.validadas)
          << Qt::endl;
    for (const epta::ImportacaoPendente& p : r.restantes)
        out() << QStringLiteral("Importação %1 (%2) continua pendente: %3 linha(s) com mensagens")
                     .arg(p.id, 0, 'f', 0)
                     .arg(p.arquivo)
                     .arg(p.linhasComMensagens)
              << Qt::endl;
    return r.restantes.isEmpty() ? 0 : 1;
}

/// import: the named file into a new import (or the one of --id).
void importarArquivo(const QCommandLineParser& parser, epta::SessaoImportacao& sessao)
{
    if (parser.value(QStringLiteral("file")).isEmpty())
        throw std::runtime_error("informe --file com o arquivo EPTA");
    if (parser.isSet(QStringLiteral("id"))) {
        sessao.abrir(numero(parser, "id"));
    } else {
        // A new import is created only for a file that can be read; an existing one takes the failed
        // run as the window gives it.
        QFile arquivo(parser.value(QStringLiteral("file")));
        if (!arquivo.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                                         .arg(arquivo.fileName(), arquivo.errorString())
                                         .toStdString());
        sessao.novo(numero(parser, "company"));
    }
    // The named file, without the window's file dialog (and its folder parameter): a new import is then
    // saved by the run itself, and a run that is undone leaves none behind.
    sessao.importacao().importarArquivo(parser.value(QStringLiteral("file")));
}

/// process or undo of the import of --id, when its situation allows it.
void processarOuDesfazer(const QCommandLineParser& parser, const QString& comando, epta::SessaoImportacao& sessao,
                         const epta::DireitosImportacao& direitos)
{
    sessao.abrir(numero(parser, "id"));
    const bool processar = comando == QLatin1String("process");
    const epta::AcoesImportacao acoes = epta::acoesPermitidas(epta::situacaoDe(sessao.situacao()), false, direitos);
    if (!(processar ? acoes.processar : acoes.desfazer))
        throw std::runtime_error(QStringLiteral("A importação está em \"%1\": %2 não se aplica.")
                                     .arg(sessao.situacao(), comando)
                                     .toStdString());
    if (processar)
        sessao.importacao().processar();
    else
        sessao.importacao().desfazer();
}

/// import, validate, process and undo: one import, in the session's terms; 0 when it ends in the
/// situation the command aims at.
int executarNaImportacao(const QCommandLineParser& parser, const QString& comando, TerminalProgress& progresso,
                         const epta::DireitosImportacao& direitos)
{
    epta::SessaoImportacao sessao(progresso, false);
    std::optional<epta::SituacaoImportacao> alvo;
    if (comando == QLatin1String("import")) {
        importarArquivo(parser, sessao);
        alvo = epta::SituacaoImportacao::Importado;
    } else if (comando == QLatin1String("validate") && parser.isSet(QStringLiteral("warnings-only"))) {
        // Only the warnings again: the situation stays what it was, and is what the run aims at.
        sessao.abrir(numero(parser, "id"));
        sessao.importacao().recalcularAlertas();
        alvo = epta::situacaoDe(sessao.situacao());
    } else if (comando == QLatin1String("validate")) {
        sessao.abrir(numero(parser, "id"));
        sessao.importacao().validarErros();
        alvo = epta::SituacaoImportacao::Importado;
    } else if (comando == QLatin1String("process") || comando == QLatin1String("undo")) {
        processarOuDesfazer(parser, comando, sessao, direitos);
        alvo = comando == QLatin1String("process") ? epta::SituacaoImportacao::Processado
                                                   : epta::SituacaoImportacao::Cancelado;
    } else {
        throw std::runtime_error(QStringLiteral("comando desconhecido: %1").arg(comando).toStdString());
    }
    progresso.apagarBarra();
    out() << QStringLiteral("Importação %1: situação %2").arg(sessao.id()).arg(sessao.situacao()) << Qt::endl;
    // A run that reported a failure does not reach its aim, even when the situation reads right (a
    // processing whose header save failed is stored 'R' by the server).
    return epta::situacaoDe(sessao.situacao()) == alvo && !sessao.importacao().falhou() ? 0 : 1;
}

/// Opens the session for the command's company and runs the command; its exit status.
int executar(const QCommandLineParser& parser, const QString& comando)
{
    db::RegionalSettings::instance().setShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    server::install();
    auto conn = db::Connection::open(cli::connectOptions(parser));
    db::Database database(QStringLiteral("Data_Base"));
    database.bindHandle(conn->handle());
    trabalharNaEmpresa(*conn, comando,
                       parser.isSet(QStringLiteral("company")) ? std::optional<double>(numero(parser, "company"))
                                                               : std::nullopt);
    const bool pastaProcessando = comando == QLatin1String("import-folder") && parser.isSet(QStringLiteral("process"));
    if (pastaProcessando)
        server::rights::requireRight(*conn, server::rights::Right::Process);
    // import-folder's --process is the answer to the processing question of each of its imports.
    TerminalDialogs dialogs(parser.isSet(QStringLiteral("yes")) || pastaProcessando);

    if (comando == QLatin1String("list")) {
        const auto [de, ate] = periodo(parser);
        listar(numero(parser, "company"), de, ate, parser.isSet(QStringLiteral("all")));
        return 0;
    }
    if (comando == QLatin1String("import-folder"))
        return importarPasta(parser, numero(parser, "company"), direitosDaSessao(*conn));
    if (comando == QLatin1String("consumption"))
        return consumir(parser);
    if (comando == QLatin1String("export"))
        return exportar(parser, numero(parser, "id"));
    if (comando == QLatin1String("warnings"))
        return alertas(parser);

    TerminalProgress progresso(saidaNoTerminal(), parser.isSet(QStringLiteral("verbose")));
    if (comando == QLatin1String("validate") && parser.isSet(QStringLiteral("all")))
        return validarTodas(parser, progresso);
    return executarNaImportacao(parser, comando, progresso, direitosDaSessao(*conn));
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("epta"));
    QCommandLineParser parser;
    declararOpcoes(parser);
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.size() != 1 || cli::database(parser).isEmpty()) {
        err()
            << "uso: epta import|import-folder|validate|process|undo|list|consumption|export|warnings --database FILE ... "
               "(epta --help)"
            << Qt::endl;
        return 2;
    }
    try {
        return executar(parser, args.value(0));
    } catch (const ui::Abort&) {
        out().flush();
        return 1;
    } catch (...) {
        out().flush();
        err() << ui::EventGuard::messageOf(std::current_exception()) << Qt::endl;
    }
    return 2;
}
