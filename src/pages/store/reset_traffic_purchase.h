#pragma once
// The reset-traffic purchase: buys the "reset_price" package of the user's
// plan (a one-off order refilling the plan's traffic) after a confirmation,
// and hands the order to the payment page. Started from the account page's
// and the dashboard card's reset button (by name: "reset_traffic").

#include "pages/store/payment_vm.h"
#include "pagekit/panelkit/reset_offer.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the purchase shows; the defaults use the real dialogs and pages,
// tests hand in recorders.
struct ResetPurchaseHooks {
    // The confirmation: true confirmed, false cancelled, none dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QObject *context)> confirm;
    // Opens the non-dismissible loading dialog; the function returned closes it.
    std::function<std::function<void()>(QObject *context)> showLoading;
    // The payment page as a new page; completes when it closes.
    std::function<QCoro::Task<>(QObject *context, PaymentPageParams params)> openPayment;
    // The order list (the "Orders" action of a pending-order refusal).
    std::function<void(QObject *context)> showOrders;

    static ResetPurchaseHooks &defaults();
};

// The time the plan detail may take before the purchase gives up.
inline constexpr qint64 kResetPlanDetailTimeoutMs = 30000;

// Confirm, fetch the plan's reset price (at most 30 s), create the order for
// "reset_price" and open the payment page (the second dialect: the payment
// page creates the order once a method is chosen, as its server needs one). context: the calling screen; once
// it is gone nothing more is shown. api: null takes the run's panelApi().
// Reports its own failures in the snack bar; never fails.
QCoro::Task<> startResetTrafficPurchase(QObject *context, qint64 planId, PanelApi *api = nullptr,
                                        ResetPurchaseHooks hooks = ResetPurchaseHooks::defaults());
