#pragma once
// The root view's duties for the life of the window: the post-frame start
// (exit 0 without a navigator, else attach, then the test-URL listener, a
// forced remote-configuration fetch not awaited and the automatic profile
// update), the remote-configuration listener, the 1200 s profile update
// chain, the connectivity handler and the teardown into the orderly exit.

#include "manager/connectivity_manager.h"
#include "models/remote_config.h"
#include "providers/cell.h"

#include <qcoro/qcorotask.h>

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class Timer;

struct RootStateDeps {
    // Whether the navigator of GlobalState's key is mounted.
    std::function<bool()> navigatorMounted;
    // Ends the process at once with this code.
    std::function<void(int)> exitProcess;
    // Bootstrap.attach.
    std::function<QCoro::Task<>()> attach;
    std::function<bool()> isInit;
    std::shared_ptr<cells::Cell<QString>> effectiveTestUrl;
    std::function<void()> onEffectiveTestUrlChanged; // ProxiesAction
    std::function<void()> pruneStaleDelayCache;      // ProxiesAction
    // ConfigService.ensureOssConfigLoaded; started, not awaited.
    std::function<QCoro::Task<>()> ensureOssConfigLoaded;
    std::function<QCoro::Task<>()> autoUpdateProfiles; // ProfilesAction
    // Invalidates remoteConfigProvider and effectivePrimaryColorProvider.
    std::function<void()> invalidateRemoteConfig;
    // The remote configuration ConfigService holds.
    std::function<std::optional<RemoteConfig>()> heldRemoteConfig;
    std::function<void()> applyProfileDebounce; // SetupAction, not forced
    std::function<void()> handleExit;           // SystemAction
    ConnectivityHandlerDeps connectivity;
};

class RootState : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kAutoUpdateMs = 1200 * 1000;

    explicit RootState(RootStateDeps deps, QObject *parent = nullptr);
    ~RootState() override;

    // Runs once after the first frame.
    QCoro::Task<> postFrameStart();
    void onRemoteConfigChanged();
    void onConnectivityChanged(const QList<ConnectivityResult> &results) { m_connectivity.handle(results); }
    // The root goes away: listeners closed, timer cancelled, the orderly exit.
    void teardown();

    bool autoUpdateArmed() const;
    void setAttach(std::function<QCoro::Task<>()> attach) { m_deps.attach = std::move(attach); }
    bool started() const { return m_started; }

private:
    void bindEffectiveTestUrlListener();
    void armAutoUpdate();
    static QCoro::Task<> runAutoUpdate(RootState *self, std::weak_ptr<bool> alive);

    RootStateDeps m_deps;
    ConnectivityHandler m_connectivity;
    std::unique_ptr<Timer> m_autoUpdate;
    cells::Subscription m_testUrlWatch;
    std::optional<QString> m_lastSubscribeUa;
    bool m_started = false;
    bool m_tornDown = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
