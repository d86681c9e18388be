#pragma once
// Ordering of asynchronous work: serial queues, a pool that bounds how many
// tasks run at once, and a retry loop. Work is handed in as a callable that
// starts a QCoro::Task (tasks start eagerly, so the queue decides when to call
// it). Used on the event loop's thread only.

#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/task_traits.h"

#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace task_queue_detail {

// Awaits the task made by fn and hands back its value or failure, with
// always() run in between whatever the outcome.
template <typename F, typename Always>
QCoro::Task<task_traits::ResultOf<F>> runThen(F fn, Always always)
{
    using T = task_traits::ResultOf<F>;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await fn();
        } catch (...) {
            error = std::current_exception();
        }
        always();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await fn());
        } catch (...) {
            error = std::current_exception();
        }
        always();
        if (error)
            std::rethrow_exception(error);
        co_return std::move(*value);
    }
}

} // namespace task_queue_detail

// Runs tasks strictly one after another in the order they were handed in;
// each starts only after the previous one has ended. A failing task fails its
// own caller only; the next task still runs. The queue may be destroyed while
// tasks are queued: they still run in order.
class SerialQueue {
public:
    template <typename F>
    QCoro::Task<task_traits::ResultOf<F>> enqueue(F fn)
    {
        static_assert(task_traits::returnsTask<F>, "the job must return a QCoro::Task");
        Promise<> previous = m_tail;
        Promise<> done;
        m_tail = done;
        return runAfter(std::move(previous), std::move(done), std::move(fn));
    }

private:
    template <typename F>
    static QCoro::Task<task_traits::ResultOf<F>> runAfter(Promise<> previous, Promise<> done, F fn)
    {
        co_await previous; // never fails
        // The closure is a named local: this compiler destroys a closure made
        // inside a co_await expression twice.
        auto release = [done]() { done.complete(); };
        co_return co_await task_queue_detail::runThen(std::move(fn), std::move(release));
    }

    Promise<> m_tail = [] {
        Promise<> ready;
        ready.complete();
        return ready;
    }();
};

// The scheduler and the async queue order work the same way; they keep their
// own names for their owners.
class SerialTaskScheduler : private SerialQueue {
public:
    template <typename F>
    auto run(F task)
    {
        return enqueue(std::move(task));
    }
};

class SerialAsyncQueue : private SerialQueue {
public:
    template <typename F>
    auto add(F job)
    {
        return enqueue(std::move(job));
    }
};

// Runs at most `limit` tasks at once; further tasks wait their turn first in,
// first out, and a new task never overtakes one already waiting. A finishing
// task hands its place straight to the first waiting one.
class TaskPool {
public:
    static constexpr int kDefaultLimit = 16;

    explicit TaskPool(int limit = kDefaultLimit) : m_state(std::make_shared<State>()) { m_state->limit = limit; }

    template <typename F>
    QCoro::Task<task_traits::ResultOf<F>> run(F task)
    {
        static_assert(task_traits::returnsTask<F>, "the task must return a QCoro::Task");
        return runIn(m_state, std::move(task));
    }

    int running() const { return m_state->running; }
    int waiting() const { return int(m_state->turns.size()); }
    int limit() const { return m_state->limit; }

private:
    struct State {
        int limit = kDefaultLimit;
        int running = 0;
        std::deque<Promise<>> turns;
    };

    template <typename F>
    static QCoro::Task<task_traits::ResultOf<F>> runIn(std::shared_ptr<State> state, F task)
    {
        if (state->running < state->limit && state->turns.empty()) {
            ++state->running;
        } else {
            Promise<> turn;
            state->turns.push_back(turn);
            co_await turn;
        }
        auto handOver = [state]() {
            if (!state->turns.empty()) {
                Promise<> next = state->turns.front();
                state->turns.pop_front();
                next.complete();
            } else {
                --state->running;
            }
        };
        co_return co_await task_queue_detail::runThen(std::move(task), std::move(handOver));
    }

    std::shared_ptr<State> m_state;
};

// Awaits task() up to maxAttempts times, pausing delayMs between attempts,
// while retryIf(result) asks for another; returns the last result made. A
// failure of the task passes to the caller at once. maxAttempts of 0 or less
// fails with TimeoutException("retry gave up after N attempts").
template <typename F, typename RetryIf>
QCoro::Task<task_traits::ResultOf<F>> retry(F task, RetryIf retryIf, int maxAttempts, qint64 delayMs)
{
    if (maxAttempts <= 0)
        throw TimeoutException(QStringLiteral("retry gave up after %1 attempts").arg(maxAttempts));
    for (int attempt = 1;; ++attempt) {
        auto result = co_await task();
        if (!retryIf(result) || attempt >= maxAttempts)
            co_return result;
        co_await sleepFor(delayMs);
    }
}

// Runs one invocation of a core method and hands back its result or failure
// unchanged; the one place to watch every such invocation.
template <typename F>
decltype(auto) handleWatch(F &&action)
{
    return std::forward<F>(action)();
}
