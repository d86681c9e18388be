#pragma once
// Profile maintenance: refreshing a profile from its source, storing and
// deleting profiles (with their files and the core's caches), the periodic
// refresh of due profiles, the start-up removal of local copies of the
// service subscription, and the repair of custom groups after an update.

#include "models/profile.h"
#include "models/rule.h"
#include "providers/database_cells.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class Database;
class StateContainer;

struct ProfilesActionDeps {
    StateContainer *container = nullptr;
    std::shared_ptr<Profiles> profiles;
    // Downloads, checks and stores a profile's configuration
    // (ProfileExtension::update with the core's validator).
    std::function<QCoro::Task<Profile>(Profile)> downloadProfile;
    // The core's "clearEffect" for a profile id (its reply text).
    std::function<QCoro::Task<QString>(qint64)> coreClearEffect;
    // The profile's raw configuration from the core.
    std::function<QCoro::Task<Json>(qint64)> coreGetConfig;
    // The stored custom groups of a profile, and their replacement.
    std::function<QCoro::Task<QList<ProxyGroup>>(qint64)> readCustomGroups;
    std::function<QCoro::Task<>(qint64, QList<ProxyGroup>)> writeCustomGroups;
    // The setup action: the debounced unforced apply, and stopping the proxy.
    std::function<void()> applyProfileDebounce;
    std::function<void()> stopRunning;
    // Host names of the service (API and subscription hosts).
    std::function<QStringList()> serviceHosts;
};

// The deps that talk to the core controller and the database.
void useCoreAndDatabase(ProfilesActionDeps &deps, Database *database);

class ProfilesAction {
public:
    static constexpr qint64 kAutoUpdateIntervalMs = 1200 * 1000;

    explicit ProfilesAction(ProfilesActionDeps deps);

    QCoro::Task<> updateProfile(Profile profile);
    void putProfile(Profile profile);
    QCoro::Task<> deleteProfile(qint64 id);
    QCoro::Task<> clearEffect(qint64 id);
    QCoro::Task<> autoUpdateProfiles();
    void cleanupDuplicateSubscriptionProfiles();
    QCoro::Task<> repairCustomProxyGroupsAfterUpdate(qint64 id);

    // Whether a profile is due: automatic update on, and never updated or
    // last updated more than its period before nowMs.
    static bool isDue(const Profile &profile, qint64 nowMs);
    // A subscription address for comparison: scheme and host lower-cased,
    // default port and trailing slashes dropped, query kept.
    static QString normalizeSubscriptionUrl(const QString &url);
    // Whether a local profile is a copy of the service subscription.
    static bool isServiceSubscriptionCopy(const Profile &profile, const QString &subscriptionUrl,
                                          const QStringList &serviceHosts);

private:
    ProfilesActionDeps m_deps;
};
