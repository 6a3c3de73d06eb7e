#pragma once
// The one guard around every event handler, so that no exception crosses the Qt event loop.
// run() calls the handler; the silent abort (Abort) ends it quietly; any other exception goes to
// the application's exception handler (the library installs its error window there) or, with none
// installed, to an error box of the dialog service. Nothing escapes.
//
//     EventGuard::setExceptionHandler([](QObject* sender, std::exception_ptr, const QString& message) { ... });
//     EventGuard::connect(B_Altera, &QAbstractButton::clicked, this, [this] { B_AlteraClick(); });

#include "uicoreexport.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace vorta::ui {

class VORTA_UI_CORE_EXPORT EventGuard {
public:
    /// Handles one exception that escaped a handler: the object whose handler raised, the exception,
    /// and its message.
    using ExceptionHandler = std::function<void(QObject* sender, std::exception_ptr error, const QString& message)>;

    /// Installs the application's exception handler (an empty one uninstalls it).
    static void setExceptionHandler(ExceptionHandler handler);
    static bool hasExceptionHandler();

    /// Runs fn for sender; true when it ended normally.
    static bool run(QObject* sender, const std::function<void()>& fn) noexcept;
    /// Routes one exception as run() does.
    static void handle(QObject* sender, std::exception_ptr error) noexcept;
    /// The text of an exception: what() of a standard exception (UTF-8), else a generic text.
    static QString messageOf(const std::exception_ptr& error);

    /// Connects a signal to a handler that runs inside the guard, with the signal's arguments or
    /// with none; the sender is what the exception handler is told.
    template <typename Sender, typename Signal, typename Handler>
    static QMetaObject::Connection connect(Sender* sender, Signal signal, const QObject* context, Handler handler)
    {
        QObject* source = sender;
        return QObject::connect(sender, signal, context,
                                [source, handler = std::move(handler)](auto&&... args) mutable {
                                    run(source, [&] { call(handler, std::forward<decltype(args)>(args)...); });
                                });
    }

private:
    /// Calls handler with the signal's arguments when it takes them, else with none.
    template <typename Handler, typename... Args> static void call(Handler& handler, Args&&... args)
    {
        if constexpr (std::is_invocable_v<Handler&, Args&&...>)
            std::invoke(handler, std::forward<Args>(args)...);
        else
            std::invoke(handler);
    }
};

}   // namespace vorta::ui
