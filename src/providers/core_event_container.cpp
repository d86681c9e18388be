/*
 * Receives the core's events and turns them into cell updates and calls on the injected functions.
 * The on* handlers do nothing once dispose() has run. Logs, delays and connections are applied
 * directly or in batches, while delay and provider events both end in a debounced rebuild of the
 * groups. Two guards work side by side: m_mounted covers code entered through the object, and the
 * shared m_alive flag covers callbacks and coroutines that may finish after the object is gone.
 */
#include "providers/core_event_container.h"

#include "foundation/masking.h"
#include "foundation/timing.h"
#include "providers/app_cells.h"

#include <QTimer>

CoreEventContainer::CoreEventContainer(RuntimeCells &cells, CoreEventContainerDeps deps, CoreEventManager *bus)
    : m_cells(cells), m_deps(std::move(deps)), m_bus(bus)
{
    if (m_bus)
        m_bus->addListener(this);
}

CoreEventContainer::~CoreEventContainer() { dispose(); }

void CoreEventContainer::dispose()
{
    // The destructor calls this again after an explicit dispose, so a second run has to stop here.
    if (!m_mounted)
        return;
    // Both flags fall before the teardown, so whatever it triggers already finds the container
    // closed. Setting *m_alive matters because a disposed container can still exist, and then a
    // weak_ptr to the flag has not expired.
    m_mounted = false;
    *m_alive = false;
    m_watches.clear();
    if (m_flushTimer)
        m_flushTimer->stop();
    m_flushTimer.reset();
    m_delayQuietTimer.reset();
    m_pending.clear();
    if (m_bus)
        m_bus->removeListener(this);
    m_bus = nullptr;
}

bool CoreEventContainer::isSuppressedError(const QString &payload)
{
    // The payload is lowered once, so the search strings below must be lower case.
    const QString t = payload.toLower();
    if (t.contains(QLatin1String("configuration file")) && t.contains(QLatin1String("is empty")))
        return true;
    // All three parts are needed: "stat /home/u/.config/mihomo/config.yaml: no such file or
    // directory" is suppressed, while the same complaint about /tmp/other.dat is not.
    return t.contains(QLatin1String("stat ")) && t.contains(QLatin1String("no such file"))
        && (t.contains(QLatin1String("config.yaml")) || t.contains(QLatin1String(".config/mihomo")));
}

void CoreEventContainer::onLog(const Log &log)
{
    if (!m_mounted)
        return;
    Log masked = log;
    masked.payload = filterSensitiveDomains(log.payload);
    m_cells.logs->addLog(masked);
    // The line is already in the log list here, so suppression affects the toast alone.
    if (masked.logLevel != LogLevel::error || isSuppressedError(log.payload))
        return;
    // The closure takes copies instead of this, so it stays valid however late the throttler runs
    // it. One key serves all error texts, so different errors share the interval.
    auto toast = m_deps.showErrorToast;
    const QString text = masked.payload;
    throttler().call(
        TaskKey(FunctionTag::coreErrorNotifier),
        [toast, text]() {
            if (toast)
                toast(text);
        },
        kErrorToastIntervalMs, true);
}

void CoreEventContainer::onDelay(const Delay &delay)
{
    if (!m_mounted)
        return;
    if (m_deps.setDelay)
        m_deps.setDelay(delay);
    m_lastDelayAt = Clock::instance().monotonicMs();
    if (!m_delayQuietTimer) {
        m_delayQuietTimer = Clock::instance().createTimer(this);
        m_delayQuietTimer->setSingleShot(true);
        connect(m_delayQuietTimer.get(), &Timer::timeout, this, [this]() { restartDelayQuiet(); });
    }
    // A running timer is left alone; restarting it per event would let a steady stream postpone
    // the check without end.
    if (!m_delayQuietTimer->isActive())
        m_delayQuietTimer->start(kDelayQuietCheckMs);
}

// The groups are rebuilt kGroupsQuietMs after the last delay event: the
// debounce is restarted here with what is left of that quiet period.
void CoreEventContainer::restartDelayQuiet()
{
    if (!m_mounted)
        return;
    // Time already passed is subtracted, so the wait counts from the last event and not from this
    // check. With events at 0 and 60 ms, the timer fires at 100, since is 40, and the debounce
    // gets 4960 ms, ending at 5060.
    const qint64 since = Clock::instance().monotonicMs() - m_lastDelayAt;
    std::weak_ptr<bool> alive = m_alive;
    auto update = m_deps.updateGroups;
    debouncer().call(
        TaskKey(FunctionTag::updateDelay),
        [alive, update]() {
            auto flag = alive.lock();
            if (flag && *flag && update)
                update();
        },
        std::max<qint64>(0, kGroupsQuietMs - since));
}

