// The plug-in library the host loads: its load-time steps, the three entry points and the
// module-wide instances.

#include "epta/windows/tf_integracaoepta.h"

#include "forms/tf_pesquisaglobal.h"
#include "frame/hostboundary.h"
#include "frame/tdatamodule_library.h"
#include "frame/tf_erro.h"
#include "platform/db/regionalsettings.h"
#include "platform/ui/eventguard.h"
#include "services/services.h"

#include <QApplication>
#include <QPointer>

using namespace vorta;

namespace {

/// The module's application object: owner of the module-wide instances (hidden, windowless).
QObject* g_application = nullptr;

}   // namespace

// Module-wide instances, in the order of their creation.
forms::TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
forms::TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
forms::TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
frame::TF_Erro* F_Erro = nullptr;
frame::TDataModule_Library* DataModule_Library = nullptr;
QPointer<epta::TF_IntegracaoEPTA> F_IntegracaoEPTA;

namespace {
/// Every console still alive: non-modal ones outlive their call and must go before the library does.
QList<QPointer<epta::TF_IntegracaoEPTA>>& consoles()
{
    static QList<QPointer<epta::TF_IntegracaoEPTA>> list;
    return list;
}
}   // namespace

namespace {

template <typename T> void destroy(T*& variable)
{
    T* instance = variable;
    variable = nullptr;
    delete instance;
}

struct ModuleLifetime {
    ModuleLifetime()
    {
        // The service registrations come first, then the module-wide instances.
        services::registerServices();
        g_application = new QObject;
        g_application->setObjectName(QStringLiteral("Application"));
        F_PesquisaGlobal5 = new forms::TF_PesquisaGlobal5;
        forms::TF_PesquisaGlobal5::setModuleInstance(F_PesquisaGlobal5);
        F_PesquisaGlobal2 = new forms::TF_PesquisaGlobal2;
        F_PesquisaGlobal = new forms::TF_PesquisaGlobal;
        F_Erro = new frame::TF_Erro;
        DataModule_Library = new frame::TDataModule_Library(g_application);
        db::RegionalSettings::instance().setShortDateFormat(QStringLiteral("dd/mm/yyyy"));
    }
    ~ModuleLifetime()
    {
        delete g_application;
        g_application = nullptr;
        services::unregisterServices();
    }
};

ModuleLifetime g_module;

}   // namespace

extern "C" {

Q_DECL_EXPORT void DBSync(void*, void* hDBIDb, void*)
{
    frame::SincronizaComHost(*DataModule_Library, F_Erro, hDBIDb);
}

Q_DECL_EXPORT void Ex_F_IntegracaoEPTA(void*, unsigned char modal)
{
    F_IntegracaoEPTA = new epta::TF_IntegracaoEPTA;
    consoles().append(F_IntegracaoEPTA);
    frame::MostraIntegracaoEPTA(F_IntegracaoEPTA, modal != 0);
}

Q_DECL_EXPORT void LibExit()
{
    for (const QPointer<epta::TF_IntegracaoEPTA>& console : consoles())
        delete console.data();
    consoles().clear();
    // The escaping exceptions no longer have an error window to go to.
    ui::EventGuard::setExceptionHandler({});
    forms::TF_PesquisaGlobal5::setModuleInstance(nullptr);
    destroy(F_PesquisaGlobal5);
    destroy(F_PesquisaGlobal2);
    destroy(F_PesquisaGlobal);
    destroy(F_Erro);
    destroy(DataModule_Library);
}

/// For tests: whether each module-wide variable is set, in creation order.
Q_DECL_EXPORT int ModuleInstancesSet()
{
    return (F_PesquisaGlobal5 ? 1 : 0) | (F_PesquisaGlobal2 ? 2 : 0) | (F_PesquisaGlobal ? 4 : 0) | (F_Erro ? 8 : 0)
        | (DataModule_Library ? 16 : 0);
}

}   // extern "C"
