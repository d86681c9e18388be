#pragma once
// Handling fees of the panel's payment methods and the method filters the
// payment and top-up pages share. A method's fee is a percentage of the
// amount ("2.5"), a fixed number of cents ("100"), or both; the rules below
// are the panel's own (double arithmetic in the stated order, halves away
// from zero) so the amount shown matches what the panel charges.

#include "models/payment.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The fee in cents: amount x percent / 100 (only for a percent above 0,
// rounded halves away from zero) plus the fixed cents whatever their sign.
// A percent that does not read as a finite number counts as 0.
qint64 calculateHandlingFeeCents(qint64 amountCents, const PaymentMethod &method);
// The amount plus the method's fee; the amount itself without a method.
qint64 calculatePayAmountWithHandlingFee(qint64 amountCents, const std::optional<PaymentMethod> &method);
// A percent other than "0" decides alone; else a fixed part above 0.
bool paymentMethodHasHandlingFee(const PaymentMethod &method);
// "Handling amount:" and the charged parts joined by " + " (the percent text
// as received, then the fixed cents through formatMoney), or "Not available".
QString formatPaymentHandlingFeeLabel(const PaymentMethod &method, const std::function<QString(qint64)> &formatMoney);

// The method pays from the account balance: payment "balance" in any case, or id -1.
bool paymentMethodIsBalance(const PaymentMethod &method);
// The methods a balance top-up may use: every method but the balance, in order.
QList<PaymentMethod> rechargeEligiblePaymentMethods(const QList<PaymentMethod> &methods);
