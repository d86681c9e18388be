#pragma once
// A broadcast stream: listeners receive items, errors and the end in the order
// they were added. An item added while nobody listens is lost. Delivery is
// synchronous; a listener cancelled during a delivery receives nothing more.

#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Handle of one listener. Cancelling (or destroying the handle) stops delivery.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    Subscription(Subscription &&other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto fn = std::exchange(m_cancel, {}))
            fn();
    }
    bool isActive() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

template <typename T>
class EventStream {
public:
    using DataHandler = std::function<void(const T &)>;
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    using DoneHandler = std::function<void()>;

    EventStream() : m_state(std::make_shared<State>()) {}

    // Listening to a closed stream reports its end at once.
    [[nodiscard]] Subscription listen(DataHandler onData, ErrorHandler onError = {}, DoneHandler onDone = {}) const
    {
        if (m_state->closed) {
            if (onDone)
                onDone();
            return {};
        }
        auto listener = std::make_shared<Listener>();
        listener->onData = std::move(onData);
        listener->onError = std::move(onError);
        listener->onDone = std::move(onDone);
        m_state->listeners.push_back(listener);
        std::weak_ptr<State> weakState = m_state;
        std::weak_ptr<Listener> weakListener = listener;
        return Subscription([weakState, weakListener]() {
            auto l = weakListener.lock();
            if (!l)
                return;
            l->active = false;
            if (auto state = weakState.lock())
                std::erase(state->listeners, l);
        });
    }

    void add(const T &item) const
    {
        if (m_state->closed)
            return;
        // The usual case, one listener, without copying the list.
        if (m_state->listeners.size() == 1) {
            const std::shared_ptr<Listener> l = m_state->listeners.front();
            if (l->active && l->onData)
                l->onData(item);
            return;
        }
        for (const auto &l : snapshot())
            if (l->active && l->onData)
                l->onData(item);
    }

    void addError(std::exception_ptr error) const
    {
        if (m_state->closed)
            return;
        for (const auto &l : snapshot())
            if (l->active && l->onError)
                l->onError(error);
    }

    // Ends the stream: every listener gets its end once, later items are dropped.
    void close() const
    {
        if (m_state->closed)
            return;
        m_state->closed = true;
        auto listeners = std::exchange(m_state->listeners, {});
        for (const auto &l : listeners) {
            if (!l->active)
                continue;
            l->active = false;
            if (l->onDone)
                l->onDone();
        }
    }

    bool isClosed() const { return m_state->closed; }
    bool hasListener() const { return !m_state->listeners.empty(); }

private:
    struct Listener {
        DataHandler onData;
        ErrorHandler onError;
        DoneHandler onDone;
        bool active = true;
    };
    struct State {
        std::vector<std::shared_ptr<Listener>> listeners;
        bool closed = false;
    };

    std::vector<std::shared_ptr<Listener>> snapshot() const { return m_state->listeners; }

    std::shared_ptr<State> m_state;
};
