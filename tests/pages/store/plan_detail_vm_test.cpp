// The plan detail page's model over the fake panel: the first-frame task,
// previews loaded all at once (failures silent, the last load to finish
// decides), the choice following the subscription, the checking reset card.
#include "pages/store/plan_detail_vm.h"

#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// The condition never holds, so this waits out its whole time limit and lets queued work run. It
// suits checks that something has not happened, where there is no event to wait for.
void settleDetail()
{
    testutil::waitUntil([] { return false; }, 10);
}

PlanBillingOption detailBilling(qint64 quantity, qint64 price)
{
    PlanBillingOption bo;
    bo.quantity = quantity;
    bo.price = price;
    bo.months = quantity;
    bo.type = QStringLiteral("ppanel_q_%1").arg(quantity);
    return bo;
}

// Leaves discount at its default, because the tests here look at the price and the amount and not
// at a badge.
PpanelOrderPre detailPreview(qint64 price, qint64 amount)
{
    PpanelOrderPre p;
    p.price = price;
    p.amount = amount;
    return p;
}

// The model receives a pointer to api. Each test creates its model as a local, so it is destroyed
// before the fixture's members are.
class PlanDetailModel : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;

    PlanDetail secondPlan()
    {
        PlanDetail plan;
        plan.id = 7;
        plan.name = QStringLiteral("Pro");
        plan.billingOptions = QList<PlanBillingOption>{detailBilling(1, 1000), detailBilling(3, 2700)};
        return plan;
    }
};

} // namespace

TEST_F(PlanDetailModel, PreviewsLoadTogetherFailSilentlyAndTheLastLoadDecides)
{
    // The configuration and the session state have to be set before start(). Without a session the
    // default choice does not wait for a subscription, which is why an option is already selected
    // after the first settle.
    api.setRemoteConfigJsonText(QStringLiteral(R"({"type": "ppanel"})"));
    api.setSessionToken(false);
    PlanDetailVM vm(secondPlan(), DefaultOptionHints{QStringLiteral("ppanel_q_3"), std::nullopt}, &api);
    vm.start();
    settleDetail();
    ASSERT_TRUE(vm.choice().selected);
    EXPECT_EQ(api.pendingCount(QStringLiteral("previewPpanelOrder")), 2);
    EXPECT_EQ(vm.previewsLoading(), (QSet<qint64>{1, 3}));
    EXPECT_TRUE(vm.optionsVariant()[0].toMap().value("preLoading").toBool());
    // Calls go out in the order of the billing options, so call 1 is for quantity 3. Argument 0 is
    // the coupon code and argument 1 the quantity.
    EXPECT_EQ(api.args(QStringLiteral("previewPpanelOrder"), 1).value(1).toLongLong(), 3);

    // The last argument picks among the calls still pending. Index 1 is quantity 3, which leaves
    // quantity 1 at index 0 for the failure below.
    api.complete("previewPpanelOrder", detailPreview(3000, 2400), 1);
    settleDetail();
    EXPECT_EQ(vm.previewsLoading().size(), 2); // joined: nothing lands before all finish
    api.fail("previewPpanelOrder", QStringLiteral("refused"), 0);
    settleDetail();
    EXPECT_TRUE(vm.previewsLoading().isEmpty());
    // The refused quantity is simply missing from the map, while its neighbour's result is kept.
    // The choice moves from the plan's 2700 to the preview's 2400.
    EXPECT_EQ(vm.previews().keys(), (QList<qint64>{3}));
    EXPECT_EQ(vm.choice().selected->price, 2400);
    // Amounts are in hundredths: 2400 is shown as ¥24.00, and the struck price is the preview's
    // own 3000.
    EXPECT_EQ(vm.optionsVariant()[1].toMap().value("priceText").toString(), QStringLiteral("¥24.00"));
    EXPECT_EQ(vm.optionsVariant()[1].toMap().value("struckText").toString(), QStringLiteral("¥30.00"));
    EXPECT_TRUE(seams.messenger.shown.isEmpty());

    // Two loads overlap: the first to finish clears every mark, each stores what it got.
    auto first = vm.loadPpanelPrePrices();
    auto second = vm.loadPpanelPrePrices(QStringLiteral(" SAVE "));
    Q_UNUSED(first);
    Q_UNUSED(second);
    // Calls 0 and 1 came from start() and 2 and 3 from the first load here, so 4 is the first call
    // with a code, sent without its spaces.
    EXPECT_EQ(api.args(QStringLiteral("previewPpanelOrder"), 4).value(0).toString(), QStringLiteral("SAVE"));
    // Pending now: the first load's quantities 1 and 3, then the second's. The second finishes first.
    api.complete("previewPpanelOrder", detailPreview(1000, 800), 2);
    // Index 2 again: the call completed just before has left the pending list, so the second
    // load's quantity 3 has moved up into its place.
    api.complete("previewPpanelOrder", detailPreview(3000, 2000), 2);
    settleDetail();
    EXPECT_TRUE(vm.previewsLoading().isEmpty());
    EXPECT_EQ(vm.previews().value(3).amount, 2000);
    // The first load's two calls are now the only ones pending, so index 0 serves for both. Its
    // 2500 lands last and replaces the 2000 stored by the second load.
    api.complete("previewPpanelOrder", detailPreview(1000, 900), 0);
    api.complete("previewPpanelOrder", detailPreview(3000, 2500), 0);
    settleDetail();
    EXPECT_TRUE(vm.previewsLoading().isEmpty());
    EXPECT_EQ(vm.previews().value(3).amount, 2500);
}

