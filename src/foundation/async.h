#pragma once
// Coroutine helpers: a shared promise (a completer that many may await),
// time limits on tasks, sleeping on the injectable clock and detached tasks
// that never let an exception escape.

#include "foundation/clock.h"
#include "foundation/errors.h"

#include <QCoreApplication>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace async_detail {

// Resumes a suspended coroutine from the event loop, never inline, so code that
// completes a promise finishes before any waiter runs.
void resumeLater(std::coroutine_handle<> handle);
// The same for a call: from the event loop, in order with the resumptions.
void callLater(std::function<void()> fn);

struct Empty {};

void logDetachedFailure(const QString &label, const QString &error);

} // namespace async_detail

// A one-shot result that several coroutines may await. Copies share the state;
// two promises are "the same operation" when they share it (operator==).
template <typename T = void>
class Promise {
    using Stored = std::conditional_t<std::is_void_v<T>, async_detail::Empty, T>;

    // A suspended coroutine, or a call that whenSettled left.
    struct Waiter {
        std::coroutine_handle<> handle;
        std::function<void()> call;
    };
    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<Waiter> waiters;
    };

public:
    Promise() : m_state(std::make_shared<State>()) {}

    bool isCompleted() const { return m_state->done; }
    bool hasError() const { return m_state->done && m_state->error; }

    // First completion wins; later ones return false and change nothing.
    template <typename U = T>
        requires(!std::is_void_v<U>)
    bool complete(U value) const
    {
        if (m_state->done)
            return false;
        m_state->value.emplace(std::move(value));
        finish();
        return true;
    }
    template <typename U = T>
        requires std::is_void_v<U>
    bool complete() const
    {
        if (m_state->done)
            return false;
        m_state->value.emplace();
        finish();
        return true;
    }
    bool fail(std::exception_ptr error) const
    {
        if (m_state->done)
            return false;
        m_state->error = std::move(error);
        finish();
        return true;
    }
    template <typename E>
    bool failWith(E error) const { return fail(std::make_exception_ptr(std::move(error))); }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back({handle, {}}); }
        T await_resume() const
        {
            if (state->error)
                std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>)
                return *state->value;
        }
    };
    Awaiter operator co_await() const { return Awaiter{m_state}; }

    // Awaits the completion without reading (or copying) the value or error.
    struct SettledAwaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back({handle, {}}); }
        void await_resume() const noexcept {}
    };
    SettledAwaiter settled() const { return SettledAwaiter{m_state}; }

    // Runs fn from the event loop once the promise completes, as a coroutine
    // awaiting settled() would resume (at once queued when it is done). Only
    // the promise's state keeps fn: a promise that never completes (a
    // cancelled time limit) and is let go takes fn with it, where an
    // awaiting coroutine would keep both alive for good.
    void whenSettled(std::function<void()> fn) const
    {
        if (m_state->done)
            async_detail::callLater(std::move(fn));
        else
            m_state->waiters.push_back({{}, std::move(fn)});
    }

    // The value of a completed promise (throws its error); only when isCompleted().
    T get() const { return Awaiter{m_state}.await_resume(); }
    // The same, moving the value out: for the one reader of a large value;
    // anyone reading it afterwards gets what is left of a moved-from value.
    T take() const
    {
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*m_state->value);
    }

    bool operator==(const Promise &other) const { return m_state == other.m_state; }

private:
    void finish() const
    {
        m_state->done = true;
        auto waiters = std::move(m_state->waiters);
        m_state->waiters.clear();
        for (Waiter &waiter : waiters) {
            if (waiter.handle)
                async_detail::resumeLater(waiter.handle);
            else
                async_detail::callLater(std::move(waiter.call));
        }
    }

    std::shared_ptr<State> m_state;
};

