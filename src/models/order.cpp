/*
 * Reads order rows from JSON strictly and writes them back. OrderResponse walks the "data" list
 * and gives each element to Order::fromJson, which pulls every field through strictInt or
 * strictText, apart from the id list and the plan, which it checks itself. Null becomes none, and
 * the caller then either keeps that or replaces it with 0 or an empty text. A wrong kind throws,
 * so a single bad row fails the whole list.
 */
#include "models/order.h"

#include "models/panel_json.h"

#include <cmath>
#include <stdexcept>

namespace {

const Json &orderField(const Json &o, const char *k) { return json::at(o, k); }

// Texts and booleans are refused, even "12". The key only serves the error message, and money
// picks the rounding: 1999.6 gives 2000 as money and 1999 otherwise.
std::optional<qint64> strictInt(const Json &v, const char *key, bool money)
{
    if (v.is_null() || v.is_discarded())
        return std::nullopt;
    // Asked before the signed case, because is_number_integer is also true for unsigned numbers.
    if (v.is_number_unsigned())
        return qint64(v.get<quint64>());
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The limit sits just below the largest qint64, about 9.223e18, so the cast below stays in
        // range; NaN and infinity have no integer value at all.
        if (!std::isfinite(d) || std::abs(d) > 9.2e18)
            throw std::invalid_argument(std::string("order: ") + key + " out of range");
        return qint64(money ? std::round(d) : std::trunc(d));
    }
    throw std::invalid_argument(std::string("order: ") + key + " must be a number");
}

// None lets the caller choose: callback_no stays none, while period and trade_no turn into an
// empty text.
std::optional<QString> strictText(const Json &v, const char *key)
{
    if (v.is_null() || v.is_discarded())
        return std::nullopt;
    if (!v.is_string())
        throw std::invalid_argument(std::string("order: ") + key + " must be a text");
    return QString::fromStdString(v.get<std::string>());
}

Json orderIntList(const std::optional<QList<qint64>> &list)
{
    // No list is written as null and an empty list as [], so the two remain distinct.
    if (!list)
        return nullptr;
    Json out = Json::array();
    for (qint64 v : *list)
        out.push_back(v);
    return out;
}

} // namespace

Order Order::fromJson(const Json &j, const QString &unknownPlanName)
{
    if (!j.is_object())
        throw std::invalid_argument("order: not an object");
    Order o;
    o.inviteUserId = strictInt(orderField(j, "invite_user_id"), "invite_user_id", false);
    o.planId = strictInt(orderField(j, "plan_id"), "plan_id", false).value_or(0);
    o.couponId = strictInt(orderField(j, "coupon_id"), "coupon_id", false);
    o.paymentId = strictInt(orderField(j, "payment_id"), "payment_id", false);
    o.type = strictInt(orderField(j, "type"), "type", false).value_or(0);
    o.period = strictText(orderField(j, "period"), "period").value_or(QString());
    o.tradeNo = strictText(orderField(j, "trade_no"), "trade_no").value_or(QString());
    o.callbackNo = strictText(orderField(j, "callback_no"), "callback_no");
    o.totalAmount = strictInt(orderField(j, "total_amount"), "total_amount", true).value_or(0);
    o.handlingAmount = strictInt(orderField(j, "handling_amount"), "handling_amount", true);
    o.discountAmount = strictInt(orderField(j, "discount_amount"), "discount_amount", true);
    o.surplusAmount = strictInt(orderField(j, "surplus_amount"), "surplus_amount", true);
    o.refundAmount = strictInt(orderField(j, "refund_amount"), "refund_amount", true);
    o.balanceAmount = strictInt(orderField(j, "balance_amount"), "balance_amount", true);
    const Json &ids = orderField(j, "surplus_order_ids");
    if (!ids.is_null()) {
        if (!ids.is_array())
            throw std::invalid_argument("order: surplus_order_ids must be a list");
        QList<qint64> list;
        for (const Json &e : ids) {
            // strictInt returns none for null, and dereferencing that would be undefined. Once the
            // entry is known to be a number, strictInt either gives a value or throws.
            if (!e.is_number())
                throw std::invalid_argument("order: surplus_order_ids must hold numbers");
            list.push_back(*strictInt(e, "surplus_order_ids", false));
        }
        o.surplusOrderIds = list;
    }
    o.status = strictInt(orderField(j, "status"), "status", false).value_or(0);
    o.commissionStatus = strictInt(orderField(j, "commission_status"), "commission_status", false).value_or(0);
    o.commissionBalance = strictInt(orderField(j, "commission_balance"), "commission_balance", true).value_or(0);
    o.actualCommissionBalance = strictInt(orderField(j, "actual_commission_balance"), "actual_commission_balance", true);
    o.paidAt = strictInt(orderField(j, "paid_at"), "paid_at", false);
    o.createdAt = strictInt(orderField(j, "created_at"), "created_at", false).value_or(0);
    o.updatedAt = strictInt(orderField(j, "updated_at"), "updated_at", false).value_or(0);
    const Json &plan = orderField(j, "plan");
    // A placeholder stands in for a null plan, so callers can use the plan of a read order without
    // a null check. toJson writes it like a real plan, so the null doesn't come back on output.
    if (plan.is_null()) {
        auto placeholder = std::make_shared<Plan>();
        placeholder->name = unknownPlanName;
        placeholder->transferEnable = 0;
        o.plan = placeholder;
    } else {
        if (!plan.is_object())
            throw std::invalid_argument("order: plan must be an object");
        // Built once and then shared as const; comparing two orders compares this pointer, so two
        // reads of the same JSON give unequal orders.
        o.plan = std::make_shared<const Plan>(Plan::fromJson(plan));
    }
    return o;
}

Json Order::toJson() const
{
    Json j = Json::object();
    j["invite_user_id"] = inviteUserId;
    j["plan_id"] = planId;
    j["coupon_id"] = couponId;
    j["payment_id"] = paymentId;
    j["type"] = type;
    j["period"] = period;
    j["trade_no"] = tradeNo;
    j["callback_no"] = callbackNo;
    j["total_amount"] = totalAmount;
    j["handling_amount"] = handlingAmount;
    j["discount_amount"] = discountAmount;
    j["surplus_amount"] = surplusAmount;
    j["refund_amount"] = refundAmount;
    j["balance_amount"] = balanceAmount;
    j["surplus_order_ids"] = orderIntList(surplusOrderIds);
    j["status"] = status;
    j["commission_status"] = commissionStatus;
    j["commission_balance"] = commissionBalance;
    j["actual_commission_balance"] = actualCommissionBalance;
    j["paid_at"] = paidAt;
    j["created_at"] = createdAt;
    j["updated_at"] = updatedAt;
    // An Order that was not made by fromJson can still have no plan.
    j["plan"] = plan ? plan->toJson() : Json(nullptr);
    return j;
}

OrderResponse OrderResponse::fromJson(const Json &j, const QString &unknownPlanName)
{
    const Json &data = orderField(j, "data");
    if (!data.is_array())
        throw std::invalid_argument("order list: data must be a list");
    OrderResponse out;
    // The placeholder name is passed down to every row.
    for (const Json &e : data)
        out.data.push_back(Order::fromJson(e, unknownPlanName));
    return out;
}

Json OrderResponse::toJson() const
{
    Json list = Json::array();
    for (const Order &o : data)
        list.push_back(o.toJson());
    return Json{{"data", list}};
}
