// epta: the EPTA integration without windows, on the embedded database server. It runs the same
// import, validation, processing and undo as the detail window, reporting on the terminal.
//
//   epta import   --database FILE --company N --file EPTA.txt [--id ID] [--yes]
//   epta validate --database FILE --id ID
//   epta process  --database FILE --id ID [--yes]
//   epta undo     --database FILE --id ID [--yes]
//   epta list     --database FILE --company N [--from dd/mm/yyyy] [--to dd/mm/yyyy] [--all]
//
// Questions (overwrite the lines of the same file, process, undo) are answered Yes only with
// --yes. The progress log goes to standard output, red lines prefixed with "! ". The exit status
// is 0 when the import ends in the situation the command aims at ('I' after import or validation,
// 'R' after processing, 'C' after undo), 1 when it does not, 2 on an error.

#include "epta/cabecalhoepta.h"
#include "epta/importacaoepta.h"
#include "epta/sessaoimportacao.h"
#include "epta/integracaosql.h"

#include "platform/db/connection.h"
#include "platform/db/database.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/db/regionalsettings.h"
#include "platform/db/updatesql.h"
#include "platform/ui/abort.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/eventguard.h"
#include "server/server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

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

/// Message boxes on the terminal: questions take the answer of --yes. There is no file dialog: the
/// file is named by --file.
class TerminalDialogs : public ui::DialogService {
public:
    explicit TerminalDialogs(bool yes) : m_yes(yes) { m_previous = install(this); }
    ~TerminalDialogs() override { install(m_previous); }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    void setClipboardText(const QString&) override {}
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

class TerminalProgress : public epta::ProgressoImportacao {
public:
    void limparProgresso() override {}
    void adicionarProgresso(const QString& texto, const QColor& cor) override
    {
        QString t = texto;
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        out() << (cor == epta::ImportacaoEPTA::vermelho ? "! " : "") << t << '\n';  // flushed when the run ends
    }
    void iniciarBarra(int) override {}
    void avancarBarra() override {}
};

void listar(double empresa, const QDate& de, const QDate& ate, bool todas)
{
    db::Query lista;
    db::UpdateSql upd;
    epta::prepararImportacoes(lista, upd);
    epta::abrirImportacoes(lista, empresa, de, ate, {true, true, true, todas});
    out() << "ID\tDATA\tUSUARIO\tARQUIVO\tSITUACAO\tIMPORTADOS\tPROCESSADOS" << Qt::endl;
    for (lista.first(); !lista.eof(); lista.next()) {
        QStringList cols;
        for (const char* f : {"ID_IMPORTACAO_DADOS_EPTA", "DATA_IMPORTACAO", "USUARIO_IMPORTACAO", "NOME_ARQUIVO", "DESCRICAO_SITUACAO", "QTDE_IMPORTADOS",
                              "QTDE_PROCESSADOS"})
            cols << lista.fieldByName(QString::fromLatin1(f)).asString();
        out() << cols.join(QLatin1Char('\t')) << Qt::endl;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("epta"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Integração EPTA-ZNT sem janelas: importar, validar, processar, desfazer, listar."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("comando"), QStringLiteral("import | validate | process | undo | list"));
    parser.addOption({QStringLiteral("database"), QStringLiteral("Arquivo do banco de dados."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Usuário da sessão (a senha vem de VORTA_DB_PASSWORD)."), QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("company"), QStringLiteral("Empresa da importação."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("id"), QStringLiteral("Importação existente."), QStringLiteral("ID")});
    parser.addOption({QStringLiteral("file"), QStringLiteral("Arquivo EPTA a importar."), QStringLiteral("PATH")});
    parser.addOption({QStringLiteral("yes"), QStringLiteral("Responde Sim às perguntas.")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("Data inicial (dd/mm/aaaa)."), QStringLiteral("DATE")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("Data final (dd/mm/aaaa)."), QStringLiteral("DATE")});
    parser.addOption({QStringLiteral("all"), QStringLiteral("Lista também as canceladas.")});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString comando = args.value(0);
    const QString path = parser.value(QStringLiteral("database"));
    if (args.size() != 1 || path.isEmpty()) {
        err() << "uso: epta import|validate|process|undo|list --database FILE ... (epta --help)" << Qt::endl;
        return 2;
    }
    auto numero = [&parser](const char* option) {
        bool ok = false;
        const double v = parser.value(QString::fromLatin1(option)).toDouble(&ok);
        if (!ok)
            throw std::runtime_error(QStringLiteral("informe --%1 com um número").arg(QString::fromLatin1(option)).toStdString());
        return v;
    };
    try {
        db::RegionalSettings::instance().setShortDateFormat(QStringLiteral("dd/mm/yyyy"));
        server::install();
        auto conn = db::Connection::open(db::ConnectOptions::fromSettings(path, parser.value(QStringLiteral("user"))));
        db::Database database(QStringLiteral("Data_Base"));
        database.bindHandle(conn->handle());
        TerminalDialogs dialogs(parser.isSet(QStringLiteral("yes")));

        if (comando == QLatin1String("list")) {
            const auto& rs = db::RegionalSettings::instance();
            QDate de = QDate::currentDate(), ate = de;
            if (parser.isSet(QStringLiteral("from")) && !rs.parseDate(parser.value(QStringLiteral("from")), &de))
                throw std::runtime_error("--from: data inválida");
            if (parser.isSet(QStringLiteral("to")) && !rs.parseDate(parser.value(QStringLiteral("to")), &ate))
                throw std::runtime_error("--to: data inválida");
            listar(numero("company"), de, ate, parser.isSet(QStringLiteral("all")));
            return 0;
        }

        TerminalProgress progresso;
        epta::SessaoImportacao sessao(progresso, false);
        QString alvo;
        if (comando == QLatin1String("import")) {
            if (parser.value(QStringLiteral("file")).isEmpty())
                throw std::runtime_error("informe --file com o arquivo EPTA");
            if (parser.isSet(QStringLiteral("id")))
                sessao.abrir(numero("id"));
            else
                sessao.novo(numero("company"));
            // The named file, without the window's file dialog (and its folder parameter): a new
            // import is then saved by the run itself, and a run that is undone leaves none behind.
            sessao.importacao().importarArquivo(parser.value(QStringLiteral("file")));
            alvo = QStringLiteral("I");
        } else if (comando == QLatin1String("validate")) {
            sessao.abrir(numero("id"));
            sessao.importacao().validarErros();
            alvo = QStringLiteral("I");
        } else if (comando == QLatin1String("process") || comando == QLatin1String("undo")) {
            sessao.abrir(numero("id"));
            const bool processar = comando == QLatin1String("process");
            const auto estado = epta::ImportacaoEPTA::estadoBotoes(sessao.situacao(), false);
            if (!estado.processar || (estado.legendaProcessar == epta::ImportacaoEPTA::legendaProcessar) != processar)
                throw std::runtime_error(QStringLiteral("A importação está em \"%1\": %2 não se aplica.").arg(sessao.situacao(), comando).toStdString());
            sessao.importacao().processarRegistros(estado.legendaProcessar);
            alvo = processar ? QStringLiteral("R") : QStringLiteral("C");
        } else {
            throw std::runtime_error(QStringLiteral("comando desconhecido: %1").arg(comando).toStdString());
        }
        out() << QStringLiteral("Importação %1: situação %2").arg(sessao.id()).arg(sessao.situacao()) << Qt::endl;
        // A run that reported a failure does not reach its aim, even when the situation reads right
        // (a processing whose header save failed is stored 'R' by the server).
        return sessao.situacao() == alvo && !sessao.importacao().falhou() ? 0 : 1;
    } catch (const ui::Abort&) {
        out().flush();
        return 1;
    } catch (...) {
        out().flush();
        err() << ui::EventGuard::messageOf(std::current_exception()) << Qt::endl;
    }
    return 2;
}
