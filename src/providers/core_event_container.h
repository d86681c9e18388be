#pragma once
// The one listener of the core event bus: turns the core's events into
// changes of the state cells (log list, delays, connections, providers, core
// status, geo update marks) with their batching and quiet periods, and sends
// the settings that need work in the core (current profile, update
// parameters, the log stream) to it.

#include "core/core_event_manager.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "providers/cell.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct RuntimeCells;

// What the container does outside the cells; start-up fills these from the
// actions and the core facade, tests with recording fakes.
struct CoreEventContainerDeps {
    std::function<void(const Delay &)> setDelay;                 // ProxiesAction.setDelay
    std::function<void()> updateGroups;                          // ProxiesAction.updateGroupsDebounce
    std::function<QCoro::Task<std::optional<Json>>(QString)> fetchProvider; // the core's provider, as JSON
    std::function<void()> markStopped;                           // SetupAction.markStopped
    std::function<QCoro::Task<>()> stopListener;                 // failures are swallowed
    std::function<QCoro::Task<>()> stopCore;                     // failures are swallowed
    std::function<bool()> inForeground;                          // application state resumed
    std::function<void(const QString &)> showErrorToast;
    std::function<void(const QString &)> showInfoToast;
    std::function<QString(const QString &)> geoUpdatingText;     // "Updating <name>..."
    // GeoResourceAction.handleCoreUpdate(name, updating, skipped, error).
    std::function<void(const QString &, bool, bool, const QString &)> handleGeoUpdate;
    std::function<void()> fullSetup;                             // after the next frame
    std::function<void()> updateConfigDebounce;
    std::function<void()> startLog;
    std::function<void()> stopLog;
    // Runs fn after the next frame; without one fn runs on the next turn of
    // the event loop.
    std::function<void(std::function<void()>)> afterNextFrame;
};

class CoreEventContainer final : public QObject, public CoreEventListener {
public:
    static constexpr int kFlushCount = 100;
    static constexpr qint64 kFlushDelayMs = 300;
    static constexpr qint64 kErrorToastIntervalMs = 3000;
    static constexpr qint64 kGroupsQuietMs = 5000;
    // Delay events come by the thousand during a test run: the quiet period
    // after them is restarted once per this interval, not once per event.
    static constexpr qint64 kDelayQuietCheckMs = 100;

    // Registers with bus (when given). The watches are opened by watch().
    CoreEventContainer(RuntimeCells &cells, CoreEventContainerDeps deps, CoreEventManager *bus = nullptr);
    ~CoreEventContainer() override;

    // The four settings watches, in this order: the current setup state's
    // profile id, the current profile id, the update parameters (each change
    // compared by value) and openLogs (delivered once at once).
    template <typename A, typename B, typename C, typename D>
    void watch(const std::shared_ptr<A> &setupProfileId, const std::shared_ptr<B> &currentProfileId,
               const std::shared_ptr<C> &updateParams, const std::shared_ptr<D> &openLogs)
    {
        m_watches.push_back(setupProfileId->listen([this]() { scheduleFullSetup(); }));
        m_watches.push_back(currentProfileId->listen([this]() { scheduleFullSetup(); }));
        m_watches.push_back(updateParams->listen([this]() {
            if (m_deps.updateConfigDebounce)
                m_deps.updateConfigDebounce();
        }));
        m_watches.push_back(openLogs->listen([this](bool on) { setLogStream(on); }));
        setLogStream(openLogs->value());
    }

    // Closes the watches, stops the flush timer, drops the pending connections
    // and leaves the bus. Later events and finishing work change nothing.
    void dispose();
    bool isMounted() const { return m_mounted; }
    qsizetype pendingCount() const { return m_pending.size(); }

    // True when an error line with this (masked) payload never becomes a
    // toast: the core's complaints about an empty or missing configuration.
    static bool isSuppressedError(const QString &payload);

    void onLog(const Log &log) override;
    void onDelay(const Delay &delay) override;
    void onRequest(const TrackerInfo &connection) override;
    void onLoaded(const QString &providerName) override;
    void onCrash(const QString &message) override;
    void onGeoUpdate(const QString &type, bool updating, bool skipped, const std::optional<QString> &error) override;

private:
    void flush();
    void restartDelayQuiet();
    void scheduleFullSetup();
    void setLogStream(bool on);
    QCoro::Task<> loaded(QString providerName);
    QCoro::Task<> crashed(QString message);

    RuntimeCells &m_cells;
    CoreEventContainerDeps m_deps;
    CoreEventManager *m_bus;
    bool m_mounted = true;
    QList<TrackerInfo> m_pending;
    std::unique_ptr<Timer> m_flushTimer;
    std::unique_ptr<Timer> m_delayQuietTimer;
    qint64 m_lastDelayAt = 0;
    std::vector<cells::Subscription> m_watches;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
