#pragma once
// The shell's composition: the cells the views need beyond the state
// container (profile lookups, derived cells), the manager chain with this
// part's managers in their slots, the Shell, Home and Render singletons, and
// the root view's duties. main() makes one and loads the root through it.

#include "manager/manager_chain.h"
#include "providers/panel_state.h"
#include "providers/remote_config.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AppContext;
struct DerivedCells;
struct ProfileCells;

// What the shell takes from the composition root. The derived cells and
// the remote configuration are made here when none are given; an action
// that is not given does nothing (its place is logged once at start).
struct ShellSources {
    DerivedCells *derived = nullptr;
    ProfileCells *profileCells = nullptr;
    RemoteConfigHolder *remoteConfigs = nullptr;
    std::shared_ptr<cells::Cell<PanelRefreshSignalValue>> refreshSignal;

    std::function<void()> savePreferencesDebounce;   // StoreAction
    std::function<void()> updateGroupsDebounce;      // ProxiesAction
    std::function<void()> onEffectiveTestUrlChanged; // ProxiesAction
    std::function<void()> pruneStaleDelayCache;      // ProxiesAction
    std::function<void()> startNetworkCheck;         // NetworkDetection
    std::function<void()> resumeRunningUpdates;      // SetupAction
    std::function<void()> tryCheckIp;                // SetupAction
    std::function<void()> applyProfileDebounce;      // SetupAction, not forced
    std::function<void()> updateTray;                // SystemAction
    std::function<void()> updateLocalIpDebounced;    // SystemAction
    std::function<void()> handleClose;               // SystemAction (hide or exit)
    std::function<void()> handleExit;                // SystemAction (the orderly exit)
    std::function<void()> onNetworkRestored;         // PanelAction
    std::function<void()> openSettings;              // the tools page beside the pages
    std::function<bool()> hasSessionToken;           // the panel client
    std::function<QCoro::Task<>()> stopListener;     // CoreController
    std::function<QCoro::Task<>()> startListener;    // CoreController
    std::function<QCoro::Task<>()> ensureOssConfigLoaded; // ConfigService
    std::function<QCoro::Task<>()> autoUpdateProfiles;    // ProfilesAction
    // The system DNS coordinator (none on this platform).
    std::function<void(bool)> syncSystemDns;
    std::function<void()> resyncDns;
    // The subscription loader's side of the home page.
    std::function<void(class HomePager &)> attachLoader;
};
class AppWindow;
class SnackBar;
class Theme;
class ToastModel;
class Tray;
class QQmlApplicationEngine;
class QQuickWindow;
struct ViewOptions;

class ShellRoot : public QObject {
    Q_OBJECT
public:
    ShellRoot(AppContext &context, Theme *theme, const ViewOptions &options, ShellSources sources = {},
              QObject *parent = nullptr);
    ~ShellRoot() override;

    // Loads the root view into engine; false when it could not be loaded.
    bool load(QQmlApplicationEngine &engine);
    // The post-frame start: attach runs Bootstrap.attach.
    void start(std::function<void()> attach);

    // The toast column's model (the StatusManager slot); the app's toast sink.
    ToastModel *toasts() const;
    // The update flow's snack bar, drawn at the foot of the root view.
    SnackBar *snackBar() const;
    // The main window's facade over the root window (created hidden).
    AppWindow *appWindow() const;
    // The status-bar item; its channel is where the platform's clicks come in.
    Tray *tray() const;

    // Runs fn after the window's next frame (next turn of the event loop
    // while the window is not exposed).
    void afterNextFrame(std::function<void()> fn);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    AppContext &m_context;
    ManagerChain m_chain;
};
