#pragma once
// The host ERP's main window (stand-in): offers the screen "Integração EPTA-ZNT".

#include <QMainWindow>

#include <functional>

namespace vorta::host {

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    /// shownDatabase: the connection target as it may be shown (ConnectionTarget::shown, no password).
    HostWindow(const QString& shownDatabase, const QString& user, int company, int language,
               std::function<void()> openIntegration);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> m_open;
};

}   // namespace vorta::host
