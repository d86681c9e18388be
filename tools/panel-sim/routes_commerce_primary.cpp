// Plans, coupons, orders, payment methods and checkout of the primary dialect
// under /api/v1. Fixtures: "plans" (plan objects with the price keys),
// "coupons" ([{code, type, value, ...}]), "paymentMethods" (objects with an
// extra "kind": "qr", "link" or "balance"); orders are kept in "orders".
// Checkout requires "Origin" and a "Referer" below it. A plan order paid by
// balance moves the user's expiry on by its period.
#include "panel_sim.h"

#include <QDateTime>

#include <cmath>

namespace panelsim {

// Simulates the shop side of the panel: a client lists plans, tries a coupon, saves an order,
// picks a payment method and checks out. Handlers share state only through the simulator's
// fixture, where an order is appended by save, found again by its trade number, and moved by its
// status from 0 to 2 when cancelled or to 3 when paid. Checkout settles an order at once for
// balance or a zero total, and then extends the subscription; otherwise it hands back a payment
// address and leaves the order at 0.
Json userOfToken(const PanelSim &sim, const Request &r);

namespace {

const QString kCommercePrimaryRoot = QStringLiteral("/api/v1");

// The body carries only the text and an explicit null "data"; the HTTP status is the caller's
// choice.
Json commercePrimaryRefusal(const char *message) { return Json{{"message", message}, {"data", nullptr}}; }

// Returns a copy of the first match, or null when nothing matches or the list is not an array.
// Equality is by JSON type too, so the number 3 does not match the text "3"; callers turn ids into
// integers first.
Json commercePrimaryFindIn(const Json &list, const char *key, const Json &value)
{
    if (list.is_array())
        for (const Json &e : list)
            if (e.is_object() && e.contains(key) && e[key] == value)
                return e;
    return Json();
}

// Accepts a number or its text, so 30 and "30" both give 30. Fractions are cut off (19.9 gives
// 19), and null, other types and unreadable text give 0.
qint64 commercePrimaryInt(const Json &v)
{
    if (v.is_number())
        return qint64(v.get<double>());
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>()).toLongLong();
    return 0;
}

// Returns the live array inside the fixture, so writes through it persist between requests. A
// missing or non-array "orders" is replaced by an empty array first.
Json &commercePrimaryOrders(PanelSim &sim)
{
    Json &o = sim.fixture()["orders"];
    if (!o.is_array())
        o = Json::array();
    return o;
}

// The pointer leads into the stored array, which lets cancel and checkout change the order in
// place. Appending an order may move the elements, so don't hold the pointer across a save.
Json *commercePrimaryOrderOf(PanelSim &sim, const std::string &tradeNo)
{
    for (Json &o : commercePrimaryOrders(sim))
        if (o.value("trade_no", std::string()) == tradeNo)
            return &o;
    return nullptr;
}

// Days a paid period adds to the subscription (none for the one-off and
// reset prices and for deposits).
qint64 commercePrimaryPeriodDays(const std::string &period)
{
    // Periods are fixed day counts, not calendar months: a half year is 180 days. The texts must
    // equal the plans' price keys, since save uses the same text to look up the price.
    if (period == "month_price") return 30;
    if (period == "quarter_price") return 90;
    if (period == "half_year_price") return 180;
    if (period == "year_price") return 365;
    if (period == "two_year_price") return 730;
    if (period == "three_year_price") return 1095;
    return 0;
}

// A paid plan order moves the buyer's expiry on by its period, from the
// later of now and the current expiry.
void commercePrimaryExtend(PanelSim &sim, const Request &r, const Json &order)
{
    const qint64 days = commercePrimaryPeriodDays(order.value("period", std::string()));
    // The order records no user, so the buyer is taken from the token on the checkout request.
    const Json buyer = userOfToken(sim, r);
    if (days == 0 || buyer.is_null())
        return;
    // The buyer above is a copy; the fixture's users are walked again by token to reach the entry
    // that can be written.
    for (Json &u : sim.fixture()["users"]) {
        if (u.value("token", std::string()) != buyer.value("token", std::string()))
            continue;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Stays 0 when no expiry is stored, which makes the period count from now.
        qint64 current = 0;
        if (u.contains("subscribe") && u["subscribe"].is_object())
            current = commercePrimaryInt(u["subscribe"].value("expired_at", Json()));
        // In seconds. With 10 days left, a month gives 40 days from now; with an expiry in the
        // past it gives 30.
        const qint64 next = std::max(now, current) + days * 86400;
        if (u.contains("subscribe") && u["subscribe"].is_object())
            u["subscribe"]["expired_at"] = next;
        // The expiry is held in two places, and both get the same value so that they agree.
        // Neither object is created if absent.
        if (u.contains("info") && u["info"].is_object())
            u["info"]["expired_at"] = next;
    }
}

} // namespace

