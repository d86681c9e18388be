#pragma once
// Opening the store's pages on the navigator covering `context` (the root
// one when none): each page gets its own view model, owned by the page.

#include "pages/store/payment_vm.h"
#include "pages/store/plan_detail_options.h"

#include <qcoro/qcorotask.h>

class QObject;

namespace StoreRoutes {
// PlanDetailScaffold over a fresh PlanDetailVM; completes when the page closes.
QCoro::Task<> openPlanDetail(QObject *context, PlanDetail plan, DefaultOptionHints hints);
// PaymentPage over a fresh PaymentVM; completes when the page closes.
QCoro::Task<> openPaymentPage(QObject *context, PaymentPageParams params);
} // namespace StoreRoutes
