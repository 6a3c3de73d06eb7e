/*
 * Runs handlers so that whatever they throw ends here and run() reports false. handle() sorts the
 * exception: an abort is dropped, anything else goes to the installed handler or an error box, and
 * a failure there is shown in its turn, or logged as a last resort.
 */
#include "eventguard.h"

#include "abort.h"
#include "dialogservice.h"

#include <QtDebug>

namespace vorta::ui {

namespace {
EventGuard::ExceptionHandler& installedHandler()
{
    static EventGuard::ExceptionHandler handler;
    return handler;
}
}   // namespace

void EventGuard::setExceptionHandler(ExceptionHandler handler)
{
    installedHandler() = std::move(handler);
}

bool EventGuard::hasExceptionHandler()
{
    return bool(installedHandler());
}

bool EventGuard::run(QObject* sender, const std::function<void()>& fn) noexcept
{
    try {
        fn();
        return true;
    } catch (...) {
        handle(sender, std::current_exception());
        return false;
    }
}

void EventGuard::handle(QObject* sender, std::exception_ptr error) noexcept
{
    try {
        // Rethrown only to learn its type; error must hold an exception, since rethrowing an empty
        // pointer is undefined.
        std::rethrow_exception(error);
    } catch (const Abort&) {
        return;
    } catch (...) {
    }
    const QString message = messageOf(error);
    std::exception_ptr failure;
    try {
        // A copy: the handler may install another one while it runs.
        if (const ExceptionHandler handler = installedHandler()) {
            handler(sender, error, message);
            return;
        }
        DialogService::instance().error(message);
        return;
    } catch (...) {
        // The handler itself failed (its own query, say): tell the user that one instead.
        failure = std::current_exception();
    }
    const QString second = messageOf(failure);
    // This function is noexcept, so an exception leaving it would end the program; when even the
    // box fails, the text goes to the log.
    try {
        DialogService::instance().error(second);
    } catch (...) {
        qCritical("Unhandled error: %s", qPrintable(second));
    }
}

QString EventGuard::messageOf(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

}   // namespace vorta::ui
