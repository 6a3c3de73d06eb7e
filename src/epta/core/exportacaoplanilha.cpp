#include "exportacaoplanilha.h"

#include "importacaoepta.h"
#include "textocsv.h"

#include "platform/db/field.h"
#include "platform/db/oradate.h"
#include "platform/db/query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace vorta::epta {

namespace {

QString motivo(const QString& caminho, const QString& porque)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
        .arg(QDir::toNativeSeparators(caminho), porque);
}

/// Decimals and thousands grouping of a display picture (",0.000": grouped, 3 decimals); none
/// without a picture.
struct Picture {
    bool definida = false;
    bool agrupada = false;
    int casas = 0;
};

Picture lerPicture(const QString& picture)
{
    Picture p;
    qsizetype inicio = 0;
    while (inicio < picture.size() && !QStringLiteral("#0,.").contains(picture.at(inicio)))
        ++inicio;
    qsizetype fim = inicio;
    while (fim < picture.size() && QStringLiteral("#0,.").contains(picture.at(fim)))
        ++fim;
    const QString padrao = picture.mid(inicio, fim - inicio);
    if (padrao.isEmpty())
        return p;
    p.definida = true;
    const qsizetype ponto = padrao.indexOf(QLatin1Char('.'));
    p.casas = ponto < 0 ? 0 : int(padrao.size() - ponto - 1);
    p.agrupada = padrao.left(ponto < 0 ? padrao.size() : ponto).contains(QLatin1Char(','));
    return p;
}

