#pragma once
// The order records: `Order` (one entry of the order list, read strictly) and
// `OrderResponse` (the list). Money is integer cents; times are seconds.

#include "models/plan.h"

#include <QList>
#include <QString>

#include <optional>

// The fields an order row and an order's detail share, with their JSON keys
// written in this order by writeJson. Money is integer cents.
struct OrderFields {
    std::optional<qint64> inviteUserId;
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
    PlanPtr plan; // Order: never null after fromJson; OrderDetail: null for none

    // Sets the keys "invite_user_id" … "plan" on `json`; a key already there
    // keeps its place.
    void writeJson(Json &json) const;
    // Every field; the plan by identity (plans have no value equality).
    bool operator==(const OrderFields &) const = default;
};

struct Order : OrderFields {
    // Strict: integers must be JSON numbers (fractions: money rounded to the
    // cent, other values truncated), texts must be texts; throws otherwise.
    // An absent plan gives a placeholder named unknownPlanName.
    static Order fromJson(const Json &json, const QString &unknownPlanName = QStringLiteral("Unknown plan"));
    Json toJson() const;
    bool operator==(const Order &) const = default;
};

struct OrderResponse {
    QList<Order> data;
    static OrderResponse fromJson(const Json &json, const QString &unknownPlanName = QStringLiteral("Unknown plan"));
    Json toJson() const;
};
