// The payment page's view model over the fake panel: both openings (the
// second dialect's local pending order and an order from the order list),
// methods and fees in the amount to pay, the refresh and its spacing, back
// with the cancel confirmation, and a refused order detail from the panel
// simulator's second dialect.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "common/panel/support_api.h"
#include "pages/store/payment_vm.h"
#include "panel_sim.h"
#include "providers/panel_state.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/panel/real_seam_on_sim.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = PaymentInfoRow::Kind;

// The fees are optional texts as the panel sends them: the percentage as "2.5", the fixed part in
// hundredths, so "100" means ¥1.00. A method without either adds nothing to the amount.
PaymentMethod method(qint64 id, const char *name, std::optional<QString> percent = std::nullopt, std::optional<QString> fixed = std::nullopt)
{
    PaymentMethod m;
    m.id = id;
    m.name = QString::fromUtf8(name);
    m.payment = QStringLiteral("link");
    m.handlingFeePercent = std::move(percent);
    m.handlingFeeFixed = std::move(fixed);
    return m;
}

// Waits out the full limit of 10, since the condition is never true, so that queued work can run.
// Needed after each start, answer or press before its effect is checked.
void settle()
{
    testutil::waitUntil([] { return false; }, 10);
}

class PaymentPage : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;
    // One method with both kinds of fee and one with none, so a single list covers a changed and
    // an unchanged amount.
    const QList<PaymentMethod> methods{method(1, "Alipay", QStringLiteral("2.5"), QStringLiteral("100")), method(2, "USDT")};

    // Returns with the first requests unanswered, so a test can look at the loading view and
    // choose the order and outcome of the answers.
    std::unique_ptr<PaymentVM> open(PaymentPageParams params)
    {
        auto vm = std::make_unique<PaymentVM>(std::move(params), &api);
        vm->start();
        settle();
        return vm;
    }
    // The prices differ by 200, the same as the default discount in detail(), so page and panel
    // agree on the deduction.
    PaymentPageParams fromOrderList()
    {
        PaymentPageParams p;
        p.orderNo = QStringLiteral("T100");
        p.planId = 3;
        p.periodType = QStringLiteral("month_price");
        p.originalPrice = 1000;
        p.finalPrice = 800;
        return p;
    }
    OrderDetail detail(qint64 status, qint64 total = 800, std::optional<qint64> discount = 200)
    {
        OrderDetail d;
        d.tradeNo = QStringLiteral("T100");
        d.totalAmount = total;
        d.discountAmount = discount;
        d.status = status;
        return d;
    }
    // Opens from the order list with the detail and methods answered.
    std::unique_ptr<PaymentVM> ready(qint64 status)
    {
        auto vm = open(fromOrderList());
        api.complete("fetchOrderDetail", detail(status));
        api.complete("fetchPaymentMethods", methods);
        settle();
        return vm;
    }
    // Returns the first row of the kind, or null if there is none. The pointer leads into the list
    // passed in: with row(vm->orderRows(), kind) that list is a temporary, so the result may be
    // used only within the same statement and not stored.
    static const PaymentInfoRow *row(const QList<PaymentInfoRow> &rows, Kind kind)
    {
        for (const auto &r : rows)
            if (r.kind == kind)
                return &r;
        return nullptr;
    }
    QString lastMessage() const { return seams.messenger.shown.isEmpty() ? QString() : seams.messenger.shown.last().text; }
};

} // namespace

