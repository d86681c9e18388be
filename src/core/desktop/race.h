#pragma once
// Waiting for whichever of several promises completes first, and a time
// limit as a promise on the process clock.

#include "foundation/async.h"

#include <QTimer>

#include <memory>
#include <optional>

namespace desktop {

// Completes `signal` once `promise` completes, whatever its outcome (from
// the event loop, a turn later). Nothing but `promise` holds the call: a
// promise that never completes (a cancelled Deadline) takes it along when it
// goes, with its hold on `signal`.
template <typename T>
void forwardCompletion(const Promise<T> &promise, const Promise<> &signal)
{
    if (promise.isCompleted()) {
        signal.complete();
        return;
    }
    promise.whenSettled([signal]() { signal.complete(); });
}

// Resumes when the first of the promises completed (by value or error); the
// caller then inspects which one it was.
template <typename... Ps>
QCoro::Task<> firstOf(const Ps &...promises)
{
    Promise<> any;
    (forwardCompletion(promises, any), ...);
    co_await any;
}

// A promise that completes after ms on the process clock, unless cancelled
// (then it never completes).
class Deadline {
public:
    explicit Deadline(qint64 ms) : m_timer(Clock::instance().createTimer())
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &Timer::timeout, [p = m_reached]() { p.complete(); });
        m_timer->start(ms);
    }
    const Promise<> &reached() const { return m_reached; }
    void cancel() { m_timer->stop(); }

private:
    Promise<> m_reached;
    std::unique_ptr<Timer> m_timer;
};

// A promise completed on the next turn of the event loop (not a time limit,
// so it does not go through the clock).
inline Promise<> nextTurn()
{
    Promise<> turn;
    QTimer::singleShot(0, [turn]() { turn.complete(); });
    return turn;
}

} // namespace desktop

namespace desktop {

// Starts owner->fn() on the first call and keeps its completion in slot; later
// calls share that completion. The owner is kept alive until fn ends.
template <typename Owner>
Promise<> runOnce(std::optional<Promise<>> &slot, std::shared_ptr<Owner> owner, QCoro::Task<> (Owner::*fn)())
{
    if (!slot) {
        slot = Promise<>();
        [](std::shared_ptr<Owner> o, QCoro::Task<> (Owner::*f)(), Promise<> done) -> QCoro::Task<> {
            try {
                co_await ((*o).*f)();
                done.complete();
            } catch (...) {
                done.fail(std::current_exception());
            }
        }(owner, fn, *slot);
    }
    return *slot;
}

} // namespace desktop
