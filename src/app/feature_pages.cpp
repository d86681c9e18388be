#include "app/feature_pages.h"

#include "app/app_context.h"
#include "pages/home_pager.h"
#include "views/connection/connections_wiring.h"

void installConnectionsPage(AppContext &context)
{
    if (CoreController *core = context.actions().env.core)
        ConnectionsPage::setDefaultSeams(connectionsSeamsFrom(*core, context.container().settings.appSetting));
    HomePager::registerPage(PageLabel::connections, QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Connection/ConnectionsView.qml")));
}
