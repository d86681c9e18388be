/*
 * Keeps the subscription's profile and its proxy groups in step with the panel. A panel signal or
 * a direct call starts a check, which waits for the core and the session, obtains the subscribe
 * info, publishes a status and then downloads, reuses or deletes the profile. One check runs at a
 * time; a forced request that arrives meanwhile is remembered and run once afterwards. A
 * successful check queues the automatic delay test, which waits until no check is running. All
 * state sits in a shared Impl, so a coroutine still running when the loader goes keeps its state
 * alive and finds it disposed.
 */
#include "providers/home_subscription_loader.h"

#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/session_auth.h"
#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/logging.h"
#include "foundation/timing.h"
#include "l10n/error_texts.h"
#include "l10n/l10n.h"
#include "models/runtime.h"
#include "providers/actions/actions.h"
#include "providers/actions/profiles_action.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/profile_cells.h"
#include "providers/state_container.h"

#include <QSet>

#include <algorithm>

using Sync = SubscriptionProfileSync;

namespace {

// "Update failed: <why>", put into words when shown.
StatusText updateFailedText(std::exception_ptr error)
{
    // The lambda holds the exception and words it on each call, so the text follows the
    // localizations passed in, not the language at the time of the failure.
    return StatusText([error](const AppLocalizations &t) { return t.updateProfileFailed(userFacingErrorMessage(error, t)); });
}

} // namespace

// ---- pure parts ----

bool shouldDownloadSubscriptionNodes(const SubscriptionDownloadInputs &in)
{
    // Force and dirty win over all the checks below, even for a profile updated a moment ago.
    if (in.force || in.dirty)
        return true;
    // Payment, restored network and a login with a tick of at least 1 download at once. A startup
    // signal, or a login with tick 0, decides nothing and leaves the answer to the state of the
    // profile.
    switch (in.signal.kind) {
    case PanelRefreshKind::login:
        if (in.signal.tick >= 1)
            return true;
        break;
    case PanelRefreshKind::payment:
    case PanelRefreshKind::networkRestored:
        return true;
    case PanelRefreshKind::startup:
        break;
    }
    if (in.profileUrl.trimmed().isEmpty())
        return true;
    if (!in.groupsLoaded)
        return true;
    if (!in.lastUpdate)
        return true;
    // With auto update off, a profile that has a link, groups and an update time is kept however
    // old it is.
    const bool autoUpdateApplies = !in.profileUrl.isEmpty() && in.autoUpdate;
    if (autoUpdateApplies) {
        // A zero or negative period counts as already elapsed.
        if (in.period.count() <= 0)
            return true;
        // Both sides are in microseconds. With nowMs 10000 and a last update at 4000000 µs,
        // 6000000 µs have elapsed: a period of 6 s downloads, one of 7 s does not. A last update
        // in the future gives a negative value and no download.
        const qint64 elapsedUs = in.nowMs * 1000 - in.lastUpdate->microsecondsSinceEpoch();
        if (elapsedUs >= in.period.count())
            return true;
    }
    return false;
}

std::optional<Group> preferredDelayTestGroup(const std::optional<QString> &name, const QList<Group> &groups)
{
    if (groups.isEmpty())
        return std::nullopt;
    // The match is exact, including case. A name that is missing, empty or unknown falls back to
    // the first group, so only an empty list gives none.
    if (name && !name->isEmpty())
        for (const Group &group : groups)
            if (group.name == *name)
                return group;
    return groups.first();
}

QList<Proxy> selectableDelayTestProxies(const QList<Proxy> &members)
{
    static const QSet<QString> groupTypes{QStringLiteral("Selector"), QStringLiteral("URLTest"), QStringLiteral("Fallback"),
                                          QStringLiteral("LoadBalance"), QStringLiteral("Relay")};
    static const QSet<QString> builtIn{QStringLiteral("DIRECT"), QStringLiteral("REJECT"), QStringLiteral("REJECT-DROP"),
                                       QStringLiteral("PASS"), QStringLiteral("COMPATIBLE")};
    const auto selectable = [](const Proxy &proxy) {
        // Types are compared as written, names in upper case: a proxy named "direct" is left out
        // just like "DIRECT".
        return !groupTypes.contains(proxy.type) && !builtIn.contains(proxy.name.toUpper());
    };
    // Usually every member is a proxy: the list is then shared, not copied
    // (a large subscription's group holds thousands).
    const auto firstLeftOut = std::find_if_not(members.cbegin(), members.cend(), selectable);
    if (firstLeftOut == members.cend())
        return members;
    // Everything before the first rejected member is known to pass and is copied unchecked. For
    // [A, DIRECT, B] the copy gives [A], the loop starts at B and the result is [A, B].
    QList<Proxy> out(members.cbegin(), firstLeftOut);
    for (auto it = firstLeftOut + 1; it != members.cend(); ++it)
        if (selectable(*it))
            out.append(*it);
    return out;
}

// ---- the loader's state and steps ----

