#include "hostboundary.h"

#include "routines.h"
#include "tdatamodule_library.h"
#include "tf_erro.h"

#include "platform/db/oradate.h"
#include "platform/db/query.h"
#include "platform/lang/qttranslation.h"
#include "platform/ui/dialogservice.h"
#include "platform/ui/eventguard.h"

#include <QDialog>
#include <QPointer>

#include <memory>

namespace vorta::frame {

std::function<QDateTime()>& relogioLocal()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

void LeParametrosSessao(QString& texto)
{
    db::Query q(QStringLiteral("data_base"));
    q.setSqlText(QStringLiteral("select * from vorta.vorta_session where name like '*BDE*%' order by n_value"));
    q.open();
    QStringList lines;
    for (q.first(); !q.eof(); q.next()) {
        QString name = q.fieldByName(QStringLiteral("name")).asString();
        name = SubstituiTexto(name, QStringLiteral("*BDE*"), QString());
        lines << name + QLatin1Char('=') + q.fieldByName(QStringLiteral("c_value")).asString();
    }
    texto = lines.join(QLatin1Char('\n'));
    q.close();
    q.setSqlText(QStringLiteral("delete vorta.vorta_session where name like '*BDE*%'"));
    q.execSql();
}

int IdiomaDosParametros(const QStringList& params)
{
    for (const QString& line : params) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(QLatin1String("LANGUAGE"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int n = line.mid(eq + 1).trimmed().toInt(&ok);
            return ok ? n : 1;
        }
    }
    return 1;
}

void SincronizaComHost(TDataModule_Library& dm, TF_Erro* erro, void* hDBIDb)
{
    // 1-2: the library's windows route every escaping exception to the error window.
    QPointer<TF_Erro> window(erro);
    ui::EventGuard::setExceptionHandler([window](QObject* sender, std::exception_ptr, const QString& message) {
        if (window)
            window->Translate(sender, message);
    });
    // 3-4: release a previous handle, bind the new one.
    dm.Database1->close();
    dm.Database1->bindHandle(hDBIDb);
    // 5: read (and delete) the host's parameter rows through the bound session.
    QString text;
    LeParametrosSessao(text);
    // 6-8: parameters can only change while unbound; binding a handle is no own login.
    dm.Database1->unbindHandle();
    dm.Database1->setParamsText(text);
    dm.Database1->bindHandle(hDBIDb);
    // 9: the host's language, which Qt's stock dialogs and buttons follow too.
    dm.siLangDispatcher_Main->setActiveLanguage(IdiomaDosParametros(dm.Database1->params()));
    lang::QtTranslation::apply(dm.siLangDispatcher_Main->activeLanguage());
}

void MostraIntegracaoEPTA(QDialog* form, bool modal)
{
    const double server = db::toDays(DataHoraServidor());
    const double local = db::toDays(relogioLocal()());
    if (!modal) {
        form->show();
        return;
    }
    // Destroyed afterwards, shown or not, also when showing it failed.
    std::unique_ptr<QDialog> owned(form);
    // Compared in whole seconds so that exactly 3 hours still opens the console.
    const qint64 diff = qAbs(qRound64((server - local) * 86400.0));
    if (diff > 3 * 3600)
        ui::DialogService::instance().warning(
            QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    else
        owned->exec();
}

}   // namespace vorta::frame
