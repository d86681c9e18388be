#pragma once
// The plan detail page's purchasable choices as pure functions of the plan,
// the subscription, the second dialect's order previews and their loading
// marks: the option list, the reset-traffic offer, the default choice and
// the small state machine that keeps the choice current, and the texts and
// sizes the option grid shows.

#include "common/panel/ppanel_order_adapters.h"
#include "models/plan.h"
#include "models/subscribe_info.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// One purchasable choice; two options are the same choice when their type is equal.
struct PriceOption {
    QString period; // label shown on the card
    std::optional<qint64> price;
    qint64 months = 0;
    QString type; // period key
    std::optional<qint64> tierListPrice;
    std::optional<double> tierDiscountOffPercent;
    std::optional<qint64> ppanelQuantity;
    bool isPreLoading = false; // second dialect: its preview is being fetched
    bool isLoading = false;    // reset option: the subscription is unknown
    bool operator==(const PriceOption &) const = default;
};

inline const QString kResetPriceType = QStringLiteral("reset_price");

// Everything the option list is built from.
struct PlanOptionInputs {
    const PlanDetail &plan;
    const std::optional<SubscribeInfo> &subscription;
    const QMap<qint64, PpanelOrderPre> &previews;
    const QSet<qint64> &previewsLoading;
};

// Billing options when the plan has some, else the fixed periods; the
// reset-traffic option last when it applies.
QList<PriceOption> buildPriceOptions(const PlanOptionInputs &in);
// A subscriber of this plan whose subscription runs but whose traffic is (nearly) used up.
bool shouldShowResetPackage(const PlanDetail &plan, const std::optional<SubscribeInfo> &subscription);
// "3 / Monthly", "7 / Day", "2 / Quarterly" for a unit "Season"; a plan
// without a time limit ("NoLimit") reads "No time limit".
QString ppanelPeriodLabel(qint64 quantity, const QString &unitTime);
// The unit's own name: "Monthly", "Quarterly", "Yearly", "Week", "Day",
// "Hour", "Minute", "No time limit"; an unknown unit as the panel names it.
QString billingUnitLabel(const QString &unitTime);
// The length of `quantity` units: "7 days", "1 month", "6 months" for 2
// quarters, "3 years"; "No time limit" for a plan without one.
QString billingPeriodCountText(qint64 quantity, const QString &unitTime);

// The option's quantity: its own, else parsed from "ppanel_q_N".
std::optional<qint64> ppanelQuantityFromOption(const PriceOption &option);

struct DefaultOptionHints {
    std::optional<QString> periodType;
    std::optional<qint64> periodMonths;
};
// First with the type, else first with the months, else the first option.
std::optional<PriceOption> resolveDefaultOption(const QList<PriceOption> &options, const DefaultOptionHints &hints);

struct OptionChoice {
    std::optional<PriceOption> selected;
    bool didApplyDefault = false;
    bool operator==(const OptionChoice &) const = default;
};
// Keeps the choice current for a fresh option list: applies the default at
// most once, drops a vanished reset choice, falls back to the first option
// for another vanished type and carries a changed price or loading mark.
OptionChoice syncSelectedOption(const OptionChoice &current, const QList<PriceOption> &options, const DefaultOptionHints &hints);

// Amount to pay: the preview's amount when previews are in use and one is
// stored, else the coupon's price, else the price.
std::optional<qint64> discountedPrice(const PriceOption &option, bool usesPreviews, const QMap<qint64, PpanelOrderPre> &previews,
                                      const std::optional<Coupon> &coupon);

// "-15% Sale", "-12.50% Sale".
QString formatTierDiscountBadge(double percent);

// 3 columns above 600 logical pixels, else 2.
int optionGridColumns(double windowWidth);
// 88/82 with any badge, else 75/70, for 3/2 columns.
int optionGridRowHeight(int columns, bool anyBadge);
bool anyOptionHasBadge(const QList<PriceOption> &options);

// The notice under the grid for the chosen type; empty for none.
QString planNoticeText(const QString &type, bool renewalTrafficNoticeOn);
