#pragma once
// Keyed debouncing and throttling shared by the whole program. Timers come
// from Clock::instance(). A failure of the debounced or throttled work is
// logged at warning level and never reaches the caller nor stops later calls.
// Used on the event loop's thread only.

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/task_traits.h"
#include "enums/enums.h"

#include <QString>

#include <compare>
#include <exception>
#include <functional>
#include <map>
#include <memory>

// The key of debounced and throttled work: a tag, and for work that runs per
// item (proxy changes per group) the item's name.
struct TaskKey {
    FunctionTag tag = FunctionTag::applyProfile;
    QString name;

    TaskKey() = default;
    TaskKey(FunctionTag tag) : tag(tag) {} // NOLINT: a tag alone is a key
    TaskKey(FunctionTag tag, QString name) : tag(tag), name(std::move(name)) {}

    bool operator==(const TaskKey &) const = default;
    bool operator<(const TaskKey &other) const
    {
        if (tag != other.tag)
            return tag < other.tag;
        return name < other.name;
    }

    // "FunctionTag.applyProfile", or "(FunctionTag.changeProxy, <name>)".
    QString text() const;
};

namespace timing_detail {

// Logs "Scheduled task <key> failed: <compact error>" at warning level.
void reportFailure(const TaskKey &key, const std::exception_ptr &error);

// Runs fn and reports its failure. fn is held in this coroutine's frame, so
// a lambda coroutine's captures live as long as its task.
template <typename F>
QCoro::Task<> runAndReport(TaskKey key, F fn)
{
    try {
        co_await fn();
    } catch (...) {
        reportFailure(key, std::current_exception());
    }
}

// Wraps fn so that running it reports a failure instead of raising it: a
// failure thrown at once is reported at once, a failed task when it ends.
template <typename F>
std::function<void()> applyAndReport(const TaskKey &key, F fn)
{
    return [key, fn = std::move(fn)]() mutable {
        if constexpr (task_traits::returnsTask<F>) {
            runAndReport(key, fn);
        } else {
            try {
                fn();
            } catch (...) {
                reportFailure(key, std::current_exception());
            }
        }
    };
}

// Stops a timer and deletes it from the event loop (it may be firing now).
struct TimerDeleter {
    void operator()(Timer *timer) const;
};
using TimerPtr = std::unique_ptr<Timer, TimerDeleter>;

} // namespace timing_detail

// The last call within a quiet period wins: each call for a key replaces the
// key's pending work and restarts its timer.
class Debouncer {
public:
    static constexpr qint64 kDefaultDurationMs = 600;

    // fn is a callable taking no arguments (bind them in); it may return a
    // QCoro::Task, whose failure is reported when it ends.
    template <typename F>
    void call(const TaskKey &key, F fn, qint64 durationMs = kDefaultDurationMs)
    {
        schedule(key, timing_detail::applyAndReport(key, std::move(fn)), durationMs);
    }
    // Stops the key's timer and forgets its pending work.
    void cancel(const TaskKey &key);
    // True from a call until its timer fires or the key is cancelled.
    bool isPending(const TaskKey &key) const;

private:
    struct Entry {
        timing_detail::TimerPtr timer;
        std::function<void()> pending;
    };
    void schedule(const TaskKey &key, std::function<void()> job, qint64 durationMs);
    void fire(const TaskKey &key);

    std::map<TaskKey, Entry> m_entries;
};

// At most one accepted call per period and key. Leading (fire = true): the
// accepted call runs at once and later calls within the period are dropped.
// Trailing (fire = false): the accepted call runs at the end of the period;
// calls made meanwhile are dropped and never run.
class Throttler {
public:
    static constexpr qint64 kDefaultDurationMs = 600;

    // Returns true when the call was dropped, false when it was accepted.
    template <typename F>
    bool call(const TaskKey &key, F fn, qint64 durationMs = kDefaultDurationMs, bool fire = false)
    {
        if (isRunning(key))
            return true;
        accept(key, timing_detail::applyAndReport(key, std::move(fn)), durationMs, fire);
        return false;
    }
    // Stops the key's timer (dropping a pending trailing call) so the next call
    // is accepted.
    void cancel(const TaskKey &key);

private:
    bool isRunning(const TaskKey &key) const;
    void accept(const TaskKey &key, std::function<void()> job, qint64 durationMs, bool leading);

    std::map<TaskKey, timing_detail::TimerPtr> m_timers;
};

// The shared instances.
Debouncer &debouncer();
Throttler &throttler();
