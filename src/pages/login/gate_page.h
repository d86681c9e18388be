#pragma once
// The first route "/": restores the locally stored session in a fixed order,
// starts the background warm-up of the panel session and then replaces
// itself, once and without an animation, with "/home" (a session token was
// found) or "/login" (none, or any failure). The decision never waits for
// the network.

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct GateDeps {
    // Completes when the preference store has opened (awaited at most 5 s).
    std::function<QCoro::Task<>()> preferencesReady;
    std::function<void()> migrateLegacyPlaintext;
    std::function<void()> migrateLegacySubscriptionProfileStorage;
    std::function<QCoro::Task<>()> initPlatformKind;
    std::function<void(const QString &)> setUserAgentTag;
    std::function<void()> loadCachedRemoteConfig;
    std::function<QCoro::Task<>()> loadSavedApiBaseUrl;
    std::function<QCoro::Task<>()> loadSavedToken;
    // The panel client's session token and API base address, read when asked.
    std::function<bool()> hasSessionToken;
    std::function<QString()> apiBaseUrl;
    std::function<QCoro::Task<>()> restoreUserInfoFromCache;
    std::function<QCoro::Task<>()> restoreSubscribeInfoFromCache;
    std::function<void()> notifyStartupSessionReady;
    std::function<QCoro::Task<>()> ensureOssConfigLoaded;
    std::function<QCoro::Task<bool>(bool forceRefresh)> checkAvailability;
    std::function<QCoro::Task<bool>(bool force)> refreshTokenOnAppStartup;
    // Replaces the gate's route with route ("/home" or "/login"), no animation.
    std::function<void(const QString &)> replaceRoute;
    // Called once the gate knows it goes to "/login", before that page is
    // made (e.g. to start drawing its backdrop); may be unset.
    std::function<void()> beforeSignIn;
};

class GatePage : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPreferencesWaitMs = 5000;
    static constexpr qint64 kSecondCheckDelayMs = 800;

    explicit GatePage(GateDeps deps, QObject *parent = nullptr);

    // The state starts: runs _resolve once, not awaited.
    void start();
    // A build of the page: while the flag is set and nothing is scheduled,
    // schedules _navigateNow after the current frame. True while the splash shows.
    bool build();

    std::optional<bool> sessionFlag() const { return m_session; }
    bool navigated() const { return m_navigated; }
    bool navigationScheduled() const { return m_scheduled; }

    void _navigateNow();

    // The warm-up after the decision; reports nothing and never fails. Runs on
    // after the gate has gone.
    static QCoro::Task<> warmUpSessionInBackground(GateDeps deps);

signals:
    // The session flag was set (the page rebuilds).
    void resolved();

private:
    static QCoro::Task<> resolve(GateDeps deps, QPointer<GatePage> page);
    void setResolved(bool session);

    GateDeps m_deps;
    std::optional<bool> m_session;
    bool m_navigated = false;
    bool m_scheduled = false;
    bool m_started = false;
};
