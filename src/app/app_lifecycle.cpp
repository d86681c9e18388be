// The running application's system pieces (system proxy, system DNS, the
// orderly exit), the attach phase after the root view exists, and the
// SIGTERM/SIGINT hooks.

#include "app/app_context.h"
#include "app/session_restore.h"

#include "app/app_shell.h"
#include "common/panel/app_update.h"
#include "common/global_state.h"
#include "common/launch_at_login.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/system/host_system.h"
#include "core/system/network_cleanup.h"
#include "core/system/proxy_manager.h"
#include "core/system/system_dns.h"
#include "foundation/app_path.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "foundation/memory_release.h"
#include "foundation/network_events.h"
#include "foundation/timing.h"
#include "providers/actions/actions.h"
#include "providers/actions/profiles_action.h"
#include "providers/actions/system_action.h"
#include "providers/actions/ui_actions.h"
#include "providers/config_cells.h"
#include "providers/core_event_container.h"
#include "providers/derived_cells.h"
#include "providers/logs.h"
#include "providers/panel_state.h"
#include "wifi_ssid/permissions.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_lifecycleSignalFds[2] = {-1, -1};

// How long the start waits for the shown window's first frame before it goes on.
constexpr int kFirstFrameWaitMs = 700;

void lifecycleOnPosixSignal(int signum)
{
    const char code = static_cast<char>(signum);
    // Only async-signal-safe calls here; the event loop reads the byte.
    [[maybe_unused]] const ssize_t written = ::write(g_lifecycleSignalFds[0], &code, 1);
}

// Logs a failed start-up step that the attach phase goes on after.
void lifecycleLogFailure(const QString &what)
{
    commonPrint().log(what + QStringLiteral(": ") + compactError(std::current_exception()), LogLevel::warning);
}

} // namespace

// ---------------------------------------------------------------- system pieces

void AppContext::installSystemPieces()
{
    if (m_systemAction)
        return;
    m_dns = &systemDnsCoordinator();
    auto cleanup = std::make_shared<NetworkCleanup>(appPath().homeDirPath());
    m_proxyManager = std::make_unique<ProxyManager>(cleanup, m_dns);

    // The system proxy and its guard follow the derived state, the system
    // DNS its wanted value; a change of connectivity resynchronises it.
    DerivedCells &derived = *m_derived;
    ProxyManager *proxies = m_proxyManager.get();
    SystemDnsCoordinator *dns = m_dns;
    m_watches.push_back(derived.proxyState->listen([proxies](const ProxyState &state) { proxies->setProxyState(state); }));
    m_watches.push_back(derived.proxyGuardParams->listen(
        [proxies](const std::optional<ProxyGuardParams> &params) { proxies->setGuardParams(params); }));
    m_watches.push_back(derived.shouldPatchSystemDns->listen([dns](bool wanted) { dns->sync(wanted); }));
    proxies->setProxyState(derived.proxyState->value());
    proxies->setGuardParams(derived.proxyGuardParams->value());
    // Until the attach has settled whether this start connects, the DNS is
    // not restored (a start after a crash that connects again keeps it).
    dns->deferRestoresUntilSettled();
    dns->sync(derived.shouldPatchSystemDns->value());

    SystemActionDeps deps;
    deps.container = m_container.get();
    deps.derived = m_derived.get();
    deps.shell = m_shell;
    Preferences *prefs = m_preferences.get();
    deps.saveConfig = [prefs](const Json &config) { return prefs->saveConfig(config); };
    // The exit clears the system proxy on the manager's chain, after every
    // update already queued, and no start is queued after it.
    QPointer<ProxyManager> manager(proxies);
    deps.stopSystemProxy = [manager, cleanup](bool flushDns) {
        return manager ? manager->stopForExit(flushDns) : cleanup->stopSystemProxy(flushDns);
    };
    deps.shutdownSystemDns = [dns]() { return dns->shutdown(); };
    deps.disposeCoreEvents = [this]() {
        if (m_coreEvents)
            m_coreEvents->dispose();
        coreEventManager().dispose();
    };
    deps.closeCore = []() -> QCoro::Task<> {
        QCoro::Task<CoreLifecycleResult> closing = coreController().close();
        co_await std::move(closing);
    };
    deps.forceExit = [this]() { finalExit(); };
    m_systemAction = std::make_unique<SystemAction>(std::move(deps));

    // The host's "back" hides the window through the shell.
    std::shared_ptr<app_detail::ShellSlot> shell = m_shell;
    hostSystem().setBackHandler([shell]() { fireAndForget(shell->back(), QStringLiteral("back")); });
}

