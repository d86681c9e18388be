// The reset-traffic purchase over the fake panel and a fake clock: the offer
// rule as a table, the confirmed run that opens the payment page with the
// "reset_price" order, and its failures (no reset price, a pending order,
// a plan detail that never answers, a screen closed on the way).
#include "l10n/l10n.h"
#include "pages/store/reset_traffic_purchase.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Runs startResetTrafficPurchase with recorded hooks in place of the real dialog, loading
// indicator and pages, and settles each panel call by hand. The path under test is confirm,
// loading, "fetchPlanDetail", "createOrder", payment page, and the tests stop it at different
// points. ResetRecorder decides the confirmation's answer and counts what was shown and closed,
// while the messenger seam collects the error texts. Each answer must be followed by settleReset()
// so that the coroutine can reach its next wait. The offer rule is tested apart from this, as a
// table.
void settleReset() { testutil::waitUntil([] { return false; }, 10); }

// In seconds, like the expiry dates; FakeClock takes milliseconds, hence the * 1000 where it is
// built.
constexpr qint64 kResetNowSec = 1'700'000'000;

// The whole used amount goes into d and the allowance into transferEnable, so the share left is
// (total - used) / total.
SubscribeInfo resetRecord(std::optional<qint64> expiredAt, qint64 used, qint64 total, qint64 planId = 3)
{
    SubscribeInfo info;
    info.plan.id = planId;
    info.expiredAt = expiredAt;
    info.d = used;
    info.transferEnable = total;
    return info;
}

// The hooks capture this, so the recorder must outlive every run started with them.
struct ResetRecorder {
    // True, false or empty; the run goes on with true alone.
    std::optional<bool> answer = true;
    int confirms = 0;
    int loadingShown = 0;
    int loadingClosed = 0;
    QList<PaymentPageParams> payments;
    int orderLists = 0;
    // openPayment waits on this, which keeps the payment page "open" until the test completes it.
    Promise<void> paymentClosed;

    ResetPurchaseHooks hooks()
    {
        ResetPurchaseHooks h;
        h.confirm = [this](QObject *) -> QCoro::Task<std::optional<bool>> {
            ++confirms;
            co_return answer;
        };
        // The returned function closes the indicator. Counting openings and closings separately
        // shows an indicator left up as well as one closed twice.
        h.showLoading = [this](QObject *) -> std::function<void()> {
            ++loadingShown;
            return [this]() { ++loadingClosed; };
        };
        // The captured this lives in the lambda object and not in the coroutine's frame, so code
        // added after the wait would need that object to be still alive.
        h.openPayment = [this](QObject *, PaymentPageParams p) -> QCoro::Task<> {
            payments.append(p);
            co_await paymentClosed;
        };
        h.showOrders = [this](QObject *) { ++orderLists; };
        return h;
    }
};

class ResetPurchase : public ::testing::Test {
protected:
    FakeClock clock{kResetNowSec * 1000};
    FakePanelApi api;
    RecordingSeams seams;
    ResetRecorder rec;
    QObject screen;

    // Returns once the run waits on the panel or has ended. With a confirmed run and a valid plan,
    // "fetchPlanDetail" is then pending.
    void start(qint64 planId = 3) { fireAndForget(startResetTrafficPurchase(&screen, planId, &api, rec.hooks())); settleReset(); }
    PlanDetail planWithResetPrice(std::optional<qint64> price)
    {
        PlanDetail plan;
        plan.id = 3;
        plan.resetPrice = price;
        return plan;
    }
};

} // namespace

