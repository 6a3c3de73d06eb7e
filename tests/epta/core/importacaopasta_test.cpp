// Importing the EPTA folder of a company on the demo database: each new file into an import of its
// own, a file taken by its content (renamed copies and files delivered again skipped, a changed file
// imported), unreadable files and files still being written passed over while the others go in, and
// the file's record kept in the same unit of work as its import.

#include "importacaofixture.h"

#include "epta/core/importacaopasta.h"
#include "testdatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vorta;
using epta::ArquivoDaPasta;
using Resultado = ArquivoDaPasta::Resultado;

namespace {

class ImportacaoPastaTest : public ImportacaoFixture {
protected:
    void SetUp() override
    {
        ImportacaoFixture::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("epta")));
        pasta = dir.filePath(QStringLiteral("epta"));
        // The parameters name the folder the run reads.
        host->execNative(QStringLiteral("UPDATE \"VORTA_FRO.PARAMETRO_EPTA\" SET CAMINHO_ARQUIVO_EPTA = ?1"), {pasta});
    }

    /// A file of the folder, written `idade` minutes ago (older files are imported first).
    QString arquivo(const QString& nome, const QStringList& linhas, int idade)
    {
        const QString path = QDir(pasta).filePath(nome);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& l : linhas)
            f.write(l.toLatin1() + "\r\n");
        f.close();
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * idade), QFileDevice::FileModificationTime));
        return path;
    }

    QList<ArquivoDaPasta> rodar(bool processar = false)
    {
        epta::OpcoesPasta opcoes;
        opcoes.codigoEmpresa = 1;
        opcoes.processar = processar;
        opcoes.esperaMs = 1;
        epta::ImportacaoPasta pastaEpta(opcoes, progresso);
        if (pausa)
            pastaEpta.pausa = pausa;
        return pastaEpta.importar();
    }

    int count(const QString& where = {})
    {
        return scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" ") + where).toInt();
    }
    int records()
    {
        return scalar(QStringLiteral("SELECT count(*) FROM \"VORTA_FRO.ARQUIVO_EPTA_IMPORTADO\"")).toInt();
    }

    static QString resumo(const ArquivoDaPasta& a)
    {
        return QStringLiteral("%1 %2 %3 %4/%5 ok=%6")
            .arg(a.nome, ArquivoDaPasta::textoResultado(a.resultado), a.situacao)
            .arg(a.linhas)
            .arg(a.mensagens)
            .arg(a.ok);
    }

    QString pasta;
    std::function<void(int)> pausa;
    const QString kValida = linha();
    const QString kOutraValida = linha({{"IDENTIFICADOR_CUSTOMIZADO", "EPTA-OUTRA"}});
    const QString kPlacaDesconhecida = linha({{"IDENTIFICACAO_VEICULO", "ZZZ9Z99"}});
};

}   // namespace

