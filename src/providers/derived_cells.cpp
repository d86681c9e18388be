/*
 * Computes the app's read-only state from its settings, profile and runtime cells, so that pages,
 * tray and core read ready values. DerivedCells wires it in its constructor: each derived cell is
 * given the cells it reads and a plain function over their values, and families make such cells
 * per key. Since a cell is handed over as a shared pointer, it has to be created before the ones
 * that read it. The setup state of a profile needs database reads, so SetupStateCell runs a
 * coroutine for it, numbers its runs and lets only the latest one publish. On teardown, watches
 * are cancelled before the cells go, so that no input calls back into a disposed object.
 */
#include "providers/derived_cells.h"

#include "common/test_url.h"
#include "common/view_constants.h"
#include "database/database.h"
#include "database/proxy_groups_dao.h"
#include "database/record_converters.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"
#include "models/proxy_sort.h"

#include <algorithm>
#include <cmath>

using cells::Derived;

// ---- pure helpers ----

namespace derived {

// Picks the groups to show in a mode and clears their current members. Direct mode gives an empty
// state, rule mode filters, and the remaining modes keep the groups in their order. The loop works
// on copies, so the caller's list is left as it was.
GroupsState groupsOfMode(const QList<Group> &groups, Mode mode)
{
    GroupsState out;
    if (mode == Mode::direct)
        return out;
    for (Group group : groups) {
        // An unset hidden flag also differs from false, so in rule mode a group stays only when it
        // is explicitly marked as not hidden.
        if (mode == Mode::rule && (group.hidden != std::optional<bool>(false) || group.name == QLatin1String("GLOBAL")))
            continue;
        group.now = QString();
        // Only nested groups carry a current member: the member list of a
        // group of proxies stays the one the runtime groups hold (shared,
        // not copied, for a large subscription's thousands), its unset
        // current members read as empty as the cleared ones do.
        const auto carriesNow = [](const Proxy &proxy) { return proxy.now && !proxy.now->isEmpty(); };
        // The constant iterators keep this check from detaching the list. The loop below iterates
        // a non-const list, which makes its own copy when the data is shared, so it must run only
        // when there is something to clear.
        if (std::any_of(group.all.cbegin(), group.all.cend(), carriesNow))
            for (Proxy &proxy : group.all)
                if (proxy.now)
                    proxy.now = QString();
        out.value.append(std::move(group));
    }
    return out;
}

// Keeps the proxies whose name contains the query, ignoring case, and drops groups left without
// one: "hk" finds "HK-01". An empty query returns the state unchanged, including groups that have
// no proxies at all.
GroupsState filterGroups(const GroupsState &state, const QString &query)
{
    if (query.isEmpty())
        return state;
    const QString needle = query.toLower();
    GroupsState out;
    for (Group group : state.value) {
        group.all.removeIf([&](const Proxy &p) { return !p.name.toLower().contains(needle); });
        if (!group.all.isEmpty())
            out.value.append(std::move(group));
    }
    return out;
}

// Limits a stored duration to 5 through 600: 0 becomes 5, 30 stays 30 and 1000 becomes 600.
int guardInterval(int duration) { return std::clamp(duration, 5, 600); }

// Rounds down on both sides of zero, where plain integer division would round negative values up
// towards zero. So 1500 gives 1, -1500 gives -(2499 / 1000) = -2 and -1000 gives -(1999 / 1000) =
// -1.
qint64 floorMilliseconds(qint64 microseconds)
{
    return microseconds >= 0 ? microseconds / 1000 : -((-microseconds + 999) / 1000);
}

} // namespace derived

namespace {

// The selection is kept as a StringMap in the cells, while computeRealSelectedProxyState is called
// with a SelectedMap, so the entries are copied over on each computation.
SelectedMap toSelectedMap(const StringMap &map)
{
    SelectedMap out;
    for (const auto &[key, value] : map)
        out.insert(key, value);
    return out;
}

// The address a delay of proxyName is measured at, and the proxy it resolves to.
std::pair<QString, QString> delayTarget(const QString &realTestUrl, const SelectedProxyState &resolved)
{
    // The test address of the resolved proxy goes first and realTestUrl is the fallback. Both
    // delay families take their lookup key from here, so a shown delay and its pending mark refer
    // to the same address and proxy.
    return {StringNullExt::takeFirstValid(resolved.testUrl, {realTestUrl}), resolved.proxyName};
}

// Reads the database through a QPointer, which turns null when the database object is destroyed. A
// reader that outlives the database therefore answers with nothing instead of touching freed
// memory. The methods use neither the reader nor the database again after their await.
class DatabaseSetupStateReader final : public SetupStateReader {
public:
    explicit DatabaseSetupStateReader(Database &database) : m_database(&database) {}

