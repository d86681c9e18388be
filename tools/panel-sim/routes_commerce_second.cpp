// Plans, orders, checkout, payment methods and coupons of the second dialect
// under /v1 (envelopes; refusals as HTTP 200 with a failing code). Fixtures:
// "subscribes" (subscription rows with unit_price, unit_time, discount tiers,
// show, sell), "v1PaymentMethods" (rows with "platform": "balance",
// "alipay_f2f" (QR) or anything else (a link), and "fee_mode" 0 none, 1
// percent ("fee_percent"), 2 fixed ("fee_amount"), 3 both), "v1Coupons"
// (applied only through the price preview and the purchase: there is no coupon
// check route); orders are kept in "v1Orders" (table order; listed newest
// first, paged). Ids and quantities are bound as 64-bit integers: a text is
// read as 0, and a 0 id fails the lookup with {"code": 10001, "msg":
// "Database query error"}, except "payment", where 0 means no method and no
// fee (a real install's balance method is -1). Prices, coupons and fees are
// worked out as the server does, in float64 and truncated. Every route needs a live
// session (secondDialectSessionRefusal). A paid order's "trade_no" is the
// gateway's payment id; its number is "order_no".
#include "panel_sim.h"

#include <QDateTime>

#include <cmath>

namespace panelsim {

Json userOfToken(const PanelSim &sim, const Request &r);

namespace {

const QString kCommerceSecondRoot = QStringLiteral("/v1");

// A field as the server binds an integer: numbers only, anything else 0.
qint64 commerceSecondBound(const Json &v)
{
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float())
        return qint64(v.get<double>());
    return 0;
}

qint64 commerceSecondInt(const Json &v)
{
    if (v.is_number())
        return qint64(v.get<double>());
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>()).toLongLong();
    return 0;
}

Json commerceSecondFindIn(const Json &list, const char *key, qint64 value)
{
    if (list.is_array())
        for (const Json &e : list)
            if (e.is_object() && commerceSecondInt(e.value(key, Json())) == value)
                return e;
    return Json();
}

Json &commerceSecondOrders(PanelSim &sim)
{
    Json &o = sim.fixture()["v1Orders"];
    if (!o.is_array())
        o = Json::array();
    return o;
}

Json *commerceSecondOrderOf(PanelSim &sim, const std::string &no)
{
    for (Json &o : commerceSecondOrders(sim))
        if (o.value("order_no", std::string()) == no)
            return &o;
    return nullptr;
}

// The price of quantity units: unit price × quantity × the lowest pay percent
// among the tiers whose quantity is at or below the quantity bought.
qint64 priceOf(const Json &row, qint64 quantity)
{
    double percent = 100;
    Json tiers = row.value("discount", Json::array());
    if (tiers.is_object())
        tiers = Json::array({tiers});
    for (const Json &t : tiers) {
        const qint64 q = commerceSecondInt(t.value("quantity", Json()));
        if (q < 1 || q > quantity)
            continue;
        const Json &d = t["discount"];
        const double p = d.is_number() ? d.get<double>() : QString::fromStdString(d.is_string() ? d.get<std::string>() : std::string()).toDouble();
        if (p > 0 && p < percent)
            percent = p;
    }
    // the server: int64(float64(price) * (discount / 100)), truncated
    return qint64(double(commerceSecondInt(row["unit_price"]) * quantity) * (percent / 100.0));
}

double commerceSecondDecimal(const Json &v)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>()).toDouble();
    return 0;
}

// The fee of a payment method on an amount, by its "fee_mode", as the server
// computes it: in float64, the sum truncated to whole cents.
qint64 feeOf(const Json &method, qint64 amount)
{
    const qint64 mode = commerceSecondInt(method.value("fee_mode", Json(0)));
    const double percent = commerceSecondDecimal(method.value("fee_percent", Json(0)));
    const double fixed = double(commerceSecondInt(method.value("fee_amount", Json(0))));
    double fee = 0;
    if (mode == 1)
        fee = double(amount) * (percent / 100.0);
    else if (mode == 2)
        fee = amount > 0 ? fixed : 0;
    else if (mode == 3)
        fee = double(amount) * (percent / 100.0) + fixed;
    return qint64(fee);
}

