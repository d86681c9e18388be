// The order list over the fake panel: visible and quiet loads, the refresh
// tail, the unpaid count, cancellation keyed by trade number, Pay and copy;
// the row model under QAbstractItemModelTester; and the panel simulator's
// second dialect for a refused cancellation and times in milliseconds.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/support_api.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "pages/store/content_services.h"
#include "pages/store/orders_vm.h"
#include "panel_sim.h"
#include "providers/panel_state.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/panel/real_seam_on_sim.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"
#include "pagekit/panelkit/panel_formats.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The condition never becomes true, so the wait runs to its full limit of 10. That gives the view
// model time to take up an answer or start a call before the test looks at it.
void ordersSettle() { testutil::waitUntil([] { return false; }, 10); }

// Amounts are in hundredths, so the default 1000 shows as ¥10.00. The total is what remains to be
// paid after the discount: 800 with a discount of 200 means an original price of 1000. No paid
// time is set.
Order listOrder(const char *tradeNo, qint64 status, qint64 total = 1000, std::optional<qint64> discount = std::nullopt)
{
    Order o;
    o.tradeNo = QString::fromUtf8(tradeNo);
    o.status = status;
    o.totalAmount = total;
    o.discountAmount = discount;
    o.planId = 7;
    o.period = QStringLiteral("month_price");
    o.createdAt = 1700000000;
    auto plan = std::make_shared<Plan>();
    plan->name = QStringLiteral("Pro");
    o.plan = plan;
    return o;
}

OrderResponse orderList(QList<Order> orders)
{
    OrderResponse r;
    r.data = std::move(orders);
    return r;
}

// Reads the numbers through the model's role in row order, so comparing the result checks both
// content and sequence.
QStringList tradeNos(const OrderListModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), OrderListModel::TradeNo).toString();
    return out;
}

// The payment page as the list sees it: open until the test closes it.
QCoro::Task<> paymentPageOpen(Promise<> closed) { co_await closed; }

// Calls to the fake panel stay open until a test answers them with complete() or fail(), which
// lets each test look at the state in between. The view model is a local of the test body, so it
// is destroyed before the fixture members that it and its payment opener refer to.
class OrderList : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;
    QList<PaymentPageParams> payments;
    // Shared by every payment page a test opens; completing it ends the waiting page coroutine and
    // thereby tells the view model that the page has closed.
    Promise<> paymentPageClosed;

    // The unpaid count lives in a process-wide singleton, so a count left by an earlier test would
    // otherwise leak into this one.
    void SetUp() override { TicketUnreadState::instance().reset(); }
    // The opener is set before start(), so no payment page can be requested without it. On return
    // the first fetchOrders is still unanswered and the view model is loading.
    std::unique_ptr<OrdersVM> make()
    {
        auto vm = std::make_unique<OrdersVM>(&api);
        vm->setPaymentOpener([this](QObject *, PaymentPageParams p) {
            payments.append(p);
            return paymentPageOpen(paymentPageClosed);
        });
        vm->start();
        ordersSettle();
        return vm;
    }
    // Answers the fetch that make() leaves open, so later call counts for fetchOrders already
    // include this one.
    std::unique_ptr<OrdersVM> loaded(QList<Order> orders)
    {
        auto vm = make();
        api.complete("fetchOrders", orderList(std::move(orders)));
        ordersSettle();
        return vm;
    }
    // Read from the shared state rather than the view model, because that is where the list
    // publishes its count.
    int pendingCount() const { return TicketUnreadState::instance().pendingOrderCount->value(); }
    QString lastMessage() const { return seams.messenger.shown.isEmpty() ? QString() : seams.messenger.shown.last().text; }
};

} // namespace

