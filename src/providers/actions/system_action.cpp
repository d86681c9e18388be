/*
 * Carries out the desktop commands: it refreshes the tray, flips three settings, handles a window
 * close, looks up the local address and runs the exit. The switches just change setting cells, and
 * the tray is redrawn from the derived state. Closing the window either saves and hides or starts
 * the exit, depending on minimizeOnExit. For the exit, a coordinator made on first use is given
 * four steps of this class: cleanup, window, core and application. The network is restored in the
 * first of them and asked for again in the last. Waits go through m_alive, the flag that tells
 * pending work whether this object still exists.
 */
#include "providers/actions/system_action.h"

#include "foundation/logging.h"
#include "foundation/masking.h"
#include "foundation/timing.h"
#include "foundation/utils.h"
#include "providers/derived_cells.h"
#include "providers/state_container.h"

#include <optional>

SystemAction::SystemAction(SystemActionDeps deps) : m_deps(std::move(deps)) {}

// Work that still shares the flag reads false from now on; weak holders see it expire once its
// last owner lets go.
SystemAction::~SystemAction() { *m_alive = false; }

QCoro::Task<> SystemAction::updateTray()
{
    // The local copy keeps the shell alive while the coroutine is suspended.
    std::shared_ptr<DesktopShell> shell = m_deps.shell;
    if (!shell || !shell->hasTray())
        co_return;
    // With no samples yet, the tray gets a default Traffic.
    const Traffic traffic = ListExt::safeLast(m_deps.container->runtime.traffics->value().list(), Traffic{});
    const TrayState state = m_deps.derived->trayState->value();
    QCoro::Task<> updating = shell->updateTray(traffic, state);
    co_await guarded(m_alive, std::move(updating));
}

void SystemAction::updateAutoLaunch()
{
    // The new value is computed from the current one inside update, so two calls bring the setting
    // back to where it was.
    m_deps.container->settings.appSetting->update([](AppSettingProps app) {
        app.autoLaunch = !app.autoLaunch;
        return app;
    });
}

void SystemAction::updateSystemProxy()
{
    m_deps.container->settings.networkSetting->update([](NetworkProps network) {
        network.systemProxy = !network.systemProxy;
        return network;
    });
}

void SystemAction::updateTun()
{
    m_deps.container->settings.patchClashConfig->update([](PatchClashConfig patch) {
        patch.tun.enable = !patch.tun.enable;
        return patch;
    });
}

QCoro::Task<> SystemAction::handleClose()
{
    // With minimizeOnExit off, closing the window means quitting, and none of the hiding below
    // runs.
    if (!m_deps.container->settings.appSetting->value().minimizeOnExit) {
        Promise<> exiting = handleExit();
        co_await guarded(m_alive, exiting);
        co_return;
    }
    // A failed save is logged and goes no further, so the window is still hidden.
    try {
        QCoro::Task<> saving = savePreferences();
        co_await guarded(m_alive, std::move(saving));
    } catch (...) {
        commonPrint().log(QStringLiteral("Preferences save failed: ") + compactError(std::current_exception()),
                          LogLevel::error);
    }
    std::shared_ptr<DesktopShell> shell = m_deps.shell;
    if (!shell)
        co_return;
    QCoro::Task<> back = shell->back();
    co_await guarded(m_alive, std::move(back));
    // Asked after back() has finished, since the window may have gone during that wait.
    if (shell->hasWindow()) {
        QCoro::Task<> hiding = shell->hideWindow();
        co_await guarded(m_alive, std::move(hiding));
    }
}

QCoro::Task<> SystemAction::savePreferences()
{
    std::shared_ptr<DesktopShell> shell = m_deps.shell;
    // The geometry goes into its cell before the config is read below, so the saved record
    // includes it. When the capture gives nothing or throws, the earlier geometry stays and the
    // save still happens.
    if (shell && shell->hasWindow()) {
        try {
            const std::optional<WindowProps> geometry =
                shell->captureNormalGeometry(m_deps.container->settings.windowSetting->value());
            if (geometry)
                m_deps.container->settings.windowSetting->set(*geometry);
        } catch (...) {
            commonPrint().log(QStringLiteral("Window geometry capture failed: ") + compactError(std::current_exception()),
                              LogLevel::warning);
        }
    }
    if (m_deps.saveConfig)
        m_deps.saveConfig(m_deps.container->config->value().toJson());
    // There is no co_await in this body; this statement is what makes it a coroutine, so an
    // exception from saveConfig reaches the caller through the task.
    co_return;
}

void SystemAction::updateLocalIpDebounced()
{
    std::weak_ptr<bool> alive = m_alive;
    // The lambda is not itself a coroutine. It returns a task that does not depend on the
    // captures, so the task can go on after the lambda has been destroyed.
    debouncer().call(TaskKey(FunctionTag::updateLocalIp), [this, alive]() -> QCoro::Task<> {
        if (alive.expired())
            return []() -> QCoro::Task<> { co_return; }();
        return updateLocalIp();
    });
}

