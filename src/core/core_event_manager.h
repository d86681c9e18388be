#pragma once
// The process-wide bus of the core's events: log lines, delay results, new
// connections, loaded providers, crashes and geo database updates. Events are
// delivered after the code that added them has finished, in adding order, to
// every listener in registration order; a failing listener never keeps the
// next one from its event.

#include "models/core_messages.h"
#include "models/runtime.h"

#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

class CoreEventListener {
public:
    CoreEventListener() = default;
    // A copy is another listener with a lifetime of its own.
    CoreEventListener(const CoreEventListener &) {}
    CoreEventListener &operator=(const CoreEventListener &) { return *this; }
    virtual ~CoreEventListener() = default;
    virtual void onLog(const Log &log) {}
    virtual void onDelay(const Delay &delay) {}
    virtual void onRequest(const TrackerInfo &connection) {}
    virtual void onLoaded(const QString &providerName) {}
    virtual void onCrash(const QString &message) {}
    virtual void onGeoUpdate(const QString &type, bool updating, bool skipped, const std::optional<QString> &error) {}

private:
    friend class CoreEventManager;
    // Expires when the listener is destroyed, so a dispatch never calls a
    // listener that an earlier one deleted.
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

// The arguments of a "message" call back from the core as events: one object
// or a list of them; elements that are not objects are skipped, unreadable
// ones are logged ("Unable to parse Core event: ...") and skipped.
QList<CoreEvent> coreEventsFromData(const Json &data);
// The same, taking the events' data out of the arguments instead of copying it.
QList<CoreEvent> coreEventsFromData(Json &&data);

class CoreEventManager {
public:
    CoreEventManager();
    ~CoreEventManager();
    CoreEventManager(const CoreEventManager &) = delete;
    CoreEventManager &operator=(const CoreEventManager &) = delete;

    // Dropped once the bus is closed.
    void sendEvent(const CoreEvent &event);
    void sendEvent(CoreEvent &&event);
    // Log lines already read into their records (taken from `logs`);
    // delivered as "log" events are, in the same order as the other events.
    void sendLogs(std::span<Log> logs);
    void addListener(CoreEventListener *listener);
    void removeListener(CoreEventListener *listener);
    // Closes the bus for good; later calls do nothing.
    void dispose();
    // A closed bus opens again, empty, for a later run in the process; an
    // open one is left as it is.
    void reopen();
    bool isClosed() const { return m_state->closed; }

private:
    using Queued = std::variant<CoreEvent, Log>;
    // The listeners a dispatch goes to, with their lifetimes.
    using Snapshot = std::vector<std::pair<CoreEventListener *, std::weak_ptr<const int>>>;
    struct State {
        bool closed = false;
        bool drainScheduled = false;
        std::deque<Queued> queue;
        std::vector<CoreEventListener *> listeners;
        // Counts changes of `listeners`, so a drain takes a new snapshot only
        // after a change.
        quint64 listenersVersion = 0;
    };
    void enqueue(Queued &&event);
    void scheduleDrain();
    static void drain(const std::shared_ptr<State> &state);
    static void dispatch(const std::shared_ptr<State> &state, const Snapshot &listeners, const Queued &event);

    std::shared_ptr<State> m_state;
};

// The single bus of the application, made on first use.
CoreEventManager &coreEventManager();