struct HomeSubscriptionLoader::Impl {
    using Self = std::shared_ptr<Impl>;

    SubscriptionRef ref;
    // May be empty; valid() then depends on disposed alone.
    std::function<bool()> isValidFn;
    std::function<void(bool)> setLoadingFn;
    // Raised once by the loader's destructor and never lowered, so a coroutine that outlives the
    // loader stops at its next valid() test.
    bool disposed = false;

    // Goes up before a check first suspends and comes down when it ends, which is what limits the
    // loader to one check. It is independent of the overlay, which may be hidden while a check
    // still runs.
    bool loading = false;
    // The running load was started by a start-up signal.
    bool startupLoad = false;
    // Makes unforced checks return at once. Needs a check without error and loaded groups; a
    // payment or a restored network takes it back.
    bool hasLoadedNodes = false;
    // A flag and not a count: several forced requests during one check lead to a single rerun.
    bool pendingForceReload = false;
    bool autoDelayTestRunning = false;
    // Set only by a test that reported success, so one that was skipped or interrupted can be
    // queued again after a later check.
    bool autoDelayTestDone = false;
    std::unique_ptr<Timer> loadingSafetyTimer;

    // ---- reads ----
    bool valid() const { return !disposed && (!isValidFn || isValidFn()); }
    bool hasToken() const { return ref->api->isLoggedIn(); }
    bool groupsLoaded() const
    {
        // Groups that were never set and an empty list both count as not loaded.
        const auto &groups = ref->state->runtime.groups->value();
        return groups && !groups->isEmpty();
    }
    PanelRefreshSignalValue currentSignal() const { return ref->panel->refreshSignal->value(); }
    void setLoading(bool on)
    {
        // Only tells the owner to show or hide the overlay; the loading member is left alone.
        if (setLoadingFn)
            setLoadingFn(on);
    }
    void setStatus(SubscriptionStatus status) { ref->panel->subscriptionStatus->set(std::move(status)); }

    // ---- overlay ----
    void tryDismissLoading()
    {
        // Called in the middle of a check: once there is a profile or groups to show, the overlay
        // need not wait for the rest.
        if (valid() && (Sync::hasUrlProfile(ref) || groupsLoaded()))
            setLoading(false);
    }

    void cancelSafetyTimer()
    {
        if (loadingSafetyTimer)
            loadingSafetyTimer->stop();
        loadingSafetyTimer.reset();
    }

    void scheduleLoadingSafetyTimeout(const Self &self)
    {
        // At most one timer exists; an earlier one must not close the overlay of the new check.
        cancelSafetyTimer();
        loadingSafetyTimer = Clock::instance().createTimer();
        loadingSafetyTimer->setSingleShot(true);
        // The Impl owns the timer, so a strong reference in its handler would form a cycle and
        // neither would be freed.
        std::weak_ptr<Impl> weak = self;
        QObject::connect(loadingSafetyTimer.get(), &Timer::timeout, [weak]() {
            const Self impl = weak.lock();
            if (!impl || !impl->valid())
                return;
            commonPrint().log(QStringLiteral("[订阅更新] 加载遮罩超时，自动关闭"), LogLevel::warning);
            // Only the overlay goes away. The check keeps running and loading stays set, so a
            // second check still cannot start beside it.
            impl->setLoading(false);
        });
        loadingSafetyTimer->start(kLoadingSafetyMs);
    }

    void notifyLoadFailure(StatusText message)
    {
        if (!valid())
            return;
        const SubscriptionStatus status = ref->panel->subscriptionStatus->value();
        // With a valid plan and groups in place the user can go on working, so the failure stays
        // in the log.
        if (status.valid && groupsLoaded())
            return;
        // Keeps the validity as it was: a failed load changes the message, not the verdict on the
        // plan.
        setStatus(SubscriptionStatus{status.valid, std::move(message)});
    }

    // ---- check ----
    static QCoro::Task<> checkAndLoad(Self self, bool force);
    static QCoro::Task<> runCheckAndLoad(Self self, bool force);
    // Takes no Self and works on the bare this, so the caller has to hold one until it finishes,
    // as runCheckAndLoad does.
    QCoro::Task<std::optional<SubscribeResponse>> resolveSubscribeResponse(bool force, bool refresh);
    bool persistSubscribeInfo(const SubscribeInfo &info);
    // The Self parameter is stored in the coroutine frame and keeps the Impl alive across
    // suspensions, which the implicit this would not do.
    QCoro::Task<> syncProfileNodes(Self self, bool force, bool dirty, QString address);
    bool shouldDownloadNodes(const Profile &profile, bool force, bool dirty) const;
    QCoro::Task<> createSubscriptionProfile(Self self, QString address);
    QCoro::Task<> updateSubscriptionProfile(Self self, Profile profile, QString address);
    QCoro::Task<> storeFetched(Self self, QString address, Profile profile, std::optional<QString> savedUrl);
    void refreshCampusHostsAfterNodeSync();
    QCoro::Task<> handleMissingSubscribeUrl(Self self, bool force);
    QCoro::Task<> handleSubscribeApiFailure(Self self, bool force);
    QCoro::Task<bool> tryLocalProfileUrl(Self self, bool force);
    QCoro::Task<> deleteSubscriptionProfile();
    void clearDirty(bool dirty)
    {
        // The argument is the flag as the check read it. If it was clear then, a flag raised while
        // the check ran is not wiped here and the next check still sees it.
        if (dirty)
            ref->config->clearOssSubscriptionSyncDirty();
    }