TEST_F(PaymentPage, SecondDialectOpensOnTheLocalPendingOrder)
{
    // The type is written in mixed case here and in lower case elsewhere; both select the second
    // dialect.
    api.setRemoteConfigJsonText(QStringLiteral(R"({"type": "PPanel"})"));
    PaymentPageParams p;
    p.planId = 7;
    p.periodType = QStringLiteral("ppanel_q_3");
    p.ppanelQuantity = 3;
    p.originalPrice = 1000;
    p.finalPrice = 900;
    auto vm = open(p);
    EXPECT_EQ(api.callCount(QStringLiteral("fetchOrderDetail")), 0);
    // Without a panel order the page waits for the methods alone, and the local order appears only
    // once they have arrived.
    EXPECT_EQ(vm->view(), PaymentVM::Loading);
    api.complete("fetchPaymentMethods", methods);
    settle();
    ASSERT_EQ(vm->view(), PaymentVM::Ready);
    ASSERT_TRUE(vm->orderDetail());
    EXPECT_EQ(vm->orderDetail()->planId, 7);
    EXPECT_EQ(vm->orderDetail()->period, QStringLiteral("ppanel_q_3"));

    const auto rows = vm->orderRows();
    EXPECT_FALSE(row(rows, Kind::text)); // no trade number, no coupon
    ASSERT_TRUE(row(rows, Kind::status));
    EXPECT_EQ(row(rows, Kind::status)->value, QStringLiteral("Waiting payment"));
    ASSERT_TRUE(row(rows, Kind::deduction));
    EXPECT_EQ(row(rows, Kind::deduction)->label, QStringLiteral("Discount amount"));
    // The deduction is the difference of the two opening prices: 1000 - 900 = 100, shown as
    // -¥1.00.
    EXPECT_EQ(row(rows, Kind::deduction)->value, QStringLiteral("-¥1.00"));
    EXPECT_EQ(row(rows, Kind::struckPrice)->value, QStringLiteral("¥10.00"));

    // Until a method is chosen the button is disabled, but its label already shows the price
    // without a fee.
    EXPECT_FALSE(vm->payEnabled());
    EXPECT_EQ(vm->payLabel(), QStringLiteral("Pay now ¥9.00"));
    vm->selectMethod(1); // 900 x 2.5 % = 22.5, truncated as that dialect's server does: 22, + 100
    EXPECT_TRUE(vm->payEnabled());
    EXPECT_EQ(vm->finalPayAmount(), 1022);
    EXPECT_EQ(vm->payLabel(), QStringLiteral("Pay now ¥10.22"));
    EXPECT_EQ(row(vm->orderRows(), Kind::amount)->value, QStringLiteral("¥10.22"));
    ASSERT_TRUE(row(vm->orderRows(), Kind::fee));
    // Only the fee is in this row: 22 + 100 = 122.
    EXPECT_EQ(row(vm->orderRows(), Kind::fee)->value, QStringLiteral("+¥1.22"));
    // the server's price with that method's fee replaces the estimate when it comes
    ASSERT_EQ(api.args(QStringLiteral("previewPpanelOrder")), (QVariantList{QVariant(), qint64(3), qint64(7), qint64(1)}));
    // The request carried quantity 3, plan 7 and method 1. The figures add up as 1000 - 100 + 130
    // = 1030, and the fee of 130 differs from the estimated 122 on purpose, so the page must show
    // which of the two it uses.
    PpanelOrderPre server;
    server.price = 1000;
    server.discount = 100;
    server.feeAmount = 130;
    server.amount = 1030;
    ASSERT_TRUE(api.complete(QStringLiteral("previewPpanelOrder"), server));
    settle();
    EXPECT_EQ(vm->finalPayAmount(), 1030);
    EXPECT_EQ(row(vm->orderRows(), Kind::fee)->value, QStringLiteral("+¥1.30"));
    const auto shown = vm->methodsVariant();
    // The label joins both parts of the fee; a method without fees gets an empty label instead of
    // one with zeros.
    EXPECT_EQ(shown[0].toMap().value("feeLabel").toString(), QStringLiteral("Handling amount:2.5% + ¥1.00"));
    EXPECT_TRUE(shown[1].toMap().value("feeLabel").toString().isEmpty());

    // Only the local order exists: back leaves without asking.
    QSignalSpy left(vm.get(), &PaymentVM::leaveRequested);
    vm->back();
    EXPECT_EQ(left.count(), 1);
    EXPECT_FALSE(vm->confirmingCancel());
}

