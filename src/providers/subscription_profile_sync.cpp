/*
 * Brings the service's subscription onto this machine: it readies the session and the core, asks
 * the panel for the address, downloads a configuration from the first candidate that works, then
 * stores it as the current profile and applies it. The operations reach their services through the
 * installed handle, which the coroutines take by value so that the environment outlives their
 * suspensions. Slow steps have their own time limits, and the whole import has one on top. The
 * fallback entry point turns failures into a result: after a time-out it settles for loaded
 * groups, after another error it retries from the saved address, and an invalid session is thrown
 * on to the caller.
 */
#include "providers/subscription_profile_sync.h"

#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/ppanel_account.h"
#include "common/panel/ppanel_adapters.h"
#include "common/panel/ppanel_http.h"
#include "common/panel/session_auth.h"
#include "core/core_controller.h"
#include "foundation/async.h"
#include "foundation/logging.h"
#include "l10n/error_texts.h"
#include "l10n/l10n.h"
#include "providers/actions/actions.h"
#include "providers/actions/profiles_action.h"
#include "providers/database_cells.h"
#include "providers/panel_state.h"
#include "providers/state_container.h"

#include <QUrl>

#include <stdexcept>

namespace {

// Holds the current handle. A function-local static is built on the first call, so its order
// against other statics does not matter.
SubscriptionRef &installedSubscriptionRef()
{
    static SubscriptionRef ref;
    return ref;
}

// The raw text, for logs and for matching known phrases; formatUpdateError gives the text meant
// for the user.
QString syncErrorText(const std::exception_ptr &error) { return exceptionText(error); }

// A null group list and an empty one both count as not loaded.
bool syncGroupsLoaded(const SubscriptionSyncEnv &env)
{
    const auto &groups = env.state->runtime.groups->value();
    return groups && !groups->isEmpty();
}

QString syncWithHttps(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://")))
        return t;
    return QStringLiteral("https://") + t;
}

// Gives the log only the host of an address, without its path and query; an address that does not
// parse gives an empty string.
QString syncHostOf(const QString &address)
{
    const QUrl url(syncWithHttps(address));
    return url.isValid() ? url.host() : QString();
}

// Applies and waits at most the apply limit; the result is not used.
QCoro::Task<> syncApplyBounded(SubscriptionRef ref, bool force)
{
    Actions *actions = ref->actions;
    auto applying = actions->setup.applyProfile(force, SetupAction::Preload{}, true);
    auto bounded = withTimeout(std::move(applying), SubscriptionProfileSync::kApplyLimitMs, QStringLiteral("applyProfile"));
    co_await guarded(ref->life, std::move(bounded));
}

// The import without its overall limit. Session and core come first because the panel request
// needs the one and the check of the downloaded configuration needs the other. Failures leave as
// exceptions, which importOrUpdateNodesWithFallback sorts.
QCoro::Task<Profile> syncImportBody(SubscriptionRef ref)
{
    const SubscriptionSyncEnv &env = *ref;
    if (!env.api->isLoggedIn())
        throwError(MessageException(appLocalizations().notLoggedInCannotGetSubscribe()));
    auto session = SubscriptionProfileSync::ensureSessionReady(ref);
    co_await guarded(ref->life, std::move(session));
    auto core = SubscriptionProfileSync::ensureCoreReady(ref);
    co_await guarded(ref->life, std::move(core));
    auto fetching = SubscriptionProfileSync::fetchSubscribeInfo(ref, true);
    const SubscribeResponse answer = co_await guarded(ref->life, std::move(fetching));
    const QString address = answer.data.subscribeUrl.value_or(QString()).trimmed();
    if (address.isEmpty())
        throwError(MessageException(appLocalizations().noFoundSubscription()));
    Profile profile = SubscriptionProfileSync::readSubscriptionProfile(ref);
    const QString saved = profile.url;
    // The saved address is passed separately so that it becomes the last candidate, after the
    // panel's address and its alternates. On a first import there is none, and the profile takes
    // the panel's address.
    std::optional<QString> savedUrl;
    if (saved.isEmpty())
        profile.url = address;
    else
        savedUrl = saved;
    auto trying = SubscriptionProfileSync::tryFetchProfileYamlForSubscribe(ref, address, profile, savedUrl);
    const std::optional<Profile> result = co_await guarded(ref->life, std::move(trying));
    if (!result)
        throwError(MessageException(appLocalizations().cannotGetConfigError()));
    auto storing = SubscriptionProfileSync::persistAndApply(ref, *result);
    co_return co_await guarded(ref->life, std::move(storing));
}

// Wrapped as one task so that the caller can put a single time limit around the whole reload.
QCoro::Task<> syncReloadGroups(SubscriptionRef ref)
{
    auto updating = ref->actions->proxies.updateGroups();
    co_await guarded(ref->life, std::move(updating));
}

} // namespace

