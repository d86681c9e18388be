// The checkout shared by the payment page and the runner: the answer's rules
// as tables, the checkout dialog's status table on a fake clock, and
// PaymentCheckoutRunner's roads over the fake panel and fake surfaces.
#include "checkout_fakes.h"
#include "l10n/l10n.h"
#include "pages/store/payment_checkout_runner.h"
#include "pages/store/payment_web_view_model.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/task_result.h"
#include "support/test_util.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The condition never holds, so this runs the event loop for the full 10 ms and lets resumed
// coroutines and queued calls finish.
void settleCheckout()
{
    testutil::waitUntil([] { return false; }, 10);
}

// Null when nothing was shown, so a comparison with an empty text means silence.
QString lastText(const RecordingSeams &seams)
{
    return seams.messenger.shown.isEmpty() ? QString() : seams.messenger.shown.last().text;
}

} // namespace

TEST(CheckoutRules, PaymentTypeTable)
{
    struct Case {
        Json type;
        qint64 expected;
    };
    // Words are matched in exact case: "qr" gives 0, but "QR" is unknown and falls to 1, as do
    // "alipay", a missing type and true. Numbers in text are read, so "2" gives 2, and 1.5 is cut
    // to 1.
    const Case cases[] = {
        {Json(1), 1},         {Json(0), 0},           {Json("link"), 1}, {Json("url"), 1},
        {Json("qr"), 0},      {Json("qrcode"), 0},    {Json("QR"), 1},   {Json("2"), 2},
        {Json(), 1},          {Json("0"), 0},         {Json("alipay"), 1}, {Json(-1), -1},
        {Json(1.5), 1},       {Json(true), 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkout::parsePaymentType(c.type), c.expected) << c.type.dump();
}

TEST(CheckoutRules, DirectSuccessIgnoresCaseAndBlanks)
{
    // Blanks at the ends and letter case do not count, the rest must match whole: " 1\n" is paid,
    // "10" and "successful" are not.
    for (const char *paid : {"true", "True", "TRUE", " success ", "SUCCESS", "1", " 1\n"})
        EXPECT_TRUE(checkout::isDirectSuccess(QString::fromUtf8(paid))) << paid;
    for (const char *notPaid : {"", "paid", "false", "0", "10", "successful", "https://pay/success"})
        EXPECT_FALSE(checkout::isDirectSuccess(QString::fromUtf8(notPaid))) << notPaid;
}

TEST(CheckoutRules, AnswerRoads)
{
    using checkout::Road;
    struct Case {
        const char *json;
        Road road;
        const char *data;
    };
    // The paid test comes before the type, so "success" wins over the QR type 0 and " True " over
    // type 1. Data is compared trimmed but returned as sent, a JSON true becomes the text "true",
    // and missing data becomes an empty text on the road its type names.
    const Case cases[] = {
        {R"({"type": 0, "data": "success"})", Road::paid, "success"},
        {R"({"type": -1, "data": true})", Road::paid, "true"},
        {R"({"type": 1, "data": " True "})", Road::paid, " True "},
        {R"({"type": "qr", "data": "qr://x"})", Road::qrCode, "qr://x"},
        {R"({"type": "QR", "data": "https://p/x"})", Road::link, "https://p/x"},
        {R"({"data": "https://p/x"})", Road::link, "https://p/x"},
        {R"({"type": "0"})", Road::qrCode, ""},
        {R"({"type": 1})", Road::link, ""},
    };
    for (const auto &c : cases) {
        const auto answer = checkout::readAnswer(Json::parse(c.json));
        EXPECT_EQ(answer.road, c.road) << c.json;
        EXPECT_EQ(answer.data, QString::fromUtf8(c.data)) << c.json;
    }
}

TEST(CheckoutRules, OnlyAbsoluteWebAddressesWithAHostAreOpened)
{
    // Blanks around the address and capitals in the scheme are accepted.
    for (const char *ok : {"https://pay.example.com/x?a=1", "http://127.0.0.1:8080/pay/1", " HTTPS://Pay.Example.com/ "})
        EXPECT_TRUE(checkout::paymentLinkUrl(QString::fromUtf8(ok))) << ok;
    for (const char *bad : {"", "file:///etc/passwd", "javascript:alert(1)", "/pay/1", "pay.example.com/x", "https://",
                            "alipays://platformapi/startapp", "qr://pay/1", "mailto:a@b.c"})
        EXPECT_FALSE(checkout::paymentLinkUrl(QString::fromUtf8(bad))) << bad;
}

TEST(CheckoutRules, SuccessAddresses)
{
    struct Case {
        const char *url;
        bool success;
    };
    // The address is searched without regard to case, in its path as well as its query.
    // "success=10" matches because it contains "success=1"; "success=0" does not.
    const Case cases[] = {
        {"https://gw.example/return?out_trade_no=1&trade_status=TRADE_SUCCESS", true},
        {"https://shop.example/pay/success", true},
        {"https://shop.example/PAYMENT/Success?id=1", true},
        {"https://shop.example/order/success", true},
        {"https://shop.example/r?success=1", true},
        // Plain substrings: a longer value or key matches too.
        {"https://shop.example/r?success=10", true},
        {"https://shop.example/r?paystatus=success", true},
        {"https://shop.example/r?resultCode=SUCCESS", true},
        {"https://shop.example/pay/1", false},
        {"https://shop.example/r?success=0", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PaymentWebViewModel::isPaymentSuccessUrl(QString::fromUtf8(c.url)), c.success) << c.url;
    EXPECT_FALSE(PaymentWebViewModel::isPaymentSuccessUrl(std::nullopt));
}

// The payment page follows web pages only: a mail address goes to the
// system's opener, another program's link (a wallet's own scheme, a file, a
// share) is neither followed nor handed to the system.
TEST(PaymentWebView, FollowsWebPagesOnlyAndHandsOnMailAddresses)
{
    // Takes the place of the system's opener, so the mail address is recorded instead of opened.
    RecordingSeams seams;
    PaymentWebViewModel model(QUrl(QStringLiteral("https://pay.example/T9")));
    EXPECT_TRUE(model.allowNavigation(QStringLiteral("https://pay.example/T9"), true));
    EXPECT_TRUE(model.allowNavigation(QStringLiteral("https://gateway.example/cashier"), true));
    EXPECT_TRUE(model.allowNavigation(QStringLiteral("http://gateway.example/frame"), false));
    EXPECT_FALSE(model.allowNavigation(QStringLiteral("mailto:billing@pay.example"), true));
    for (const char *other : {"alipays://platformapi/startapp?appId=1", "weixin://wap/pay?x", "file:///etc/passwd",
                              "smb://share.example/pub", "javascript:alert(1)", "ftp://files.example/a"}) {
        // The answer must be the same for both values of the flag.
        EXPECT_FALSE(model.allowNavigation(QString::fromLatin1(other), true)) << other;
        EXPECT_FALSE(model.allowNavigation(QString::fromLatin1(other), false)) << other;
    }
    // Exactly one entry: none of the refused links reached the opener.
    EXPECT_EQ(seams.urlOpener.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:billing@pay.example"))});
    model.teardown();
    EXPECT_FALSE(model.allowNavigation(QStringLiteral("https://pay.example/T9"), true));
}

// ---- the checkout dialog ----

namespace {

// Drives one CheckoutDialogModel with callbacks that count or wait. A status check stays open
// until answer() or refuse() completes it, so a test can look at the dialog in between.
class CheckoutDialog : public ::testing::Test {
protected:
    FakeClock clock;
    RecordingSeams seams;
    // Open checks, oldest first.
    QList<Promise<qint64>> checks;
    QStringList checkedNumbers;
    int paid = 0;
    int cancels = 0;

    // Content that is absent and content that is empty are different cases for the model, hence
    // the optional.
    std::unique_ptr<CheckoutDialogModel> make(bool qr, std::optional<QString> content = std::nullopt)
    {
        CheckoutDialogSetup setup;
        setup.orderNo = QStringLiteral("T1");
        setup.isQrCode = qr;
        setup.qrCodeUrl = std::move(content);
        setup.onPaid = [this]() { ++paid; };
        setup.onCancel = [this]() -> QCoro::Task<bool> {
            ++cancels;
            co_return true;
        };
        setup.checkOrderStatus = [this](QString orderNo, bool fromDialog) -> QCoro::Task<qint64> {
            EXPECT_TRUE(fromDialog);
            checkedNumbers.append(orderNo);
            // The list keeps a copy that shares its state with the awaited promise, so completing
            // the copy resumes this coroutine.
            Promise<qint64> p;
            checks.append(p);
            co_return co_await p;
        };
        return std::make_unique<CheckoutDialogModel>(std::move(setup));
    }
    void answer(qint64 status)
    {
        // takeFirst() must not run on an empty list; this also fails a test in which no check was
        // started.
        ASSERT_FALSE(checks.isEmpty());
        checks.takeFirst().complete(status);
        settleCheckout();
    }
    void refuse(const char *text)
    {
        ASSERT_FALSE(checks.isEmpty());
        checks.takeFirst().fail(std::make_exception_ptr(MessageException(QString::fromUtf8(text))));
        settleCheckout();
    }
};

} // namespace

TEST_F(CheckoutDialog, IHavePaidFollowsTheStatusTable)
{
    const auto &t = appLocalizations();
    struct Case {
        qint64 status; // -2: the check fails
        bool closes;
        int paidCalls;
        QString message;   // the snack bar, empty for none
        QString statusBox; // the note under the body
    };
    // Statuses 1 and 3 close the dialog and count as paid; 2 closes it unpaid with a message. The
    // others keep it open, and only 0 uses the note inside the dialog instead of a snack bar.
    const QList<Case> cases = {
        {0, false, 0, {}, t.orderPaidWaiting()},
        {1, true, 1, {}, {}},
        {2, true, 0, t.orderCanceled(), {}},
        {3, true, 1, {}, {}},
        {4, false, 0, t.orderDeduction(), {}},
        // No status read (-1) is a failure, never "Order status updated".
        {-1, false, 0, t.checkOrderStatusFailed(), {}},
        {7, false, 0, t.orderStatusUpdated(), {}},
        {-2, false, 0, t.checkOrderStatusFailed() + QStringLiteral(": Exception: boom"), {}},
    };
    // A new dialog for each row, because the countdown a press starts would disable the next
    // press.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        paid = 0;
        seams.messenger.shown.clear();
        auto dialog = make(true, QStringLiteral("qr://1"));
        QSignalSpy closed(dialog.get(), &CheckoutDialogModel::closeRequested);
        dialog->confirmPayment();
        settleCheckout();
        EXPECT_TRUE(dialog->checking());
        EXPECT_FALSE(dialog->paidEnabled());
        EXPECT_FALSE(dialog->cancelEnabled());
        EXPECT_EQ(dialog->statusArea(), CheckoutDialogModel::Checking);
        if (c.status == -2)
            refuse("Exception: boom");
        else
            answer(c.status);
        EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
        EXPECT_EQ(paid, c.paidCalls);
        // Status 2 closes the dialog but must not run the owner's cancel, since the order is
        // cancelled already.
        EXPECT_EQ(cancels, 0);
        EXPECT_EQ(lastText(seams), c.message);
        EXPECT_EQ(dialog->statusMessage(), c.statusBox);
        EXPECT_FALSE(dialog->checking());
        // An open dialog in QR mode shows the scan hint again unless a note took its place.
        if (!c.closes)
            EXPECT_EQ(dialog->statusArea(), c.statusBox.isEmpty() ? CheckoutDialogModel::ScanHint : CheckoutDialogModel::Message);
    }
}

TEST_F(CheckoutDialog, ThinkAgainChecksFirstThenAsks)
{
    struct Case {
        qint64 status; // -2: the check fails (silently)
        bool paidAtOnce;
    };
    // Only 1 and 3 end the dialog before the question. Everything else, 2 and a failed check
    // included, leads to it.
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}, {-1, false}, {-2, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        paid = 0;
        cancels = 0;
        seams.messenger.shown.clear();
        auto dialog = make(false);
        QSignalSpy closed(dialog.get(), &CheckoutDialogModel::closeRequested);
        dialog->cancelPressed();
        settleCheckout();
        EXPECT_FALSE(dialog->cancelEnabled());
        if (c.status == -2)
            refuse("down");
        else
            answer(c.status);
        // A check made before the question never shows its result.
        EXPECT_TRUE(seams.messenger.shown.isEmpty());
        if (c.paidAtOnce) {
            EXPECT_EQ(closed.count(), 1);
            EXPECT_EQ(paid, 1);
            EXPECT_FALSE(dialog->confirmingCancel());
            // The dialog has closed, so there is no question to answer.
            continue;
        }
        EXPECT_EQ(closed.count(), 0);
        ASSERT_TRUE(dialog->confirmingCancel());
        // Dismissed, then "Return": the dialog stays.
        dialog->answerCancelConfirm(-1);
        EXPECT_FALSE(dialog->confirmingCancel());
        // Each press makes a new check that needs its own answer before the question can be
        // settled.
        dialog->cancelPressed();
        settleCheckout();
        answer(0);
        dialog->answerCancelConfirm(0);
        EXPECT_EQ(closed.count(), 0);
        // "Continue cancel": closes first, then the owner's cancel.
        dialog->cancelPressed();
        settleCheckout();
        answer(0);
        dialog->answerCancelConfirm(1);
        // The cancel callback is a coroutine, so it gets a turn of the event loop.
        settleCheckout();
        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ(cancels, 1);
        EXPECT_EQ(paid, 0);
    }
}

TEST_F(CheckoutDialog, CountdownStartsOnceAndCountsDownFromTen)
{
    auto dialog = make(false);
    EXPECT_EQ(dialog->paidLabel(), QStringLiteral("I have paid"));
    EXPECT_TRUE(dialog->paidEnabled());
    // The button comes back only when both the check and the countdown this press starts are over.
    dialog->confirmPayment();
    settleCheckout();
    // The check answers at once; the countdown holds the button.
    answer(0);
    // Entry 0 is taken before the clock moves and reads 10 s. Each second adds one, so entry 9
    // reads 1 s and entry 10, the last, has no number.
    QStringList labels{dialog->paidLabel()};
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(dialog->paidEnabled());
        dialog->confirmPayment(); // ignored while counting
        clock.advance(1000);
        labels.append(dialog->paidLabel());
    }
    EXPECT_EQ(labels.first(), QStringLiteral("I have paid (10s)"));
    EXPECT_EQ(labels.at(9), QStringLiteral("I have paid (1s)"));
    EXPECT_EQ(labels.last(), QStringLiteral("I have paid"));
    EXPECT_TRUE(dialog->paidEnabled());
    // Ten presses during the countdown and no check opened.
    EXPECT_EQ(checks.size(), 0);
    // The timer stops at zero instead of running on with the dialog.
    EXPECT_EQ(clock.activeTimerCount(), 0);
    // A second press checks again without a new countdown.
    dialog->confirmPayment();
    settleCheckout();
    answer(0);
    // The countdown belongs to the first press of a dialog; later only the check holds the button.
    EXPECT_EQ(dialog->countdown(), 0);
    EXPECT_TRUE(dialog->paidEnabled());
    EXPECT_EQ(checkedNumbers, (QStringList{QStringLiteral("T1"), QStringLiteral("T1")}));
}

TEST_F(CheckoutDialog, QrModeWithoutContentShowsTheHintAndTheScanHint)
{
    // A null string inside the optional still counts as content, so the code area is shown; only
    // an absent value switches to the hint.
    auto withContent = make(true, QString());
    EXPECT_TRUE(withContent->showsQrCode());
    EXPECT_EQ(withContent->title(), QStringLiteral("Scan code to pay"));
    auto without = make(true);
    EXPECT_FALSE(without->showsQrCode());
    EXPECT_EQ(without->statusArea(), CheckoutDialogModel::ScanHint);
    auto confirmation = make(false);
    EXPECT_FALSE(confirmation->showsQrCode());
    EXPECT_EQ(confirmation->statusArea(), CheckoutDialogModel::None);
    EXPECT_EQ(confirmation->title(), QStringLiteral("Payment confirmation"));
}

TEST_F(CheckoutDialog, NothingIsAppliedAfterTeardown)
{
    auto dialog = make(true, QStringLiteral("x"));
    QSignalSpy closed(dialog.get(), &CheckoutDialogModel::closeRequested);
    QSignalSpy changed(dialog.get(), &CheckoutDialogModel::changed);
    dialog->confirmPayment();
    settleCheckout();
    dialog->teardown();
    // Counted after teardown, since teardown itself may signal a change.
    const int changes = changed.count();
    // Status 1 would close the dialog and report the payment if it were still live.
    answer(1);
    clock.advance(3000);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(changed.count(), changes);
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
    // Destroyed while a check runs: the late answer is dropped.
    auto gone = make(false);
    gone->confirmPayment();
    settleCheckout();
    // Destroyed without a teardown() call while the check is suspended; status 3 would otherwise
    // count as paid.
    gone.reset();
    answer(3);
    EXPECT_EQ(paid, 0);
}

// ---- the runner ----

namespace {

// Runs PaymentCheckoutRunner for order T9 and method 4 over the fake panel. start() leaves the run
// suspended at its first wait, and each answer helper completes one panel call and lets the run go
// on to the next.
class CheckoutRunner : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;
    FakeCheckoutSurfaces surfaces;
    // Built on api, so it is declared after it. A test calls detach() to act as a closed screen.
    PanelViewModel screen{&api};

    // Without instructions the runner asks the panel through submitPayment; with them it uses the
    // given answer and makes no such call.
    std::shared_ptr<testutil::Result<bool>> start(std::optional<Json> instructions = std::nullopt)
    {
        auto r = testutil::run(PaymentCheckoutRunner::run(&screen, QStringLiteral("T9"), 4, std::move(instructions), &api));
        settleCheckout();
        return r;
    }
    void answerCheckout(const char *json)
    {
        ASSERT_TRUE(api.completeJson("submitPayment", Json::parse(json)));
        settleCheckout();
    }
    void answerStatus(qint64 status)
    {
        ASSERT_TRUE(api.complete("checkOrderStatus", status));
        settleCheckout();
    }
};

} // namespace

TEST_F(CheckoutRunner, AlreadyPaidEndsAtOnceWithoutADialog)
{
    for (const char *data : {"success", "true", "1", " TRUE "}) {
        // Type 1 would be a link, but the paid data is looked at first.
        auto r = start(Json{{"type", 1}, {"data", data}});
        ASSERT_TRUE(testutil::finish(r));
        EXPECT_TRUE(r->value.value_or(false)) << data;
    }
    EXPECT_EQ(api.callCount(QStringLiteral("submitPayment")), 0);
    EXPECT_TRUE(surfaces.dialogs.empty());
    EXPECT_TRUE(surfaces.webViews.empty());
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
}

TEST_F(CheckoutRunner, QrCodeIsPaidOnlyWhenTheDialogSaysSo)
{
    auto r = start();
    EXPECT_EQ(api.args(QStringLiteral("submitPayment")), (QVariantList{QStringLiteral("T9"), qint64(4)}));
    answerCheckout(R"({"type": "qr", "data": "qr://pay/T9"})");
    auto *dialog = surfaces.lastDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->qrMode());
    EXPECT_EQ(dialog->qrContent(), QStringLiteral("qr://pay/T9"));
    EXPECT_FALSE(r->done);
    dialog->confirmPayment();
    settleCheckout();
    EXPECT_EQ(api.args(QStringLiteral("checkOrderStatus")), (QVariantList{QStringLiteral("T9")}));
    answerStatus(3);
    ASSERT_TRUE(testutil::finish(r));
    EXPECT_TRUE(*r->value);

    // A cancelled status closes the dialog: not paid.
    auto second = start();
    answerCheckout(R"({"type": 0, "data": "qr://pay/T9"})");
    surfaces.lastDialog()->confirmPayment();
    settleCheckout();
    // Status 2 closes the dialog without calling the paid callback, so the run ends false.
    answerStatus(2);
    ASSERT_TRUE(testutil::finish(second));
    EXPECT_FALSE(*second->value);
    EXPECT_EQ(lastText(seams), QStringLiteral("Order canceled"));
}

TEST_F(CheckoutRunner, TheBrowserRoadEndsInTheConfirmationDialog)
{
    auto r = start();
    answerCheckout(R"({"type": 1, "data": "https://pay.example/T9"})");
    // The opener accepts the link, so no web view follows. The browser cannot report back, which
    // is why the run ends in a dialog that asks the user.
    EXPECT_EQ(seams.urlOpener.opened, QList<QUrl>{QUrl(QStringLiteral("https://pay.example/T9"))});
    EXPECT_EQ(lastText(seams), appLocalizations().redirectingToPayment());
    ASSERT_TRUE(surfaces.lastDialogOpen());
    EXPECT_FALSE(surfaces.lastDialog()->qrMode());
    EXPECT_TRUE(surfaces.webViews.empty());
    surfaces.lastDialog()->confirmPayment();
    settleCheckout();
    answerStatus(1);
    ASSERT_TRUE(testutil::finish(r));
    EXPECT_TRUE(*r->value);
}

TEST_F(CheckoutRunner, RefusedOpenerLeadsToTheWebViewWhoseWordIsChecked)
{
    seams.urlOpener.accept = false;
    struct Case {
        std::optional<bool> pageResult;
        qint64 status; // the panel's answer to the check after "true"
        bool paid;
        bool dialog;
    };
    // A page result of true is not believed until the panel confirms it: with status 1 or 3 the
    // run is paid without a dialog, with 0 the dialog opens. False and no result go to the dialog
    // directly.
    const Case cases[] = {
        {true, 1, true, false}, {true, 3, true, false}, {true, 0, false, true}, {false, 0, false, true}, {std::nullopt, 0, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pageResult ? int(*c.pageResult) : -1);
        // lastDialogOpen() must speak of this row only. Clearing is possible because the previous
        // run has ended and no longer uses its entry.
        surfaces.dialogs.clear();
        auto r = start();
        answerCheckout(R"({"type": "url", "data": "https://pay.example/T9"})");
        EXPECT_EQ(lastText(seams), appLocalizations().openInAppBrowser());
        EXPECT_EQ(seams.messenger.shown.last().durationMs, 2000);
        ASSERT_FALSE(surfaces.webViews.empty());
        EXPECT_EQ(surfaces.webViews.back()->url, QUrl(QStringLiteral("https://pay.example/T9")));
        // The call count grows over the rows, so each row compares with its own start.
        const int checksBefore = api.callCount(QStringLiteral("checkOrderStatus"));
        surfaces.webViews.back()->result.complete(c.pageResult);
        settleCheckout();
        if (c.pageResult.value_or(false))
            answerStatus(c.status);
        else
            EXPECT_EQ(api.callCount(QStringLiteral("checkOrderStatus")), checksBefore);
        EXPECT_EQ(surfaces.lastDialogOpen(), c.dialog);
        if (c.dialog) {
            EXPECT_FALSE(surfaces.lastDialog()->qrMode());
            surfaces.lastDialog()->confirmPayment();
            settleCheckout();
            // Ends the open dialog as unpaid, which is what the row expects of the run.
            answerStatus(2);
        }
        ASSERT_TRUE(testutil::finish(r));
        EXPECT_EQ(*r->value, c.paid);
    }
}

TEST_F(CheckoutRunner, FailuresAreShownOnTheCallingScreen)
{
    const auto &t = appLocalizations();
    // The panel refuses the checkout.
    auto refused = start();
    ASSERT_TRUE(api.fail(QStringLiteral("submitPayment"), QStringLiteral("Exception: Order status error")));
    ASSERT_TRUE(testutil::finish(refused));
    EXPECT_FALSE(*refused->value);
    // The "Exception: " prefix of the panel's error is cut before it is shown.
    EXPECT_EQ(lastText(seams), QStringLiteral("Payment failed: Order status error"));
    // A link without an address.
    auto empty = start(Json{{"type", 1}, {"data", ""}});
    ASSERT_TRUE(testutil::finish(empty));
    EXPECT_FALSE(*empty->value);
    EXPECT_EQ(lastText(seams), t.paymentFailed() + QStringLiteral(": ") + t.submitPaymentFailedServerError());
    // An address the app does not hand on.
    auto file = start(Json{{"type", 1}, {"data", "file:///etc/passwd"}});
    ASSERT_TRUE(testutil::finish(file));
    EXPECT_FALSE(*file->value);
    EXPECT_EQ(lastText(seams), t.openPaymentPageFailed() + QStringLiteral(" file:///etc/passwd"));
    // None of the three failures got as far as the opener or a dialog.
    EXPECT_TRUE(seams.urlOpener.opened.isEmpty());
    EXPECT_TRUE(surfaces.dialogs.empty());
}

TEST_F(CheckoutRunner, AConfirmedCancelReportsOnTheCallingScreen)
{
    auto r = start(Json{{"type", 0}, {"data", "qr://1"}});
    auto *dialog = surfaces.lastDialog();
    dialog->cancelPressed();
    settleCheckout();
    answerStatus(0);
    dialog->answerCancelConfirm(1);
    settleCheckout();
    // The run ends although cancelOrder is still unanswered; the cancel reports on its own when
    // the answer comes.
    ASSERT_TRUE(testutil::finish(r));
    EXPECT_FALSE(*r->value);
    EXPECT_EQ(api.args(QStringLiteral("cancelOrder")), (QVariantList{QStringLiteral("T9")}));
    ASSERT_TRUE(api.complete("cancelOrder", true));
    settleCheckout();
    EXPECT_EQ(lastText(seams), QStringLiteral("Order canceled"));
    // The screen gone before the answer: nothing is shown.
    auto again = start(Json{{"type", 0}, {"data", "qr://1"}});
    surfaces.lastDialog()->cancelPressed();
    settleCheckout();
    answerStatus(0);
    surfaces.lastDialog()->answerCancelConfirm(1);
    settleCheckout();
    const int shown = seams.messenger.shown.size();
    // With the screen detached, the failed cancel has nowhere to report and must stay silent.
    screen.detach();
    ASSERT_TRUE(api.fail(QStringLiteral("cancelOrder"), QStringLiteral("down")));
    settleCheckout();
    EXPECT_EQ(seams.messenger.shown.size(), shown);
}

TEST_F(CheckoutRunner, EndsFalseAndSilentWhenTheScreenClosesFirst)
{
    auto r = start();
    screen.detach();
    // On a live screen this answer would be paid; here the run has to end false.
    answerCheckout(R"({"type": 1, "data": "success"})");
    ASSERT_TRUE(testutil::finish(r));
    EXPECT_FALSE(*r->value);
    EXPECT_TRUE(seams.messenger.shown.isEmpty());

    // A screen object destroyed while the panel works.
    auto gone = std::make_unique<QObject>();
    // A plain QObject has no detach(), so the runner must notice its destruction by itself.
    auto r2 = testutil::run(PaymentCheckoutRunner::run(gone.get(), QStringLiteral("T9"), 4, std::nullopt, &api));
    settleCheckout();
    gone.reset();
    ASSERT_TRUE(api.fail(QStringLiteral("submitPayment"), QStringLiteral("down")));
    ASSERT_TRUE(testutil::finish(r2));
    EXPECT_FALSE(*r2->value);
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
    EXPECT_TRUE(surfaces.dialogs.empty());
}

TEST_F(CheckoutRunner, EachRunKeepsItsOwnPaidFlag)
{
    auto first = start(Json{{"type", 0}, {"data", "qr://1"}});
    auto *firstDialog = surfaces.lastDialog();
    // Started while the first dialog is still open, so both runs are suspended at once.
    auto second = start(Json{{"type", 0}, {"data", "qr://2"}});
    auto *secondDialog = surfaces.lastDialog();
    ASSERT_NE(firstDialog, secondDialog);
    firstDialog->confirmPayment();
    settleCheckout();
    // Only the first dialog has a check open, so the answer goes to it. The second then gets 2,
    // and a paid flag shared between the runs would turn its result true.
    answerStatus(1);
    secondDialog->confirmPayment();
    settleCheckout();
    answerStatus(2);
    ASSERT_TRUE(testutil::finish(first));
    ASSERT_TRUE(testutil::finish(second));
    EXPECT_TRUE(*first->value);
    EXPECT_FALSE(*second->value);
}
