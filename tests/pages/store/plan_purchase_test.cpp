// "Buy now" on the plan detail page over the fake panel: the hand-over in
// both dialects, the primary dialect's order, a refusal that names a
// pending order, and the renewal gate.
#include "l10n/l10n.h"
#include "pages/store/plan_detail_vm.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Waits out the full time on a condition that never holds, so that queued work has run before a
// test looks at the calls made or at buying().
void settlePurchase()
{
    testutil::waitUntil([] { return false; }, 10);
}

class PlanPurchase : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;

    // Leaves show at 1, which keeps the renewal gate out of the order tests; the gate's own test
    // sets it to 0.
    PlanDetail primaryPlan()
    {
        PlanDetail plan;
        plan.id = 3;
        plan.name = QStringLiteral("Basic");
        plan.show = 1;
        plan.monthPrice = 1000;
        plan.yearPrice = 9900;
        return plan;
    }
    // Drops the session before start() so that the default choice does not wait for a
    // subscription. The period named here is therefore already selected when the model is
    // returned, and buyNow() can be called at once.
    std::unique_ptr<PlanDetailVM> open(PlanDetail plan, const char *period)
    {
        api.setSessionToken(false);
        auto vm = std::make_unique<PlanDetailVM>(std::move(plan), DefaultOptionHints{QString::fromUtf8(period), std::nullopt}, &api);
        vm->start();
        settlePurchase();
        return vm;
    }
};

} // namespace

TEST_F(PlanPurchase, PrimaryDialectCreatesTheOrderAndHandsItsNumberOver)
{
    auto vm = open(primaryPlan(), "year_price");
    ASSERT_TRUE(vm->buyEnabled());
    vm->buyNow();
    settlePurchase();
    EXPECT_TRUE(vm->buying());
    // While the order request is pending the button is off, and buyNow() itself refuses as well,
    // so a second press that gets past the button still creates no second order.
    EXPECT_FALSE(vm->buyEnabled());
    ASSERT_EQ(api.callCount(QStringLiteral("createOrder")), 1);
    EXPECT_EQ(api.args(QStringLiteral("createOrder")), (QVariantList{qint64(3), QStringLiteral("year_price"), QVariant()}));
    vm->buyNow(); // refused while one runs
    settlePurchase();
    EXPECT_EQ(api.callCount(QStringLiteral("createOrder")), 1);
    ASSERT_TRUE(api.complete("createOrder", QStringLiteral("T55")));
    settlePurchase();
    EXPECT_FALSE(vm->buying());
    // The order number is passed in; everything else in the parameters comes from the model's
    // current choice. With neither a preview nor a coupon, the original and the final price are
    // both the year's 9900.
    const auto params = vm->handOver(QStringLiteral("T55"));
    ASSERT_TRUE(params);
    EXPECT_EQ(params->orderNo, QStringLiteral("T55"));
    EXPECT_EQ(params->planId, 3);
    EXPECT_EQ(params->periodType, QStringLiteral("year_price"));
    EXPECT_FALSE(params->ppanelQuantity);
    EXPECT_FALSE(params->couponCode);
    EXPECT_EQ(params->originalPrice, 9900);
    EXPECT_EQ(params->finalPrice, 9900);
}