void CoreEventContainer::onRequest(const TrackerInfo &connection)
{
    if (!m_mounted)
        return;
    m_pending.append(connection);
    if (m_pending.size() >= kFlushCount) {
        // The timer belongs to the batch being flushed; stopped here, it cannot cut short the wait
        // of the next one.
        if (m_flushTimer)
            m_flushTimer->stop();
        flush();
        return;
    }
    // The wait runs from the first connection of a batch, and later ones do not extend it.
    if (m_flushTimer && m_flushTimer->isActive())
        return;
    if (!m_flushTimer) {
        m_flushTimer = Clock::instance().createTimer(this);
        m_flushTimer->setSingleShot(true);
        connect(m_flushTimer.get(), &Timer::timeout, this, [this]() { flush(); });
    }
    m_flushTimer->start(kFlushDelayMs);
}

void CoreEventContainer::flush()
{
    if (m_pending.isEmpty() || !m_mounted)
        return;
    // The queue is emptied before any cell changes, so a connection arriving while watchers run
    // joins the next batch instead of altering this loop.
    const QList<TrackerInfo> batch = std::exchange(m_pending, {});
    auto &requests = m_cells.requests;
    for (const TrackerInfo &connection : batch) {
        if (requests->isDisposed())
            continue;
        FixedList<TrackerInfo> list = requests->value();
        requests->set(list.append(connection));
    }
}

void CoreEventContainer::onLoaded(const QString &providerName)
{
    if (!m_mounted)
        return;
    loaded(providerName);
}

QCoro::Task<> CoreEventContainer::loaded(QString providerName)
{
    // Taken before the first suspension, because reading m_alive afterwards would itself touch a
    // container that may be gone.
    std::weak_ptr<bool> alive = m_alive;
    std::optional<Json> provider;
    if (m_deps.fetchProvider) {
        auto task = m_deps.fetchProvider(providerName);
        provider = co_await std::move(task);
    }
    // Expired means destroyed, false means disposed but still existing. No member may be used
    // after the co_await until both are ruled out.
    if (alive.expired() || !*alive.lock())
        co_return;
    m_cells.providers->setProvider(provider);
    auto update = m_deps.updateGroups;
    debouncer().call(
        TaskKey(FunctionTag::loadedProvider),
        [alive, update]() {
            auto flag = alive.lock();
            if (flag && *flag && update)
                update();
        },
        kGroupsQuietMs);
}

void CoreEventContainer::onCrash(const QString &message)
{
    if (!m_mounted || m_cells.coreStatus->value() != CoreStatus::connected)
        return;
    crashed(message);
}

QCoro::Task<> CoreEventContainer::crashed(QString message)
{
    // Runs before the coroutine first suspends, so a second crash report fails the connected check
    // in onCrash and does not start another stop.
    m_cells.coreStatus->set(CoreStatus::disconnected);
    if (m_deps.markStopped)
        m_deps.markStopped();
    if (m_mounted && (!m_deps.inForeground || m_deps.inForeground()) && m_deps.showErrorToast)
        m_deps.showErrorToast(message);
    // Copies: the container may be gone by the time a stop finishes.
    auto stopListener = m_deps.stopListener;
    auto stopCore = m_deps.stopCore;
    // The listener stops before the core. Each call sits inside its own try, so a failure of the
    // first still lets the second run.
    if (stopListener) {
        try {
            auto task = stopListener();
            co_await std::move(task);
        } catch (...) {
        }
    }
    if (stopCore) {
        try {
            auto task = stopCore();
            co_await std::move(task);
        } catch (...) {
        }
    }
}

void CoreEventContainer::onGeoUpdate(const QString &type, bool updating, bool skipped, const std::optional<QString> &error)
{
    if (!m_mounted)
        return;
    // The core's names in any case ("geo-ip", "GeoSite", ...); an unknown
    // name fails this event only (the bus logs the dispatch failure).
    const GeoResource resource = geoResourceFromJson(type.toLower());
    // The enum value is the index into names, so the toast and the handler get the spelling used
    // there, not the one the core sent.
    const QString name = QString::fromLatin1(EnumMeta<GeoResource>::names[static_cast<size_t>(resource)]);
    if (updating && m_deps.showInfoToast)
        m_deps.showInfoToast(m_deps.geoUpdatingText ? m_deps.geoUpdatingText(name) : QStringLiteral("Updating %1...").arg(name));
    if (m_deps.handleGeoUpdate)
        m_deps.handleGeoUpdate(name, updating, skipped, error.value_or(QString()));
}

void CoreEventContainer::scheduleFullSetup()
{
    if (!m_mounted)
        return;
    std::weak_ptr<bool> alive = m_alive;
    auto setup = m_deps.fullSetup;
    // The flag is tested when the closure runs, not when it is scheduled, so a dispose in between
    // cancels the setup.
    auto run = [alive, setup]() {
        auto flag = alive.lock();
        if (flag && *flag && setup)
            setup();
    };
    if (m_deps.afterNextFrame)
        m_deps.afterNextFrame(run);
    else
        QTimer::singleShot(0, this, run);
}

void CoreEventContainer::setLogStream(bool on)
{
    if (on) {
        if (m_deps.startLog)
            m_deps.startLog();
    } else if (m_deps.stopLog) {
        m_deps.stopLog();
    }
}