TEST_F(OrderList, VisibleLoadsShowTheListOrTheFailureAndCountUnpaidOrders)
{
    auto vm = make();
    EXPECT_TRUE(vm->isLoading());
    EXPECT_EQ(vm->view(), OrdersVM::Loading);
    api.complete("fetchOrders", orderList({listOrder("T1", 0), listOrder("T2", 3), listOrder("T3", 0)}));
    ordersSettle();
    EXPECT_FALSE(vm->isLoading());
    EXPECT_EQ(vm->view(), OrdersVM::Content);
    EXPECT_EQ(tradeNos(*vm->model()), (QStringList{"T1", "T2", "T3"}));
    // T1 and T3 have status 0 and T2 has status 3, so two orders are unpaid.
    EXPECT_EQ(pendingCount(), 2);
    const QModelIndex first = vm->model()->index(0);
    EXPECT_EQ(first.data(OrderListModel::Title).toString(), QStringLiteral("Pro"));
    EXPECT_EQ(first.data(OrderListModel::AmountText).toString(), QStringLiteral("¥10.00"));
    EXPECT_TRUE(first.data(OrderListModel::Waiting).toBool());
    EXPECT_FALSE(vm->model()->index(1).data(OrderListModel::Waiting).toBool());
    EXPECT_EQ(first.data(OrderListModel::PaidText).toString(), QString());

    // A failed visible load shows its text; the count stays.
    vm->reload();
    ordersSettle();
    EXPECT_TRUE(vm->isLoading());
    // The "Exception: " prefix is removed before the text joins the page's own message, as the
    // next check shows.
    api.fail(QStringLiteral("fetchOrders"), QStringLiteral("Exception: Network down"));
    ordersSettle();
    EXPECT_EQ(vm->errorMessageText(), QStringLiteral("Failed to get order info: Network down"));
    EXPECT_EQ(vm->view(), OrdersVM::Error);
    EXPECT_EQ(pendingCount(), 2);

    // Retry: a list without unpaid orders sets the count to 0.
    vm->reload();
    ordersSettle();
    // Starting a visible load already clears the old error, before any answer has come in.
    EXPECT_FALSE(vm->errorMessage());
    api.complete("fetchOrders", orderList({listOrder("T2", 3)}));
    ordersSettle();
    EXPECT_EQ(pendingCount(), 0);
    EXPECT_EQ(vm->view(), OrdersVM::Content);
    vm->reload();
    ordersSettle();
    api.complete("fetchOrders", orderList({}));
    ordersSettle();
    EXPECT_EQ(vm->view(), OrdersVM::Empty);
    // Visible loads report failure in the page itself; nothing may reach the messenger, not even
    // for the failed load above.
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
}

// The refresh flag outlives the answer by 300 ms on the fake clock, so the test can stop one
// millisecond short of the end and then step over it.
TEST_F(OrderList, QuietReloadKeepsTheListOnFailureAndHasA300msTail)
{
    auto vm = loaded({listOrder("T1", 0)});
    vm->refresh();
    ordersSettle();
    EXPECT_TRUE(vm->isRefreshing());
    EXPECT_FALSE(vm->isLoading());
    // Unlike reload(), a failed refresh() leaves the rows in place and sets neither an error nor a
    // message.
    api.fail(QStringLiteral("fetchOrders"), QStringLiteral("boom"));
    ordersSettle();
    EXPECT_EQ(tradeNos(*vm->model()), (QStringList{"T1"}));
    EXPECT_FALSE(vm->errorMessage());
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
    // Still inside the tail: a second refresh returns at once.
    clock.advance(299);
    ordersSettle();
    EXPECT_TRUE(vm->isRefreshing());
    vm->refresh();
    ordersSettle();
    // One call from the first load and one from the first refresh; the refresh made inside the
    // tail has added none.
    EXPECT_EQ(api.callCount(QStringLiteral("fetchOrders")), 2);
    // 299 + 1 reaches the 300 ms, which ends the tail and lets the next refresh through.
    clock.advance(1);
    ordersSettle();
    EXPECT_FALSE(vm->isRefreshing());

    // A quiet success counts unpaid orders too.
    vm->refresh();
    ordersSettle();
    api.complete("fetchOrders", orderList({listOrder("T1", 0), listOrder("T4", 0)}));
    ordersSettle();
    EXPECT_EQ(pendingCount(), 2);
    EXPECT_EQ(tradeNos(*vm->model()), (QStringList{"T1", "T4"}));
}