TEST_F(PlanPurchase, SecondDialectHandsOverNoNumberAndThePreview)
{
    api.setRemoteConfigJsonText(QStringLiteral(R"({"type": "ppanel"})"));
    PlanDetail plan;
    plan.id = 7;
    PlanBillingOption bo;
    bo.quantity = 3;
    bo.price = 2700;
    bo.months = 3;
    bo.type = QStringLiteral("ppanel_q_3");
    plan.billingOptions = QList<PlanBillingOption>{bo};
    auto vm = open(plan, "ppanel_q_3");
    PpanelOrderPre preview;
    preview.price = 3000;
    preview.amount = 2550;
    // The preview has to land before the purchase: the hand-over then carries its 3000 and 2550
    // instead of the tier's own 2700.
    ASSERT_TRUE(api.complete("previewPpanelOrder", preview));
    settlePurchase();
    vm->buyNow();
    settlePurchase();
    // In this dialect buyNow() sends no createOrder and is finished at once, so the quantity has
    // to travel in the parameters for the order to be made later.
    EXPECT_EQ(api.callCount(QStringLiteral("createOrder")), 0);
    EXPECT_FALSE(vm->buying());
    const auto params = vm->handOver(QString());
    ASSERT_TRUE(params);
    EXPECT_EQ(params->orderNo, QString());
    EXPECT_EQ(params->ppanelQuantity, 3);
    EXPECT_EQ(params->periodType, QStringLiteral("ppanel_q_3"));
    EXPECT_EQ(params->originalPrice, 3000);
    EXPECT_EQ(params->finalPrice, 2550);
}

TEST_F(PlanPurchase, APendingOrderRefusalOffersTheOrders)
{
    auto vm = open(primaryPlan(), "month_price");
    struct Case {
        const char *refusal;
        bool offersOrders;
    };
    // The decision rests on the wording of the refusal: the first text speaks of an unpaid order
    // and earns a button leading to the orders, the second says the plan is sold out and gets a
    // plain message.
    const Case cases[] = {{"Exception: 您有未付款的订单，请在 \"我的订单\" 进行支付或取消", true}, {"Exception: 该订阅已售罄", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal);
        vm->buyNow();
        settlePurchase();
        ASSERT_TRUE(api.fail(QStringLiteral("createOrder"), QString::fromUtf8(c.refusal)));
        settlePurchase();
        // A refusal has to end the running state, or the next case's purchase would be turned
        // away.
        EXPECT_FALSE(vm->buying());
        ASSERT_FALSE(seams.messenger.shown.isEmpty());
        const SnackMessage &m = seams.messenger.shown.last();
        EXPECT_EQ(m.tone, MessageTone::error);
        EXPECT_EQ(m.durationMs, 6000);
        EXPECT_FALSE(m.text.contains(QStringLiteral("Exception")));
        EXPECT_EQ(!m.actionLabel.isEmpty(), c.offersOrders);
        if (c.offersOrders)
            EXPECT_EQ(m.actionLabel, appLocalizations().orders());
        // A press right after the refusal (meant for its message) orders nothing.
        const int orders = api.callCount(QStringLiteral("createOrder"));
        vm->buyNow();
        settlePurchase();
        EXPECT_FALSE(vm->buying());
        EXPECT_EQ(api.callCount(QStringLiteral("createOrder")), orders);
        // Moves past the short pause that follows a refusal. Without this step the second case's
        // buyNow() would be ignored, and there would be no pending createOrder to fail.
        clock.advance(1000);
    }
}

TEST_F(PlanPurchase, TheRenewalGateRefusesWithoutAnOrder)
{
    PlanDetail plan = primaryPlan();
    // The gate needs both halves: a plan with show at 0 and a subscription to that same plan that
    // has run out.
    plan.show = 0;
    SubscribeInfo info;
    info.plan.id = 3;
    info.expiredAt = 1'600'000'000; // long past
    // The subscription is put in place before open(), so the model already knows it when the gate
    // is checked.
    api.updateSubscribeInfo(info);
    auto vm = open(plan, "month_price");
    EXPECT_TRUE(vm->renewBlocked());
    vm->buyNow();
    settlePurchase();
    // The refusal comes from the model itself: no request goes out, and the user gets the message
    // instead.
    EXPECT_EQ(api.callCount(QStringLiteral("createOrder")), 0);
    ASSERT_FALSE(seams.messenger.shown.isEmpty());
    EXPECT_EQ(seams.messenger.shown.last().text, appLocalizations().planExpiredRenewBlocked());
    EXPECT_EQ(seams.messenger.shown.last().durationMs, 6000);
}
