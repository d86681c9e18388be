#pragma once
// The state container: every state cell of the application, created once at
// start-up with the seeds (overrides) that replace the first values of some
// cells, and disposed at exit. Code outside the views reaches it through
// StateContainer::current().

#include "models/app_state.h"
#include "models/config.h"
#include "providers/app_cells.h"
#include "providers/config_cells.h"

#include <functional>
#include <type_traits>
#include <vector>

class StateContainer;

// A seed: gives one cell its first value when the container is created, before
// anything can read or watch it.
struct CellOverride {
    QString cellName;
    std::function<void(StateContainer &)> apply;
};

class StateContainer {
public:
    explicit StateContainer(const std::vector<CellOverride> &overrides = {});
    ~StateContainer();
    StateContainer(const StateContainer &) = delete;
    StateContainer &operator=(const StateContainer &) = delete;

    // Disposes every cell: watchers are dropped, timers stopped and later
    // writes ignored.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    RuntimeCells runtime;
    SettingsCells settings;
    // configProvider: the ten settings cells joined into one record; built
    // after the seeds, so seeding notifies nobody.
    std::shared_ptr<cells::Derived<Config>> config;

    // The container of the running application (none before start-up).
    static StateContainer *current();
    static void setCurrent(StateContainer *container);

private:
    bool m_disposed = false;
};

namespace seed_detail {

// The JSON form of a record (its own writer, else the one of its field list).
template <typename R>
Json recordJson(const R &record)
{
    if constexpr (requires { record.toJson(); })
        return record.toJson();
    else
        return rec::write(record);
}

template <typename T>
struct IsShared : std::false_type {};
template <typename C>
struct IsShared<std::shared_ptr<const C>> : std::true_type {};

// Converts a snapshot field to the value of its cell: the same type, a
// collection into a shared one, records into their JSON form where the cell
// keeps JSON entries, a size record into QSizeF.
template <typename CellValue, typename V>
CellValue toCellValue(const V &value)
{
    if constexpr (std::is_constructible_v<CellValue, const V &>) {
        return CellValue(value);
    } else if constexpr (IsShared<CellValue>::value) {
        using C = std::remove_const_t<typename CellValue::element_type>;
        return cells::share(toCellValue<C>(value));
    } else if constexpr (std::is_same_v<CellValue, QList<Json>>) {
        QList<Json> out;
        for (const auto &item : value)
            out.append(recordJson(item));
        return out;
    } else if constexpr (std::is_same_v<CellValue, QSizeF>) {
        return QSizeF(value.width, value.height);
    } else if constexpr (std::is_same_v<CellValue, std::optional<Json>>) {
        return recordJson(value);
    } else {
        static_assert(std::is_same_v<V, void>, "no conversion from this snapshot field to its cell");
    }
}

// A seed for the cell at group.*member (e.g. runtime.init).
template <typename Group, typename CellPtr, typename V>
CellOverride seed(const char *cellName, Group StateContainer::*group, CellPtr Group::*member, const V &value)
{
    using CellValue = typename CellPtr::element_type::Value;
    return CellOverride{QString::fromLatin1(cellName),
                        [group, member, seeded = toCellValue<CellValue>(value)](StateContainer &c) {
                            ((c.*group).*member)->set(seeded);
                        }};
}

template <typename CellPtr, typename V>
CellOverride runtimeSeed(const char *cellName, CellPtr RuntimeCells::*member, const V &value)
{
    return seed(cellName, &StateContainer::runtime, member, value);
}

template <typename CellPtr, typename V>
CellOverride settingsSeed(const char *cellName, CellPtr SettingsCells::*member, const V &value)
{
    return seed(cellName, &StateContainer::settings, member, value);
}

} // namespace seed_detail

// The seeds of the runtime cells from the start-up snapshot: one per field,
// in the snapshot's field order (21 cells).
template <typename AppState>
std::vector<CellOverride> buildAppStateOverrides(const AppState &s)
{
    using seed_detail::runtimeSeed;
    using R = RuntimeCells;
    return {
        runtimeSeed("initProvider", &R::init, s.init),
        runtimeSeed("backBlockProvider", &R::backBlock, s.backBlock),
        runtimeSeed("currentPageLabelProvider", &R::currentPageLabel, s.currentPageLabel),
        runtimeSeed("packagesProvider", &R::packages, s.packages),
        runtimeSeed("sortNumProvider", &R::sortNum, s.sortNum),
        runtimeSeed("viewSizeProvider", &R::viewSize, s.viewSize),
        runtimeSeed("sideWidthProvider", &R::sideWidth, s.sideWidth),
        runtimeSeed("delayDataSourceProvider", &R::delayDataSource, s.delayMap),
        runtimeSeed("groupsProvider", &R::groups, s.groups),
        runtimeSeed("systemBrightnessProvider", &R::systemBrightness, s.systemBrightness),
        runtimeSeed("runTimeProvider", &R::runTime, s.runTime),
        runtimeSeed("providersProvider", &R::providers, s.providers),
        runtimeSeed("localIpProvider", &R::localIp, s.localIp),
        runtimeSeed("requestsProvider", &R::requests, s.requests),
        runtimeSeed("versionProvider", &R::version, s.version),
        runtimeSeed("logsProvider", &R::logs, s.logs),
        runtimeSeed("trafficsProvider", &R::traffics, s.traffics),
        runtimeSeed("totalTrafficProvider", &R::totalTraffic, s.totalTraffic),
        runtimeSeed("authorizedTunEnableProvider", &R::authorizedTunEnable, s.authorizedTunEnable),
        runtimeSeed("systemUiOverlayStyleStateProvider", &R::systemUiOverlayStyleState, s.systemUiOverlayStyle),
        runtimeSeed("coreStatusProvider", &R::coreStatus, s.coreStatus),
    };
}

// The seeds of the ten settings cells from the stored settings record, in
// this order: app, window, VPN, network, theme, current profile id, DNS
// override, proxies style, core patch, excluded Wi-Fi names.
template <typename Config>
std::vector<CellOverride> buildConfigOverrides(const Config &config)
{
    using seed_detail::settingsSeed;
    using S = SettingsCells;
    return {
        settingsSeed("appSettingProvider", &S::appSetting, config.appSettingProps),
        settingsSeed("windowSettingProvider", &S::windowSetting, config.windowProps),
        settingsSeed("vpnSettingProvider", &S::vpnSetting, config.vpnProps),
        settingsSeed("networkSettingProvider", &S::networkSetting, config.networkProps),
        settingsSeed("themeSettingProvider", &S::themeSetting, config.themeProps),
        settingsSeed("currentProfileIdProvider", &S::currentProfileId, config.currentProfileId),
        settingsSeed("overrideDnsProvider", &S::overrideDns, config.overrideDns),
        settingsSeed("proxiesStyleSettingProvider", &S::proxiesStyleSetting, config.proxiesStyleProps),
        settingsSeed("patchClashConfigProvider", &S::patchClashConfig, config.patchClashConfig),
        settingsSeed("excludeSSIDsProvider", &S::excludeSSIDs, config.excludeSSIDs),
    };
}

// The runtime seeds followed by the settings seeds: the list the container is
// created with at start-up.
std::vector<CellOverride> buildStartupOverrides(const AppState &appState, const Config &config);
