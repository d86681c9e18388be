#pragma once
// The payment page's records: `OrderDetail` (one order, read tolerantly) and
// `PaymentMethod`, with the tolerant readers they share.

#include "models/plan.h"

#include <QList>
#include <QString>

#include <optional>

namespace paymentjson {
// Booleans give none here (unlike the plan readers).
std::optional<qint64> _safeParseInt(const Json &value);
inline qint64 _safeParseIntRequired(const Json &value) { return _safeParseInt(value).value_or(0); }
// Money: a fractional number of cents is rounded to the nearest cent.
std::optional<qint64> _safeParseCents(const Json &value);
std::optional<QString> _safeParseString(const Json &value);
std::optional<QList<qint64>> _safeParseIntList(const Json &value);
PlanPtr _safeParsePlan(const Json &value);
} // namespace paymentjson

// Order statuses shared by Order and OrderDetail.
enum class OrderStatus : int { waitingPayment = 0, openingService = 1, canceled = 2, completed = 3, deduction = 4 };

struct OrderDetail {
    qint64 id = 0;
    std::optional<qint64> inviteUserId;
    qint64 userId = 0;
    qint64 planId = 0;
    std::optional<qint64> couponId;
    std::optional<qint64> paymentId;
    qint64 type = 0;
    QString period;
    QString tradeNo;
    std::optional<QString> callbackNo;
    qint64 totalAmount = 0;
    std::optional<qint64> handlingAmount;
    std::optional<qint64> discountAmount;
    std::optional<qint64> surplusAmount;
    std::optional<qint64> refundAmount;
    std::optional<qint64> balanceAmount;
    std::optional<QList<qint64>> surplusOrderIds;
    qint64 status = 0;
    qint64 commissionStatus = 0;
    qint64 commissionBalance = 0;
    std::optional<qint64> actualCommissionBalance;
    std::optional<qint64> paidAt;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    PlanPtr plan; // null: none
    qint64 tryOutPlanId = 0;
    std::optional<QString> paymentMethod;
    std::optional<QString> paymentUrl;

    // Tolerant; throws only for a period or trade_no that is neither null nor text.
    static OrderDetail fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const OrderDetail &) const = default;
};

struct PaymentMethod {
    qint64 id = 0;
    QString name;
    QString payment;
    std::optional<QString> icon;
    std::optional<QString> handlingFeeFixed;
    std::optional<QString> handlingFeePercent;

    // Throws for a name or payment that is neither null nor text.
    static PaymentMethod fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const PaymentMethod &) const = default;
};