    QCoro::Task<std::optional<Script>> script(qint64 id) override
    {
        QPointer<Database> database = m_database;
        if (!database)
            co_return std::nullopt;
        QCoro::Task<QList<RawScript>> reading = database->scriptsDao().get(id).get();
        const QList<RawScript> rows = co_await std::move(reading);
        // Only a single row counts as a hit; an id without a row gives no script, not an error.
        if (rows.size() != 1)
            co_return std::nullopt;
        co_return toScript(rows.first());
    }
    // When the database is gone the list is empty, which a caller can't tell from a profile that
    // has no custom rules.
    QCoro::Task<QList<Rule>> customRules(qint64 profileId) override
    {
        QPointer<Database> database = m_database;
        if (!database)
            co_return QList<Rule>{};
        QCoro::Task<QList<Rule>> reading = database->rulesDao().queryProfileCustomRules(profileId).get();
        co_return co_await std::move(reading);
    }
    QCoro::Task<QList<ProxyGroup>> customGroups(qint64 profileId) override
    {
        QPointer<Database> database = m_database;
        if (!database)
            co_return QList<ProxyGroup>{};
        QCoro::Task<QList<ProxyGroup>> reading = database->proxyGroupsDao().query(profileId).get();
        co_return co_await std::move(reading);
    }

private:
    QPointer<Database> m_database;
};

// The database part of a setup state: the script of a script profile, the
// rules and groups of a custom one.
QCoro::Task<SetupState> completeSetupState(SetupState state, std::optional<qint64> scriptId,
                                           std::shared_ptr<SetupStateReader> reader)
{
    // Without a profile id there is nothing to look up, and without a reader no way to do it, so
    // the state goes back as it came. Both parameters are held by value in the coroutine frame,
    // which keeps the reader alive across the awaits even if the cell that started it is gone.
    if (!state.profileId || !reader)
        co_return state;
    // A script profile with no script id matches neither branch and is returned with its script
    // unset. A standard profile also passes straight through, since its added rules were filled in
    // by the caller.
    if (state.overwriteType == OverwriteType::script && scriptId) {
        QCoro::Task<std::optional<Script>> reading = reader->script(*scriptId);
        state.script = co_await std::move(reading);
    } else if (state.overwriteType == OverwriteType::custom) {
        // The groups are read only after the rules have arrived. If either read throws, the
        // exception leaves this coroutine and no half-filled state is returned;
        // SetupStateCell::run catches it.
        QCoro::Task<QList<Rule>> rules = reader->customRules(*state.profileId);
        state.rules = co_await std::move(rules);
        QCoro::Task<QList<ProxyGroup>> groups = reader->customGroups(*state.profileId);
        state.proxyGroups = co_await std::move(groups);
    }
    co_return state;
}

} // namespace

// The reader keeps only a weak pointer, so the caller still owns the database and may destroy it
// first.
std::shared_ptr<SetupStateReader> makeDatabaseSetupStateReader(Database &database)
{
    return std::make_shared<DatabaseSetupStateReader>(database);
}

// ---- setupStateProvider ----

SetupStateCell::SetupStateCell(QString name, std::optional<qint64> id, Inputs inputs)
    : Cell(std::move(name)), m_id(id), m_inputs(std::move(inputs))
{
}

// Cells have to be made here and not by the constructor alone: recompute calls shared_from_this,
// which needs a shared pointer to exist already. The listeners capture a raw pointer because the
// cell stores their watches itself; a shared pointer there would form a cycle and keep the cell
// alive.
std::shared_ptr<SetupStateCell> SetupStateCell::create(QString name, std::optional<qint64> id, Inputs inputs)
{
    auto cell = std::make_shared<SetupStateCell>(std::move(name), id, std::move(inputs));
    SetupStateCell *raw = cell.get();
    // Has to be set before the first recompute, which reads the DNS settings from m_dns and not
    // from the config cell.
    raw->m_dns = raw->m_inputs.patchClashConfig->value().dns;
    raw->m_watches.push_back(raw->m_inputs.profile->listen([raw]() { raw->recompute(); }));
    raw->m_watches.push_back(raw->m_inputs.overrideDns->listen([raw]() { raw->recompute(); }));
    raw->m_watches.push_back(raw->m_inputs.patchClashConfig->listen([raw](const PatchClashConfig &next) {
        // Only the DNS part of this config goes into the setup state. A change of, say, the mixed
        // port alone is ignored here and causes no new database reads.
        if (next.dns == raw->m_dns)
            return;
        raw->m_dns = next.dns;
        raw->recompute();
    }));
    raw->recompute();
    return cell;
}

