/*
 * Connects, initialises and restarts the core process, moving the status cell along with each
 * phase. Both connecting and the restart worker hand the core's lifecycle result to
 * applyLifecycleResult, which runs initCore. Concurrent callers meet on promises: m_connecting for
 * connecting, m_restartWorker for restarting. Restart requests are also counted, so that the
 * running worker notices those that arrive during its follow-up and repeats that step with the
 * newest start flag.
 */
#include "providers/actions/core_action.h"

#include "common/global_state.h"
#include "core/core_controller.h"
#include "foundation/logging.h"
#include "l10n/error_texts.h"
#include "l10n/l10n.h"
#include "providers/actions/actions.h"
#include "providers/state_container.h"

void CoreAction::setStatus(CoreStatus status) { m_env.state->runtime.coreStatus->set(status); }

QCoro::Task<> CoreAction::connectCore()
{
    setStatus(CoreStatus::connecting);
    try {
        auto starting = m_env.core->start();
        const CoreLifecycleResult result = co_await guarded(m_env.life, std::move(starting));
        auto applying = applyLifecycleResult(result, false);
        co_await guarded(m_env.life, std::move(applying));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        setStatus(CoreStatus::disconnected);
        globalState().showNotifier(userFacingErrorMessage(error, appLocalizations()));
    }
}

// A superseded result returns false with neither the status nor the core touched. With statusFirst
// the status turns to connected before the initialisation, otherwise only after it, so an initCore
// that throws under connectCore goes from connecting straight to disconnected.
QCoro::Task<bool> CoreAction::applyLifecycleResult(CoreLifecycleResult result, bool statusFirst)
{
    if (result.outcome == CoreLifecycleOutcome::superseded)
        co_return false;
    if (statusFirst)
        setStatus(CoreStatus::connected);
    auto init = initCore();
    co_await guarded(m_env.life, std::move(init));
    if (!statusFirst)
        setStatus(CoreStatus::connected);
    co_return true;
}

QCoro::Task<> CoreAction::initCore()
{
    auto asking = m_env.core->isInit();
    const bool isInit = co_await guarded(m_env.life, std::move(asking));
    const int version = m_env.state->runtime.version->value();
    // A core that is already initialised is not sent init again; only its proxy groups are
    // refreshed.
    if (isInit) {
        auto groups = m_actions.proxies.updateGroups(1);
        co_await guarded(m_env.life, std::move(groups));
        co_return;
    }
    auto init = m_env.core->init(version);
    const bool ok = co_await guarded(m_env.life, std::move(init));
    commonPrint().log(QStringLiteral("init result: ") + (ok ? QStringLiteral("true") : QStringLiteral("false")), LogLevel::info);
}