    // ---- automatic delay test ----
    void queueAutoDelayTest(const Self &self);
    static QCoro::Task<> runAutoDelayTest(Self self);
    QCoro::Task<bool> waitForCoreReadyForAutoDelay();
    bool isCoreReadySnapshot() const;
};

QCoro::Task<> HomeSubscriptionLoader::Impl::checkAndLoad(Self self, bool force)
{
    // An unforced request during a check is dropped, a forced one is noted for the end of that
    // check.
    if (self->loading) {
        if (force)
            self->pendingForceReload = true;
        co_return;
    }
    if (!force && self->hasLoadedNodes)
        co_return;
    if (!self->valid())
        co_return;
    // Must happen before the first co_await. A QCoro task runs at once up to its first suspension,
    // so callers find the flag already set when this call returns to them.
    self->loading = true;
    // The overlay is shown only when there is neither a URL profile nor a group; otherwise the
    // check runs silently.
    const bool showOverlay = !Sync::hasUrlProfile(self->ref) && !self->groupsLoaded();
    self->setLoading(showOverlay);
    if (showOverlay)
        self->scheduleLoadingSafetyTimeout(self);

    bool succeeded = false;
    std::exception_ptr error;
    try {
        auto running = withTimeout(runCheckAndLoad(self, force), kCheckLimitMs, QStringLiteral("subscription check"));
        co_await guarded(self->ref->life, std::move(running));
        succeeded = true;
    } catch (...) {
        // C++ allows no co_await inside a handler, so errors in this code are often kept here and
        // dealt with after the try block.
        error = std::current_exception();
    }
    if (error) {
        const QString text = exceptionText(error);
        bool timedOut = false;
        try {
            // Rethrown only to learn its type, which picks the log message.
            std::rethrow_exception(error);
        } catch (const TimeoutException &) {
            timedOut = true;
        } catch (...) {
        }
        if (timedOut)
            commonPrint().log(QStringLiteral("[订阅更新] 静默加载超时: ") + text, LogLevel::error);
        else
            commonPrint().log(QStringLiteral("[订阅更新] 检查订阅状态失败: ") + text, LogLevel::error);
        self->notifyLoadFailure(updateFailedText(error));
    }

    self->cancelSafetyTimer();
    self->loading = false;
    self->startupLoad = false;
    // Past this point the owner's callback would be called, so an invalid loader leaves here and
    // drops a noted rerun as well.
    if (!self->valid()) {
        self->pendingForceReload = false;
        co_return;
    }
    self->setLoading(false);
    // A check can end without error and yet bring no nodes, for example when nobody is logged in,
    // so groups are required too.
    if (succeeded && self->groupsLoaded())
        self->hasLoadedNodes = true;
    if (self->pendingForceReload) {
        // Cleared before the rerun starts, so that a forced request arriving during the rerun is
        // noted afresh. loading is already down by now; otherwise the rerun would only note itself
        // again.
        self->pendingForceReload = false;
        fireAndForget(checkAndLoad(self, true), QStringLiteral("subscription check"));
    } else if (succeeded && self->hasToken()) {
        // Not queued when a rerun follows: the groups may change once more, and the rerun queues
        // the test itself.
        self->queueAutoDelayTest(self);
    }
}

