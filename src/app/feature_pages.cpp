#include "app/feature_pages.h"

#include "app/app_context.h"
#include "pages/home_pager.h"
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

void installPlansPage(AppContext &)
{
    HomePager::registerPage(PageLabel::plans, QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Store/PlansFragment.qml")));
}
