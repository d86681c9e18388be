#pragma once
// Handling fees of the panel's payment methods and the method filters the
// payment and top-up pages share. A method's fee is a percentage of the
// amount ("2.5"), a fixed number of cents ("100"), or both. The fee is
// worked out in exact decimal (integer) arithmetic and brought to whole cents
// the way the dialect's server does, so the amount shown is the amount
// charged: the primary dialect rounds amount × percent / 100 + fixed with
// halves away from zero, the second truncates it toward zero.

#include "models/payment.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// How a dialect's server brings an exact amount to whole cents.
enum class CentRounding {
    halfAwayFromZero, // the primary dialect
    towardZero,       // the second dialect
};

// A finite decimal number read exactly: mantissa × 10^-scale.
struct ExactDecimal {
    qint64 mantissa = 0;
    int scale = 0;
};
// A decimal text ("2.5", "-0.35", "1e2", surrounding spaces allowed); none
// for anything else, or for more than 18 significant digits.
std::optional<ExactDecimal> readExactDecimal(const QString &text);
// The shortest decimal text that reads back as the double (0.1 is 0.1, not
// its binary neighbour); none for a value that is not finite.
std::optional<ExactDecimal> exactDecimalOfDouble(double value);
// cents × percent / 100 + addCents, brought to whole cents; none when the
// result leaves the 64-bit range.
std::optional<qint64> percentOfCents(qint64 cents, const ExactDecimal &percent, CentRounding rounding, qint64 addCents = 0);

// The fee in cents: amount × percent / 100 (only for a percent above 0) plus
// the fixed cents whatever their sign, brought to whole cents as the
// dialect's server does. A percent that does not read as a finite number
// counts as 0; a sum beyond the integer range is 0. The second dialect
// charges a fixed fee alone only on an amount above 0.
qint64 calculateHandlingFeeCents(qint64 amountCents, const PaymentMethod &method,
                                 CentRounding rounding = CentRounding::halfAwayFromZero);
// The amount plus the method's fee; the amount itself without a method.
qint64 calculatePayAmountWithHandlingFee(qint64 amountCents, const std::optional<PaymentMethod> &method,
                                         CentRounding rounding = CentRounding::halfAwayFromZero);
// A percent other than "0" decides alone; else a fixed part above 0.
bool paymentMethodHasHandlingFee(const PaymentMethod &method);
// "Handling amount:" and the charged parts joined by " + " (the percent text
// as received, then the fixed cents through formatMoney), or "Not available".
QString formatPaymentHandlingFeeLabel(const PaymentMethod &method, const std::function<QString(qint64)> &formatMoney);

// The method pays from the account balance: payment "balance" in any case, or id -1.
bool paymentMethodIsBalance(const PaymentMethod &method);
// The methods a balance top-up may use: every method but the balance, in order.
QList<PaymentMethod> rechargeEligiblePaymentMethods(const QList<PaymentMethod> &methods);
