#include "pages/store/store_routes.h"

#include "pages/store/plan_detail_vm.h"
#include "widgets/dialogs.h"

#include <QPointer>

namespace StoreRoutes {

QCoro::Task<> openPlanDetail(QObject *context, PlanDetail plan, DefaultOptionHints hints)
{
    QPointer<PlanDetailVM> vm = new PlanDetailVM(std::move(plan), std::move(hints));
    QVariantMap props{{QStringLiteral("vm"), QVariant::fromValue<QObject *>(vm.data())}};
    QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Store/PlanDetailScaffold.qml")), props);
    view.owned = {vm.data()};
    co_await pushPage(context, view);
    if (vm) {
        vm->detach();
        // Deleted with the entry once the page is gone; here only if no entry took it.
        if (!vm->parent())
            vm->deleteLater();
    }
}

QCoro::Task<> openPaymentPage(QObject *context, PaymentPageParams params)
{
    QPointer<PaymentVM> vm = new PaymentVM(std::move(params));
    QVariantMap props{{QStringLiteral("vm"), QVariant::fromValue<QObject *>(vm.data())}};
    QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Store/PaymentPage.qml")), props);
    view.owned = {vm.data()};
    co_await pushPage(context, view);
    if (vm) {
        vm->detach();
        // Deleted with the entry once the page is gone; here only if no entry took it.
        if (!vm->parent())
            vm->deleteLater();
    }
}

} // namespace StoreRoutes