// Two cancellations run side by side here, so the busy state has to belong to each order and not
// to the list as a whole.
TEST_F(OrderList, CancelIsKeyedByTradeNumberAndReloadsOnSuccess)
{
    auto vm = loaded({listOrder("T1", 0), listOrder("T2", 0)});
    vm->cancel(QStringLiteral("T1"));
    vm->cancel(QStringLiteral("T1")); // running: ignored
    vm->cancel(QStringLiteral("T2"));
    ordersSettle();
    // Three requests give two calls: one for T1, whose repeat was dropped, and one for T2.
    EXPECT_EQ(api.callCount(QStringLiteral("cancelOrder")), 2);
    EXPECT_TRUE(vm->model()->index(0).data(OrderListModel::Cancelling).toBool());
    EXPECT_TRUE(vm->model()->isCancelling(QStringLiteral("T2")));

    // Index 0 picks the oldest open call, which is T1's. Once it is answered T2's call moves to
    // index 0, which is why the refusal further down uses 0 as well.
    api.complete("cancelOrder", true, 0);
    ordersSettle();
    EXPECT_FALSE(vm->model()->isCancelling(QStringLiteral("T1")));
    EXPECT_EQ(lastMessage(), QStringLiteral("Order canceled successfully"));
    // A successful cancellation starts a visible load, not a quiet refresh.
    EXPECT_TRUE(vm->isLoading());
    EXPECT_EQ(api.pendingCount(QStringLiteral("fetchOrders")), 1);
    api.complete("fetchOrders", orderList({listOrder("T1", 2), listOrder("T2", 0)}));
    ordersSettle();
    EXPECT_FALSE(vm->model()->index(0).data(OrderListModel::Waiting).toBool());

    // Refused: the message, buttons usable again, no reload.
    api.complete("cancelOrder", false, 0);
    ordersSettle();
    EXPECT_EQ(lastMessage(), QStringLiteral("Order cancel failed, please try again later"));
    EXPECT_FALSE(vm->model()->isCancelling(QStringLiteral("T2")));
    // The first load and the reload after T1; the refusal for T2 has not caused a third.
    EXPECT_EQ(api.callCount(QStringLiteral("fetchOrders")), 2);

    vm->cancel(QStringLiteral("T2"));
    ordersSettle();
    // A thrown failure differs from a plain false: its text, again without the prefix, is appended
    // to the same message.
    api.fail(QStringLiteral("cancelOrder"), QStringLiteral("Exception: Order status error"));
    ordersSettle();
    EXPECT_EQ(lastMessage(), QStringLiteral("Order cancel failed, please try again later: Order status error"));
}

// An order paid or cancelled on the payment page shows its new status, and
// the unpaid count drops, as soon as the page has closed; nothing is read
// while it is open.
TEST_F(OrderList, ThePaymentPageClosingReadsTheListAgain)
{
    auto vm = loaded({listOrder("T1", 0, 800), listOrder("T2", 3, 500)});
    ASSERT_EQ(pendingCount(), 1);
    ASSERT_EQ(api.callCount("fetchOrders"), 1);
    vm->pay(QStringLiteral("T1"));
    ordersSettle();
    ASSERT_EQ(payments.size(), 1);
    // Opening the page must not read the list; the count is still that of the first load.
    EXPECT_EQ(api.callCount("fetchOrders"), 1);

    // Ends the page coroutine that pay() is waiting on, and that is what triggers the next read.
    paymentPageClosed.complete();
    ordersSettle();
    ASSERT_EQ(api.callCount("fetchOrders"), 2);
    // a quiet read: the list stays on screen meanwhile
    EXPECT_FALSE(vm->isLoading());
    EXPECT_EQ(vm->view(), OrdersVM::Content);
    ASSERT_TRUE(api.complete("fetchOrders", orderList({listOrder("T1", 2, 800), listOrder("T2", 3, 500)})));
    ordersSettle();
    EXPECT_FALSE(vm->model()->index(0).data(OrderListModel::Waiting).toBool());
    EXPECT_EQ(pendingCount(), 0);
}

