// The plan detail page's coupon and payment summary: the summary rows as a
// table, the coupon card's texts, a refused check showing the panel's
// reason, and, in the second dialect, a failed check after a successful one
// leaving no discount on screen or in the hand-over.
#include "l10n/l10n.h"
#include "pages/store/plan_detail_vm.h"
#include "pages/store/plan_summary.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Checks the summary rows as a plain function first, then the view model that feeds them. In the
// fixture tests a request to the fake panel stays pending until the test completes or fails it,
// which makes in-between states visible. This helper waits on a condition that never holds, so the
// event loop gets a short, fixed time to carry a request out or a reply in; it has to follow each
// action before state is read. Results are read where a user would meet them: the coupon card, the
// summary rows and the hand-over to payment.
void settleCoupon()
{
    testutil::waitUntil([] { return false; }, 10);
}

// Type 1 takes a fixed amount in hundredths off and type 2 a percentage: in the tests below a
// value of 500 is 5.00 off, and 20 leaves 80 % to pay.
Coupon makeCoupon(qint64 type, qint64 value, const char *code = "C1")
{
    Coupon c;
    c.code = QString::fromUtf8(code);
    c.name = QStringLiteral("Spring");
    c.type = type;
    c.value = value;
    return c;
}

using SummaryKind = SummaryRow::Kind;

// Flattens each row to kind|label|value, so one string comparison covers all three, and a row that
// keeps its text but changes from plain to struck still fails.
QStringList rowTexts(const QList<SummaryRow> &rows)
{
    QStringList out;
    for (const auto &r : rows) {
        QString kind;
        switch (r.kind) {
        case SummaryKind::title: kind = QStringLiteral("T"); break;
        case SummaryKind::plain: kind = QStringLiteral("P"); break;
        case SummaryKind::struck: kind = QStringLiteral("S"); break;
        case SummaryKind::discount: kind = QStringLiteral("D"); break;
        case SummaryKind::fee: kind = QStringLiteral("F"); break;
        case SummaryKind::divider: kind = QStringLiteral("-"); break;
        case SummaryKind::amount: kind = QStringLiteral("A"); break;
        }
        out << kind + QLatin1Char('|') + r.label + QLatin1Char('|') + r.value;
    }
    return out;
}

} // namespace