Reply fail(int code, const char *msg) { return Reply::json(envelope(nullptr, code, QString::fromUtf8(msg))); }

Reply commerceSecondQueryError() { return fail(10001, "Database query error"); }

// Wraps a handler with the session check.
template <typename H>
Handler commerceSecondAuthed(PanelSim &sim, H handler)
{
    return [&sim, handler](const Request &r) {
        if (auto refused = secondDialectSessionRefusal(sim, r))
            return *refused;
        return handler(r);
    };
}

// A paid subscription order moves the expiry of the user's rows of that
// subscription on by its quantity of units (day, week, month, year), from
// the later of now and the current expiry. The checkout carries no session:
// the rows of every fixture user holding the subscription move.
void commerceSecondExtend(PanelSim &sim, const Json &order)
{
    if (commerceSecondInt(order.value("type", Json())) != 1)
        return;
    const qint64 subscribeId = commerceSecondInt(order.value("subscribe_id", Json()));
    const Json row = commerceSecondFindIn(sim.fixtureValue("subscribes"), "id", subscribeId);
    const std::string unit = row.is_object() ? row.value("unit_time", std::string("Month")) : std::string("Month");
    const qint64 unitDays = unit == "Day" ? 1 : unit == "Week" ? 7 : unit == "Year" ? 365 : 30;
    const qint64 quantity = std::max<qint64>(1, commerceSecondInt(order.value("quantity", Json())));
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    for (Json &u : sim.fixture()["users"]) {
        if (!u.contains("subscribeRows") || !u["subscribeRows"].is_array())
            continue;
        for (Json &r : u["subscribeRows"]) {
            if (!r.is_object() || commerceSecondInt(r.value("subscribe", Json::object()).value("id", Json())) != subscribeId)
                continue;
            const qint64 current = commerceSecondInt(r.value("expire_time", Json()));
            r["expire_time"] = std::max(nowMs, current) + quantity * unitDays * 86400 * 1000;
        }
    }
}

} // namespace

