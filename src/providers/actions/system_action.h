#pragma once
// The desktop as a whole: the tray, its three switches, what closing the
// window means, saving the settings with the window geometry, the shown local
// address and the orderly exit.

#include "foundation/async.h"
#include "models/props.h"
#include "models/runtime.h"
#include "models/view_state.h"
#include "providers/actions/exit_coordinator.h"

#include <functional>
#include <memory>
#include <optional>

class StateContainer;
struct DerivedCells;

// What the system action needs of the window and the tray. The desktop shell
// implements it; without a window or a tray the calls are not made.
class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    virtual bool hasWindow() const = 0;
    virtual bool hasTray() const = 0;
    // Rebuilds the tray from the state; the title from the traffic.
    virtual QCoro::Task<> updateTray(Traffic traffic, TrayState state) = 0;
    // Later tray updates do nothing; the status item goes.
    virtual QCoro::Task<> shutdownTray() = 0;
    // The exit has begun: the status item says the application is closing
    // until shutdownTray; later tray updates do nothing.
    virtual QCoro::Task<> showClosing() { co_return; }
    // Goes back (hides the main window on the desktop).
    virtual QCoro::Task<> back() = 0;
    virtual QCoro::Task<> hideWindow() = 0;
    // Turns the prevent-close guard off, then closes the window.
    virtual QCoro::Task<> closeWindow() = 0;
    // The window settings with the current size, or none when the window is
    // maximised, full screen or minimised or its size is not usable.
    virtual std::optional<WindowProps> captureNormalGeometry(const WindowProps &current) = 0;
};

struct SystemActionDeps {
    StateContainer *container = nullptr;
    DerivedCells *derived = nullptr;
    std::shared_ptr<DesktopShell> shell; // none: no window and no tray
    // Writes the settings record under "config"; false when the store is gone.
    std::function<bool(const Json &config)> saveConfig;
    // Clears the system proxy (with a DNS cache flush when asked); none when
    // there is no system proxy control.
    std::function<QCoro::Task<bool>(bool flushDns)> stopSystemProxy;
    // Restores the saved system DNS; none without a coordinator.
    std::function<Promise<>()> shutdownSystemDns;
    // Stops core events: nothing is delivered afterwards.
    std::function<void()> disposeCoreEvents;
    // Closes the core (process, calls, crash watch).
    std::function<QCoro::Task<>()> closeCore;
    // Ends the process with exit code 0.
    std::function<void()> forceExit;
    // The local address to show ("" when none).
    std::function<QString()> localIpAddress;
};

class SystemAction {
public:
    // Bounds of the exit steps.
    static constexpr qint64 kTrayShutdownMs = 400;
    // Clearing the system proxy runs one host command per proxy kind and
    // service, each of which may take half a second: the exit waits for it
    // this long (the window is already hidden), so the process does not end
    // with a proxy kind still set.
    static constexpr qint64 kStopProxyMs = 5000;
    // Restoring the system DNS (a write that may need the administrator
    // shell, then a read-back) runs beside the proxy clearing, under the same
    // bound.
    static constexpr qint64 kDnsShutdownMs = kStopProxyMs;
    static constexpr qint64 kCloseWindowMs = 300;
    static constexpr qint64 kCloseCoreMs = 700;
    // The last clearing of the system proxy (with the DNS restore asked
    // again beside it), after the watchdog stopped; each waits for a job
    // still running before it on its own queue.
    static constexpr qint64 kFinalStopProxyMs = 5000;
    static constexpr qint64 kLocalIpWaitMs = 300;

    explicit SystemAction(SystemActionDeps deps);
    ~SystemAction();

    QCoro::Task<> updateTray();
    void updateAutoLaunch();
    void updateSystemProxy();
    void updateTun();
    QCoro::Task<> handleClose();
    QCoro::Task<> savePreferences();
    void updateLocalIpDebounced();
    QCoro::Task<> updateLocalIp();

    Promise<> handleExit();
    bool isExiting() const { return m_exitCoordinator && m_exitCoordinator->isRunning(); }

    // The exit steps.
    QCoro::Task<> cleanupExitResources();
    QCoro::Task<> closeWindow();
    QCoro::Task<> closeCore();
    QCoro::Task<> exitApplication();

private:
    // Clears the system proxy and restores the system DNS side by side, both
    // within limitMs.
    QCoro::Task<> restoreNetworkSettings(qint64 limitMs);

    SystemActionDeps m_deps;
    std::unique_ptr<SystemExitCoordinator> m_exitCoordinator;
    int m_localIpRequestId = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