// Runs one after another over the same folder; each step changes the folder, then runs, and names
// what each file became.
TEST_F(ImportacaoPastaTest, NewRenamedChangedAndAlreadyImportedFiles)
{
    struct Esperado {
        const char* nome;
        Resultado resultado;
        const char* situacao;
        int linhas, mensagens;
        bool ok;
        const char* detalhe;   ///< contained in the detail (%A, %B: the imports of A.txt and B.txt)
    };
    struct Passo {
        const char* nome;
        std::function<void()> preparar;
        std::vector<Esperado> esperado;
        int importacoes;   ///< imports stored after the step
    };
    const std::vector<Passo> passos = {
        {"new files, oldest first (B.txt is older than A.txt)",
         [&] {
             arquivo(QStringLiteral("A.txt"), {kValida, kOutraValida}, 5);
             arquivo(QStringLiteral("B.txt"), {kPlacaDesconhecida}, 10);
             arquivo(QStringLiteral("LEIAME.md"), {QStringLiteral("not an EPTA file")}, 20);
         },
         {{"B.txt", Resultado::Importado, "P", 1, 1, false, "1 linha(s) com mensagens"},
          {"A.txt", Resultado::Importado, "I", 2, 0, true, ""}},
         2},
        {"nothing new: both were imported, and a renamed copy of A.txt has its content",
         [&] {
             arquivo(QStringLiteral("A_copia.txt"), {kValida, kOutraValida}, 1);
         },
         {{"B.txt", Resultado::Ignorado, "", 0, 0, true, "já importado na importação %B"},
          {"A.txt", Resultado::Ignorado, "", 0, 0, true, "já importado na importação %A"},
          {"A_copia.txt", Resultado::Ignorado, "", 0, 0, true,
           "mesmo conteúdo do arquivo A.txt, importado na importação %A"}},
         2},
        {"A.txt delivered again with another content",
         [&] { arquivo(QStringLiteral("A.txt"), {kOutraValida}, 0); },
         {{"B.txt", Resultado::Ignorado, "", 0, 0, true, "já importado na importação %B"},
          {"A_copia.txt", Resultado::Ignorado, "", 0, 0, true, "mesmo conteúdo do arquivo A.txt"},
          {"A.txt", Resultado::Alterado, "I", 1, 0, true, "conteúdo diferente do importado antes na importação %A"}},
         3},
    };
    QString idA, idB;
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.nome);
        passo.preparar();
        const QList<ArquivoDaPasta> r = rodar();
        ASSERT_EQ(r.size(), qsizetype(passo.esperado.size()));
        for (size_t i = 0; i < passo.esperado.size(); ++i) {
            const Esperado& e = passo.esperado[i];
            const ArquivoDaPasta& a = r[qsizetype(i)];
            SCOPED_TRACE(resumo(a).toStdString() + " / " + a.detalhe.toStdString());
            EXPECT_EQ(a.nome, QString::fromLatin1(e.nome));
            EXPECT_EQ(a.resultado, e.resultado);
            EXPECT_EQ(a.situacao, QString::fromLatin1(e.situacao));
            EXPECT_EQ(a.linhas, e.linhas);
            EXPECT_EQ(a.mensagens, e.mensagens);
            EXPECT_EQ(a.ok, e.ok);
            if (idA.isEmpty() && a.nome == QLatin1String("A.txt"))
                idA = QString::number(qint64(a.importacao));
            if (idB.isEmpty() && a.nome == QLatin1String("B.txt"))
                idB = QString::number(qint64(a.importacao));
            const QString detalhe =
                QString::fromUtf8(e.detalhe).replace(QLatin1String("%A"), idA).replace(QLatin1String("%B"), idB);
            EXPECT_TRUE(detalhe.isEmpty() ? a.detalhe.isEmpty() : a.detalhe.contains(detalhe))
                << a.detalhe.toStdString();
            if (a.resultado != Resultado::Ignorado) {
                // A new import of the company, named after the file, with its record.
                const QString onde = QStringLiteral("WHERE ID_IMPORTACAO_DADOS_EPTA = %1").arg(qint64(a.importacao));
                EXPECT_EQ(count(onde
                                + QStringLiteral(" AND CODIGO_EMPRESA = 1 AND SITUACAO = '%1' AND NOME_ARQUIVO = '%2'")
                                      .arg(a.situacao, a.nome.section(QLatin1Char('.'), 0, 0))),
                          1);
                const QByteArray conteudo = [&] {
                    QFile f(QDir(pasta).filePath(a.nome));
                    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                }();
                EXPECT_EQ(
                    scalar(
                        QStringLiteral(
                            "SELECT SHA256 || ' ' || TAMANHO || ' ' || NOME_ARQUIVO FROM \"VORTA_FRO.ARQUIVO_EPTA_IMPORTADO\" ")
                        + onde)
                        .toString(),
                    QString::fromLatin1(QCryptographicHash::hash(conteudo, QCryptographicHash::Sha256).toHex())
                        + QLatin1Char(' ') + QString::number(conteudo.size()) + QLatin1Char(' ') + a.nome);
            }
        }
        EXPECT_EQ(count(), passo.importacoes);
        EXPECT_EQ(records(), passo.importacoes);
    }
}