/// A cell's text with its lines separated by a line feed (messages are joined by a carriage return).
QString linhasComLf(QString texto)
{
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

enum class Tipo { Texto, Numero, Data };

Tipo tipoDe(const db::Field& f)
{
    switch (f.dataType()) {
    case db::FieldType::Float:
    case db::FieldType::Integer:
        return Tipo::Numero;
    case db::FieldType::DateTime:
        return Tipo::Data;
    default:
        return Tipo::Texto;
    }
}

/// One column as written: its grid definition and the field it reads in the current data set.
struct Coluna {
    ui::GridColumn grade;
    Picture picture;
};

// --- the two formats ----------------------------------------------------------------------------------

class Escritor {
public:
    virtual ~Escritor() = default;
    virtual void cabecalho(const QList<Coluna>& colunas) = 0;
    /// One row: the fields of each column (nullptr: the data set has no such field).
    virtual void linha(const QList<Coluna>& colunas, const QList<db::Field*>& campos, DestaqueLinha destaque) = 0;
    /// Writes what is still held; false with the reason when that failed.
    virtual bool fechar(QString& erro) = 0;
};

class EscritorCsv : public Escritor {
public:
    /// To a file of its own, which abrir() creates.
    explicit EscritorCsv(const QString& caminho) : m_proprio(std::make_unique<QFile>(caminho)), m_saida(m_proprio.get())
    {
    }
    /// To a device already open (standard output).
    explicit EscritorCsv(QIODevice& saida) : m_saida(&saida) { }
    bool abrir(QString& erro)
    {
        if (!m_proprio->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            erro = m_proprio->errorString();
            return false;
        }
        m_proprio->write("\xEF\xBB\xBF");   // UTF-8, as spreadsheets in Brazil otherwise read Windows-1252
        return true;
    }
    void cabecalho(const QList<Coluna>& colunas) override
    {
        QStringList titulos;
        for (const Coluna& c : colunas)
            titulos << c.grade.caption;
        escrever(titulos);
    }
    void linha(const QList<Coluna>& colunas, const QList<db::Field*>& campos, DestaqueLinha) override
    {
        QStringList valores;
        for (qsizetype i = 0; i < colunas.size(); ++i) {
            const db::Field* f = campos[i];
            if (!f || f->isNull()) {
                valores << QString();
                continue;
            }
            switch (tipoDe(*f)) {
            case Tipo::Numero:
                valores << csv::numero(f->asFloat(), colunas[i].picture.definida ? colunas[i].picture.casas : -1);
                break;
            case Tipo::Data:
                valores << csv::dataHora(f->asDateTime());
                break;
            case Tipo::Texto:
                valores << linhasComLf(f->asString());
                break;
            }
        }
        escrever(valores);
    }
    bool fechar(QString& erro) override
    {
        auto* arquivo = qobject_cast<QFileDevice*>(m_saida);
        if (arquivo && (!arquivo->flush() || arquivo->error() != QFileDevice::NoError)) {
            erro = arquivo->errorString();
            return false;
        }
        if (m_proprio)
            m_proprio->close();
        return true;
    }

private:
    void escrever(const QStringList& campos)
    {
        m_saida->write(csv::linha(campos).toUtf8());
        m_saida->write("\r\n");
    }
    std::unique_ptr<QFile> m_proprio;
    QIODevice* m_saida;
};

class EscritorXlsx : public Escritor {
public:
    EscritorXlsx(const QString& caminho, const QString& nomeAba)
    {
        lxw_workbook_options opcoes{};
        opcoes.constant_memory = LXW_TRUE;   // each row goes to disk once the next one starts
        m_livro = workbook_new_opt(QFile::encodeName(caminho).constData(), &opcoes);
        if (m_livro)
            m_aba = workbook_add_worksheet(m_livro, nomeAba.toUtf8().constData());
    }
    ~EscritorXlsx() override
    {
        if (m_livro)
            lxw_workbook_free(m_livro);
    }
    bool valido() const { return m_livro && m_aba; }

    void cabecalho(const QList<Coluna>& colunas) override
    {
        lxw_format* negrito = workbook_add_format(m_livro);
        format_set_bold(negrito);
        format_set_align(negrito, LXW_ALIGN_CENTER);
        for (qsizetype i = 0; i < colunas.size(); ++i) {
            const ui::GridColumn& g = colunas[i].grade;
            worksheet_write_string(m_aba, 0, lxw_col_t(i), g.caption.toUtf8().constData(), negrito);
            worksheet_set_column(m_aba, lxw_col_t(i), lxw_col_t(i), largura(g), nullptr);
        }
        worksheet_freeze_panes(m_aba, 1, 0);
    }

    void linha(const QList<Coluna>& colunas, const QList<db::Field*>& campos, DestaqueLinha destaque) override
    {
        if (++m_linha == 1)
            larguras(colunas, campos);
        for (qsizetype i = 0; i < colunas.size(); ++i) {
            const db::Field* f = campos[i];
            if (!f || f->isNull())
                continue;
            const lxw_col_t col = lxw_col_t(i);
            switch (tipoDe(*f)) {
            case Tipo::Numero:
                worksheet_write_number(m_aba, m_linha, col, f->asFloat(), formato(destaque, Tipo::Numero, colunas[i]));
                break;
            case Tipo::Data:
                // A day count since 30/12/1899 is Excel's own date number.
                worksheet_write_number(m_aba, m_linha, col, db::toDays(f->asDateTime()),
                                       formato(destaque, Tipo::Data, colunas[i]));
                break;
            case Tipo::Texto: {
                QString texto = linhasComLf(f->asString());
                if (texto.size() > 32767)   // the most a cell holds
                    texto.truncate(32767);
                worksheet_write_string(m_aba, m_linha, col, texto.toUtf8().constData(),
                                       formato(destaque, Tipo::Texto, colunas[i]));
                break;
            }
            }
        }
    }

    bool fechar(QString& erro) override
    {
        lxw_workbook* livro = m_livro;
        m_livro = nullptr;   // workbook_close frees it, whatever it returns
        const lxw_error r = workbook_close(livro);
        if (r != LXW_NO_ERROR) {
            erro = QString::fromUtf8(lxw_strerror(r));
            return false;
        }
        return true;
    }

private:
    static double largura(const ui::GridColumn& g)
    {
        if (g.memo)
            return 60;
        return std::max<double>(g.caption.size() + 4, 12);
    }
    /// Once the fields are known: a date takes its whole text, a text its field's width (within reason).
    /// The columns are written when the workbook closes, so a later width replaces the header's.
    void larguras(const QList<Coluna>& colunas, const QList<db::Field*>& campos)
    {
        for (qsizetype i = 0; i < colunas.size(); ++i) {
            const db::Field* f = campos[i];
            if (!f || colunas[i].grade.memo)
                continue;
            double l = largura(colunas[i].grade);
            if (tipoDe(*f) == Tipo::Data)
                l = std::max(l, 20.0);
            else if (tipoDe(*f) == Tipo::Texto)
                l = std::clamp<double>(f->size() + 2, l, 45);
            worksheet_set_column(m_aba, lxw_col_t(i), lxw_col_t(i), l, nullptr);
        }
    }
    /// The format of a cell: its kind (a number's picture, a date, a wrapped memo) and its row's colour.
    lxw_format* formato(DestaqueLinha destaque, Tipo tipo, const Coluna& c)
    {
        const bool memo = tipo == Tipo::Texto && c.grade.memo;
        QString numero;
        if (tipo == Tipo::Data)
            numero = QStringLiteral("dd/mm/yyyy hh:mm:ss");
        else if (tipo == Tipo::Numero && c.picture.definida)
            numero = (c.picture.agrupada ? QStringLiteral("#,##0") : QStringLiteral("0"))
                + (c.picture.casas > 0 ? QStringLiteral(".") + QString(c.picture.casas, QLatin1Char('0')) : QString());
        if (destaque == DestaqueLinha::Nenhum && numero.isEmpty() && !memo)
            return nullptr;
        const QString chave = QStringLiteral("%1|%2|%3").arg(int(destaque)).arg(numero).arg(memo);
        auto it = m_formatos.find(chave);
        if (it != m_formatos.end())
            return it->second;
        lxw_format* f = workbook_add_format(m_livro);
        if (!numero.isEmpty())
            format_set_num_format(f, numero.toUtf8().constData());
        if (memo) {
            format_set_text_wrap(f);
            format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        }
        if (destaque != DestaqueLinha::Nenhum) {
            const QColor cor = destaque == DestaqueLinha::Erro ? ImportacaoEPTA::vermelho : ImportacaoEPTA::laranja;
            format_set_font_color(f, lxw_color_t((cor.red() << 16) | (cor.green() << 8) | cor.blue()));
        }
        m_formatos.emplace(chave, f);
        return f;
    }

    lxw_workbook* m_livro = nullptr;
    lxw_worksheet* m_aba = nullptr;
    lxw_row_t m_linha = 0;
    std::map<QString, lxw_format*> m_formatos;
};

/// A sheet name Excel takes: at most 31 characters, none of []:*?/\ .
QString nomeDeAba(QString nome)
{
    for (QChar& c : nome)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('-');
    nome = nome.trimmed().left(31);
    return nome.isEmpty() ? QStringLiteral("Planilha") : nome;
}

/// What an export's destination is, and so how the finished file reaches it.
enum class Alvo {
    Arquivo,   ///< a regular file, or none yet: the temporary beside it takes its name
    Dispositivo,   ///< a character device or a FIFO: written through, never replaced
    SaidaPadrao,   ///< standard output ("-")
};

/// The path a name stands for, its symbolic links followed to what they name (which may not exist yet):
/// a link is written through, never replaced by a file of its own.
std::optional<QString> seguirLigacoes(QString caminho)
{
    for (int i = 0; i < 40; ++i) {   // as many as the system itself follows
        const QFileInfo f(caminho);
        if (!f.isSymLink())
            return f.absoluteFilePath();
        caminho = f.symLinkTarget();
    }
    return std::nullopt;
}

}   // namespace

