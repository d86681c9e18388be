#pragma once
// Derived state: values computed from the settings, runtime, database and
// profile cells, each recomputed when one of its inputs notifies and
// notifying its watchers only when the computed value differs.
//
//   core-facing      whether the proxy runs or is suspended, the system-proxy
//                    state and its guard, the DNS patch, the live core
//                    parameters, the setup state of a profile, the test URL
//   groups           the groups of the outbound mode, search, selections and
//                    the proxy a group finally resolves to, delays, tabs
//   shell            connect gating, navigation items, tray, window focus
//
// Cells without an argument live as long as the DerivedCells; families
// (per profile, search text, group or proxy) live while someone holds them.

#include "core/system/proxy_manager.h" // ProxyGuardParams
#include "foundation/async.h"
#include "models/core_messages.h"
#include "models/states.h"
#include "models/view_state.h"
#include "providers/app_cells.h"
#include "providers/config_cells.h"
#include "providers/database_cells.h"
#include "providers/navigation_items.h"
#include "providers/profile_cells.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Database;

// What a setup state reads from the database besides the added rules.
class SetupStateReader {
public:
    virtual ~SetupStateReader() = default;
    // The script of that id, or none.
    virtual QCoro::Task<std::optional<Script>> script(qint64 id) = 0;
    virtual QCoro::Task<QList<Rule>> customRules(qint64 profileId) = 0;
    virtual QCoro::Task<QList<ProxyGroup>> customGroups(qint64 profileId) = 0;
};
std::shared_ptr<SetupStateReader> makeDatabaseSetupStateReader(Database &database);

// The value of setupStateProvider(id): the latest setup state (kept while a
// new one is computed or after a failure), whether a computation runs, and
// the error of the last one when it failed.
struct SetupStateResult {
    bool isLoading = true;
    std::optional<SetupState> value;
    std::optional<QString> error;
    bool operator==(const SetupStateResult &) const = default;
};

// setupStateProvider(id): recomputed when the profile, the DNS block of the
// core settings, the DNS override switch or (for a standard profile) its
// added rules change. Custom rules, custom groups and the script are read
// once per computation. Only the newest computation's result is kept.
class SetupStateCell : public cells::Cell<SetupStateResult> {
public:
    using AddedRules = std::function<std::shared_ptr<StoredListCell<Rule>>(qint64 profileId)>;

    struct Inputs {
        std::shared_ptr<cells::Cell<std::optional<Profile>>> profile;
        std::shared_ptr<cells::Cell<PatchClashConfig>> patchClashConfig;
        std::shared_ptr<cells::Cell<bool>> overrideDns;
        AddedRules addedRules;
        std::shared_ptr<SetupStateReader> reader;
    };

    static std::shared_ptr<SetupStateCell> create(QString name, std::optional<qint64> id, Inputs inputs);
    SetupStateCell(QString name, std::optional<qint64> id, Inputs inputs);

    // The result of the newest computation: waits while one runs; throws its
    // error when it failed.
    QCoro::Task<SetupState> future();

    void dispose() override;

private:
    void recompute();
    void finish(quint64 generation, std::optional<SetupState> state, std::exception_ptr error);
    static QCoro::Task<> run(std::weak_ptr<SetupStateCell> self, quint64 generation, QCoro::Task<SetupState> build);

    std::optional<qint64> m_id;
    Inputs m_inputs;
    std::vector<cells::Subscription> m_watches;
    std::shared_ptr<StoredListCell<Rule>> m_added;
    cells::Subscription m_addedWatch;
    Dns m_dns;
    quint64 m_generation = 0;
    Promise<SetupState> m_pending;
};

// desktopWindowFocusedProvider: true at creation; the window manager sets it.
class DesktopWindowFocused : public cells::Cell<bool> {
public:
    DesktopWindowFocused() : Cell(QStringLiteral("desktopWindowFocusedProvider"), true) {}
    void setFocused(bool focused) { set(focused); }
};