TEST(PaymentSummary, RowsTable)
{
    PriceOption month;
    month.period = QStringLiteral("Monthly");
    month.price = 999;
    month.type = QStringLiteral("month_price");
    // The price is what is charged after the tier, and tierListPrice what it was before. Their
    // difference, 3000 - 2700 = 300, is the discount row.
    PriceOption tiered = month;
    tiered.price = 2700;
    tiered.tierListPrice = 3000;
    // The parts add up: 3000 - 300 tier - 450 coupon + 30 fee = 2280.
    PpanelOrderPre preview;
    preview.price = 3000;
    preview.amount = 2280;
    preview.discount = 300;
    preview.couponDiscount = 450;
    preview.feeAmount = 30;
    // The same without tier or fee: 990 - 149 = 841. The preview's discount keeps its default, as
    // no tier applies.
    PpanelOrderPre couponPreview;
    couponPreview.price = 990;
    couponPreview.amount = 841;
    couponPreview.couponDiscount = 149;
    PriceOption couponOnly = month;
    couponOnly.price = 841;
    couponOnly.tierListPrice = 990;

    struct Case {
        const char *name;
        SummaryInputs in;
        QStringList rows;
    };
    auto inputs = [](PriceOption o, std::optional<Coupon> c, std::optional<qint64> pay, std::optional<PpanelOrderPre> pre = std::nullopt) {
        SummaryInputs in;
        in.option = std::move(o);
        in.coupon = std::move(c);
        in.amountToPay = pay;
        in.preview = pre;
        // Follows from whether a preview is given, so the two preview cases take the panel's
        // figures, while the others have the coupon's share worked out from its type and value.
        in.usesPreviews = pre.has_value();
        return in;
    };
    const QString head1 = QStringLiteral("T|Payment total|"), head2 = QStringLiteral("P|Package period:|Monthly");
    // Without a preview, a coupon adds a Sale row with its face value and a deduction row with
    // what it really takes off. A coupon of 50.00 on 9.99 thus shows 50.00 but deducts 9.99, and
    // the amount stops at zero. For 15 %, 999 x 0.85 is 849.15, charged as 849, so the deduction
    // is 150. With a preview there is no Sale row.
    const QList<Case> cases = {
        {"no tier", inputs(month, std::nullopt, 999), {head1, head2, "P|Original price:|¥9.99", "-||", "A|Amount to pay:|¥9.99"}},
        {"tier", inputs(tiered, std::nullopt, 2700),
         {head1, head2, "P|Original price:|¥30.00", "D|Discount amount:|-¥3.00", "-||", "A|Amount to pay:|¥27.00"}},
        {"type 1 above the price", inputs(month, makeCoupon(1, 5000), makeCoupon(1, 5000).calculateDiscountedPrice(999)),
         {head1, head2, "S|Original price:|¥9.99", "D|Sale:|-¥50.00", "D|Coupon deduction:|-¥9.99", "-||", "A|Amount to pay:|¥0.00"}},
        {"type 2 value 15", inputs(month, makeCoupon(2, 15), makeCoupon(2, 15).calculateDiscountedPrice(999)),
         {head1, head2, "S|Original price:|¥9.99", "D|Sale:|8.5折", "D|Coupon deduction:|-¥1.50", "-||", "A|Amount to pay:|¥8.49"}},
        {"preview with coupon and fee", inputs(tiered, makeCoupon(2, 15), 2280, preview),
         {head1, head2, "P|Original price:|¥30.00", "D|Discount amount:|-¥3.00", "D|Coupon deduction:|-¥4.50", "F|Handling amount|+¥0.30", "-||",
          "A|Amount to pay:|¥22.80"}},
        // No tier discount: the option's price is the preview's amount after
        // the coupon, so the struck original price is the preview's list price.
        {"preview with coupon and no tier", inputs(couponOnly, makeCoupon(2, 15), 841, couponPreview),
         {head1, head2, "S|Original price:|¥9.90", "D|Coupon deduction:|-¥1.49", "-||", "A|Amount to pay:|¥8.41"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowTexts(paymentSummaryRows(c.in)), c.rows) << c.name;
    PriceOption noPrice = month;
    // Without a price there is nothing to sum up, so not even the title row is returned.
    noPrice.price.reset();
    EXPECT_TRUE(paymentSummaryRows(inputs(noPrice, std::nullopt, std::nullopt)).isEmpty());
}

namespace {

class PlanCoupon : public ::testing::Test {
protected:
    // Time for the refresh spacing, moved by hand, so the last test can step up to the end of the
    // gap without waiting for it.
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;

    // Opens the page with the given period as the hint for the chosen option. On return the view
    // model's first requests are out and may still be pending. A test for the second dialect has
    // to set its remote config before this call.
    std::unique_ptr<PlanDetailVM> open(PlanDetail plan, const char *period)
    {
        api.setSessionToken(false);
        auto vm = std::make_unique<PlanDetailVM>(std::move(plan), DefaultOptionHints{QString::fromUtf8(period), std::nullopt}, &api);
        vm->start();
        settleCoupon();
        return vm;
    }
    // A plan with a single price of 9.99, so the expected amounts below follow from the coupon
    // alone.
    PlanDetail primaryPlan()
    {
        PlanDetail plan;
        plan.id = 3;
        plan.show = 1;
        plan.monthPrice = 999;
        return plan;
    }
};

} // namespace

TEST_F(PlanCoupon, CardTextsAndTheCheckedCodeInTheHandOver)
{
    auto vm = open(primaryPlan(), "month_price");
    struct Case {
        const char *json;
        const char *sale;
        qint64 pay;
    };
    // From 999, a fixed 500 leaves 499, 20 % off gives 799.2 charged as 799, and 15 % off gives
    // 849.15 charged as 849. The sale text states the share still paid in tenths: 8折 is 80 % of
    // the price.
    const Case cases[] = {
        {R"({"code": "C1", "name": "Five off", "type": 1, "value": 500})", "Sale:-¥5.00", 499},
        {R"({"code": "C1", "name": "Twenty", "type": 2, "value": 20})", "Sale:8折", 799},
        {R"({"code": "C1", "name": "Fifteen", "type": 2, "value": 15})", "Sale:8.5折", 849},
    };
    // One view model serves all three rounds, so from the second round on an earlier coupon is
    // still applied when the check starts.
    for (const auto &c : cases) {
        vm->checkCoupon(QStringLiteral("  C1 "));
        settleCoupon();
        EXPECT_TRUE(vm->checkingCoupon());
        // Starting a check drops the earlier coupon at once, before the panel has answered.
        EXPECT_FALSE(vm->couponApplied());
        // Arguments are looked up by call number counted from zero, so the count less one is the
        // latest call. The code arrives trimmed, together with the plan's id.
        EXPECT_EQ(api.args(QStringLiteral("checkCoupon"), api.callCount(QStringLiteral("checkCoupon")) - 1),
                  (QVariantList{QStringLiteral("C1"), qint64(3)}));
        ASSERT_TRUE(api.completeJson("checkCoupon", Json::parse(c.json)));
        settleCoupon();
        EXPECT_FALSE(vm->checkingCoupon());
        EXPECT_EQ(vm->couponSale(), QString::fromUtf8(c.sale));
        const auto params = vm->handOver(QStringLiteral("T1"));
        ASSERT_TRUE(params);
        EXPECT_EQ(params->couponCode, QStringLiteral("C1"));
        EXPECT_EQ(params->finalPrice, c.pay);
    }
    // An empty input asks for a code and asks the panel nothing.
    const int calls = api.callCount(QStringLiteral("checkCoupon"));
    vm->checkCoupon(QStringLiteral("   "));
    settleCoupon();
    EXPECT_EQ(vm->couponError(), appLocalizations().couponCodeInput());
    // The count is unchanged, so the blank input was stopped before any request.
    EXPECT_EQ(api.callCount(QStringLiteral("checkCoupon")), calls);
}

TEST_F(PlanCoupon, ARefusalShowsThePanelsReason)
{
    auto vm = open(primaryPlan(), "month_price");
    vm->checkCoupon(QStringLiteral("OLD"));
    settleCoupon();
    // The "Exception: " prefix is cut off, and only the panel's own reason reaches the card.
    ASSERT_TRUE(api.fail(QStringLiteral("checkCoupon"), QStringLiteral("Exception: 优惠券已过期")));
    settleCoupon();
    EXPECT_EQ(vm->couponError(), QStringLiteral("优惠券已过期"));
    EXPECT_FALSE(vm->couponApplied());
    EXPECT_FALSE(vm->handOver(QString())->couponCode);
    vm->checkCoupon(QStringLiteral("OLD"));
    settleCoupon();
    // An empty reason leaves nothing to show, so the general failure text takes its place.
    ASSERT_TRUE(api.fail(QStringLiteral("checkCoupon"), QStringLiteral("")));
    settleCoupon();
    EXPECT_EQ(vm->couponError(), appLocalizations().checkCouponFailed());
}

TEST_F(PlanCoupon, AFailedCheckAfterASuccessLeavesNoDiscountInTheSecondDialect)
{
    // Set before open(), because the dialect decides that prices come from order previews.
    api.setRemoteConfigJsonText(QStringLiteral(R"({"type": "ppanel"})"));
    PlanDetail plan;
    plan.id = 7;
    PlanBillingOption bo;
    bo.quantity = 1;
    bo.price = 1000;
    bo.months = 1;
    bo.type = QStringLiteral("ppanel_q_1");
    // One billing option, so each round of previews is a single request and can be answered by a
    // single reply.
    plan.billingOptions = QList<PlanBillingOption>{bo};
    auto vm = open(plan, "ppanel_q_1");
    PpanelOrderPre plain;
    plain.price = 1000;
    plain.amount = 1000;
    ASSERT_TRUE(api.complete("previewPpanelOrder", plain));
    settleCoupon();

    vm->checkCoupon(QStringLiteral("HALF"));
    settleCoupon();
    ASSERT_TRUE(api.completeJson("checkCoupon", Json{{"code", "HALF"}, {"name", "Half"}, {"type", 2}, {"value", 50}}));
    settleCoupon();
    // The previews are loaded again with the code.
    ASSERT_EQ(api.args(QStringLiteral("previewPpanelOrder"), 1).value(0).toString(), QStringLiteral("HALF"));
    // Half of 1000 is taken by the coupon, and the panel's amount already includes that.
    PpanelOrderPre half = plain;
    half.amount = 500;
    half.couponDiscount = 500;
    ASSERT_TRUE(api.complete("previewPpanelOrder", half));
    settleCoupon();
    EXPECT_EQ(vm->handOver(QString())->finalPrice, 500);

    // A second check fails: nothing of the coupon stays on screen or in the hand-over.
    vm->checkCoupon(QStringLiteral("BAD"));
    settleCoupon();
    // The new check is still pending, yet the price is back at 1000: the preview made with HALF
    // stops counting as soon as another code is tried.
    EXPECT_EQ(vm->handOver(QString())->finalPrice, 1000);
    ASSERT_TRUE(api.fail(QStringLiteral("checkCoupon"), QStringLiteral("Coupon not found")));
    settleCoupon();
    const auto params = vm->handOver(QString());
    EXPECT_FALSE(params->couponCode);
    EXPECT_EQ(params->finalPrice, 1000);
    // The Sale, tier and coupon rows all use the discount kind. This plan has no tier, so any row
    // of that kind would be a leftover of the coupon.
    for (const auto &row : vm->summaryRows())
        EXPECT_NE(row.kind, SummaryKind::discount) << row.label.toStdString();
    // The previews without a coupon are loaded again.
    ASSERT_EQ(api.pendingCount(QStringLiteral("previewPpanelOrder")), 1);
    // Call 2 is the third preview, after the plain one and the one for HALF. Its coupon argument
    // is null, so neither the old code nor the refused one is sent.
    EXPECT_TRUE(api.args(QStringLiteral("previewPpanelOrder"), 2).value(0).isNull());
    ASSERT_TRUE(api.complete("previewPpanelOrder", plain));
    settleCoupon();
    EXPECT_EQ(vm->handOver(QString())->finalPrice, 1000);
    EXPECT_EQ(vm->handOver(QString())->originalPrice, 1000);
}

TEST_F(PlanCoupon, SecondDialectPercentCouponReadsAsWhatItTakesOffTheChosenPeriod)
{
    api.setRemoteConfigJsonText(QStringLiteral(R"({"type": "ppanel"})"));
    PlanDetail plan;
    plan.id = 7;
    // Builds the type key from the quantity. The key for 12 has to match the period passed to
    // open() for the year to be the chosen option.
    auto option = [](qint64 quantity, qint64 price) {
        PlanBillingOption bo;
        bo.quantity = quantity;
        bo.price = price;
        bo.months = quantity;
        bo.type = QStringLiteral("ppanel_q_") + QString::number(quantity);
        return bo;
    };
    // The year already includes its tier: 12 x 990 = 11880, and 80 % of that is 9504.
    plan.billingOptions = QList<PlanBillingOption>{option(1, 990), option(12, 9504)};
    auto vm = open(plan, "ppanel_q_12");
    // One preview per option. The first round is answered with empty previews, as only the round
    // after the coupon matters here.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(api.complete("previewPpanelOrder", PpanelOrderPre{}));
    settleCoupon();

    // the check previews one unit: 15 % of 9.90 reads as a small fixed amount
    vm->checkCoupon(QStringLiteral("SPRING"));
    settleCoupon();
    // The check reports type 1, a fixed amount, although the coupon is a percentage. Showing its
    // value as it stands would give 1.48 off for any period.
    ASSERT_TRUE(api.completeJson("checkCoupon", Json{{"code", "SPRING"}, {"name", "SPRING"}, {"type", 1}, {"value", 148}}));
    settleCoupon();
    PpanelOrderPre one;
    one.price = 990;
    one.couponDiscount = 148;
    one.amount = 842;
    // The amount is 11880 - 2376 - 1425 = 8079. The coupon's 15 % is taken from the 9504 left
    // after the tier, which gives 1425.6, cut to 1425.
    PpanelOrderPre year; // 12 × 9.90 at 80 %, then 15 % off
    year.price = 11880;
    year.discount = 2376;
    year.couponDiscount = 1425;
    year.amount = 8079;
    // The replies go out in the order of the options, the single month first and then the year.
    // Swapping them would give the year the month's figures.
    ASSERT_TRUE(api.complete("previewPpanelOrder", one));
    ASSERT_TRUE(api.complete("previewPpanelOrder", year));
    settleCoupon();

    // the card tells what the coupon takes off the chosen 12 months
    EXPECT_EQ(vm->couponSale(), QStringLiteral("Sale:-¥14.25"));
    // the badge tells the tier's 20 % alone, not the coupon's share
    const QVariantList options = vm->optionsVariant();
    ASSERT_EQ(options.size(), 2);
    // 2376 of 11880 is 20 %. Comparing the final amount with the list price instead would count
    // the coupon too and give about 32 %.
    EXPECT_EQ(options[1].toMap().value(QStringLiteral("badge")).toString(), formatTierDiscountBadge(20.0));
    // One month has no tier, so its badge stays empty even though the coupon lowers its price as
    // well.
    EXPECT_EQ(options[0].toMap().value(QStringLiteral("badge")).toString(), QString());
    // the tier's row and the coupon's row carry different labels
    QStringList labels;
    for (const auto &row : vm->summaryRows())
        if (row.kind == SummaryKind::discount)
            labels << row.label;
    // Both rows use the discount kind, so the label is what tells them apart. The order is fixed
    // too, the tier before the coupon.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Discount amount:"), QStringLiteral("Coupon deduction:")}));
}

TEST_F(PlanCoupon, RefreshIsSpacedAfterASuccessOnly)
{
    const auto &t = appLocalizations();
    auto vm = open(primaryPlan(), "month_price");
    auto fetches = [this] { return api.callCount(QStringLiteral("fetchSubscribeInfo")); };
    // Counted from here, because opening the page may already have fetched.
    const int before = fetches();
    vm->refresh();
    settleCoupon();
    ASSERT_EQ(fetches(), before + 1);
    EXPECT_TRUE(vm->refreshing());
    vm->refresh(); // ignored while one runs
    settleCoupon();
    EXPECT_EQ(fetches(), before + 1);
    ASSERT_TRUE(api.completeVoid(QStringLiteral("fetchSubscribeInfo")));
    settleCoupon();
    EXPECT_FALSE(vm->refreshing());
    EXPECT_EQ(seams.messenger.shown.last().text, t.refreshSuccess());
    EXPECT_EQ(seams.messenger.shown.last().tone, MessageTone::success);

    // One second after the success the gap has one second left. The request is held back, and the
    // notice stays up for exactly that remaining time.
    clock.advance(1000);
    vm->refresh();
    settleCoupon();
    EXPECT_EQ(fetches(), before + 1);
    EXPECT_EQ(seams.messenger.shown.last().text, t.pleaseWaitSeconds(1));
    EXPECT_EQ(seams.messenger.shown.last().durationMs, 1000);

    // Now two seconds have passed since the success. The gap is over at that very moment, not one
    // tick later.
    clock.advance(1000);
    vm->refresh();
    settleCoupon();
    ASSERT_EQ(fetches(), before + 2);
    // The prefix is cut from the reason here as well, before it is put into the failure text.
    ASSERT_TRUE(api.fail(QStringLiteral("fetchSubscribeInfo"), QStringLiteral("Exception: down")));
    settleCoupon();
    EXPECT_EQ(seams.messenger.shown.last().text, t.refreshFailed(QStringLiteral("down")));
    EXPECT_EQ(seams.messenger.shown.last().tone, MessageTone::error);
    // After a failure the next refresh runs at once.
    vm->refresh();
    settleCoupon();
    // The clock was not moved after the failure, so the fetch shows that a failed refresh starts
    // no new gap.
    EXPECT_EQ(fetches(), before + 3);
}
