#pragma once
// The orderly exit: one sequence per process. The steps run one after
// another, each failure is remembered and skipped, and a watchdog starts the
// exit operation when the steps together take too long. The exit operation
// runs at most once, whoever starts it.

#include "foundation/async.h"

#include <functional>
#include <optional>

class SystemExitCoordinator {
public:
    using Step = std::function<QCoro::Task<>()>;
    static constexpr qint64 kTimeoutMs = 8000;

    SystemExitCoordinator(qint64 timeoutMs, Step closeWindow, Step closeCore, Step exitApplication);

    // The running (or finished) sequence; the first call starts it with
    // prepare as its first step, later calls join it.
    Promise<> exit(Step prepare);
    bool isRunning() const { return m_exitRun.has_value(); }

    // Waits for op at most limitMs; its failure and the time-out are
    // swallowed, and the operation is not cancelled. No op: done at once.
    static QCoro::Task<> boundedStep(Step op, qint64 limitMs);

private:
    QCoro::Task<> runSequence(Step prepare);
    QCoro::Task<> guarded(Step step);
    Promise<> startExitApplication();

    qint64 m_timeoutMs;
    Step m_closeWindow;
    Step m_closeCore;
    Step m_exitApplication;
    std::optional<Promise<>> m_exitRun;
    std::optional<Promise<>> m_exitApplicationRun;
    std::exception_ptr m_firstError;
    std::unique_ptr<Timer> m_watchdog;
    // The exit's coroutines resume only while this coordinator lives.
    Lifetime m_life;
};
