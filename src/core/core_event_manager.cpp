/*
 * Turns the core's JSON messages into events and hands them to the registered listeners from the
 * event loop, not from inside the sender's call. Senders append to one queue, which keeps events
 * and ready-made logs in the order sent, and a single zero-delay timer empties it. Queue,
 * listeners and flags live in a shared State that the timer also holds, so a drain that fires
 * after the manager is gone still has valid data and finds it closed. There is no lock: drains run
 * on the application object's thread, and the other calls belong there too.
 */
#include "core/core_event_manager.h"

#include "foundation/async.h"
#include "foundation/logging.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

QString errorText(const std::exception &e) { return exceptionText(e); }

// The data of a "geoUpdate" event: "type" and "updating" required, "skipped"
// false when absent, "error" optional.
void deliverGeoUpdate(CoreEventListener *listener, const Json &data)
{
    if (!data.is_object())
        throw rec::TypeError(QStringLiteral("Map"), data);
    const Json &type = json::at(data, "type");
    const Json &updating = json::at(data, "updating");
    if (!type.is_string())
        throw rec::TypeError(QStringLiteral("String"), type, QStringLiteral("type"));
    if (!updating.is_boolean())
        throw rec::TypeError(QStringLiteral("bool"), updating, QStringLiteral("updating"));
    bool skipped = false;
    // A null "skipped" or "error" is treated like an absent one; a value of another type is
    // refused.
    if (const auto it = data.find("skipped"); it != data.end() && !it->is_null()) {
        if (!it->is_boolean())
            throw rec::TypeError(QStringLiteral("bool"), *it, QStringLiteral("skipped"));
        skipped = it->get<bool>();
    }
    std::optional<QString> error;
    if (const auto it = data.find("error"); it != data.end() && !it->is_null()) {
        if (!it->is_string())
            throw rec::TypeError(QStringLiteral("String"), *it, QStringLiteral("error"));
        error = QString::fromStdString(it->get<std::string>());
    }
    // Reached after all fields have been checked, so a listener gets a whole update or none. Data
    // of {"type": "x", "updating": true} arrives as "x", true, false and no error.
    listener->onGeoUpdate(QString::fromStdString(type.get<std::string>()), updating.get<bool>(), skipped, error);
}

QString textData(const Json &data)
{
    if (!data.is_string())
        throw rec::TypeError(QStringLiteral("String"), data);
    return QString::fromStdString(data.get<std::string>());
}

// The data is parsed anew for each listener. A parse error is thrown before the listener is called
// and is caught in dispatch, so bad data is logged once per listener.
void deliver(CoreEventListener *listener, const CoreEvent &event)
{
    switch (event.type) {
    case CoreEventType::log:
        listener->onLog(Log::fromJson(event.data));
        break;
    case CoreEventType::delay:
        listener->onDelay(Delay::fromJson(event.data));
        break;
    case CoreEventType::request:
        listener->onRequest(TrackerInfo::fromJson(event.data));
        break;
    case CoreEventType::loaded:
        listener->onLoaded(textData(event.data));
        break;
    case CoreEventType::crash:
        listener->onCrash(textData(event.data));
        break;
    case CoreEventType::geoUpdate:
        deliverGeoUpdate(listener, event.data);
        break;
    }
}

} // namespace

QList<CoreEvent> coreEventsFromData(const Json &data)
{
    return coreEventsFromData(Json(data));
}

namespace {

// Reads one event, moving its data out of the element: the rest of the
// element is read as it is, the data is taken over as it was sent.
void appendCoreEvent(QList<CoreEvent> &events, Json &element)
{
    if (!element.is_object())
        return;
    // This iterator is used again in the catch below, so element must not gain or lose members in
    // between.
    const auto dataAt = element.find("data");
    Json data;
    if (dataAt != element.end())
        data = std::move(*dataAt); // leaves null behind
    try {
        // The event is read while "data" is null, which spares a copy of the payload; the real
        // data is put in right after.
        CoreEvent event = CoreEvent::fromJson(element);
        event.data = std::move(data);
        events.append(std::move(event));
    } catch (const std::exception &) {
        // Read again with the data in place, so the message is the same.
        if (dataAt != element.end())
            *dataAt = std::move(data);
        try {
            events.append(CoreEvent::fromJson(element));
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("Unable to parse Core event: ") + errorText(e), LogLevel::error);
        }
    }
}

} // namespace

QList<CoreEvent> coreEventsFromData(Json &&data)
{
    QList<CoreEvent> events;
    // Elements are handled one by one: a bad one is dropped and the others are kept. Anything that
    // is not an object, null included, adds no event and no log line.
    if (data.is_array()) {
        events.reserve(qsizetype(data.size()));
        for (Json &element : data)
            appendCoreEvent(events, element);
    } else {
        appendCoreEvent(events, data);
    }
    return events;
}