// The handlers keep a reference to the simulator, so it must outlive them. They read the fixture
// on each request, so a changed fixture shows in the next answer.
void addCommercePrimaryRoutes(PanelSim &sim)
{
    sim.route("GET", kCommercePrimaryRoot + QStringLiteral("/user/plan/fetch"), [&sim](const Request &r) {
        if (userOfToken(sim, r).is_null())
            return Reply::json(Json{{"message", "未登录或登陆已过期"}}, 403);
        const Json plans = sim.fixtureValue("plans");
        if (r.query.hasQueryItem(QStringLiteral("id"))) {
            // The query gives text while the lookup compares types, hence the conversion;
            // unreadable text is looked up as 0.
            const Json plan = commercePrimaryFindIn(plans, "id", r.query.queryItemValue(QStringLiteral("id")).toLongLong());
            // the fork fails with 500, its successor with 400
            if (plan.is_null())
                return Reply::json(Json{{"message", "订阅计划不存在"}}, primarySuccessor(sim) ? 400 : 500);
            return Reply::json(Json{{"data", plan}});
        }
        return Reply::json(Json{{"data", plans.is_array() ? plans : Json::array()}});
    });

    sim.route("POST", kCommercePrimaryRoot + QStringLiteral("/user/coupon/check"), [&sim](const Request &r) {
        const Json in = r.bodyJson();
        const Json coupon = commercePrimaryFindIn(sim.fixtureValue("coupons"), "code", in.value("code", std::string()));
        if (coupon.is_null())
            return Reply::json(commercePrimaryRefusal("优惠券无效"), 400);
        return Reply::json(Json{{"data", coupon}});
    });

    sim.route("POST", kCommercePrimaryRoot + QStringLiteral("/user/order/save"), [&sim](const Request &r) {
        const Json user = userOfToken(sim, r);
        if (user.is_null())
            return Reply::json(Json{{"message", "未登录或登陆已过期"}}, 403);
        const Json in = r.bodyJson();
        // This one text selects the deposit branch, names the plan's price key and later sets the
        // days added.
        const std::string period = in.value("period", std::string());
        if (period.empty())
            return validationFailure(sim, "period", "订阅周期不能为空");
        // the successor checks the plan's existence as a validation rule whose
        // text it never translated
        if (primarySuccessor(sim) && period != "deposit" &&
            commercePrimaryFindIn(sim.fixtureValue("plans"), "id", commercePrimaryInt(in["plan_id"])).is_null())
            return Reply::json(Json{{"message", "validation.exists"}, {"errors", Json{{"plan_id", Json::array({"validation.exists"})}}}}, 422);
        // One unpaid plan order blocks another. Deposits neither block nor are blocked, and a
        // missing status counts as unpaid.
        for (const Json &o : commercePrimaryOrders(sim))
            if (o.value("status", 0) == 0 && o.value("period", std::string()) != "deposit")
                if (period != "deposit")
                    return Reply::json(commercePrimaryRefusal("您有未付款或开通中的订单，请稍后再试或将其取消"), 400);
        // Both times are constants, so a saved order does not depend on the clock.
        Json order = {{"plan_id", commercePrimaryInt(in["plan_id"])}, {"period", period}, {"status", 0}, {"type", 1}, {"created_at", 1700000000}, {"updated_at", 1700000000}};
        qint64 total = 0;
        if (period == "deposit") {
            total = commercePrimaryInt(in["deposit_amount"]);
            if (total <= 0)
                return Reply::json(commercePrimaryRefusal("充值金额不正确"), 400);
            order["type"] = 9;
        } else {
            const Json plan = commercePrimaryFindIn(sim.fixtureValue("plans"), "id", commercePrimaryInt(in["plan_id"]));
            // Reached by the fork only, as the successor has already answered 422 for an unknown
            // plan.
            if (plan.is_null())
                return Reply::json(commercePrimaryRefusal("订阅计划不存在"), 500);
            // Refused only when both flags are false, so a hidden plan that can be renewed still
            // sells. A missing flag counts as true.
            if (!plan.value("show", true) && !plan.value("renew", true))
                return Reply::json(commercePrimaryRefusal("该订阅已售罄，请更换其它订阅"), 400);
            // A null price means the period is not offered, whereas a price of 0 is valid and
            // passes.
            if (!plan.contains(period) || plan[period].is_null())
                return Reply::json(commercePrimaryRefusal("该订阅周期无法进行购买，请选择其它周期"), 400);
            total = commercePrimaryInt(plan[period]);
            const std::string code = in.value("coupon_code", std::string());
            if (!code.empty()) {
                const Json coupon = commercePrimaryFindIn(sim.fixtureValue("coupons"), "code", code);
                if (coupon.is_null())
                    return Reply::json(commercePrimaryRefusal("优惠券无效"), 400);
                const qint64 value = commercePrimaryInt(coupon["value"]);
                // Type 1 takes off a fixed amount, other types a percentage rounded to the nearest
                // unit: 15 percent of 1999 is 299.85, so 300 comes off and 1699 remains.
                const qint64 discount = commercePrimaryInt(coupon["type"]) == 1 ? value : qint64(std::llround(double(total * value) / 100.0));
                // Capped at the price: a fixed 3000 on a total of 1000 records 1000 and leaves 0,
                // which checkout settles without a payment.
                order["discount_amount"] = std::min(discount, total);
                total = std::max<qint64>(0, total - discount);
            }
            order["plan"] = plan;
        }
        // Numbered by the orders already stored: T1000 for the first, then T1001. Cancelled orders
        // stay in the array, so cancelling does not free a number for reuse.
        const std::string tradeNo = "T" + std::to_string(1000 + commercePrimaryOrders(sim).size());
        order["trade_no"] = tradeNo;
        order["total_amount"] = total;
        commercePrimaryOrders(sim).push_back(order);
        return Reply::json(Json{{"data", tradeNo}});
    });

    sim.route("GET", kCommercePrimaryRoot + QStringLiteral("/user/order/fetch"), [&sim](const Request &) { return Reply::json(Json{{"data", commercePrimaryOrders(sim)}}); });

    sim.route("GET", kCommercePrimaryRoot + QStringLiteral("/user/order/detail"), [&sim](const Request &r) {
        const Json *o = commercePrimaryOrderOf(sim, r.query.queryItemValue(QStringLiteral("trade_no")).toStdString());
        if (!o)
            return Reply::json(commercePrimaryRefusal("订单不存在"), 400);
        return Reply::json(Json{{"data", *o}});
    });

    sim.route("GET", kCommercePrimaryRoot + QStringLiteral("/user/order/check"), [&sim](const Request &r) {
        const Json *o = commercePrimaryOrderOf(sim, r.query.queryItemValue(QStringLiteral("trade_no")).toStdString());
        if (!o)
            return Reply::json(commercePrimaryRefusal("订单不存在"), 400);
        // Stays 0 after a link or QR checkout, since those leave the order unpaid.
        return Reply::json(Json{{"data", (*o)["status"]}});
    });

    sim.route("POST", kCommercePrimaryRoot + QStringLiteral("/user/order/cancel"), [&sim](const Request &r) {
        Json *o = commercePrimaryOrderOf(sim, r.bodyJson().value("trade_no", std::string()));
        if (!o)
            return Reply::json(commercePrimaryRefusal("订单不存在"), 400);
        // A cancelled order no longer blocks a new plan order in save.
        if ((*o)["status"] != 0)
            return Reply::json(commercePrimaryRefusal("只可以取消待支付订单"), 400);
        (*o)["status"] = 2;
        return Reply::json(Json{{"data", true}});
    });

    sim.route("GET", kCommercePrimaryRoot + QStringLiteral("/user/order/getPaymentMethod"), [&sim](const Request &) {
        const Json methods = sim.fixtureValue("paymentMethods");
        return Reply::json(Json{{"data", methods.is_array() ? methods : Json::array()}});
    });

    sim.route("POST", kCommercePrimaryRoot + QStringLiteral("/user/order/checkout"), [&sim](const Request &r) {
        const QByteArray origin = r.header("Origin");
        const QByteArray referer = r.header("Referer");
        // An empty Origin is a prefix of any Referer, so it has to be refused separately; a
        // missing Referer then fails the prefix test.
        if (origin.isEmpty() || !referer.startsWith(origin))
            return Reply::json(Json{{"message", "Invalid origin"}}, 403);
        const Json in = r.bodyJson();
        Json *o = commercePrimaryOrderOf(sim, in.value("trade_no", std::string()));
        if (!o)
            return Reply::json(commercePrimaryRefusal("订单不存在"), 400);
        // Also keeps a paid order from extending the subscription a second time.
        if ((*o)["status"] != 0)
            return Reply::json(commercePrimaryRefusal("订单已支付或已取消"), 400);
        const Json method = commercePrimaryFindIn(sim.fixtureValue("paymentMethods"), "id", commercePrimaryInt(in["method"]));
        if (method.is_null())
            return Reply::json(commercePrimaryRefusal("支付方式不可用"), 400);
        const std::string kind = method.value("kind", std::string("link"));
        // A zero total is settled whatever the method's kind, but the method must still exist.
        if (kind == "balance" || commercePrimaryInt((*o)["total_amount"]) == 0) {
            (*o)["status"] = 3;
            commercePrimaryExtend(sim, r, *o);
            // Type -1 tells the client that nothing is left to pay; 0 comes with QR content and 1
            // with a link.
            return Reply::json(Json{{"type", -1}, {"data", true}});
        }
        const std::string tradeNo = (*o)["trade_no"];
        if (kind == "qr")
            return Reply::json(Json{{"type", 0}, {"data", "qr://pay/" + tradeNo}});
        // Any kind other than "balance" or "qr" ends here. The order is unchanged, so it can be
        // checked out again with another method.
        return Reply::json(Json{{"type", 1}, {"data", sim.httpBase().toStdString() + "/pay/" + tradeNo}});
    });

    sim.route("POST", kCommercePrimaryRoot + QStringLiteral("/user/newPeriod"), [&sim](const Request &r) {
        if (userOfToken(sim, r).is_null())
            return Reply::json(Json{{"message", "未登录或登陆已过期"}}, 403);
        // Acknowledges the request without changing the fixture.
        return Reply::json(Json{{"data", true}});
    });
}

} // namespace panelsim