QCoro::Task<> HomeSubscriptionLoader::Impl::runCheckAndLoad(Self self, bool force)
{
    const SubscriptionRef ref = self->ref;
    if (!self->hasToken()) {
        self->setStatus(SubscriptionStatus{false, StatusText(&AppLocalizations::pleaseLogin)});
        co_return;
    }
    // Read before anything is awaited, since another signal may replace it while the check waits.
    const bool startupSignal = self->currentSignal().kind == PanelRefreshKind::startup;
    const bool hadUrlProfile = Sync::hasUrlProfile(ref);

    // Both preparations are requested before either is awaited, so the local profile can be
    // applied after the first without holding back the second.
    const Promise<> coreReady = promiseOf(Sync::ensureCoreReady(ref));
    const Promise<> sessionReady = promiseOf(Sync::ensureSessionReady(ref));
    co_await guarded(ref->life, coreReady);
    // The user may have logged out or the owner may have gone during the wait, hence the same test
    // after each long one.
    if (!self->valid() || !self->hasToken())
        co_return;

    // Shows the saved nodes before the panel is asked. A forced check with groups already loaded
    // skips this, as it would only rebuild what is there.
    if (hadUrlProfile && (!force || !self->groupsLoaded())) {
        try {
            auto preload = withTimeout(Sync::applyCurrentProfile(ref, true), kLocalPreloadLimitMs, QStringLiteral("local preload"));
            co_await guarded(ref->life, std::move(preload));
        } catch (...) {
            // A failed or slow preload is only logged; the panel's answer may still bring a
            // working profile.
            commonPrint().log(QStringLiteral("[订阅更新] 本地配置预加载: ") + exceptionText(std::current_exception()), LogLevel::warning);
        }
        if (!self->valid())
            co_return;
        self->tryDismissLoading();
    }

    co_await guarded(ref->life, sessionReady);
    if (!self->valid() || !self->hasToken())
        co_return;

    const bool dirty = ref->config->ossSubscriptionSyncDirty();
    const bool effectiveForce = force || dirty;
    // A startup signal asks for fresh subscribe info without forcing the nodes: with force and
    // dirty false, shouldDownloadNodes still decides on the download.
    const bool refresh = effectiveForce || startupSignal;
    auto resolving = self->resolveSubscribeResponse(effectiveForce, refresh);
    const std::optional<SubscribeResponse> response = co_await guarded(ref->life, std::move(resolving));
    if (!self->valid())
        co_return;
    // None means that the request failed, not that the plan ended, so this path returns before the
    // deletion at the end.
    if (!response) {
        auto handling = self->handleSubscribeApiFailure(self, effectiveForce);
        co_await guarded(ref->life, std::move(handling));
        co_return;
    }
    const bool planValid = self->persistSubscribeInfo(response->data);
    if (self->valid() && planValid) {
        // A link of blanks only is treated as missing.
        const QString address = response->data.subscribeUrl.value_or(QString()).trimmed();
        if (!address.isEmpty()) {
            auto syncing = self->syncProfileNodes(self, effectiveForce, dirty, address);
            co_await guarded(ref->life, std::move(syncing));
        } else {
            auto handling = self->handleMissingSubscribeUrl(self, effectiveForce);
            co_await guarded(ref->life, std::move(handling));
        }
    }
    // Reached only with an answer from the panel or the cache that declares the plan invalid; the
    // nodes of such a plan are not kept.
    if (!planValid && Sync::hasUrlProfile(ref)) {
        auto deleting = self->deleteSubscriptionProfile();
        co_await guarded(ref->life, std::move(deleting));
    }
}

QCoro::Task<std::optional<SubscribeResponse>> HomeSubscriptionLoader::Impl::resolveSubscribeResponse(bool force, bool refresh)
{
    const std::optional<SubscribeInfo> cached = ref->panel->subscribeInfo->value();
    // The cached copy serves only if it carries a link. Without one the panel is asked again, even
    // when no refresh was requested.
    if (!force && !refresh && cached && !cached->subscribeUrl.value_or(QString()).trimmed().isEmpty()) {
        std::optional<SubscribeResponse> fromCache(std::in_place);
        fromCache->data = *cached;
        co_return fromCache;
    }
    std::exception_ptr error;
    try {
        auto fetching = Sync::fetchSubscribeInfo(ref, force || refresh, true);
        std::optional<SubscribeResponse> fetched(co_await guarded(ref->life, std::move(fetching)));
        co_return fetched;
    } catch (...) {
        error = std::current_exception();
    }
    commonPrint().log(QStringLiteral("[订阅更新] fetchSubscribeInfo 失败: ") + exceptionText(error), LogLevel::warning);
    // An expired session leads to the login page, but the result is still none, so the caller goes
    // through its failure path either way.
    if (SessionAuth::isSessionInvalidApiError(error) && valid()) {
        try {
            auto navigating = ref->navigateToLoginAfterSessionExpired();
            co_await guarded(ref->life, std::move(navigating));
        } catch (...) {
            commonPrint().log(QStringLiteral("[订阅更新] navigateToLogin 失败: ") + exceptionText(std::current_exception()),
                              LogLevel::warning);
        }
    }
    co_return std::nullopt;
}

bool HomeSubscriptionLoader::Impl::persistSubscribeInfo(const SubscribeInfo &info)
{
    // Storing the cached copy may fail; that says nothing about the plan.
    try {
        ref->panel->updateSubscribeInfo(info);
    } catch (...) {
        commonPrint().log(QStringLiteral("[订阅更新] 订阅信息缓存失败: ") + exceptionText(std::current_exception()), LogLevel::warning);
    }
    // Judged from the info just received and not from the cached copy, which may not have been
    // stored.
    const SubscriptionStatus status = subscriptionStatusFromInfo(info);
    try {
        setStatus(status);
    } catch (...) {
    }
    // The result is the validity of the plan; it tells nothing about whether storing or publishing
    // worked.
    return status.valid;
}

