// The gift-card box, the balance top-up and the more page over the fake
// panel (and the gift card against the panel simulator's second dialect),
// and the refreshable sheet's busy state.
#include "foundation/async.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pages/account/account_parts_vm.h"
#include "pages/store/checkout_fakes.h"
#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/real_seam_on_sim.h"
#include "support/panel/recording_seams.h"
#include "support/panel_sim_client.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Drives the account view models through a fake panel that holds each request until the test
// completes or fails it, so the states before and after an answer can be checked separately. The
// usual rhythm is to act, settle, check what is pending, answer, settle again and check the
// result. Settling waits on a condition that never holds, so it lasts its full short timeout and
// lets suspended coroutines go on. Messages, log lines and opened links are read back from the
// recording seams. One gift-card case talks to the panel simulator instead and therefore waits for
// a condition with a long timeout.
void partsSettle() { testutil::waitUntil([] { return false; }, 10); }

QString lastSnack(const RecordingSeams &seams) { return seams.messenger.shown.isEmpty() ? QString() : seams.messenger.shown.last().text; }

} // namespace

// ---- gift card ----

TEST(GiftCardBox, BlankCodeIsRefusedAndTheExchangeValueChoosesTheRoute)
{
    FakePanelApi fake;
    RecordingSeams seams;
    GiftCardRedeemVM vm(&fake);
    QSignalSpy succeeded(&vm, &GiftCardRedeemVM::redeemSucceeded);

    // Spaces alone count as no code: the user is asked for one and the panel is not called.
    vm.setCode(QStringLiteral("   "));
    vm.redeem();
    partsSettle();
    EXPECT_EQ(lastSnack(seams), appLocalizations().pleaseInputGiftCardCode());
    EXPECT_TRUE(fake.calls().isEmpty());

    // Only an exchange value of 2 leads to the second route. No configuration, a value of 1 and a
    // configuration without the key all end at redeemGiftCard.
    const struct {
        const char *config; // none: no configuration held
        const char *route;
    } cases[] = {{nullptr, "redeemGiftCard"}, {R"({"exchange": 1})", "redeemGiftCard"}, {R"({"exchange": 2})", "redeemXboardGiftCard"}, {"{}", "redeemGiftCard"}};
    for (const auto &c : cases) {
        // The recorded calls are dropped for each case, so the count of one below belongs to this
        // case alone.
        fake.reset();
        if (c.config)
            fake.setRemoteConfigJsonText(QString::fromUtf8(c.config));
        else
            fake.setRemoteConfig(nullptr);
        // The spaces around the code are there on purpose: the argument checked below must arrive
        // as GIFT-1 without them.
        vm.setCode(QStringLiteral("  GIFT-1 "));
        vm.redeem();
        partsSettle();
        // The panel has not answered yet, so the box must still report that it is busy.
        EXPECT_TRUE(vm.redeeming()) << c.route;
        ASSERT_EQ(fake.callCount(QString::fromUtf8(c.route)), 1) << c.route;
        EXPECT_EQ(fake.args(QString::fromUtf8(c.route)).value(0).toString(), QStringLiteral("GIFT-1"));
        ASSERT_TRUE(fake.complete<bool>(QString::fromUtf8(c.route), true));
        partsSettle();
        EXPECT_FALSE(vm.redeeming());
        // Success empties the input, whereas the refusal further down leaves it as typed.
        EXPECT_EQ(vm.code(), QString());
        EXPECT_EQ(lastSnack(seams), appLocalizations().redeemGiftCardSuccess());
    }
    // One success signal for each of the four table cases. The blank code before them gave none,
    // and the refusal below must leave the count at four.
    EXPECT_EQ(succeeded.count(), 4);

    // A refusal shows the panel's text and keeps what was typed.
    vm.setCode(QStringLiteral(" BAD "));
    // The last table case left a configuration without an exchange value, so this attempt goes to
    // redeemGiftCard, which is the call failed below.
    vm.redeem();
    partsSettle();
    ASSERT_TRUE(fake.fail(QStringLiteral("redeemGiftCard"), QStringLiteral("Gift card invalid")));
    partsSettle();
    EXPECT_EQ(lastSnack(seams), QStringLiteral("Gift card invalid"));
    EXPECT_EQ(vm.code(), QStringLiteral(" BAD "));
    EXPECT_EQ(succeeded.count(), 4);
}