QCoro::Task<> SystemAction::updateLocalIp()
{
    // Each call takes a new number, and after the wait just the newest call may write. With calls
    // at 0 and 100 ms, the first wakes at 300 ms, finds number 2 and stops; the second writes at
    // 400 ms.
    const int requestId = ++m_localIpRequestId;
    std::weak_ptr<bool> alive = m_alive;
    // Cleared before the wait, so the old address is not shown while the new one is being found.
    m_deps.container->runtime.localIp->set(std::nullopt);
    QCoro::Task<> waiting = sleepFor(kLocalIpWaitMs);
    co_await guarded(m_alive, std::move(waiting));
    // The expiry test has to come first, because the comparison after it reads a member.
    if (alive.expired() || requestId != m_localIpRequestId)
        co_return;
    const QString address = m_deps.localIpAddress ? m_deps.localIpAddress() : getLocalIpAddress();
    m_deps.container->runtime.localIp->set(address);
}

Promise<> SystemAction::handleExit()
{
    // Built once and kept, so a repeated call reaches the same coordinator and isExiting can ask
    // it. Its callbacks capture this, which fits because this object owns it.
    if (!m_exitCoordinator)
        m_exitCoordinator = std::make_unique<SystemExitCoordinator>(
            SystemExitCoordinator::kTimeoutMs, [this]() { return closeWindow(); }, [this]() { return closeCore(); },
            [this]() { return exitApplication(); });
    return m_exitCoordinator->exit([this]() { return cleanupExitResources(); });
}

QCoro::Task<> SystemAction::cleanupExitResources()
{
    std::shared_ptr<DesktopShell> shell = m_deps.shell;
    // Hiding is started without waiting for it, so a slow window does not delay the network
    // restore.
    if (shell && shell->hasWindow())
        fireAndForget(shell->hideWindow(), QStringLiteral("hide window"));
    // The window goes at once; the status item stays, saying the application
    // is closing, until the system proxy and DNS are restored.
    if (shell && shell->hasTray())
        fireAndForget(SystemExitCoordinator::boundedStep([shell]() { return shell->showClosing(); }, kTrayShutdownMs),
                      QStringLiteral("tray closing"));
    // Core events end before the restore begins, so none arrive while the exit is under way.
    if (m_deps.disposeCoreEvents)
        m_deps.disposeCoreEvents();
    // The proxy and the DNS are independent: neither waits for the other,
    // and the process does not end with either half done.
    QCoro::Task<> restoring = restoreNetworkSettings(kStopProxyMs);
    co_await guarded(m_alive, std::move(restoring));
}

QCoro::Task<> SystemAction::restoreNetworkSettings(qint64 limitMs)
{
    // Both halves are started before either is awaited, so the limit applies to them together:
    // with 5000 ms each, two hanging halves take about 5 seconds, not 10. A half whose function is
    // not set stays empty and is skipped.
    std::optional<Promise<>> proxy;
    std::optional<Promise<>> dns;
    if (auto stop = m_deps.stopSystemProxy)
        proxy = promiseOf(SystemExitCoordinator::boundedStep(
            [stop]() -> QCoro::Task<> {
                // The bool answer is dropped; what matters here is that the step ends. The
                // argument true asks for the DNS cache flush as well.
                QCoro::Task<bool> running = stop(true);
                co_await std::move(running);
            },
            limitMs));
    if (auto restore = m_deps.shutdownSystemDns)
        dns = promiseOf(SystemExitCoordinator::boundedStep(
            [restore]() -> QCoro::Task<> {
                Promise<> done = restore();
                co_await done;
            },
            limitMs));
    // Each half ends by its own bound; its outcome is only waited for.
    const auto settled = [](Promise<> half) -> QCoro::Task<> { co_await half.settled(); };
    if (proxy)
        co_await guarded(m_alive, settled(*proxy));
    if (dns)
        co_await guarded(m_alive, settled(*dns));
}

QCoro::Task<> SystemAction::closeWindow()
{
    std::shared_ptr<DesktopShell> shell = m_deps.shell;
    if (!shell || !shell->hasWindow())
        co_return;
    QCoro::Task<> closing = SystemExitCoordinator::boundedStep([shell]() { return shell->closeWindow(); }, kCloseWindowMs);
    co_await guarded(m_alive, std::move(closing));
}

QCoro::Task<> SystemAction::closeCore()
{
    // Without a closeCore function there is nothing to wait for, and the log line below is still
    // written.
    if (auto close = m_deps.closeCore) {
        QCoro::Task<> closing = SystemExitCoordinator::boundedStep(close, kCloseCoreMs);
        co_await guarded(m_alive, std::move(closing));
    }
    commonPrint().log(QStringLiteral("exit"));
}

QCoro::Task<> SystemAction::exitApplication()
{
    // The watchdog has stopped by now: this last clearing has its own bound,
    // so the process always ends. When the watchdog cut the first one short,
    // each half waits here for what is still running on its queue; a clearing
    // or restore that failed is tried once more, one that succeeded is not.
    QCoro::Task<> restoring = restoreNetworkSettings(kFinalStopProxyMs);
    co_await guarded(m_alive, std::move(restoring));
    // The status item said "closing" until here: the network is restored.
    std::shared_ptr<DesktopShell> shell = m_deps.shell;
    // Not awaited, so a tray that hangs cannot hold back forceExit.
    if (shell && shell->hasTray())
        fireAndForget(SystemExitCoordinator::boundedStep([shell]() { return shell->shutdownTray(); }, kTrayShutdownMs),
                      QStringLiteral("tray shutdown"));
    if (m_deps.forceExit)
        m_deps.forceExit();
}