bool HomeSubscriptionLoader::Impl::shouldDownloadNodes(const Profile &profile, bool force, bool dirty) const
{
    SubscriptionDownloadInputs in;
    in.force = force;
    in.dirty = dirty;
    // The signal in force at this moment, which may be newer than the one that started the check.
    in.signal = currentSignal();
    in.profileUrl = profile.url;
    in.groupsLoaded = groupsLoaded();
    in.lastUpdate = profile.lastUpdateDate;
    in.autoUpdate = profile.autoUpdate;
    in.period = profile.autoUpdateDuration;
    in.nowMs = Clock::instance().nowMs();
    return shouldDownloadSubscriptionNodes(in);
}

QCoro::Task<> HomeSubscriptionLoader::Impl::syncProfileNodes(Self self, bool force, bool dirty, QString address)
{
    const Profile profile = Sync::readSubscriptionProfile(ref);
    const QString saved = profile.url.trimmed();
    const QString wanted = address.trimmed();
    // Compared without surrounding blanks, so " x" against "x" is no change. An empty saved link
    // is no change either; that case belongs to the creation below.
    const bool changed = !saved.isEmpty() && saved != wanted;

    // Tests the raw link. One made of blanks skips the creation, counts as unchanged and is then
    // downloaded, because shouldDownloadSubscriptionNodes trims it to empty.
    if (profile.url.isEmpty()) {
        std::exception_ptr error;
        try {
            auto creating = createSubscriptionProfile(self, address);
            co_await guarded(ref->life, std::move(creating));
        } catch (...) {
            error = std::current_exception();
        }
        if (!error) {
            // Cleared on success only, so after a failure the next check still finds the flag and
            // is forced by it.
            clearDirty(dirty);
            tryDismissLoading();
            co_return;
        }
        commonPrint().log(QStringLiteral("[订阅更新] 订阅配置加载失败: ") + exceptionText(error), LogLevel::error);
        // The attempt may have failed after a URL profile came into being; if there is one now, it
        // is applied in spite of the error.
        if (Sync::hasUrlProfile(ref)) {
            auto applying = Sync::applyCurrentProfile(ref, false);
            co_await guarded(ref->life, std::move(applying));
        }
        notifyLoadFailure(updateFailedText(error));
        co_return;
    }

    QString failurePrefix;
    QString failureSuffix;
    // A changed link is downloaded without asking shouldDownloadNodes, since the saved nodes
    // belong to the old one.
    if (changed) {
        failurePrefix = QStringLiteral("[订阅更新] 订阅链接已变化但更新失败: ");
        failureSuffix = QStringLiteral("，回退现有配置");
    } else if (shouldDownloadNodes(profile, force, dirty)) {
        failurePrefix = QStringLiteral("[订阅更新] 更新订阅配置失败: ");
        failureSuffix = QStringLiteral("，使用现有配置");
    } else {
        // Nothing to download: the saved profile is applied only if its groups are not there yet.
        if (!groupsLoaded()) {
            auto applying = Sync::applyCurrentProfile(ref, true);
            co_await guarded(ref->life, std::move(applying));
        }
        tryDismissLoading();
        co_return;
    }
    std::exception_ptr error;
    try {
        auto updating = updateSubscriptionProfile(self, profile, wanted);
        co_await guarded(ref->life, std::move(updating));
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        clearDirty(dirty);
        tryDismissLoading();
        co_return;
    }
    commonPrint().log(failurePrefix + exceptionText(error) + failureSuffix, LogLevel::error);
    // Falls back to the profile as saved and leaves the dirty flag up. An error from this call is
    // not caught here and ends the whole check as failed.
    auto applying = Sync::applyCurrentProfile(ref, true);
    co_await guarded(ref->life, std::move(applying));
}

QCoro::Task<> HomeSubscriptionLoader::Impl::storeFetched(Self self, QString address, Profile profile, std::optional<QString> savedUrl)
{
    auto fetching = Sync::tryFetchProfileYamlForSubscribe(ref, address, std::move(profile), std::move(savedUrl));
    const std::optional<Profile> result = co_await guarded(ref->life, std::move(fetching));
    // Turns an empty result into an exception, so callers have one failure path for "no profile"
    // and for errors thrown by the download.
    if (!result)
        throwError(MessageException(appLocalizations().cannotGetConfigError()));
    auto storing = Sync::persistAndApply(ref, *result);
    co_await guarded(ref->life, std::move(storing));
    // Comes after the profile is stored and applied, and is not awaited: its outcome cannot fail
    // or delay the node update.
    self->refreshCampusHostsAfterNodeSync();
}

QCoro::Task<> HomeSubscriptionLoader::Impl::createSubscriptionProfile(Self self, QString address)
{
    Profile profile = Sync::defaultSubscriptionProfile();
    // Set on the default profile before the fetch; there is no earlier link to pass along, hence
    // the nullopt.
    profile.url = address;
    auto storing = storeFetched(self, address, std::move(profile), std::nullopt);
    co_await guarded(ref->life, std::move(storing));
}