void addCommerceSecondRoutes(PanelSim &sim)
{
    sim.route("GET", kCommerceSecondRoot + QStringLiteral("/public/subscribe/list"), commerceSecondAuthed(sim, [&sim](const Request &) {
        const Json rows = sim.fixtureValue("subscribes");
        const Json list = rows.is_array() ? rows : Json::array();
        return Reply::json(envelope(Json{{"list", list}, {"total", list.size()}}));
    }));

    // Prices a purchase: amount = tier price − coupon discount + fee.
    struct Quote {
        qint64 price = 0;    // before any discount
        qint64 discount = 0; // the tier's
        qint64 couponDiscount = 0;
        qint64 fee = 0;
        qint64 amount = 0;
    };
    auto quote = [&sim](const Json &in, Quote &q) -> std::optional<Reply> {
        const qint64 subscribeId = commerceSecondBound(in.value("subscribe_id", Json()));
        const Json row = subscribeId == 0 ? Json() : commerceSecondFindIn(sim.fixtureValue("subscribes"), "id", subscribeId);
        if (row.is_null())
            return commerceSecondQueryError();
        if (!row.value("sell", true))
            return fail(61002, "该订阅已售罄，请更换其它订阅");
        const qint64 quantity = commerceSecondBound(in.value("quantity", Json()));
        if (quantity < 1)
            return fail(400, "Invalid quantity");
        // payment 0 (or none) is no method and no fee; any other id must be a method's
        Json method;
        const qint64 paymentId = commerceSecondBound(in.value("payment", Json()));
        if (paymentId != 0) {
            method = commerceSecondFindIn(sim.fixtureValue("v1PaymentMethods"), "id", paymentId);
            if (method.is_null())
                return commerceSecondQueryError();
        }
        q.price = commerceSecondInt(row["unit_price"]) * quantity;
        qint64 amount = priceOf(row, quantity);
        q.discount = q.price - amount;
        qint64 couponDiscount = 0;
        const std::string code = in.value("coupon", std::string());
        if (!code.empty()) {
            Json coupon;
            const Json coupons = sim.fixtureValue("v1Coupons");
            if (coupons.is_array())
                for (const Json &c : coupons)
                    if (c.value("code", std::string()) == code)
                        coupon = c;
            if (coupon.is_null())
                return fail(62001, "Coupon not found");
            const qint64 value = commerceSecondInt(coupon["discount"]);
            couponDiscount = commerceSecondInt(coupon["type"]) == 1 ? qint64(double(amount) * (double(value) / 100.0)) : value;
            couponDiscount = std::min(couponDiscount, amount);
            amount -= couponDiscount;
        }
        q.couponDiscount = couponDiscount;
        q.fee = method.is_null() ? 0 : feeOf(method, amount);
        q.amount = amount + q.fee;
        return std::nullopt;
    };

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/order/pre"), commerceSecondAuthed(sim, [quote](const Request &r) {
        Quote q;
        if (auto refused = quote(r.bodyJson(), q))
            return *refused;
        return Reply::json(envelope(Json{{"price", q.price}, {"amount", q.amount}, {"discount", q.discount}, {"coupon_discount", q.couponDiscount},
                                         {"fee_amount", q.fee}, {"gift_amount", 0}}));
    }));

    auto newOrder = [&sim](Json order) {
        const std::string no = "O" + std::to_string(2000 + commerceSecondOrders(sim).size());
        order["order_no"] = no;
        order["status"] = 1;
        order["created_at"] = 1700000000;
        order["updated_at"] = 1700000000;
        commerceSecondOrders(sim).push_back(order);
        return no;
    };

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/order/purchase"), commerceSecondAuthed(sim, [&sim, quote, newOrder](const Request &r) {
        const Json in = r.bodyJson();
        Quote q;
        if (auto refused = quote(in, q))
            return *refused;
        const Json row = commerceSecondFindIn(sim.fixtureValue("subscribes"), "id", commerceSecondBound(in["subscribe_id"]));
        const std::string no = newOrder(Json{{"type", 1},
                                             {"quantity", commerceSecondBound(in["quantity"])},
                                             {"subscribe_id", commerceSecondBound(in["subscribe_id"])},
                                             {"subscribe", row},
                                             {"price", q.price},
                                             {"amount", q.amount},
                                             {"discount", q.discount},
                                             {"coupon_discount", q.couponDiscount},
                                             {"fee_amount", q.fee},
                                             {"payment_id", in.contains("payment") ? commerceSecondBound(in["payment"]) : 1}});
        return Reply::json(envelope(Json{{"order_no", no}}));
    }));

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/order/recharge"), commerceSecondAuthed(sim, [&sim, newOrder](const Request &r) {
        const Json in = r.bodyJson();
        const qint64 amount = commerceSecondBound(in.value("amount", Json()));
        if (amount <= 0)
            return fail(400, "Invalid amount");
        const qint64 paymentId = commerceSecondBound(in.value("payment", Json()));
        if (paymentId == 0 || commerceSecondFindIn(sim.fixtureValue("v1PaymentMethods"), "id", paymentId).is_null())
            return commerceSecondQueryError();
        const std::string no = newOrder(Json{{"type", 4}, {"amount", amount}, {"payment_id", paymentId}});
        return Reply::json(envelope(Json{{"order_no", no}}));
    }));

    // The reset package needs the payment method ("payment"): without one the
    // server fails inside ("Internal Server Error"). The price is the plan's
    // "replacement" (500 when the row gives none) plus the method's fee; the
    // checkout later uses the method fixed here.
    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/order/reset"), commerceSecondAuthed(sim, [&sim, newOrder](const Request &r) {
        const Json in = r.bodyJson();
        const qint64 userSubscribeId = commerceSecondBound(in.value("user_subscribe_id", Json()));
        if (userSubscribeId == 0)
            return commerceSecondQueryError();
        const qint64 paymentId = commerceSecondBound(in.value("payment", Json()));
        if (paymentId == 0)
            return Reply::json(envelope(nullptr, 500, QStringLiteral("Internal Server Error")));
        const Json method = commerceSecondFindIn(sim.fixtureValue("v1PaymentMethods"), "id", paymentId);
        if (method.is_null())
            return commerceSecondQueryError();
        qint64 price = 500;
        const Json user = userOfToken(sim, r);
        const Json rows = user.is_object() ? user.value("subscribeRows", Json()) : Json();
        const Json row = commerceSecondFindIn(rows.is_object() ? rows.value("list", Json()) : rows, "id", userSubscribeId);
        if (row.is_object()) {
            const Json plan = commerceSecondFindIn(sim.fixtureValue("subscribes"), "id",
                                                   commerceSecondInt(row.value("subscribe", Json::object()).value("id", Json())));
            if (plan.is_object() && commerceSecondInt(plan.value("replacement", Json())) > 0)
                price = commerceSecondInt(plan["replacement"]);
        }
        const qint64 fee = feeOf(method, price);
        const std::string no = newOrder(Json{{"type", 3}, {"price", price}, {"amount", price + fee}, {"fee_amount", fee},
                                             {"user_subscribe_id", userSubscribeId}, {"payment_id", paymentId}});
        return Reply::json(envelope(Json{{"order_no", no}}));
    }));

    // newest first, paged by "page" and "size", with the total
    sim.route("GET", kCommerceSecondRoot + QStringLiteral("/public/order/list"), commerceSecondAuthed(sim, [&sim](const Request &r) {
        const Json &orders = commerceSecondOrders(sim);
        Json newestFirst = Json::array();
        for (auto it = orders.rbegin(); it != orders.rend(); ++it)
            newestFirst.push_back(*it);
        return Reply::json(envelope(pagedList(r, newestFirst)));
    }));

    sim.route("GET", kCommerceSecondRoot + QStringLiteral("/public/order/detail"), commerceSecondAuthed(sim, [&sim](const Request &r) {
        const Json *o = commerceSecondOrderOf(sim, r.query.queryItemValue(QStringLiteral("order_no")).toStdString());
        if (!o)
            return fail(61003, "Order not found");
        return Reply::json(envelope(*o));
    }));

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/order/close"), commerceSecondAuthed(sim, [&sim](const Request &r) {
        Json *o = commerceSecondOrderOf(sim, r.bodyJson().value("orderNo", std::string()));
        if (!o)
            return fail(61003, "Order not found");
        if ((*o)["status"] != 1)
            return fail(61004, "Order status error");
        (*o)["status"] = 3;
        return Reply::json(envelope(nullptr));
    }));

    sim.route("GET", kCommerceSecondRoot + QStringLiteral("/public/portal/payment-method"), commerceSecondAuthed(sim, [&sim](const Request &) {
        const Json methods = sim.fixtureValue("v1PaymentMethods");
        return Reply::json(envelope(Json{{"list", methods.is_array() ? methods : Json::array()}}));
    }));

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/portal/order/checkout"), [&sim](const Request &r) {
        const Json in = r.bodyJson();
        Json *o = commerceSecondOrderOf(sim, in.value("orderNo", std::string()));
        if (!o)
            return fail(61003, "Order not found");
        if ((*o)["status"] != 1)
            return fail(61004, "Order status error");
        const Json method = commerceSecondFindIn(sim.fixtureValue("v1PaymentMethods"), "id", commerceSecondInt((*o).value("payment_id", Json())));
        const std::string platform = method.is_object() ? method.value("platform", std::string()) : std::string("balance");
        if (platform == "balance") {
            (*o)["status"] = 2;
            commerceSecondExtend(sim, *o);
            return Reply::json(envelope(Json{{"type", "balance"}}));
        }
        const std::string no = (*o)["order_no"];
        // the gateway's payment id lands in "trade_no"
        (*o)["trade_no"] = "pi_" + no;
        if (platform == "alipay_f2f")
            return Reply::json(envelope(Json{{"type", "qr"}, {"checkout_url", "alipay://qr/" + no}}));
        return Reply::json(envelope(Json{{"type", "url"}, {"checkout_url", sim.httpBase().toStdString() + "/pay/" + no}}));
    });

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/user/newPeriod"), [](const Request &) { return Reply::json(envelope(true)); });
}

} // namespace panelsim