// Completes promise with the outcome of task (its value or its error); a
// promise completed earlier (e.g. by a time limit) keeps its first outcome.
template <typename T>
void completeFrom(Promise<T> promise, QCoro::Task<T> task)
{
    [](QCoro::Task<T> inner, Promise<T> p) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                p.complete();
            } else {
                p.complete(co_await std::move(inner));
            }
        } catch (...) {
            p.fail(std::current_exception());
        }
    }(std::move(task), promise);
}

// A promise that completes with the outcome of task.
template <typename T>
Promise<T> promiseOf(QCoro::Task<T> task)
{
    Promise<T> promise;
    completeFrom(promise, std::move(task));
    return promise;
}

// Suspends for ms on the process clock.
QCoro::Task<> sleepFor(qint64 ms);

// Runs task and waits at most limitMs; then throws TimeoutException(label).
// The abandoned work runs on and its result is ignored.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, qint64 limitMs, QString label = {})
{
    Promise<T> promise;
    std::shared_ptr<Timer> timer = Clock::instance().createTimer();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &Timer::timeout, [promise, limitMs, label]() {
        promise.failWith(TimeoutException(label, limitMs));
    });
    timer->start(limitMs);
    completeFrom(promise, std::move(task));
    if constexpr (std::is_void_v<T>) {
        co_await promise;
        timer->stop();
    } else {
        T value = co_await promise;
        timer->stop();
        co_return value;
    }
}

// Starts a task nobody awaits. Every exception is caught and logged with label.
template <typename T>
void fireAndForget(QCoro::Task<T> task, QString label = {})
{
    [](QCoro::Task<T> inner, QString what) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (const std::exception &e) {
            async_detail::logDetachedFailure(what, exceptionText(e));
        } catch (...) {
            async_detail::logDetachedFailure(what, QStringLiteral("unknown error"));
        }
    }(std::move(task), std::move(label));
}

// The life of an owner whose coroutines may still be suspended when it goes
// (a run's composition root, its actions). end() (or the destructor) ends it.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;

    void end() { m_token.reset(); }
    bool alive() const { return m_token != nullptr; }
    std::weak_ptr<const void> watch() const { return m_token; }

private:
    std::shared_ptr<const char> m_token = std::make_shared<const char>('\0');
};

namespace async_detail {

// Never resumes: a coroutine suspended on it runs no more of its body.
struct Abandon {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

} // namespace async_detail

// Awaits task, and hands its outcome on only while owner lives. A coroutine
// of an owner that went meanwhile (its run ended) is not resumed on freed
// members: it stays suspended for good, and so does whoever awaits it. Its
// frame is left unfreed (it cannot be unwound without running the owner's
// code); a run ends seldom and only its work in flight is left.
template <typename T>
QCoro::Task<T> guarded(std::weak_ptr<const void> owner, QCoro::Task<T> task)
{
    std::exception_ptr error;
    const async_detail::Abandon abandon;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        if (owner.expired())
            co_await abandon;
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        if (owner.expired())
            co_await abandon;
        if (error)
            std::rethrow_exception(error);
        co_return std::move(*value);
    }
}

// The same for a promise: its outcome (value or error) only while owner lives.
template <typename T>
QCoro::Task<T> guarded(std::weak_ptr<const void> owner, Promise<T> promise)
{
    co_await promise.settled();
    if (owner.expired()) {
        const async_detail::Abandon abandon;
        co_await abandon;
    }
    if constexpr (std::is_void_v<T>)
        promise.get();
    else
        co_return promise.get();
}

// Throws error. A coroutine body fails through this (or
// std::rethrow_exception, or `throw;` in a handler), never through a throw
// expression: g++ 12 destroys the object of a throw expression that follows a
// suspension point twice, or never.
template <typename E>
[[noreturn]] void throwError(E error)
{
    throw std::move(error);
}

// Runs fn on the event loop after the current work ("after the next frame"
// where no frame exists).
void postToEventLoop(std::function<void()> fn, QObject *context = nullptr);
