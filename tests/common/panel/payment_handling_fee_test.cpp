// The handling-fee rules of the payment methods: fee cents, pay amount, the
// has-fee answer and the label, one table row per fee setting, and the
// balance filter of the top-up.
#include "common/panel/payment_handling_fee.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

// Serves as the money formatter handed to the label function, so the labels in the tables depend
// on this layout. The remainder of a negative amount is negative in C++, and qAbs keeps a second
// minus sign out of the text: -150 gives ¥-1.50. The width of 2 with a zero fill turns 105 into
// ¥1.05.
QString yuan(qint64 cents)
{
    return QStringLiteral("¥%1.%2").arg(cents / 100).arg(qAbs(cents % 100), 2, 10, QLatin1Char('0'));
}

// An unset optional and an optional holding an empty text stay different inputs here, and the
// tables use both.
PaymentMethod feeMethod(std::optional<QString> percent, std::optional<QString> fixed)
{
    PaymentMethod method;
    method.id = 7;
    method.name = QStringLiteral("Card");
    method.payment = QStringLiteral("stripe");
    method.handlingFeePercent = std::move(percent);
    method.handlingFeeFixed = std::move(fixed);
    return method;
}

// hasFee stands apart from fee because the two can disagree: with percent "0.00" and fixed "100"
// the method charges 100 cents and still answers false.
struct FeeRow {
    const char *name;
    std::optional<QString> percent;
    std::optional<QString> fixed;
    qint64 amount;
    qint64 fee;
    bool hasFee;
    QString label;
};

const std::optional<QString> none;
QString s(const char *text) { return QString::fromUtf8(text); }

} // namespace

