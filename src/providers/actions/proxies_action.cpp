/*
 * Keeps the proxy groups, the member chosen in each and the measured delays in step between the
 * core and the state cells. A choice is stored in the current profile first, sent to the core
 * next, and put back in the profile if the core fails or refuses. A delay-test run resolves its
 * targets, marks them pending and measures them through a pool; results and finished keys gather
 * in two waiting lists, which a single-shot timer or a direct flush empties. The lists, the
 * running jobs and the rollback names are plain members without locks, so the methods must all run
 * on one thread.
 */
#include "providers/actions/proxies_action.h"

#include "foundation/memory_release.h"

#include "common/global_state.h"
#include "core/core_controller.h"
#include "core/core_method.h"
#include "foundation/logging.h"
#include "foundation/memory_release.h"
#include "foundation/timing.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"
#include "providers/actions/actions.h"
#include "providers/database_cells.h"
#include "providers/profile_cells.h"
#include "providers/state_container.h"

namespace {

const QString kGlobal = QStringLiteral("GLOBAL");

// A delay test of at least this many proxies (a large group's) leaves its
// per-proxy bookkeeping freed in pieces when it ends: hand them back then.
constexpr qsizetype kReleaseAfterTargets = 256;

// An exception_ptr shows its type only when it is rethrown. Exceptions that do not come from the
// core count as no transport failure, so they cost one measurement and not the whole run.
bool isTransportFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CoreMethodException &e) {
        return e.code() == CoreErrorCode::transportDisconnected || e.code() == CoreErrorCode::transportError;
    } catch (...) {
        return false;
    }
}

void logFailure(const QString &text, const std::exception_ptr &error)
{
    commonPrint().log(text + exceptionText(error), coreFailureLogLevel(error));
}

} // namespace

// ---------------------------------------------------------------- run keys

void DelayTestTargets::append(const QString &proxyName, const QString &testUrl)
{
    // A linear search does while a run has few distinct addresses; a new address gets the next
    // index.
    qsizetype url = m_urls.indexOf(testUrl);
    if (url < 0) {
        url = m_urls.size();
        m_urls.append(testUrl);
    }
    // The first key with a second address switches the per-key index on. The names stored so far
    // all used address 0: with three of them the vector becomes {0, 0, 0} and then gets a 1 for
    // the new key. This has to come before the name is appended, because m_names.size() must still
    // be the number of earlier keys.
    if (url > 0 && m_urlOf.empty())
        m_urlOf.assign(size_t(m_names.size()), 0);
    // Once the vector exists, each later key adds an entry, also one at address 0, so that it
    // stays as long as m_names.
    if (!m_urlOf.empty() || url > 0)
        m_urlOf.push_back(quint32(url));
    m_names.append(proxyName);
}

void DelayTestTargets::clear()
{
    // All three go together: at() reads m_urlOf whenever it is not empty and would pair new names
    // with old indexes.
    m_names = {};
    m_urls = {};
    m_urlOf = {};
}

// ---------------------------------------------------------------- pending keys

void PendingDelayTests::acquire(const DelayTestTargets &keys)
{
    bool added = false;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const DelayTestTarget key = keys.at(i);
        // The call stands left of the || so that it runs for each key; the other way round, the
        // first new key would stop the counting of the rest.
        added = m_keys->acquire(key.testUrl, key.proxyName) || added;
    }
    if (added)
        publish();
}

void PendingDelayTests::release(const QList<DelayTestTarget> &keys)
{
    bool removed = false;
    for (const DelayTestTarget &key : keys)
        removed = m_keys->release(key.testUrl, key.proxyName) || removed;
    if (removed)
        publish();
}

void PendingDelayTests::clear()
{
    // With nothing pending the cell is not written and the revision stays.
    if (m_keys->isEmpty())
        return;
    m_keys->clear();
    publish();
}

void PendingDelayTests::publish()
{
    // m_keys is one object shared by all published values, so the pointer alone would look the
    // same each time. The raised revision tells one value from the next.
    m_cell->set(PendingDelayKeys(m_keys, ++m_revision));
}

// ---------------------------------------------------------------- the action

