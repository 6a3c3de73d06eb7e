#pragma once
// The library's one data module: the connection object Database1 on which every query runs, the
// translation dispatcher and the grid pack's localizer.

#include "frameexport.h"
#include "tcxlocalizer.h"

#include "platform/db/database.h"
#include "platform/lang/silangdispatcher.h"

#include <QObject>

#include <memory>

namespace vorta::frame {

class VORTA_FRAME_EXPORT TDataModule_Library : public QObject {
    Q_OBJECT
public:
    /// Creates the components and runs the creation event. executableFolder is where the translation
    /// file is looked for; empty means the folder of the running program.
    explicit TDataModule_Library(QObject* owner = nullptr, const QString& executableFolder = {});
    ~TDataModule_Library() override;

    lang::SiLangDispatcher* siLangDispatcher_Main = nullptr;
    std::unique_ptr<db::Database> Database1;
    TcxLocalizer cxLocalizer;

    void DataModuleCreate(QObject* Sender);
    void Database1AfterConnect(db::Database& Sender);
    /// Makes a company the session's current company.
    /// The session's company (VORTA.PKG_VORTA.SET_EMPRESA); a server refuses one the login may not use.
    static void SetEmpresa(double codigo_empresa);

    /// The parameters Database1 uses for a session of its own; server, user and password come from
    /// the deployment settings.
    static QStringList storedParams();
    /// Name of the translation file beside the program.
    static QString translationFileName() { return QStringLiteral("traducaodevexpress.ini"); }

private:
    QString m_executableFolder;
};

}   // namespace vorta::frame
