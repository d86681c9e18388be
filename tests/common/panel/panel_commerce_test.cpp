// Plans, coupons, orders, checkout and payments: the second dialect's price
// and order conversions as tables, and the operations of both dialects
// against the panel simulator.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/plan_renew_gate.h"
#include "common/panel/ppanel_adapters.h"
#include "common/panel/ppanel_order_adapters.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"

#include "l10n/l10n.h"
#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using panelsim::PanelSim;
using panelsim::Reply;
namespace pa = PpanelAdapters;

namespace {

Json commerceJson(const char *text) { return Json::parse(text); }

using testutil::run;
using testutil::runVoid;


// Runs the task and keeps the event loop going until it is done. The time limit is checked with
// EXPECT, because ASSERT cannot be used in a function that returns a value; after a time-out the
// caller still gets the unfinished result.
template <typename T>
auto commerceAwait(QCoro::Task<T> task)
{
    auto r = run(std::move(task));
    EXPECT_TRUE(testutil::waitUntil([r] { return r->done; }, 15000));
    return r;
}

// Every test gets its own simulator, seeded with data for both dialects, and a client connected to
// it. Tests call makeServices first, since that picks the dialect and creates the services behind
// config and api.
class Commerce : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running against a simulator that did
        // not start.
        ASSERT_TRUE(sim.start());
        // The token has to match the one makeServices puts into the client, because the tests do
        // not log in.
        sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}}});
        // Plan 1 has a price for a month and a year but none for a quarter, which the refusal of
        // an unsold period relies on. Plan 2 is there for the sold-out refusal.
        sim.fixture()["plans"] = commerceJson(R"([
            {"id": 1, "group_id": 1, "name": "Basic", "show": true, "renew": true, "month_price": 1000, "year_price": 9999, "content": null},
            {"id": 2, "group_id": 1, "name": "Gone", "show": false, "renew": false, "month_price": 500}])");
        sim.fixture()["coupons"] = commerceJson(R"([{"code": "HALF", "name": "Half", "type": 2, "value": 50, "limit_plan_ids": null}])");
        // The kind decides what checkout answers: a QR text (type 0), a link (type 1) or payment
        // at once. The card fee is text, as the test expects it back.
        sim.fixture()["paymentMethods"] = commerceJson(R"([{"id": 1, "name": "Alipay", "payment": "AlipayF2F", "kind": "qr"},
            {"id": 2, "name": "Card", "payment": "Stripe", "kind": "link", "handling_fee_percent": "2.5"},
            {"id": 3, "name": "Balance", "payment": "balance", "kind": "balance"}])");
        // The plans cover what the conversion has to handle: a discount given as text, a yearly
        // unit, a sort order opposite to the order of the rows, and a plan that is hidden from the
        // list.
        sim.fixture()["subscribes"] = commerceJson(R"([
            {"id": 7, "name": "Monthly", "unit_price": 1000, "unit_time": "Month", "show": true, "sell": true, "sort": 2,
             "discount": [{"quantity": 3, "discount": 95}, {"quantity": 12, "discount": "80"}]},
            {"id": 8, "name": "Yearly", "unit_price": 100, "unit_time": "Year", "show": true, "sell": true, "sort": 1},
            {"id": 9, "name": "Sold out", "unit_price": 300, "unit_time": "Month", "show": false, "sell": false}])");
        // The ids differ from the first dialect's list: balance is 1 here and 3 there, so payment
        // calls cannot be copied between the tests. The blank icon should be read as no icon.
        sim.fixture()["v1PaymentMethods"] = commerceJson(R"([{"id": 1, "name": "Balance", "platform": "balance", "icon": "  "},
            {"id": 2, "name": "Alipay", "platform": "alipay_f2f", "fee_percent": 1.5},
            {"id": 3, "name": "Stripe", "platform": "stripe", "fee_amount": 30}])");
        // The base address lives outside the fixture. It is cleared before and after each test, so
        // that no test starts with the address of another one's simulator.
        setCurrentApiBaseUrl(std::nullopt);
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    // The type selects the dialect, "v2board" or "ppanel". The ASSERT returns from this helper
    // alone, so the calling test goes on after a failed connect. A test may call it again to
    // change the dialect.
    void makeServices(const char *type)
    {
        ASSERT_TRUE(panel.connect(type));
        api->setTokenInMemory(QStringLiteral("tok-1"));
    }

    // The order of these members matters: panel takes a reference to sim, and the references below
    // bind to members of panel. Destruction runs backwards, so the client is gone before the
    // simulator.
    PanelSim sim;
    testutil::PanelSimClient panel{sim};
    Preferences &prefs = panel.prefs;
    SecurePreferences &secure = panel.secure;
    // These are references to the pointers themselves, so they follow when a new connect replaces
    // the services.
    std::unique_ptr<ConfigService> &config = panel.config;
    std::unique_ptr<ApiService> &api = panel.api;
};

} // namespace

// ---- second-dialect conversions ----