// Starts a new run from the current inputs. What the profile holds is filled in at once; the rest
// comes from the added rules source or the reader. The outcome is published by finish, so value()
// may still show the previous state when this returns.
void SetupStateCell::recompute()
{
    // Without this check a late call would subscribe again to the added rules after dispose had
    // dropped them.
    if (isDisposed())
        return;
    const std::optional<Profile> &profile = m_inputs.profile->value();
    SetupState state;
    state.profileId = m_id;
    if (profile && profile->lastUpdateDate)
        state.profileLastUpdateDate = derived::floorMilliseconds(profile->lastUpdateDate->microsecondsSinceEpoch());
    // A profile that isn't found is treated as a standard one, though it gets no match target. Its
    // id still goes into the state, since that comes from the cell's key.
    state.overwriteType = profile ? profile->overwriteType : OverwriteType::standard;
    state.overrideDns = m_inputs.overrideDns->value();
    state.dns = m_dns;
    if (state.overwriteType == OverwriteType::standard && profile)
        state.matchTarget = profile->matchTarget;

    // A standard profile's added rules are watched: a change recomputes.
    const bool wantsAdded = m_id && state.overwriteType == OverwriteType::standard && m_inputs.addedRules;
    // When the profile is no longer a standard one, its added rules are released and their changes
    // stop causing runs. Otherwise the source is fetched once and kept over later runs, which is
    // enough because it depends only on m_id.
    if (!wantsAdded) {
        m_addedWatch.cancel();
        m_added.reset();
    } else if (!m_added) {
        m_added = m_inputs.addedRules(*m_id);
        m_addedWatch = m_added->listen([this]() { recompute(); });
    }

    // Marks earlier runs as outdated. If run 4 is still reading when run 5 starts, finish later
    // sees 4 against 5 and drops the older result.
    const quint64 generation = ++m_generation;
    // A settled promise can't carry another result, so later waiters get a new one. An open
    // promise is kept: those already waiting on it then receive the result of this newer run.
    if (m_pending.isCompleted())
        m_pending = Promise<SetupState>();
    // Only the flag changes, so the last value and error stay readable during the reload. A cell
    // that is already loading isn't set again, which spares its listeners a notification.
    if (!value().isLoading) {
        SetupStateResult loading = value();
        loading.isLoading = true;
        set(std::move(loading));
    }
    // While the rules are neither loaded nor failed, the state just stays loading and m_pending
    // stays open.
    if (wantsAdded && !m_added->isLoaded()) {
        // A failed read of the added rules fails the state, as a failed read
        // of a custom profile's rules does; a later delivery computes again.
        if (const std::exception_ptr error = m_added->error())
            finish(generation, std::nullopt, error);
        return; // the first delivery of the added rules computes again
    }
    if (wantsAdded)
        state.addedRules = m_added->list();
    // The shared pointer turns into a weak one in the call, so a slow read doesn't keep the cell
    // alive. The returned task is dropped on purpose to let the coroutine run on by itself; QCoro
    // doesn't cancel it.
    run(std::static_pointer_cast<SetupStateCell>(shared_from_this()), generation,
        completeSetupState(std::move(state), profile ? profile->scriptId : std::nullopt, m_inputs.reader));
}

// Static and given a weak pointer, because the cell may be destroyed while the build is awaited.
// Exceptions are caught here since nobody awaits this task, and they would otherwise never reach
// the cell's error or its waiters.
QCoro::Task<> SetupStateCell::run(std::weak_ptr<SetupStateCell> self, quint64 generation, QCoro::Task<SetupState> build)
{
    std::optional<SetupState> state;
    std::exception_ptr error;
    try {
        state = co_await std::move(build);
    } catch (...) {
        error = std::current_exception();
    }
    // Locked only after the await. If the cell is gone the result is dropped; dispose has the task
    // of failing its waiters.
    if (auto cell = self.lock())
        cell->finish(generation, std::move(state), error);
}

// Publishes the outcome of one run, in the cell and in the promise. Callers pass either a state or
// an error, so without an error the state can be dereferenced.
void SetupStateCell::finish(quint64 generation, std::optional<SetupState> state, std::exception_ptr error)
{
    // A run that was overtaken must not touch m_pending either, as the promise now belongs to the
    // newer run.
    if (isDisposed() || generation != m_generation)
        return;
    SetupStateResult result = value();
    result.isLoading = false;
    if (error) {
        // Only the error text is replaced, so the value of the last successful run remains
        // available beside it.
        result.error = exceptionText(error);
        set(std::move(result));
        // The cell is set before the promise settles, so code resumed by the promise finds the
        // matching result in value(). The success path below keeps the same order.
        m_pending.fail(error);
        return;
    }
    result.error.reset();
    // Copied here because the state is moved into the promise afterwards.
    result.value = *state;
    set(std::move(result));
    m_pending.complete(std::move(*state));
}

// Waits for the run in progress, or takes the outcome of the last one if none is. The promise is
// copied into the coroutine frame and the cell isn't used after the await, so the cell may be
// disposed or start another run meanwhile.
QCoro::Task<SetupState> SetupStateCell::future()
{
    Promise<SetupState> pending = m_pending;
    co_return co_await pending;
}

