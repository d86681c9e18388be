#include "models/order.h"

#include "models/panel_json.h"

#include <stdexcept>

namespace {

std::optional<qint64> orderStrictInt(const Json &v, const char *key, bool money)
{
    if (v.is_null() || v.is_discarded())
        return std::nullopt;
    if (!v.is_number())
        throw std::invalid_argument(std::string("order: ") + key + " must be a number");
    const auto n = paneljson::lenientInt(v, {.roundFraction = money});
    if (!n)
        throw std::invalid_argument(std::string("order: ") + key + " out of range");
    return n;
}

std::optional<qint64> orderInt(const Json &object, const char *key, bool money = false)
{
    return orderStrictInt(json::at(object, key), key, money);
}

std::optional<QString> orderText(const Json &object, const char *key)
{
    return paneljson::strictText(json::at(object, key), std::string("order: ") + key);
}

} // namespace

Order Order::fromJson(const Json &j, const QString &unknownPlanName)
{
    if (!j.is_object())
        throw std::invalid_argument("order: not an object");
    Order o;
    o.inviteUserId = orderInt(j, "invite_user_id");
    o.planId = orderInt(j, "plan_id").value_or(0);
    o.couponId = orderInt(j, "coupon_id");
    o.paymentId = orderInt(j, "payment_id");
    o.type = orderInt(j, "type").value_or(0);
    o.period = orderText(j, "period").value_or(QString());
    o.tradeNo = orderText(j, "trade_no").value_or(QString());
    o.callbackNo = orderText(j, "callback_no");
    o.totalAmount = orderInt(j, "total_amount", true).value_or(0);
    o.handlingAmount = orderInt(j, "handling_amount", true);
    o.discountAmount = orderInt(j, "discount_amount", true);
    o.surplusAmount = orderInt(j, "surplus_amount", true);
    o.refundAmount = orderInt(j, "refund_amount", true);
    o.balanceAmount = orderInt(j, "balance_amount", true);
    const Json &ids = json::at(j, "surplus_order_ids");
    if (!ids.is_null()) {
        if (!ids.is_array())
            throw std::invalid_argument("order: surplus_order_ids must be a list");
        QList<qint64> list;
        for (const Json &e : ids) {
            if (!e.is_number())
                throw std::invalid_argument("order: surplus_order_ids must hold numbers");
            list.push_back(*orderStrictInt(e, "surplus_order_ids", false));
        }
        o.surplusOrderIds = list;
    }
    o.status = orderInt(j, "status").value_or(0);
    o.commissionStatus = orderInt(j, "commission_status").value_or(0);
    o.commissionBalance = orderInt(j, "commission_balance", true).value_or(0);
    o.actualCommissionBalance = orderInt(j, "actual_commission_balance", true);
    o.paidAt = orderInt(j, "paid_at");
    o.createdAt = orderInt(j, "created_at").value_or(0);
    o.updatedAt = orderInt(j, "updated_at").value_or(0);
    const Json &plan = json::at(j, "plan");
    if (plan.is_null()) {
        auto placeholder = std::make_shared<Plan>();
        placeholder->name = unknownPlanName;
        placeholder->transferEnable = 0;
        o.plan = placeholder;
    } else {
        if (!plan.is_object())
            throw std::invalid_argument("order: plan must be an object");
        o.plan = std::make_shared<const Plan>(Plan::fromJson(plan));
    }
    return o;
}

void OrderFields::writeJson(Json &j) const
{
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
    j["surplus_order_ids"] = paneljson::intListJson(surplusOrderIds);
    j["status"] = status;
    j["commission_status"] = commissionStatus;
    j["commission_balance"] = commissionBalance;
    j["actual_commission_balance"] = actualCommissionBalance;
    j["paid_at"] = paidAt;
    j["created_at"] = createdAt;
    j["updated_at"] = updatedAt;
    j["plan"] = plan ? plan->toJson() : Json(nullptr);
}

Json Order::toJson() const
{
    Json j = Json::object();
    writeJson(j);
    return j;
}

OrderResponse OrderResponse::fromJson(const Json &j, const QString &unknownPlanName)
{
    const Json &data = json::at(j, "data");
    if (!data.is_array())
        throw std::invalid_argument("order list: data must be a list");
    OrderResponse out;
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