TEST(SecondDialectPlans, WorkedExampleWithUnitPricedPeriods)
{
    // The price of a period is unit price times quantity times the percentage of its tier. Three
    // months cost 3 * 1000 * 95% = 2850, twelve cost 12 * 1000 * 80% = 9600. The second discount
    // is text and must count like a number.
    const Json row = commerceJson(R"({"id": 5, "unit_price": 1000, "unit_time": "Month",
        "discount": [{"quantity": 3, "discount": 95}, {"quantity": 12, "discount": "80"}]})");
    const Json plan = pa::subscribeRowToLegacyPlanJson(row);
    EXPECT_EQ(plan["month_price"], 1000);
    // Six months have no tier of their own and use the one for 3: 6000 * 95% = 5700. Two and three
    // years use the tier for 12: 24000 and 36000 at 80%.
    EXPECT_EQ(plan["quarter_price"], 2850);
    // the lowest tier at or below the quantity applies, as the server charges
    EXPECT_EQ(plan["half_year_price"], 5700);
    EXPECT_EQ(plan["year_price"], 9600);
    EXPECT_EQ(plan["two_year_price"], 19200);
    EXPECT_EQ(plan["three_year_price"], 28800);
    const Json &options = plan["billing_options"];
    // Options exist for the single unit and for the listed tiers, so the half-year price above has
    // no option of its own.
    ASSERT_EQ(options.size(), 3u);
    // Whole objects are compared, so an extra key would fail as well. The single unit has neither
    // a list price nor a discount.
    EXPECT_EQ(options[0], commerceJson(R"({"quantity":1,"unit_time":"Month","price":1000,"months":1,"type":"ppanel_q_1"})"));
    EXPECT_EQ(options[1], commerceJson(R"({"quantity":3,"unit_time":"Month","price":2850,"list_price":3000,"discount_percent":95.0,
                              "tier_discount_off_percent":5.0,"months":3,"type":"ppanel_q_3"})"));
    EXPECT_EQ(options[2]["price"], 9600);
    EXPECT_EQ(options[2]["tier_discount_off_percent"], 20.0);

    // the plan records read the converted JSON
    const PlanDetail detail = PlanDetail::fromJson(plan);
    // This must be an ASSERT, since the next line reads through the optional.
    ASSERT_TRUE(detail.billingOptions);
    EXPECT_EQ(detail.billingOptions->size(), 3);
    EXPECT_EQ(detail.yearPrice, 9600);
}