ProxiesAction::ProxiesAction(ActionEnv &env, Actions &actions)
    : m_env(env), m_actions(actions), m_pending(env.state->runtime.pendingDelayTests)
{
    // Any status other than connected cancels the tests, since the measurements go through that
    // connection.
    m_coreStatusWatch = m_env.state->runtime.coreStatus->listen([this](CoreStatus status) {
        if (status != CoreStatus::connected)
            cancelDelayTests();
    });
    // A write of the delay map from elsewhere makes the waiting results out of date, so they are
    // dropped. m_waitingReleases is left alone: those measurements have ended and their keys must
    // still leave the pending state.
    m_delayMapWatch = m_env.state->runtime.delayDataSource->listen([this]() {
        if (!m_writingBatch)
            m_waitingDelays.clear();
    });
}

ProxiesAction::~ProxiesAction() = default;

void ProxiesAction::dispose()
{
    // The subscriptions and the timer call back through this, so they go before the lists they
    // would touch.
    m_coreStatusWatch.cancel();
    m_delayMapWatch.cancel();
    m_delayBatchTimer.reset();
    m_waitingDelays.clear();
    m_waitingReleases.clear();
    // This waiting call holds a plain this. The changeProxy calls are not cancelled here, as they
    // test the life token when they fire.
    debouncer().cancel(FunctionTag::updateGroups);
}

std::optional<Group> ProxiesAction::findGroup(const QString &name) const
{
    return GroupsExt::getGroup(*m_env.state->runtime.groups->value(), name);
}

bool ProxiesAction::isSpecialProxy(const QString &name)
{
    return name == QLatin1String("DIRECT") || name == QLatin1String("REJECT");
}

// Takes the group's own order. Empty for a group with no members or with DIRECT and REJECT alone.
std::optional<QString> ProxiesAction::findFirstAvailableProxy(const Group &group) const
{
    for (const Proxy &proxy : group.all)
        if (!isSpecialProxy(proxy.name))
            return proxy.name;
    return std::nullopt;
}

QString ProxiesAction::currentSelectedName(const QString &groupName) const
{
    const std::optional<Profile> &profile = m_env.profileCells->currentProfile->value();
    return profile ? profile->selectedMap.value(groupName) : QString();
}

// ---------------------------------------------------------------- groups

QCoro::Task<QList<Group>> ProxiesAction::fetchGroups()
{
    try {
        // The waiting results go into the map first, because the map read below is handed to the
        // group read together with the sort type and would lack them.
        flushDelayResults();
        const ProxiesSortType sortType = m_env.state->settings.proxiesStyleSetting->value().sortType;
        const DelayMap delays = *m_env.state->runtime.delayDataSource->value();
        const QString testUrl = m_env.inputs.effectiveTestUrl();
        const SelectedMap selected = m_env.inputs.selectedMap();
        auto reading = m_env.core->getProxiesGroups(testUrl, delays, selected, sortType);
        QList<Group> groups = co_await guarded(m_env.life, std::move(reading));
        co_return groups;
    } catch (...) {
        // A failed read ends as an empty list, which updateGroups() treats as a reason to try
        // again.
        logFailure(QStringLiteral("updateGroups error: "), std::current_exception());
    }
    co_return QList<Group>{};
}

QCoro::Task<> ProxiesAction::updateGroups(int maxAttempts)
{
    commonPrint().log(QStringLiteral("updateGroups"), LogLevel::info);
    try {
        auto fetch = [this]() { return fetchGroups(); };
        auto isEmpty = [](const QList<Group> &groups) { return groups.isEmpty(); };
        // The pause between attempts is kRetryDelayMs (200 ms) with the default of three; a single
        // attempt has nothing to wait for and gets 0.
        auto retrying = retry(std::move(fetch), std::move(isEmpty), maxAttempts, maxAttempts >= 2 ? kRetryDelayMs : 0);
        QList<Group> groups = co_await guarded(m_env.life, std::move(retrying));
        // The old list is compared while the cell still holds it; the set() below replaces it.
        if (const auto &previous = m_env.state->runtime.groups->value())
            GroupsExt::shareUnchanged(groups, *previous);
        // An empty result is stored too. The old groups stay only when an exception leaves this
        // block first.
        m_env.state->runtime.groups->set(cells::share(std::move(groups)));
    } catch (...) {
        logFailure(QStringLiteral("updateGroups failed: "), std::current_exception());
    }
    // The core's answer and the groups built from it were read in pieces
    // the allocator keeps after they are freed: hand them back once the
    // pages have taken the new groups.
    releaseFreedMemorySoon();
}

