#pragma once
// The service subscription as the local subscription profile (id 999999):
// the subscription answer from the panel, the configuration downloaded from
// an ordered list of candidate addresses (each checked by the core), the
// API-host retry of the primary dialect, storing it as the current profile
// and applying it silently.
//
// Static operations over a handle (SubscriptionRef) that start-up installs
// once with SubscriptionProfileSync::install; the home page's loader and the
// explicit update-nodes action read it back with SubscriptionProfileSync::ref().

#include "models/profile.h"
#include "models/subscribe_info.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Actions;
class ApiService;
class ConfigService;
struct DerivedCells;
class PanelState;
class Profiles;
class ProfilesAction;
class StateContainer;
struct ProfileCells;

// Everything the subscription road reaches. The pointers are required; the
// callables are optional seams with the defaults noted.
struct SubscriptionSyncEnv {
    StateContainer *state = nullptr;      // groups, init, current profile id
    std::shared_ptr<Profiles> profiles;   // the stored profiles
    ProfileCells *profileCells = nullptr; // the current profile
    DerivedCells *derived = nullptr;      // the groups of the current view
    Actions *actions = nullptr;           // setup, core and proxies actions
    ProfilesAction *profilesAction = nullptr;
    PanelState *panel = nullptr;          // subscription info, status, refresh signal
    ApiService *api = nullptr;
    ConfigService *config = nullptr;

    // Downloads, checks and stores one profile's configuration. Default:
    // ProfileExtension::update with the core's validateConfigBytes.
    std::function<QCoro::Task<Profile>(Profile)> downloadProfile;
    // The expired-session route. Default: SessionAuth::navigateToLoginAfterSessionExpired.
    std::function<QCoro::Task<>()> navigateToLoginAfterSessionExpired;
    // The dashboard's campus host refresh (true when it changed something).
    // None: the step is skipped.
    std::function<QCoro::Task<bool>()> refreshCampusHosts;
    // Whether the core process is running. Default: the core facade's connection.
    std::function<bool()> coreProcessRunning;
    // The life of the run the pointers above belong to: the sync's coroutines
    // resume only while it lasts. Default: the actions' life.
    std::weak_ptr<const void> life;
};

using SubscriptionRef = std::shared_ptr<const SubscriptionSyncEnv>;

// Result of the explicit update: exactly one of errorMessage and profile is set.
struct SubscriptionImportResult {
    std::optional<QString> errorMessage;
    std::optional<Profile> profile;
    bool usedLocalFallback = false;
};

class SubscriptionProfileSync {
public:
    static constexpr qint64 kImportLimitMs = 90'000;
    static constexpr qint64 kSubscribeInfoLimitMs = 50'000;
    static constexpr qint64 kDownloadLimitMs = 40'000;
    static constexpr qint64 kSessionWaitLimitMs = 35'000;
    static constexpr qint64 kCoreInitLimitMs = 35'000;
    static constexpr qint64 kCorePollMs = 100;
    static constexpr qint64 kCorePollWindowMs = 15'000;
    static constexpr qint64 kApplyLimitMs = 55'000;
    static constexpr qint64 kGroupReloadLimitMs = 5'000;
    static constexpr qint64 kDefaultPeriodSeconds = 86'400;

    // ---- the handle ----
    // Checks the required pointers (throws std::invalid_argument naming the
    // missing ones), fills the default seams and makes the handle current.
    static SubscriptionRef install(SubscriptionSyncEnv env);
    // The installed handle, or null before install (and after uninstall).
    static SubscriptionRef ref();
    static void uninstall();

    // ---- operations ----
    static QCoro::Task<SubscriptionImportResult> importOrUpdateNodesWithFallback(SubscriptionRef ref);
    static QCoro::Task<Profile> importOrUpdateNodes(SubscriptionRef ref);
    static QCoro::Task<SubscribeResponse> fetchSubscribeInfo(SubscriptionRef ref, bool force, bool sessionPrepared = false);
    static QCoro::Task<> ensureSessionReady(SubscriptionRef ref);
    static QCoro::Task<> ensureCoreReady(SubscriptionRef ref);
    static Profile readSubscriptionProfile(const SubscriptionRef &ref);
    static bool hasUrlProfile(const SubscriptionRef &ref);
    static QCoro::Task<> applyCurrentProfile(SubscriptionRef ref, bool force = true);
    static QCoro::Task<Profile> persistAndApply(SubscriptionRef ref, Profile profile);
    static QCoro::Task<std::optional<Profile>> tryFetchProfileYamlForSubscribe(SubscriptionRef ref, QString address, Profile profile,
                                                                               std::optional<QString> savedUrl = std::nullopt);
    static QCoro::Task<std::optional<Profile>> tryFetchProfileYaml(SubscriptionRef ref, QStringList alternates,
                                                                   std::optional<QString> savedUrl, QString address, Profile profile);
    static QCoro::Task<Profile> fetchProfileYaml(SubscriptionRef ref, QString address, Profile profile);

    // ---- pure parts ----
    // The address, each alternate, then the saved address: trimmed, without
    // blanks or repeats.
    static QStringList candidateSubscribeUrls(const QStringList &alternates, const QString &address, const std::optional<QString> &savedUrl);
    // The second dialect's extra candidates for address (empty otherwise).
    static QStringList ppanelSubscribeUrlAlternates(const SubscriptionRef &ref, const QString &address);
    // Whether a failed download may be tried once more on the API host.
    static bool shouldTryApiDomainSubscribeFallback(const SubscriptionRef &ref, const QString &address);
    // The user-facing text of an error in the current language.
    static QString formatUpdateError(const std::exception_ptr &error);
    // Whether an error is a time-out of the import, a download or an apply.
    static bool isTimeoutError(const std::exception_ptr &error);
    // Id 999999, no label or address, updated automatically once a day.
    static Profile defaultSubscriptionProfile();
};