TEST_F(ImportacaoPastaTest, DeletingAPendingImportFreesItsFileAndProcessingTakesTheValidOnes)
{
    arquivo(QStringLiteral("ERRO.txt"), {kPlacaDesconhecida}, 2);
    arquivo(QStringLiteral("OK.txt"), {kValida}, 1);
    dialogs.answer(ui::mrYes);   // the processing's question
    QList<ArquivoDaPasta> r = rodar(true);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(resumo(r[0]), QStringLiteral("ERRO.txt importado P 1/1 ok=0"));
    EXPECT_EQ(resumo(r[1]), QStringLiteral("OK.txt importado R 1/0 ok=1"));
    EXPECT_EQ(count(QStringLiteral("WHERE SITUACAO = 'R'")), 1);

    // The pending import is deleted as the console deletes it (its lines, then the header): its file
    // is free again and the next run imports it into a new import.
    const qint64 pendente = qint64(r[0].importacao);
    host->execNative(
        QStringLiteral("DELETE FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA_ITEM\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
        {pendente});
    host->execNative(
        QStringLiteral("DELETE FROM \"VORTA_FRO.IMPORTACAO_DADOS_EPTA\" WHERE ID_IMPORTACAO_DADOS_EPTA = ?1"),
        {pendente});
    EXPECT_EQ(records(), 1);
    r = rodar();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(resumo(r[0]), QStringLiteral("ERRO.txt importado P 1/1 ok=0"));
    EXPECT_GT(r[0].importacao, double(pendente));
    EXPECT_EQ(resumo(r[1]), QStringLiteral("OK.txt ignorado  0/0 ok=1"));
    EXPECT_EQ(records(), 2);
}

// A file imported through the detail window's button is known to the folder by the fingerprint of
// its text, which the import keeps: the same file and a copy saved in UTF-8 with other line ends are
// skipped, naming that import, until it is cancelled; a cancelled folder import frees its file too.
TEST_F(ImportacaoPastaTest, AFileImportedThroughTheWindowIsSkippedUntilItsImportIsCancelled)
{
    const QStringList linhas{linha({{"IDENTIFICADOR_CUSTOMIZADO", "AÇÃO-01"}}), kOutraValida};
    const QString manual = arquivo(QStringLiteral("MANUAL.txt"), linhas, 10);
    {
        QFile copia(QDir(pasta).filePath(QStringLiteral("COPIA.txt")));
        ASSERT_TRUE(copia.open(QIODevice::WriteOnly));
        copia.write(linhas.join(QLatin1Char('\n')).toUtf8());   // no line end after the last one
    }
    importar(manual);
    ASSERT_EQ(situacao(), QStringLiteral("I"));
    const qint64 manualId = qint64(id());
    EXPECT_EQ(stored(QStringLiteral("SHA256_ARQUIVO")),
              QString::fromLatin1(QCryptographicHash::hash(stored(QStringLiteral("ARQUIVO_IMPORTADO")).toUtf8(),
                                                           QCryptographicHash::Sha256)
                                      .toHex()));
    // Processed and undone, as the detail window does it.
    const auto cancelar = [&](qint64 importacao) {
        epta::SessaoImportacao s(progresso, false);
        s.abrir(double(importacao));
        dialogs.answer(ui::mrYes);
        EXPECT_TRUE(s.importacao().processar());
        dialogs.answer(ui::mrYes);
        EXPECT_TRUE(s.importacao().desfazer());
        EXPECT_EQ(s.situacao(), QStringLiteral("C"));
    };
    struct Passo {
        const char* nome;
        std::function<void()> preparar;
        QStringList esperado;   ///< resumo and detail of each file, %M: the import holding MANUAL.txt's text
        int importacoes, registros;
    };
    qint64 pastaId = 0;
    const std::vector<Passo> passos = {
        {"imported through the window",
         [] {},
         {QStringLiteral("MANUAL.txt ignorado  0/0 ok=1 já importado na importação %M"),
          QStringLiteral(
              "COPIA.txt ignorado  0/0 ok=1 mesmo conteúdo do arquivo MANUAL.txt, importado na importação %M")},
         1,
         0},
        {"its import cancelled: the folder imports the file",
         [&] { cancelar(manualId); },
         {QStringLiteral("MANUAL.txt importado I 2/0 ok=1 "),
          QStringLiteral(
              "COPIA.txt ignorado  0/0 ok=1 mesmo conteúdo do arquivo MANUAL.txt, importado na importação %M")},
         2,
         1},
        {"the folder's import cancelled: imported again, its record replaced",
         [&] { cancelar(pastaId); },
         {QStringLiteral("MANUAL.txt importado I 2/0 ok=1 "),
          QStringLiteral(
              "COPIA.txt ignorado  0/0 ok=1 mesmo conteúdo do arquivo MANUAL.txt, importado na importação %M")},
         3,
         1},
    };
    qint64 titular = manualId;
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.nome);
        passo.preparar();
        const QList<ArquivoDaPasta> r = rodar();
        QStringList obtido;
        for (const ArquivoDaPasta& a : r) {
            if (a.nome == QLatin1String("MANUAL.txt") && a.resultado == Resultado::Importado)
                titular = pastaId = qint64(a.importacao);
            obtido << resumo(a) + QLatin1Char(' ') + a.detalhe;
        }
        QStringList esperado = passo.esperado;
        esperado.replaceInStrings(QStringLiteral("%M"), QString::number(titular));
        EXPECT_EQ(obtido, esperado);
        EXPECT_EQ(count(), passo.importacoes);
        EXPECT_EQ(records(), passo.registros);
    }
}

