#pragma once
// The shell's side of the system action and of the update check, as slots
// the desktop shell fills. Until the shell installs its own, an interim shell
// drives the root window (hide, show, close) and has no tray, and a found
// update is only logged.

#include "common/panel/app_update.h"
#include "providers/actions/system_action.h"

#include <QPointer>
#include <QQuickWindow>

#include <memory>

namespace app_detail {

class ShellSlot final : public DesktopShell {
public:
    // The shell's own implementation; null goes back to the interim one.
    void install(std::shared_ptr<DesktopShell> shell) { m_installed = std::move(shell); }
    bool hasInstalled() const { return m_installed != nullptr; }
    void setWindow(QQuickWindow *window) { m_window = window; }
    QQuickWindow *window() const { return m_window; }

    bool hasWindow() const override;
    bool hasTray() const override;
    QCoro::Task<> updateTray(Traffic traffic, TrayState state) override;
    QCoro::Task<> shutdownTray() override;
    QCoro::Task<> back() override;
    QCoro::Task<> hideWindow() override;
    QCoro::Task<> closeWindow() override;
    std::optional<WindowProps> captureNormalGeometry(const WindowProps &current) override;

private:
    std::shared_ptr<DesktopShell> m_installed;
    QPointer<QQuickWindow> m_window;
};

class UpdateUiSlot final : public UpdateUi {
public:
    void install(UpdateUi *ui) { m_installed = ui; }
    bool hasInstalled() const { return m_installed != nullptr; }
    void showMessage(const QString &title, const QString &text) override;
    void showMainWindow() override;
    QCoro::Task<bool> showAppUpdateDiscoverDialog(QString body, bool force, QString version) override;
    QCoro::Task<> handleAppUpdateDownload(QString url, bool force, QString version, QString sha256) override;

    std::function<void()> showWindow;

private:
    UpdateUi *m_installed = nullptr;
};

} // namespace app_detail
