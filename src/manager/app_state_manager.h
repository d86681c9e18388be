#pragma once
// AppStateManager: turns changes of a few derived cells into commands (save
// the settings, refresh the groups, stop or start the core's listeners when
// the Wi-Fi suspension changes, a public IP check, the system DNS), reacts to
// the application's lifecycle and the platform brightness, and wakes frame
// rendering when the pointer moves over the focused window.

#include "models/config.h"
#include "models/view_state.h"
#include "providers/cell.h"

#include <qcoro/qcorotask.h>

#include <QObject>

#include <functional>
#include <optional>

class Render;

struct AppStateManagerDeps {
    // checkIpProvider: initialised, IP-check counter, network detection shown.
    std::shared_ptr<cells::Cell<VM3<bool, int, bool>>> checkIp;
    std::shared_ptr<cells::Cell<Config>> config;
    std::shared_ptr<cells::Cell<VM3<bool, int, ProxiesSortType>>> needUpdateGroups;
    std::shared_ptr<cells::Cell<bool>> suspend;
    std::shared_ptr<cells::Cell<bool>> isStart;
    // Empty when there is no system DNS coordinator (this platform).
    std::shared_ptr<cells::Cell<bool>> shouldPatchSystemDns;
    std::shared_ptr<cells::Cell<bool>> desktopWindowFocused;

    std::function<void()> startNetworkCheck;        // NetworkDetection.startCheck
    std::function<void()> savePreferencesDebounce;  // StoreAction
    std::function<void()> updateGroupsDebounce;     // ProxiesAction
    std::function<QCoro::Task<>()> stopListener;    // CoreController
    std::function<QCoro::Task<>()> startListener;   // CoreController
    std::function<void()> requestIpCheck;           // CheckIpNum.add
    std::function<void(bool)> syncSystemDns;        // SystemDnsCoordinator.sync
    std::function<void()> resumeRunningUpdates;     // SetupAction
    std::function<void()> tryCheckIp;               // SetupAction
    std::function<void()> updateTray;               // SystemAction
    std::function<void()> updateBrightness;         // ThemeAction
    std::function<void(std::function<void()>)> afterNextFrame;
    Render *render = nullptr;
};

class AppStateManager : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSuspendDebounceMs = 600;
    static constexpr qint64 kHoverResumeMs = 200;

    enum class Lifecycle { resumed, inactive, hidden, paused, detached };

    explicit AppStateManager(AppStateManagerDeps deps, QObject *parent = nullptr);
    ~AppStateManager() override;

    // "AppLifecycleState.resumed" and so on.
    static QString lifecycleName(Lifecycle state);
    void onLifecycle(Lifecycle state);
    void onBrightnessChanged();
    // A pointer hover over the window.
    Q_INVOKABLE void hovered();

    // Connects the application's state and the palette of this process.
    void followApplication();

private:
    void onSuspendChanged(bool suspended);

    AppStateManagerDeps m_deps;
    std::vector<cells::Subscription> m_watches;
    std::optional<qint64> m_lastHoverResume;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
