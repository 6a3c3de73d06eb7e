// The exports of an import's lines and of the list of imports, read back: the xlsx as a zip with its
// sheet and styles, the CSV split into fields. A small import of three lines on the demo database: a
// valid one, one with messages (red) and one with only a warning (orange).

#include "importacaofixture.h"
#include "leituraplanilha.h"
#include "testdatabase.h"

#include "epta/core/exportacaoimportacao.h"
#include "epta/core/gradesepta.h"
#include "epta/core/textocsv.h"
#include "platform/db/oradate.h"
#include "platform/db/query.h"

#include <QDir>
#include <QScopeGuard>

#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

using namespace vorta;
using epta::FormatoPlanilha;

namespace {

/// A fuelling of company 1 at a pump of its own, so that its line raises no warning of its own.
QString abastecimento(const char* placa, const char* produto, const char* bomba, const char* total = nullptr)
{
    std::map<QString, QString> campos{
        {QStringLiteral("IDENTIFICACAO_VEICULO"), QString::fromLatin1(placa)},
        {QStringLiteral("IDENTIFICADOR_PRODUTO"), QString::fromLatin1(produto)},
        {QStringLiteral("IDENTIFICADOR_CUSTOMIZADO"), QStringLiteral("EXP-%1").arg(QLatin1String(placa))},
        {QStringLiteral("NUMERO_BOMBA"), QString::fromLatin1(bomba)}};
    if (total)
        campos[QStringLiteral("VALOR_TOTAL_ABASTECIMENTO")] = QString::fromLatin1(total);
    return ImportacaoFixture::linha(campos);
}

// Captions of the lines' grid, in order; the columns read below.
constexpr int kColunas = 24;
const char* const kPlaca = "P";   // column 16, "Placa"
const char* const kData = "I";   // "Data e Hora"
const char* const kQuantidade = "K";   // "Quantidade", ",0.000"
const char* const kTotal = "M";   // "Valor Total", ",0.00"
const char* const kEmpresa = "A";   // "Empresa", no picture
const char* const kMensagem = "W";
const char* const kAlertas = "X";

QString ref(const char* coluna, int linha)
{
    return QString::fromLatin1(coluna) + QString::number(linha);
}

QString ler(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}   // namespace

class Exportacao : public ImportacaoFixture {
protected:
    void SetUp() override
    {
        ImportacaoFixture::SetUp();
        // Valid; with messages (no plate parameters for ZZZ9Z99); valid with a total that does not match.
        importar(escrever(QStringLiteral("EXP.txt"),
                          {abastecimento("ABC1D23", "001", "00011"), abastecimento("ZZZ9Z99", "001", "00012"),
                           abastecimento("DEF4G56", "002", "00013", "2100,00")}));
        ASSERT_EQ(storedLines(), 3);
        // A message as a spreadsheet must keep it: two messages, a ";" and quotes.
        host->execNative(QStringLiteral("UPDATE \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" SET MENSAGEM_ERRO = ?1 "
                                        "WHERE ID_IMPORTACAO_DADOS_EPTA = ?2 AND IDENTIFICACAO_VEICULO = 'ZZZ9Z99'"),
                         {kMensagemErro, id()});
        saida = dir.filePath(QStringLiteral("saida"));
        ASSERT_TRUE(QDir().mkpath(saida));
    }
    QString arquivo(const QString& nome) const { return saida + QLatin1Char('/') + nome; }
    QStringList arquivosNaSaida() const
    {
        return QDir(saida).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    inline static const QString kMensagemErro = QStringLiteral(
        "- A Placa <ZZZ9Z99>; sem \"parâmetro\"\r- Segunda mensagem");
    QString saida;
};

// All lines, or only those with messages, in either format: the rows and their order.
TEST_F(Exportacao, AllLinesOrOnlyThoseWithMessages)
{
    struct Caso {
        const char* nome;
        FormatoPlanilha formato;
        bool somenteComMensagens;
        QStringList placas;
    };
    const Caso casos[] = {
        {"todas.xlsx",
         FormatoPlanilha::Xlsx,
         false,
         {QStringLiteral("ABC1D23"), QStringLiteral("ZZZ9Z99"), QStringLiteral("DEF4G56")}},
        {"erros.xlsx", FormatoPlanilha::Xlsx, true, {QStringLiteral("ZZZ9Z99")}},
        {"todas.csv",
         FormatoPlanilha::Csv,
         false,
         {QStringLiteral("ABC1D23"), QStringLiteral("ZZZ9Z99"), QStringLiteral("DEF4G56")}},
        {"erros.csv", FormatoPlanilha::Csv, true, {QStringLiteral("ZZZ9Z99")}},
    };
    for (const Caso& c : casos) {
        const QString path = arquivo(QString::fromLatin1(c.nome));
        EXPECT_EQ(epta::exportarItens(id(), path, c.formato, c.somenteComMensagens), c.placas.size()) << c.nome;
        QStringList placas;
        if (c.formato == FormatoPlanilha::Xlsx) {
            const leitura::Planilha p = leitura::xlsx(path);
            EXPECT_EQ(p.linhas, c.placas.size() + 1) << c.nome;
            for (int linha = 2; linha <= p.linhas; ++linha)
                placas << p.celula(ref(kPlaca, linha)).valor;
        } else {
            const QList<QStringList> registros = leitura::csv(ler(path));
            EXPECT_EQ(registros.size(), c.placas.size() + 1) << c.nome;
            for (qsizetype i = 1; i < registros.size(); ++i)
                placas << registros[i].value(15);
        }
        EXPECT_EQ(placas, c.placas) << c.nome;
    }
}

// xlsx: the grid's captions in a bold frozen header; numbers and dates as numbers with the column's
// picture and a date format; texts as strings; the line with messages red, the one with only a warning
// orange, the valid one in the default colour; messages wrapped, one per line of the cell.
TEST_F(Exportacao, XlsxHoldsTypedCellsUnderAFrozenHeaderWithTheLinesColours)
{
    const QString path = arquivo(QStringLiteral("Importacao.xlsx"));
    ASSERT_EQ(epta::exportarItens(id(), path, FormatoPlanilha::Xlsx, false), 3);
    const leitura::Planilha p = leitura::xlsx(path);
    EXPECT_EQ(p.nomeAba, QStringLiteral("Importação %1").arg(qint64(id())));
    EXPECT_EQ(p.painel, QStringLiteral("ySplit=1 topLeftCell=A2 state=frozen"));

    const QList<ui::GridColumn> colunas = epta::gradeItens().colunas;
    ASSERT_EQ(colunas.size(), kColunas);
    for (int i = 0; i < kColunas; ++i) {
        const QString celula = QString(QChar(u'A' + i)) + QLatin1Char('1');
        EXPECT_EQ(p.celula(celula).valor, colunas[i].caption) << celula.toStdString();
        EXPECT_NE(p.celula(celula).tipo, QString()) << "a caption is a string";
        EXPECT_TRUE(p.fonteDe(celula).negrito) << celula.toStdString();
    }
    EXPECT_EQ(colunas[15].caption, QStringLiteral("Placa"));
    EXPECT_EQ(colunas[22].caption, QStringLiteral("Mensagem"));
    EXPECT_EQ(colunas[23].caption, QStringLiteral("Alertas"));

    // Numbers: no type attribute, the plain value, the grid's decimals.
    struct Numero {
        const char* coluna;
        double valor;
        QString formato;
    };
    for (const Numero& n : {Numero{kQuantidade, 350, QStringLiteral("#,##0.000")},
                            Numero{kTotal, 2061.5, QStringLiteral("#,##0.00")}, Numero{kEmpresa, 1, QString()}}) {
        const QString r = ref(n.coluna, 2);
        EXPECT_EQ(p.celula(r).tipo, QString()) << r.toStdString();
        EXPECT_DOUBLE_EQ(p.celula(r).valor.toDouble(), n.valor) << r.toStdString();
        EXPECT_EQ(p.formatoDe(r), n.formato) << r.toStdString();
    }
    // The date: Excel's day number of 06/01/2025 07:12:00 with a date-time format.
    EXPECT_EQ(p.celula(ref(kData, 2)).tipo, QString());
    EXPECT_NEAR(p.celula(ref(kData, 2)).valor.toDouble(), db::toDays(QDate(2025, 1, 6), QTime(7, 12)), 1e-6);
    EXPECT_NEAR(db::toDays(QDate(2025, 1, 6), QTime(0, 0)), 45663, 1e-9) << "Excel's serial of 06/01/2025";
    EXPECT_EQ(p.formatoDe(ref(kData, 2)), QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    // Texts are strings.
    EXPECT_TRUE(p.celula(ref(kPlaca, 2)).tipo == QLatin1String("inlineStr")
                || p.celula(ref(kPlaca, 2)).tipo == QLatin1String("s"));

    // Row colours: every written cell of a row in its colour.
    struct Cor {
        int linha;
        QString rgb;
    };
    for (const Cor& c : {Cor{2, QString()}, Cor{3, QStringLiteral("FFFF0000")}, Cor{4, QStringLiteral("FFD66A00")}})
        for (const char* coluna : {kEmpresa, kData, kQuantidade, kPlaca})
            EXPECT_EQ(p.fonteDe(ref(coluna, c.linha)).cor, c.rgb) << coluna << c.linha;
    EXPECT_EQ(p.fonteDe(ref(kMensagem, 3)).cor, QStringLiteral("FFFF0000"));
    EXPECT_EQ(p.fonteDe(ref(kAlertas, 4)).cor, QStringLiteral("FFD66A00"));

    // The messages, one per line of a wrapped cell; the warning line's warnings.
    EXPECT_EQ(p.celula(ref(kMensagem, 3)).valor, QString(kMensagemErro).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    EXPECT_TRUE(p.quebraEm(ref(kMensagem, 3)));
    EXPECT_TRUE(p.celula(ref(kMensagem, 4)).valor.isEmpty());
    EXPECT_TRUE(p.celula(ref(kAlertas, 4)).valor.startsWith(QStringLiteral("- ")))
        << p.celula(ref(kAlertas, 4)).valor.toStdString();
    EXPECT_TRUE(p.quebraEm(ref(kAlertas, 4)));
    EXPECT_TRUE(p.celula(ref(kAlertas, 2)).valor.isEmpty());
}

// CSV: a byte-order mark, the captions, ";" between fields, decimal comma with the grid's decimals,
// dates dd/mm/yyyy hh:mm:ss, CR LF after each record, and the message with ";", quotes and two lines
// quoted so that it reads back whole. A file already there is replaced.
TEST_F(Exportacao, CsvIsWhatABrazilianSpreadsheetReads)
{
    const QString path = arquivo(QStringLiteral("Importacao.csv"));
    {
        QFile antigo(path);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("um arquivo antigo, mais longo que nada\n");
    }
    ASSERT_EQ(epta::exportarItens(id(), path, FormatoPlanilha::Csv, false), 3);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 byte-order mark";
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QString texto = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(texto.startsWith(QStringLiteral("Empresa;Filial;Número Posto;Tanque;")));
    EXPECT_TRUE(texto.contains(QStringLiteral(";Mensagem;Alertas\r\n")));

    const QList<QStringList> r = leitura::csv(texto);
    ASSERT_EQ(r.size(), 4);
    QStringList captions;
    for (const ui::GridColumn& c : epta::gradeItens().colunas)
        captions << c.caption;
    EXPECT_EQ(r[0], captions);
    for (const QStringList& registro : r)
        EXPECT_EQ(registro.size(), kColunas) << registro.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r[1][0], QStringLiteral("1"));
    EXPECT_EQ(r[1][8], QStringLiteral("06/01/2025 07:12:00"));
    EXPECT_EQ(r[1][10], QStringLiteral("350,000"));
    EXPECT_EQ(r[1][11], QStringLiteral("5,890"));
    EXPECT_EQ(r[1][12], QStringLiteral("2061,50"));
    EXPECT_EQ(r[1][15], QStringLiteral("ABC1D23"));
    EXPECT_EQ(r[3][12], QStringLiteral("2100,00"));
    EXPECT_EQ(r[2][22], QString(kMensagemErro).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    EXPECT_TRUE(texto.contains(QStringLiteral("\"- A Placa <ZZZ9Z99>; sem \"\"parâmetro\"\"\n- Segunda mensagem\"")));
    EXPECT_FALSE(r[3][23].isEmpty()) << "the warnings of the third line";
    EXPECT_EQ(arquivosNaSaida(), QStringList({QStringLiteral("Importacao.csv")})) << "no temporary file left";
}

// The CSV dialect on its own: what is quoted, and numbers with a decimal comma.
TEST(TextoCsv, QuotesWhatMustBeAndWritesDecimalCommas)
{
    struct Caso {
        QString campo;
        QString escrito;
    };
    for (const Caso& c : {Caso{QStringLiteral("simples"), QStringLiteral("simples")},
                          Caso{QStringLiteral("a;b"), QStringLiteral("\"a;b\"")},
                          Caso{QStringLiteral("diz \"oi\""), QStringLiteral("\"diz \"\"oi\"\"\"")},
                          Caso{QStringLiteral("um\ndois"), QStringLiteral("\"um\ndois\"")},
                          Caso{QStringLiteral("um\rdois"), QStringLiteral("\"um\rdois\"")}, Caso{QString(), QString()}})
        EXPECT_EQ(epta::csv::campo(c.campo), c.escrito) << c.campo.toStdString();
    EXPECT_EQ(epta::csv::linha({QStringLiteral("a"), QString(), QStringLiteral("c;d")}), QStringLiteral("a;;\"c;d\""));
    struct Numero {
        double valor;
        int casas;
        const char* escrito;
    };
    for (const Numero& n :
         {Numero{1234.5, 2, "1234,50"}, Numero{350, 3, "350,000"}, Numero{0.125, -1, "0,125"},
          Numero{152340, -1, "152340"}, Numero{-2.5, -1, "-2,5"}, Numero{1e20, -1, "100000000000000000000"}})
        EXPECT_EQ(epta::csv::numero(n.valor, n.casas), QString::fromLatin1(n.escrito)) << n.valor;
}

// What cannot be written is told in Portuguese before anything is read, and nothing is left behind.
TEST_F(Exportacao, AnOutputThatCannotBeWrittenIsToldAndLeavesNoFile)
{
    struct Caso {
        const char* nome;
        QString caminho;
        double importacao;
        QString mensagem;
    };
    const QString semPasta = saida + QStringLiteral("/nao-existe/linhas");
    const Caso casos[] = {
        {"pasta que não existe", semPasta, id(),
         QStringLiteral("Não foi possível gravar o arquivo \"%1.%2\": a pasta \"%3/nao-existe\" não existe.")
             .arg(semPasta, QStringLiteral("%1"), saida)},
        {"uma pasta", saida, id(), QStringLiteral("Não foi possível gravar o arquivo \"%1\": é uma pasta.").arg(saida)},
        {"importação que não existe", arquivo(QStringLiteral("linhas")), 99999,
         QStringLiteral("Importação 99999 não encontrada.")},
    };
    for (const Caso& c : casos)
        for (const char* extensao : {"xlsx", "csv"}) {
            const QString caminho = c.caminho == saida ? saida : c.caminho + QLatin1Char('.') + QLatin1String(extensao);
            const FormatoPlanilha formato = *epta::formatoPeloNome(QString::fromLatin1(extensao));
            try {
                epta::exportarItens(c.importacao, caminho, formato, false);
                ADD_FAILURE() << c.nome << " " << extensao << ": exported";
            } catch (const epta::ErroExportacao& e) {
                EXPECT_EQ(e.mensagem(),
                          QString(c.mensagem)
                              .replace(QStringLiteral(".%1\""),
                                       QLatin1Char('.') + QLatin1String(extensao) + QLatin1Char('"')))
                    << c.nome << " " << extensao;
            }
            EXPECT_EQ(arquivosNaSaida(), QStringList()) << c.nome << " " << extensao;
            EXPECT_FALSE(QFileInfo::exists(semPasta + QStringLiteral(".") + QLatin1String(extensao)));
        }
    // An export given up half way (its reading failed) leaves neither the file nor its temporary.
    for (const FormatoPlanilha formato : {FormatoPlanilha::Xlsx, FormatoPlanilha::Csv}) {
        db::Query itens;
        itens.setSql(epta::sql::importacaoItem());
        itens.paramByName(QStringLiteral("ID_IMPORTACAO_DADOS_EPTA")).setAsFloat(id());
        EXPECT_THROW(
            {
                epta::ExportacaoPlanilha planilha(arquivo(QStringLiteral("meio")), formato, QStringLiteral("Meio"),
                                                  epta::gradeItens().colunas);
                itens.stream([&] {
                    planilha.escreverLinha(itens);
                    throw std::runtime_error("a leitura falhou");
                });
            },
            std::runtime_error);
        EXPECT_EQ(arquivosNaSaida(), QStringList()) << int(formato);
    }
}

#ifndef _WIN32
namespace {

/// The other end of a FIFO: a thread that reads it to its end, as a program reading the pipe would.
class LeitorFifo {
public:
    explicit LeitorFifo(const QString& caminho)
        : m_caminho(QFile::encodeName(caminho)),
          m_leitor([this] {
              const int fd = ::open(m_caminho.constData(), O_RDONLY);
              char bloco[65536];
              for (ssize_t n; fd >= 0 && (n = ::read(fd, bloco, sizeof bloco)) > 0;)
                  m_lido.append(bloco, n);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~LeitorFifo() { lido(); }
    /// What was read. A reader still waiting for a writer that never came is let go (an end of file).
    QByteArray lido()
    {
        if (m_leitor.joinable()) {
            const int fd = ::open(m_caminho.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            m_leitor.join();
        }
        return m_lido;
    }

private:
    QByteArray m_caminho;
    QByteArray m_lido;
    std::thread m_leitor;
};

std::filesystem::file_type tipoDe(const QString& caminho)
{
    std::error_code e;
    return std::filesystem::symlink_status(std::filesystem::path(caminho.toStdU16String()), e).type();
}

ino_t inodeDe(const QString& caminho)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0 ? st.st_ino : 0;
}

}   // namespace

// Where an export goes: a regular file, new or already there, is (re)placed whole through the temporary
// beside it; a symbolic link is followed to its file, and a FIFO and a character device are written
// through: each stays what it was, and every one of them receives the same bytes.
TEST_F(Exportacao, OnlyARegularFileIsReplacedAndEveryOutputReceivesTheWholeFile)
{
    using std::filesystem::file_type;
    // Temporary files of a device's export go to the temporary folder: this test's own, to be looked into.
    const QString temporaria = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporaria));
    const QByteArray tmpdirAntes = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporaria));
    const auto restaurar = qScopeGuard([&] {
        if (tmpdirAntes.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdirAntes);
    });
    const QString referencia = dir.filePath(QStringLiteral("referencia.csv"));
    ASSERT_EQ(epta::exportarItens(id(), referencia, FormatoPlanilha::Csv, false), 3);
    const QByteArray esperado = [&] {
        QFile f(referencia);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(esperado.startsWith("\xEF\xBB\xBF"));

    const QString alvoDaLigacao = dir.filePath(QStringLiteral("alvo.csv"));
    // The null device: run as root, an export that replaced its target would replace /dev/null itself, so
    // root writes to a node of its own of the same device (none when it may not make one).
    QString nulo = QStringLiteral("/dev/null");
    if (::geteuid() == 0) {
        nulo = dir.filePath(QStringLiteral("nulo"));
        if (::mknod(QFile::encodeName(nulo).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            nulo.clear();
    }
    struct Caso {
        const char* nome;
        QString caminho;
        std::function<void()> preparar;
        file_type tipoDepois;
        QString lerDe;   // the file that holds the export afterwards (empty: a FIFO's reader, or nothing)
        bool novoInode;   // the path names a new file afterwards (the old one replaced)
    };
    const auto escrever = [](const QString& caminho) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("o que havia antes, e mais longo que nada\n");
    };
    const Caso casos[] = {
        {"arquivo novo", arquivo(QStringLiteral("novo.csv")), [] {}, file_type::regular,
         arquivo(QStringLiteral("novo.csv")), true},
        {"arquivo existente", arquivo(QStringLiteral("existente.csv")),
         [&] { escrever(arquivo(QStringLiteral("existente.csv"))); }, file_type::regular,
         arquivo(QStringLiteral("existente.csv")), true},
        {"ligação para um arquivo", arquivo(QStringLiteral("ligacao.csv")),
         [&] {
             escrever(alvoDaLigacao);
             ASSERT_TRUE(QFile::link(alvoDaLigacao, arquivo(QStringLiteral("ligacao.csv"))));
         },
         file_type::symlink, alvoDaLigacao, false},
        {"ligação para um arquivo que ainda não existe", arquivo(QStringLiteral("pendente.csv")),
         [&] { ASSERT_TRUE(QFile::link(QStringLiteral("../criado.csv"), arquivo(QStringLiteral("pendente.csv")))); },
         file_type::symlink, dir.filePath(QStringLiteral("criado.csv")), false},
        {"FIFO com um leitor", arquivo(QStringLiteral("fifo.csv")),
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(arquivo(QStringLiteral("fifo.csv"))).constData(), 0600), 0); },
         file_type::fifo, QString(), false},
        {"/dev/null", nulo, [] {}, file_type::character, QString(), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.caminho.isEmpty()) {
            std::cout << "[ AVISO ] " << c.nome << ": sem um dispositivo nulo que se possa arriscar\n";
            continue;
        }
        c.preparar();
        const ino_t antes = inodeDe(c.caminho);
        std::optional<LeitorFifo> leitor;
        if (c.tipoDepois == file_type::fifo)
            leitor.emplace(c.caminho);
        try {
            EXPECT_EQ(epta::exportarItens(id(), c.caminho, FormatoPlanilha::Csv, false), 3);
        } catch (const epta::ErroExportacao& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(tipoDe(c.caminho), c.tipoDepois);
        EXPECT_EQ(inodeDe(c.caminho) != antes, c.novoInode);
        if (leitor) {
            EXPECT_EQ(leitor->lido(), esperado);
        }
        if (!c.lerDe.isEmpty()) {
            QFile f(c.lerDe);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), esperado);
        }
        for (const QString& nome : arquivosNaSaida() + QDir(dir.path()).entryList(QDir::Hidden | QDir::Files))
            EXPECT_FALSE(nome.startsWith(QLatin1Char('.'))) << "a temporary file left: " << nome.toStdString();
        EXPECT_EQ(QDir(temporaria).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    // An xlsx, which is written by seeking back, reaches a FIFO whole.
    {
        const QString fifo = arquivo(QStringLiteral("fifo.csv"));
        LeitorFifo leitor(fifo);
        EXPECT_EQ(epta::exportarItens(id(), fifo, FormatoPlanilha::Xlsx, true), 1);
        const QString copia = dir.filePath(QStringLiteral("copia.xlsx"));
        QFile f(copia);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(leitor.lido());
        f.close();
        EXPECT_EQ(leitura::xlsx(copia).linhas, 2);
    }
}
#endif

// The format a name asks for.
TEST(FormatoPlanilha, ByExtensionOrName)
{
    EXPECT_EQ(epta::formatoPelaExtensao(QStringLiteral("/a/b.XLSX")), FormatoPlanilha::Xlsx);
    EXPECT_EQ(epta::formatoPelaExtensao(QStringLiteral("b.csv")), FormatoPlanilha::Csv);
    EXPECT_EQ(epta::formatoPelaExtensao(QStringLiteral("b.xls")), std::nullopt);
    EXPECT_EQ(epta::formatoPelaExtensao(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(epta::formatoPeloNome(QStringLiteral("Csv")), FormatoPlanilha::Csv);
}

// Reading a result one row at a time: every row once, in order, typed as open() types it; the data set
// is closed afterwards, also when the reader fails half way.
TEST_F(Exportacao, StreamingAResultHandsEachRowOnceAndClosesAfterwards)
{
    db::Query q;
    q.setSqlText(QStringLiteral(
        "SELECT IDENTIFICACAO_VEICULO, QUANTIDADE, DATA_ABASTECIMENTO FROM VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM "
        "WHERE ID_IMPORTACAO_DADOS_EPTA = :ID ORDER BY ID_IMPORTACAO_DADOS_EPTA_ITEM"));
    q.paramByName(QStringLiteral("ID")).setAsFloat(id());
    QStringList vistos;
    q.stream([&] {
        EXPECT_EQ(q.recordCount(), 1) << "one row held at a time";
        EXPECT_EQ(q.fieldByName(QStringLiteral("QUANTIDADE")).dataType(), db::FieldType::Float);
        EXPECT_EQ(q.fieldByName(QStringLiteral("DATA_ABASTECIMENTO")).asDateTime(),
                  QDateTime(QDate(2025, 1, 6), QTime(7, 12)));
        vistos << q.fieldByName(QStringLiteral("IDENTIFICACAO_VEICULO")).asString();
    });
    EXPECT_EQ(vistos, QStringList({QStringLiteral("ABC1D23"), QStringLiteral("ZZZ9Z99"), QStringLiteral("DEF4G56")}));
    EXPECT_FALSE(q.active());

    int linhas = 0;
    EXPECT_THROW(q.stream([&] {
        if (++linhas == 2)
            throw std::runtime_error("falhou");
    }),
                 std::runtime_error);
    EXPECT_EQ(linhas, 2);
    EXPECT_FALSE(q.active());
    // Empty result: nothing handed, closed.
    q.paramByName(QStringLiteral("ID")).setAsFloat(-1);
    linhas = 0;
    q.stream([&] { ++linhas; });
    EXPECT_EQ(linhas, 0);
    EXPECT_FALSE(q.active());
}