TEST_F(OrderList, PayOpensThePaymentPageAndCopyPutsTheNumberOnTheClipboard)
{
    auto vm = loaded({listOrder("T1", 0, 800, 200), listOrder("T2", 0, 500)});
    vm->pay(QStringLiteral("T1"));
    vm->pay(QStringLiteral("T2"));
    vm->pay(QStringLiteral("missing"));
    // Checked without settling first, so pay() has to call the opener before it returns. The
    // number "missing" matches no row and opens nothing, which leaves two pages for three calls.
    ASSERT_EQ(payments.size(), 2);
    EXPECT_EQ(payments[0].orderNo, QStringLiteral("T1"));
    EXPECT_EQ(payments[0].planId, 7);
    EXPECT_EQ(payments[0].periodType, QStringLiteral("month_price"));
    // Total plus discount: 800 + 200 = 1000, while the final price stays at the total of 800. T2
    // has no discount, so both of its prices are equal.
    EXPECT_EQ(payments[0].originalPrice, 1000);
    EXPECT_EQ(payments[0].finalPrice, 800);
    EXPECT_FALSE(payments[0].ppanelQuantity);
    EXPECT_FALSE(payments[0].couponCode);
    EXPECT_EQ(payments[1].originalPrice, payments[1].finalPrice);

    vm->copyTradeNo(QStringLiteral("T2"));
    EXPECT_EQ(seams.clipboard.texts, QStringList{QStringLiteral("T2")});
    ASSERT_FALSE(seams.messenger.shown.isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("Order number copied to clipboard"));
    EXPECT_EQ(seams.messenger.shown.last().durationMs, 1000);
    // With the clipboard refusing the text, no success message may appear, so the number of
    // messages stays at 1.
    seams.clipboard.accept = false;
    vm->copyTradeNo(QStringLiteral("T1"));
    EXPECT_EQ(seams.messenger.shown.size(), 1);
}

TEST_F(OrderList, AnswersAfterThePageIsGoneChangeNothing)
{
    auto vm = loaded({listOrder("T1", 0)});
    vm->cancel(QStringLiteral("T1"));
    vm->reload();
    ordersSettle();
    // Detached while both the cancellation and the reload are open, so both answers arrive too
    // late.
    vm->detach();
    api.complete("cancelOrder", true);
    api.complete("fetchOrders", orderList({}));
    ordersSettle();
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
    EXPECT_EQ(tradeNos(*vm->model()), QStringList{QStringLiteral("T1")});
    // The empty answer would have set the count to 0 and cleared the rows; 1 shows that it was
    // dropped.
    EXPECT_EQ(pendingCount(), 1);
}

TEST(OrderListModelTest, ReloadsAreDiffedByTradeNumber)
{
    OrderListModel model;
    // Checks the model's signals and indexes on each change and aborts the test on a breach of the
    // model contract, so the row operations need no separate checks of their own.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int resets = 0, inserts = 0, removes = 0, moves = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removes; });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, [&] { ++moves; });

    model.setOrders({listOrder("A", 0), listOrder("B", 0), listOrder("C", 0)});
    // Rows are inserted one at a time, giving three signals for three orders.
    EXPECT_EQ(inserts, 3);
    // Kept rows stay; a status change is a data change, not a new row.
    QList<QPersistentModelIndex> kept{model.index(0), model.index(2)};
    // From A, B, C to C, A, D: B is removed, C moves ahead of A and D is inserted, hence one
    // removal and one move.
    model.setOrders({listOrder("C", 2), listOrder("A", 0), listOrder("D", 0)});
    EXPECT_EQ(tradeNos(model), (QStringList{"C", "A", "D"}));
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(moves, 1);
    // The persistent indexes follow their orders: A goes from row 0 to 1 and C from row 2 to 0. A
    // reset would have invalidated them.
    EXPECT_EQ(kept[0].row(), 1);
    EXPECT_EQ(kept[1].row(), 0);
    EXPECT_EQ(model.index(0).data(OrderListModel::StatusText).toString(), QStringLiteral("Canceled"));
    // Orders without a number still keep one row each.
    model.setOrders({listOrder("", 0), listOrder("", 3), listOrder("A", 0)});
    EXPECT_EQ(tradeNos(model), (QStringList{"", "", "A"}));
    // Set by trade number, so it lands on row 2, where A now stands.
    model.setCancelling(QStringLiteral("A"), true);
    EXPECT_TRUE(model.index(2).data(OrderListModel::Cancelling).toBool());
    model.clearCancelling();
    EXPECT_FALSE(model.index(2).data(OrderListModel::Cancelling).toBool());
    model.setOrders({});
    EXPECT_EQ(model.rowCount(), 0);
    // Covers the whole test, including the step to an empty list: no update may fall back to a
    // reset, which would cost views their selection and scroll position.
    EXPECT_EQ(resets, 0);
}

