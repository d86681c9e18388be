#include "pages/store/store_routes.h"

#include "pages/store/plan_detail_vm.h"
#include "widgets/dialogs.h"

#include <QPointer>

namespace StoreRoutes {

QCoro::Task<> openPlanDetail(QObject *context, PlanDetail plan, DefaultOptionHints hints)
{
    QPointer<PlanDetailVM> vm = new PlanDetailVM(std::move(plan), std::move(hints));
    QVariantMap props{{QStringLiteral("vm"), QVariant::fromValue<QObject *>(vm.data())}};
    const QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Store/PlanDetailScaffold.qml")), props);
    co_await pushPage(context, view);
    if (vm) {
        vm->detach();
        vm->deleteLater();
    }
}

QCoro::Task<> openPaymentPage(QObject *context, PaymentPageParams params)
{
    QPointer<PaymentVM> vm = new PaymentVM(std::move(params));
    QVariantMap props{{QStringLiteral("vm"), QVariant::fromValue<QObject *>(vm.data())}};
    const QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Store/PaymentPage.qml")), props);
    co_await pushPage(context, view);
    if (vm) {
        vm->detach();
        vm->deleteLater();
    }
}

} // namespace StoreRoutes