void AppContext::startNetworkWatch()
{
    if (m_networkWatchStarted)
        return;
    m_networkWatchStarted = true;
    if (SystemDnsCoordinator *dns = m_dns; dns && networkEvents().start())
        connect(&networkEvents(), &NetworkEvents::reachabilityChanged, this, [dns]() { dns->resync(); });
    // A copy: a start may add another.
    const std::vector<std::function<void()>> starts = m_networkWatches;
    for (const std::function<void()> &start : starts)
        start();
}

void AppContext::addNetworkWatch(std::function<void()> start)
{
    if (!start)
        return;
    m_networkWatches.push_back(start);
    if (m_networkWatchStarted)
        start();
}

void AppContext::setDesktopShell(std::shared_ptr<DesktopShell> shell) { m_shell->install(std::move(shell)); }

void AppContext::setGlobalUi(GlobalUi *ui)
{
    m_ui = ui;
    GlobalState::instance().setUi(ui);
}

void AppContext::setUpdateUi(UpdateUi *ui) { m_updateUi->install(ui); }

void AppContext::setRootWindow(QQuickWindow *window)
{
    m_shell->setWindow(window);
    if (!window)
        return;
    // The frame hook of the actions: work for after the next frame.
    QPointer<QQuickWindow> guarded(window);
    ThemeAction::setAfterNextFrame([guarded](std::function<void()> fn) {
        if (guarded && guarded->isVisible()) {
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = QObject::connect(guarded, &QQuickWindow::frameSwapped, guarded, [once, fn]() {
                QObject::disconnect(*once);
                fn();
            });
            guarded->update();
        } else {
            QTimer::singleShot(0, qApp, fn);
        }
    });
}

// ---------------------------------------------------------------- exit

Promise<> AppContext::handleExit()
{
    if (!m_systemAction) {
        // Start-up failed before the exit could be built: end at once.
        Promise<> done;
        done.complete();
        finalExit();
        return done;
    }
    if (!m_systemAction->isExiting()) {
        commonPrint().log(QStringLiteral("exit started"), LogLevel::info);
        emit exitStarted();
    }
    return m_systemAction->handleExit();
}

bool AppContext::isExiting() const { return m_systemAction && m_systemAction->isExiting(); }

void AppContext::finalExit()
{
    // A settings change still in its quiet period is written now.
    if (m_persistence && debouncer().isPending(TaskKey(FunctionTag::savePreferences)))
        m_persistence->saveNow();
    std::fflush(nullptr);
    if (m_processExit) {
        m_processExit();
        return;
    }
    hostSystem().forceExit();
}

// ---------------------------------------------------------------- signals

void AppContext::registerShutdownSignalHandlers()
{
    if (m_signalNotifier)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_lifecycleSignalFds) != 0) {
        commonPrint().log(QStringLiteral("signal hooks unavailable"), LogLevel::warning);
        return;
    }
    m_signalNotifier = std::make_unique<QSocketNotifier>(g_lifecycleSignalFds[1], QSocketNotifier::Read);
    connect(m_signalNotifier.get(), &QSocketNotifier::activated, this, [this]() { onSignal(); });
    struct sigaction action {};
    action.sa_handler = lifecycleOnPosixSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void AppContext::onSignal()
{
    char code = 0;
    if (::read(g_lifecycleSignalFds[1], &code, 1) != 1)
        return;
    const QString name = code == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT");
    commonPrint().log(QStringLiteral("received %1, cleaning up...").arg(name), LogLevel::info);
    fireAndForget(shutdownCleanup(), QStringLiteral("shutdown cleanup"));
}

