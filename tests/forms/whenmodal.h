#pragma once
// Acting on a window that a handler under test shows modally.

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

/// Runs f once on the window of that class when it is up modally (windows let pending events run while
/// they are being built, so a single zero timer could fire before the window is shown). Also gives up
/// after a while so that a window that never comes does not leave the timer behind; the application
/// owns the timer, so one still waiting when the tests end goes with it.
template <typename W> void whenModal(std::function<void(W*)> f)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, f, tries] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            f(w);
        } else if (++*tries > 200) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}
