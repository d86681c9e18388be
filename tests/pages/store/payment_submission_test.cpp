// The payment page's submission over the fake panel, fake checkout surfaces
// and a fake clock: the success paths and their delays, the browser, the
// in-app page and the dialog, one order per page in the second dialect, the
// change-plan confirmation, the dialog's callbacks and failures.
#include "checkout_fakes.h"
#include "l10n/l10n.h"
#include "pages/store/payment_vm.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The condition never holds, so the wait runs to its limit of 10 and gives queued continuations
// time to run. The fake clock does not move here, so the delays the tests measure are unaffected.
void settleSubmission()
{
    testutil::waitUntil([] { return false; }, 10);
}

// Sets no handling fee, so the amounts in these tests stay at the order's own figures.
PaymentMethod submissionMethod(qint64 id)
{
    PaymentMethod m;
    m.id = id;
    m.name = QStringLiteral("Alipay");
    m.payment = QStringLiteral("alipay");
    return m;
}

class PaymentSubmission : public ::testing::Test {
protected:
    // The fakes are fixture members and the view models are locals of each test, so the api
    // pointer given to a view model outlives it.
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;
    FakeCheckoutSurfaces surfaces;

    // An order from the order list, ready, with method 5 chosen.
    std::unique_ptr<PaymentVM> ready(qint64 type = 1, qint64 surplus = 0)
    {
        PaymentPageParams p;
        p.orderNo = QStringLiteral("T7");
        p.planId = 2;
        p.periodType = QStringLiteral("month_price");
        // Equal prices mean the page opens with no discount to deduct.
        p.originalPrice = p.finalPrice = 1000;
        auto vm = std::make_unique<PaymentVM>(p, &api);
        vm->start();
        // The requests that start() makes must be waiting before complete() can answer them, hence
        // the settling first. The second settling lets the page take in the answers before a
        // method is chosen from them.
        settleSubmission();
        OrderDetail d;
        d.tradeNo = QStringLiteral("T7");
        d.totalAmount = 1000;
        // Type and surplus are the two values the change-plan test varies: type 3 brings up the
        // confirmation and the surplus decides its wording.
        d.type = type;
        d.surplusAmount = surplus;
        api.complete("fetchOrderDetail", d);
        api.complete("fetchPaymentMethods", QList<PaymentMethod>{submissionMethod(5)});
        settleSubmission();
        vm->selectMethod(5);
        return vm;
    }
    // A second-dialect page opened without an order.
    std::unique_ptr<PaymentVM> secondDialect()
    {
        // The remote config is in place before the view model is built and started, so the page
        // runs in the second dialect from its first load.
        api.setRemoteConfigJsonText(QStringLiteral(R"({"type": "ppanel"})"));
        PaymentPageParams p;
        p.planId = 7;
        // The quantity appears both in the period text and in ppanelQuantity; the order request is
        // later checked for both. With no orderNo set, only the payment methods are answered
        // below, as there is no panel order to read.
        p.periodType = QStringLiteral("ppanel_q_3");
        p.ppanelQuantity = 3;
        p.couponCode = QStringLiteral("SAVE");
        p.originalPrice = 3000;
        p.finalPrice = 2700;
        auto vm = std::make_unique<PaymentVM>(p, &api);
        vm->start();
        settleSubmission();
        api.complete("fetchPaymentMethods", QList<PaymentMethod>{submissionMethod(5)});
        settleSubmission();
        vm->selectMethod(5);
        return vm;
    }
    // Returns with the submission stopped at its next outside answer: a checkout reply, a new
    // order or the change-plan question. The test then supplies that answer itself.
    void pay(PaymentVM &vm)
    {
        vm.pay();
        settleSubmission();
    }
    // Needs a submitPayment request waiting. A failed ASSERT_TRUE leaves only this helper, not the
    // calling test, so the expectations after the call still run.
    void answerCheckout(const char *json)
    {
        ASSERT_TRUE(api.completeJson("submitPayment", Json::parse(json)));
        settleSubmission();
    }
    // Answers the waiting status read with the bare number; the tests use 0 for still unpaid, 1
    // for paid and 3 for completed.
    void answerStatus(qint64 status)
    {
        ASSERT_TRUE(api.complete("checkOrderStatus", status));
        settleSubmission();
    }
    // Gives an empty string when nothing has been shown, so a test can compare it without first
    // checking the list.
    QString lastText() const { return seams.messenger.shown.isEmpty() ? QString() : seams.messenger.shown.last().text; }
    // Success is signalled through the panel api, so it is counted from the recorded calls;
    // api.clearCalls() sets this back to zero.
    int paymentSignals() const { return api.callCount(QStringLiteral("notifyPaymentSuccess")); }
};

} // namespace

