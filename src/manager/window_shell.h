#pragma once
// The desktop shell as the system action sees it (`DesktopShell`): the main
// window's facade and the status-bar item, either of which may be absent.

#include "manager/tray_manager.h"
#include "providers/actions/system_action.h"
#include "tray/window_control.h"

#include <QPointer>

class WindowTrayShell final : public DesktopShell {
public:
    WindowTrayShell(AppWindow *window, AppTray *tray) : m_window(window), m_tray(tray) {}

    bool hasWindow() const override { return m_window != nullptr; }
    bool hasTray() const override { return m_tray != nullptr; }
    QCoro::Task<> updateTray(Traffic traffic, TrayState state) override;
    QCoro::Task<> shutdownTray() override;
    QCoro::Task<> showClosing() override;
    QCoro::Task<> back() override;
    QCoro::Task<> hideWindow() override;
    QCoro::Task<> closeWindow() override;
    std::optional<WindowProps> captureNormalGeometry(const WindowProps &current) override;

private:
    QPointer<AppWindow> m_window;
    QPointer<AppTray> m_tray;
};
