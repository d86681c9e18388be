#pragma once
// CoreAction: connects and initialises the core process (one operation shared
// by every caller), restarts it on request (requests arriving meanwhile join
// the running restart) and brings the proxy back to where it was afterwards.
// Keeps coreStatusProvider in step.

#include "foundation/async.h"
#include "providers/actions/action_env.h"

#include <optional>

struct CoreLifecycleResult;
class Actions;

class CoreAction {
public:
    // A plain start does not restart the core twice within this period.
    static constexpr qint64 kStartTryGuardMs = 4000;
    // How often one restart may restart the process again because its
    // follow-up was just granted the privileges it asked for.
    static constexpr int kMaxHandoffRestarts = 2;

    CoreAction(ActionEnv &env, Actions &actions) : m_env(env), m_actions(actions) {}

    // Starts the core process and initialises it; a failure is a toast and
    // the status "disconnected", never an error.
    QCoro::Task<> connectCore();
    // Returns once the core is connected and initialised; concurrent callers
    // wait for the one operation in flight.
    QCoro::Task<> ensureConnectedAndInitialized();
    QCoro::Task<> initCore();
    // True when it launched (and awaited) a restart.
    QCoro::Task<bool> tryStartCore();
    // Restarts the core process; callers arriving while a restart runs share
    // its result. startAfter: start the proxy afterwards (the newest call
    // wins), unless a newer start or stop of the proxy came after the call.
    QCoro::Task<bool> restartCore(bool startAfter = false);
    // Asks the core to crash itself (developer options).
    void crash();

    int restartRequests() const { return m_restartRequests; }
    bool isRestarting() const { return m_restartWorker.has_value(); }

private:
    QCoro::Task<bool> applyLifecycleResult(CoreLifecycleResult result, bool statusFirst);
    QCoro::Task<bool> runRestartWorker();
    void launchRestartWorker(Promise<bool> done);
    void setStatus(CoreStatus status);

    ActionEnv &m_env;
    Actions &m_actions;
    std::optional<Promise<>> m_connecting;
    int m_restartRequests = 0;
    std::optional<Promise<bool>> m_restartWorker;
    bool m_startAfterRestart = false;
    // The running-state generation of the setup action when the start flag was
    // last set: a newer start or stop owns the running state instead.
    quint64 m_startAfterGeneration = 0;
    std::optional<qint64> m_lastStartTryMs;
};
