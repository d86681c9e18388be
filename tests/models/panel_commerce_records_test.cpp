// Plan, coupon, order and payment records: tolerant and strict readers and the
// coupon price arithmetic (integer cents, halves away from zero).
#include "models/order.h"
#include "models/panel_json.h"
#include "models/payment.h"
#include "models/plan.h"

#include <gtest/gtest.h>

namespace {
Json commerceJson(const char *text) { return Json::parse(text); }
// Supplies the name without which Plan::fromJson throws, so a case needs to give just the field it
// is about; an extra key equal to id or name replaces the default.
Json planJson(Json extra = Json::object())
{
    Json p = {{"id", 1}, {"name", "Basic"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p[it.key()] = it.value();
    return p;
}
} // namespace

// Both readers cut 1.9 to 1 and take true as 1. They part on texts: "1" counts as 0 for the plan
// but is parsed to 1 for the detail.
TEST(PlanRecords, IntegerReadersOfPlanAndDetailDiffer)
{
    struct Case {
        const char *show;
        qint64 plan;
        qint64 detail;
    };
    for (const Case &c : {Case{"true", 1, 1}, Case{"1.9", 1, 1}, Case{"\"1\"", 0, 1}, Case{"null", 0, 0}, Case{"false", 0, 0}}) {
        EXPECT_EQ(Plan::fromJson(planJson({{"show", commerceJson(c.show)}})).show, c.plan) << c.show;
        EXPECT_EQ(PlanDetail::fromJson(planJson({{"show", commerceJson(c.show)}})).show, c.detail) << c.show;
    }
    // An empty out means the price counts as not given. A price reader parses whole-number texts,
    // so "1200" gives 1200, and rounds halves away from zero, so -0.5 gives -1.
    struct Price {
        const char *in;
        std::optional<qint64> out;
    };
    // fractional cents are rounded, never truncated; texts must be integers
    for (const Price &c : {Price{"\"1200\"", 1200}, Price{"\"12.5\"", std::nullopt}, Price{"true", 1}, Price{"{}", std::nullopt},
                           Price{"1199.5", 1200}, Price{"1199.4", 1199}, Price{"-0.5", -1}, Price{"null", std::nullopt}})
        EXPECT_EQ(Plan::fromJson(planJson({{"month_price", commerceJson(c.in)}})).monthPrice, c.out) << c.in;
}

TEST(PlanRecords, CatalogueReadIsStrictAboutNamesAndTheList)
{
    // One row without a name refuses the whole catalogue, and the list itself may not be null.
    EXPECT_THROW(PlanResponse::fromJson(commerceJson(R"({"data":[{"id":1,"name":"a"},{"id":2}]})")), std::exception);
    EXPECT_THROW(PlanResponse::fromJson(commerceJson(R"({"data":null})")), std::exception);
    EXPECT_THROW(Plan::fromJson(commerceJson(R"({"name":"a","content":5})")), std::exception);
    // Null content is allowed, whereas the number 5 above was refused.
    const PlanResponse r = PlanResponse::fromJson(commerceJson(R"({"data":[{"id":2,"name":"b","show":2,"renew":0,"content":null}]})"));
    ASSERT_EQ(r.data.size(), 1);
    const Json back = r.data[0]->toJson();
    // The switches are held as integers but written as booleans, so the 2 read above comes out as
    // true.
    EXPECT_EQ(back["show"], true);
    EXPECT_EQ(back["renew"], false);
    // The input had five keys, yet 22 are written: fields that were not given still get their key.
    EXPECT_EQ(back.size(), 22u);
    EXPECT_EQ(back.begin().key(), "id");
}

TEST(PlanRecords, DetailBillingOptionsAndEmptyDetail)
{
    // The detail reader does not insist on a name; an empty object gives id 0 and an empty name,
    // where Plan would throw.
    const PlanDetail empty = PlanDetail::fromJson(Json::object());
    EXPECT_EQ(empty.id, 0);
    EXPECT_EQ(empty.name, "");
    EXPECT_FALSE(empty.billingOptions);
    // An empty list is treated like a missing one, so callers have a single "no options" case to
    // test.
    EXPECT_FALSE(PlanDetail::fromJson(commerceJson(R"({"billing_options":[]})")).billingOptions);

    // Only the last entry survives: the first is dropped for its price of 0 and the second because
    // it is not an object.
    const PlanDetail d = PlanDetail::fromJson(commerceJson(R"({"billing_options":[{"price":0},"x",{"price":990,"quantity":3}]})"));
    ASSERT_TRUE(d.billingOptions);
    ASSERT_EQ(d.billingOptions->size(), 1);
    const PlanBillingOption &o = d.billingOptions->at(0);
    EXPECT_EQ(o.quantity, 3);
    EXPECT_EQ(o.price, 990);
    // Neither months, unit nor type was in the input: months follows the quantity of 3, the unit
    // falls back to Month, and the type is built from the quantity.
    EXPECT_EQ(o.months, 3);
    EXPECT_EQ(o.unitTime, "Month");
    EXPECT_EQ(o.type, "ppanel_q_3");

    // With no percentage given it is worked out from the prices: (3000 - 2850) / 3000 is 5 %. A
    // number that is given is used as it stands.
    EXPECT_EQ(PlanBillingOption::fromJson(commerceJson(R"({"list_price":3000,"price":2850})")).tierDiscountOffPercent, 5.0);
    EXPECT_FALSE(PlanBillingOption::fromJson(commerceJson(R"({"tier_discount_off_percent":"abc"})")).tierDiscountOffPercent);
    EXPECT_EQ(PlanBillingOption::fromJson(commerceJson(R"({"tier_discount_off_percent":12.5})")).tierDiscountOffPercent, 12.5);
}

// Type 1 takes a fixed amount in cents off the price, and type 2 a percentage. Rounding applies to
// the price that is left, not to the discount: 25 % off 2 leaves 1.5, which becomes 2.
TEST(CouponArithmetic, DiscountedPriceTable)
{
    struct Case {
        qint64 type, value, price, expected;
    };
    const Case cases[] = {
        {1, 300, 1000, 700}, {1, 1500, 1000, 0}, // amount off, never below zero
        {2, 50, 999, 500},                       // 499.5 rounds away from zero
        {2, 15, 999, 849},                       // 849.15
        {2, 50, 1, 1},                           // 0.5 -> 1
        {2, 50, 3, 2},                           // 1.5 -> 2
        {2, 25, 2, 2},                           // 1.5 -> 2
        {2, 120, 999, 0},                        // more than 100 % off
        {2, 0, 999, 999},
        {3, 50, 999, 999}, // unknown type: unchanged
    };
    for (const Case &c : cases) {
        Coupon coupon;
        coupon.type = c.type;
        coupon.value = c.value;
        EXPECT_EQ(coupon.calculateDiscountedPrice(c.price), c.expected) << c.type << "/" << c.value << "/" << c.price;
    }
}

// For type 2 the text states what is left to pay, in tenths of the price: 20 % off gives (100 -
// 20) / 10 = 8, and 15 % off gives 8.5. Type 1 prints cents as units with two decimals, so 1999
// becomes 19.99. An unknown type gives an empty text.
TEST(CouponArithmetic, DescriptionsAndReader)
{
    struct Case {
        qint64 type, value;
        const char *text;
    };
    for (const Case &c : {Case{1, 500, "-¥5.00"}, Case{1, 1999, "-¥19.99"}, Case{2, 20, "8折"}, Case{2, 15, "8.5折"}, Case{2, 0, "10折"},
                          Case{2, 120, "-2折"}, Case{0, 5, ""}}) {
        Coupon coupon;
        coupon.type = c.type;
        coupon.value = c.value;
        EXPECT_EQ(coupon.getDiscountDescription(), QString::fromUtf8(c.text));
    }
    Coupon dollars;
    dollars.type = 1;
    dollars.value = 250;
    // The symbol passed in replaces the default ¥; the amount is formatted the same way.
    EXPECT_EQ(dollars.getDiscountDescription(QStringLiteral("$")), "-$2.50");
    // The plan limit may be null but not a comma-separated text, while the type is also read from
    // a text such as "2".
    EXPECT_THROW(Coupon::fromJson(commerceJson(R"({"limit_plan_ids":"1,2"})")), std::exception);
    const Coupon c = Coupon::fromJson(commerceJson(R"({"code":"X","name":"N","type":"2","value":15,"limit_plan_ids":null})"));
    EXPECT_EQ(c.type, 2);
    EXPECT_EQ(c.value, 15);
}

TEST(OrderRecords, StrictOrderReader)
{
    // A null plan is not left empty: a placeholder named "Unknown plan" stands in, which is why
    // the check below reads the name without testing the pointer.
    const Order o = Order::fromJson(commerceJson(R"({"total_amount":1200.0,"surplus_order_ids":[3,5],"plan":null,"trade_no":"T"})"));
    EXPECT_EQ(o.totalAmount, 1200);
    ASSERT_TRUE(o.surplusOrderIds);
    EXPECT_EQ(*o.surplusOrderIds, (QList<qint64>{3, 5}));
    EXPECT_EQ(o.plan->name, "Unknown plan");
    EXPECT_EQ(Order::fromJson(commerceJson(R"({"total_amount":1199.5})")).totalAmount, 1200); // money rounds
    // Amounts must be JSON numbers here; a text amount in one row refuses the whole response.
    EXPECT_THROW(OrderResponse::fromJson(commerceJson(R"({"data":[{"total_amount":"1200"}]})")), std::exception);
    EXPECT_THROW(Order::fromJson(commerceJson(R"({"status":true})")), std::exception);
    EXPECT_THROW(Order::fromJson(commerceJson(R"({"plan":{"id":1}})")), std::exception); // plan without a name
    // equality: plans by identity
    const Json same = commerceJson(R"({"trade_no":"T"})");
    const Order a = Order::fromJson(same);
    // Both orders come from the same JSON without a plan, but each read makes a plan object of its
    // own, so they differ. Code that looks for changes must not expect two reads of one order to
    // be equal.
    EXPECT_FALSE(a == Order::fromJson(same));
    EXPECT_TRUE(a == a);
}

TEST(OrderRecords, TolerantDetailAndPaymentMethod)
{
    // Bad values are dropped one by one instead of failing the record: the ids keep 1 and the
    // parsed "2" but lose null and "x", the plan that is not an object becomes empty, and the
    // numeric payment_url turns into text.
    const OrderDetail d = OrderDetail::fromJson(
        commerceJson(R"({"total_amount":"1200","paid_at":"abc","surplus_order_ids":[1,"2",null,"x"],"plan":5,"payment_url":5,"status":4})"));
    EXPECT_EQ(d.totalAmount, 1200);
    EXPECT_FALSE(d.paidAt);
    EXPECT_EQ(d.surplusOrderIds, (QList<qint64>{1, 2}));
    EXPECT_FALSE(d.plan);
    EXPECT_EQ(d.paymentUrl, "5");
    EXPECT_EQ(OrderDetail::fromJson(commerceJson(R"({"total_amount":true})")).totalAmount, 0);
    // A text in place of the id list leaves it empty, where a list with bad entries keeps the good
    // ones.
    EXPECT_FALSE(OrderDetail::fromJson(commerceJson(R"({"surplus_order_ids":"1,2"})")).surplusOrderIds);
    // Tolerance has limits: a trade number that is not a text still throws.
    EXPECT_THROW(OrderDetail::fromJson(commerceJson(R"({"trade_no":5})")), std::exception);
    // Two reads of the same JSON are equal here, unlike with Order.
    EXPECT_EQ(OrderDetail::fromJson(commerceJson(R"({"t":1})")), OrderDetail::fromJson(commerceJson(R"({"t":1})")));

    // The id is parsed from text, a null name becomes empty, the blank icon is kept untrimmed and
    // the numeric fee is stored as text. A name that is a number is refused.
    const Json row = commerceJson(R"({"id":"7","name":null,"payment":"alipay","icon":" ","handling_fee_fixed":100})");
    const PaymentMethod m = PaymentMethod::fromJson(row);
    EXPECT_EQ(m.id, 7);
    EXPECT_EQ(m.name, "");
    EXPECT_EQ(m.icon, " ");
    EXPECT_EQ(m.handlingFeeFixed, "100");
    EXPECT_EQ(m, PaymentMethod::fromJson(row));
    EXPECT_THROW(PaymentMethod::fromJson(commerceJson(R"({"name":1})")), std::exception);
}

TEST(OrderRecords, WritersKeepTheirKeyOrder)
{
    // Joining the keys in walking order turns a moved, missing or extra key into a plain text
    // difference.
    auto keys = [](const Json &object) {
        QStringList out;
        for (auto it = object.begin(); it != object.end(); ++it)
            out << QString::fromStdString(it.key());
        return out.join(QLatin1Char(','));
    };
    // The run of keys both writers share: Order puts one key before it, while OrderDetail puts
    // three before and three after. A new common field belongs here.
    const QString shared = QStringLiteral("plan_id,coupon_id,payment_id,type,period,trade_no,callback_no,total_amount,handling_amount,"
                                          "discount_amount,surplus_amount,refund_amount,balance_amount,surplus_order_ids,status,"
                                          "commission_status,commission_balance,actual_commission_balance,paid_at,created_at,updated_at,plan");
    const Json order = Order::fromJson(commerceJson(R"({"surplus_order_ids":[4]})")).toJson();
    EXPECT_EQ(keys(order), QStringLiteral("invite_user_id,") + shared);
    EXPECT_EQ(order["surplus_order_ids"], commerceJson("[4]"));
    const OrderDetail detail = OrderDetail::fromJson(commerceJson(R"({"id":3,"invite_user_id":9,"user_id":2})"));
    const Json written = detail.toJson();
    EXPECT_EQ(keys(written), QStringLiteral("id,invite_user_id,user_id,") + shared + QStringLiteral(",try_out_plan_id,payment_method,payment_url"));
    EXPECT_EQ(written["invite_user_id"], 9);
    // A list that was not given is written as null and not left out, and reading that null back
    // has to give an equal record.
    EXPECT_EQ(written["surplus_order_ids"], nullptr);
    EXPECT_EQ(OrderDetail::fromJson(written), detail);
}

TEST(PanelJson, LenientWholeNumbers)
{
    using paneljson::LenientInt;
    struct Case {
        const char *in;
        LenientInt how;
        std::optional<qint64> out;
    };
    // By default fractions are cut and booleans refused; the two variants below each switch on one
    // exception.
    const LenientInt plain{};
    const LenientInt money{.roundFraction = true};
    const LenientInt switches{.readBooleans = true};
    // Texts may have spaces around them but must be decimal. Numbers such as 1e300 and -1e19 lie
    // outside the 64-bit range and give an empty result instead of being clamped.
    for (const Case &c : {Case{"-2.5", plain, -2}, Case{"-2.5", money, -3}, Case{"\" 12 \"", plain, 12}, Case{"\"0x10\"", plain, std::nullopt},
                          Case{"true", plain, std::nullopt}, Case{"true", switches, 1}, Case{"false", switches, 0}, Case{"1e300", plain, std::nullopt},
                          Case{"-1e19", money, std::nullopt}, Case{"18446744073709551615", plain, -1}, Case{"[1]", plain, std::nullopt}})
        EXPECT_EQ(paneljson::lenientInt(commerceJson(c.in), c.how), c.out) << c.in;
    EXPECT_THROW(paneljson::strictText(commerceJson("5"), "order: period"), std::invalid_argument);
    // Caught by hand so the wording can be checked: the label passed by the caller opens the
    // message, which tells a log reader which field was wrong.
    try {
        paneljson::strictText(commerceJson("{}"), "order detail: trade_no");
        ADD_FAILURE() << "an object read as a text";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "order detail: trade_no must be a text");
    }
    // Null means "not given" and is no error, even for the strict reader.
    EXPECT_EQ(paneljson::strictText(commerceJson("null"), "x"), std::nullopt);
}