// Pins the order of the rows as well as their content, since the page draws them as a list. The
// struck price of 1000 less the coupon's 200 gives the 800 to pay.
TEST_F(PaymentPage, OrderListOpeningShowsTheCouponDeduction)
{
    auto vm = ready(0);
    ASSERT_EQ(vm->view(), PaymentVM::Ready);
    EXPECT_EQ(api.args(QStringLiteral("fetchOrderDetail")).value(0).toString(), QStringLiteral("T100"));
    const auto rows = vm->orderRows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0].kind, Kind::heading);
    EXPECT_EQ(rows[1].label, QStringLiteral("Trade number"));
    EXPECT_EQ(rows[1].value, QStringLiteral("T100"));
    EXPECT_EQ(rows[2].kind, Kind::struckPrice);
    EXPECT_EQ(rows[2].value, QStringLiteral("¥10.00"));
    EXPECT_EQ(rows[3].label, QStringLiteral("Coupon deduction"));
    EXPECT_EQ(rows[3].value, QStringLiteral("-¥2.00"));
    EXPECT_EQ(rows[4].label, QStringLiteral("Amount to pay:"));
    EXPECT_EQ(rows[4].value, QStringLiteral("¥8.00"));
    EXPECT_EQ(rows[5].kind, Kind::status);
    vm->selectMethod(1); // 800 x 2.5 % = 20, + 100
    // The amount becomes 800 + 20 + 100 = 920. It is still at index 4, so no separate fee row has
    // come in before it.
    EXPECT_EQ(vm->orderRows()[4].value, QStringLiteral("¥9.20"));
}

// Each request has its own message prefix, so the text tells which one failed. The "Exception: "
// in front of the panel's text is removed.
TEST_F(PaymentPage, FailuresShowTheirTextAndRetryReloadsBoth)
{
    auto vm = open(fromOrderList());
    api.fail("fetchOrderDetail", QStringLiteral("Exception: Order not found"));
    settle();
    EXPECT_EQ(vm->view(), PaymentVM::Loading); // until the methods finish
    api.complete("fetchPaymentMethods", methods);
    settle();
    ASSERT_EQ(vm->view(), PaymentVM::Error);
    EXPECT_EQ(vm->errorMessageText(), QStringLiteral("Failed to get order info: Order not found"));

    vm->retry();
    settle();
    EXPECT_EQ(vm->view(), PaymentVM::Loading);
    // Retry goes back to the loading view and asks for the order again, although the methods had
    // arrived the first time.
    EXPECT_EQ(api.pendingCount(QStringLiteral("fetchOrderDetail")), 1);
    // The failure is now on the other side: a good order detail does not hide that the methods are
    // missing.
    api.complete("fetchOrderDetail", detail(0));
    api.fail("fetchPaymentMethods", QStringLiteral("Network request failed"));
    settle();
    EXPECT_EQ(vm->errorMessageText(), QStringLiteral("Failed to get payment method: Network request failed"));
}

TEST_F(PaymentPage, RefreshKeepsShownMethodsAndIsSpaced)
{
    auto vm = ready(0);
    vm->selectMethod(2);
    // The first refresh is accepted right after opening with the clock still at its start, so the
    // initial load does not count towards the spacing.
    vm->refresh();
    settle();
    EXPECT_TRUE(vm->refreshing());
    api.complete("fetchOrderDetail", detail(0));
    // An empty list on refresh is reported but does not replace the two methods shown, so the
    // choice of method 2 remains valid.
    api.complete("fetchPaymentMethods", QList<PaymentMethod>{});
    settle();
    EXPECT_FALSE(vm->refreshing());
    EXPECT_EQ(vm->paymentMethods().size(), 2);
    EXPECT_EQ(vm->selectedMethod()->id, 2);
    ASSERT_GE(seams.messenger.shown.size(), 2);
    // Two messages come in a fixed order, the warning about the empty list and then the success,
    // so the warning is the last but one.
    const auto &empty = seams.messenger.shown[seams.messenger.shown.size() - 2];
    EXPECT_EQ(empty.text, QStringLiteral("No payment method"));
    EXPECT_EQ(empty.durationMs, 2000);
    EXPECT_EQ(lastMessage(), QStringLiteral("Refresh successful"));
    EXPECT_EQ(seams.messenger.shown.last().tone, MessageTone::success);

    // The steps add up to 400, 1000 and 1499 ms of a 1500 ms spacing. That leaves 1100, 500 and 1
    // ms, rounded up to 2, 1 and 1 seconds, so the message never says 0.
    struct Step {
        qint64 advanceMs;
        const char *message;
    } steps[] = {{400, "Please wait 2 seconds before refreshing"}, {600, "Please wait 1 seconds before refreshing"}, {499, "Please wait 1 seconds before refreshing"}};
    for (const auto &step : steps) {
        clock.advance(step.advanceMs);
        vm->refresh();
        settle();
        EXPECT_EQ(lastMessage(), QString::fromUtf8(step.message));
        EXPECT_EQ(seams.messenger.shown.last().durationMs, 1000);
        EXPECT_FALSE(vm->refreshing());
    }
    // Reaches exactly 1500 ms, when a refresh is allowed again. The refused presses must not have
    // restarted the wait.
    clock.advance(1);
    vm->refresh();
    settle();
    EXPECT_TRUE(vm->refreshing());
    api.fail("fetchOrderDetail", QStringLiteral("boom"));
    api.complete("fetchPaymentMethods", methods);
    settle();
    // Unlike an empty method list, a failed order read does replace the ready view with the error
    // view.
    EXPECT_EQ(vm->view(), PaymentVM::Error);
    // The refresh message wraps the page's own error text, so both prefixes appear.
    EXPECT_EQ(lastMessage(), QStringLiteral("Refresh failed: Failed to get order info: boom"));
    EXPECT_EQ(seams.messenger.shown.last().tone, MessageTone::error);
}