// ---- the handle ----

SubscriptionRef SubscriptionProfileSync::install(SubscriptionSyncEnv env)
{
    // The names are gathered before throwing, so one exception reports them together: with state
    // and api unset the text ends in "state, api".
    QStringList missing;
    if (!env.state)
        missing << QStringLiteral("state");
    if (!env.profiles)
        missing << QStringLiteral("profiles");
    if (!env.profileCells)
        missing << QStringLiteral("profileCells");
    if (!env.derived)
        missing << QStringLiteral("derived");
    if (!env.actions)
        missing << QStringLiteral("actions");
    if (!env.profilesAction)
        missing << QStringLiteral("profilesAction");
    if (!env.panel)
        missing << QStringLiteral("panel");
    if (!env.api)
        missing << QStringLiteral("api");
    if (!env.config)
        missing << QStringLiteral("config");
    if (!missing.isEmpty())
        throw std::invalid_argument("subscription sync is missing: " + missing.join(QStringLiteral(", ")).toStdString());
    // The defaults below read through env.actions, so they must stay after the check for missing
    // pointers. A callable supplied by the caller is kept.
    if (!env.downloadProfile) {
        CoreController *core = env.actions->env.core;
        env.downloadProfile = [core](Profile profile) {
            return ProfileExtension::update(std::move(profile), [core](QByteArray bytes) { return core->validateConfigBytes(std::move(bytes)); });
        };
    }
    if (!env.navigateToLoginAfterSessionExpired) {
        ApiService *api = env.api;
        env.navigateToLoginAfterSessionExpired = [api]() { return SessionAuth::navigateToLoginAfterSessionExpired(*api); };
    }
    if (!env.coreProcessRunning) {
        CoreController *core = env.actions->env.core;
        env.coreProcessRunning = [core]() { return core && core->isConnected(); };
    }
    // expired() is also true for a weak_ptr that was never set, so a caller that leaves life out
    // gets the life of the actions.
    if (env.life.expired())
        env.life = env.actions->env.life;
    // The environment becomes const here and is shared by reference count. Installing again
    // replaces the current handle but does not alter the one that running coroutines hold.
    installedSubscriptionRef() = std::make_shared<const SubscriptionSyncEnv>(std::move(env));
    return installedSubscriptionRef();
}

SubscriptionRef SubscriptionProfileSync::ref() { return installedSubscriptionRef(); }

// Drops only the installed reference; a coroutine still holding its own copy keeps the environment
// until it ends.
void SubscriptionProfileSync::uninstall() { installedSubscriptionRef().reset(); }

// ---- pure parts ----

Profile SubscriptionProfileSync::defaultSubscriptionProfile()
{
    Profile p;
    p.id = Profile::kSubscriptionProfileId;
    p.autoUpdate = true;
    // 86,400 seconds, which is 24 hours.
    p.autoUpdateDuration = std::chrono::seconds(kDefaultPeriodSeconds);
    p.overwriteType = OverwriteType::standard;
    return p;
}

// The order is the order of the download attempts, and the first spelling of a repeat wins. With
// address "u1", alternates "u2" and " u1 " and saved address "u3", the result is "u1", "u2", "u3":
// the second "u1" matches once trimmed.
QStringList SubscriptionProfileSync::candidateSubscribeUrls(const QStringList &alternates, const QString &address,
                                                            const std::optional<QString> &savedUrl)
{
    QStringList out;
    auto add = [&out](const QString &text) {
        const QString t = text.trimmed();
        if (!t.isEmpty() && !out.contains(t))
            out.append(t);
    };
    add(address);
    for (const QString &alternate : alternates)
        add(alternate);
    if (savedUrl)
        add(*savedUrl);
    return out;
}

