#include "app/feature_pages.h"

#include "app/app_context.h"
#include "pages/home_pager.h"
#include "views/connection/connections_wiring.h"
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
}
