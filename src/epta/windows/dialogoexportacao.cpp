/*
 * Leads an export from the save dialog to the closing message. The caller supplies the writing as
 * a function that returns the row count, while the path, the format and the message boxes are
 * handled here.
 */
#include "dialogoexportacao.h"

#include "platform/ui/dialogservice.h"
#include "platform/ui/waitcursor.h"

#include <QDir>
#include <QFileInfo>

namespace vorta::epta {

namespace {

/// The folder of the last export of this session; the user's home before the first.
QString& ultimaPasta()
{
    // One folder for the whole process, shared by every window that exports.
    static QString pasta = QDir::homePath();
    return pasta;
}

}   // namespace

QString filtroExportacao()
{
    return QStringLiteral("Pasta de trabalho do Excel|*.xlsx|CSV separado por ponto e vírgula|*.csv");
}

bool exportarComDialogo(const QString& titulo, const QString& nomeSugerido,
                        const std::function<int(const QString& caminho, FormatoPlanilha formato)>& exportar)
{
    ui::DialogService& dialogos = ui::DialogService::instance();
    const QString caminho = dialogos.saveFile(titulo, filtroExportacao(), ultimaPasta(), nomeSugerido);
    if (caminho.isEmpty())
        return false;
    // The extension of the returned path decides the format, so a name like dados.txt ends in the
    // warning with nothing written.
    const std::optional<FormatoPlanilha> formato = formatoPelaExtensao(caminho);
    if (!formato) {
        dialogos.warning(QStringLiteral("Escolha um arquivo .xlsx (Excel) ou .csv: \"%1\" não é um deles.")
                             .arg(QDir::toNativeSeparators(caminho)));
        return false;
    }
    int linhas = 0;
    try {
        // Scoped to the try block, so it is destroyed before either message box opens. Exceptions
        // other than ErroExportacao pass on to the caller.
        ui::WaitCursor espera;
        linhas = exportar(caminho, *formato);
    } catch (const ErroExportacao& e) {
        dialogos.error(e.mensagem());
        return false;
    }
    // Reached only after a successful export; a failed one keeps the previous folder.
    ultimaPasta() = QFileInfo(caminho).absolutePath();
    dialogos.information(
        QStringLiteral("%1 linha(s) exportada(s) para \"%2\".").arg(linhas).arg(QDir::toNativeSeparators(caminho)));
    return true;
}

}   // namespace vorta::epta
