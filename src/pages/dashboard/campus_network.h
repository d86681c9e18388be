#pragma once
// Campus network mode: the proxy servers' addresses pinned as host entries in
// the user's core settings patch (hosts + DNS use-hosts), from the remote
// configuration's "campusHosts" or from DNS-over-HTTPS lookups of the current
// profile's server domains. The mode owns exactly the entries it wrote (the
// managed keys): refresh and switch-off touch those and nothing else, and a
// host entry of the user's own always wins over one of the mode.
//
// Enable, disable and refresh run one after another on one queue; a refresh
// re-checks the mode before it writes and gives way to any switch requested
// while it looked names up, so it can never undo a switch-off.

#include "models/clash_config.h"
#include "models/profile.h"
#include "models/remote_config.h"
#include "providers/cell.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Preferences;

// The operator line whose client subnet the lookups send (in memory only).
enum class CampusOperator { auto_, telecom, unicom, mobile };

namespace CampusOperatorExt {
inline constexpr CampusOperator kAll[] = {CampusOperator::auto_, CampusOperator::telecom, CampusOperator::unicom,
                                          CampusOperator::mobile};
QString label(CampusOperator op);
std::optional<QString> clientSubnet(CampusOperator op);
} // namespace CampusOperatorExt

// What the mode reads and calls. Every member is required except
// updateProfile (none: the profile is not refreshed after a switch-on).
struct CampusNetworkEnv {
    Preferences *preferences = nullptr;
    std::shared_ptr<cells::Cell<PatchClashConfig>> patchClashConfig;
    std::shared_ptr<cells::Cell<bool>> overrideDns;
    // The remote configuration held now (none: fetch it).
    std::function<std::shared_ptr<const RemoteConfig>()> heldRemoteConfig;
    std::function<QCoro::Task<RemoteConfig>()> fetchRemoteConfig;
    // The current profile when an id is set and the profile exists.
    std::function<std::optional<Profile>()> currentProfile;
    // The profile's server domains (campus::extractServerDomainsFromProfile).
    std::function<QCoro::Task<QStringList>(Profile)> serverDomains;
    // Domain to address (CampusDohLookup::buildHostsFromDomains).
    std::function<QCoro::Task<StringMap>(QStringList, std::optional<QString>)> resolveHosts;
    // CoreAction::restartCore: false is a failure.
    std::function<QCoro::Task<bool>()> restartCore;
    std::function<QCoro::Task<>(Profile)> updateProfile;
};

class CampusNetworkService {
public:
    static constexpr const char *kEnabledKey = "campus_network_enabled";
    static constexpr const char *kManagedHostsKey = "campus_managed_hosts_keys";
    static constexpr const char *kPreUseHostsKey = "campus_pre_use_hosts";

    // Throws std::invalid_argument naming the missing parts.
    explicit CampusNetworkService(CampusNetworkEnv env);
    ~CampusNetworkService();
    CampusNetworkService(const CampusNetworkService &) = delete;
    CampusNetworkService &operator=(const CampusNetworkService &) = delete;

    // campusNetworkEnabledProvider / campusOperatorProvider.
    const std::shared_ptr<cells::Cell<bool>> &enabledCell() const;
    const std::shared_ptr<cells::Cell<CampusOperator>> &operatorCell() const;

    // The switch-on: entries from the remote configuration, else resolved
    // from the current profile's servers; written, then the core restarted
    // and the profile refreshed (its errors ignored). Fails with the texts
    // failedToExtractDomain, domainIpResolutionFailed, noFoundSubscription
    // (nothing written) or coreRestartFailed (written, the core not back).
    QCoro::Task<> enable();
    // The switch-off: the managed entries removed, use-hosts restored, the
    // core restarted (coreRestartFailed when it does not come back).
    QCoro::Task<> disable();
    // Keeps the managed entries current while the mode is on: true when they
    // changed and the core restarted. Errors of the configuration fetch and a
    // failed restart pass to the caller.
    QCoro::Task<bool> refreshHostsIfEnabled();
    // Start-up: the flag cell from the preferences, once. Afterwards the
    // preference always holds "1" or "0"; a user's own hosts are never taken
    // over, and the DNS override is switched off while the mode is on.
    void migrateLegacyOverrideDns();

    // The card's switch value: the flag cell.
    bool isEnabledSync() const;
    // From the preferences: "1" on, "0" off, otherwise on when managed keys
    // are recorded.
    bool isEnabledFromPreferences() const;
    QStringList managedHostKeys() const;

    // "address domain" entries of campusHosts (a later one wins).
    static StringMap parseCampusHostsFromConfig(const RemoteConfig &config);
    // The set stored under kManagedHostsKey: trimmed texts, blanks dropped;
    // absent, blank or malformed values give the empty set.
    static QStringList decodeManagedKeys(const std::optional<QString> &stored);

    // The seam the subscription road calls after a profile update.
    std::function<QCoro::Task<bool>()> refreshHook();

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};