// Works from what is already in memory: the current configuration, the cached subscription row and
// the API base. If one of them is absent the list is empty, and the download goes on with the
// address and the saved one.
QStringList SubscriptionProfileSync::ppanelSubscribeUrlAlternates(const SubscriptionRef &ref, const QString &address)
{
    const auto config = ref->config->currentConfig();
    if (!config || !ConfigService::ossDeclaresPpanel(config.get()))
        return {};
    const std::optional<Json> row = PpanelHttp::cachedUserSubscribeRow;
    const QString base = currentApiBaseUrl().value_or(QString()).trimmed();
    if (!row || base.isEmpty())
        return {};
    const QStringList all = PpanelAdapters::resolveSubscribeUrlCandidates(PpanelAdapters::normalizePpanelApiBase(base),
                                                                          ossApiHostsForSubscribe(ref->config), *row,
                                                                          ref->config->ppanelSiteData(), QStringLiteral("clash"));
    const QString own = address.trimmed();
    QStringList out;
    // The comparison trims but the stored text does not; candidateSubscribeUrls trims and removes
    // repeats later.
    for (const QString &candidate : all)
        if (candidate.trimmed() != own)
            out.append(candidate);
    return out;
}

// The counterpart of ppanelSubscribeUrlAlternates: a configuration that declares the second
// dialect gets alternates and never this retry. With no configuration held, the decision rests on
// the two hosts alone.
bool SubscriptionProfileSync::shouldTryApiDomainSubscribeFallback(const SubscriptionRef &ref, const QString &address)
{
    const auto config = ref->config->currentConfig();
    if (config && ConfigService::ossDeclaresPpanel(config.get()))
        return false;
    const QString base = currentApiBaseUrl().value_or(QString()).trimmed();
    if (address.trimmed().isEmpty() || base.isEmpty())
        return false;
    const QUrl a(syncWithHttps(address), QUrl::StrictMode);
    const QUrl b(syncWithHttps(base), QUrl::StrictMode);
    if (!a.isValid() || !b.isValid())
        return false;
    // Only hosts are compared. Two addresses that differ just in port or path count as the same
    // host and give no retry.
    return !a.host().isEmpty() && !b.host().isEmpty() && a.host() != b.host();
}

QString SubscriptionProfileSync::formatUpdateError(const std::exception_ptr &error)
{
    return userFacingErrorMessage(error, appLocalizations());
}

// Looks at the exception's type first and then at its text, so that a time-out which arrives
// wrapped in another error is still recognised. The answer picks the road taken in
// importOrUpdateNodesWithFallback.
bool SubscriptionProfileSync::isTimeoutError(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. Other types fall
        // through to the text test.
        std::rethrow_exception(error);
    } catch (const TimeoutException &) {
        return true;
    } catch (...) {
    }
    const QString text = syncErrorText(error);
    return text.contains(QLatin1String("setupConfig timeout")) || text.contains(QLatin1String("TimeoutException"));
}

// ---- reads ----

Profile SubscriptionProfileSync::readSubscriptionProfile(const SubscriptionRef &ref)
{
    if (const auto stored = ProfilesExt::getProfile(ref->profiles->list(), Profile::kSubscriptionProfileId))
        return *stored;
    return defaultSubscriptionProfile();
}

// Looks at every stored profile, not just the subscription one. A failure while reading the list
// is answered as false instead of reaching the caller.
bool SubscriptionProfileSync::hasUrlProfile(const SubscriptionRef &ref)
{
    try {
        for (const Profile &p : ref->profiles->list())
            if (!p.url.isEmpty())
                return true;
    } catch (...) {
    }
    return false;
}

// ---- session, core and panel ----