// Traces one timeline on the fake clock: the signal, the first message and the dashboard come at
// once, the pop at 1000 ms and the thanks at 1500 ms. Each delay is checked one millisecond before
// it ends and again at its end.
TEST_F(PaymentSubmission, AlreadyPaidGoesHomeAndThanksLater)
{
    auto vm = ready();
    pay(*vm);
    EXPECT_TRUE(vm->processing());
    // The arguments are the trade number followed by the id of the chosen method.
    EXPECT_EQ(api.args(QStringLiteral("submitPayment")), (QVariantList{QStringLiteral("T7"), qint64(5)}));
    answerCheckout(R"({"type": 1, "data": "True"})");
    EXPECT_FALSE(vm->processing());
    EXPECT_EQ(lastText(), appLocalizations().paymentSuccess());
    EXPECT_EQ(paymentSignals(), 1);
    EXPECT_EQ(seams.navigator.pages, QList<PageLabel>{PageLabel::dashboard});
    EXPECT_TRUE(surfaces.dialogs.empty());
    clock.advance(999);
    EXPECT_EQ(seams.navigator.pops, 0);
    clock.advance(1);
    EXPECT_EQ(seams.navigator.pops, 1);
    // Counted after the pop, so the one extra message expected below can only come from the last
    // 500 ms.
    const int shown = seams.messenger.shown.size();
    clock.advance(499);
    EXPECT_EQ(seams.messenger.shown.size(), shown);
    clock.advance(1);
    ASSERT_EQ(seams.messenger.shown.size(), shown + 1);
    EXPECT_EQ(lastText(), appLocalizations().buySuccess());
    EXPECT_EQ(seams.messenger.shown.last().tone, MessageTone::success);

    // Without a root route by then, no message.
    auto again = ready();
    pay(*again);
    // Type 0 with "success" also means paid; the same type with other data opens a QR code, as a
    // later test shows.
    answerCheckout(R"({"type": 0, "data": "success"})");
    // The context is taken away after the answer but before the 1500 ms are over, so it must be
    // looked up when the message is due, not when the payment succeeds.
    seams.navigator.context = false;
    const int before = seams.messenger.shown.size();
    clock.advance(1500);
    EXPECT_EQ(seams.messenger.shown.size(), before);
}

