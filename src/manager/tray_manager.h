#pragma once
// What the status-bar item shows: the icon by proxy, system-proxy and TUN
// state, the menu of quick switches, the proxy environment lines for five
// shells, and the upload and download speeds as its title (at most one title
// every 3 s; a change inside the window goes out when the window ends, so the
// title is never left stale). `TrayManager` keeps the item in line with the
// application and reacts to clicks.

#include "models/props.h"
#include "models/runtime.h"
#include "models/view_state.h"
#include "foundation/timing.h"
#include "tray/tray.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

enum class EnvShell { bash, fish, nushell, cmd, powershell };

namespace TrayEnv {
// The label of the shell in the menu ("Bash", ..., not translated).
QString shellLabel(EnvShell shell);
std::optional<EnvShell> shellFromLabel(const QString &label);
// The proxy address "http://127.0.0.1:<port>", with "user:password@" (each
// percent-encoded) when credentials are given.
QString proxyAddress(int port, const std::optional<std::pair<QString, QString>> &credentials);
// The clipboard text for the shell. Without credentials the plain forms;
// with credentials every value is quoted for that shell.
QString copyText(EnvShell shell, int port, const std::optional<std::pair<QString, QString>> &credentials);
} // namespace TrayEnv

// What the menu does; each may be left empty.
struct AppTrayActions {
    std::function<void()> showWindow;
    std::function<void()> toggleSpeedStatistics; // flips showTrayTitle
    std::function<void()> toggleTun;
    std::function<void()> toggleSystemProxy;
    std::function<void()> toggleAutoLaunch;
    std::function<void()> exit;
    std::function<void(const QString &)> copyToClipboard;
    // User and password of the local proxy while authentication is on.
    std::function<std::optional<std::pair<QString, QString>>()> credentials;
};

class AppTray : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTitleIntervalMs = 3000;
    static constexpr int kIconSize = 18;

    AppTray(Tray *tray, AppTrayActions actions, QObject *parent = nullptr);
    ~AppTray() override;

    static QString iconAsset(const TrayState &state);
    TrayLayout buildLayout(const TrayState &state) const;

    // Shows the item for the state, then the title. Nothing after shutdown.
    QCoro::Task<> update(Traffic traffic, TrayState state);
    // The speeds as title when wanted (at most every 3 s, the last change
    // sent when the window ends); "" when not wanted.
    void updateTitle(bool showTitle, const Traffic &traffic);
    QCoro::Task<> shutdown();
    // The exit has begun: the item says the application is closing (tool tip
    // and a single disabled menu row) until shutdown; state updates stop.
    QCoro::Task<> showClosing();

    bool isShutDown() const { return m_shutDown; }
    std::optional<QString> lastTitle() const { return m_lastTitle; }

private:
    void sendTitle(const QString &title);
    void flushPendingTitle();

    Tray *m_tray;
    AppTrayActions m_actions;
    bool m_shutDown = false;
    bool m_wasStarted = false;
    std::optional<QString> m_lastTitle;
    std::optional<qint64> m_lastTitleAt;
    std::optional<QString> m_pendingTitle;
    timing_detail::TimerPtr m_titleTimer;
};

// The links of TrayManager: tray events to the window and rendering, and the
// state changes to tray updates (failures logged as "Tray operation failed").
struct TrayManagerDeps {
    std::function<void()> renderResume;
    std::function<void()> renderActive;
    std::function<void()> showWindow;
    std::function<QCoro::Task<>()> updateTray; // SystemAction.updateTray
};

class TrayManager : public QObject {
    Q_OBJECT
public:
    TrayManager(Tray *tray, AppTray *appTray, TrayManagerDeps deps, QObject *parent = nullptr);

    // Feeds of the cells (trayStateProvider, loadedLocaleProvider,
    // trayTitleStateProvider); the first title call always goes through.
    void onTrayStateChanged(const TrayState &state);
    void onLocaleChanged(const std::optional<QString> &locale);
    void onTitleStateChanged(const TrayTitleState &state);

private:
    void onTrayEvent(TrayEvent event);
    void runLogged(QCoro::Task<> task);

    Tray *m_tray;
    AppTray *m_appTray;
    TrayManagerDeps m_deps;
    std::optional<TrayState> m_lastState;
    std::optional<std::optional<QString>> m_lastLocale;
    std::optional<TrayTitleState> m_lastTitleState;
};