QCoro::Task<> SubscriptionProfileSync::ensureSessionReady(SubscriptionRef ref)
{
    ConfigService *config = ref->config;
    ApiService *api = ref->api;
    const auto held = config->currentConfig();
    // The configuration is loaded when none is held, and also when the held one has a blank
    // subscribeUa.
    if (!held || held->subscribeUa.trimmed().isEmpty()) {
        auto loading = config->ensureOssConfigLoaded();
        co_await guarded(ref->life, std::move(loading));
    }
    auto checking = config->awaitAvailabilityCheckIfInFlight();
    co_await guarded(ref->life, std::move(checking));
    // The two session waits have separate limits of 35,000 ms, so together they may last 70
    // seconds. Within an import the overall 90 seconds still applies.
    auto relogin = withTimeout(api->awaitStartupSessionReady(), kSessionWaitLimitMs, QStringLiteral("awaitStartupSessionReady"));
    co_await guarded(ref->life, std::move(relogin));
    auto preparing = withTimeout(api->prepareSubscribeSession(), kSessionWaitLimitMs, QStringLiteral("prepareSubscribeSession"));
    co_await guarded(ref->life, std::move(preparing));
}

// Gives a start-up already under way time to finish before starting the core itself. The flag is
// read every 100 ms for 15,000 ms, about 150 times at most; then connecting and initialising may
// take another 35 seconds, so the longest wait is about 50 seconds.
QCoro::Task<> SubscriptionProfileSync::ensureCoreReady(SubscriptionRef ref)
{
    auto &init = ref->state->runtime.init;
    if (init->value())
        co_return;
    // Monotonic time keeps the window the same length when the system clock is changed.
    const qint64 deadline = Clock::instance().monotonicMs() + kCorePollWindowMs;
    while (Clock::instance().monotonicMs() < deadline) {
        auto pause = sleepFor(kCorePollMs);
        co_await guarded(ref->life, std::move(pause));
        if (init->value())
            co_return;
    }
    // The core may not even be connected: connect when needed, then initialise.
    auto initialising = withTimeout(ref->actions->core.ensureConnectedAndInitialized(), kCoreInitLimitMs, QStringLiteral("initCore"));
    co_await guarded(ref->life, std::move(initialising));
}

// Pass sessionPrepared as true only when ensureSessionReady has already completed for this
// request; otherwise it runs first, outside the 50-second limit on the request itself.
QCoro::Task<SubscribeResponse> SubscriptionProfileSync::fetchSubscribeInfo(SubscriptionRef ref, bool force, bool sessionPrepared)
{
    if (!sessionPrepared) {
        auto preparing = ensureSessionReady(ref);
        co_await guarded(ref->life, std::move(preparing));
    }
    auto fetching = withTimeout(ref->api->fetchSubscribeInfoResolvingUrl(force, true), kSubscribeInfoLimitMs,
                                QStringLiteral("fetchSubscribeInfo"));
    co_return co_await guarded(ref->life, std::move(fetching));
}

// ---- storing and applying ----

QCoro::Task<> SubscriptionProfileSync::applyCurrentProfile(SubscriptionRef ref, bool force)
{
    auto applying = syncApplyBounded(ref, force);
    co_await guarded(ref->life, std::move(applying));
}

// Stores first and applies last, so when applying fails or times out the new profile is already
// stored and selected. The returned value is the merged profile as it was put, before any repair
// of its groups.
QCoro::Task<Profile> SubscriptionProfileSync::persistAndApply(SubscriptionRef ref, Profile profile)
{
    // The download started from a copy made before it (up to its time limit
    // earlier): its fields land on the profile as it is stored now.
    if (const auto stored = ProfilesExt::getProfile(ref->profiles->list(), profile.id))
        profile = ProfileExtension::withDownload(*stored, profile);
    ref->state->settings.currentProfileId->set(profile.id);
    ref->profilesAction->putProfile(profile);
    // The repair is given only the id, so the profile must have been put before this point, and it
    // has to finish before the profile is applied.
    if (profile.overwriteType == OverwriteType::custom) {
        auto repairing = ref->profilesAction->repairCustomProxyGroupsAfterUpdate(profile.id);
        co_await guarded(ref->life, std::move(repairing));
    }
    auto applying = syncApplyBounded(ref, true);
    co_await guarded(ref->life, std::move(applying));
    co_return profile;
}