TEST(ResetOffer, Table)
{
    const qint64 ahead = kResetNowSec + 86400;
    // A round allowance that makes the shares easy to read: 900 used leaves 100, exactly 10 %, and
    // 890 used leaves 110, which is 11 % and too much.
    const qint64 gb = 1000;
    struct Case {
        const char *name;
        std::optional<SubscribeInfo> info;
        bool offered;
    } cases[] = {
        {"no record", std::nullopt, false},
        {"expiry missing, exhausted", resetRecord(std::nullopt, gb, gb), false},
        {"expiry 0, exhausted", resetRecord(0, gb, gb), false},
        {"exactly 10 % left", resetRecord(ahead, 900, gb), true},
        {"11 % left", resetRecord(ahead, 890, gb), false},
        {"exhausted", resetRecord(ahead, gb, gb), true},
        {"no allowance", resetRecord(ahead, 0, 0), false},
        {"expired and exhausted", resetRecord(kResetNowSec - 60, gb, gb), false},
        {"no plan", resetRecord(ahead, gb, gb, 0), false},
    };
    // The rule takes no time argument, so the fake clock supplies the "now" that the expiry dates
    // above are measured against.
    FakeClock clock{kResetNowSec * 1000};
    for (const auto &c : cases)
        EXPECT_EQ(shouldShowResetTrafficButton(c.info), c.offered) << c.name;
}

// With this dialect the payment page opens without an order: the number is empty and the page gets
// the plan, period and price to work from.
TEST_F(ResetPurchase, SecondDialectLeavesTheOrderToThePaymentPageOnceAMethodIsChosen)
{
    // that dialect's server makes the reset order only with its payment method
    api.setRemoteConfigJsonText(QStringLiteral(R"({"type": "ppanel"})"));
    // The dialect must be set before the run starts, since it decides whether "createOrder" is
    // called at all.
    start();
    ASSERT_TRUE(api.complete(QStringLiteral("fetchPlanDetail"), planWithResetPrice(500)));
    settleReset();
    EXPECT_EQ(api.callCount(QStringLiteral("createOrder")), 0);
    ASSERT_EQ(rec.payments.size(), 1);
    EXPECT_EQ(rec.payments.first().orderNo, QString());
    EXPECT_EQ(rec.payments.first().periodType, QStringLiteral("reset_price"));
    EXPECT_EQ(rec.payments.first().finalPrice, 500);
    // Lets the waiting coroutine finish before the fixture is torn down.
    rec.paymentClosed.complete();
    settleReset();
}

TEST_F(ResetPurchase, ConfirmedRunOpensThePaymentPageWithTheResetOrder)
{
    start();
    EXPECT_EQ(rec.confirms, 1);
    EXPECT_EQ(rec.loadingShown, 1);
    ASSERT_EQ(api.args(QStringLiteral("fetchPlanDetail")), (QVariantList{qint64(3)}));
    ASSERT_TRUE(api.complete(QStringLiteral("fetchPlanDetail"), planWithResetPrice(1200)));
    settleReset();
    EXPECT_EQ(api.args(QStringLiteral("createOrder")), (QVariantList{qint64(3), QStringLiteral("reset_price"), QVariant()}));
    EXPECT_EQ(rec.loadingClosed, 0); // up while the order is created
    ASSERT_TRUE(api.complete(QStringLiteral("createOrder"), QStringLiteral("R77")));
    settleReset();
    // The indicator closes when the payment page opens, not when it is left: paymentClosed is
    // still unsettled here.
    EXPECT_EQ(rec.loadingClosed, 1);
    ASSERT_EQ(rec.payments.size(), 1);
    const auto &p = rec.payments.first();
    EXPECT_EQ(p.orderNo, QStringLiteral("R77"));
    EXPECT_EQ(p.planId, 3);
    EXPECT_EQ(p.periodType, QStringLiteral("reset_price"));
    EXPECT_FALSE(p.ppanelQuantity);
    EXPECT_FALSE(p.couponCode);
    // No coupon is involved, so both prices are the plan's reset price.
    EXPECT_EQ(p.originalPrice, 1200);
    EXPECT_EQ(p.finalPrice, 1200);
    rec.paymentClosed.complete();
    settleReset();
    EXPECT_EQ(rec.loadingClosed, 1);
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
}

// Plan id 0 ends the run before the question is asked; a refused or missing answer ends it before
// anything is loaded.
TEST_F(ResetPurchase, NothingRunsWithoutAPlanOrAConfirmation)
{
    start(0);
    EXPECT_EQ(rec.confirms, 0);
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        rec.answer = answer;
        start();
    }
    // Two confirmations from the two passes of the loop; start(0) added none.
    EXPECT_EQ(rec.confirms, 2);
    EXPECT_EQ(rec.loadingShown, 0);
    EXPECT_EQ(api.callCount(QStringLiteral("fetchPlanDetail")), 0);
}

