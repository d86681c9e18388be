#pragma once
// The payment page's records: `OrderDetail` (one order, read tolerantly) and
// `PaymentMethod`, with the tolerant readers they share.

#include "models/order.h"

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

// One order read tolerantly; the shared fields in OrderFields (plan: null for none).
struct OrderDetail : OrderFields {
    qint64 id = 0;
    qint64 userId = 0;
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
