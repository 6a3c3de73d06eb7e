/*
 * Maps each message-box call to a kind and a set of buttons, fills in a missing title and passes
 * the box to the service's showMessage(). Two process-wide slots decide which service instance()
 * gives: an installed object comes first, then a function that supplies the default.
 */
#include "dialogservice.h"

#include "platform/lang/silangdispatcher.h"

#include <stdexcept>

namespace vorta::ui {

namespace {
// Returns a reference so that callers can assign the slot; being a local static, it is ready
// whenever it is first used.
DialogService*& installed()
{
    static DialogService* service = nullptr;
    return service;
}

using DefaultService = DialogService& (*)();

DefaultService& defaultService()
{
    static DefaultService service = nullptr;
    return service;
}
}   // namespace

// Clears the slot only if this service holds it, so instance() is not left with a dangling
// pointer; the one installed before does not come back by itself.
DialogService::~DialogService()
{
    if (installed() == this)
        installed() = nullptr;
}

int DialogService::warning(const QString& text, const QString& title)
{
    return show(Kind::Warning, Buttons::Ok, title, text);
}
int DialogService::error(const QString& text, const QString& title)
{
    return show(Kind::Error, Buttons::Ok, title, text);
}
int DialogService::information(const QString& text, const QString& title)
{
    return show(Kind::Information, Buttons::Ok, title, text);
}
int DialogService::confirm(const QString& text, const QString& title)
{
    return show(Kind::Confirmation, Buttons::YesNo, title, text);
}
int DialogService::confirmCancel(const QString& text, const QString& title)
{
    return show(Kind::Confirmation, Buttons::YesNoCancel, title, text);
}

int DialogService::show(Kind kind, Buttons buttons, const QString& title, const QString& text)
{
    return showMessage(kind, buttons, title.isEmpty() ? standardTitle(kind) : title, text);
}

QString DialogService::standardTitle(Kind kind)
{
    const lang::DialogCaptions captions = lang::DialogCaptions::forLanguage(lang::SiLangDispatcher::currentLanguage());
    switch (kind) {
    case Kind::Warning:
        return captions.warning;
    case Kind::Error:
        return captions.error;
    case Kind::Information:
        return captions.information;
    case Kind::Confirmation:
        return captions.confirmation;
    }
    return {};
}

DialogService& DialogService::instance()
{
    if (DialogService* s = installed())
        return *s;
    // The function is called at each request that finds nothing installed, not when it is
    // registered.
    if (DefaultService service = defaultService())
        return service();
    throw std::logic_error("no dialog service: install one, or link the window platform for the Qt one");
}

void DialogService::setDefault(DialogService& (*service)())
{
    defaultService() = service;
}

// Keep the result and pass it to a later install() to restore the former service.
DialogService* DialogService::install(DialogService* service)
{
    DialogService* before = installed();
    installed() = service;
    return before;
}

}   // namespace vorta::ui