// A reset price of 0 is treated like a missing one, unlike a catalogue price of 0, which is still
// on offer.
TEST_F(ResetPurchase, NoResetPriceCreatesNoOrder)
{
    for (const std::optional<qint64> price : {std::optional<qint64>(0), std::optional<qint64>()}) {
        // The messages of the first pass would otherwise be counted in the second.
        seams.messenger.shown.clear();
        start();
        ASSERT_TRUE(api.complete(QStringLiteral("fetchPlanDetail"), planWithResetPrice(price)));
        settleReset();
        ASSERT_EQ(seams.messenger.texts(), QStringList{appLocalizations().getPlanDetailFailed()});
        EXPECT_EQ(seams.messenger.shown.first().tone, MessageTone::error);
        EXPECT_TRUE(seams.messenger.shown.first().actionLabel.isEmpty());
    }
    EXPECT_EQ(api.callCount(QStringLiteral("createOrder")), 0);
    // One closing per pass: the early exit must take the indicator down too.
    EXPECT_EQ(rec.loadingClosed, 2);
    EXPECT_TRUE(rec.payments.isEmpty());
}

TEST_F(ResetPurchase, APendingOrderRefusalOffersTheOrders)
{
    start();
    ASSERT_TRUE(api.complete(QStringLiteral("fetchPlanDetail"), planWithResetPrice(500)));
    settleReset();
    const QString refusal = QString::fromUtf8("您有未付款的订单，请先处理");
    // The prefix is removed before the text is shown, so the user reads the server's refusal
    // alone.
    ASSERT_TRUE(api.fail(QStringLiteral("createOrder"), QStringLiteral("Exception: ") + refusal));
    settleReset();
    EXPECT_EQ(rec.loadingClosed, 1);
    ASSERT_EQ(seams.messenger.shown.size(), 1);
    const auto &m = seams.messenger.shown.first();
    EXPECT_EQ(m.text, refusal);
    EXPECT_EQ(m.durationMs, 4000);
    EXPECT_EQ(m.actionLabel, appLocalizations().orders());
    // Runs the message's button by hand; it has to lead to the order list through the showOrders
    // hook.
    m.action();
    EXPECT_EQ(rec.orderLists, 1);
}

TEST_F(ResetPurchase, AnUnansweredPlanDetailTimesOutAfterThirtySeconds)
{
    start();
    // One second short of the limit, so nothing may have happened yet; the next 1'000 makes it 30
    // s.
    clock.advance(29'000);
    EXPECT_EQ(rec.loadingClosed, 0);
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
    clock.advance(1'000);
    settleReset();
    EXPECT_EQ(rec.loadingClosed, 1);
    EXPECT_EQ(seams.messenger.texts(), QStringList{appLocalizations().requestTimeout()});
    // The late answer changes nothing.
    api.complete(QStringLiteral("fetchPlanDetail"), planWithResetPrice(500));
    settleReset();
    EXPECT_EQ(api.callCount(QStringLiteral("createOrder")), 0);
    EXPECT_EQ(rec.loadingClosed, 1);
}

TEST_F(ResetPurchase, AClosedScreenGetsNoPageAndNoMessageButLosesItsWait)
{
    // Made on the heap so that it can be deleted in the middle of the run. start() can't be used
    // because it passes the fixture's own screen.
    auto *closing = new QObject;
    fireAndForget(startResetTrafficPurchase(closing, 3, &api, rec.hooks()));
    settleReset();
    delete closing;
    ASSERT_TRUE(api.complete(QStringLiteral("fetchPlanDetail"), planWithResetPrice(500)));
    settleReset();
    // The run goes on without its screen as far as creating the order; what falls away are the
    // payment page and the messages.
    ASSERT_TRUE(api.complete(QStringLiteral("createOrder"), QStringLiteral("R1")));
    settleReset();
    EXPECT_TRUE(rec.payments.isEmpty());
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
    // The indicator is not tied to the screen, so it must be closed even when the screen has gone.
    EXPECT_EQ(rec.loadingClosed, 1);
}