QCoro::Task<> AppContext::shutdownCleanup()
{
    try {
        if (m_proxyManager) {
            // Behind the updates already queued, bounded like the exit's own
            // step: a hung command does not keep the process from ending.
            QPointer<ProxyManager> manager(m_proxyManager.get());
            QCoro::Task<> stop = SystemExitCoordinator::boundedStep(
                [manager]() -> QCoro::Task<> {
                    if (!manager)
                        co_return;
                    QCoro::Task<bool> stopping = manager->stopForExit(true);
                    co_await std::move(stopping);
                },
                SystemAction::kStopProxyMs);
            co_await std::move(stop);
        } else {
            NetworkCleanup cleanup(appPath().homeDirPath());
            QCoro::Task<bool> stop = cleanup.stopSystemProxy(true);
            co_await std::move(stop);
        }
    } catch (...) {
        lifecycleLogFailure(QStringLiteral("shutdown: clearing the system proxy failed"));
    }
    if (SystemDnsCoordinator *dns = m_dns) {
        try {
            // Bounded like the exit's own restore: a hung command does not
            // keep the process from ending (the exit asks once more).
            QCoro::Task<> restore = SystemExitCoordinator::boundedStep(
                [dns]() -> QCoro::Task<> {
                    Promise<> done = dns->shutdown();
                    co_await done.settled();
                },
                SystemAction::kDnsShutdownMs);
            co_await std::move(restore);
        } catch (...) {
            lifecycleLogFailure(QStringLiteral("shutdown: restoring the system DNS failed"));
        }
    }
    if (isExiting()) {
        commonPrint().log(QStringLiteral("shutdown: exit already running"), LogLevel::info);
        co_return;
    }
    try {
        Promise<> exiting = handleExit();
        co_await exiting.settled();
    } catch (...) {
        lifecycleLogFailure(QStringLiteral("shutdown: exit failed"));
        finalExit();
    }
}

// ---------------------------------------------------------------- attach

namespace {
// Ends the start's hold on DNS restores however the attach ends.
struct SettleDnsAtEnd {
    SystemDnsCoordinator *dns = nullptr;
    ~SettleDnsAtEnd()
    {
        if (dns)
            dns->settle();
    }
};
} // namespace

QCoro::Task<> AppContext::attach()
{
    const SettleDnsAtEnd settleDns{m_dns};
    if (GlobalState::instance().isAttached()) {
        QCoro::Task<> ensuring = ensureCoreInitialized();
        co_await guarded(m_life.watch(), std::move(ensuring));
        co_return;
    }
    QCoro::Task<> running = runAttach();
    co_await guarded(m_life.watch(), std::move(running));
    GlobalState::instance().setAttached();
    m_attached.complete();
    // From now on the application's own lines also reach the in-app log list.
    std::weak_ptr<StateContainer> weakState = m_container;
    commonPrint().setStampedSink([weakState](LogLevel level, const QString &line, const QString &dateTime) {
        auto s = weakState.lock();
        if (!s || s->isDisposed())
            return;
        Log log;
        log.logLevel = level;
        log.payload = line;
        log.dateTime = dateTime;
        s->runtime.logs->addLog(log);
    });
}

QCoro::Task<> AppContext::whenAttached()
{
    Promise<> attached = m_attached;
    co_await attached.settled();
}