// ---- downloads ----

QCoro::Task<std::optional<Profile>> SubscriptionProfileSync::tryFetchProfileYamlForSubscribe(SubscriptionRef ref, QString address,
                                                                                            Profile profile, std::optional<QString> savedUrl)
{
    // The alternates are worked out here for this address, so both the import and the local
    // fallback get them without knowing the dialect.
    const QStringList alternates = ppanelSubscribeUrlAlternates(ref, address);
    auto trying = tryFetchProfileYaml(ref, alternates, std::move(savedUrl), std::move(address), std::move(profile));
    co_return co_await guarded(ref->life, std::move(trying));
}

// Tries the candidates one after another and returns the first success. No value means there was
// nothing to try; when every attempt failed, the error of the last one is thrown.
QCoro::Task<std::optional<Profile>> SubscriptionProfileSync::tryFetchProfileYaml(SubscriptionRef ref, QStringList alternates,
                                                                                std::optional<QString> savedUrl, QString address,
                                                                                Profile profile)
{
    const QStringList candidates = candidateSubscribeUrls(alternates, address, savedUrl);
    const QString own = address.trimmed();
    std::exception_ptr last;
    for (const QString &candidate : candidates) {
        if (candidate != own)
            commonPrint().log(QStringLiteral("[订阅] 尝试备用订阅 URL"));
        // Each attempt starts from a fresh copy, so nothing of a failed one carries over to the
        // next.
        Profile attempt = profile;
        attempt.url = candidate;
        try {
            auto fetching = fetchProfileYaml(ref, candidate, std::move(attempt));
            Profile fetched = co_await guarded(ref->life, std::move(fetching));
            co_return fetched;
        } catch (...) {
            // The error is kept for after the loop, because a later candidate may still succeed.
            last = std::current_exception();
        }
        commonPrint().log(QStringLiteral("[订阅] 拉取节点配置失败 url=") + candidate + QStringLiteral(": ") + syncErrorText(last),
                          LogLevel::warning);
    }
    if (candidates.isEmpty())
        co_return std::nullopt;
    commonPrint().log(QStringLiteral("[订阅] 全部候选订阅 URL 均失败（共 %1 个）: ").arg(candidates.size()) + syncErrorText(last),
                      LogLevel::warning);
    // The list was not empty, so at least one attempt failed and last is set.
    std::rethrow_exception(last);
}

// Downloads one address, with at most one more try on the API host. Each try has 40 seconds, so a
// single candidate may use 80 of the import's 90 seconds.
QCoro::Task<Profile> SubscriptionProfileSync::fetchProfileYaml(SubscriptionRef ref, QString address, Profile profile)
{
    // The captures live in the lambda object and not in the coroutine it starts, so fetchOne must
    // stay alive until its task has finished.
    auto fetchOne = [ref, profile](QString url) -> QCoro::Task<Profile> {
        Profile copy = profile;
        copy.url = url;
        auto downloading = withTimeout(ref->downloadProfile(std::move(copy)), kDownloadLimitMs, QStringLiteral("profile download"));
        Profile fetched = co_await guarded(ref->life, std::move(downloading));
        // The profile returned carries the address that answered, which after the retry is the one
        // on the API host.
        fetched.url = url;
        co_return fetched;
    };
    std::exception_ptr first;
    try {
        auto once = fetchOne(address);
        Profile fetched = co_await guarded(ref->life, std::move(once));
        co_return fetched;
    } catch (...) {
        // C++ does not allow co_await inside a catch block, so the error is saved here and the
        // retry happens below it.
        first = std::current_exception();
    }
    if (!shouldTryApiDomainSubscribeFallback(ref, address))
        std::rethrow_exception(first);
    const QString other = replaceSubscribeUrlDomain(address);
    // Without a different address to try, the caller gets the error of the first download. Once
    // the retry runs, its own error is the one thrown.
    if (other.isEmpty() || other == address)
        std::rethrow_exception(first);
    commonPrint().log(QStringLiteral("订阅 URL 拉取失败，尝试 API 域回退: ") + syncHostOf(address) + QStringLiteral(" -> ") + syncHostOf(other));
    auto again = fetchOne(other);
    co_return co_await guarded(ref->life, std::move(again));
}