TEST(SecondDialectPlans, PeriodPricesCountBillingUnitsNotMonths)
{
    // A price of nullopt means that the period is not for sale and its key is null, which is
    // different from a price of 0.
    struct Case {
        const char *row;
        const char *key;
        std::optional<qint64> price;
    };
    // A quantity counts billing units: with a quarterly unit, half a year is 2 units and costs
    // 1000. A single discount object works like a list of one, so three years at 80% cost 240. For
    // the cut to whole cents, 3 * 1001 * 95% is 2852.85 and gives 2852. An unreadable discount is
    // ignored, and a row without a unit is sold by the month.
    const Case cases[] = {
        // a yearly plan priced 100 costs 100 for a year, 200 for two
        {R"({"unit_price":100,"unit_time":"Year"})", "year_price", 100},
        {R"({"unit_price":100,"unit_time":"Year"})", "two_year_price", 200},
        {R"({"unit_price":100,"unit_time":"Year"})", "month_price", std::nullopt}, // no twelfth of a year for sale
        {R"({"unit_price":100,"unit_time":"Year","discount":{"quantity":1,"discount":90}})", "year_price", 90},
        {R"({"unit_price":100,"unit_time":"Year","discount":{"quantity":3,"discount":80}})", "three_year_price", 240},
        {R"({"unit_price":500,"unit_time":"Quarter"})", "half_year_price", 1000},
        {R"({"unit_price":500,"unit_time":"Quarter"})", "month_price", std::nullopt},
        // plans sold by the week, day, hour or without a time limit have no monthly prices
        {R"({"unit_price":100,"unit_time":"Week","discount":[{"quantity":3,"discount":50}]})", "quarter_price", std::nullopt},
        {R"({"unit_price":300,"unit_time":"Day"})", "month_price", std::nullopt},
        {R"({"unit_price":300,"unit_time":"Day"})", "year_price", std::nullopt},
        {R"({"unit_price":50,"unit_time":"Hour"})", "month_price", std::nullopt},
        {R"({"unit_price":5000,"unit_time":"NoLimit"})", "month_price", std::nullopt},
        // tier prices are truncated to the cent, as the server charges them
        {R"({"unit_price":1,"unit_time":"Month","discount":[{"quantity":1,"discount":50}]})", "month_price", 0},
        {R"({"unit_price":1001,"unit_time":"Month","discount":[{"quantity":3,"discount":95}]})", "quarter_price", 2852},
        {R"({"unit_price":1000,"unit_time":"Month","discount":[{"quantity":3,"discount":87.5}]})", "quarter_price", 2625},
        {R"({"unit_price":999.5,"unit_time":"Month"})", "month_price", 1000}, // fractional cents are rounded
        {R"({"unit_price":0})", "year_price", 0},
        {R"({"unit_price":1000,"discount":[{"quantity":3,"discount":"abc"}]})", "quarter_price", 3000},
    };
    // The plan is const, and reading a missing key from a const object is not allowed in the JSON
    // library. Periods that are not sold must therefore be present as null.
    for (const Case &c : cases) {
        const Json plan = pa::subscribeRowToLegacyPlanJson(commerceJson(c.row));
        if (c.price)
            EXPECT_EQ(plan[c.key], *c.price) << c.row << " " << c.key;
        else
            EXPECT_TRUE(plan[c.key].is_null()) << c.row << " " << c.key;
    }
    // A negative unit price counts as no price: the key is left out and no options are built,
    // unlike a price of 0, which is kept.
    const Json noPrice = pa::subscribeRowToLegacyPlanJson(commerceJson(R"({"unit_price":-5})"));
    EXPECT_FALSE(noPrice.contains("unit_price"));
    EXPECT_FALSE(noPrice.contains("billing_options"));

    // A tier for quantity 1 adds no second option. The option carries the unit price of 100,
    // whereas year_price for the same row is 90 in the table above.
    const Json yearly = pa::subscribeBillingOptionsFromRow(commerceJson(R"({"unit_price":100,"unit_time":"Year","discount":{"quantity":1,"discount":90}})"));
    ASSERT_EQ(yearly.size(), 1u);
    EXPECT_EQ(yearly[0]["price"], 100);
    EXPECT_EQ(yearly[0]["months"], 12);
    // 100 means that the full price is paid, so the percentage is kept but there is no list price
    // to strike through.
    const Json minute = pa::subscribeBillingOptionsFromRow(commerceJson(R"({"unit_price":10,"unit_time":"Minute","discount":[{"quantity":1,"discount":100}]})"));
    ASSERT_EQ(minute.size(), 1u);
    EXPECT_EQ(minute[0]["discount_percent"], 100.0);
    EXPECT_FALSE(minute[0].contains("list_price"));

    // a day pass keeps its own quantities, in days
    const Json dayPlan = pa::subscribeRowToLegacyPlanJson(commerceJson(R"({"id":2,"name":"Pass","unit_price":300,"unit_time":"Day",
        "discount":[{"quantity":7,"discount":90}]})"));
    // Seven days cost 7 * 300 = 2100, and the tier of 90% makes that 1890.
    ASSERT_EQ(dayPlan["billing_options"].size(), 2u);
    EXPECT_EQ(dayPlan["billing_options"][1]["quantity"], 7);
    EXPECT_EQ(dayPlan["billing_options"][1]["unit_time"], "Day");
    EXPECT_EQ(dayPlan["billing_options"][1]["price"], 1890);
    const Plan listed = Plan::fromJson(dayPlan);
    EXPECT_EQ(listed.unitTime, QStringLiteral("Day"));
    ASSERT_TRUE(listed.billingOptions);
    EXPECT_EQ(listed.billingOptions->size(), 2);
    EXPECT_FALSE(listed.monthPrice);
    // Writing the plan out and reading it again must keep the options and their prices.
    EXPECT_EQ(Plan::fromJson(listed.toJson()).billingOptions->at(1).price, 1890);

    // The two period notations meet here: a year_price is 12 months, the same quantity as
    // ppanel_q_12. Keys are case-sensitive, and a reset has no quantity.
    EXPECT_EQ(pa::periodTypeToQuantity(QStringLiteral("ppanel_q_12")), 12);
    EXPECT_EQ(pa::periodTypeToQuantity(QStringLiteral("year_price")), 12);
    EXPECT_FALSE(pa::periodTypeToQuantity(QStringLiteral("Year_price")));
    EXPECT_FALSE(pa::periodTypeToQuantity(QStringLiteral("reset_price")));
}

