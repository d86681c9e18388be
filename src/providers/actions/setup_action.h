#pragma once
// SetupAction: switches the proxy on and off (start-stop tokens, the start/stop
// queue, the refresh timer), applies the current profile to the core (the
// setup queue, the MD5 skip, the encrypted "config.yaml", "setupConfig" and
// its reply rules, the TUN hand-off), assembles the profile for the final
// build, and the setup entry points (launch status, full setup, live
// updates, mode change, test-URL sync, IP check).

#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/task_queue.h"
#include "providers/actions/action_env.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Actions;

// The outcome of one setup task.
enum class SetupTaskResult { completed, failed, handoffToCoreRestart };

// How a non-empty "setupConfig" reply is taken.
enum class SetupReplyKind {
    // Always an error.
    fatal,
    // An empty or missing configuration file: tolerated (warning) until the
    // application is initialised, an error afterwards.
    missingConfig,
};
SetupReplyKind classifySetupReply(const QString &reply);

class SetupAction {
public:
    using Preload = std::function<QCoro::Task<>()>;

    static constexpr qint64 kRefreshMs = 1000;
    static constexpr qint64 kLowPowerRefreshMs = 5000;
    static constexpr const char *kStartFailedText = "启动失败";

    SetupAction(ActionEnv &env, Actions &actions);
    ~SetupAction();
    void dispose();

    // ---- running state ----
    QCoro::Task<> updateStatus(bool running);
    QCoro::Task<bool> setRunning(bool running, bool initialize = false);
    // Counts the calls of setRunning that made a start-stop token: a work
    // that saw one value is overtaken once it changed.
    quint64 runGeneration() const { return m_runGeneration; }
    // The follow-up of a core restart, run inside the restart worker: an
    // initialising start (start) or a forced apply. A TUN authorisation
    // granted meanwhile is answered with handoffToCoreRestart (the worker
    // restarts the process again), never with a restart request of its own.
    QCoro::Task<SetupTaskResult> restartFollowUp(bool start);
    void markStopped();
    QCoro::Task<> handleStop();
    // The profile in use went and no other took its place (a sign-out, a
    // password change, a lost session, another account): the proxy stops and
    // nothing of that profile stays in use. The written configuration goes,
    // the groups and providers are emptied and a connected core is restarted
    // so it holds no configuration either. Does nothing when a profile is
    // current again by the time the proxy has stopped.
    QCoro::Task<> dropProfile();
    void resetCoreTraffic();
    void setLowPowerUpdateMode(bool lowPower);
    void resumeRunningUpdates();

    // When the proxy began to count as running (ms since the epoch), or none.
    std::optional<qint64> startTime() const { return m_startTime; }
    bool lowPower() const { return m_lowPower; }
    // The refresh timer's period while armed, else 0.
    qint64 refreshPeriod() const;

    // ---- applying a profile ----
    void applyProfileDebounce(bool force = false);
    QCoro::Task<bool> applyProfile(bool force, Preload preloadInvoke = {}, bool silence = false);
    QCoro::Task<bool> needSetup();
    // False when authorisation was just granted (the core must restart).
    QCoro::Task<bool> requestAdmin(bool tunWanted);
    std::optional<Profile> recoverMissingProfile();
    // startAfter: the apply was an initialising start that still owns the
    // running state, so the restart's follow-up starts the proxy.
    QCoro::Task<bool> restartCoreAfterAuthorization(bool startAfter = false);
    bool effectiveTunEnable(bool wanted) const;
    SetupParams setupParams() const;

    // ---- assembling a profile ----
    // (md5, UTF-8 yaml) of the final configuration for the patch and setup state;
    // ("", "") without a profile.
    QCoro::Task<std::pair<QString, QByteArray>> getProfile(PatchClashConfig patch, SetupState state);

    // ---- entry points ----
    QCoro::Task<> initStatus();
    QCoro::Task<bool> fullSetup();
    void updateConfigDebounce();
    QCoro::Task<> updateConfig();
    void changeMode(Mode mode);
    QCoro::Task<> syncCoreTestUrl();
    void tryCheckIp();

private:
    struct RunRequest {
        bool running;
        bool initialize;
        std::optional<qint64> previousStartTime;
        // Made by a core restart's follow-up: a hand-off goes back to it.
        bool fromRestart = false;
    };
    using Token = std::shared_ptr<const RunRequest>;

    bool isCurrent(const Token &token) const { return token && token == m_token; }
    Token makeToken(bool running, bool initialize, bool fromRestart);
    QCoro::Task<bool> start(Token token);
    QCoro::Task<SetupTaskResult> startInitializing(Token token);
    QCoro::Task<bool> stop(Token token);
    QCoro::Task<> handleStart(Token token);
    void rollbackRunning(const Token &token);
    void setLocalRunning(bool on);
    void refreshRunningState();
    void updateRunTime();
    void armRefreshTimer();

    // applyProfile with its outcome. startToken: the initialising start the
    // apply belongs to (none for a plain apply). restartOnHandoff false hands
    // a granted authorisation back to the caller instead of restarting.
    QCoro::Task<SetupTaskResult> applyProfileOutcome(bool force, Preload preloadInvoke, bool silence, Token startToken,
                                                     bool restartOnHandoff);
    QCoro::Task<SetupTaskResult> runSetup(bool force, Preload preloadInvoke, bool silence, Token startToken, bool restartOnHandoff);
    QCoro::Task<SetupTaskResult> setupConfig(bool force);
    QCoro::Task<> syncProviders();

    ActionEnv &m_env;
    Actions &m_actions;
    std::unique_ptr<Timer> m_refreshTimer;
    SerialTaskScheduler m_setupQueue;
    SerialTaskScheduler m_startStopQueue;
    Token m_token;
    quint64 m_runGeneration = 0;
    std::optional<qint64> m_startTime;
    bool m_lowPower = false;
    bool m_disposed = false;
};