TEST(PaymentHandlingFee, FeeHasFeeAndLabelFollowThePanelRules)
{
    // A percent text that is neither empty nor "0" decides the has-fee answer by itself, whatever
    // the fixed part adds; only otherwise does the fixed part decide. Signs are treated unevenly:
    // a percent of -5 charges 0, while a fixed -100 takes 100 cents off. Percent texts reach the
    // label unparsed, so "abc" and "2.50" appear as they came.
    const FeeRow rows[] = {
        {"percent and fixed", s("2.5"), s("100"), 1999, 150, true, s("Handling amount:2.5% + ¥1.00")},
        {"half a cent rounds up", s("1"), none, 50, 1, true, s("Handling amount:1%")},
        {"1.49 rounds down", s("1"), none, 149, 1, true, s("Handling amount:1%")},
        {"zero texts", s("0"), s("0"), 1000, 0, false, s("Handling amount:Not available")},
        {"fixed alone", none, s("100"), 1000, 100, true, s("Handling amount:¥1.00")},
        {"fixed fifty", none, s("50"), 1000, 50, true, s("Handling amount:¥0.50")},
        {"percent 0.00 decides alone", s("0.00"), s("100"), 1000, 100, false, s("Handling amount:0.00% + ¥1.00")},
        {"negative fixed lowers the amount", none, s("-100"), 1000, -100, false, s("Handling amount:Not available")},
        {"fractional fixed counts as 0", none, s("1.5"), 1000, 0, false, s("Handling amount:Not available")},
        {"unreadable percent", s("abc"), s("100"), 1000, 100, false, s("Handling amount:abc% + ¥1.00")},
        {"infinite percent counts as 0", s("Infinity"), none, 1000, 0, false, s("Handling amount:Infinity%")},
        {"percent text kept as received", s("2.50"), none, 200, 5, true, s("Handling amount:2.50%")},
        {"empty texts", s(""), s(""), 1000, 0, false, s("Handling amount:Not available")},
        {"percent 0 lets fixed decide", s("0"), s("30"), 1000, 30, true, s("Handling amount:¥0.30")},
        {"negative percent charges nothing", s("-5"), none, 1000, 0, false, s("Handling amount:-5%")},
        {"half of a negative amount rounds away", s("1"), none, -50, -1, true, s("Handling amount:1%")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto method = feeMethod(row.percent, row.fixed);
        // No rounding is passed, so these rows also pin the default. 1999 at 2.5% plus 100 is
        // 149.975 and must give 150, where truncation would give 149.
        EXPECT_EQ(calculateHandlingFeeCents(row.amount, method), row.fee);
        EXPECT_EQ(calculatePayAmountWithHandlingFee(row.amount, method), row.amount + row.fee);
        EXPECT_EQ(paymentMethodHasHandlingFee(method), row.hasFee);
        EXPECT_EQ(formatPaymentHandlingFeeLabel(method, yuan), row.label);
    }
}

// The servers' figures: the primary dialect rounds amount × percent / 100 +
// fixed with halves away from zero on the decimal value; the second
// truncates it. Cases where double arithmetic lands a cent off.
TEST(PaymentHandlingFee, EachDialectBringsTheExactFeeToCentsAsItsServerDoes)
{
    // A nullptr text stands for an unset field. The row with 1% and -100 on 50 shows that the sum
    // is brought to cents once, at the end: rounding the 0.5 first would give 1 - 100 = -99 in
    // place of -100, and truncating it first would give -100 in place of -99.
    const struct {
        const char *percent;
        const char *fixed;
        qint64 amount;
        qint64 primary;
        qint64 second;
    } rows[] = {
        {"0.35", nullptr, 11000, 39, 38},   // 38.5: the double product is 38.49999…
        {"2", nullptr, 1000, 20, 20},
        {"2.5", "100", 1999, 150, 149},     // 49.975 + 100
        {"1.5", nullptr, 10150, 152, 152},  // 152.25
        {"0.5", nullptr, 101, 1, 0},        // 0.505
        {"29", nullptr, 100, 29, 29},       // exactly 29: no float step below it
        {"0.7", nullptr, 150, 1, 1},        // 1.05
        {"4.35", nullptr, 2000, 87, 87},
        {"1", "-100", 50, -100, -99},       // 0.5 - 100 = -99.5
        {nullptr, "100", 0, 100, 0},        // the second charges a fixed fee alone only above 0
        {"0.35", nullptr, 0, 0, 0},
    };
    for (const auto &row : rows) {
        // The dash replaces a null pointer, from which a std::string must not be built.
        SCOPED_TRACE(std::string(row.percent ? row.percent : "-") + " of " + std::to_string(row.amount));
        // The null check comes before s(), since fromUtf8 turns a null pointer into an empty
        // QString and the field would then be set rather than absent.
        const auto method = feeMethod(row.percent ? std::optional<QString>(s(row.percent)) : none,
                                      row.fixed ? std::optional<QString>(s(row.fixed)) : none);
        EXPECT_EQ(calculateHandlingFeeCents(row.amount, method, CentRounding::halfAwayFromZero), row.primary);
        EXPECT_EQ(calculateHandlingFeeCents(row.amount, method, CentRounding::towardZero), row.second);
        // The pay amount has to pass its rounding on to the fee: 1999 at 2.5% plus 100 comes to
        // 2148 here, not 2149.
        EXPECT_EQ(calculatePayAmountWithHandlingFee(row.amount, method, CentRounding::towardZero), row.amount + row.second);
    }
}

namespace {

// Reference: the fee from decimal texts, digit by digit (long division of a
// decimal string), independent of the integer code under test.
qint64 referenceFee(qint64 amount, const QString &percent, bool roundHalfUp)
{
    // amount × percent: percent written as digits with a point
    const int point = int(percent.indexOf(QLatin1Char('.')));
    // Dropping the point makes the percent a whole number, and decimals remembers how far it was
    // scaled: "0.7" becomes 07 with one decimal. Only digits and a point may occur, as a minus
    // sign would be taken for a digit.
    const QString digits = QString(percent).remove(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(percent.size()) - point - 1;
    // the product as a decimal string, then divided by 100 × 10^decimals
    QString product = QStringLiteral("0");
    for (int i = 0; i < digits.size(); ++i) {
        // product = product × 10 + amount × digit, on decimal strings
        auto addTimes = [](const QString &a, qint64 b) {
            QString out;
            // The whole addend starts as the carry, so it may have many digits. The loop runs on
            // past the leftmost digit until the carry is used up: adding 1050 to "000" yields
            // "1050".
            qint64 carry = b;
            for (int k = int(a.size()) - 1; k >= 0 || carry > 0; --k) {
                const qint64 d = (k >= 0 ? a[k].unicode() - '0' : 0) + carry;
                out.prepend(QChar(char('0' + d % 10)));
                carry = d / 10;
            }
            return out.isEmpty() ? QStringLiteral("0") : out;
        };
        product = addTimes(product + QStringLiteral("0"), amount * (digits[i].unicode() - '0'));
    }
    // Two places come from the percent itself, the rest from its decimals. For 150 at 0.7% the
    // product 1050 with a shift of 3 splits into 1 and 050, that is 1.05 cents.
    const int shift = decimals + 2;
    // Leaves at least one digit before the point: 49 with a shift of 2 becomes 049.
    while (product.size() <= shift)
        product.prepend(QLatin1Char('0'));
    const QString whole = product.left(product.size() - shift);
    const QString fraction = product.right(shift);
    qint64 cents = whole.toLongLong();
    // The first digit after the point is enough to tell half a cent or more, because the value is
    // never negative in the sweep.
    if (roundHalfUp && fraction[0] >= QLatin1Char('5'))
        ++cents;
    return cents;
}

} // namespace

TEST(PaymentHandlingFee, SweepMatchesExactDecimalArithmetic)
{
    const char *percents[] = {"0.1", "0.35", "0.6", "1", "1.5", "2.5", "2.75", "3.3", "4.35", "5.8", "6.05", "7", "9.99", "12.345", "29"};
    int checked = 0;
    for (const char *p : percents) {
        const auto method = feeMethod(s(p), none);
        // The step of 7 shares no factor with 100, so the amounts run through every pair of final
        // digits.
        for (qint64 amount = 0; amount <= 30000; amount += 7) {
            // ASSERT ends the test at the first mismatch, which keeps one wrong rule from printing
            // thousands of failures.
            ASSERT_EQ(calculateHandlingFeeCents(amount, method, CentRounding::halfAwayFromZero), referenceFee(amount, s(p), true))
                << p << " of " << amount;
            ASSERT_EQ(calculateHandlingFeeCents(amount, method, CentRounding::towardZero), referenceFee(amount, s(p), false))
                << p << " of " << amount;
            ++checked;
        }
    }
    // 15 percents times 4286 amounts make 64290 checks; the bound catches a sweep that was cut
    // short.
    EXPECT_GT(checked, 60000);
}

TEST(PaymentHandlingFee, ExactDecimalsReadTextsAndNumbers)
{
    const auto read = [](const char *text) { return readExactDecimal(QString::fromUtf8(text)); };
    // Mantissa and scale must both match, so 2.5 has to arrive as 25 with scale 1, and an equal
    // value such as 250 with scale 2 would fail.
    const auto is = [](const std::optional<ExactDecimal> &d, qint64 mantissa, int scale) { return d && d->mantissa == mantissa && d->scale == scale; };
    EXPECT_TRUE(is(read("2.5"), 25, 1));
    EXPECT_TRUE(is(read(" -0.35 "), -35, 2));
    // A positive exponent is worked into the mantissa, leaving scale 0 instead of a negative
    // scale.
    EXPECT_TRUE(is(read("1e2"), 100, 0));
    EXPECT_TRUE(is(read("95"), 95, 0));
    EXPECT_TRUE(is(read(".5"), 5, 1));
    EXPECT_FALSE(read("abc"));
    EXPECT_FALSE(read("1.2.3"));
    EXPECT_FALSE(read(""));
    // Nineteen digits are refused even though this number would still fit into 64 bits.
    EXPECT_FALSE(read("1234567890123456789"));
    // The double nearest to 0.1 is not exactly a tenth; the expected result is the short decimal,
    // not the long binary expansion.
    EXPECT_TRUE(is(exactDecimalOfDouble(0.1), 1, 1));
    EXPECT_TRUE(is(exactDecimalOfDouble(87.5), 875, 1));
    EXPECT_FALSE(exactDecimalOfDouble(std::numeric_limits<double>::infinity()));
    // percentOfCents with each rounding, and a result beyond 64 bits
    EXPECT_EQ(percentOfCents(999, {95, 0}, CentRounding::towardZero), 949);
    EXPECT_EQ(percentOfCents(999, {95, 0}, CentRounding::halfAwayFromZero), 949);
    EXPECT_EQ(percentOfCents(-999, {95, 0}, CentRounding::halfAwayFromZero), -949);
    EXPECT_EQ(percentOfCents(1000, {125, 1}, CentRounding::towardZero), 125);
    // Ten times the largest qint64 cannot be held, and the answer is an empty optional rather than
    // a wrapped number.
    EXPECT_FALSE(percentOfCents(std::numeric_limits<qint64>::max(), {1000, 0}, CentRounding::towardZero));
}

TEST(PaymentHandlingFee, NoMethodPaysTheAmount)
{
    EXPECT_EQ(calculatePayAmountWithHandlingFee(1234, std::nullopt), 1234);
}

TEST(PaymentHandlingFee, TopUpLeavesOutOnlyTheBalance)
{
    auto method = [](qint64 id, const char *name, const char *payment) {
        PaymentMethod m;
        m.id = id;
        m.name = QString::fromUtf8(name);
        m.payment = QString::fromUtf8(payment);
        return m;
    };
    const QList<PaymentMethod> methods{method(1, "Alipay", "alipay"), method(2, "Wallet", "Balance"),
                                       method(-1, "Credit", "credit"), method(3, "balance", "stripe"),
                                       method(4, "USDT", "crypto")};
    // The payment code is compared without regard to case, while the display name has no say: the
    // method named "balance" that pays by stripe stays eligible.
    EXPECT_TRUE(paymentMethodIsBalance(methods[1]));
    EXPECT_TRUE(paymentMethodIsBalance(methods[2]));
    EXPECT_FALSE(paymentMethodIsBalance(methods[3]));
    const auto eligible = rechargeEligiblePaymentMethods(methods);
    // The size is asserted first because the indexing below would run out of range on a shorter
    // list. The remaining methods keep their original order.
    ASSERT_EQ(eligible.size(), 3);
    EXPECT_EQ(eligible[0].id, 1);
    EXPECT_EQ(eligible[1].id, 3);
    EXPECT_EQ(eligible[2].id, 4);
}