TEST(GiftCardBox, SecondDialectRefusalOnThePanelSimulatorShowsItsMessage)
{
    panelsim::PanelSim sim;
    ASSERT_TRUE(sim.start());
    sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}}});
    // GOOD-1 is the one code on the simulator's list. USED-9, tried first, is not on it and comes
    // back refused.
    sim.fixture()["giftCards"] = Json::array({"GOOD-1"});
    // The base address is process-wide state, so it is cleared before this case signs in and again
    // at its end, to keep other cases from using the simulator's address.
    setCurrentApiBaseUrl(std::nullopt);
    testutil::PanelSimClient panel{sim};
    // With exchange set to 2 the view model takes the second dialect's route, the one this case is
    // about.
    panel.serve("ppanel", Json{{"exchange", 2}});
    testutil::RealSeamOnSim real;
    real.build(panel);
    RecordingSeams seams;
    ASSERT_TRUE(panel.checkAndSignIn(QStringLiteral("tok-1")));

    GiftCardRedeemVM vm(real.seam.get());
    QSignalSpy succeeded(&vm, &GiftCardRedeemVM::redeemSucceeded);
    vm.setCode(QStringLiteral("USED-9"));
    vm.redeem();
    // The answer comes from the simulator and takes an unknown time, so the test waits for the
    // outcome itself. Asking for a shown message as well as an idle box keeps the wait from ending
    // before the refusal has been reported.
    ASSERT_TRUE(testutil::waitUntil([&] { return !vm.redeeming() && !seams.messenger.shown.isEmpty(); }, 15000));
    EXPECT_EQ(lastSnack(seams), QStringLiteral("Gift card used"));
    EXPECT_EQ(vm.code(), QStringLiteral("USED-9"));
    EXPECT_EQ(succeeded.count(), 0);

    vm.setCode(QStringLiteral(" GOOD-1 "));
    vm.redeem();
    // The success signal is awaited here rather than a message, because the message list already
    // holds the refusal from the first attempt.
    ASSERT_TRUE(testutil::waitUntil([&] { return succeeded.count() == 1; }, 15000));
    EXPECT_EQ(vm.code(), QString());
    setCurrentApiBaseUrl(std::nullopt);
}

// ---- balance top-up ----

