/*
 * Reads an order's detail and the payment methods from JSON and writes them back. Most fields pass
 * through the tolerant parsers of paymentjson, which answer none for a value they can't use, so
 * one odd number doesn't lose the order. A few texts go through textOrNull instead, which throws
 * on a wrong kind. Nested plans are read by Plan::fromJson, with its failures turned into a null
 * plan.
 */
#include "models/payment.h"

#include "models/panel_json.h"

#include <cmath>
#include <stdexcept>

namespace paymentjson {

namespace {
// Differs from the strict order reader in accepting texts and in giving none where that one
// throws: " 7 " gives 7, while "7.5", true and a list give none. The money flag affects numbers
// with a fraction only: 1999.6 gives 2000 with it and 1999 without.
std::optional<qint64> parseInt(const Json &v, bool money)
{
    if (v.is_null() || v.is_discarded() || v.is_boolean())
        return std::nullopt;
    if (v.is_number_unsigned())
        return qint64(v.get<quint64>());
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // A number that doesn't fit a qint64 is treated as unreadable, which also keeps the cast
        // below defined.
        if (!std::isfinite(d) || std::abs(d) > 9.2e18)
            return std::nullopt;
        return qint64(money ? std::round(d) : std::trunc(d));
    }
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return std::nullopt;
}
} // namespace

std::optional<qint64> _safeParseInt(const Json &value) { return parseInt(value, false); }
std::optional<qint64> _safeParseCents(const Json &value) { return parseInt(value, true); }

std::optional<QString> _safeParseString(const Json &value) { return paneljson::optionalText(value); }

// Entries that can't be read are dropped, so [1, "2", null, true] gives [1, 2] and positions may
// shift. A value that is no list gives none, while an empty list stays an empty list.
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
    // The plan is an extra to the order, so any exception while reading it ends here and the rest
    // of the detail is still returned.
    try {
        return std::make_shared<const Plan>(Plan::fromJson(value));
    } catch (...) {
        return nullptr;
    }
}

} // namespace paymentjson

using namespace paymentjson;

namespace {
const Json &paymentField(const Json &o, const char *k) { return json::at(o, k); }

// Null gives a null QString, and any other kind but text throws. The second argument opens the
// message, as in "order detail: period must be a text".
QString textOrNull(const Json &v, const char *what)
{
    if (v.is_null() || v.is_discarded())
        return {};
    if (!v.is_string())
        throw std::invalid_argument(std::string(what) + " must be a text");
    return QString::fromStdString(v.get<std::string>());
}

// Keeps none and empty apart on output, as null and [].
Json paymentIntList(const std::optional<QList<qint64>> &list)
{
    if (!list)
        return nullptr;
    Json out = Json::array();
    for (qint64 v : *list)
        out.push_back(v);
    return out;
}
} // namespace

OrderDetail OrderDetail::fromJson(const Json &j)
{
    OrderDetail d;
    d.id = _safeParseIntRequired(paymentField(j, "id"));
    d.inviteUserId = _safeParseInt(paymentField(j, "invite_user_id"));
    d.userId = _safeParseIntRequired(paymentField(j, "user_id"));
    d.planId = _safeParseIntRequired(paymentField(j, "plan_id"));
    d.couponId = _safeParseInt(paymentField(j, "coupon_id"));
    d.paymentId = _safeParseInt(paymentField(j, "payment_id"));
    d.type = _safeParseIntRequired(paymentField(j, "type"));
    d.period = textOrNull(paymentField(j, "period"), "order detail: period");
    d.tradeNo = textOrNull(paymentField(j, "trade_no"), "order detail: trade_no");
    // Takes the text form of whatever is there, so the number 42 becomes "42"; in period or
    // trade_no just above, it would throw.
    d.callbackNo = _safeParseString(paymentField(j, "callback_no"));
    // An unreadable total ends up as 0 and can't be told from a real zero, whereas the optional
    // amounts below stay none.
    d.totalAmount = _safeParseCents(paymentField(j, "total_amount")).value_or(0);
    d.handlingAmount = _safeParseCents(paymentField(j, "handling_amount"));
    d.discountAmount = _safeParseCents(paymentField(j, "discount_amount"));
    d.surplusAmount = _safeParseCents(paymentField(j, "surplus_amount"));
    d.refundAmount = _safeParseCents(paymentField(j, "refund_amount"));
    d.balanceAmount = _safeParseCents(paymentField(j, "balance_amount"));
    d.surplusOrderIds = _safeParseIntList(paymentField(j, "surplus_order_ids"));
    d.status = _safeParseIntRequired(paymentField(j, "status"));
    d.commissionStatus = _safeParseIntRequired(paymentField(j, "commission_status"));
    d.commissionBalance = _safeParseCents(paymentField(j, "commission_balance")).value_or(0);
    d.actualCommissionBalance = _safeParseCents(paymentField(j, "actual_commission_balance"));
    d.paidAt = _safeParseInt(paymentField(j, "paid_at"));
    d.createdAt = _safeParseIntRequired(paymentField(j, "created_at"));
    d.updatedAt = _safeParseIntRequired(paymentField(j, "updated_at"));
    // Null when the plan is absent or unreadable; no placeholder is made as for the rows of the
    // order list, so users of a detail must check it.
    d.plan = _safeParsePlan(paymentField(j, "plan"));
    d.tryOutPlanId = _safeParseIntRequired(paymentField(j, "try_out_plan_id"));
    d.paymentMethod = _safeParseString(paymentField(j, "payment_method"));
    d.paymentUrl = _safeParseString(paymentField(j, "payment_url"));
    return d;
}

Json OrderDetail::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["invite_user_id"] = inviteUserId;
    j["user_id"] = userId;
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
    j["surplus_order_ids"] = paymentIntList(surplusOrderIds);
    j["status"] = status;
    j["commission_status"] = commissionStatus;
    j["commission_balance"] = commissionBalance;
    j["actual_commission_balance"] = actualCommissionBalance;
    j["paid_at"] = paidAt;
    j["created_at"] = createdAt;
    j["updated_at"] = updatedAt;
    // The null check matters here, because a detail read without a plan is a normal case.
    j["plan"] = plan ? plan->toJson() : Json(nullptr);
    j["try_out_plan_id"] = tryOutPlanId;
    j["payment_method"] = paymentMethod;
    j["payment_url"] = paymentUrl;
    return j;
}

PaymentMethod PaymentMethod::fromJson(const Json &j)
{
    PaymentMethod m;
    m.id = _safeParseIntRequired(paymentField(j, "id"));
    // The name and the payment key must be texts or null; a number in either makes the whole
    // method fail to read.
    m.name = textOrNull(paymentField(j, "name"), "payment method: name");
    m.payment = textOrNull(paymentField(j, "payment"), "payment method: payment");
    m.icon = _safeParseString(paymentField(j, "icon"));
    // Fees are kept as texts in the form they arrive: 100 becomes "100", 2.5 becomes "2.5", and a
    // text is left as it is. Code that calculates with them has to parse them first.
    m.handlingFeeFixed = _safeParseString(paymentField(j, "handling_fee_fixed"));
    m.handlingFeePercent = _safeParseString(paymentField(j, "handling_fee_percent"));
    return m;
}

// Fees go out as the stored texts, so a fee that came in as the number 100 is written as "100".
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
