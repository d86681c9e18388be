// The handling-fee rules of the payment methods: fee cents, pay amount, the
// has-fee answer and the label, one table row per fee setting, and the
// balance filter of the top-up.
#include "common/panel/payment_handling_fee.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

QString yuan(qint64 cents)
{
    return QStringLiteral("¥%1.%2").arg(cents / 100).arg(qAbs(cents % 100), 2, 10, QLatin1Char('0'));
}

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
        EXPECT_EQ(calculateHandlingFeeCents(row.amount, method), row.fee);
        EXPECT_EQ(calculatePayAmountWithHandlingFee(row.amount, method), row.amount + row.fee);
        EXPECT_EQ(paymentMethodHasHandlingFee(method), row.hasFee);
        EXPECT_EQ(formatPaymentHandlingFeeLabel(method, yuan), row.label);
    }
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
    EXPECT_TRUE(paymentMethodIsBalance(methods[1]));
    EXPECT_TRUE(paymentMethodIsBalance(methods[2]));
    EXPECT_FALSE(paymentMethodIsBalance(methods[3]));
    const auto eligible = rechargeEligiblePaymentMethods(methods);
    ASSERT_EQ(eligible.size(), 3);
    EXPECT_EQ(eligible[0].id, 1);
    EXPECT_EQ(eligible[1].id, 3);
    EXPECT_EQ(eligible[2].id, 4);
}