void ProxiesAction::updateGroupsDebounce(qint64 quietMs)
{
    // Callers share one tag whatever quietMs they pass, so a later request takes the place of one
    // that has not fired yet.
    debouncer().call(FunctionTag::updateGroups, [this]() { return updateGroups(); }, quietMs);
}

QString ProxiesAction::updateCurrentSelectedMap(const QString &groupName, const QString &proxyName)
{
    // With the members DIRECT, REJECT, A and B, choosing REJECT for GLOBAL stores A. If GLOBAL is
    // unknown or holds nothing but the two special names, the name asked for stands. Callers must
    // go on with the returned name, not with the one they passed.
    QString name = proxyName;
    if (groupName == kGlobal && isSpecialProxy(proxyName))
        if (const std::optional<Group> global = findGroup(kGlobal))
            if (const std::optional<QString> first = findFirstAvailableProxy(*global))
                name = *first;
    const std::optional<Profile> profile = m_env.profileCells->currentProfile->value();
    // Nothing can be stored without a profile, but the adjusted name is still returned, because
    // changeProxy() sends it to the core.
    if (!profile)
        return name;
    // An unchanged choice is not written again. A group without an entry differs from one with an
    // empty name, so clearing it stores an explicit empty name.
    if (const QString *stored = profile->selectedMap.find(groupName); stored && *stored == name)
        return name;
    Profile changed = *profile;
    changed.selectedMap.insert(groupName, name);
    m_env.profiles->put(changed);
    return name;
}

void ProxiesAction::updateCurrentGroupName(const QString &groupName)
{
    const std::optional<Profile> profile = m_env.profileCells->currentProfile->value();
    // currentGroupName is optional: a profile that has none differs from every name and is
    // written.
    if (!profile || profile->currentGroupName == groupName)
        return;
    Profile changed = *profile;
    changed.currentGroupName = groupName;
    m_env.profiles->put(changed);
}

QCoro::Task<> ProxiesAction::changeProxy(QString groupName, QString proxyName, bool resetConnections,
                                         std::optional<QString> rollbackName)
{
    // The name to go back to on failure. The one noted by changeProxyDebounce() or
    // clearComputedGroupFixedSelection() wins, then the caller's, then what the profile holds. It
    // has to be settled before updateCurrentSelectedMap() overwrites the profile's choice. take()
    // also ends the note, so the next change of this group begins with a fresh one.
    QString restore;
    if (m_pendingRollback.contains(groupName))
        restore = m_pendingRollback.take(groupName);
    else if (rollbackName)
        restore = *rollbackName;
    else
        restore = currentSelectedName(groupName);
    // The core gets the name that was stored (GLOBAL never keeps DIRECT or
    // REJECT while it has another member).
    const QString sent = updateCurrentSelectedMap(groupName, proxyName);
    // An exception and a refusal are both carried out of the try, so that they share one rollback.
    std::exception_ptr error;
    QString refusal;
    try {
        ChangeProxyParams params;
        params.groupName = groupName;
        params.proxyName = sent;
        auto changing = m_env.core->changeProxy(params);
        // The core answers "" when it took the choice, else why not.
        refusal = co_await guarded(m_env.life, std::move(changing));
    } catch (...) {
        error = std::current_exception();
    }
    const QString what = QStringLiteral("changeProxy(") + groupName + QStringLiteral(" -> ") + proxyName + QStringLiteral(") ");
    if (error || !refusal.isEmpty()) {
        if (error)
            logFailure(what + QStringLiteral("failed: "), error);
        else
            commonPrint().log(what + QStringLiteral("refused: ") + refusal, LogLevel::warning);
        // Just the stored choice is put back; nothing more is sent to the core.
        updateCurrentSelectedMap(groupName, restore);
        globalState().showNotifier(appLocalizations().changeProxyFailedTip());
        co_return;
    }
    // The core has taken the choice by now, so a failure to close or reset connections is logged
    // and does not undo it.
    if (resetConnections) {
        try {
            if (m_env.state->settings.appSetting->value().closeConnections) {
                auto closing = m_env.core->closeConnections();
                co_await guarded(m_env.life, std::move(closing));
            } else {
                auto resetting = m_env.core->resetConnections();
                co_await guarded(m_env.life, std::move(resetting));
            }
        } catch (...) {
            logFailure(what + QStringLiteral("connection reset failed: "), std::current_exception());
        }
    }
    m_env.state->runtime.checkIpNum->add();
}

