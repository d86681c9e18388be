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
#include <functional>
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
//
// runEach(count, task) hands in count tasks as one waiting entry: task(i) is
// made only when a place is free for it, in the order of i, so a run over
// thousands of items keeps no more than `limit` of them in memory at once.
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

    // Runs task(0) … task(count - 1), each when its turn comes; completes when
    // all have ended. A failing task does not stop the others: the first
    // failure passes to the caller after the last one has ended.
    template <typename F>
    QCoro::Task<> runEach(qsizetype count, F task)
    {
        static_assert(std::is_same_v<decltype(task(qsizetype(0))), QCoro::Task<>>,
                      "the task must take the item's index and return a QCoro::Task<>");
        return runEachIn(m_state, count, std::function<QCoro::Task<>(qsizetype)>(std::move(task)));
    }

    int running() const { return m_state->running; }
    // Tasks not started yet, those of runEach entries included.
    int waiting() const
    {
        qsizetype sum = 0;
        for (const Entry &entry : m_state->entries)
            sum += entry.batch ? entry.batch->count - entry.batch->next : 1;
        return int(sum);
    }
    // Waiting entries: one per run() call, one per runEach call.
    int waitingEntries() const { return int(m_state->entries.size()); }
    int limit() const { return m_state->limit; }

private:
    struct Batch {
        qsizetype count = 0;
        qsizetype next = 0;
        qsizetype ended = 0;
        std::function<QCoro::Task<>(qsizetype)> make;
        std::exception_ptr error;
        Promise<> done;
    };
    // A single task's turn, or a batch that yields its next item.
    struct Entry {
        Promise<> turn;
        std::shared_ptr<Batch> batch;
    };
    struct State {
        int limit = kDefaultLimit;
        int running = 0;
        std::deque<Entry> entries;
        // Places freed while one is being handed on: taken by the loop of
        // release(), so tasks that end at once do not nest.
        int freed = 0;
        bool releasing = false;
    };

    static void startItem(const std::shared_ptr<State> &state, std::shared_ptr<Batch> batch)
    {
        const qsizetype index = batch->next++;
        runItem(state, std::move(batch), index);
    }

    // A place is free: the first waiting entry takes it, or it goes.
    static void release(const std::shared_ptr<State> &state)
    {
        ++state->freed;
        if (state->releasing)
            return;
        state->releasing = true;
        while (state->freed > 0) {
            --state->freed;
            if (state->entries.empty()) {
                --state->running;
                continue;
            }
            Entry &front = state->entries.front();
            if (!front.batch) {
                const Promise<> turn = front.turn;
                state->entries.pop_front();
                turn.complete();
                continue;
            }
            std::shared_ptr<Batch> batch = front.batch;
            if (batch->next + 1 >= batch->count)
                state->entries.pop_front();
            startItem(state, std::move(batch));
        }
        state->releasing = false;
    }

    // Started eagerly and not awaited: it keeps itself until its task ends.
    static QCoro::Task<> runItem(std::shared_ptr<State> state, std::shared_ptr<Batch> batch, qsizetype index)
    {
        try {
            co_await batch->make(index);
        } catch (...) {
            if (!batch->error)
                batch->error = std::current_exception();
        }
        release(state);
        if (++batch->ended == batch->count)
            batch->done.complete();
    }

    static QCoro::Task<> runEachIn(std::shared_ptr<State> state, qsizetype count,
                                   std::function<QCoro::Task<>(qsizetype)> make)
    {
        if (count <= 0)
            co_return;
        auto batch = std::make_shared<Batch>();
        batch->count = count;
        batch->make = std::move(make);
        // The free places first, unless others wait for theirs.
        if (state->entries.empty()) {
            while (state->running < state->limit && batch->next < count) {
                ++state->running;
                startItem(state, batch);
            }
        }
        if (batch->next < count)
            state->entries.push_back(Entry{{}, batch});
        const Promise<> done = batch->done;
        co_await done;
        if (batch->error)
            std::rethrow_exception(batch->error);
    }

    template <typename F>
    static QCoro::Task<task_traits::ResultOf<F>> runIn(std::shared_ptr<State> state, F task)
    {
        if (state->running < state->limit && state->entries.empty()) {
            ++state->running;
        } else {
            Promise<> turn;
            state->entries.push_back(Entry{turn, {}});
            co_await turn;
        }
        auto handOver = [state]() { release(state); };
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
