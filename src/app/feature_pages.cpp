/*
 * Connects the pages to the running application: the install functions take cells, actions and
 * calls from one AppContext and hand them to the page libraries as default seams or sources. Pages
 * that belong in the home pager are also registered there, as a QML address under a PageLabel.
 * Many closures read their cell when called, so a page gets the value of that moment and not the
 * one at installation. Several hold plain references or pointers into the context, which must
 * therefore outlive the pages' use of them.
 */
#include "app/feature_pages.h"

#include "app/app_context.h"
#include "app/store_purchase_wiring.h"
#include "pages/home_pager.h"
#include "providers/actions/actions.h"
#include "providers/actions/proxies_action.h"
#include "providers/derived_cells.h"
#include "providers/profile_cells.h"
#include "providers/state_container.h"
#include "pages/config/config_settings.h"
#include "pages/dashboard/campus_network.h"
#include "wifi_ssid/wifi_ssid_manager.h"
#include "pages/connection/connections_wiring.h"
#include "pages/proxies/proxies_tab_model.h"
#include "pages/proxies/proxy_card_model.h"
#include "pages/tools/tools_pages.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "widgets/theme.h"

void installConnectionsPage(AppContext &context)
{
    // Without a core the default seams stay as they were, but the page is still registered below.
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
    // The closures below capture this handle by copy, because the local is gone by the time they
    // run.
    auto patch = context.container().settings.patchClashConfig;
    tab->mode = [patch]() { return patch->value().mode; };
    tab->watchMode = [patch](std::function<void()> changed) { return patch->listen(std::move(changed)); };
    // The cell is looked up by group on each call and read once; this closure does not subscribe
    // to later changes.
    tab->selectedName = [&derived](const QString &group) { return derived.selectedProxyName(group)->value(); };
    ProxiesAction &proxies = context.actions().proxies;
    tab->updateCurrentGroupName = [&proxies](const QString &group) { proxies.updateCurrentGroupName(group); };
    auto currentProfile = context.container().settings.currentProfileId;
    tab->currentProfileId = [currentProfile]() { return currentProfile->value(); };
    ProxiesTabModel::setDefaultSources(tab);
}

namespace {

// The run's per-page selections (the items cell family), read by key.
auto pageSelections(AppContext &context)
{
    // The returned closure outlives this call, so it carries a pointer to the context's runtime
    // cells and not a reference to a local.
    RuntimeCells *runtime = &context.container().runtime;
    return [runtime](const QString &key) { return runtime->items(key); };
}

} // namespace

void installConfigPages(AppContext &context)
{
    StateContainer &state = context.container();
    // Starts from the standalone set: a field not assigned below, such as campusEnabled when there
    // is no campus service, keeps what standalone() gave it.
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
    sources->selection = pageSelections(context);
    sources->requestPermission = []() { return WifiSsidManager::instance().requestPermission(); };
    ConfigSettings::install(std::move(sources));
}

QUrl toolsPageUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Tools/ToolsView.qml")); }

void installToolsPages(AppContext &context)
{
    auto sources = std::make_shared<ToolsSources>();
    SettingsCells &settings = context.container().settings;
    sources->appSetting = settings.appSetting;
    sources->themeSetting = settings.themeSetting;
    sources->patchClashConfig = settings.patchClashConfig;
    // The colour is wired only if the theme and its colour cells exist by now, so they must be set
    // up before this call.
    if (Theme::instance() && Theme::instance()->colorCells())
        sources->effectivePrimaryColor = Theme::instance()->colorCells()->effectivePrimaryColor;
    sources->moreTools = context.derived().moreToolsSelectorState;
    DatabaseCells *database = &context.databaseCells();
    sources->globalRules = [database]() -> std::shared_ptr<RuleListCell> { return database->globalRules(); };
    sources->selection = pageSelections(context);
    sources->pageOf = [](PageLabel label) {
        const QUrl page = HomePager::pageSource(enumName(label));
        // The pager is asked at call time, so pages registered after this function are found too.
        // A path ending in "/PlaceholderPage.qml" becomes an empty QUrl, which tells the caller
        // there is no page; other addresses pass through unchanged.
        return page.path().endsWith(QLatin1String("/PlaceholderPage.qml")) ? QUrl() : page;
    };
    ToolsSources::setDefault(sources);
    HomePager::registerPage(PageLabel::tools, toolsPageUrl());
}

void installPlansPage(AppContext &)
{
    HomePager::registerPage(PageLabel::plans, QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Store/PlansFragment.qml")));
    installStorePurchases();
}
