/*
 * Builds the main window around one action, opening the integration screen, which the menu entry
 * and the large button both start through the callback given to the constructor. The status bar
 * shows the session's values as they were at construction and does not follow later changes.
 * Closing the window also closes the other visible top-level windows.
 */
#include "hostwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vorta::host {

HostWindow::HostWindow(const QString& shownDatabase, const QString& user, int company, int language,
                       std::function<void()> openIntegration)
    : m_open(std::move(openIntegration))
{
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("VORTA - Sistemas Corporativos"));
    auto* menu = menuBar()->addMenu(QStringLiteral("&Frota"));
    QAction* open = menu->addAction(QStringLiteral("Integração EPTA-ZNT"));
    open->setObjectName(QStringLiteral("actIntegracaoEPTA"));
    // The callback must not be empty: it is called without a test.
    connect(open, &QAction::triggered, this, [this] { m_open(); });
    QAction* quit = menuBar()->addMenu(QStringLiteral("&Sistema"))->addAction(QStringLiteral("Sai&r"));
    // Goes through close(), so closeEvent runs here too.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* title = new QLabel(QStringLiteral("<h2>VORTA ERP</h2><p>Frota &rsaquo; Integrações</p>"), central);
    layout->addWidget(title);
    auto* button = new QPushButton(QStringLiteral("Integração EPTA-ZNT"), central);
    button->setObjectName(QStringLiteral("btnIntegracaoEPTA"));
    button->setMinimumHeight(48);
    connect(button, &QPushButton::clicked, this, [this] { m_open(); });
    layout->addWidget(button);
    layout->addStretch();
    setCentralWidget(central);
    static const char* languages[] = {"Português", "Español", "English"};
    statusBar()->showMessage(
        QStringLiteral("Banco: %1   Usuário: %2   Empresa: %3   Idioma: %4")
            .arg(shownDatabase, user)
            .arg(company)
            .arg(QString::fromUtf8(languages[(language >= 1 && language <= 3) ? language - 1 : 0])));
    resize(720, 420);
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // Consoles still open are closed before the library is told to exit.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            w->close();
    // Accepted even if one of those windows refused to close.
    event->accept();
}

}   // namespace vorta::host