QCoro::Task<> HomeSubscriptionLoader::Impl::updateSubscriptionProfile(Self self, Profile profile, QString address)
{
    std::optional<QString> savedUrl;
    // A link of blanks counts as none. Otherwise the untrimmed old link travels along, while
    // address holds the one to fetch from, which may differ.
    if (!profile.url.trimmed().isEmpty())
        savedUrl = profile.url;
    auto storing = storeFetched(self, address, std::move(profile), std::move(savedUrl));
    co_await guarded(ref->life, std::move(storing));
}

void HomeSubscriptionLoader::Impl::refreshCampusHostsAfterNodeSync()
{
    // The callback is optional.
    if (!ref->refreshCampusHosts)
        return;
    // The handle is a parameter and not a capture: parameters are copied into the coroutine frame,
    // while captures live in the lambda object, which is gone once this function returns.
    auto refresh = [](SubscriptionRef held) -> QCoro::Task<> {
        try {
            auto bounded = withTimeout(held->refreshCampusHosts(), kCampusRefreshLimitMs, QStringLiteral("campus hosts"));
            co_await guarded(held->life, std::move(bounded));
        } catch (...) {
            commonPrint().log(QStringLiteral("[订阅更新] 穿透模式 hosts 刷新失败: ") + exceptionText(std::current_exception()),
                              LogLevel::warning);
        }
    };
    fireAndForget(refresh(ref), QStringLiteral("campus hosts"));
}

QCoro::Task<> HomeSubscriptionLoader::Impl::handleMissingSubscribeUrl(Self self, bool force)
{
    const auto config = ref->config->currentConfig();
    // Only chooses between two explanations; with no configuration loaded the general one is used.
    const bool buildFailed = config && ConfigService::ossDeclaresPpanel(config.get());
    const StatusText reason([buildFailed](const AppLocalizations &t) {
        return buildFailed ? t.subscribeValidButSubscribeUrlBuildFailed() : t.subscribeValidButNoSubscribeUrlFromApi();
    });
    commonPrint().log(QStringLiteral("[订阅更新] ") + appLocalizations().subscribeUpdateCannotFetchNodes(reason.text()), LogLevel::warning);
    if (Sync::hasUrlProfile(ref)) {
        // The panel gave no link, but the saved one may still work. If it is not tried or fails,
        // the existing profile is applied instead.
        auto trying = tryLocalProfileUrl(self, force);
        const bool updated = co_await guarded(ref->life, std::move(trying));
        if (!updated) {
            auto applying = Sync::applyCurrentProfile(ref, true);
            co_await guarded(ref->life, std::move(applying));
        }
    }
    // With groups on hand the missing link stays a log entry.
    if (!groupsLoaded())
        notifyLoadFailure(reason);
}

QCoro::Task<> HomeSubscriptionLoader::Impl::handleSubscribeApiFailure(Self self, bool force)
{
    if (Sync::hasUrlProfile(ref) && valid()) {
        commonPrint().log(QStringLiteral("[订阅更新] API 不可达，尝试用本地订阅链更新节点"), LogLevel::warning);
        auto trying = tryLocalProfileUrl(self, force);
        const bool updated = co_await guarded(ref->life, std::move(trying));
        if (!updated) {
            auto applying = Sync::applyCurrentProfile(ref, true);
            co_await guarded(ref->life, std::move(applying));
        }
    }
    // Both branches publish a valid status, because a request that failed says nothing about the
    // plan. The error text is added only when there are no groups to fall back on.
    if (!groupsLoaded())
        setStatus(SubscriptionStatus{true, StatusText(&AppLocalizations::cannotGetConfigError)});
    else
        setStatus(SubscriptionStatus{true, std::nullopt});
}

QCoro::Task<bool> HomeSubscriptionLoader::Impl::tryLocalProfileUrl(Self self, bool force)
{
    const Profile profile = Sync::readSubscriptionProfile(ref);
    const QString url = profile.url.trimmed();
    // False does not have to mean failure: without force and with groups loaded the link is not
    // even tried. Both callers answer false by applying the current profile.
    if (!(force || !groupsLoaded()) || url.isEmpty())
        co_return false;
    try {
        // The profile's own link is used as the address, so the nodes are renewed without any help
        // from the panel.
        auto updating = updateSubscriptionProfile(self, profile, url);
        co_await guarded(ref->life, std::move(updating));
        co_return true;
    } catch (...) {
        commonPrint().log(QStringLiteral("[订阅更新] 本地订阅链更新节点失败: ") + exceptionText(std::current_exception()),
                          LogLevel::warning);
    }
    co_return false;
}

QCoro::Task<> HomeSubscriptionLoader::Impl::deleteSubscriptionProfile()
{
    // Nothing to delete when the profile has no link.
    if (Sync::readSubscriptionProfile(ref).url.isEmpty())
        co_return;
    // A failed deletion is swallowed, so the check still ends as succeeded and the invalid status
    // already published stands.
    try {
        auto deleting = ref->profilesAction->deleteProfile(Profile::kSubscriptionProfileId);
        co_await guarded(ref->life, std::move(deleting));
    } catch (...) {
    }
}