// Opening the browser proves nothing about the payment, so no success is signalled until the
// dialog's button has asked the panel and received status 1.
TEST_F(PaymentSubmission, ABrowserOpenedLeadsToTheConfirmationDialog)
{
    auto vm = ready();
    pay(*vm);
    // Here the type is the word "url" instead of a number; the address in data is opened just the
    // same.
    answerCheckout(R"({"type": "url", "data": "https://pay.example/T7"})");
    EXPECT_EQ(seams.urlOpener.opened, QList<QUrl>{QUrl(QStringLiteral("https://pay.example/T7"))});
    EXPECT_EQ(lastText(), appLocalizations().redirectingToPayment());
    ASSERT_TRUE(surfaces.lastDialogOpen());
    auto *dialog = surfaces.lastDialog();
    EXPECT_FALSE(dialog->qrMode());
    // Processing ends once the dialog is up, although the payment itself is still undecided.
    EXPECT_FALSE(vm->processing());
    // "I have paid": paid at once: signal, dashboard, first route, message.
    dialog->confirmPayment();
    settleSubmission();
    EXPECT_EQ(api.args(QStringLiteral("checkOrderStatus")), (QVariantList{QStringLiteral("T7")}));
    answerStatus(1);
    EXPECT_FALSE(surfaces.lastDialogOpen());
    EXPECT_EQ(paymentSignals(), 1);
    EXPECT_EQ(seams.navigator.pages, QList<PageLabel>{PageLabel::dashboard});
    // The pop needs no clock step on this path, unlike the 1000 ms wait after an already paid
    // checkout. Only the thanks are delayed, by 500 ms.
    EXPECT_EQ(seams.navigator.pops, 1);
    clock.advance(500);
    EXPECT_EQ(lastText(), appLocalizations().buySuccess());
}

// A failed status read on "I have paid" shows its failure and leaves both
// the dialog and the order as they were: no "Order status updated".
TEST_F(PaymentSubmission, AFailedIHavePaidReadShowsTheFailure)
{
    auto vm = ready();
    // Taken before paying, so the comparison at the end covers the whole path and not just the
    // failed read.
    const QVariantList rowsBefore = vm->orderRowsVariant();
    pay(*vm);
    answerCheckout(R"({"type": "url", "data": "https://pay.example/T7"})");
    ASSERT_TRUE(surfaces.lastDialogOpen());
    auto *dialog = surfaces.lastDialog();
    dialog->confirmPayment();
    settleSubmission();
    ASSERT_TRUE(api.fail(QStringLiteral("checkOrderStatus"), QStringLiteral("gateway down")));
    settleSubmission();
    EXPECT_EQ(lastText(), QStringLiteral("Failed to check order status: gateway down"));
    EXPECT_FALSE(seams.messenger.texts().contains(appLocalizations().orderStatusUpdated()));
    EXPECT_TRUE(surfaces.lastDialogOpen());
    // The dialog must leave its checking state after a failure, or the button could not be used
    // for another try.
    EXPECT_FALSE(dialog->checking());
    EXPECT_TRUE(dialog->statusMessage().isEmpty());
    // No new read of the order may be waiting: a failed status read says nothing about the order,
    // so there is no reason to reload it.
    EXPECT_EQ(api.pendingCount(QStringLiteral("fetchOrderDetail")), 0);
    EXPECT_EQ(vm->orderRowsVariant(), rowsBefore);
    EXPECT_EQ(paymentSignals(), 0);
    EXPECT_TRUE(seams.navigator.pages.isEmpty());
}

// The web view reports true in both passes, and only the panel's status differs. Status 0 must
// lead to the confirmation dialog and status 1 to the success signal, which shows that the web
// view's result alone never counts as payment.
TEST_F(PaymentSubmission, ARefusedOpenerUsesTheWebViewThenAsksThePanel)
{
    seams.urlOpener.accept = false;
    struct Case {
        qint64 status;
        bool paid;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.status);
        // Both passes share the fixture, so old dialogs and calls are dropped first; otherwise the
        // second pass would see the first one's dialog as still open. The web views are kept,
        // which is why back() is used below to reach the newest.
        surfaces.dialogs.clear();
        api.clearCalls();
        auto vm = ready();
        pay(*vm);
        answerCheckout(R"({"type": 1, "data": "https://pay.example/T7"})");
        EXPECT_EQ(lastText(), appLocalizations().openInAppBrowser());
        ASSERT_FALSE(surfaces.webViews.empty());
        EXPECT_EQ(surfaces.webViews.back()->url, QUrl(QStringLiteral("https://pay.example/T7")));
        surfaces.webViews.back()->result.complete(std::optional<bool>(true));
        settleSubmission();
        // The page's word is checked with the panel.
        answerStatus(c.status);
        EXPECT_EQ(paymentSignals(), c.paid ? 1 : 0);
        EXPECT_EQ(surfaces.lastDialogOpen(), !c.paid);
        if (!c.paid)
            EXPECT_FALSE(surfaces.lastDialog()->qrMode());
    }
}

// Type 0 data that is not a success word is taken as the content of the code and handed to the
// dialog unchanged, without going through the browser.
TEST_F(PaymentSubmission, QrAnswerOpensTheDialogWithTheCode)
{
    auto vm = ready();
    pay(*vm);
    answerCheckout(R"({"type": 0, "data": "qr://pay/T7"})");
    ASSERT_TRUE(surfaces.lastDialogOpen());
    EXPECT_TRUE(surfaces.lastDialog()->qrMode());
    EXPECT_EQ(surfaces.lastDialog()->qrContent(), QStringLiteral("qr://pay/T7"));
    EXPECT_TRUE(seams.urlOpener.opened.isEmpty());
}

// Follows one page through a failed payment and a second press. The order number received at the
// first press must survive the failed detail read, the failed checkout and a retry, or the
// customer would end up with two orders.
TEST_F(PaymentSubmission, SecondDialectCreatesOneOrderAndUsesItsInstructions)
{
    auto vm = secondDialect();
    // No order exists until the first press, so the number starts empty.
    EXPECT_EQ(vm->effectiveOrderNo(), QString());
    pay(*vm);
    ASSERT_EQ(api.callCount(QStringLiteral("createPpanelPlanOrderWithPayment")), 1);
    // The recorded arguments run coupon, method id, period, plan id, quantity.
    EXPECT_EQ(api.args(QStringLiteral("createPpanelPlanOrderWithPayment")),
              (QVariantList{QStringLiteral("SAVE"), qint64(5), QStringLiteral("ppanel_q_3"), qint64(7), qint64(3)}));
    // The reply carries only an order number and no checkout part, so the page still has to call
    // submitPayment. It also starts reading the new order, which leaves two requests waiting at
    // the same time.
    ASSERT_TRUE(api.completeJson("createPpanelPlanOrderWithPayment", Json{{"orderNo", "NO1"}}));
    settleSubmission();
    EXPECT_EQ(vm->effectiveOrderNo(), QStringLiteral("NO1"));
    EXPECT_EQ(api.args(QStringLiteral("fetchOrderDetail")), (QVariantList{QStringLiteral("NO1")}));
    // The new order's read fails: the error view shows, the checkout still goes out.
    ASSERT_TRUE(api.fail(QStringLiteral("fetchOrderDetail"), QStringLiteral("Order not found")));
    settleSubmission();
    EXPECT_EQ(vm->view(), PaymentVM::Error);
    // That this request is there to fail shows that the failed read of the order did not stop the
    // submission.
    ASSERT_TRUE(api.fail(QStringLiteral("submitPayment"), QStringLiteral("Order status error")));
    settleSubmission();
    EXPECT_EQ(lastText(), QStringLiteral("Payment failed: Order status error"));
    EXPECT_FALSE(vm->processing());

    // The second press pays the same order.
    vm->retry();
    settleSubmission();
    // The detail comes back without a trade number, yet the payment below still goes to NO1, the
    // number the page kept from the creation.
    api.complete("fetchOrderDetail", OrderDetail{});
    api.complete("fetchPaymentMethods", QList<PaymentMethod>{submissionMethod(5)});
    settleSubmission();
    pay(*vm);
    EXPECT_EQ(api.callCount(QStringLiteral("createPpanelPlanOrderWithPayment")), 1);
    // Index 1 is the second submitPayment call. Method 5 is still chosen although retry() loaded
    // the methods again.
    EXPECT_EQ(api.args(QStringLiteral("submitPayment"), 1), (QVariantList{QStringLiteral("NO1"), qint64(5)}));
}

TEST_F(PaymentSubmission, InstructionsThatComeWithTheNewOrderNeedNoCheckout)
{
    auto vm = secondDialect();
    pay(*vm);
    // The checkout part has the same type and data fields as a submitPayment reply and is acted on
    // directly: "success" signals payment although submitPayment is never called.
    ASSERT_TRUE(api.completeJson("createPpanelPlanOrderWithPayment", Json{{"orderNo", "NO2"}, {"checkout", {{"type", 1}, {"data", "success"}}}}));
    settleSubmission();
    api.completeJson("fetchOrderDetail", Json{{"trade_no", "NO2"}, {"status", 0}, {"total_amount", 2700}});
    settleSubmission();
    EXPECT_EQ(api.callCount(QStringLiteral("submitPayment")), 0);
    EXPECT_EQ(paymentSignals(), 1);
    EXPECT_EQ(seams.navigator.pages, QList<PageLabel>{PageLabel::dashboard});
}

// The checkout reply is held back on purpose, so processing stays true for the whole test. In that
// state a status check returns -1 at once and sends no request.
TEST_F(PaymentSubmission, AStatusCheckWhileSubmittingAsksNothing)
{
    auto vm = ready();
    pay(*vm);
    auto check = testutil::run(vm->checkOrderStatus(QStringLiteral("T7"), true));
    // finish() must succeed with nothing answered on the api, which proves that the check did not
    // wait for the panel.
    ASSERT_TRUE(testutil::finish(check));
    EXPECT_EQ(*check->value, -1);
    EXPECT_EQ(api.callCount(QStringLiteral("checkOrderStatus")), 0);
    // A second press while processing does nothing either.
    pay(*vm);
    EXPECT_EQ(api.callCount(QStringLiteral("submitPayment")), 1);
}

TEST_F(PaymentSubmission, StatusCheckOutsideTheDialogReportsAndGoesHome)
{
    auto vm = ready();
    // A blank order number falls back to the page's own order, so the request below goes out for
    // T7.
    auto check = testutil::run(vm->checkOrderStatus(QStringLiteral(" "), false));
    settleSubmission();
    EXPECT_EQ(api.args(QStringLiteral("checkOrderStatus")), (QVariantList{QStringLiteral("T7")}));
    answerStatus(3);
    // After a known status the check reads the order again before it returns, so this answer is
    // needed for the task to finish.
    api.completeJson("fetchOrderDetail", Json{{"trade_no", "T7"}, {"status", 3}});
    ASSERT_TRUE(testutil::finish(check));
    EXPECT_EQ(*check->value, 3);
    EXPECT_EQ(lastText(), appLocalizations().orderCompleted());
    EXPECT_EQ(paymentSignals(), 1);
    // The pop comes 2000 ms after the report here, twice the wait after an already paid checkout,
    // and the closing message another 500 ms later.
    clock.advance(1999);
    EXPECT_EQ(seams.navigator.pops, 0);
    clock.advance(1);
    EXPECT_EQ(seams.navigator.pops, 1);
    clock.advance(500);
    EXPECT_EQ(lastText(), appLocalizations().buySuccessDesc());

    auto failed = testutil::run(vm->checkOrderStatus(QStringLiteral("T7"), false));
    settleSubmission();
    // The "Exception: " prefix is removed before the text is shown. The caller gets -1, the same
    // value as for a check that was not made.
    ASSERT_TRUE(api.fail(QStringLiteral("checkOrderStatus"), QStringLiteral("Exception: down")));
    ASSERT_TRUE(testutil::finish(failed));
    EXPECT_EQ(*failed->value, -1);
    EXPECT_EQ(lastText(), QStringLiteral("Failed to check order status: down"));
}

TEST_F(PaymentSubmission, ChangeOfPlanAsksFirst)
{
    const auto &t = appLocalizations();
    // An order of type 3 with no surplus asks with the longer description; the second page below
    // has a surplus of 1 and gets the other text.
    auto vm = ready(3, 0);
    pay(*vm);
    ASSERT_TRUE(vm->confirmingChangePlan());
    EXPECT_EQ(vm->changePlanText(), t.changePlanConfirmDesc());
    // -1 and 0 both decline: the question closes and no request is sent. Only 1 goes on to the
    // checkout, so the count is 0 after two refusals and 1 after the third press.
    vm->answerChangePlan(-1);
    settleSubmission();
    EXPECT_FALSE(vm->confirmingChangePlan());
    EXPECT_FALSE(vm->processing());
    EXPECT_EQ(api.callCount(QStringLiteral("submitPayment")), 0);
    pay(*vm);
    vm->answerChangePlan(0);
    settleSubmission();
    EXPECT_EQ(api.callCount(QStringLiteral("submitPayment")), 0);
    pay(*vm);
    vm->answerChangePlan(1);
    settleSubmission();
    EXPECT_EQ(api.callCount(QStringLiteral("submitPayment")), 1);

    auto deducted = ready(3, 1);
    pay(*deducted);
    EXPECT_EQ(deducted->changePlanText(), t.changePlanConfirm());
}

// Cancelling takes two steps in the dialog: the press first reads the order's status, and only an
// order still waiting, status 0, brings up the question. This keeps an order paid in the meantime
// from being cancelled unasked.
TEST_F(PaymentSubmission, CancelFromTheDialogClosesThePageLater)
{
    auto vm = ready();
    QSignalSpy closing(vm.get(), &PaymentVM::closeWithFalse);
    pay(*vm);
    answerCheckout(R"({"type": 0, "data": "qr://pay/T7"})");
    auto *dialog = surfaces.lastDialog();
    dialog->cancelPressed();
    settleSubmission();
    answerStatus(0);
    ASSERT_TRUE(dialog->confirmingCancel());
    dialog->answerCancelConfirm(1);
    settleSubmission();
    // The dialog closes on the answer, before the panel has replied; processing stays true until
    // the cancellation is settled.
    EXPECT_FALSE(surfaces.lastDialogOpen());
    EXPECT_TRUE(vm->processing());
    EXPECT_EQ(api.args(QStringLiteral("cancelOrder")), (QVariantList{QStringLiteral("T7")}));
    ASSERT_TRUE(api.complete("cancelOrder", true));
    settleSubmission();
    EXPECT_FALSE(vm->processing());
    EXPECT_EQ(lastText(), QStringLiteral("Order canceled"));
    // The page closes 300 ms after the message, checked at 299 and 300.
    clock.advance(299);
    EXPECT_EQ(closing.count(), 0);
    clock.advance(1);
    EXPECT_EQ(closing.count(), 1);

    // A refusal keeps the page.
    auto kept = ready();
    QSignalSpy keptClosing(kept.get(), &PaymentVM::closeWithFalse);
    // Calls the dialog's callback directly, so the refusal can also be read from its return value.
    auto cancelled = testutil::run(kept->onCancelOrder());
    settleSubmission();
    ASSERT_TRUE(api.complete("cancelOrder", false));
    ASSERT_TRUE(testutil::finish(cancelled));
    EXPECT_FALSE(*cancelled->value);
    EXPECT_EQ(lastText(), appLocalizations().orderCancelFailed());
    // 1000 ms is well past the 300 ms after which an accepted cancellation closes the page.
    clock.advance(1000);
    EXPECT_EQ(keptClosing.count(), 0);
}

TEST_F(PaymentSubmission, FailuresAreLocalisedAndClearProcessing)
{
    const auto &t = appLocalizations();
    auto vm = ready();
    pay(*vm);
    // An empty data field counts as a failure by the server, whatever the type says.
    answerCheckout(R"({"type": 1, "data": ""})");
    EXPECT_EQ(lastText(), t.paymentFailed() + QStringLiteral(": ") + t.submitPaymentFailedServerError());
    EXPECT_FALSE(vm->processing());
    pay(*vm);
    // An address with an app's own scheme is not handed to the opener. The message carries the
    // address instead, and no dialog follows.
    answerCheckout(R"({"type": 1, "data": "alipays://platformapi/startapp"})");
    EXPECT_EQ(lastText(), t.openPaymentPageFailed() + QStringLiteral(" alipays://platformapi/startapp"));
    EXPECT_TRUE(seams.urlOpener.opened.isEmpty());
    EXPECT_TRUE(surfaces.dialogs.empty());
    // A lost session is not shown: sign-in instead.
    pay(*vm);
    // Counted after the press, so only a message caused by the failure itself could change the
    // number.
    const int shown = seams.messenger.shown.size();
    ASSERT_TRUE(api.fail(QStringLiteral("submitPayment"), QStringLiteral("未登录或登陆已过期")));
    settleSubmission();
    EXPECT_EQ(api.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")), 1);
    EXPECT_EQ(seams.messenger.shown.size(), shown);
    EXPECT_FALSE(vm->processing());
}

TEST_F(PaymentSubmission, NothingHappensOnceThePageIsGone)
{
    auto vm = ready();
    pay(*vm);
    // The page goes away while the checkout is under way, so the reply arrives for a page that no
    // longer exists and must have no effect.
    vm->detach();
    answerCheckout(R"({"type": 1, "data": "success"})");
    // Longer than any success delay in these tests (2000 + 500 ms), so a timer started by mistake
    // would have shown itself.
    clock.advance(3000);
    EXPECT_EQ(paymentSignals(), 0);
    EXPECT_TRUE(seams.navigator.pages.isEmpty());
    EXPECT_TRUE(surfaces.dialogs.empty());
}