TEST(SecondDialectOrders, OrderRowsAndCheckoutAnswers)
{
    // The row mixes the cases on purpose: blanks around the gateway id, half a cent in the amount
    // (2850.5 becomes 2851), and two payment ids, of which the one inside "payment" wins. Type 1
    // with quantity 3 becomes the period ppanel_q_3.
    const Json legacy = pa::orderRowToLegacyOrderJson(
        commerceJson(R"({"trade_no":" T1 ","order_no":"O1","status":5,"type":1,"quantity":3,"amount":2850.5,"payment":{"id":7,"platform":"P"},"payment_id":3})"));
    // the order number is "order_no"; "trade_no" is the gateway's payment id
    EXPECT_EQ(legacy["trade_no"], "O1");
    EXPECT_EQ(legacy["callback_no"], "T1");
    EXPECT_EQ(legacy["status"], 3);
    EXPECT_EQ(legacy["period"], "ppanel_q_3");
    EXPECT_EQ(legacy["total_amount"], 2851);
    EXPECT_EQ(legacy["payment_id"], 7);
    EXPECT_EQ(legacy["payment_method"], "P");
    // A recharge order has no plan period, so type 4 gets a period name of its own. Without a
    // gateway id, callback_no is null.
    const Json byOrderNo = pa::orderRowToLegacyOrderJson(commerceJson(R"({"order_no":"O1","type":4})"));
    EXPECT_EQ(byOrderNo["trade_no"], "O1");
    EXPECT_TRUE(byOrderNo["callback_no"].is_null());
    EXPECT_EQ(byOrderNo["period"], "ppanel_recharge");
    EXPECT_NO_THROW(Order::fromJson(legacy));

    // Several states of this dialect fall together: 3 and 4 both become 2, while 1 and the
    // unmapped 6 become 0. A status given as text is converted like a number.
    struct Status {
        const char *in;
        int out;
    };
    for (const Status &s : {Status{"2", 1}, Status{"3", 2}, Status{"4", 2}, Status{"5", 3}, Status{"1", 0}, Status{"6", 0}, Status{"\"5\"", 3}})
        EXPECT_EQ(pa::orderRowToLegacyOrderJson(Json{{"status", commerceJson(s.in)}})["status"], s.out) << s.in;

    // The result pairs the payment text with its type: 0 is a QR code to show, 1 is a link to open
    // or an order already paid. An accepted answer without usable data gives nullopt.
    struct Checkout {
        const char *body;
        std::optional<std::pair<QString, int>> result;
    };
    using P = std::pair<QString, int>;
    // A stated type decides first: "ReDiReCt" matches in any case, and 5 becomes 1 like the other
    // non-zero number. Without a type the data decides: a qr_code key or "qrcode" in the address
    // gives 0.
    const Checkout cases[] = {
        {R"({"code":200,"data":"true"})", P{"true", 1}},
        {R"({"code":200,"data":"SUCCESS"})", P{"SUCCESS", 1}},
        {R"({"code":200,"data":{"qr_code":"weixin://x"}})", P{"weixin://x", 0}},
        {R"({"code":200,"type":"ReDiReCt","data":{"url":"alipay://x"}})", P{"alipay://x", 1}},
        {R"({"code":200,"type":5,"data":"x"})", P{"x", 1}},
        {R"({"code":200,"type":0,"data":"x"})", P{"x", 0}},
        {R"({"code":200,"data":"https://pay.example/qrcode/1"})", P{"https://pay.example/qrcode/1", 0}},
        {R"({"code":200,"data":{"stripe":{"url":"https://s/1"}}})", P{"https://s/1", 1}},
        {R"({"code":200,"data":{"type":"balance"}})", P{"success", 1}}, // paid from the balance at once
        {R"({"code":200,"data":null})", std::nullopt},
        {R"({"code":200,"data":"null"})", std::nullopt},
    };
    for (const Checkout &c : cases)
        EXPECT_EQ(pa::checkoutResultFromEnvelope(commerceJson(c.body)), c.result) << c.body;
    // A refused envelope throws, so it can be told apart from an accepted one without data, which
    // returns nullopt.
    EXPECT_THROW(pa::checkoutResultFromEnvelope(commerceJson(R"({"code":500,"msg":"no"})")), MessageException);
    // This check is narrower than truthy(): case does not matter, but "yes" does not mean that an
    // order is paid.
    EXPECT_TRUE(pa::checkoutDataMeansPaid(QStringLiteral("True")));
    EXPECT_FALSE(pa::checkoutDataMeansPaid(QStringLiteral("yes")));

    // A blank "payment" is filled from "platform", the fee becomes text as in the primary dialect,
    // and a blank icon is removed.
    const Json method = pa::_normalizePpanelPaymentMethodRow(commerceJson(R"({"platform":"P","payment":"","fee_percent":2.5,"icon":"  "})"));
    EXPECT_EQ(method["payment"], "P");
    EXPECT_EQ(method["handling_fee_percent"], "2.5");
    EXPECT_FALSE(method.contains("icon"));
}

TEST(PlanRenewGate, MessagesAreRecognisedAndLocalized)
{
    const auto &l10n = appLocalizations();
    // The known panel text is found behind the "Exception: " prefix too, so the match is not on
    // the whole string.
    EXPECT_EQ(localizePanelOrderMessage(QString::fromUtf8("Exception: 该订阅已售罄，请更换其它订阅")), l10n.planSoldOutBlocked());
    // When both texts occur, the expired message wins, although the sold-out text would match as
    // well.
    EXPECT_EQ(localizePanelOrderMessage(QString::fromUtf8("订阅已过期，请更换其它订阅 该订阅已售罄，请更换其它订阅")), l10n.planExpiredRenewBlocked());
    EXPECT_EQ(localizePanelOrderMessage(QStringLiteral("   ")), QString());
    // An unknown message is passed on with its blanks trimmed, so the panel's own words are not
    // lost.
    EXPECT_EQ(localizePanelOrderMessage(QStringLiteral("  other ")), QStringLiteral("other"));
    EXPECT_TRUE(messageIndicatesCannotRenew(QStringLiteral("THIS SUBSCRIPTION CANNOT BE RENEWED, PLEASE CHANGE TO ANOTHER SUBSCRIPTION")));
    EXPECT_TRUE(messageIndicatesPendingOrder(QString::fromUtf8("您有未付款或开通中的订单")));
    EXPECT_TRUE(isSubscriptionPlanNotExistError(l10n.subscriptionPlanNotExist()));
    PlanDetail hidden;
    hidden.id = 4;
    // Renewal is blocked when the plan is not shown and is also the one the user holds. Another
    // plan id, no plan id, or show set to 1 lifts the block.
    EXPECT_TRUE(isPanelExpiredRenewBlocked(hidden, 4, true));
    EXPECT_FALSE(isPanelExpiredRenewBlocked(hidden, 5, true));
    EXPECT_FALSE(isPanelExpiredRenewBlocked(hidden, std::nullopt, true));
    hidden.show = 1;
    EXPECT_FALSE(isPanelExpiredRenewBlocked(hidden, 4, true));
    EXPECT_EQ(orderStatusText(4), QStringLiteral("Deduction"));
    EXPECT_EQ(orderStatusText(7), QStringLiteral("Unknown"));
}

// ---- operations, primary dialect ----

TEST_F(Commerce, PrimaryPlansAndCoupons)
{
    // These checks use the first dialect's paths and fixture rows.
    makeServices("v2board");
    auto plans = commerceAwait(api->fetchPlans());
    ASSERT_TRUE(plans->value) << plans->errorText().toStdString();
    // The list holds both plans here, the hidden one included. The second dialect's test expects
    // hidden plans to be left out.
    ASSERT_EQ(plans->value->data.size(), 2);
    EXPECT_EQ(plans->value->data[0]->monthPrice, 1000);

    auto missing = commerceAwait(api->fetchPlanDetail(99));
    EXPECT_EQ(missing->errorText(), QStringLiteral("Subscription plan does not exist"));
    // The error text is built from the HTTP status; the "x" in the answer's body must not show up
    // in it.
    sim.setOverride(QStringLiteral("/api/v1/user/plan/fetch"), Reply::json(Json{{"message", "x"}}, 404), 1);
    auto notFound = commerceAwait(api->fetchPlanDetail(1));
    EXPECT_EQ(notFound->errorText(), QStringLiteral("Failed to get plan detail: 404"));

    auto coupon = commerceAwait(api->checkCoupon(QStringLiteral("HALF"), 1));
    ASSERT_TRUE(coupon->value) << coupon->errorText().toStdString();
    const Coupon c = Coupon::fromJson(*coupon->value);
    // Half of 999 is 499.5, and the price to pay comes out as 500.
    EXPECT_EQ(c.calculateDiscountedPrice(999), 500);
    auto badCoupon = commerceAwait(api->checkCoupon(QStringLiteral("NOPE"), 1));
    // The panel's refusal reaches the caller unchanged.
    EXPECT_EQ(badCoupon->errorText(), QString::fromUtf8("优惠券无效"));
}

// The steps build on each other: the unpaid order blocks a second one, cancelling it makes room
// for the next, and the final count of orders depends on what was created before.
TEST_F(Commerce, PrimaryCreateCheckoutAndCancel)
{
    makeServices("v2board");
    const auto &l10n = appLocalizations();

    // refusals: a sold-out plan in the user's language, an unsold period
    auto soldOut = commerceAwait(api->createOrder(2, QStringLiteral("month_price"), std::nullopt));
    EXPECT_EQ(soldOut->errorText(), l10n.planSoldOutBlocked());
    // Plan 1 is for sale but has no quarterly price, so the refusal concerns the period and not
    // the plan.
    auto noPeriod = commerceAwait(api->createOrder(1, QStringLiteral("quarter_price"), std::nullopt));
    EXPECT_EQ(noPeriod->errorText(), QString::fromUtf8("该订阅周期无法进行购买，请选择其它周期"));

    auto created = commerceAwait(api->createOrder(1, QStringLiteral("month_price"), QStringLiteral("HALF")));
    ASSERT_TRUE(created->value) << created->errorText().toStdString();
    const QString tradeNo = *created->value;
    // The last recorded request is the one just sent, so this has to be read before another order
    // is saved. The body carries the plan id as text.
    const Json save = sim.requestsTo(QStringLiteral("/api/v1/user/order/save")).back().request.bodyJson();
    EXPECT_EQ(save["coupon_code"], "HALF");
    EXPECT_EQ(save["plan_id"], "1");

    // a second order while one is unpaid is refused with a pending-order text
    auto pending = commerceAwait(api->createOrder(1, QStringLiteral("month_price"), std::nullopt));
    EXPECT_TRUE(messageIndicatesPendingOrder(pending->errorText())) << pending->errorText().toStdString();

    auto detail = commerceAwait(api->fetchOrderDetail(tradeNo));
    ASSERT_TRUE(detail->value) << detail->errorText().toStdString();
    // The monthly price of 1000 with the 50 percent coupon splits into 500 to pay and 500 off.
    EXPECT_EQ(detail->value->totalAmount, 500);
    EXPECT_EQ(detail->value->discountAmount, 500);

    auto methods = commerceAwait(api->fetchPaymentMethods());
    ASSERT_TRUE(methods->value) << methods->errorText().toStdString();
    ASSERT_EQ(methods->value->size(), 3);
    EXPECT_EQ(methods->value->at(1).handlingFeePercent, "2.5");

    // checkout sends Origin and Referer of the API root; QR and link kinds
    auto qr = commerceAwait(api->submitPayment(tradeNo, 1));
    // Method 1 has the kind "qr", so the answer must have type 0.
    ASSERT_TRUE(qr->value) << qr->errorText().toStdString();
    EXPECT_EQ((*qr->value)["type"], 0);
    const auto checkout = sim.requestsTo(QStringLiteral("/api/v1/user/order/checkout")).back().request;
    // The Origin has no trailing slash, the Referer has one. The token is sent bare, without a
    // scheme word in front.
    EXPECT_EQ(checkout.header("Origin"), sim.httpBase().toUtf8());
    EXPECT_EQ(checkout.header("Referer"), sim.httpBase().toUtf8() + "/");
    EXPECT_EQ(checkout.header("Authorization"), "tok-1");
    // The order is still unpaid, so the same number can be checked out again with another method.
    auto link = commerceAwait(api->submitPayment(tradeNo, 2));
    ASSERT_TRUE(link->value);
    EXPECT_EQ((*link->value)["type"], 1);

    auto cancelled = commerceAwait(api->cancelOrder(tradeNo));
    ASSERT_TRUE(cancelled->value) << cancelled->errorText().toStdString();
    EXPECT_TRUE(*cancelled->value);
    auto again = commerceAwait(api->cancelOrder(tradeNo));
    // A second cancel is refused, because the order is no longer waiting for payment.
    EXPECT_EQ(again->errorText(), QString::fromUtf8("只可以取消待支付订单"));
    auto status = commerceAwait(api->checkOrderStatus(tradeNo));
    // Status 2 is the state of a cancelled order.
    EXPECT_EQ(status->value, 2);

    // a paid order: balance pays at once
    auto second = commerceAwait(api->createOrder(1, QStringLiteral("year_price"), std::nullopt));
    // This succeeds because the first order was cancelled; an unpaid one would still block it.
    ASSERT_TRUE(second->value) << second->errorText().toStdString();
    // Method 3 is the balance here. The checkout data itself says that the order is paid, and the
    // status after it is 3.
    auto paid = commerceAwait(api->submitPayment(*second->value, 3));
    ASSERT_TRUE(paid->value) << paid->errorText().toStdString();
    EXPECT_TRUE(pa::checkoutDataMeansPaid(QString::fromStdString((*paid->value)["data"].get<std::string>())));
    auto paidStatus = commerceAwait(api->checkOrderStatus(*second->value));
    EXPECT_EQ(paidStatus->value, 3);
    auto list = commerceAwait(api->fetchOrders());
    ASSERT_TRUE(list->value) << list->errorText().toStdString();
    // One cancelled and one paid order. The refused attempts left no orders behind, and the
    // recharge comes after this count.
    EXPECT_EQ(list->value->data.size(), 2);

    // In this dialect a recharge goes through the same save address as a purchase, with plan id 0
    // and the amount as text.
    auto topUp = commerceAwait(api->createBalanceRechargeOrder(500, 2));
    ASSERT_TRUE(topUp->value) << topUp->errorText().toStdString();
    const Json deposit = sim.requestsTo(QStringLiteral("/api/v1/user/order/save")).back().request.bodyJson();
    EXPECT_EQ(deposit["deposit_amount"], "500");
    EXPECT_EQ(deposit["plan_id"], "0");

    // Previews belong to the second dialect, so this one gives no value.
    auto preview = commerceAwait(api->previewPpanelOrder(std::nullopt, 1, 1));
    EXPECT_FALSE(preview->value);

    // This comes last because it removes the token that the calls above need.
    api->setTokenInMemory(std::nullopt);
    auto anonymous = commerceAwait(api->createOrder(1, QStringLiteral("month_price"), std::nullopt));
    EXPECT_EQ(anonymous->errorText(), l10n.notLoggedInCannotCreateOrder());
}

// A time-out does not tell whether the server has created the order, and sending the request again
// could create a second one. The request must therefore arrive exactly once.
TEST_F(Commerce, CreateAndCheckoutAreNeverReplayedAfterATimeOut)
{
    makeServices("v2board");
    const QString save = QStringLiteral("/api/v1/user/order/save");
    // The server accepts the request but gives no answer, so the client's own time limit has to
    // end it.
    sim.setOverride(save, Reply::of(Reply::Mode::stall));
    // Time is moved by hand from here on, which lets the test pass the time limit without waiting
    // for it.
    FakeClock clock;
    // run() is used instead of commerceAwait, because the task cannot finish before the clock is
    // moved.
    auto created = run(api->createOrder(1, QStringLiteral("month_price"), std::nullopt));
    // The request must have reached the simulator before the clock moves; otherwise the time-out
    // could hit before anything was sent.
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(save) == 1; }));
    // The condition is never true, so this simply lets the event loop run for a short while.
    testutil::waitUntil([] { return false; }, 50);
    clock.advance(35'000);
    ASSERT_TRUE(testutil::waitUntil([created] { return created->done; }));
    EXPECT_EQ(created->errorText(), appLocalizations().createOrderFailedNetwork());
    // no replay, no failover afterwards either
    for (int i = 0; i < 4; ++i) {
        // Four steps of 5 seconds add up to 20 more. The event loop gets a turn after each, so a
        // delayed retry would have the chance to be sent and counted.
        clock.advance(5'000);
        testutil::waitUntil([] { return false; }, 30);
    }
    EXPECT_EQ(sim.countOf(save), 1);

    // the second dialect's purchase likewise
    makeServices("ppanel");
    const QString purchase = QStringLiteral("/v1/public/order/purchase");
    sim.setOverride(purchase, Reply::of(Reply::Mode::stall));
    auto second = run(api->createOrder(7, QStringLiteral("ppanel_q_1"), std::nullopt));
    // The same order of steps as above: wait for the request to arrive, let the loop settle, then
    // move the clock past the time limit.
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(purchase) == 1; }));
    testutil::waitUntil([] { return false; }, 50);
    clock.advance(35'000);
    ASSERT_TRUE(testutil::waitUntil([second] { return second->done; }));
    // Here it is enough that the call failed; the wording of the error is not checked.
    EXPECT_FALSE(second->value);
    for (int i = 0; i < 4; ++i) {
        clock.advance(5'000);
        testutil::waitUntil([] { return false; }, 30);
    }
    EXPECT_EQ(sim.countOf(purchase), 1);
}

// ---- operations, second dialect ----

TEST_F(Commerce, SecondDialectPlansCreateCheckoutAndCancel)
{
    // The second dialect has its own paths, its own fixture rows and other payment ids.
    makeServices("ppanel");
    const auto &l10n = appLocalizations();

    auto plans = commerceAwait(api->fetchPlans());
    ASSERT_TRUE(plans->value) << plans->errorText().toStdString();
    ASSERT_EQ(plans->value->data.size(), 2); // the hidden plan is left out, sorted by sort
    // "Yearly" has sort 1 and comes before "Monthly" with sort 2, the reverse of the fixture
    // order.
    EXPECT_EQ(plans->value->data[0]->name, "Yearly");
    EXPECT_EQ(plans->value->data[0]->yearPrice, 100);
    EXPECT_EQ(plans->value->data[1]->quarterPrice, 2850);
    // A plan missing from the list can still be fetched by its id.
    auto hidden = commerceAwait(api->fetchPlanDetail(9));
    ASSERT_TRUE(hidden->value) << hidden->errorText().toStdString();
    EXPECT_EQ(hidden->value->name, "Sold out");
    auto missing = commerceAwait(api->fetchPlanDetail(99));
    EXPECT_TRUE(isSubscriptionPlanNotExistError(missing->error));

    auto preview = commerceAwait(api->previewPpanelOrder(std::nullopt, 3, 7));
    ASSERT_TRUE(preview->value) << preview->errorText().toStdString();
    // Three months of plan 7 cost 3 * 1000 at 95%, which is 2850, the same amount as the converted
    // quarter_price.
    EXPECT_EQ(preview->value->amount, 2850);

    // refusals come as HTTP 200 with a failing code: the message, localized
    auto soldOut = commerceAwait(api->createOrder(9, QStringLiteral("ppanel_q_1"), std::nullopt));
    EXPECT_EQ(soldOut->errorText(), l10n.planSoldOutBlocked());
    // A one-time price has no quantity in this dialect, so the order cannot be formed and the
    // general failure text is given.
    auto noQuantity = commerceAwait(api->createOrder(7, QStringLiteral("onetime_price"), std::nullopt));
    EXPECT_EQ(noQuantity->errorText(), l10n.createOrderFailed());

    // Earlier calls may already have been counted at this address, so the check below compares
    // with this number and not with zero.
    const int before = sim.countOf(QStringLiteral("/v1/public/order/purchase"));
    // quarter_price is turned into quantity 3. The coupon consists of blanks and must be left out
    // of the body, not sent empty.
    auto created = commerceAwait(api->createOrder(7, QStringLiteral("quarter_price"), QStringLiteral("  ")));
    ASSERT_TRUE(created->value) << created->errorText().toStdString();
    EXPECT_EQ(sim.countOf(QStringLiteral("/v1/public/order/purchase")), before + 1);
    const Json body = sim.requestsTo(QStringLiteral("/v1/public/order/purchase")).back().request.bodyJson();
    // The body carries numbers here, unlike the primary dialect, which sends the plan id as text.
    EXPECT_EQ(body["quantity"], 3);
    EXPECT_EQ(body["subscribe_id"], 7);
    EXPECT_FALSE(body.contains("coupon"));
    const QString orderNo = *created->value;

    auto detail = commerceAwait(api->fetchOrderDetail(orderNo));
    ASSERT_TRUE(detail->value) << detail->errorText().toStdString();
    EXPECT_EQ(detail->value->totalAmount, 2850);
    EXPECT_EQ(detail->value->status, 0);
    // The order was created as quarter_price but reads back as ppanel_q_3, because the period is
    // rebuilt from the quantity.
    EXPECT_EQ(detail->value->period, "ppanel_q_3");

    auto methods = commerceAwait(api->fetchPaymentMethods());
    ASSERT_TRUE(methods->value) << methods->errorText().toStdString();
    ASSERT_EQ(methods->value->size(), 3);
    // The conversion fills payment from "platform", drops the blank icon and turns both kinds of
    // fee from numbers into text.
    EXPECT_EQ(methods->value->at(0).payment, "balance");
    EXPECT_FALSE(methods->value->at(0).icon);
    EXPECT_EQ(methods->value->at(1).handlingFeePercent, "1.5");
    EXPECT_EQ(methods->value->at(2).handlingFeeFixed, "30");

    // cancel: succeeds once; a refused envelope (HTTP 200, failing code) is an error
    auto cancelled = commerceAwait(api->cancelOrder(orderNo));
    ASSERT_TRUE(cancelled->value) << cancelled->errorText().toStdString();
    auto again = commerceAwait(api->cancelOrder(orderNo));
    // The refusal arrives with HTTP 200, so the code in the body has to be checked, or this would
    // pass as a second success.
    EXPECT_EQ(again->errorText(), QStringLiteral("Order status error"));
    auto status = commerceAwait(api->checkOrderStatus(orderNo));
    EXPECT_EQ(status->value, 2);

    // purchase with QR payment, then checkout: the return address goes along
    auto qrOrder = commerceAwait(api->createPpanelPlanOrderWithPayment(std::nullopt, 2, QStringLiteral("ppanel_q_1"), 7, std::nullopt));
    ASSERT_TRUE(qrOrder->value) << qrOrder->errorText().toStdString();
    // The purchase alone brings no checkout data; it has to be asked for with submitPayment.
    EXPECT_FALSE(qrOrder->value->checkout);
    auto qr = commerceAwait(api->submitPayment(qrOrder->value->orderNo, 2));
    ASSERT_TRUE(qr->value) << qr->errorText().toStdString();
    EXPECT_EQ((*qr->value)["type"], 0);
    const auto checkout = sim.requestsTo(QStringLiteral("/v1/public/portal/order/checkout")).back().request;
    EXPECT_EQ(checkout.header("Authorization"), "tok-1");
    // The checkout body names the order "orderNo", while the order rows of this dialect use
    // "order_no".
    EXPECT_EQ(checkout.bodyJson()["orderNo"], qrOrder->value->orderNo.toStdString());
    EXPECT_TRUE(checkout.bodyJson().contains("returnUrl"));
    // an already closed order is refused with the envelope's message
    ASSERT_TRUE(commerceAwait(api->cancelOrder(qrOrder->value->orderNo))->value);
    auto closed = commerceAwait(api->submitPayment(qrOrder->value->orderNo, 2));
    EXPECT_EQ(closed->errorText(), QStringLiteral("Order status error"));

    // a balance payment is paid at once
    auto balanceOrder = commerceAwait(api->createPpanelPlanOrderWithPayment(std::nullopt, 1, QStringLiteral("ppanel_q_1"), 8, std::nullopt));
    // Method 1 is the balance in this dialect, and plan 8 is sold by the year, so one unit is one
    // year.
    ASSERT_TRUE(balanceOrder->value) << balanceOrder->errorText().toStdString();
    auto paid = commerceAwait(api->submitPayment(balanceOrder->value->orderNo, 1));
    ASSERT_TRUE(paid->value) << paid->errorText().toStdString();
    EXPECT_TRUE(pa::checkoutDataMeansPaid(QString::fromStdString((*paid->value)["data"].get<std::string>())));
    auto paidStatus = commerceAwait(api->checkOrderStatus(balanceOrder->value->orderNo));
    // After a balance payment the status is 1 here, whereas the primary test ends at 3.
    EXPECT_EQ(paidStatus->value, 1);

    // an accepted answer of an unknown kind says so, not "success"
    sim.setOverride(QStringLiteral("/v1/public/portal/order/checkout"),
                    Reply::json(Json{{"code", 200}, {"msg", "success"}, {"data", Json{{"type", "crypto"}}}}), 1);
    // The envelope says "success" although its data cannot be used. The error must name the
    // unknown kind, since the envelope's message would mislead the user.
    auto odd = commerceAwait(api->submitPayment(orderNo, 1));
    EXPECT_FALSE(odd->value);
    EXPECT_NE(odd->errorText(), QStringLiteral("success"));
    EXPECT_TRUE(odd->errorText().contains(QStringLiteral("crypto"))) << odd->errorText().toStdString();

    auto topUp = commerceAwait(api->createPpanelBalanceRechargeOrder(1234, 3));
    ASSERT_TRUE(topUp->value) << topUp->errorText().toStdString();
    // The recharge has an address of its own in this dialect, and the amount is sent as a number.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("/v1/public/order/recharge")).back().request.bodyJson()["amount"], 1234);

    auto list = commerceAwait(api->fetchOrders());
    ASSERT_TRUE(list->value) << list->errorText().toStdString();
    // The four are the two cancelled orders, the one paid from the balance and the recharge. The
    // sold-out attempt added none.
    EXPECT_EQ(list->value->data.size(), 4);

    // This task has no result, so it goes through runVoid, and value tells whether it finished
    // without an error.
    auto next = runVoid(api->startNextSubscriptionPeriod());
    ASSERT_TRUE(testutil::waitUntil([next] { return next->done; }));
    EXPECT_TRUE(next->value) << next->errorText().toStdString();
}
