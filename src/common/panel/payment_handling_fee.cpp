/*
 * Works out a payment method's fee in whole cents, using doubles to test a percent but not to
 * multiply it. The percent text becomes an ExactDecimal, directly or by way of its double, and
 * percentOfCents multiplies it in 128-bit integers, adds the fixed cents and rounds once at the
 * end. calculateHandlingFeeCents chooses between that path and the fixed part alone. The label and
 * the has-a-fee test read the same two texts on their own and count a fixed part only above 0,
 * whereas the calculation also takes a negative one.
 */
#include "common/panel/payment_handling_fee.h"

#include "l10n/l10n.h"

#include <QStringList>

#include <charconv>
#include <cmath>
#include <limits>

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

// The percent as an exact decimal: the text itself when it is a plain
// decimal, else the shortest form of the number it reads as.
std::optional<ExactDecimal> exactPercent(const QString &text)
{
    if (const auto exact = readExactDecimal(text))
        return exact;
    // Reached for texts such as "2.50000000000000000001", which has too many significant digits to
    // be read exactly: it reads as the double 2.5 and becomes mantissa 25, scale 1.
    const double value = readPercent(text);
    return value == 0.0 ? std::nullopt : exactDecimalOfDouble(value);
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

using Wide = __int128;

Wide pow10(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

} // namespace paymentfee

// Reads sign, digits with at most one point, and an optional exponent in a single pass. "-0.35"
// gives mantissa -35, scale 2. "1e2" starts as mantissa 1, scale -2, and is then folded to
// mantissa 100, scale 0.
std::optional<ExactDecimal> readExactDecimal(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    qint64 mantissa = 0;
    int scale = 0;
    int digits = 0;
    int significant = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        ++digits;
        // Leading zeros are not significant, even after the point: "0.0035" has five digits, two
        // of them significant, and scale 4.
        if (significant > 0 || c != QLatin1Char('0'))
            ++significant;
        // Eighteen digits fit a qint64, so the multiplication by ten below cannot overflow.
        if (significant > 18)
            return std::nullopt;
        mantissa = mantissa * 10 + (c.unicode() - '0');
        if (point)
            ++scale;
    }
    // Refuses an empty text, a lone sign or point, and an exponent without a number before it.
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        bool ok = false;
        const int exponent = t.mid(i + 1).toInt(&ok);
        if (!ok || exponent < -40 || exponent > 40)
            return std::nullopt;
        scale -= exponent;
        i = int(t.size());
    }
    // Anything left over spoils the whole text: "2.5%" stops at the percent sign and gives none.
    if (i != t.size())
        return std::nullopt;
    // a negative scale is folded into the mantissa
    while (scale < 0) {
        // Tested before multiplying, because signed overflow would be undefined.
        if (mantissa > std::numeric_limits<qint64>::max() / 10)
            return std::nullopt;
        mantissa *= 10;
        ++scale;
    }
    if (scale > 40)
        return std::nullopt;
    return ExactDecimal{negative ? -mantissa : mantissa, scale};
}

std::optional<ExactDecimal> exactDecimalOfDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale. It may use an exponent, which readExactDecimal accepts.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return std::nullopt;
    return readExactDecimal(QString::fromLatin1(buffer, int(result.ptr - buffer)));
}

std::optional<qint64> percentOfCents(qint64 cents, const ExactDecimal &percent, CentRounding rounding, qint64 addCents)
{
    using paymentfee::Wide;
    // cents × mantissa / (100 × 10^scale) + addCents, over one denominator
    const Wide denominator = paymentfee::pow10(percent.scale) * 100;
    // For 999 cents at 2.5 percent plus 100, the denominator is 10 × 100 = 1000 and the numerator
    // 999 × 25 + 100 × 1000 = 124975. The quotient is 124 and the remainder 975, so the result is
    // 125 with halves away from zero and 124 toward zero.
    const Wide numerator = Wide(cents) * Wide(percent.mantissa) + Wide(addCents) * denominator;
    Wide quotient = numerator / denominator; // toward zero
    const Wide remainder = numerator % denominator;
    if (rounding == CentRounding::halfAwayFromZero) {
        // The remainder has the numerator's sign, hence the absolute value. The direction comes
        // from the numerator because the quotient may be 0: 1 cent at 50 percent plus -1 is -0.5,
        // which becomes -1.
        const Wide twice = (remainder < 0 ? -remainder : remainder) * 2;
        if (twice >= denominator)
            quotient += numerator < 0 ? -1 : 1;
    }
    if (quotient > Wide(std::numeric_limits<qint64>::max()) || quotient < Wide(std::numeric_limits<qint64>::min()))
        return std::nullopt;
    return qint64(quotient);
}

qint64 calculateHandlingFeeCents(qint64 amountCents, const PaymentMethod &method, CentRounding rounding)
{
    std::optional<ExactDecimal> percent;
    // A percent that is negative, zero or unreadable leaves percent unset, as does one too small
    // for exactPercent, such as "1e-50". The fee is then the fixed part alone.
    if (paymentfee::hasText(method.handlingFeePercent) && paymentfee::readPercent(*method.handlingFeePercent) > 0)
        percent = paymentfee::exactPercent(*method.handlingFeePercent);
    qint64 fixed = 0;
    // A fixed text that is no integer counts as 0 here instead of failing the calculation.
    if (paymentfee::hasText(method.handlingFeeFixed))
        fixed = paymentfee::readFixed(*method.handlingFeeFixed).value_or(0);
    if (!percent) {
        // the second dialect's server charges a fixed fee alone only on an amount above 0
        if (rounding == CentRounding::towardZero && amountCents <= 0)
            return 0;
        return fixed;
    }
    // a sum beyond the integer range (a huge percent) is no sum anyone pays: 0
    return percentOfCents(amountCents, *percent, rounding, fixed).value_or(0);
}

qint64 calculatePayAmountWithHandlingFee(qint64 amountCents, const std::optional<PaymentMethod> &method, CentRounding rounding)
{
    if (!method)
        return amountCents;
    return amountCents + calculateHandlingFeeCents(amountCents, *method, rounding);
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
    // The percent is shown as text, not as the number it reads as: "2.5" with a fixed "100" gives
    // "2.5% + " and then formatMoney(100).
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
