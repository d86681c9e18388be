#pragma once
// The order records: `Order` (one entry of the order list, read strictly) and
// `OrderResponse` (the list). Money is integer cents; times are seconds.

#include "models/plan.h"

#include <QList>
#include <QString>

#include <optional>

struct Order {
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
    PlanPtr plan; // never null after fromJson

    // Strict: integers must be JSON numbers (fractions: money rounded to the
    // cent, other values truncated), texts must be texts; throws otherwise.
    // An absent plan gives a placeholder named unknownPlanName.
    static Order fromJson(const Json &json, const QString &unknownPlanName = QStringLiteral("Unknown plan"));
    Json toJson() const;
    // Every field; the plan by identity (plans have no value equality).
    bool operator==(const Order &) const = default;
};

struct OrderResponse {
    QList<Order> data;
    static OrderResponse fromJson(const Json &json, const QString &unknownPlanName = QStringLiteral("Unknown plan"));
    Json toJson() const;
};