namespace {

// The application's client against the simulator's second dialect.
class OrdersOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to run first, because the configuration below needs the simulator's base address.
        ASSERT_TRUE(sim.start());
        Json user{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}};
        sim.fixture()["users"] = Json::array({user});
        // A paid order cannot be closed; created and paid times in milliseconds.
        // In table order: the server lists the newest (the later row) first.
        sim.fixture()["v1Orders"] = Json::array({Json{{"order_no", "O2002"}, {"status", 2}, {"type", 3}, {"amount", 500},
                                                      {"created_at", 1700000000000LL}},
                                                 Json{{"order_no", "O2001"}, {"status", 5}, {"type", 1}, {"amount", 1990},
                                                      {"created_at", 1700000000000LL}, {"paid_at", 1700003600000LL}}});
        // The current base address is global state; it is cleared here and again in TearDown() so
        // that no test inherits another's panel.
        setCurrentApiBaseUrl(std::nullopt);
        Json config{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", "ppanel"}};
        panel.serve("ppanel", config);
        // Comes after serve(), since the seam is built on the panel set up there.
        real.build(panel);
        TicketUnreadState::instance().reset();
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    panelsim::PanelSim sim;
    // Declared after sim because it refers to it; members are destroyed in reverse order, so the
    // simulator outlives its client.
    testutil::PanelSimClient panel{sim};
    Preferences &prefs = panel.prefs;
    SecurePreferences &secure = panel.secure;
    std::unique_ptr<ConfigService> &config_ = panel.config;
    std::unique_ptr<ApiService> &client = panel.api;
    // The references below bind to its smart pointers, not to the objects inside, so they may be
    // bound while those are still empty and see what build() puts there later.
    testutil::RealSeamOnSim real;
    std::unique_ptr<SupportApi> &support = real.support;
    std::unique_ptr<PanelState> &state = real.state;
    std::unique_ptr<RealPanelApi> &seam = real.seam;
    RecordingSeams seams;
};

} // namespace

TEST_F(OrdersOnSimulator, RefusedCancelShowsThePanelsMessageAndTimesReadAsDates)
{
    ASSERT_TRUE(panel.checkAndSignIn(QStringLiteral("tok-1")));
    ASSERT_TRUE(seam->isSecondDialect());

    OrdersVM vm(seam.get());
    vm.start();
    // Real requests take an unknown time, so this waits for the state itself with a generous limit
    // instead of settling briefly as the fake panel tests do.
    ASSERT_TRUE(testutil::waitUntil([&] { return !vm.isLoading(); }, 15000));
    ASSERT_FALSE(vm.errorMessage()) << vm.errorMessageText().toStdString();
    ASSERT_EQ(vm.model()->rowCount(), 2);
    // The simulator's statuses 5 and 2 both stand for orders that are not awaiting payment, so
    // neither is counted.
    EXPECT_EQ(TicketUnreadState::instance().pendingOrderCount->value(), 0);
    // O2001 is the later row of the fixture and the server lists that one first, so it is row 0
    // and O2002 is row 1.
    const QModelIndex paid = vm.model()->index(0);
    const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // The fixture's 1700000000000 ms must come out as 1700000000 s. The expected text is formatted
    // in local time as well, so the check holds in any time zone.
    EXPECT_EQ(paid.data(OrderListModel::CreatedText).toString(), QDateTime::fromSecsSinceEpoch(1700000000).toString(pattern));
    EXPECT_EQ(paid.data(OrderListModel::PaidText).toString(), QDateTime::fromSecsSinceEpoch(1700003600).toString(pattern));
    EXPECT_EQ(vm.model()->index(1).data(OrderListModel::Title).toString(), QStringLiteral("Reset-traffic"));

    // The simulator refuses to close this order because it is already paid; the refusal's own text
    // must follow the general message.
    vm.cancel(QStringLiteral("O2002"));
    ASSERT_TRUE(testutil::waitUntil([&] { return !seams.messenger.shown.isEmpty(); }, 15000));
    EXPECT_EQ(seams.messenger.shown.last().text, QStringLiteral("Order cancel failed, please try again later: Order status error"));
    // The refusal must release the busy flag too, or the order's buttons would stay blocked.
    EXPECT_FALSE(vm.model()->isCancelling(QStringLiteral("O2002")));
}
