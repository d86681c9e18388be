/*
 * Opens the top-up, more-links and order pages through showExtend with a shared sheet width. The
 * order and top-up openers create their objects here, pass them to QML as properties and list them
 * as owned by the sheet. Both then wait for showExtend, detach the view model and delete what has
 * no parent. openTopUp hands its result to the awaiting caller, while the other two start a task
 * and return at once.
 */
#include "pages/account/account_routes.h"

#include "foundation/async.h"
#include "l10n/l10n.h"
#include "pages/account/account_parts_vm.h"
#include "pages/store/orders_vm.h"
#include "widgets/dialogs.h"

#include <QPointer>

namespace {

constexpr double kAccountRouteSheetWidth = 450;

QUrl accountRouteQml(const char *file) { return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Account/") + QLatin1String(file)); }

QCoro::Task<> openOrdersSheet(QObject *context)
{
    // QPointers, because either object may be destroyed while the coroutine waits below; they then
    // read null instead of dangling.
    QPointer<OrdersVM> vm = new OrdersVM(static_cast<PanelApi *>(nullptr));
    QPointer<RefreshableSheetState> state = new RefreshableSheetState();
    OrdersVM *orders = vm.data();
    // The sheet's refresh action and the fragment in its body work on the same OrdersVM.
    state->setRefresh([orders]() { return orders->handleRefresh(); });
    QVariantMap props{{QStringLiteral("sheetState"), QVariant::fromValue<QObject *>(state.data())},
                      {QStringLiteral("title"), appLocalizations().orders()},
                      {QStringLiteral("bodyUrl"), QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Store/OrdersFragment.qml"))},
                      {QStringLiteral("bodyProps"), QVariantMap{{QStringLiteral("vm"), QVariant::fromValue<QObject *>(orders)}}}};
    QmlView sheet(accountRouteQml("RefreshableSheet.qml"), props);
    sheet.owned = {vm.data(), state.data()};
    co_await showExtend(context, sheet, ExtendProps(kAccountRouteSheetWidth));
    if (vm) {
        vm->detach();
        // Deleted with the entry once the page is gone; here only if no entry took it.
        if (!vm->parent())
            vm->deleteLater();
    }
    if (state && !state->parent())
        state->deleteLater();
}

} // namespace

namespace AccountRoutes {

QCoro::Task<bool> openTopUp(QObject *context)
{
    QPointer<TopUpVM> vm = new TopUpVM(static_cast<PanelApi *>(nullptr));
    QVariantMap props{{QStringLiteral("vm"), QVariant::fromValue<QObject *>(vm.data())}};
    QmlView sheet(accountRouteQml("BalanceRechargeSheet.qml"), props);
    sheet.owned = {vm.data()};
    const std::optional<QVariant> result = co_await showExtend(context, sheet, ExtendProps(kAccountRouteSheetWidth));
    if (vm) {
        vm->detach();
        // Deleted with the entry once the page is gone; here only if no entry took it.
        if (!vm->parent())
            vm->deleteLater();
    }
    // No result, as when the sheet closes without a value, counts as not paid.
    co_return resultAs<bool>(result).value_or(false);
}

void openMoreLinks(QObject *context)
{
    QVariantMap props{{QStringLiteral("inSheet"), true}};
    const QmlView sheet(accountRouteQml("MorePage.qml"), props);
    fireAndForget(showExtend(context, sheet, ExtendProps(kAccountRouteSheetWidth)), QStringLiteral("more links sheet"));
}

void openOrders(QObject *context) { fireAndForget(openOrdersSheet(context), QStringLiteral("order list sheet")); }

} // namespace AccountRoutes