// Waiters are failed first, as no later run could answer them: finish returns early once the cell
// is disposed. The watches go before the base class is disposed, so no input can call recompute on
// the way.
void SetupStateCell::dispose()
{
    m_pending.failWith(AppException(QStringLiteral("The setup state is gone")));
    m_watches.clear();
    m_addedWatch.cancel();
    m_added.reset();
    Cell::dispose();
}

// ---- the cells ----

DerivedCells::DerivedCells(DerivedInputs in)
    : subscriptionStatus(in.subscriptionStatus ? in.subscriptionStatus
                                               : std::make_shared<cells::Cell<SubscriptionStatus>>(
                                                     QStringLiteral("subscriptionStatusProvider"))),
      desktopWindowFocused(std::make_shared<DesktopWindowFocused>()),
      setupState(QStringLiteral("setupStateProvider"),
                 [profiles = in.profiles, settings = in.settings, added = in.addedRules,
                  reader = in.setupReader](const std::optional<qint64> &id, const QString &name) {
                     // The profile cell is looked up for this id, while the settings, added rules
                     // and reader are shared by all ids. They are captured by value because the
                     // factory is used long after the constructor's argument is gone.
                     SetupStateCell::Inputs inputs{profiles->profile(id), settings->patchClashConfig, settings->overrideDns,
                                                   added, reader};
                     return SetupStateCell::create(name, id, std::move(inputs));
                 }),
      realTestUrl(QStringLiteral("realTestUrlProvider"), nullptr),
      filterGroupsState(QStringLiteral("filterGroupsStateProvider"), nullptr),
      realSelectedProxyState(QStringLiteral("realSelectedProxyStateProvider"), nullptr),
      proxyName(QStringLiteral("proxyNameProvider"), nullptr),
      selectedProxyName(QStringLiteral("selectedProxyNameProvider"), nullptr),
      delay(QStringLiteral("delayProvider"), nullptr),
      delayTestPending(QStringLiteral("delayTestPendingProvider"), nullptr)
{
    // The families given a null factory above are only placeholders. Their factories need cells
    // that are created in this body, so each is assigned below, after the cells it captures.
    RuntimeCells &r = *in.runtime;
    SettingsCells &s = *in.settings;
    ProfileCells &p = *in.profiles;
    // followCurrentSetupState reads this member, so it must be set before the first call further
    // down.
    m_currentProfileId = s.currentProfileId;

    // ---- core-facing ----
    isStart = Derived<bool>::create(
        QStringLiteral("isStartProvider"), [](const std::optional<qint64> &runTime) { return runTime.has_value(); },
        r.runTime);
    // True only on a network whose name is known and listed as excluded. Without the permission,
    // without a name or with no list it is false. The name must match exactly, including case.
    suspend = Derived<bool>::create(
        QStringLiteral("suspendProvider"),
        [](WifiSsidPermission permission, const std::optional<QString> &ssid, const cells::Shared<QStringList> &excluded) {
            if (permission != WifiSsidPermission::granted || !ssid || ssid->isEmpty())
                return false;
            return excluded && excluded->contains(*ssid);
        },
        r.locationPermissions, r.currentSSID, s.excludeSSIDs);
    // Being suspended wins over being started: the proxy is then reported as not running, although
    // isStart itself stays true.
    proxyState = Derived<ProxyState>::create(
        QStringLiteral("proxyStateProvider"),
        [](bool suspended, bool started, const NetworkProps &network, const PatchClashConfig &patch) {
            return ProxyState{suspended ? false : started, network.systemProxy, network.bypassDomain, patch.mixedPort};
        },
        suspend, isStart, s.networkSetting, s.patchClashConfig);
    // No value means that there is nothing to guard. The guard needs a running core, the system
    // proxy and its own switch; a stored interval of 1 is raised to 5 by guardInterval.
    proxyGuardParams = Derived<std::optional<ProxyGuardParams>>::create(
        QStringLiteral("proxyGuardParamsProvider"),
        [](bool started, const NetworkProps &network, const PatchClashConfig &patch) -> std::optional<ProxyGuardParams> {
            if (!started || !network.systemProxy || !network.enableProxyGuard)
                return std::nullopt;
            return ProxyGuardParams{patch.mixedPort, network.bypassDomain, derived::guardInterval(network.proxyGuardDuration)};
        },
        isStart, s.networkSetting, s.patchClashConfig);
    shouldPatchSystemDns = Derived<bool>::create(
        QStringLiteral("shouldPatchSystemDnsProvider"),
        [](const NetworkProps &network, bool started, const PatchClashConfig &patch, TunAuthorizationState tun) {
            return network.autoSetSystemDns && started && patch.tun.enable && tun == TunAuthorizationState::authorized;
        },
        s.networkSetting, isStart, s.patchClashConfig, r.authorizedTunEnable);
    updateParams = Derived<UpdateParams>::create(
        QStringLiteral("updateParamsProvider"),
        [](const NetworkProps &network, const PatchClashConfig &patch) {
            UpdateParams params;
            // The tun settings depend on the route mode as well, so a change of the network
            // settings alone can alter them.
            params.tun = TunExt::getRealTun(patch.tun, network.routeMode);
            params.mixedPort = patch.mixedPort;
            params.allowLan = patch.allowLan;
            params.findProcessMode = patch.findProcessMode;
            params.mode = patch.mode;
            params.logLevel = patch.logLevel;
            params.ipv6 = patch.ipv6;
            params.tcpConcurrent = patch.tcpConcurrent;
            params.externalController = patch.externalController;
            params.unifiedDelay = patch.unifiedDelay;
            params.authentication = network.authentication.credentials();
            params.geoAutoUpdate = patch.geoAutoUpdate;
            params.geoUpdateInterval = patch.geoUpdateInterval;
            return params;
        },
        s.networkSetting, s.patchClashConfig);

    // A plain cell and not a derived one, because its source changes with the current profile.
    // followCurrentSetupState fills it now and again on each change of the profile id.
    currentSetupState = std::make_shared<cells::Cell<std::optional<SetupState>>>(QStringLiteral("currentSetupStateProvider"));
    followCurrentSetupState();
    m_currentIdWatch = s.currentProfileId->listen([this]() { followCurrentSetupState(); });

    effectiveTestUrl = Derived<QString>::create(
        QStringLiteral("effectiveTestUrlProvider"),
        [](const std::optional<RemoteConfig> &remote, const AppSettingProps &app) {
            return resolveTestUrl(remote ? std::optional<QString>(remote->testUrl) : std::nullopt, app.testUrl);
        },
        p.remoteConfig, s.appSetting);
    // The key is an optional address of its own, which is tried before the effective one. The
    // capture copies the pointer at this point, so effectiveTestUrl has to exist already; moved
    // above it, this would capture null.
    realTestUrl = F<std::optional<QString>, QString>(
        QStringLiteral("realTestUrlProvider"), [effective = effectiveTestUrl](const std::optional<QString> &url, const QString &name) {
            return Derived<QString>::create(
                name, [url](const QString &fallback) { return StringNullExt::takeFirstValid(url, {fallback}); }, effective);
        });

    // ---- dashboard layout (read by the IP check and the columns) ----
    contentWidth = Derived<double>::create(
        QStringLiteral("contentWidthProvider"), [](double view, double side) { return view - side; }, r.viewWidth,
        r.sideWidth);
    dashboardState = Derived<DashboardState>::create(
        QStringLiteral("dashboardStateProvider"),
        [](const AppSettingProps &app, double width) { return DashboardState{app.dashboardWidgets, width}; }, s.appSetting,
        contentWidth);

    // The number is part of the value so that raising it alone yields a different result and
    // reaches the listeners, even when both flags stay the same.
    checkIp = Derived<VM3<bool, int, bool>>::create(
        QStringLiteral("checkIpProvider"),
        [](bool init, int num, const DashboardState &dashboard) {
            return VM3<bool, int, bool>{init, num, dashboard.dashboardWidgets.contains(DashboardWidget::networkDetection)};
        },
        r.init, r.checkIpNum, dashboardState);
    // Only whether the proxies page is open matters here, so moving between two other pages leaves
    // the value equal.
    needUpdateGroups = Derived<VM3<bool, int, ProxiesSortType>>::create(
        QStringLiteral("needUpdateGroupsProvider"),
        [](PageLabel page, int sortNum, const ProxiesStyleProps &style) {
            return VM3<bool, int, ProxiesSortType>{page == PageLabel::proxies, sortNum, style.sortType};
        },
        r.currentPageLabel, r.sortNum, s.proxiesStyleSetting);

    // ---- groups and selection ----
    currentGroupsState = Derived<GroupsState>::create(
        QStringLiteral("currentGroupsStateProvider"),
        [](const PatchClashConfig &patch, const cells::Shared<QList<Group>> &groups) {
            return derived::groupsOfMode(groups ? *groups : QList<Group>{}, patch.mode);
        },
        s.patchClashConfig, r.groups);
    // Each query text is a key with its own cell, which follows currentGroupsState and so already
    // has the groups of the mode.
    filterGroupsState = F<QString, GroupsState>(
        QStringLiteral("filterGroupsStateProvider"), [current = currentGroupsState](const QString &query, const QString &name) {
            return Derived<GroupsState>::create(
                name, [query](const GroupsState &state) { return derived::filterGroups(state, query); }, current);
        });
    selectedMap = Derived<StringMap>::create(
        QStringLiteral("selectedMapProvider"),
        [](const std::optional<Profile> &profile) { return profile ? profile->selectedMap : StringMap{}; }, p.currentProfile);
    // Resolves against the full runtime groups and not currentGroupsState, since that one leaves
    // out hidden groups in rule mode and has the current members cleared.
    realSelectedProxyState = F<QString, SelectedProxyState>(
        QStringLiteral("realSelectedProxyStateProvider"),
        [groups = r.groups, selected = selectedMap](const QString &proxy, const QString &name) {
            return Derived<SelectedProxyState>::create(
                name,
                [proxy](const cells::Shared<QList<Group>> &list, const StringMap &map) {
                    return computeRealSelectedProxyState(proxy, list ? *list : QList<Group>{}, toSelectedMap(map));
                },
                groups, selected);
        });
    // No value means that the profile has no entry for the group; an entry holding an empty name
    // is returned as such.
    proxyName = F<QString, std::optional<QString>>(
        QStringLiteral("proxyNameProvider"), [selected = selectedMap](const QString &group, const QString &name) {
            return Derived<std::optional<QString>>::create(
                name,
                [group](const StringMap &map) -> std::optional<QString> {
                    if (const QString *entry = map.find(group))
                        return *entry;
                    return std::nullopt;
                },
                selected);
        });
    // Captures this because the factory asks the proxyName family for a cell whenever a new group
    // is requested. A group missing from the runtime list gives no value, while a missing
    // selection is passed on as an empty name.
    selectedProxyName = F<QString, std::optional<QString>>(
        QStringLiteral("selectedProxyNameProvider"), [this, groups = r.groups](const QString &group, const QString &name) {
            return Derived<std::optional<QString>>::create(
                name,
                [group](const std::optional<QString> &selected,
                        const cells::Shared<QList<Group>> &list) -> std::optional<QString> {
                    const std::optional<Group> found = GroupsExt::getGroup(list ? *list : QList<Group>{}, group);
                    if (!found)
                        return std::nullopt;
                    return GroupExt::getCurrentSelectedName(*found, selected.value_or(QString()));
                },
                proxyName(group), groups);
        });
    // The first part of the key is a proxy or group name, the second an optional test address. The
    // table is searched by address and then by resolved proxy name, so a delay measured at another
    // address isn't shown.
    delay = F<DelayKey, std::optional<int>>(
        QStringLiteral("delayProvider"), [this, table = r.delayDataSource](const DelayKey &key, const QString &name) {
            return Derived<std::optional<int>>::create(
                name,
                [](const QString &testUrl, const SelectedProxyState &resolved,
                   const cells::Shared<DelayMap> &delays) -> std::optional<int> {
                    const auto [url, proxy] = delayTarget(testUrl, resolved);
                    if (!delays)
                        return std::nullopt;
                    const auto byUrl = delays->constFind(url);
                    if (byUrl == delays->constEnd())
                        return std::nullopt;
                    const auto entry = byUrl->constFind(proxy);
                    // The stored entry is itself optional: one without a number reads the same as
                    // a missing one.
                    return entry == byUrl->constEnd() ? std::nullopt : *entry;
                },
                realTestUrl(key.second), realSelectedProxyState(key.first), table);
        });
    // Follows the same two cells as delay, so the pending mark moves along when a group selects
    // another proxy or the address changes.
    delayTestPending = F<DelayKey, bool>(
        QStringLiteral("delayTestPendingProvider"), [this, pending = r.pendingDelayTests](const DelayKey &key, const QString &name) {
            return Derived<bool>::create(
                name,
                [](const QString &testUrl, const SelectedProxyState &resolved, const PendingDelayKeys &keys) {
                    const auto [url, proxy] = delayTarget(testUrl, resolved);
                    return keys->contains(url, proxy);
                },
                realTestUrl(key.second), realSelectedProxyState(key.first), pending);
        });
    // The layout counts only up to a width of 600; above that it is always 2 columns. With a view
    // of 800 and a side of 240 the content is 560 wide, so the tight layout gives 3.
    proxiesColumns = Derived<int>::create(
        QStringLiteral("proxiesColumnsProvider"),
        [](double width, const ProxiesStyleProps &style) {
            if (width > 600)
                return 2;
            switch (style.layout) {
            case ProxiesLayout::loose:
                return 1;
            case ProxiesLayout::standard:
                return 2;
            case ProxiesLayout::tight:
                return 3;
            }
            // Reached only for a value outside the cases above, which then gets the standard
            // count.
            return 2;
        },
        contentWidth, s.proxiesStyleSetting);
    m_proxiesQuery = r.query(QueryTag::proxies);
    // Filters directly by the current query and so needs no filterGroupsState cell for each text
    // typed.
    proxiesTabState = Derived<ProxiesTabState>::create(
        QStringLiteral("proxiesTabStateProvider"),
        [](const QString &query, const GroupsState &groups, const std::optional<Profile> &profile,
           const ProxiesStyleProps &style, int columns) {
            return ProxiesTabState{derived::filterGroups(groups, query).value,
                                   profile ? profile->currentGroupName : std::nullopt, style.cardType, columns};
        },
        m_proxiesQuery, currentGroupsState, p.currentProfile, s.proxiesStyleSetting, proxiesColumns);
    // Reduces the tab state to the group names and the current one. A change of the columns, the
    // card type or the proxies in a group leaves this pair equal.
    proxiesTabControllerState = Derived<VM2<QStringList, std::optional<QString>>>::create(
        QStringLiteral("proxiesTabControllerStateProvider"),
        [](const ProxiesTabState &tab) {
            QStringList names;
            for (const Group &group : tab.groups)
                names.append(group.name);
            return VM2<QStringList, std::optional<QString>>{names, tab.currentGroupName};
        },
        proxiesTabState);

    // ---- dashboard, navigation, tray ----
    dashboardHasProxyNodes = Derived<bool>::create(
        QStringLiteral("dashboardHasProxyNodesProvider"),
        [](const cells::Shared<QList<Group>> &groups) {
            // False both before any groups are set and when every group is empty; a single proxy
            // in one group is enough.
            return groups && std::any_of(groups->cbegin(), groups->cend(), [](const Group &g) { return !g.all.isEmpty(); });
        },
        r.groups);
    dashboardCanConnect = Derived<bool>::create(
        QStringLiteral("dashboardCanConnectProvider"), [](bool started, bool hasNodes) { return started || hasNodes; },
        isStart, dashboardHasProxyNodes);
    // The cases are tried in order: a running core needs no message, existing nodes leave it to
    // the subscription status, and otherwise the user is told to update the nodes. The locale
    // isn't read, but as an input it makes the text be built again when another language is
    // loaded.
    dashboardConnectBlockedMessage = Derived<std::optional<QString>>::create(
        QStringLiteral("dashboardConnectBlockedMessageProvider"),
        [](bool started, bool hasNodes, const SubscriptionStatus &status,
           const std::optional<LocaleId> &) -> std::optional<QString> {
            if (started)
                return std::nullopt;
            if (hasNodes)
                return status.messageText();
            return appLocalizations().clickToUpdateNodes();
        },
        isStart, dashboardHasProxyNodes, subscriptionStatus, r.loadedLocale);
    dashboardUiActive = Derived<bool>::create(
        QStringLiteral("dashboardUiActiveProvider"),
        [](bool focused, PageLabel page) { return focused && page == PageLabel::dashboard; }, desktopWindowFocused,
        r.currentPageLabel);
    // The header height is added only on a mobile view with a version above 10; version 10 on
    // mobile still gives 56.
    overlayTopOffset = Derived<double>::create(
        QStringLiteral("overlayTopOffsetProvider"),
        [](int version, bool mobile) { return 56.0 + (version > 10 && mobile ? view_constants::kHeaderHeight : 0.0); }, r.version,
        r.isMobileView);
    navigationItemsState = Derived<NavigationItemsState>::create(
        QStringLiteral("navigationItemsStateProvider"),
        [](const AppSettingProps &app, const std::optional<RemoteConfig> &remote) {
            // These two defaults apply until there is a remote config: the store entry is shown
            // and the extra entry is not.
            bool hasMore = false;
            bool hasStore = true;
            if (remote) {
                // Either source is enough, but a carousel item counts only if it has images.
                hasMore = !remote->more.isEmpty()
                    || std::any_of(remote->carousel.cbegin(), remote->carousel.cend(),
                                   [](const Carousel &item) { return !item.carouselImages.isEmpty(); });
                hasStore = remote->store != 0;
            }
            return NavigationItemsState{Navigation::getItems(hasMore, hasStore, app.openLogs)};
        },
        s.appSetting, p.remoteConfig);
    currentNavigationItemsState = Derived<NavigationItemsState>::create(
        QStringLiteral("currentNavigationItemsStateProvider"),
        [](const NavigationItemsState &all, double viewWidth) {
            // Goes by the width of the whole view, side included: 600 is still mobile and anything
            // wider is desktop.
            const NavigationItemMode mode = viewWidth <= 600 ? NavigationItemMode::mobile : NavigationItemMode::desktop;
            NavigationItemsState out;
            for (const NavigationItem &item : all.value)
                if (item.modes.contains(mode))
                    out.value.append(item);
            return out;
        },
        navigationItemsState, r.viewWidth);
    navigationState = Derived<NavigationState>::create(
        QStringLiteral("navigationStateProvider"),
        [](PageLabel page, const NavigationItemsState &items, ViewMode viewMode, const AppSettingProps &app) {
            return NavigationState::make(page, items.value, viewMode, app.locale);
        },
        r.currentPageLabel, currentNavigationItemsState, r.viewMode, s.appSetting);
    moreToolsSelectorState = Derived<MoreToolsSelectorState>::create(
        QStringLiteral("moreToolsSelectorStateProvider"),
        [](const NavigationItemsState &all, ViewMode viewMode) {
            MoreToolsSelectorState out;
            for (const NavigationItem &item : all.value) {
                if (!item.modes.contains(NavigationItemMode::more))
                    continue;
                // Outside the mobile view, an item that also belongs to the desktop navigation is
                // left out here, as it would otherwise appear in both places. On mobile it stays.
                if (viewMode != ViewMode::mobile && item.modes.contains(NavigationItemMode::desktop))
                    continue;
                out.navigationItems.append(item);
            }
            return out;
        },
        navigationItemsState, r.viewMode);
    // The groups come without current members, so the marked choice has to come from the selected
    // map beside them. They also follow the mode, which leaves the tray without groups in direct
    // mode.
    trayState = Derived<TrayState>::create(
        QStringLiteral("trayStateProvider"),
        [](const PatchClashConfig &patch, const AppSettingProps &app, const NetworkProps &network, bool started,
           Brightness brightness, const GroupsState &groups, const StringMap &selected) {
            TrayState tray;
            tray.mode = patch.mode;
            tray.port = patch.mixedPort;
            tray.tunEnable = patch.tun.enable;
            tray.autoLaunch = app.autoLaunch;
            tray.locale = app.locale;
            tray.showTrayTitle = app.showTrayTitle;
            tray.systemProxy = network.systemProxy;
            tray.isStart = started;
            tray.brightness = brightness;
            tray.groups = groups.value;
            tray.selectedMap = selected;
            return tray;
        },
        s.patchClashConfig, s.appSetting, s.networkSetting, isStart, r.systemBrightness, currentGroupsState, selectedMap);
    trayTitleState = Derived<TrayTitleState>::create(
        QStringLiteral("trayTitleStateProvider"),
        [](const FixedList<Traffic> &traffics, const AppSettingProps &app) {
            // Before the first sample the list is empty, and a default Traffic is used in its
            // place.
            return TrayTitleState{ListExt::safeLast(traffics.list(), Traffic{}), app.showTrayTitle};
        },
        r.traffics, s.appSetting);
}