TEST_F(ImportacaoPastaTest, UnreadableFilesAndFilesBeingWrittenArePassedOverAndTheOthersImported)
{
    arquivo(QStringLiteral("A.txt"), {kValida}, 4);
    const QString escrita = arquivo(QStringLiteral("EM_ESCRITA.txt"), {kOutraValida}, 3);
    // A link whose file is gone cannot be read, whoever runs the test.
    ASSERT_TRUE(QFile::link(QDir(pasta).filePath(QStringLiteral("sumiu.txt")),
                            QDir(pasta).filePath(QStringLiteral("SEM_ARQUIVO.txt"))));
    const QString fechado = arquivo(QStringLiteral("FECHADO.txt"), {linha({{"IDENTIFICADOR_CUSTOMIZADO", "EPTA-F"}})},
                                    2);
    QFile(fechado).setPermissions(QFileDevice::Permissions());
    const bool fechadoLegivel = QFile(fechado).open(QIODevice::ReadOnly);   // root reads it all the same
    // EPTA is still writing one file: it grows between the two looks at the folder.
    pausa = [&](int) {
        QFile f(escrita);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(kValida.toLatin1() + "\r\n");
    };
    QList<ArquivoDaPasta> r = rodar();
    std::map<QString, ArquivoDaPasta> porNome;
    QStringList resumos;
    for (const auto& a : r) {
        porNome[a.nome] = a;
        resumos << resumo(a) + QLatin1Char(' ') + a.detalhe;
    }
    SCOPED_TRACE(resumos.join(QLatin1Char('\n')).toStdString());
    ASSERT_EQ(r.size(), 4);
    ASSERT_EQ(porNome.size(), 4u);
    EXPECT_EQ(resumo(porNome[QStringLiteral("A.txt")]), QStringLiteral("A.txt importado I 1/0 ok=1"));
    EXPECT_EQ(resumo(porNome[QStringLiteral("EM_ESCRITA.txt")]), QStringLiteral("EM_ESCRITA.txt ignorado  0/0 ok=1"));
    EXPECT_TRUE(porNome[QStringLiteral("EM_ESCRITA.txt")].detalhe.contains(QStringLiteral("em gravação")));
    std::vector<const char*> ilegiveis = {"SEM_ARQUIVO.txt"};
    if (fechadoLegivel)
        EXPECT_EQ(resumo(porNome[QStringLiteral("FECHADO.txt")]), QStringLiteral("FECHADO.txt importado I 1/0 ok=1"));
    else
        ilegiveis.push_back("FECHADO.txt");
    for (const char* nome : ilegiveis) {
        const ArquivoDaPasta& a = porNome[QString::fromLatin1(nome)];
        EXPECT_EQ(resumo(a), QString::fromLatin1(nome) + QStringLiteral(" falhou  0/0 ok=0"));
        EXPECT_TRUE(a.detalhe.startsWith(QStringLiteral("Não foi possível ler o arquivo"))) << a.detalhe.toStdString();
    }
    EXPECT_EQ(count(), fechadoLegivel ? 2 : 1);
    EXPECT_EQ(records(), count());

    // Once the file is complete, the next run imports it.
    pausa = nullptr;
    r = rodar();
    bool importada = false;
    for (const auto& a : r)
        if (a.nome == QLatin1String("EM_ESCRITA.txt")) {
            EXPECT_EQ(resumo(a), QStringLiteral("EM_ESCRITA.txt importado I 2/0 ok=1"));
            importada = true;
        }
    EXPECT_TRUE(importada);
}