TEST_F(PlanDetailModel, WaitsForTheSubscriptionAndTheCheckingCardDoesNotReact)
{
    PlanDetail plan;
    plan.id = 9;
    plan.monthPrice = 1000;
    plan.resetPrice = 500;
    // A traffic allowance of 0 means no limit, and the header line has to say "Unlimited" rather
    // than show a zero.
    plan.transferEnable = 0;
    PlanDetailVM vm(plan, DefaultOptionHints{}, &api);
    vm.start();
    settleDetail();
    EXPECT_EQ(api.callCount(QStringLiteral("fetchSubscribeInfo")), 1);
    EXPECT_FALSE(vm.choice().selected); // with a session, the default waits for the subscription
    const auto options = vm.optionsVariant();
    ASSERT_EQ(options.size(), 2);
    EXPECT_TRUE(options[1].toMap().value("checking").toBool());
    EXPECT_EQ(options[1].toMap().value("secondLine").toString(), QStringLiteral("Checking eligibility..."));
    // Index 1 is the reset card, still checking. Selecting it must leave the choice empty, or the
    // user could pick an offer that may be withdrawn.
    vm.selectOption(1);
    EXPECT_FALSE(vm.choice().selected);
    EXPECT_EQ(vm.headerLine(), QStringLiteral("Traffic: Unlimited  |  Device: None"));

    // The subscription is for plan 8 and this page shows plan 9, so the reset card goes and one
    // option remains. Its arrival also releases the default, which falls to the first option
    // because no hints were given.
    api.setSubscribeInfoJsonText(QStringLiteral(R"({"plan_id": 8, "expired_at": 0, "transfer_enable": 100, "u": 0, "d": 0})"));
    settleDetail();
    ASSERT_TRUE(vm.choice().selected);
    EXPECT_EQ(vm.choice().selected->type, QStringLiteral("month_price"));
    EXPECT_EQ(vm.optionsVariant().size(), 1);
    EXPECT_EQ(vm.columnsFor(600), 2);
    EXPECT_EQ(vm.rowHeightFor(601), 75);
}

// "Check" follows the typed code and the running check, from the model.
TEST_F(PlanDetailModel, CheckIsEnabledForATypedCodeWhileNoCheckRuns)
{
    api.setSessionToken(false);
    PlanDetail plan;
    plan.id = 3;
    plan.show = 1;
    plan.monthPrice = 999;
    PlanDetailVM vm(plan, DefaultOptionHints{QStringLiteral("month_price"), std::nullopt}, &api);
    vm.start();
    settleDetail();
    EXPECT_FALSE(vm.checkEnabled());
    // The code is trimmed before it is judged, so blanks alone do not enable the button.
    vm.setCouponInput(QStringLiteral("   "));
    EXPECT_FALSE(vm.checkEnabled());
    vm.setCouponInput(QStringLiteral(" C1 "));
    EXPECT_TRUE(vm.checkEnabled());
    vm.checkCoupon(QStringLiteral(" C1 "));
    settleDetail();
    ASSERT_TRUE(vm.checkingCoupon());
    EXPECT_FALSE(vm.checkEnabled());
    // A failed check must end the running state too. The typed code is still there, so the button
    // comes back for another try.
    ASSERT_TRUE(api.fail(QStringLiteral("checkCoupon"), QStringLiteral("Exception: expired")));
    settleDetail();
    EXPECT_TRUE(vm.checkEnabled());
    vm.setCouponInput(QString());
    EXPECT_FALSE(vm.checkEnabled());
}