// Moves the subscription to the setup state of the current profile. It runs once from the
// constructor and then on changes of the profile id.
void DerivedCells::followCurrentSetupState()
{
    auto source = setupState(m_currentProfileId->value());
    // Following the same cell again would only repeat the subscription.
    if (source == m_currentSetupSource)
        return;
    m_currentSetupSource = source;
    auto take = [this](const SetupStateResult &result) {
        // A result without a value is skipped, so the previous profile's state stays in place
        // while the new one loads or if it fails. Readers that must know whose state it is can
        // compare its profile id.
        if (result.value)
            currentSetupState->set(result.value);
    };
    // The value already there is taken by hand, as the listener is for later changes. Assigning
    // the new watch below replaces the one on the former source.
    take(source->value());
    m_currentSetupWatch = source->listen([take](const SetupStateResult &next) { take(next); });
}

// The two watches go first, since their listeners use this object and would ask setupState for
// cells during the teardown. The families follow, before the shared cells that their own cells
// read.
void DerivedCells::dispose()
{
    m_currentIdWatch.cancel();
    m_currentSetupWatch.cancel();
    m_currentSetupSource.reset();
    setupState.dispose();
    realTestUrl.dispose();
    filterGroupsState.dispose();
    realSelectedProxyState.dispose();
    proxyName.dispose();
    selectedProxyName.dispose();
    delay.dispose();
    delayTestPending.dispose();
    // This list is kept by hand: a new cell created in the constructor must be added here too, or
    // it stays subscribed to its inputs. The pointers are used without a check, so each must have
    // been created. The subscription status is not in the list, as it may have been passed in.
    for (cells::CellBase *cell : std::initializer_list<cells::CellBase *>{
             isStart.get(), suspend.get(), proxyState.get(), proxyGuardParams.get(), shouldPatchSystemDns.get(),
             updateParams.get(), currentSetupState.get(), effectiveTestUrl.get(), checkIp.get(), needUpdateGroups.get(),
             currentGroupsState.get(), selectedMap.get(), proxiesColumns.get(), proxiesTabState.get(),
             proxiesTabControllerState.get(), dashboardHasProxyNodes.get(), dashboardCanConnect.get(),
             dashboardConnectBlockedMessage.get(), dashboardUiActive.get(), dashboardState.get(), contentWidth.get(),
             overlayTopOffset.get(), navigationItemsState.get(), currentNavigationItemsState.get(), navigationState.get(),
             moreToolsSelectorState.get(), trayState.get(), trayTitleState.get(), desktopWindowFocused.get()})
        cell->dispose();
}