// ---- automatic delay test ----

void HomeSubscriptionLoader::Impl::queueAutoDelayTest(const Self &self)
{
    if (autoDelayTestDone || autoDelayTestRunning)
        return;
    // Has to be set before the call. The task runs at once and may finish inside it, resetting the
    // flag; setting it afterwards would leave it up and block later tests.
    autoDelayTestRunning = true;
    fireAndForget(runAutoDelayTest(self), QStringLiteral("auto delay test"));
}

bool HomeSubscriptionLoader::Impl::isCoreReadySnapshot() const
{
    // A running check or a pending profile application is about to change the groups, so the core
    // counts as not ready even though it is up.
    return ref->state->runtime.init->value() && ref->coreProcessRunning() && !loading &&
           !debouncer().isPending(TaskKey(FunctionTag::applyProfile));
}

QCoro::Task<bool> HomeSubscriptionLoader::Impl::waitForCoreReadyForAutoDelay()
{
    // Uses monotonic time, so a change of the system clock neither shortens nor extends the wait.
    const qint64 deadline = Clock::instance().monotonicMs() + kAutoDelayCoreWaitMs;
    while (Clock::instance().monotonicMs() < deadline) {
        if (!valid() || !hasToken())
            co_return false;
        if (!isCoreReadySnapshot()) {
            auto pause = sleepFor(kAutoDelayPollMs);
            co_await guarded(ref->life, std::move(pause));
            continue;
        }
        // One good look is not enough: the core must still be ready after this pause. If it is
        // not, the polling goes on against the same deadline.
        auto settle = sleepFor(kAutoDelaySettleMs);
        co_await guarded(ref->life, std::move(settle));
        const bool stillValid = valid() && hasToken();
        if (stillValid && isCoreReadySnapshot())
            co_return true;
        if (!stillValid)
            co_return false;
    }
    // The last pause may run past the deadline, so a core that became ready during it still
    // counts.
    co_return valid() && hasToken() && isCoreReadySnapshot();
}

QCoro::Task<> HomeSubscriptionLoader::Impl::runAutoDelayTest(Self self)
{
    const SubscriptionRef ref = self->ref;
    try {
        if (!self->valid() || !self->hasToken() || !ref->panel->subscriptionStatus->value().valid) {
            // This exit bypasses the reset at the end of the function, so the flag is lowered by
            // hand.
            self->autoDelayTestRunning = false;
            co_return;
        }
        for (int attempt = 1; attempt <= kAutoDelayAttempts; ++attempt) {
            if (!self->valid() || !self->hasToken())
                break;
            const bool last = attempt == kAutoDelayAttempts;
            auto waiting = self->waitForCoreReadyForAutoDelay();
            const bool ready = co_await guarded(ref->life, std::move(waiting));
            // An attempt without a ready core is used up like a failed test, so a core that never
            // starts cannot keep this loop alive.
            if (!ready) {
                commonPrint().log(QStringLiteral("[自动测速] Core/IPC 未就绪，跳过 (attempt %1)").arg(attempt), LogLevel::debug);
                if (last)
                    break;
                auto pause = sleepFor(kAutoDelayRetryMs);
                co_await guarded(ref->life, std::move(pause));
                continue;
            }
            // A ready core does not guarantee that the groups have been read; they are requested
            // once per attempt before giving up.
            if (ref->derived->currentGroupsState->value().value.isEmpty()) {
                auto updating = ref->actions->proxies.updateGroups(1);
                co_await guarded(ref->life, std::move(updating));
                if (!self->valid())
                    break;
            }
            // Only the members to test and the address are kept while the
            // test runs, not the groups of this moment (a rebuild of the
            // groups meanwhile would leave two copies of a large group).
            QList<Proxy> proxies;
            QString testUrl;
            {
                const QList<Group> groups = ref->derived->currentGroupsState->value().value;
                if (groups.isEmpty())
                    break;
                const std::optional<Profile> current = ref->profileCells->currentProfile->value();
                // Prefers the group the current profile names; with no profile or no such name,
                // the first group is tested.
                const std::optional<Group> group =
                    preferredDelayTestGroup(current ? current->currentGroupName : std::nullopt, groups);
                if (!group)
                    break;
                proxies = selectableDelayTestProxies(group->all);
                testUrl = group->testUrl.value_or(QString());
            }
            // Nothing to measure. Leaving without autoDelayTestDone lets a later check, perhaps
            // with other nodes, queue the test again.
            if (proxies.isEmpty())
                break;
            // Updating the groups may have taken a while, so readiness is looked at again right
            // before the test.
            if (self->isCoreReadySnapshot()) {
                auto testing = ref->actions->proxies.delayTest(std::move(proxies), std::move(testUrl));
                const bool ok = co_await guarded(ref->life, std::move(testing));
                if (ok) {
                    // From now on queueAutoDelayTest does nothing until a login, payment or
                    // startup signal clears this.
                    self->autoDelayTestDone = true;
                    break;
                }
                commonPrint().log(QStringLiteral("[自动测速] IPC 中断，准备重试 (%1/%2)").arg(attempt).arg(kAutoDelayAttempts), LogLevel::debug);
            }
            // No pause after the final attempt, as nothing would follow it.
            if (last)
                break;
            auto pause = sleepFor(kAutoDelayRetryMs);
            co_await guarded(ref->life, std::move(pause));
        }
    } catch (...) {
        commonPrint().log(QStringLiteral("延迟测试失败: ") + exceptionText(std::current_exception()), LogLevel::info);
    }
    // Reached after each break and after a caught exception, so the next check can queue a test
    // again.
    self->autoDelayTestRunning = false;
}

