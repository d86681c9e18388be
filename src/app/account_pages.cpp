/*
 * Ties the account pages into the home pager and the named openers: labels get a QML URL, names
 * get a callback that hands its context object to AccountRoutes.
 */
#include "app/account_pages.h"

#include "foundation/async.h"
#include "pages/account/account_routes.h"
#include "pages/home_pager.h"
#include "pagekit/panelkit/page_openers.h"

#include <QUrl>

void installAccountPages(AppContext &)
{
    HomePager::registerPage(PageLabel::profile, QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Account/ProfileFragment.qml")));
    HomePager::registerPage(PageLabel::more, QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Account/MorePage.qml")));
    PageOpeners::registerOpener(QStringLiteral("top_up"), [](QObject *context) {
        fireAndForget(AccountRoutes::openTopUp(context), QStringLiteral("top-up sheet"));
    });
    PageOpeners::registerOpener(QStringLiteral("more_links"), [](QObject *context) { AccountRoutes::openMoreLinks(context); });
    // An opener already registered as "orders" is kept, which works only if it was registered
    // before this call.
    if (!PageOpeners::has(QStringLiteral("orders")))
        PageOpeners::registerOpener(QStringLiteral("orders"), [](QObject *context) { AccountRoutes::openOrders(context); });
}
