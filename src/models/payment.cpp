#include "models/payment.h"

#include "models/panel_json.h"

#include <stdexcept>

namespace paymentjson {

std::optional<qint64> _safeParseInt(const Json &value) { return paneljson::lenientInt(value); }
std::optional<qint64> _safeParseCents(const Json &value) { return paneljson::lenientInt(value, {.roundFraction = true}); }

std::optional<QString> _safeParseString(const Json &value) { return paneljson::optionalText(value); }

std::optional<QList<qint64>> _safeParseIntList(const Json &value)
{
    if (!value.is_array())
        return std::nullopt;
    QList<qint64> out;
    for (const Json &e : value)
        if (const auto n = _safeParseInt(e))
            out.push_back(*n);
    return out;
}

PlanPtr _safeParsePlan(const Json &value)
{
    if (!value.is_object())
        return nullptr;
    try {
        return std::make_shared<const Plan>(Plan::fromJson(value));
    } catch (...) {
        return nullptr;
    }
}

} // namespace paymentjson

using namespace paymentjson;

namespace {
QString paymentTextOrEmpty(const Json &v, const char *what) { return paneljson::strictText(v, what).value_or(QString()); }
} // namespace

OrderDetail OrderDetail::fromJson(const Json &j)
{
    OrderDetail d;
    d.id = _safeParseIntRequired(json::at(j, "id"));
    d.inviteUserId = _safeParseInt(json::at(j, "invite_user_id"));
    d.userId = _safeParseIntRequired(json::at(j, "user_id"));
    d.planId = _safeParseIntRequired(json::at(j, "plan_id"));
    d.couponId = _safeParseInt(json::at(j, "coupon_id"));
    d.paymentId = _safeParseInt(json::at(j, "payment_id"));
    d.type = _safeParseIntRequired(json::at(j, "type"));
    d.period = paymentTextOrEmpty(json::at(j, "period"), "order detail: period");
    d.tradeNo = paymentTextOrEmpty(json::at(j, "trade_no"), "order detail: trade_no");
    d.callbackNo = _safeParseString(json::at(j, "callback_no"));
    d.totalAmount = _safeParseCents(json::at(j, "total_amount")).value_or(0);
    d.handlingAmount = _safeParseCents(json::at(j, "handling_amount"));
    d.discountAmount = _safeParseCents(json::at(j, "discount_amount"));
    d.surplusAmount = _safeParseCents(json::at(j, "surplus_amount"));
    d.refundAmount = _safeParseCents(json::at(j, "refund_amount"));
    d.balanceAmount = _safeParseCents(json::at(j, "balance_amount"));
    d.surplusOrderIds = _safeParseIntList(json::at(j, "surplus_order_ids"));
    d.status = _safeParseIntRequired(json::at(j, "status"));
    d.commissionStatus = _safeParseIntRequired(json::at(j, "commission_status"));
    d.commissionBalance = _safeParseCents(json::at(j, "commission_balance")).value_or(0);
    d.actualCommissionBalance = _safeParseCents(json::at(j, "actual_commission_balance"));
    d.paidAt = _safeParseInt(json::at(j, "paid_at"));
    d.createdAt = _safeParseIntRequired(json::at(j, "created_at"));
    d.updatedAt = _safeParseIntRequired(json::at(j, "updated_at"));
    d.plan = _safeParsePlan(json::at(j, "plan"));
    d.tryOutPlanId = _safeParseIntRequired(json::at(j, "try_out_plan_id"));
    d.paymentMethod = _safeParseString(json::at(j, "payment_method"));
    d.paymentUrl = _safeParseString(json::at(j, "payment_url"));
    return d;
}

Json OrderDetail::toJson() const
{
    Json j = Json::object();
    // "user_id" stands between "invite_user_id" and "plan_id": the shared
    // writer sets "invite_user_id" again in its place.
    j["id"] = id;
    j["invite_user_id"] = inviteUserId;
    j["user_id"] = userId;
    writeJson(j);
    j["try_out_plan_id"] = tryOutPlanId;
    j["payment_method"] = paymentMethod;
    j["payment_url"] = paymentUrl;
    return j;
}

PaymentMethod PaymentMethod::fromJson(const Json &j)
{
    PaymentMethod m;
    m.id = _safeParseIntRequired(json::at(j, "id"));
    m.name = paymentTextOrEmpty(json::at(j, "name"), "payment method: name");
    m.payment = paymentTextOrEmpty(json::at(j, "payment"), "payment method: payment");
    m.icon = _safeParseString(json::at(j, "icon"));
    m.handlingFeeFixed = _safeParseString(json::at(j, "handling_fee_fixed"));
    m.handlingFeePercent = _safeParseString(json::at(j, "handling_fee_percent"));
    return m;
}

Json PaymentMethod::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["payment"] = payment;
    j["icon"] = icon;
    j["handling_fee_fixed"] = handlingFeeFixed;
    j["handling_fee_percent"] = handlingFeePercent;
    return j;
}