void ProxiesAction::changeProxyDebounce(const QString &groupName, const QString &proxyName, const QString &previousProxyName)
{
    // Only the first call of a burst leaves a note. Going from A to B to C within one quiet period
    // keeps A as the way back, not B, which was never sent to the core.
    if (!m_pendingRollback.contains(groupName))
        m_pendingRollback.insert(groupName, previousProxyName);
    // The profile shows the choice at once, while the core gets it after the quiet period.
    updateCurrentSelectedMap(groupName, proxyName);
    // The task can fire after this object has gone, so the weak pointer is tested before this is
    // used.
    std::weak_ptr<const void> life = m_env.life;
    // The group is part of the key, so changes in two groups do not push each other out.
    debouncer().call(TaskKey(FunctionTag::changeProxy, groupName), [this, life, groupName, proxyName]() -> QCoro::Task<> {
        if (life.expired())
            co_return;
        auto changing = changeProxy(groupName, proxyName, true);
        co_await guarded(m_env.life, std::move(changing));
        updateGroupsDebounce(kProxyChangeGroupsDelayMs);
    });
}

QCoro::Task<> ProxiesAction::clearComputedGroupFixedSelection(QString groupName)
{
    const std::optional<Group> group = findGroup(groupName);
    if (!group || !isComputedSelected(group->type))
        co_return;
    const std::optional<QString> pinned = m_env.inputs.proxyName(groupName);
    if (!pinned || pinned->isEmpty())
        co_return;
    // The pin is noted before the next line empties the stored choice; changeProxy() would
    // otherwise find the empty name and take that as the way back. A note already there is older
    // and stays.
    if (!m_pendingRollback.contains(groupName))
        m_pendingRollback.insert(groupName, *pinned);
    updateCurrentSelectedMap(groupName, QString());
    auto changing = changeProxy(groupName, QString(), false);
    co_await guarded(m_env.life, std::move(changing));
}

void ProxiesAction::syncRuleGroupProxyToGlobal(const QString &globalName)
{
    // Carries the choice of the group shown now over to GLOBAL. The shown group itself is taken if
    // GLOBAL lists it, else its selected member, provided GLOBAL lists that and it is neither
    // DIRECT nor REJECT. In all other cases GLOBAL keeps what it had.
    const std::optional<Profile> profile = m_env.profileCells->currentProfile->value();
    if (!profile || !profile->currentGroupName)
        return;
    const QString shown = *profile->currentGroupName;
    if (shown == globalName || shown == kGlobal)
        return;
    const std::optional<Group> global = findGroup(globalName);
    if (!global)
        return;
    auto isMember = [&global](const QString &name) {
        for (const Proxy &proxy : global->all)
            if (proxy.name == name)
                return true;
        return false;
    };
    if (isMember(shown)) {
        updateCurrentSelectedMap(globalName, shown);
        return;
    }
    const std::optional<QString> selected = m_env.inputs.proxyName(shown);
    if (!selected || selected->isEmpty() || isSpecialProxy(*selected))
        return;
    if (isMember(*selected))
        updateCurrentSelectedMap(globalName, *selected);
}

std::optional<QString> ProxiesAction::fixGlobalGroupProxySelection()
{
    // This may store a new choice for GLOBAL, so proxyName() is asked after it.
    syncRuleGroupProxyToGlobal(kGlobal);
    std::optional<QString> name = m_env.inputs.proxyName(kGlobal);
    if (!name || name->isEmpty()) {
        name.reset();
        if (const std::optional<Group> global = findGroup(kGlobal))
            if (const std::optional<QString> first = findFirstAvailableProxy(*global); first && !first->isEmpty())
                name = first;
    }
    if (!name)
        return std::nullopt;
    // An existing choice passes through here too, so that a stored DIRECT or REJECT is replaced
    // under the GLOBAL rule.
    return updateCurrentSelectedMap(kGlobal, *name);
}

// ---------------------------------------------------------------- delay tests

