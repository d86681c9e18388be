/*
 * Connects the store's purchase flows to screens that know only a name or a hook. Once
 * installStorePurchases() has filled both, each request starts a coroutine that nobody awaits.
 */
#include "app/store_purchase_wiring.h"

#include "foundation/async.h"
#include "pages/store/reset_traffic_purchase.h"
#include "pages/store/store_routes.h"
#include "pages/dashboard/subscription_actions.h"
#include "pagekit/panelkit/page_openers.h"

void installStorePurchases()
{
    // The account page asks by name with its context only: the plan is the
    // subscription's own.
    PageOpeners::registerOpener(QStringLiteral("reset_traffic"), [](QObject *context) {
        PanelApi *panel = panelApi();
        const auto info = panel ? panel->subscribeInfo()->value() : std::nullopt;
        // Without a loaded subscription, or with a plan id of 0 or less, the request ends here and
        // nothing opens.
        if (info && info->plan.id > 0)
            fireAndForget(startResetTrafficPurchase(context, info->plan.id), QStringLiteral("reset-traffic purchase"));
    });
    // Taken by reference, as a copy would leave the shared hooks unset.
    auto &card = SubscriptionActionHooks::defaults();
    card.startResetPurchase = [](QObject *context, qint64 planId) {
        fireAndForget(startResetTrafficPurchase(context, planId), QStringLiteral("reset-traffic purchase"));
    };
    card.openPlanDetail = [](QObject *context, PlanDetail plan) {
        fireAndForget(StoreRoutes::openPlanDetail(context, std::move(plan), DefaultOptionHints()), QStringLiteral("card plan detail"));
    };
}