namespace {

// Base for the top-up cases. The panel and the seams are members, so they are built before the
// view model of a test body and destroyed after it. A test either passes checkout(), whose result
// it decides through the paid promise, or leaves it out to run the real payment step.
class TopUp : public ::testing::Test {
protected:
    TopUpVM::CheckoutRun checkout()
    {
        // Stands in for the payment step. It notes the order and method as text such as T100/5,
        // keeps the instructions it was given, and then stays suspended until the test completes
        // paid. It reads the member at the moment it runs, so a second payment needs a new promise
        // in place beforehand.
        return [this](QObject *, QString tradeNo, qint64 methodId, std::optional<Json> instructions) -> QCoro::Task<bool> {
            runs << tradeNo + QLatin1Char('/') + QString::number(methodId);
            lastInstructions = instructions;
            co_return co_await paid;
        };
    }
    // Brings a view model to the ready form by answering the two requests that start() sends. The
    // user has a balance of 500 cents, and the methods are the balance itself, a card with a 10
    // percent fee (id 4) and one without a fee (id 5). It fits only a panel whose user cell is
    // still empty, since a filled cell means no fetchUserInfo request to answer.
    void load(TopUpVM &vm)
    {
        vm.start();
        partsSettle();
        ASSERT_TRUE(fake.completeJsonText(QStringLiteral("fetchUserInfo"), QStringLiteral(R"({"data": {"email": "a@b.c", "balance": 500}})")));
        ASSERT_TRUE(fake.completeJsonText(QStringLiteral("fetchPaymentMethods"),
                                          QStringLiteral(R"([{"id": -1, "name": "Balance", "payment": "balance"},
                                                             {"id": 4, "name": "Card", "payment": "stripe", "handling_fee_percent": "10"},
                                                             {"id": 5, "name": "Alipay", "payment": "alipay"}])")));
        partsSettle();
    }

    FakePanelApi fake;
    RecordingSeams seams;
    QStringList runs;
    std::optional<Json> lastInstructions;
    Promise<bool> paid;
};

} // namespace

TEST_F(TopUp, LoadsTogetherLeavesTheBalanceOutAndChoosesNothing)
{
    TopUpVM vm(&fake, nullptr, checkout());
    vm.start();
    partsSettle();
    // Both requests run at once.
    EXPECT_EQ(fake.pendingCount(QStringLiteral("fetchUserInfo")), 1);
    EXPECT_EQ(fake.pendingCount(QStringLiteral("fetchPaymentMethods")), 1);
    ASSERT_TRUE(fake.completeJsonText(QStringLiteral("fetchUserInfo"), QStringLiteral(R"({"data": {"email": "a@b.c", "balance": 500}})")));
    ASSERT_TRUE(fake.completeJsonText(QStringLiteral("fetchPaymentMethods"),
                                      QStringLiteral(R"([{"id": -1, "name": "Balance", "payment": "balance"}, {"id": 5, "name": "Alipay", "payment": "alipay"}])")));
    partsSettle();
    EXPECT_FALSE(vm.loading());
    // The panel counts in cents, so 500 reads as 5.00.
    EXPECT_EQ(vm.balanceText(), QStringLiteral("¥5.00"));
    // Two methods were sent, but the one paid from the balance is dropped: a top-up cannot be paid
    // out of the balance it fills. Only id 5 remains.
    ASSERT_EQ(vm.methods().size(), 1);
    EXPECT_EQ(vm.methods().first().id, 5);
    EXPECT_FALSE(vm.selectedMethodId());
    // The loaded user is kept in the panel's shared cell, which is why the retry below asks only
    // for the methods.
    EXPECT_TRUE(fake.userInfo()->value().has_value());

    // Retry after a choice: nothing chosen again; a failure shows its text.
    vm.selectMethod(5);
    EXPECT_EQ(vm.selectedMethodId(), 5);
    vm.retry();
    partsSettle();
    // The user now comes from the cell: only the methods are asked for.
    EXPECT_EQ(fake.pendingCount(QStringLiteral("fetchUserInfo")), 0);
    ASSERT_TRUE(fake.fail(QStringLiteral("fetchPaymentMethods"), QStringLiteral("Exception: Failed to get payment methods")));
    partsSettle();
    // The leading "Exception: " is cut off before the text is shown.
    EXPECT_EQ(vm.errorMessageText(), QStringLiteral("Failed to get payment methods"));
    vm.retry();
    partsSettle();
    ASSERT_TRUE(fake.completeJsonText(QStringLiteral("fetchPaymentMethods"), QStringLiteral(R"([{"id": 5, "name": "Alipay", "payment": "alipay"}])")));
    partsSettle();
    EXPECT_TRUE(vm.errorMessageText().isEmpty());
    // The choice of method 5 made before the retries is gone, although the same method is in the
    // new list.
    EXPECT_FALSE(vm.selectedMethodId());
}

TEST_F(TopUp, AmountsAndTheSubmitBar)
{
    TopUpVM vm(&fake, nullptr, checkout());
    load(vm);
    // The third decimal is cut off, not rounded, so 12.345 becomes 12.34.
    vm.setAmountText(QStringLiteral("12.345"));
    EXPECT_EQ(vm.amountText(), QStringLiteral("12.34"));
    vm.setAmountText(QStringLiteral("0.99"));
    // 99 cents is a readable amount but lies below the minimum of 100, so there is no summary and
    // the button shows no sum.
    EXPECT_EQ(vm.amountCents(), 99);
    EXPECT_FALSE(vm.canSubmit());
    EXPECT_FALSE(vm.summaryShown());
    EXPECT_EQ(vm.buttonText(), appLocalizations().rechargeNow());
    vm.setAmountText(QStringLiteral("1."));
    // No method has been chosen at this point. The button depends on the amount alone, and a
    // missing method is reported only when submitting.
    EXPECT_TRUE(vm.canSubmit());
    EXPECT_EQ(vm.buttonText(), appLocalizations().rechargeNow() + QStringLiteral(" ¥1.00"));
    vm.setAmountText(QStringLiteral("."));
    // A lone point holds no digits, so there is no amount at all, which is different from an
    // amount of zero cents.
    EXPECT_FALSE(vm.amountCents());
    EXPECT_FALSE(vm.summaryShown());

    // A 10 % fee on 10.00.
    vm.setAmountText(QStringLiteral("10"));
    vm.selectMethod(4);
    EXPECT_TRUE(vm.feeShown());
    EXPECT_EQ(vm.amountValueText(), QStringLiteral("¥10.00"));
    // 10.00 is 1000 cents, 10 percent of that is 100, and so 1100 cents are to be paid. The button
    // shows this total including the fee.
    EXPECT_EQ(vm.feeText(), QStringLiteral("¥1.00"));
    EXPECT_EQ(vm.payText(), QStringLiteral("¥11.00"));
    EXPECT_EQ(vm.buttonText(), appLocalizations().rechargeNow() + QStringLiteral(" ¥11.00"));
    vm.submitFrom(nullptr);
    partsSettle();
    // The order is for the amount itself, without the fee.
    EXPECT_EQ(fake.args(QStringLiteral("createBalanceRechargeOrder")), (QVariantList{1000, 4}));
}

TEST_F(TopUp, InputChecksBeforeAnyOrder)
{
    TopUpVM vm(&fake, nullptr, checkout());
    load(vm);
    // 0.5 is 50 cents and no method is chosen either, yet the message is about the minimum: the
    // amount is checked before the method.
    vm.setAmountText(QStringLiteral("0.5"));
    vm.submitFrom(nullptr);
    partsSettle();
    EXPECT_EQ(lastSnack(seams), appLocalizations().rechargeMinAmount(QStringLiteral("¥1.00")));
    vm.setAmountText(QStringLiteral("5"));
    vm.submitFrom(nullptr);
    partsSettle();
    EXPECT_EQ(lastSnack(seams), appLocalizations().selectPaymentMethod());
    // Both attempts above ended at a check, so no order was created on the panel.
    EXPECT_EQ(fake.callCount(QStringLiteral("createBalanceRechargeOrder")), 0);
}

TEST_F(TopUp, NotPaidKeepsTheFormPaidNotifiesRefreshesAndCloses)
{
    TopUpVM vm(&fake, nullptr, checkout());
    QSignalSpy closed(&vm, &TopUpVM::closeWithResult);
    load(vm);
    vm.setAmountText(QStringLiteral("20"));
    vm.selectMethod(5);
    vm.submitFrom(nullptr);
    partsSettle();
    EXPECT_TRUE(vm.submitting());
    // While a submission runs the button is off, although amount and method are still valid.
    EXPECT_FALSE(vm.canSubmit());
    ASSERT_TRUE(fake.complete<QString>(QStringLiteral("createBalanceRechargeOrder"), QStringLiteral("T100")));
    partsSettle();
    EXPECT_EQ(runs, QStringList{QStringLiteral("T100/5")});
    // In this dialect the panel returns just an order number, so the payment step gets no
    // instructions along with it.
    EXPECT_FALSE(lastInstructions);
    // A payment that ends unpaid is not an error: the form becomes usable again with its amount
    // and method, and neither the application nor the page's opener is told anything.
    paid.complete(false);
    partsSettle();
    EXPECT_FALSE(vm.submitting());
    EXPECT_EQ(vm.amountText(), QStringLiteral("20"));
    EXPECT_EQ(vm.selectedMethodId(), 5);
    EXPECT_EQ(fake.callCount(QStringLiteral("notifyPaymentSuccess")), 0);
    EXPECT_EQ(closed.count(), 0);

    // The old promise already holds false and would end the second payment at once, so a new one
    // is put in before submitting.
    paid = Promise<bool>();
    vm.submitFrom(nullptr);
    partsSettle();
    ASSERT_TRUE(fake.complete<QString>(QStringLiteral("createBalanceRechargeOrder"), QStringLiteral("T101")));
    partsSettle();
    paid.complete(true);
    partsSettle();
    // The unpaid first attempt added nothing, so these counts come from the second payment alone.
    EXPECT_EQ(fake.callCount(QStringLiteral("notifyPaymentSuccess")), 1);
    EXPECT_EQ(fake.callCount(QStringLiteral("refreshUserInfo")), 1);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_TRUE(closed.at(0).at(0).toBool());
    EXPECT_EQ(lastSnack(seams), appLocalizations().paymentSuccess());
}

TEST_F(TopUp, PaidAfterThePageWentStillNotifiesAndRefreshes)
{
    // The ppanel type sends the order through createPpanelBalanceRechargeOrder, whose answer
    // carries checkout instructions next to the order number.
    fake.setRemoteConfigJsonText(QStringLiteral(R"({"type": "ppanel"})"));
    auto vm = std::make_unique<TopUpVM>(&fake, nullptr, checkout());
    QSignalSpy closed(vm.get(), &TopUpVM::closeWithResult);
    load(*vm);
    vm->setAmountText(QStringLiteral("3"));
    vm->selectMethod(5);
    vm->submitFrom(nullptr);
    partsSettle();
    PpanelOrderCreation created;
    created.checkout = Json{{"type", "url"}, {"data", "https://pay.example/9"}};
    created.orderNo = QStringLiteral("P9");
    ASSERT_TRUE(fake.complete<PpanelOrderCreation>(QStringLiteral("createPpanelBalanceRechargeOrder"), created));
    partsSettle();
    ASSERT_EQ(runs, QStringList{QStringLiteral("P9/5")});
    ASSERT_TRUE(lastInstructions);
    EXPECT_EQ((*lastInstructions)["type"], "url");
    // Messages may have been shown before this point, so the list is compared with its present
    // length rather than expected to be empty.
    const int shownBefore = int(seams.messenger.shown.size());
    // Stands for the page going away while the payment is still open. The object itself stays
    // alive, so the spy would still catch a close signal sent by mistake.
    vm->detach();
    paid.complete(true);
    partsSettle();
    // The money has been paid, so the application must hear of it and the user must be fetched
    // again even without a page. Only the close signal and the message are left out.
    EXPECT_EQ(fake.callCount(QStringLiteral("notifyPaymentSuccess")), 1);
    EXPECT_EQ(fake.callCount(QStringLiteral("refreshUserInfo")), 1);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(int(seams.messenger.shown.size()), shownBefore);
}

// The real checkout: PaymentCheckoutRunner over the fake panel and fake
// checkout surfaces, in both dialects.
TEST_F(TopUp, TheCheckoutRunnerPaysTheCreatedOrder)
{
    FakeClock clock;
    FakeCheckoutSurfaces surfaces;
    // No payment step is passed in, so the view model falls back to its built-in one.
    TopUpVM vm(&fake);
    QSignalSpy closed(&vm, &TopUpVM::closeWithResult);
    load(vm);
    vm.setAmountText(QStringLiteral("20"));
    vm.selectMethod(5);
    vm.submitFrom(&vm);
    partsSettle();
    ASSERT_TRUE(fake.complete<QString>(QStringLiteral("createBalanceRechargeOrder"), QStringLiteral("T100")));
    partsSettle();
    // The primary dialect has no instructions: the runner asks for them.
    EXPECT_EQ(fake.args(QStringLiteral("submitPayment")), (QVariantList{QStringLiteral("T100"), qint64(5)}));
    ASSERT_TRUE(fake.completeJson("submitPayment", Json{{"type", "qr"}, {"data", "qr://pay/T100"}}));
    partsSettle();
    ASSERT_TRUE(surfaces.lastDialogOpen());
    EXPECT_TRUE(surfaces.lastDialog()->qrMode());
    // The submission covers the whole time the payment dialog is open, not just the creation of
    // the order.
    EXPECT_TRUE(vm.submitting());
    EXPECT_EQ(fake.callCount(QStringLiteral("notifyPaymentSuccess")), 0);
    // Confirming in the dialog does not count as paid by itself. It makes the dialog ask the panel
    // for the order's status, and the answer given below decides.
    surfaces.lastDialog()->confirmPayment();
    partsSettle();
    ASSERT_TRUE(fake.complete(QStringLiteral("checkOrderStatus"), qint64(1)));
    partsSettle();
    EXPECT_FALSE(surfaces.lastDialogOpen());
    EXPECT_FALSE(vm.submitting());
    EXPECT_EQ(fake.callCount(QStringLiteral("notifyPaymentSuccess")), 1);
    EXPECT_EQ(fake.callCount(QStringLiteral("refreshUserInfo")), 1);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_TRUE(closed.at(0).at(0).toBool());
    EXPECT_EQ(lastSnack(seams), appLocalizations().paymentSuccess());
}

TEST_F(TopUp, SecondDialectInstructionsGoToTheRunnerAndAPaidTopUpOutlivesThePage)
{
    FakeClock clock;
    FakeCheckoutSurfaces surfaces;
    fake.setRemoteConfigJsonText(QStringLiteral(R"({"type": "ppanel"})"));
    TopUpVM vm(&fake);
    load(vm);
    vm.setAmountText(QStringLiteral("3"));
    vm.selectMethod(5);

    // Instructions saying "already paid": no submitPayment, no dialog.
    vm.submitFrom(&vm);
    partsSettle();
    PpanelOrderCreation direct;
    direct.orderNo = QStringLiteral("P1");
    // The second dialect delivers these with the order, so the runner can act on them without
    // asking the panel again.
    direct.checkout = Json{{"type", 1}, {"data", "true"}};
    ASSERT_TRUE(fake.complete<PpanelOrderCreation>(QStringLiteral("createPpanelBalanceRechargeOrder"), direct));
    partsSettle();
    EXPECT_EQ(fake.callCount(QStringLiteral("submitPayment")), 0);
    EXPECT_TRUE(surfaces.dialogs.empty());
    // One top-up is paid by now. The fake keeps counting across view models, so the second one
    // below brings the count to two.
    EXPECT_EQ(fake.callCount(QStringLiteral("notifyPaymentSuccess")), 1);

    // A QR code; the page goes while the dialog is open, the dialog then
    // sees the order paid: the application still hears of it.
    auto page = std::make_unique<TopUpVM>(&fake);
    QSignalSpy closed(page.get(), &TopUpVM::closeWithResult);
    // The user now comes from the cell: only the methods are asked for.
    page->start();
    partsSettle();
    ASSERT_TRUE(fake.completeJsonText(QStringLiteral("fetchPaymentMethods"), QStringLiteral(R"([{"id": 5, "name": "Alipay", "payment": "alipay"}])")));
    partsSettle();
    page->setAmountText(QStringLiteral("3"));
    page->selectMethod(5);
    page->submitFrom(page.get());
    partsSettle();
    PpanelOrderCreation qr;
    qr.orderNo = QStringLiteral("P2");
    qr.checkout = Json{{"type", "qr"}, {"data", "qr://pay/P2"}};
    ASSERT_TRUE(fake.complete<PpanelOrderCreation>(QStringLiteral("createPpanelBalanceRechargeOrder"), qr));
    partsSettle();
    EXPECT_EQ(fake.callCount(QStringLiteral("submitPayment")), 0);
    ASSERT_TRUE(surfaces.lastDialogOpen());
    EXPECT_EQ(surfaces.lastDialog()->qrContent(), QStringLiteral("qr://pay/P2"));
    const int shownBefore = int(seams.messenger.shown.size());
    // The page lets go while the dialog is open. The dialog and the running payment must carry on
    // without it.
    page->detach();
    surfaces.lastDialog()->confirmPayment();
    partsSettle();
    ASSERT_TRUE(fake.complete(QStringLiteral("checkOrderStatus"), qint64(3)));
    partsSettle();
    EXPECT_FALSE(surfaces.lastDialogOpen());
    // Two in total, one from the order that was already paid and one from the QR code order
    // finished after the page had gone.
    EXPECT_EQ(fake.callCount(QStringLiteral("notifyPaymentSuccess")), 2);
    EXPECT_EQ(fake.callCount(QStringLiteral("refreshUserInfo")), 2);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(int(seams.messenger.shown.size()), shownBefore);
}

// ---- more links ----

namespace {

// One group with a single link whose shown flag the caller picks. With false the group exists but
// has nothing to display, which is not the same as having no configuration.
MoreLinkConfig moreGroups(bool shown)
{
    MoreLinkConfig config;
    MoreLinkGroup group;
    group.name = QStringLiteral("Apps");
    group.list = {MoreLink{QStringLiteral("Site"), QString(), QStringLiteral("https://example.com"), shown}};
    config.groups = {group};
    return config;
}

} // namespace

TEST(MorePageState, ViewsFollowTheSourceAndTheBanners)
{
    FakePanelApi fake;
    RecordingSeams seams;
    // A fragment to be placed inside a JSON object. The second entry has no image and must be
    // dropped, so one banner row is left from two.
    const char *banner = R"("Carousel": [{"Carouselimages": "https://img.example/1.png", "Carouseladdress": "https://example.com"}, {"Carouselimages": "", "Carouseladdress": "x"}])";

    fake.setRemoteConfigJsonText(QStringLiteral(R"({"More": ""})"));
    {
        MoreVM vm(&fake);
        vm.start();
        partsSettle();
        EXPECT_EQ(vm.view(), MoreVM::Empty);
        EXPECT_EQ(fake.callCount(QStringLiteral("fetchMoreLinkConfig")), 0);
    }
    fake.setRemoteConfigJsonText(QStringLiteral("{\"More\": \"\", %1}").arg(QString::fromUtf8(banner)));
    {
        MoreVM vm(&fake);
        vm.start();
        partsSettle();
        // A usable banner is enough for the content view, even though no links were loaded.
        EXPECT_EQ(vm.view(), MoreVM::Content);
        EXPECT_EQ(vm.bannerRows().size(), 1);
        EXPECT_TRUE(vm.showHint());
    }
    fake.setRemoteConfigJsonText(QStringLiteral(R"({"More": "https://links.example/more.json"})"));
    {
        MoreVM vm(&fake);
        vm.start();
        // Checked before settling: start() must show the loading state at once, not only when the
        // request goes out.
        EXPECT_EQ(vm.view(), MoreVM::Loading);
        partsSettle();
        ASSERT_TRUE(fake.complete<std::optional<MoreLinkConfig>>(QStringLiteral("fetchMoreLinkConfig"), moreGroups(false)));
        partsSettle();
        // Groups without shown links: content, no group, no hint.
        EXPECT_EQ(vm.view(), MoreVM::Content);
        EXPECT_TRUE(vm.groupRows().isEmpty());
        EXPECT_FALSE(vm.showHint());
    }
    {
        MoreVM vm(&fake);
        vm.start();
        partsSettle();
        // The request itself succeeds but yields no configuration. This counts as a failed load,
        // with its own message and a line in the application log.
        ASSERT_TRUE(fake.complete<std::optional<MoreLinkConfig>>(QStringLiteral("fetchMoreLinkConfig"), std::nullopt));
        partsSettle();
        EXPECT_EQ(vm.view(), MoreVM::Error);
        EXPECT_EQ(vm.errorText(), appLocalizations().cannotGetConfigError());
        EXPECT_TRUE(seams.appCore.lines.last().startsWith(QStringLiteral("加载更多链接配置异常: ")));
    }
}

// The error view's text is read in the language of the moment, for each
// kind of failed load: after a language change it is the new language's.
TEST(MorePageState, TheFailureFollowsALanguageChange)
{
    using Text = QString (*)(const AppLocalizations &);
    // One way a load can fail and the text it should show. The text is given as a function, so it
    // can be looked up once in each language instead of being fixed when the table is built.
    struct Case {
        const char *name;
        std::exception_ptr failure; // none: the source gives no config
        Text expected;
    };
    const Case cases[] = {
        {"connection timeout", std::make_exception_ptr(HttpError(HttpError::Kind::connectionTimeout)),
         [](const AppLocalizations &t) { return t.networkConnectionTimeout(); }},
        {"receive timeout", std::make_exception_ptr(HttpError(HttpError::Kind::receiveTimeout)),
         [](const AppLocalizations &t) { return t.serverResponseTimeout(); }},
        {"connection error", std::make_exception_ptr(HttpError(HttpError::Kind::connectionError)),
         [](const AppLocalizations &t) { return t.networkConnectionFailed(); }},
        {"bad response", std::make_exception_ptr(HttpError(HttpError::Kind::badResponse, QStringLiteral("502"), 502)),
         [](const AppLocalizations &t) { return t.networkRequestFailed(); }},
        {"other failure", std::make_exception_ptr(MessageException(QStringLiteral("broken"))),
         [](const AppLocalizations &t) { return t.cannotGetConfigError(); }},
        {"no config", nullptr, [](const AppLocalizations &t) { return t.cannotGetConfigError(); }},
    };
    FakePanelApi fake;
    RecordingSeams seams;
    fake.setRemoteConfigJsonText(QStringLiteral(R"({"More": "https://links.example/more.json"})"));
    for (const Case &c : cases) {
        // Each case ends in Japanese, so English is loaded again before the next view model
        // starts.
        AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
        MoreVM vm(&fake);
        vm.start();
        partsSettle();
        const QString op = QStringLiteral("fetchMoreLinkConfig");
        ASSERT_TRUE(c.failure ? fake.failWith(op, c.failure) : fake.complete<std::optional<MoreLinkConfig>>(op, std::nullopt)) << c.name;
        partsSettle();
        EXPECT_EQ(vm.view(), MoreVM::Error) << c.name;
        const QString english = vm.errorText();
        EXPECT_EQ(english, c.expected(appLocalizations())) << c.name;

        // Created only after the error is showing, so it counts just the announcements caused by
        // the language change.
        QSignalSpy announced(&vm, &MoreVM::stateChanged);
        AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
        // Gives the view model a chance to receive a language change that is delivered through the
        // event loop.
        QCoreApplication::processEvents();
        EXPECT_GE(announced.count(), 1) << c.name;
        // Makes sure the two languages really differ for this message. If they were equal, the
        // check after it would pass even with a text kept from the first language.
        EXPECT_NE(c.expected(appLocalizations()), english) << c.name;
        EXPECT_EQ(vm.errorText(), c.expected(appLocalizations())) << c.name;
    }
    // The language is process-wide, so later cases get English back.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
}

TEST(MorePageState, RefreshGuardAndPull)
{
    FakeClock clock;
    FakePanelApi fake;
    RecordingSeams seams;
    fake.setRemoteConfigJsonText(QStringLiteral(R"({"More": "links.example"})"));
    MoreVM vm(&fake);
    vm.start();
    partsSettle();
    ASSERT_TRUE(fake.complete<std::optional<MoreLinkConfig>>(QStringLiteral("fetchMoreLinkConfig"), moreGroups(true)));
    partsSettle();
    ASSERT_EQ(vm.groupRows().size(), 1);

    // A refresh right after the first load is let through: the load by start() does not count as
    // an earlier refresh.
    vm.refresh();
    partsSettle();
    EXPECT_EQ(fake.callCount(QStringLiteral("fetchMoreLinkConfig")), 2);
    ASSERT_TRUE(fake.complete<std::optional<MoreLinkConfig>>(QStringLiteral("fetchMoreLinkConfig"), moreGroups(true)));
    // Only 400 ms have passed since the refresh, so the next one is turned away with a message and
    // a log line, and the number of requests stays at two.
    clock.advance(400);
    vm.refresh();
    partsSettle();
    EXPECT_EQ(fake.callCount(QStringLiteral("fetchMoreLinkConfig")), 2);
    ASSERT_FALSE(seams.messenger.shown.isEmpty());
    EXPECT_EQ(seams.messenger.shown.last().text, appLocalizations().refreshTooFrequent());
    EXPECT_EQ(seams.messenger.shown.last().durationMs, MoreVM::kRefreshMessageMs);
    EXPECT_EQ(seams.appCore.lines.last(), QStringLiteral("刷新操作被防抖限制，距离上次刷新仅 400ms"));

    // Pulling is not guarded and does not move the last refresh.
    vm.pull();
    partsSettle();
    EXPECT_EQ(fake.callCount(QStringLiteral("fetchMoreLinkConfig")), 3);
    ASSERT_TRUE(fake.complete<std::optional<MoreLinkConfig>>(QStringLiteral("fetchMoreLinkConfig"), moreGroups(true)));
    // This makes 1000 ms since the accepted refresh, but only 600 since the rejected one and the
    // pull. That the refresh now goes through shows that neither of those restarted the waiting
    // time.
    clock.advance(600);
    vm.refresh();
    partsSettle();
    EXPECT_EQ(fake.callCount(QStringLiteral("fetchMoreLinkConfig")), 4);
}

TEST(MorePageState, LinksOpenOnlyAsWebAddresses)
{
    FakePanelApi fake;
    RecordingSeams seams;
    MoreVM vm(&fake);
    for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "myapp://run"}) {
        vm.openLink(QString::fromUtf8(bad));
        EXPECT_EQ(lastSnack(seams), appLocalizations().unableToOpenLink()) << bad;
    }
    EXPECT_TRUE(seams.urlOpener.opened.isEmpty());
    // Drops the refusals so far, so the empty list checked below speaks for the accepted link
    // alone.
    seams.messenger.shown.clear();
    vm.openLink(QStringLiteral("https://example.com/a"));
    EXPECT_EQ(seams.urlOpener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/a"))});
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
    // The platform refusing an address shows the same message.
    seams.urlOpener.accept = false;
    vm.openLink(QStringLiteral("https://example.com/b"));
    EXPECT_EQ(lastSnack(seams), appLocalizations().unableToOpenLink());
}

// ---- refreshable sheet ----

TEST(RefreshableSheet, OneRefreshAtATimeAndBusyClearsAfterAFailure)
{
    // The refresh action counts its runs and then waits at the gate, which lets the test look at
    // the busy state in the middle of a run.
    RefreshableSheetState state;
    int runs = 0;
    Promise<bool> gate;
    state.setRefresh([&]() -> QCoro::Task<> {
        ++runs;
        const bool ok = co_await gate;
        if (!ok)
            throwError(MessageException(QStringLiteral("refresh failed")));
    });
    state.refresh();
    // Called while the first run is still busy, so it is ignored rather than queued: the count
    // stays at one, and no second run follows later.
    state.refresh();
    partsSettle();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(state.refreshing());
    // A false answer makes the action throw. The busy state has to end all the same, otherwise no
    // further refresh could ever start.
    gate.complete(false);
    partsSettle();
    EXPECT_FALSE(state.refreshing());
    // The used gate would let the next run fail immediately, so a new one is set to hold it open.
    gate = Promise<bool>();
    state.refresh();
    partsSettle();
    EXPECT_EQ(runs, 2);
}