// ---- the whole import ----

QCoro::Task<Profile> SubscriptionProfileSync::importOrUpdateNodes(SubscriptionRef ref)
{
    // This limit covers the entire body. The inner limits add up to more than 90 seconds, so it
    // can end an import whose single steps are all still within theirs.
    auto bounded = withTimeout(syncImportBody(ref), kImportLimitMs, QStringLiteral("importOrUpdateNodes"));
    co_return co_await guarded(ref->life, std::move(bounded));
}

// Failures end in one of three ways: an invalid session is rethrown, a time-out is judged by the
// loaded groups, and anything else leads to a second download from the saved address.
QCoro::Task<SubscriptionImportResult> SubscriptionProfileSync::importOrUpdateNodesWithFallback(SubscriptionRef ref)
{
    const auto &l10n = appLocalizations();
    std::exception_ptr error;
    try {
        auto importing = importOrUpdateNodes(ref);
        Profile profile = co_await guarded(ref->life, std::move(importing));
        SubscriptionImportResult ok;
        ok.profile = std::move(profile);
        co_return ok;
    } catch (...) {
        error = std::current_exception();
    }
    // Neither the saved address nor the loaded groups are tried for an invalid session; the caller
    // has to deal with it.
    if (SessionAuth::isSessionInvalidApiError(error))
        std::rethrow_exception(error);
    const QString text = syncErrorText(error);
    SubscriptionImportResult failed;
    if (!isTimeoutError(error)) {
        const Profile stored = readSubscriptionProfile(ref);
        const QString saved = stored.url;
        // This message stands if there is no saved address or no candidate to try; a failed second
        // download replaces it with one that gives both reasons.
        failed.errorMessage = l10n.updateProfileFailed(formatUpdateError(error));
        if (saved.isEmpty())
            co_return failed;
        commonPrint().log(QStringLiteral("获取订阅信息失败，尝试使用本地配置更新: ") + saved);
        std::exception_ptr second;
        try {
            // The saved address serves as both the main and the saved candidate. The repeat is
            // removed, which leaves it first, followed by any alternates.
            auto trying = tryFetchProfileYamlForSubscribe(ref, saved, stored, saved);
            const std::optional<Profile> result = co_await guarded(ref->life, std::move(trying));
            if (!result)
                co_return failed;
            auto storing = persistAndApply(ref, *result);
            Profile applied = co_await guarded(ref->life, std::move(storing));
            SubscriptionImportResult local;
            local.profile = std::move(applied);
            local.usedLocalFallback = true;
            co_return local;
        } catch (...) {
            second = std::current_exception();
        }
        failed.errorMessage = l10n.getSubscribeFailedWithLocalUpdateFailed(formatUpdateError(error), formatUpdateError(second));
        co_return failed;
    }
    // The reload gets 5 seconds and its error is dropped, because only the groups present
    // afterwards decide the outcome.
    try {
        auto reloading = withTimeout(syncReloadGroups(ref), kGroupReloadLimitMs, QStringLiteral("updateGroups"));
        co_await guarded(ref->life, std::move(reloading));
    } catch (...) {
    }
    // With groups loaded the user can go on, so the time-out is reported as a success from local
    // data, with the profile as it is stored now.
    if (syncGroupsLoaded(*ref)) {
        SubscriptionImportResult kept;
        kept.profile = readSubscriptionProfile(ref);
        kept.usedLocalFallback = true;
        co_return kept;
    }
    // A time-out while the core applies its configuration gets advice of its own; other time-outs
    // show their raw text.
    const QString detail = text.contains(QLatin1String("setupConfig timeout"))
                               ? QStringLiteral("核心应用配置超时（虚拟网卡重载较慢或卡住），请稍后重试或先关闭虚拟网卡再更新")
                               : text;
    failed.errorMessage = l10n.getSubscribeInfoFailedWithError(detail);
    co_return failed;
}
