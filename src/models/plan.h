#pragma once
// The plan catalogue records: `Plan` and `PlanResponse` (the list), the detail
// of one plan with its purchasable periods (`PlanDetail`, `PlanBillingOption`)
// and the coupon record with its price arithmetic. Money is integer cents.

#include "foundation/json.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The prices of the purchasable periods in cents, shared by Plan and PlanDetail.
struct PlanPrices {
    std::optional<qint64> monthPrice;
    std::optional<qint64> quarterPrice;
    std::optional<qint64> halfYearPrice;
    std::optional<qint64> yearPrice;
    std::optional<qint64> twoYearPrice;
    std::optional<qint64> threeYearPrice;
    std::optional<qint64> onetimePrice;
    std::optional<qint64> resetPrice;

    // Reads "month_price" … "reset_price" tolerantly (Plan::_safeCentsFromJson).
    void readPrices(const Json &json);
    // Sets those keys on `json` in that order.
    void writePrices(Json &json) const;
};

// One purchasable quantity of a plan sold by units (the second dialect).
struct PlanBillingOption {
    qint64 quantity = 1;
    QString unitTime = QStringLiteral("Month");
    qint64 price = 0;
    std::optional<qint64> listPrice;
    qint64 months = 1;
    QString type;
    std::optional<double> tierDiscountOffPercent;

    static PlanBillingOption fromJson(const Json &json);
    Json toJson() const;
    // The options of "billing_options" whose price is above 0; none when
    // there are none.
    static std::optional<QList<PlanBillingOption>> listFromJson(const Json &value);
};

struct Plan : PlanPrices {
    qint64 id = 0;
    qint64 groupId = 0;
    std::optional<qint64> transferEnable;
    std::optional<qint64> deviceLimit;
    QString name;
    std::optional<qint64> speedLimit;
    qint64 show = 0;
    std::optional<qint64> sort;
    qint64 renew = 0;
    std::optional<QString> content;
    std::optional<qint64> resetTrafficMethod;
    std::optional<qint64> capacityLimit;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    // A plan sold by units (the second dialect): the unit ("Day", "Month", ...)
    // and its purchasable quantities.
    std::optional<QString> unitTime;
    std::optional<QList<PlanBillingOption>> billingOptions;

    // Throws on a missing or non-text name, or a content that is neither null nor text.
    static Plan fromJson(const Json &json);
    Json toJson() const;

    // Integer readers shared by the plan records.
    static std::optional<qint64> _safeIntFromJson(const Json &value);
    static qint64 _safeIntFromJsonRequired(const Json &value) { return _safeIntFromJson(value).value_or(0); }
    static qint64 _boolToInt(const Json &value);
    // Money: as _safeIntFromJson, but a fractional number of cents is rounded
    // to the nearest cent (halves away from zero) instead of truncated.
    static std::optional<qint64> _safeCentsFromJson(const Json &value);
};

// Plans have no value equality: a record is shared and compared by identity.
using PlanPtr = std::shared_ptr<const Plan>;

struct PlanResponse {
    QList<PlanPtr> data;
    // Throws unless "data" is a list of objects each readable as a Plan.
    static PlanResponse fromJson(const Json &json);
    Json toJson() const;
};


struct PlanDetail : PlanPrices {
    qint64 id = 0;
    qint64 transferEnable = 0;
    std::optional<qint64> deviceLimit;
    QString name;
    std::optional<qint64> speedLimit;
    qint64 show = 0;
    std::optional<QString> content;
    std::optional<QString> resetTrafficMethod;
    std::optional<qint64> capacityLimit;
    std::optional<qint64> unitPrice;
    std::optional<QString> unitTime;
    std::optional<QList<PlanBillingOption>> billingOptions;

    // Never throws: an unreadable answer gives the empty detail.
    static PlanDetail fromJson(const Json &json);
};

struct Coupon {
    QString code;
    QString name;
    qint64 type = 0;  // 1 an amount off, 2 a percentage off
    qint64 value = 0; // cents off (type 1) or percent off (type 2)

    // Throws when "limit_plan_ids" is present, not null and not a list.
    static Coupon fromJson(const Json &json);
    qint64 calculateDiscountedPrice(qint64 price) const;
    // symbol: the current currency symbol put before an amount.
    QString getDiscountDescription(const QString &symbol = QStringLiteral("¥")) const;
};