CoreEventManager::CoreEventManager() : m_state(std::make_shared<State>()) {}

CoreEventManager::~CoreEventManager() { dispose(); }

void CoreEventManager::sendEvent(const CoreEvent &event)
{
    // Checked here as well as in the overload below, to spare the copy when closed.
    if (m_state->closed)
        return;
    sendEvent(CoreEvent(event));
}

void CoreEventManager::sendEvent(CoreEvent &&event)
{
    if (m_state->closed)
        return;
    enqueue(std::move(event));
}

void CoreEventManager::sendLogs(std::span<Log> logs)
{
    if (m_state->closed || logs.empty())
        return;
    // The caller's logs are moved from and must not be read afterwards. The whole batch shares one
    // drain.
    for (Log &log : logs)
        m_state->queue.emplace_back(std::in_place_type<Log>, std::move(log));
    scheduleDrain();
}

void CoreEventManager::enqueue(Queued &&event)
{
    m_state->queue.push_back(std::move(event));
    scheduleDrain();
}

void CoreEventManager::scheduleDrain()
{
    // At most one timer is pending; events sent before it fires are taken by the same drain.
    if (m_state->drainScheduled)
        return;
    m_state->drainScheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [state = m_state]() { drain(state); });
}

void CoreEventManager::drain(const std::shared_ptr<State> &state)
{
    // Cleared before the loop, so an event sent by a listener can schedule a new drain. The
    // running loop usually takes that event itself, and the later drain then finds the queue
    // empty.
    state->drainScheduled = false;
    // Every listener registered when an event's dispatch begins gets it, even
    // one that an earlier listener removes meanwhile; one that was destroyed
    // meanwhile is skipped. The snapshot is taken again only when the
    // listeners changed since.
    Snapshot listeners;
    std::optional<quint64> snapshotVersion;
    while (!state->closed && !state->queue.empty()) {
        // The event leaves the queue before it is dispatched, because a listener may send more
        // events or dispose the manager, which clears the queue.
        const Queued event = std::move(state->queue.front());
        state->queue.pop_front();
        // An unset version differs from any number, so the first event takes a snapshot. A hundred
        // events with unchanged listeners share that one, while a listener added during an event
        // gets the next event, not the current one.
        if (snapshotVersion != state->listenersVersion) {
            listeners.clear();
            listeners.reserve(state->listeners.size());
            for (CoreEventListener *listener : state->listeners)
                listeners.emplace_back(listener, listener->m_lifetime);
            snapshotVersion = state->listenersVersion;
        }
        dispatch(state, listeners, event);
    }
}

void CoreEventManager::dispatch(const std::shared_ptr<State> &state, const Snapshot &listeners, const Queued &event)
{
    // Logs from sendLogs are already parsed and go straight to onLog; other events pass through
    // deliver.
    const Log *log = std::get_if<Log>(&event);
    const CoreEventType type = log ? CoreEventType::log : std::get<CoreEvent>(event).type;
    for (const auto &[listener, lifetime] : listeners) {
        // A listener may dispose the manager, and the remaining ones then no longer get this
        // event.
        if (state->closed)
            return;
        if (lifetime.expired())
            continue;
        // The try is inside the loop, so a listener that throws does not keep the event from those
        // after it.
        try {
            if (log)
                listener->onLog(*log);
            else
                deliver(listener, std::get<CoreEvent>(event));
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("Unable to dispatch Core event ") + wireName(type) + QStringLiteral(": ") + errorText(e),
                              LogLevel::error);
        } catch (...) {
            commonPrint().log(QStringLiteral("Unable to dispatch Core event ") + wireName(type) + QStringLiteral(": unknown error"),
                              LogLevel::error);
        }
    }
}

void CoreEventManager::addListener(CoreEventListener *listener)
{
    if (m_state->closed || !listener)
        return;
    // Duplicates are not filtered: a listener added twice gets each event twice, and one
    // removeListener call takes out both entries.
    m_state->listeners.push_back(listener);
    ++m_state->listenersVersion;
}

void CoreEventManager::removeListener(CoreEventListener *listener)
{
    if (std::erase(m_state->listeners, listener) > 0)
        ++m_state->listenersVersion;
}

void CoreEventManager::dispose()
{
    if (m_state->closed)
        return;
    // Events still queued are dropped undelivered. The flag also stops a drain that is running
    // right now, as it looks at the same State.
    m_state->closed = true;
    m_state->listeners.clear();
    m_state->queue.clear();
}

void CoreEventManager::reopen()
{
    // An open manager keeps its listeners and queue. After a real reopening there are no
    // listeners, so they have to be added again.
    if (!m_state->closed)
        return;
    // A fresh state: a drain still queued for the closed one finds it closed.
    m_state = std::make_shared<State>();
}

CoreEventManager &coreEventManager()
{
    static CoreEventManager *manager = new CoreEventManager();
    return *manager;
}