// The inputs of the derived cells.
struct DerivedInputs {
    RuntimeCells *runtime = nullptr;
    SettingsCells *settings = nullptr;
    ProfileCells *profiles = nullptr;
    // addedRulesStreamProvider(id) (DatabaseCells::addedRulesStream).
    SetupStateCell::AddedRules addedRules;
    std::shared_ptr<SetupStateReader> setupReader;
    // subscriptionStatusProvider; a cell of its own when none is given.
    std::shared_ptr<cells::Cell<SubscriptionStatus>> subscriptionStatus;
};

struct DerivedCells {
    explicit DerivedCells(DerivedInputs inputs);
    DerivedCells(const DerivedCells &) = delete;
    DerivedCells &operator=(const DerivedCells &) = delete;
    void dispose();

    template <typename T>
    using D = std::shared_ptr<cells::Derived<T>>;
    template <typename K, typename T>
    using F = cells::Family<K, cells::Derived<T>>;

    std::shared_ptr<cells::Cell<SubscriptionStatus>> subscriptionStatus;
    std::shared_ptr<DesktopWindowFocused> desktopWindowFocused;

    // ---- core-facing ----
    D<bool> isStart;
    D<bool> suspend;
    D<ProxyState> proxyState;
    D<std::optional<ProxyGuardParams>> proxyGuardParams;
    D<bool> shouldPatchSystemDns;
    D<UpdateParams> updateParams;
    cells::Family<std::optional<qint64>, SetupStateCell> setupState;
    std::shared_ptr<cells::Cell<std::optional<SetupState>>> currentSetupState;
    D<QString> effectiveTestUrl;
    F<std::optional<QString>, QString> realTestUrl;
    D<VM3<bool, int, bool>> checkIp;
    D<VM3<bool, int, ProxiesSortType>> needUpdateGroups;

    // ---- groups and selection ----
    D<GroupsState> currentGroupsState;
    F<QString, GroupsState> filterGroupsState;
    D<StringMap> selectedMap;
    F<QString, SelectedProxyState> realSelectedProxyState;
    F<QString, std::optional<QString>> proxyName;
    F<QString, std::optional<QString>> selectedProxyName;
    using DelayKey = std::pair<QString, std::optional<QString>>; // proxy name, test URL
    F<DelayKey, std::optional<int>> delay;
    F<DelayKey, bool> delayTestPending;
    D<int> proxiesColumns;
    D<ProxiesTabState> proxiesTabState;
    D<VM2<QStringList, std::optional<QString>>> proxiesTabControllerState;

    // ---- dashboard, navigation, tray ----
    D<bool> dashboardHasProxyNodes;
    D<bool> dashboardCanConnect;
    D<std::optional<QString>> dashboardConnectBlockedMessage;
    D<bool> dashboardUiActive;
    D<DashboardState> dashboardState;
    D<double> contentWidth;
    D<double> overlayTopOffset;
    D<NavigationItemsState> navigationItemsState;
    D<NavigationItemsState> currentNavigationItemsState;
    D<NavigationState> navigationState;
    D<MoreToolsSelectorState> moreToolsSelectorState;
    D<TrayState> trayState;
    D<TrayTitleState> trayTitleState;

private:
    std::shared_ptr<cells::Cell<std::optional<qint64>>> m_currentProfileId;
    std::shared_ptr<SetupStateCell> m_currentSetupSource;
    cells::Subscription m_currentSetupWatch;
    cells::Subscription m_currentIdWatch;
    std::shared_ptr<cells::Cell<QString>> m_proxiesQuery;
    void followCurrentSetupState();
};

// Pure helpers of the cells, for the actions that need the same answers.
namespace derived {
// Groups of the mode with every current selection blanked.
GroupsState groupsOfMode(const QList<Group> &groups, Mode mode);
// Groups keeping the proxies whose name contains query (any case); empty
// groups are dropped; an empty query keeps everything.
GroupsState filterGroups(const GroupsState &state, const QString &query);
// proxyGuardDuration clamped to 5..600 seconds.
int guardInterval(int duration);
// Whole milliseconds since the epoch, rounded towards earlier times.
qint64 floorMilliseconds(qint64 microseconds);
} // namespace derived