DelayTestTargets ProxiesAction::resolveDelayTestTargets(const QList<Proxy> &proxies, const QString &testUrl) const
{
    const QList<Group> &groups = *m_env.state->runtime.groups->value();
    const SelectedMap selected = m_env.inputs.selectedMap();
    const QString realUrl = m_env.inputs.realTestUrl(testUrl);
    DelayTestTargets targets;
    targets.reserve(proxies.size());
    DelayTestKeys seen;
    for (const Proxy &proxy : proxies) {
        // The name may be that of a group, so the key is built from what the groups and choices
        // resolve it to. An empty resolved name leaves nothing to measure.
        SelectedProxyState start;
        start.proxyName = proxy.name;
        const SelectedProxyState state = getRealSelectedProxyState(start, groups, selected);
        if (state.proxyName.isEmpty())
            continue;
        // An address that comes with the resolved proxy goes before the run's own, and a blank one
        // counts as none. Trimming makes addresses that differ only in outer blanks one key.
        const QString url = state.testUrl && !state.testUrl->trimmed().isEmpty() ? state.testUrl->trimmed() : realUrl.trimmed();
        // With the members A, B and a group G that now resolves to A at the same address, the run
        // measures A and B once each. PendingDelayTests::acquire() needs the keys to be distinct.
        if (seen.acquire(url, state.proxyName))
            targets.append(state.proxyName, url);
    }
    return targets;
}

// True means the run was not cancelled. That includes a run without targets and one in which
// single measurements failed; a transport failure cancels the job and gives false.
QCoro::Task<bool> ProxiesAction::runDelayTests(QList<Proxy> proxies, QString testUrl)
{
    auto job = std::make_shared<DelayTestJob>();
    job->targets = resolveDelayTestTargets(proxies, testUrl);
    // The targets are all the run needs: the list it was given (a large
    // group's members) is not kept while it runs.
    proxies = {};
    const qsizetype count = job->targets.size();
    if (count == 0)
        co_return true;
    // Each flag says that the run still owes the release of that key. The flags, the entry in
    // m_jobs and the pending keys are set before the first co_await, so a cancellation finds the
    // job complete.
    job->holds.assign(size_t(count), true);
    m_jobs.push_back(job);
    m_pending.acquire(job->targets);

    std::exception_ptr error;
    try {
        // One entry in the pool for the whole run: a measurement is made
        // only when a place is free for it.
        auto running = m_delayTestPool.runEach(count, [this, job](qsizetype index) { return runDelayTest(job, index); });
        co_await guarded(m_env.life, std::move(running));
    } catch (...) {
        // Kept for later, because the clean-up below is needed on this path as well.
        error = std::current_exception();
    }
    m_jobs.remove(job);
    // The run's results are stored before it completes (and before the sort
    // counter moves).
    flushDelayResults();
    // Targets skipped after a transport failure still hold their keys here. Those measured had
    // their flag dropped and were released by the flush above, and cancelDelayTests() drops all
    // flags, so no key is released twice.
    QList<DelayTestTarget> left;
    for (qsizetype i = 0; i < count; ++i)
        if (job->holds[size_t(i)])
            left.append(job->targets.at(i));
    job->holds.clear();
    job->targets.clear();
    m_pending.release(left);
    if (count >= kReleaseAfterTargets)
        releaseFreedMemorySoon();
    if (error)
        std::rethrow_exception(error);
    co_return !job->cancelled;
}

QCoro::Task<> ProxiesAction::runDelayTest(std::shared_ptr<DelayTestJob> job, qsizetype index)
{
    // After a cancellation the remaining indexes still come through the pool and end here without
    // a measurement.
    if (job->cancelled)
        co_return;
    // A copy, because runDelayTests() may clear the targets while this measurement is suspended.
    const DelayTestTarget target = job->targets.at(index);
    try {
        auto measuring = m_env.core->getDelay(target.testUrl, target.proxyName);
        const std::optional<Delay> delay = co_await guarded(m_env.life, std::move(measuring));
        // The flag is asked again, as it may have changed during the wait; a result that comes
        // after the cancellation is dropped.
        if (delay && !job->cancelled)
            setDelay(*delay);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // With the connection gone the other targets would fail the same way. Any other error
        // costs this target alone.
        if (isTransportFailure(error))
            job->cancelled = true;
        // Building or writing the log text may throw as well, and that must not skip the release
        // of the key below.
        try {
            logFailure(QStringLiteral("Delay test failed for ") + target.proxyName + QStringLiteral(": "), error);
        } catch (...) {
        }
    }
    // The flags are gone once the run has cleaned up and false after a cancellation. In both cases
    // the key was let go already, and a second release could take it from a newer run.
    if (size_t(index) < job->holds.size() && job->holds[size_t(index)]) {
        job->holds[size_t(index)] = false;
        m_waitingReleases.append(target);
        armDelayBatch();
    }
}

