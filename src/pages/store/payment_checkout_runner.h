#pragma once
// Paying an order that already exists on the panel with the method the user
// chose: obtains the checkout instructions unless the caller holds them, and
// follows them (already paid; a QR code in the checkout dialog; a payment
// link in the system browser or the in-app payment page, then confirmed in
// the dialog). The one question it answers: was the order paid?
//
//   const bool paid = co_await PaymentCheckoutRunner::run(this, tradeNo, methodId);
//
// Stateless: every run lives for one call and keeps its own paid flag.

#include "foundation/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PanelApi;
class QObject;

class PaymentCheckoutRunner {
public:
    // context: the calling screen. It counts as shown while the object lives
    // and, for a PanelViewModel, while its page is mounted; the checkout
    // dialog and the payment page open over its navigator (the root one for
    // an object outside the view tree). instructions: {"type", "data"} as
    // submitPayment or a second-dialect order creation gave them.
    // True only when the order was paid; never fails. Failures are shown
    // ("Payment failed: " + text) while the screen is shown; a screen closed
    // during a wait ends the run with false and no message. api: null takes
    // the run's panelApi().
    static QCoro::Task<bool> run(QObject *context, QString tradeNo, qint64 paymentMethodId,
                                 std::optional<Json> instructions = std::nullopt, PanelApi *api = nullptr);
};
