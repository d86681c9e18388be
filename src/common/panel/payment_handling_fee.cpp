#include "common/panel/payment_handling_fee.h"

#include "l10n/l10n.h"

#include <QStringList>

#include <cmath>

namespace paymentfee {

const QString kZero = QStringLiteral("0");

bool hasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }

// A decimal number of percent; 0 when it does not read as a finite number.
double readPercent(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// A decimal integer of cents; none when the text is no integer ("1.5").
std::optional<qint64> readFixed(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The fixed part that counts as a charge: present, not "0", an integer above 0.
std::optional<qint64> chargedFixed(const PaymentMethod &method)
{
    if (!hasText(method.handlingFeeFixed) || *method.handlingFeeFixed == kZero)
        return std::nullopt;
    const auto fixed = readFixed(*method.handlingFeeFixed);
    return fixed && *fixed > 0 ? fixed : std::nullopt;
}

} // namespace paymentfee

qint64 calculateHandlingFeeCents(qint64 amountCents, const PaymentMethod &method)
{
    qint64 fee = 0;
    if (paymentfee::hasText(method.handlingFeePercent)) {
        const double percent = paymentfee::readPercent(*method.handlingFeePercent);
        if (percent > 0) {
            const double part = double(amountCents) * percent / 100.0;
            // std::llround rounds halves away from zero; a part beyond the
            // integer range (a huge percent) is no sum anyone pays: 0.
            if (std::isfinite(part) && std::fabs(part) < 9.0e18)
                fee += std::llround(part);
        }
    }
    if (paymentfee::hasText(method.handlingFeeFixed)) {
        if (const auto fixed = paymentfee::readFixed(*method.handlingFeeFixed))
            fee += *fixed;
    }
    return fee;
}

qint64 calculatePayAmountWithHandlingFee(qint64 amountCents, const std::optional<PaymentMethod> &method)
{
    if (!method)
        return amountCents;
    return amountCents + calculateHandlingFeeCents(amountCents, *method);
}

bool paymentMethodHasHandlingFee(const PaymentMethod &method)
{
    if (paymentfee::hasText(method.handlingFeePercent) && *method.handlingFeePercent != paymentfee::kZero)
        return paymentfee::readPercent(*method.handlingFeePercent) > 0;
    return paymentfee::chargedFixed(method).has_value();
}

QString formatPaymentHandlingFeeLabel(const PaymentMethod &method, const std::function<QString(qint64)> &formatMoney)
{
    QStringList parts;
    if (paymentfee::hasText(method.handlingFeePercent) && *method.handlingFeePercent != paymentfee::kZero)
        parts << *method.handlingFeePercent + QStringLiteral("%");
    if (const auto fixed = paymentfee::chargedFixed(method))
        parts << formatMoney(*fixed);
    const auto &texts = appLocalizations();
    const QString head = texts.handlingAmount() + QStringLiteral(":");
    if (parts.isEmpty())
        return head + texts.noAvailable();
    return head + parts.join(QStringLiteral(" + "));
}

bool paymentMethodIsBalance(const PaymentMethod &method)
{
    return method.payment.toLower() == QStringLiteral("balance") || method.id == -1;
}

QList<PaymentMethod> rechargeEligiblePaymentMethods(const QList<PaymentMethod> &methods)
{
    QList<PaymentMethod> eligible;
    for (const auto &method : methods) {
        if (!paymentMethodIsBalance(method))
            eligible << method;
    }
    return eligible;
}