QCoro::Task<bool> ProxiesAction::delayTest(QList<Proxy> proxies, QString testUrl)
{
    auto running = runDelayTests(std::move(proxies), std::move(testUrl));
    const bool result = co_await guarded(m_env.life, std::move(running));
    // The counter moves after a cancelled or empty run too, but not when the run throws.
    // proxyDelayTest() leaves it alone.
    auto &sortNum = *m_env.state->runtime.sortNum;
    sortNum.set(sortNum.value() + 1);
    co_return result;
}

QCoro::Task<bool> ProxiesAction::proxyDelayTest(Proxy proxy, QString testUrl)
{
    QList<Proxy> proxies{proxy};
    auto running = runDelayTests(std::move(proxies), std::move(testUrl));
    co_return co_await guarded(m_env.life, std::move(running));
}

void ProxiesAction::setDelay(const Delay &delay)
{
    // Stored with the texts of its pending key (a member's name), not the
    // message's own copies: a large group's results are thousands.
    Delay kept = delay;
    m_pending.shareTexts(kept);
    m_waitingDelays.append(std::move(kept));
    armDelayBatch();
}

void ProxiesAction::armDelayBatch()
{
    if (!m_delayBatchTimer) {
        m_delayBatchTimer = Clock::instance().createTimer();
        m_delayBatchTimer->setSingleShot(true);
        // With kDelayBatchMs at 50, results at 0, 20 and 45 ms are written together at 50; one at
        // 60 ms begins the next batch.
        QObject::connect(m_delayBatchTimer.get(), &Timer::timeout, [this]() { flushDelayResults(); });
    }
    // Not restarted by later results: a batch waits kDelayBatchMs at most.
    if (!m_delayBatchTimer->isActive())
        m_delayBatchTimer->start(kDelayBatchMs);
}

void ProxiesAction::flushDelayResults()
{
    // A direct flush leaves the timer nothing to do, and stopping it gives the next result a full
    // batch period.
    if (m_delayBatchTimer)
        m_delayBatchTimer->stop();
    // Both lists are swapped out before any cell is written, so code woken by the writes can add
    // results or flush again without touching these.
    const QList<Delay> delays = std::exchange(m_waitingDelays, {});
    const QList<DelayTestTarget> released = std::exchange(m_waitingReleases, {});
    // The values first: a card leaves its pending state with its new value.
    if (!delays.isEmpty()) {
        m_writingBatch = true;
        m_env.state->runtime.delayDataSource->setDelays(delays);
        m_writingBatch = false;
    }
    if (!released.isEmpty())
        m_pending.release(released);
}

void ProxiesAction::cancelDelayTests()
{
    // Results that came before the cancellation are kept; the pending keys
    // all go below.
    flushDelayResults();
    // Dropping the flags keeps measurements still under way, and the end of their run, from
    // releasing keys that the clear() below has removed; a new run may hold the same keys by then.
    for (const auto &job : m_jobs) {
        job->cancelled = true;
        std::fill(job->holds.begin(), job->holds.end(), false);
    }
    m_pending.clear();
}

void ProxiesAction::pruneStaleDelayCache()
{
    flushDelayResults();
    const DelayMap &delays = *m_env.state->runtime.delayDataSource->value();
    if (delays.isEmpty())
        return;
    // The map is up to date when the effective address is its only key. After a change from U to
    // V, {U} and {U, V} are thrown away and {V} stays.
    if (delays.size() == 1 && delays.firstKey() == m_env.inputs.effectiveTestUrl())
        return;
    onEffectiveTestUrlChanged();
}

void ProxiesAction::onEffectiveTestUrlChanged()
{
    commonPrint().log(QStringLiteral("effective test url changed, refreshing delay cache"), LogLevel::info);
    // This write also makes the delay-map listener drop the results still waiting, which were
    // measured for the old address.
    m_env.state->runtime.delayDataSource->set(cells::share(DelayMap{}));
    if (m_env.state->runtime.init->value())
        fireAndForget(m_actions.setup.syncCoreTestUrl(), QStringLiteral("syncCoreTestUrl"));
    updateGroupsDebounce(kTestUrlGroupsDelayMs);
}