TEST_F(ImportacaoPastaTest, ABadFolderIsRefusedClearlyAndNothingIsImported)
{
    arquivo(QStringLiteral("A.txt"), {kValida}, 1);
    const QString umArquivo = QDir(pasta).filePath(QStringLiteral("A.txt"));
    struct Caso {
        const char* nome;
        QString caminho;   ///< the parameters' folder
        const char* mensagem;
    };
    std::vector<Caso> casos = {
        {"no folder in the parameters", QString(), "A pasta dos arquivos EPTA não está informada"},
        {"a folder that does not exist", dir.filePath(QStringLiteral("nenhuma")), "A pasta dos arquivos EPTA \""},
        {"a file, not a folder", umArquivo, "não é uma pasta"},
    };
    // A folder without permissions; root reads it all the same, and then the case says nothing.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("fechada")));
    const QString fechada = dir.filePath(QStringLiteral("fechada"));
    QFile::setPermissions(fechada, QFileDevice::Permissions());
    if (!QFileInfo(fechada).isReadable())
        casos.push_back({"a folder that cannot be read", fechada, "Não foi possível ler a pasta dos arquivos EPTA"});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        host->execNative(QStringLiteral("UPDATE \"VORTA_FRO.PARAMETRO_EPTA\" SET CAMINHO_ARQUIVO_EPTA = ?1"),
                         {c.caminho.isEmpty() ? QVariant() : QVariant(c.caminho)});
        try {
            rodar();
            ADD_FAILURE() << "not refused";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.mensagem))) << e.what();
        }
        EXPECT_EQ(count(), 0);
    }
    QFile::setPermissions(fechada, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The file's record and its import are one unit of work: when the import's last write fails, neither
// is kept, and the next run imports the file.
TEST_F(ImportacaoPastaTest, AFailedImportKeepsNeitherTheImportNorTheFilesRecord)
{
    arquivo(QStringLiteral("A.txt"), {kValida}, 2);
    arquivo(QStringLiteral("B.txt"), {kOutraValida}, 1);
    const testdb::FailingWrites falha = testdb::failingWrites(
        QStringLiteral("FALHA_TEXTO"), QStringLiteral("VORTA_FRO.IMPORTACAO_DADOS_EPTA"),
        QStringLiteral("UPDATE OF ARQUIVO_IMPORTADO"),
        QStringLiteral("ORA-01653: unable to extend table: the disk is full"));
    host->execScriptNative(falha.create);
    QList<ArquivoDaPasta> r = rodar();
    ASSERT_EQ(r.size(), 2);
    for (const auto& a : r) {
        EXPECT_EQ(resumo(a), a.nome + QStringLiteral(" falhou  0/0 ok=0"));
        EXPECT_TRUE(a.detalhe.contains(QStringLiteral("ORA-01653"))) << a.detalhe.toStdString();
        EXPECT_EQ(a.importacao, 0);
    }
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(records(), 0);

    host->execScriptNative(falha.drop);
    r = rodar();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(resumo(r[0]), QStringLiteral("A.txt importado I 1/0 ok=1"));
    EXPECT_EQ(resumo(r[1]), QStringLiteral("B.txt importado I 1/0 ok=1"));
    EXPECT_EQ(records(), 2);
}