// Each row opens a new page and presses back once. Only a known order with status 0 on an idle
// page brings up the question, and of its three answers only 1 sends the cancellation; even then
// the page leaves only if the panel accepts.
TEST_F(PaymentPage, BackAsksOnlyForAWaitingPanelOrder)
{
    struct Row {
        const char *name;
        std::optional<qint64> status; // none: no order detail
        bool processing;
        int answer;            // -2: no dialog expected
        // Empty means that no cancellation may be sent; otherwise it is the panel's answer to the
        // request.
        std::optional<bool> cancelResult;
        bool leaves;
        const char *message;
    } rows[] = {
        {"processing stays", 0, true, -2, std::nullopt, false, ""},
        {"no detail leaves", std::nullopt, false, -2, std::nullopt, true, ""},
        {"Return stays", 0, false, 0, std::nullopt, false, ""},
        {"outside stays", 0, false, -1, std::nullopt, false, ""},
        {"cancelled leaves", 0, false, 1, true, true, "Order canceled"},
        {"refused stays", 0, false, 1, false, false, "Order cancel failed, please try again later"},
        {"completed leaves", 3, false, -2, std::nullopt, true, ""},
        {"paid leaves", 1, false, -2, std::nullopt, true, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // The fakes are shared by all rows. Without the reset, an earlier cancelOrder call would
        // break the check for zero calls, and an old message would stand in for the empty text
        // expected.
        api.reset();
        seams.messenger.shown.clear();
        auto vm = open(fromOrderList());
        if (r.status)
            api.complete("fetchOrderDetail", detail(*r.status));
        else
            api.fail("fetchOrderDetail", QStringLiteral("x"));
        api.complete("fetchPaymentMethods", methods);
        settle();
        if (!r.status)
            vm->retry(), settle(), api.fail("fetchOrderDetail", QStringLiteral("x")), api.complete("fetchPaymentMethods", methods), settle();
        // Set directly, because a real submission would bring its own requests and messages into
        // the row.
        vm->setProcessing(r.processing);
        QSignalSpy left(vm.get(), &PaymentVM::leaveRequested);
        vm->back();
        EXPECT_EQ(vm->confirmingCancel(), r.answer != -2);
        if (r.answer != -2) {
            vm->answerCancelConfirm(r.answer);
            settle();
            if (r.cancelResult) {
                EXPECT_EQ(api.args(QStringLiteral("cancelOrder")).value(0).toString(), QStringLiteral("T100"));
                api.complete("cancelOrder", *r.cancelResult);
                settle();
            } else {
                EXPECT_EQ(api.callCount(QStringLiteral("cancelOrder")), 0);
            }
        }
        EXPECT_EQ(left.count(), r.leaves ? 1 : 0);
        EXPECT_EQ(lastMessage(), QString::fromUtf8(r.message));
    }
}

// Both backs (the window's and the header's) take the one rule: the ready
// view asks the model, the loading and error views leave at once.
TEST_F(PaymentPage, BackIsInterceptedOnlyInTheReadyView)
{
    auto vm = open(fromOrderList());
    QSignalSpy left(vm.get(), &PaymentVM::leaveRequested);
    ASSERT_EQ(vm->view(), PaymentVM::Loading);
    EXPECT_FALSE(vm->interceptsBack());
    // goBack() is the entry both backs share. It leaves while loading instead of calling for a
    // confirmation, so a slow panel cannot hold the user on the page.
    vm->goBack();
    EXPECT_EQ(left.count(), 1);

    api.fail("fetchOrderDetail", QStringLiteral("x"));
    api.complete("fetchPaymentMethods", methods);
    settle();
    ASSERT_EQ(vm->view(), PaymentVM::Error);
    EXPECT_FALSE(vm->interceptsBack());
    vm->goBack();
    // The same page is asked a second time, so the count goes from 1 to 2.
    EXPECT_EQ(left.count(), 2);

    // The first page has no request waiting by now, so the answers given in ready() go to the new
    // page.
    auto waiting = ready(0);
    QSignalSpy stayed(waiting.get(), &PaymentVM::leaveRequested);
    EXPECT_TRUE(waiting->interceptsBack());
    waiting->goBack();
    EXPECT_TRUE(waiting->confirmingCancel());
    EXPECT_EQ(stayed.count(), 0);
}

// The status matters only for the status row: a price row with status 2 stays "onSurface", while a
// status row with 2 turns to "error". Statuses 1 and 4 have no colour of their own.
TEST(PaymentRows, ValueColoursFollowTheKindAndTheStatus)
{
    using Kind = PaymentInfoRow::Kind;
    const struct {
        Kind kind;
        qint64 status;
        const char *role;
    } cases[] = {
        {Kind::deduction, 0, "tertiary"}, {Kind::fee, 0, "error"},      {Kind::amount, 0, "primary"},
        {Kind::status, 0, "primary"},     {Kind::status, 1, "onSurface"}, {Kind::status, 2, "error"},
        {Kind::status, 3, "tertiary"},    {Kind::status, 4, "onSurface"}, {Kind::price, 2, "onSurface"},
        {Kind::text, 0, "onSurface"},     {Kind::struckPrice, 0, "onSurface"},
    };
    for (const auto &c : cases) {
        PaymentInfoRow row;
        row.kind = c.kind;
        row.status = c.status;
        EXPECT_EQ(paymentpage::valueRole(row), QString::fromLatin1(c.role)) << int(c.kind) << " " << c.status;
    }
}

TEST_F(PaymentPage, NothingChangesOnceThePageIsGone)
{
    auto vm = open(fromOrderList());
    // Detached before either answer arrives. Both must then be dropped entirely: no order is
    // stored and even the loading state stays as it was.
    vm->detach();
    api.complete("fetchOrderDetail", detail(0));
    api.complete("fetchPaymentMethods", methods);
    settle();
    EXPECT_FALSE(vm->orderDetail());
    EXPECT_TRUE(vm->isLoading());
}

namespace {

// The application's client against the simulator's second dialect.
class PaymentOnSimulator : public ::testing::Test {
protected:
    // The order matters: the simulator must run before its address can go into the config, and the
    // client must be set up by serve() before real.build() puts the seam on top of it. A failed
    // assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        Json user{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}};
        sim.fixture()["users"] = Json::array({user});
        // The base address is shared beyond this fixture, so it is cleared before each test and
        // again in TearDown, or one test's simulator address would reach the next.
        setCurrentApiBaseUrl(std::nullopt);
        Json config{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", "ppanel"}};
        panel.serve("ppanel", config);
        real.build(panel);
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    panelsim::PanelSim sim;
    // Takes the simulator, so it must be declared after it. The references below bind to members
    // of panel and real and therefore have to follow those two as well.
    testutil::PanelSimClient panel{sim};
    Preferences &prefs = panel.prefs;
    SecurePreferences &secure = panel.secure;
    std::unique_ptr<ConfigService> &config_ = panel.config;
    std::unique_ptr<ApiService> &client = panel.api;
    testutil::RealSeamOnSim real;
    std::unique_ptr<SupportApi> &support = real.support;
    std::unique_ptr<PanelState> &state = real.state;
    // A reference to the owning pointer, not a copy of the object's address, so it shows the seam
    // that SetUp builds later through real.
    std::unique_ptr<RealPanelApi> &seam = real.seam;
    RecordingSeams seams;
};

} // namespace

TEST_F(PaymentOnSimulator, ARefusedOrderDetailShowsThePanelsMessage)
{
    // Sign-in comes first, with the token of the user put into the fixture, as the order is read
    // for a signed-in user.
    ASSERT_TRUE(panel.checkAndSignIn(QStringLiteral("tok-1")));
    ASSERT_TRUE(seam->isSecondDialect());

    PaymentPageParams p;
    p.orderNo = QStringLiteral("NO-SUCH-ORDER");
    p.originalPrice = p.finalPrice = 1000;
    PaymentVM vm(p, seam.get());
    vm.start();
    // The requests go over a real connection here, so the test waits for a state with a generous
    // limit instead of settling for a fixed time.
    ASSERT_TRUE(testutil::waitUntil([&] { return !vm.isLoading(); }, 15000));
    ASSERT_TRUE(testutil::waitUntil([&] { return vm.errorMessage().has_value(); }, 15000));
    EXPECT_EQ(vm.view(), PaymentVM::Error);
    EXPECT_EQ(vm.errorMessageText(), QStringLiteral("Failed to get order info: Order not found"));
}

TEST_F(PaymentOnSimulator, TheAmountToPayIsTheOrdersAmountWithItsFeeCountedOnce)
{
    // a 7-day pass at 90 %, paid with a method charging 2.5 %: the server
    // puts the fee into the order's amount
    sim.fixture()["subscribes"] = Json::parse(R"([{"id": 2, "name": "Pass", "unit_price": 300, "unit_time": "Day", "show": true,
        "sell": true, "discount": [{"quantity": 7, "discount": 90}]}])");
    sim.fixture()["v1PaymentMethods"] = Json::parse(R"([{"id": -1, "name": "Balance", "platform": "balance", "fee_mode": 0},
        {"id": 2, "name": "Alipay", "platform": "alipay_f2f", "fee_mode": 1, "fee_percent": 2.5}])");
    ASSERT_TRUE(panel.checkAndSignIn(QStringLiteral("tok-1")));
    // Created directly through the client, with no coupon, method 2 and plan 2. The quantity is
    // left out as its own argument and stands only in the period text.
    auto created = testutil::run(client->createPpanelPlanOrderWithPayment(std::nullopt, 2, QStringLiteral("ppanel_q_7"), 2, std::nullopt));
    ASSERT_TRUE(testutil::waitUntil([&] { return created->done; }, 15000));
    ASSERT_TRUE(created->value) << created->errorText().toStdString();
    const Json order = sim.fixture()["v1Orders"].back();
    // 300 x 7 = 2100, at 90 % 1890; 2.5 % of that is 47.25, cut to 47. The stored amount is
    // therefore 1937 with the fee already inside. Checked first, so a change in the simulator is
    // not mistaken for one in the page.
    ASSERT_EQ(order["amount"], 1890 + 47); // 1890 + 2.5 % truncated

    PaymentPageParams p;
    p.orderNo = created->value->orderNo;
    p.planId = 2;
    p.periodType = QStringLiteral("ppanel_q_7");
    // The prices given are those before the fee; the 1937 expected below has to come from the
    // order itself.
    p.originalPrice = 2100;
    p.finalPrice = 1890;
    PaymentVM vm(p, seam.get());
    vm.start();
    // Waits for the order detail as well as for loading to end, since the amounts below depend on
    // it.
    ASSERT_TRUE(testutil::waitUntil([&] { return !vm.isLoading() && vm.orderDetail().has_value(); }, 15000));
    ASSERT_EQ(vm.view(), PaymentVM::Ready) << vm.errorMessageText().toStdString();
    vm.selectMethod(2);
    // Choosing the method again must not add its fee a second time: another 2.5 % on 1937 would
    // give 48 more, 1985 in all.
    EXPECT_EQ(vm.finalPayAmount(), 1937);
    EXPECT_EQ(vm.payLabel(), QStringLiteral("Pay now ¥19.37"));
    // Keeps just the three price rows, in the order in which the page lists them, so unrelated
    // rows do not affect the comparison.
    QStringList rows;
    for (const auto &row : vm.orderRows())
        if (row.kind == PaymentInfoRow::Kind::struckPrice || row.kind == PaymentInfoRow::Kind::fee || row.kind == PaymentInfoRow::Kind::amount)
            rows << row.label + QLatin1Char('=') + row.value;
    // the original price is the plan price; the fee shows once
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Original price=¥21.00"), QStringLiteral("Handling amount=+¥0.47"),
                                 QStringLiteral("Amount to pay:=¥19.37")}));
}
