/*
 * Runs the exit as one chain: prepare, close the window, close the core, then the exit operation.
 * A failing step does not break the chain; the first failure is kept and rethrown at the very end,
 * so it reaches the promise that exit hands out. The watchdog and the chain both start the exit
 * operation through one remembered promise.
 */
#include "providers/actions/exit_coordinator.h"

namespace {
// Calls step, turning an exception thrown before its first suspension into a
// failed task.
QCoro::Task<> startStep(SystemExitCoordinator::Step step)
{
    std::exception_ptr thrownAtOnce;
    std::optional<QCoro::Task<>> task;
    try {
        task.emplace(step());
    } catch (...) {
        thrownAtOnce = std::current_exception();
    }
    if (thrownAtOnce)
        std::rethrow_exception(thrownAtOnce);
    QCoro::Task<> running = std::move(*task);
    co_await std::move(running);
}

void rethrowIf(const std::exception_ptr &error)
{
    if (error)
        std::rethrow_exception(error);
}
} // namespace

SystemExitCoordinator::SystemExitCoordinator(qint64 timeoutMs, Step closeWindow, Step closeCore, Step exitApplication)
    : m_timeoutMs(timeoutMs), m_closeWindow(std::move(closeWindow)), m_closeCore(std::move(closeCore)),
      m_exitApplication(std::move(exitApplication))
{
}

Promise<> SystemExitCoordinator::exit(Step prepare)
{
    if (m_exitRun)
        return *m_exitRun;
    Promise<> run;
    // Set before the sequence starts, because a task runs at once up to its first suspension: a
    // step that calls exit again in that stretch joins this run and does not begin a second one.
    m_exitRun = run;
    completeFrom(run, runSequence(std::move(prepare)));
    return run;
}

QCoro::Task<> SystemExitCoordinator::boundedStep(Step op, qint64 limitMs)
{
    if (!op)
        co_return;
    try {
        QCoro::Task<> waiting = withTimeout(startStep(std::move(op)), limitMs, QStringLiteral("exit step"));
        co_await std::move(waiting);
    } catch (...) {
    }
}

QCoro::Task<> SystemExitCoordinator::guarded(Step step)
{
    if (!step)
        co_return;
    try {
        QCoro::Task<> running = startStep(std::move(step));
        co_await ::guarded(m_life.watch(), std::move(running));
    } catch (...) {
        if (!m_firstError)
            m_firstError = std::current_exception();
    }
}

Promise<> SystemExitCoordinator::startExitApplication()
{
    if (!m_exitApplicationRun)
        m_exitApplicationRun = promiseOf(startStep(m_exitApplication));
    return *m_exitApplicationRun;
}

QCoro::Task<> SystemExitCoordinator::runSequence(Step prepare)
{
    m_watchdog = Clock::instance().createTimer();
    m_watchdog->setSingleShot(true);
    // On a time-out the slow step is not cancelled; the exit operation starts beside it.
    QObject::connect(m_watchdog.get(), &Timer::timeout, [this]() { startExitApplication(); });
    m_watchdog->start(m_timeoutMs);

    QCoro::Task<> first = guarded(std::move(prepare));
    co_await ::guarded(m_life.watch(), std::move(first));
    QCoro::Task<> window = guarded(m_closeWindow);
    co_await ::guarded(m_life.watch(), std::move(window));
    QCoro::Task<> core = guarded(m_closeCore);
    co_await ::guarded(m_life.watch(), std::move(core));
    m_watchdog->stop();

    // If the watchdog fired earlier, startExitApplication hands back the run already under way,
    // and this step only waits for it.
    QCoro::Task<> last = guarded([this]() -> QCoro::Task<> {
        Promise<> run = startExitApplication();
        co_await ::guarded(m_life.watch(), run);
    });
    co_await ::guarded(m_life.watch(), std::move(last));
    rethrowIf(m_firstError);
}
