#pragma once
// Update marks of long-running core updates, the sweep that drops marks the
// core never finished, and the update of the geo databases.

#include "foundation/clock.h"
#include "models/clash_config.h"
#include "providers/cell.h"

#include <QMap>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>


// updatingKeysProvider: the keys of updates in progress. Each start hands out
// a token and needs its own stop; a stale stop cannot end a newer update.
class UpdatingKeys : public cells::Cell<cells::Shared<QSet<QString>>> {
public:
    explicit UpdatingKeys(std::shared_ptr<cells::Cell<CoreStatus>> coreStatus);

    int start(const QString &key);
    void stop(const QString &key, int token);
    void stopKeys(const QStringList &keys);
    bool contains(const QString &key) const { return value()->contains(key); }
    std::optional<UpdatingScope> scopeOf(const QString &key) const;

private:
    void discard(const QStringList &keys);

    QMap<QString, QSet<int>> m_tokens;
    QMap<QString, UpdatingScope> m_scopes;
    int m_counter = 0;
    cells::Subscription m_statusWatch;
};

// updatingActionProvider: every 30 s ages each core-scoped mark by 30 s and
// drops the marks whose age reached 180 s; the timer runs only while marks
// exist.
class UpdatingAction {
public:
    static constexpr qint64 kSweepMs = 30'000;
    static constexpr qint64 kStaleMs = 180'000;

    explicit UpdatingAction(std::shared_ptr<UpdatingKeys> keys);
    ~UpdatingAction();
    bool sweepRunning() const { return m_timer != nullptr; }

private:
    void sweep();

    std::shared_ptr<UpdatingKeys> m_keys;
    QMap<QString, qint64> m_ages;
    std::unique_ptr<Timer> m_timer;
    cells::Subscription m_watch;
};

struct GeoResourceDeps {
    std::shared_ptr<UpdatingKeys> keys;
    std::shared_ptr<UpdatingAction> updating;
    std::shared_ptr<cells::Cell<CoreStatus>> coreStatus;
    std::shared_ptr<cells::Cell<PatchClashConfig>> patchClashConfig;
    // The setup action: a forced silent apply (awaited), and the debounced
    // forced apply.
    std::function<QCoro::Task<>()> applyProfileForced;
    std::function<void()> applyProfileDebounceForced;
    // The core's "updateGeoData" (empty reply: accepted).
    std::function<QCoro::Task<QString>(QString name)> updateGeoData;
    // A transient notice (level, text).
    std::function<void(MessageLevel, QString)> showNotice;
};

class GeoResourceAction {
public:
    explicit GeoResourceAction(GeoResourceDeps deps);

    QCoro::Task<> updateGeoResource(GeoResource resource);
    // Throws the url tip for an address that is not a web address.
    void updateGeoResourceUrl(GeoResource resource, const QString &url);
    // One geo update event of the core.
    void handleCoreUpdate(const QString &name, bool updating, bool skipped, const QString &error);

    bool isRequested(GeoResource resource) const { return m_requested.contains(resource); }

private:
    void startUpdating(GeoResource resource);
    void stopUpdating(GeoResource resource, std::optional<int> token);

    GeoResourceDeps m_deps;
    QSet<GeoResource> m_requested;
    QMap<GeoResource, int> m_tokens;
    cells::Subscription m_statusWatch;
};