std::optional<FormatoPlanilha> formatoPeloNome(const QString& nome)
{
    if (nome.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return FormatoPlanilha::Xlsx;
    if (nome.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return FormatoPlanilha::Csv;
    return std::nullopt;
}

std::optional<FormatoPlanilha> formatoPelaExtensao(const QString& caminho)
{
    return formatoPeloNome(QFileInfo(caminho).suffix());
}

struct ExportacaoPlanilha::Impl {
    QString destino;   ///< the file written: a link's target, a device, empty for standard output
    QString mostrado;   ///< the destination as messages name it
    Alvo alvo = Alvo::Arquivo;
    QString temporario;
    QList<Coluna> colunas;
    QList<db::Field*> campos;
    const db::Query* camposDe = nullptr;
    std::unique_ptr<Escritor> escritor;
    int linhas = 0;
    bool concluida = false;

    bool paraDispositivo = false;   ///< CSV to a device: nothing to rename

    void descartar()
    {
        escritor.reset();
        if (!temporario.isEmpty())
            QFile::remove(temporario);
        temporario.clear();
    }
    ErroExportacao erro(const QString& porque) const
    {
        if (alvo == Alvo::SaidaPadrao)
            return ErroExportacao(QStringLiteral("Não foi possível gravar na saída padrão: %1").arg(porque));
        return ErroExportacao(motivo(mostrado, porque));
    }
    /// Gives the finished temporary file the destination's name (a regular file is replaced in one step).
    void renomear();
    /// Writes the finished temporary file through to a device, a FIFO or standard output.
    void copiar();
};

void ExportacaoPlanilha::Impl::renomear()
{
    // As a new file would be created: read and written by its owner, read by the others.
    QFile::setPermissions(temporario,
                          QFileInfo::exists(destino) ? QFile::permissions(destino)
                                                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                  | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    std::error_code falha;
    std::filesystem::rename(std::filesystem::path(temporario.toStdU16String()),
                            std::filesystem::path(destino.toStdU16String()), falha);
    if (falha)
        throw erro(QString::fromLocal8Bit(falha.message().c_str()));
}

void ExportacaoPlanilha::Impl::copiar()
{
    QFile origem(temporario);
    if (!origem.open(QIODevice::ReadOnly))
        throw erro(origem.errorString());
    QFile saida;
    bool aberta = false;
    if (alvo == Alvo::SaidaPadrao) {
        std::fflush(stdout);   // what the program printed before goes first
        aberta = saida.open(fileno(stdout), QIODevice::WriteOnly | QIODevice::Unbuffered, QFile::DontCloseHandle);
    } else {
        // Never created here: a device that went away is not made a file of that name.
        saida.setFileName(destino);
        aberta = saida.open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered);
    }
    if (!aberta)
        throw erro(saida.errorString());
    QByteArray bloco;
    while (!(bloco = origem.read(64 * 1024)).isEmpty())
        if (saida.write(bloco) != bloco.size())
            throw erro(saida.errorString());
    if (origem.error() != QFileDevice::NoError)
        throw erro(origem.errorString());
}

ExportacaoPlanilha::ExportacaoPlanilha(const QString& caminho, FormatoPlanilha formato, const QString& nomeAba,
                                       const QList<ui::GridColumn>& colunas)
    : d(std::make_unique<Impl>())
{
    if (caminho.trimmed().isEmpty())
        throw ErroExportacao(QStringLiteral("Informe o arquivo a gravar."));
    // A finished file reaches a device, a FIFO or standard output from a temporary one in the temporary
    // folder: an xlsx is a zip, which is written by seeking back, and a failure sends nothing half done.
    QString pastaTemporaria = QDir::tempPath();
    QString nomeTemporario = QStringLiteral("vorta-exportacao");
    if (caminho == saidaPadrao) {
        d->alvo = Alvo::SaidaPadrao;
    } else {
        d->mostrado = QFileInfo(caminho).absoluteFilePath();
        const std::optional<QString> destino = seguirLigacoes(caminho);
        if (!destino)
            throw ErroExportacao(motivo(caminho, QStringLiteral("ligações simbólicas demais.")));
        d->destino = *destino;
        const QFileInfo arquivo(d->destino);
        const QFileInfo pasta(arquivo.absolutePath());
        std::error_code falha;
        switch (std::filesystem::symlink_status(std::filesystem::path(d->destino.toStdU16String()), falha).type()) {
        case std::filesystem::file_type::directory:
            throw ErroExportacao(motivo(caminho, QStringLiteral("é uma pasta.")));
        case std::filesystem::file_type::character:
        case std::filesystem::file_type::fifo:
            d->alvo = Alvo::Dispositivo;
            if (!arquivo.isWritable())
                throw ErroExportacao(motivo(caminho, QStringLiteral("sem permissão de gravação.")));
            break;
        case std::filesystem::file_type::block:
            throw ErroExportacao(
                motivo(caminho, QStringLiteral("é um dispositivo de blocos; escolha um arquivo comum.")));
        case std::filesystem::file_type::socket:
        case std::filesystem::file_type::unknown:
            throw ErroExportacao(motivo(caminho, QStringLiteral("não é um arquivo comum.")));
        default:   // a regular file, or none yet
            if (!pasta.isDir())
                throw ErroExportacao(motivo(
                    caminho,
                    QStringLiteral("a pasta \"%1\" não existe.").arg(QDir::toNativeSeparators(pasta.filePath()))));
            if (arquivo.exists() && !arquivo.isWritable())
                throw ErroExportacao(motivo(caminho, QStringLiteral("o arquivo é somente leitura.")));
            pastaTemporaria = pasta.filePath();
            nomeTemporario = QLatin1Char('.') + arquivo.fileName();
        }
    }

    // The temporary name is created (and so reserved) here; the writer then writes it again by name.
    QTemporaryFile reserva(pastaTemporaria + QLatin1Char('/') + nomeTemporario + QStringLiteral(".XXXXXX"));
    reserva.setAutoRemove(false);
    if (!reserva.open())
        throw d->erro(QFileInfo(pastaTemporaria).isWritable()
                          ? reserva.errorString()
                          : QStringLiteral("sem permissão de gravação na pasta \"%1\".")
                                .arg(QDir::toNativeSeparators(pastaTemporaria)));
    d->temporario = reserva.fileName();
    reserva.close();

    for (const ui::GridColumn& g : colunas)
        if (g.visible)
            d->colunas << Coluna{g, lerPicture(g.displayFormat)};
    QString erro;
    if (formato == FormatoPlanilha::Csv) {
        auto csv = std::make_unique<EscritorCsv>(d->temporario);
        if (!csv->abrir(erro)) {
            d->descartar();
            throw d->erro(erro);
        }
        d->escritor = std::move(csv);
    } else {
        auto xlsx = std::make_unique<EscritorXlsx>(d->temporario, nomeDeAba(nomeAba));
        if (!xlsx->valido()) {
            d->descartar();
            throw d->erro(QStringLiteral("a planilha não pôde ser criada."));
        }
        d->escritor = std::move(xlsx);
    }
    d->escritor->cabecalho(d->colunas);
}

ExportacaoPlanilha::ExportacaoPlanilha(QIODevice& saida, const QList<ui::GridColumn>& colunas)
    : d(std::make_unique<Impl>())
{
    d->paraDispositivo = true;
    for (const ui::GridColumn& g : colunas)
        if (g.visible)
            d->colunas << Coluna{g, lerPicture(g.displayFormat)};
    d->escritor = std::make_unique<EscritorCsv>(saida);
    d->escritor->cabecalho(d->colunas);
}

ExportacaoPlanilha::~ExportacaoPlanilha()
{
    if (!d->concluida)
        d->descartar();
}

void ExportacaoPlanilha::escreverLinha(db::Query& registro, DestaqueLinha destaque)
{
    if (!d->escritor)
        throw ErroExportacao(QStringLiteral("A exportação já foi concluída."));
    // The fields are looked up once per data set (a stream keeps them from row to row).
    if (d->camposDe != &registro || d->campos.size() != d->colunas.size()) {
        d->campos.clear();
        for (const Coluna& c : d->colunas)
            d->campos << registro.findField(c.grade.fieldName);
        d->camposDe = &registro;
    }
    d->escritor->linha(d->colunas, d->campos, destaque);
    ++d->linhas;
}

void ExportacaoPlanilha::concluir()
{
    if (!d->escritor)
        throw ErroExportacao(QStringLiteral("A exportação já foi concluída."));
    QString erro;
    const bool fechou = d->escritor->fechar(erro);
    d->escritor.reset();
    try {
        if (!fechou)
            throw d->erro(erro);
        if (d->paraDispositivo) {
            // Written straight into the caller's device: nothing to rename or copy.
        } else if (d->alvo == Alvo::Arquivo) {
            d->renomear();
            d->temporario.clear();
        } else {
            d->copiar();
            d->descartar();
        }
    } catch (...) {
        d->descartar();
        throw;
    }
    d->concluida = true;
}

int ExportacaoPlanilha::linhas() const
{
    return d->linhas;
}

}   // namespace vorta::epta