QCoro::Task<> CoreAction::ensureConnectedAndInitialized()
{
    for (;;) {
        while (m_connecting) {
            // A copy of the promise is awaited because the owner resets m_connecting before
            // completing it. The loop then tests again, since another caller may have begun a new
            // operation by the time this one resumes.
            const Promise<> inFlight = *m_connecting;
            co_await guarded(m_env.life, inFlight);
        }
        // Without a connection the core cannot answer that it is initialised,
        // so the question is only asked of a connected core.
        bool ready = false;
        if (m_env.core->isConnected()) {
            auto asking = m_env.core->isInit();
            ready = co_await guarded(m_env.life, std::move(asking));
        }
        // Another caller may have begun connecting while this one asked.
        if (m_connecting)
            continue;
        if (ready && m_env.core->isConnected())
            co_return;
        break;
    }
    // Nothing is awaited between the last test of m_connecting and the assignment below, so two
    // callers on one thread cannot both take the connecting role.
    const Promise<> done;
    m_connecting = done;
    std::exception_ptr error;
    try {
        if (!m_env.core->isConnected()) {
            commonPrint().log(QStringLiteral("core not connected, connecting before setupConfig"), LogLevel::info);
            auto connecting = connectCore();
            co_await guarded(m_env.life, std::move(connecting));
        }
        // Asked even after connectCore, which normally initialises the core itself but swallows
        // its errors, so its return alone proves nothing.
        auto asking = m_env.core->isInit();
        const bool isInit = co_await guarded(m_env.life, std::move(asking));
        if (!isInit) {
            commonPrint().log(QStringLiteral("core not init, initializing before setupConfig"), LogLevel::info);
            auto init = initCore();
            co_await guarded(m_env.life, std::move(init));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (m_connecting && *m_connecting == done)
        m_connecting.reset();
    // Completed after an error too: waiters wake without that error, go round their loop and may
    // make their own attempt, while only this caller gets the exception.
    done.complete();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<bool> CoreAction::tryStartCore()
{
    if (m_env.core->isConnected())
        co_return false;
    if (m_env.state->runtime.coreStatus->value() == CoreStatus::connecting)
        co_return false;
    const qint64 now = Clock::instance().monotonicMs();
    // With a last try at 10000 ms, a call at 13999 is turned away and one at 14000 passes. The
    // time is noted before the restart is awaited, so failed tries count as well.
    if (m_lastStartTryMs && now - *m_lastStartTryMs < kStartTryGuardMs)
        co_return false;
    if (m_restartWorker)
        co_return false;
    m_lastStartTryMs = now;
    auto restarting = restartCore(true);
    co_await guarded(m_env.life, std::move(restarting));
    co_return true;
}

QCoro::Task<bool> CoreAction::restartCore(bool startAfter)
{
    // The count tells a worker already running that a request came in; the flag is overwritten,
    // which is why the newest call wins.
    ++m_restartRequests;
    m_startAfterRestart = startAfter;
    if (startAfter)
        m_startAfterGeneration = m_actions.setup.runGeneration();
    // The worker may finish before launchRestartWorker returns (a closed core
    // fails at once) and clear m_restartWorker: wait on the local handle.
    std::optional<Promise<bool>> worker = m_restartWorker;
    if (!worker) {
        const Promise<bool> done;
        m_restartWorker = done;
        worker = done;
        launchRestartWorker(done);
    }
    const Promise<bool> shared = *worker;
    co_return co_await guarded(m_env.life, shared);
}

void CoreAction::launchRestartWorker(Promise<bool> done)
{
    // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
    // while captures would vanish with the temporary lambda at the first suspension.
    [](CoreAction *self, Promise<bool> done) -> QCoro::Task<> {
        try {
            auto working = self->runRestartWorker();
            const bool result = co_await guarded(self->m_env.life, std::move(working));
            // The slot is emptied before the promise completes, so a waiter that asks for another
            // restart on waking gets a new worker instead of a finished one.
            if (self->m_restartWorker && *self->m_restartWorker == done)
                self->m_restartWorker.reset();
            done.complete(result);
        } catch (...) {
            if (self->m_restartWorker && *self->m_restartWorker == done)
                self->m_restartWorker.reset();
            done.fail(std::current_exception());
        }
    }(this, std::move(done));
}

QCoro::Task<bool> CoreAction::runRestartWorker()
{
    bool handedOff = false;
    try {
        for (int restarts = 0;; ++restarts) {
            setStatus(CoreStatus::connecting);
            auto restarting = m_env.core->restart();
            const CoreLifecycleResult lifecycle = co_await guarded(m_env.life, std::move(restarting));
            auto applying = applyLifecycleResult(lifecycle, true);
            const bool applied = co_await guarded(m_env.life, std::move(applying));
            if (!applied)
                co_return false;
            int handled = 0;
            bool result = true;
            bool restartAgain = false;
            while (handled < m_restartRequests) {
                // The count is never reset, and handled starts at 0 after each process restart, so
                // the follow-up runs at least once. If the count is 5, one pass handles all five;
                // a sixth request during that pass causes another follow-up, not another process
                // restart.
                handled = m_restartRequests;
                const bool startOwned = m_startAfterRestart && m_startAfterGeneration == m_actions.setup.runGeneration();
                const bool start = startOwned || m_env.inputs.isStart();
                // The follow-up runs inside this worker: a TUN authorisation
                // granted during it comes back here as a hand-off instead of a
                // restart request that would wait for this very worker.
                auto following = m_actions.setup.restartFollowUp(start);
                // Read after the call above, whose task has already run up to its first
                // suspension, so a generation change made there counts as the follow-up's own.
                const quint64 followUpGeneration = m_actions.setup.runGeneration();
                const SetupTaskResult outcome = co_await guarded(m_env.life, std::move(following));
                if (outcome == SetupTaskResult::handoffToCoreRestart) {
                    // The start made by the follow-up still owns the running
                    // state unless a newer start or stop came meanwhile.
                    if (start) {
                        m_startAfterRestart = m_actions.setup.runGeneration() == followUpGeneration;
                        m_startAfterGeneration = followUpGeneration;
                    }
                    restartAgain = true;
                    handedOff = true;
                    break;
                }
                result = outcome != SetupTaskResult::failed;
            }
            if (!restartAgain)
                co_return result;
            // Hand-offs at restarts 0 and 1 go round again and one at 2 gives up with false, so a
            // worker restarts the process at most three times.
            if (restarts >= kMaxHandoffRestarts)
                co_return false;
            commonPrint().log(QStringLiteral("core privileges granted, restarting the core again"), LogLevel::info);
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        setStatus(CoreStatus::disconnected);
        // As after a failed restart outside a worker: the next setup asks for
        // the authorisation again.
        if (handedOff)
            m_env.state->runtime.authorizedTunEnable->set(TunAuthorizationState::none);
        std::rethrow_exception(error);
    }
}

void CoreAction::crash()
{
    fireAndForget(m_env.core->crash(), QStringLiteral("crash"));
}