// ---- the loader ----

HomeSubscriptionLoader::HomeSubscriptionLoader(SubscriptionRef ref, std::function<bool()> isValid, std::function<void(bool)> setLoading)
    : m_impl(std::make_shared<Impl>())
{
    // Every step uses the handle without testing it, so a null one is refused here.
    if (!ref)
        throw std::invalid_argument("HomeSubscriptionLoader needs the installed subscription handle");
    m_impl->ref = std::move(ref);
    m_impl->isValidFn = std::move(isValid);
    m_impl->setLoadingFn = std::move(setLoading);
}

HomeSubscriptionLoader::~HomeSubscriptionLoader()
{
    // Running coroutines share the Impl and may outlive this object. Marking it disposed makes
    // valid() false, which also keeps them from calling the owner's loading callback.
    m_impl->disposed = true;
    // Done here because the Impl, and with it the timer, may live on for a while.
    m_impl->cancelSafetyTimer();
}

QCoro::Task<> HomeSubscriptionLoader::checkAndLoad(bool force) { return Impl::checkAndLoad(m_impl, force); }

void HomeSubscriptionLoader::handlePanelRefresh(PanelRefreshSignalValue signal)
{
    Impl &impl = *m_impl;
    // Login, payment and restored network keep this value; only startup may lower it.
    bool force = true;
    switch (signal.kind) {
    case PanelRefreshKind::login:
        // A tick below 1 is ignored altogether, without a check.
        if (signal.tick < 1)
            return;
        impl.autoDelayTestDone = false;
        break;
    case PanelRefreshKind::startup: {
        // A start sends this signal from each of its session warm-ups (the
        // gate's and the attach's), both once the session is ready. One that
        // comes while the load the other started runs adds nothing to it: a
        // forced rerun after it downloaded and rebuilt the whole profile a
        // second time. A load started otherwise (perhaps before the session
        // was ready) is still followed by a forced one.
        if (impl.loading && impl.startupLoad)
            return;
        // Nodes are loaded and nothing runs, so a repeated startup signal has nothing to add.
        if (!impl.loading && impl.hasLoadedNodes && impl.groupsLoaded())
            return;
        impl.autoDelayTestDone = false;
        const auto config = impl.ref->config->currentConfig();
        // Only a configuration whose updateSubscribeOnLaunch is 0 makes the check unforced;
        // without any configuration it is forced. An unforced check still runs as long as
        // hasLoadedNodes is false.
        force = !config || config->updateSubscribeOnLaunch != 0;
        break;
    }
    case PanelRefreshKind::payment:
        // A new plan may bring other nodes: measure them again.
        impl.hasLoadedNodes = false;
        impl.autoDelayTestDone = false;
        break;
    case PanelRefreshKind::networkRestored:
        // The delay test flag is left as it is: the nodes are loaded again, but a test that has
        // succeeded is not repeated.
        impl.hasLoadedNodes = false;
        break;
    }
    // Remembered because the call below sets loading itself, after which a load started here could
    // not be told from one already running.
    const bool wasLoading = impl.loading;
    fireAndForget(Impl::checkAndLoad(m_impl, force), QStringLiteral("subscription check"));
    // The check has run up to its first suspension by now, so loading going from false to true
    // means that this signal started it. Had it only joined a running load, that load must not be
    // marked as a startup one.
    if (signal.kind == PanelRefreshKind::startup && !wasLoading && impl.loading)
        impl.startupLoad = true;
}

void HomeSubscriptionLoader::tryDismissLoading() { m_impl->tryDismissLoading(); }

// Tells whether a check runs, not whether the overlay is visible.
bool HomeSubscriptionLoader::isLoading() const { return m_impl->loading; }
bool HomeSubscriptionLoader::hasLoadedNodes() const { return m_impl->hasLoadedNodes; }
bool HomeSubscriptionLoader::pendingForceReload() const { return m_impl->pendingForceReload; }
bool HomeSubscriptionLoader::autoDelayTestRunning() const { return m_impl->autoDelayTestRunning; }
bool HomeSubscriptionLoader::autoDelayTestDone() const { return m_impl->autoDelayTestDone; }
