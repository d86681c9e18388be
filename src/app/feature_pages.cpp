#include "app/feature_pages.h"

#include "app/app_context.h"
#include "pages/home_pager.h"
#include "providers/derived_cells.h"
#include "providers/profile_cells.h"
#include "providers/state_container.h"
#include "views/config/config_settings.h"
#include "views/dashboard/campus_network.h"
#include "wifi_ssid/wifi_ssid_manager.h"
#include "views/connection/connections_wiring.h"
#include "views/proxies/proxies_tab_model.h"
#include "views/proxies/proxy_card_model.h"

void installConnectionsPage(AppContext &context)
{
    if (CoreController *core = context.actions().env.core)
        ConnectionsPage::setDefaultSeams(connectionsSeamsFrom(*core, context.container().settings.appSetting));
    HomePager::registerPage(PageLabel::connections, QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Connection/ConnectionsView.qml")));
}

void installProxyCards(AppContext &context)
{
    ProxyCardModel::setDefaultSources(proxyCardSourcesFrom(context.derived(), context.actions().proxies));
    auto tab = std::make_shared<ProxiesTabSources>();
    DerivedCells &derived = context.derived();
    tab->tabState = derived.proxiesTabState;
    auto patch = context.container().settings.patchClashConfig;
    tab->mode = [patch]() { return patch->value().mode; };
    tab->selectedName = [&derived](const QString &group) { return derived.selectedProxyName(group)->value(); };
    ProxiesAction &proxies = context.actions().proxies;
    tab->updateCurrentGroupName = [&proxies](const QString &group) { proxies.updateCurrentGroupName(group); };
    auto currentProfile = context.container().settings.currentProfileId;
    tab->currentProfileId = [currentProfile]() { return currentProfile->value(); };
    ProxiesTabModel::setDefaultSources(tab);
}

void installConfigPages(AppContext &context)
{
    StateContainer &state = context.container();
    auto sources = ConfigSources::standalone();
    sources->patchClashConfig = state.settings.patchClashConfig;
    sources->appSetting = state.settings.appSetting;
    sources->networkSetting = state.settings.networkSetting;
    sources->vpnSetting = state.settings.vpnSetting;
    sources->overrideDns = state.settings.overrideDns;
    sources->excludeSSIDs = state.settings.excludeSSIDs;
    if (CampusNetworkService *campus = context.campus())
        sources->campusEnabled = campus->enabledCell();
    sources->remoteConfig = context.profileCells().remoteConfig;
    sources->effectiveTestUrl = context.derived().effectiveTestUrl;
    sources->locationPermission = state.runtime.locationPermissions;
    RuntimeCells *runtime = &state.runtime;
    sources->selection = [runtime](const QString &key) { return runtime->items(key); };
    sources->requestPermission = []() { return WifiSsidManager::instance().requestPermission(); };
    ConfigSettings::install(std::move(sources));
}
