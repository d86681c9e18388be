#pragma once
// Conversions of the second panel dialect's plan catalogue, orders, checkout
// answers and payment-method rows into the primary dialect's JSON, which the
// plan and order records read. Pure and never throwing, except where stated.

#include "foundation/json.h"

#include <QString>

#include <optional>
#include <utility>

// The price preview of one second-dialect purchase (integer cents).
struct PpanelOrderPre {
    qint64 price = 0;
    qint64 amount = 0;
    qint64 discount = 0;
    qint64 couponDiscount = 0;
    qint64 feeAmount = 0;
    static std::optional<PpanelOrderPre> fromEnvelope(const Json &body);
    static PpanelOrderPre fromData(const Json &data);
};

// What a second-dialect order creation gives: the checkout result (when the
// answer already carries one) and the order number.
struct PpanelOrderCreation {
    std::optional<Json> checkout;
    QString orderNo;
};

namespace PpanelAdapters {

// ---- plans and billing options ----
// Months covered by one billing unit: year 12, quarter/season 3, month 1,
// week 0 (counted in units), anything else 1.
qint64 monthsPerBillingUnit(const std::optional<QString> &unitTime);
// The unit is a whole number of months (year, quarter, month; none given
// reads as month). Other units (day, hour, minute, week, no limit) are sold
// in their own quantities only.
bool unitCountsInMonths(const std::optional<QString> &unitTime);
// "ppanel_q_N" first, then the legacy month keys (exact match); none otherwise.
std::optional<qint64> periodTypeToQuantity(const QString &text);
Json _normalizeDiscountTiers(const Json &value);
std::optional<double> _subscribeDiscountMultiplier(const Json &value);
// Price of a legacy period of `months`: the unit price times the number of
// billing units that make up those months (months ÷ months per unit) times the
// matching tier's discount, truncated to the cent as the server does.
// None when months < 1 or the months are no whole number of units; 0 when
// the unit price is below 1.
std::optional<qint64> _subscribePriceForMonths(qint64 unitPrice, const Json &discount, qint64 months, const std::optional<QString> &unitTime);
Json subscribeBillingOptionsFromRow(const Json &row);
Json subscribeRowToLegacyPlanJson(const Json &row);
Json subscribeCatalogToLegacyPlans(const Json &rows);
std::optional<Json> findSubscribeRowById(const Json &rows, qint64 id);

// ---- orders ----
QString orderTypeToPeriod(const Json &type, const Json &quantity);
Json _planJsonFromOrderRow(const Json &row);
Json orderRowToLegacyOrderJson(const Json &row);
std::optional<qint64> resolvePurchaseQuantity(const QString &period, std::optional<qint64> quantity);

// ---- checkout ----
int _checkoutTypeToInt(const Json &type, const QString &target);
// (data text, kind) of a checkout answer, or none. Throws the envelope's
// message for a refused envelope that carries one. A successful answer of
// type "balance" was paid from the balance at once: ("success", 1).
std::optional<std::pair<QString, int>> checkoutResultFromEnvelope(const Json &body);
// The checkout data texts that mean "paid already": "true", "1", "success",
// in any letter case.
bool checkoutDataMeansPaid(const QString &data);

// ---- payment methods ----
Json _normalizePpanelPaymentMethodRow(const Json &row);

} // namespace PpanelAdapters