QCoro::Task<> AppContext::runAttach()
{
    // The stored session with its cached panel data first, then their
    // refresh and the session's warm-up in the background.
    QCoro::Task<bool> restoring = restoreStoredSession(*m_panel);
    const bool hasSession = co_await guarded(m_life.watch(), std::move(restoring));
    commonPrint().log(hasSession ? QStringLiteral("stored session restored") : QStringLiteral("no stored session"), LogLevel::info);
    fireAndForget(warmUpStoredSession(*m_panel, hasSession), QStringLiteral("session warm-up"));
    m_panel->refreshPanelDataInBackground();
    m_profilesAction->cleanupDuplicateSubscriptionProfiles();

    // The tray is the shell's (none until it installs one).
    QCoro::Task<> tray = m_systemAction->updateTray();
    co_await guarded(m_life.watch(), std::move(tray));

    const AppSettingProps app = m_container->settings.appSetting->value();
    const bool silent = app.silentLaunch;
    AutoLaunch::instance().updateStatus(app.autoLaunch);
    if (QQuickWindow *window = m_shell->window()) {
        if (silent) {
            // Through the window facade, so the hidden window also enters
            // the background mode: slower refresh and paused rendering.
            fireAndForget(m_shell->hideWindow(), QStringLiteral("silent launch hide"));
            commonPrint().log(QStringLiteral("silent launch: window stays hidden"), LogLevel::info);
        } else {
            window->show();
            // The first frame (the stored theme's background and the home
            // page) goes out before the core connection and the rest of the
            // start: a window shown but not yet drawn is black meanwhile.
            Promise<> framed;
            ThemeAction::afterNextFrameRun([framed]() { framed.complete(); });
            QTimer::singleShot(kFirstFrameWaitMs, qApp, [framed]() { framed.complete(); });
            co_await guarded(m_life.watch(), framed);
        }
    }
    // The network events load once the first frame is out (at once when the
    // window stays hidden): nothing on that frame needs them.
    QPointer<AppContext> self(this);
    ThemeAction::afterNextFrameRun([self]() {
        if (self)
            self->startNetworkWatch();
    });

    if (!preferencesReadable()) {
        commonPrint().log(QStringLiteral("preference store unreadable; asking to clear it"), LogLevel::warning);
        bool confirmed = false;
        if (m_askClearStore) {
            try {
                QCoro::Task<bool> asking = m_askClearStore();
                confirmed = co_await guarded(m_life.watch(), std::move(asking));
            } catch (...) {
                lifecycleLogFailure(QStringLiteral("corrupt-store question failed"));
            }
        }
        if (confirmed && QFile::remove(appPath().sharedPreferencesPath()))
            commonPrint().log(QStringLiteral("deleted the unreadable preference store"), LogLevel::info);
        Promise<> exiting = handleExit();
        co_await exiting.settled();
        co_return;
    }

    UpdateFlow *flow = m_updateFlow.get();
    ThemeAction::afterNextFrameRun([flow]() {
        fireAndForget(flow->scheduleAutoCheckUpdateAfterUiReady(), QStringLiteral("update check"));
    });

    QCoro::Task<> connecting = m_actions->core.connectCore();
    co_await guarded(m_life.watch(), std::move(connecting));

    if (silent) {
        m_container->runtime.init->set(true);
        Actions *actions = m_actions.get();
        fireAndForget(
            [](Actions *a) -> QCoro::Task<> {
                try {
                    QCoro::Task<> initialising = a->setup.initStatus();
                    co_await std::move(initialising);
                } catch (...) {
                    commonPrint().log(QStringLiteral("silent initStatus failed: ") + compactError(std::current_exception()) +
                                          QStringLiteral("\n"),
                                      LogLevel::warning);
                }
            }(actions),
            QStringLiteral("silent initStatus"));
    } else {
        QCoro::Task<> initialising = m_actions->setup.initStatus();
        co_await guarded(m_life.watch(), std::move(initialising));
        m_container->runtime.init->set(true);
    }

    std::weak_ptr<StateContainer> weakState = m_container;
    PermissionCells permissionCells;
    permissionCells.locationPermission = [weakState]() -> std::optional<WifiSsidPermission> {
        auto s = weakState.lock();
        return s ? std::optional<WifiSsidPermission>(s->runtime.locationPermissions->value()) : std::nullopt;
    };
    permissionCells.setLocationPermission = [weakState](WifiSsidPermission p) {
        if (auto s = weakState.lock())
            s->runtime.locationPermissions->set(p);
    };
    permissionCells.hasExcludedSsids = [weakState]() {
        auto s = weakState.lock();
        return s && !s->settings.excludeSSIDs->value()->isEmpty();
    };
    permissionCells.setCurrentSsid = [weakState](std::optional<QString> ssid) {
        if (auto s = weakState.lock())
            s->runtime.currentSSID->set(std::move(ssid));
    };
    permissionCells.setBatteryOptimizationDisable = [weakState](bool off) {
        if (auto s = weakState.lock())
            s->runtime.batteryOptimizationDisable->set(off);
    };
    permissionCells.stopBatteryOptimizationLoading = [weakState]() {
        if (auto s = weakState.lock())
            s->runtime.loading(LoadingTag::batteryOptimization)->stop();
    };
    Permissions::instance().check(std::move(permissionCells));

    fireAndForget(m_profilesAction->autoUpdateProfiles(), QStringLiteral("auto update profiles"));
    commonPrint().log(QStringLiteral("attached"), LogLevel::info);
    // The start's own work (settings, database, profile, first page) is
    // done: what it freed goes back to the system.
    releaseFreedMemorySoon();
}

QCoro::Task<> AppContext::ensureCoreInitialized()
{
    if (m_container->runtime.init->value())
        co_return;
    try {
        QCoro::Task<> ensuring = m_actions->core.ensureConnectedAndInitialized();
        co_await guarded(m_life.watch(), std::move(ensuring));
        QCoro::Task<> initialising = m_actions->setup.initStatus();
        co_await guarded(m_life.watch(), std::move(initialising));
        m_container->runtime.init->set(true);
    } catch (...) {
        commonPrint().log(QStringLiteral("ensureCoreInitialized failed: ") + compactError(std::current_exception()) +
                              QStringLiteral("\n"),
                          LogLevel::warning);
    }
}
