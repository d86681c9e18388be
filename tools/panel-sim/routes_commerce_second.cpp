// Plans, orders, checkout, payment methods and coupons of the second dialect
// under /v1 (envelopes; refusals as HTTP 200 with a failing code). Fixtures:
// "subscribes" (subscription rows with unit_price, unit_time, discount tiers,
// show, sell), "v1PaymentMethods" (rows with "platform": "balance",
// "alipay_f2f" (QR) or anything else (a link)), "v1Coupons"; orders are kept
// in "v1Orders".
#include "panel_sim.h"

#include <cmath>

namespace panelsim {

Json userOfToken(const PanelSim &sim, const Request &r);

namespace {

const QString kCommerceSecondRoot = QStringLiteral("/v1");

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

// The price of quantity units: unit price × quantity × the tier's pay percent.
qint64 priceOf(const Json &row, qint64 quantity)
{
    double percent = 100;
    Json tiers = row.value("discount", Json::array());
    if (tiers.is_object())
        tiers = Json::array({tiers});
    for (const Json &t : tiers)
        if (commerceSecondInt(t.value("quantity", Json())) == quantity) {
            const Json &d = t["discount"];
            percent = d.is_number() ? d.get<double>() : QString::fromStdString(d.get<std::string>()).toDouble();
        }
    return std::llround(double(commerceSecondInt(row["unit_price"]) * quantity) * percent / 100.0);
}

Reply fail(int code, const char *msg) { return Reply::json(envelope(nullptr, code, QString::fromUtf8(msg))); }

} // namespace

void addCommerceSecondRoutes(PanelSim &sim)
{
    sim.route("GET", kCommerceSecondRoot + QStringLiteral("/public/subscribe/list"), [&sim](const Request &) {
        const Json rows = sim.fixtureValue("subscribes");
        const Json list = rows.is_array() ? rows : Json::array();
        return Reply::json(envelope(Json{{"list", list}, {"total", list.size()}}));
    });

    auto quote = [&sim](const Json &in, qint64 &amount, qint64 &couponDiscount) -> std::optional<Reply> {
        const Json row = commerceSecondFindIn(sim.fixtureValue("subscribes"), "id", commerceSecondInt(in.value("subscribe_id", Json())));
        if (row.is_null())
            return fail(61001, "订阅计划不存在");
        if (!row.value("sell", true))
            return fail(61002, "该订阅已售罄，请更换其它订阅");
        const qint64 quantity = commerceSecondInt(in.value("quantity", Json()));
        if (quantity < 1)
            return fail(400, "Invalid quantity");
        amount = priceOf(row, quantity);
        couponDiscount = 0;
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
            couponDiscount = commerceSecondInt(coupon["type"]) == 1 ? std::llround(double(amount * value) / 100.0) : value;
            couponDiscount = std::min(couponDiscount, amount);
            amount -= couponDiscount;
        }
        return std::nullopt;
    };

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/order/pre"), [quote](const Request &r) {
        qint64 amount = 0, couponDiscount = 0;
        if (auto refused = quote(r.bodyJson(), amount, couponDiscount))
            return *refused;
        return Reply::json(envelope(Json{{"price", amount + couponDiscount}, {"amount", amount}, {"discount", 0}, {"coupon_discount", couponDiscount}, {"fee_amount", 0}, {"gift_amount", 0}}));
    });

    auto newOrder = [&sim](Json order) {
        const std::string no = "O" + std::to_string(2000 + commerceSecondOrders(sim).size());
        order["order_no"] = no;
        order["status"] = 1;
        order["created_at"] = 1700000000;
        order["updated_at"] = 1700000000;
        commerceSecondOrders(sim).push_back(order);
        return no;
    };

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/order/purchase"), [&sim, quote, newOrder](const Request &r) {
        if (userOfToken(sim, r).is_null())
            return fail(40004, "Token expired");
        const Json in = r.bodyJson();
        qint64 amount = 0, couponDiscount = 0;
        if (auto refused = quote(in, amount, couponDiscount))
            return *refused;
        const Json row = commerceSecondFindIn(sim.fixtureValue("subscribes"), "id", commerceSecondInt(in["subscribe_id"]));
        const std::string no = newOrder(Json{{"type", 1},
                                             {"quantity", commerceSecondInt(in["quantity"])},
                                             {"subscribe_id", commerceSecondInt(in["subscribe_id"])},
                                             {"subscribe", row},
                                             {"amount", amount},
                                             {"coupon_discount", couponDiscount},
                                             {"payment_id", commerceSecondInt(in.value("payment", Json("1")))}});
        return Reply::json(envelope(Json{{"order_no", no}}));
    });

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/order/recharge"), [&sim, newOrder](const Request &r) {
        if (userOfToken(sim, r).is_null())
            return fail(40004, "Token expired");
        const Json in = r.bodyJson();
        if (commerceSecondInt(in.value("amount", Json())) <= 0)
            return fail(400, "Invalid amount");
        const std::string no = newOrder(Json{{"type", 4}, {"amount", commerceSecondInt(in["amount"])}, {"payment_id", commerceSecondInt(in.value("payment", Json()))}});
        return Reply::json(envelope(Json{{"order_no", no}}));
    });

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/order/reset"), [&sim, newOrder](const Request &r) {
        if (userOfToken(sim, r).is_null())
            return fail(40004, "Token expired");
        const std::string no = newOrder(Json{{"type", 3}, {"amount", 500}, {"user_subscribe_id", r.bodyJson().value("user_subscribe_id", Json())}});
        return Reply::json(envelope(Json{{"order_no", no}}));
    });

    sim.route("GET", kCommerceSecondRoot + QStringLiteral("/public/order/list"), [&sim](const Request &) {
        return Reply::json(envelope(Json{{"list", commerceSecondOrders(sim)}, {"total", commerceSecondOrders(sim).size()}}));
    });

    sim.route("GET", kCommerceSecondRoot + QStringLiteral("/public/order/detail"), [&sim](const Request &r) {
        const Json *o = commerceSecondOrderOf(sim, r.query.queryItemValue(QStringLiteral("order_no")).toStdString());
        if (!o)
            return fail(61003, "Order not found");
        return Reply::json(envelope(*o));
    });

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/order/close"), [&sim](const Request &r) {
        Json *o = commerceSecondOrderOf(sim, r.bodyJson().value("orderNo", std::string()));
        if (!o)
            return fail(61003, "Order not found");
        if ((*o)["status"] != 1)
            return fail(61004, "Order status error");
        (*o)["status"] = 3;
        return Reply::json(envelope(nullptr));
    });

    sim.route("GET", kCommerceSecondRoot + QStringLiteral("/public/portal/payment-method"), [&sim](const Request &) {
        const Json methods = sim.fixtureValue("v1PaymentMethods");
        return Reply::json(envelope(Json{{"list", methods.is_array() ? methods : Json::array()}}));
    });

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
            return Reply::json(envelope(Json{{"type", "balance"}}));
        }
        const std::string no = (*o)["order_no"];
        if (platform == "alipay_f2f")
            return Reply::json(envelope(Json{{"type", "qr"}, {"checkout_url", "alipay://qr/" + no}}));
        return Reply::json(envelope(Json{{"type", "url"}, {"checkout_url", sim.httpBase().toStdString() + "/pay/" + no}}));
    });

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/user/coupon/check"), [&sim](const Request &r) {
        const std::string code = r.bodyJson().value("code", std::string());
        const Json coupons = sim.fixtureValue("v1Coupons");
        if (coupons.is_array())
            for (const Json &c : coupons)
                if (c.value("code", std::string()) == code)
                    return Reply::json(envelope(c));
        return fail(62001, "Coupon not found");
    });

    sim.route("POST", kCommerceSecondRoot + QStringLiteral("/public/user/newPeriod"), [](const Request &) { return Reply::json(envelope(true)); });
}

} // namespace panelsim
