/*
 * Works out what a plan card offers and how large it is drawn, from plain values and without state
 * of its own. Prices become a list of options, clampOptionIndex() fits the kept choice to that
 * list, and its -1 for an empty list is what planCardBuyEnabled() turns down. For the layout, the
 * card estimates and the largest card height combine into a row height, with 280 as the shared
 * floor.
 */
#include "pages/store/plan_catalogue.h"

#include "l10n/l10n.h"
#include "pages/store/plan_detail_options.h"
#include "pagekit/panelkit/panel_formats.h"

#include <algorithm>
#include <cmath>

QList<PlanPriceOption> priceOptionsFor(const PlanPrices &plan)
{
    const auto &t = appLocalizations();
    struct Period {
        // Refers into the plan passed in, which outlives this local table.
        const std::optional<qint64> &price;
        QString label;
        int months;
        const char *key;
    };
    // The table's order is the order of the options on the card.
    const Period periods[] = {
        {plan.monthPrice, t.month(), 1, "month_price"},          {plan.quarterPrice, t.quarter(), 3, "quarter_price"},
        {plan.halfYearPrice, t.halfYear(), 6, "half_year_price"}, {plan.yearPrice, t.year(), 12, "year_price"},
        {plan.twoYearPrice, t.twoYear(), 24, "two_year_price"},   {plan.threeYearPrice, t.threeYear(), 36, "three_year_price"},
        {plan.onetimePrice, t.oneTime(), 0, "onetime_price"},
    };
    QList<PlanPriceOption> options;
    for (const auto &p : periods) {
        if (!p.price)
            continue;
        options.append({p.label, QStringLiteral("/") + p.label, *p.price, p.months, QString::fromLatin1(p.key)});
    }
    return options;
}

QList<PlanPriceOption> priceOptionsFor(const Plan &plan)
{
    // The cast picks the PlanPrices overload; without it this function would call itself without
    // end.
    QList<PlanPriceOption> options = priceOptionsFor(static_cast<const PlanPrices &>(plan));
    if (!options.isEmpty() || !plan.billingOptions)
        return options;
    // sold in the plan's own unit (a day pass, an hourly plan): its quantities
    for (const auto &bo : *plan.billingOptions) {
        const QString label = ppanelPeriodLabel(bo.quantity, bo.unitTime);
        options.append({label, QStringLiteral("/") + billingPeriodCountText(bo.quantity, bo.unitTime), bo.price, int(bo.months), bo.type});
    }
    return options;
}

QString fmtPlanPrice(qint64 cents, const QString &symbol) { return formatMoney(cents, symbol); }

bool hasPeriodicPrice(const PlanPrices &plan)
{
    return plan.monthPrice || plan.quarterPrice || plan.halfYearPrice || plan.yearPrice || plan.twoYearPrice || plan.threeYearPrice;
}

bool hasPeriodicPrice(const Plan &plan)
{
    return hasPeriodicPrice(static_cast<const PlanPrices &>(plan)) || (plan.billingOptions && !plan.billingOptions->isEmpty());
}

bool hasOnetimePrice(const PlanPrices &plan) { return plan.onetimePrice.has_value(); }

int clampOptionIndex(int index, int optionCount)
{
    // Also keeps std::clamp from getting an upper bound below its lower one. With 3 options, index
    // 5 becomes 2 and -2 becomes 0.
    if (optionCount <= 0)
        return -1;
    return std::clamp(index, 0, optionCount - 1);
}

bool planCardBuyEnabled(bool soldOut, int chosenIndex)
{
    return !soldOut && chosenIndex >= 0;
}

int planFilterSwitchTarget(double pagePosition, int tapped, double pagerWidth)
{
    // Written as a negated comparison so that a NaN width is turned away too.
    if (!(pagerWidth > 0) || tapped < 0 || tapped > 2)
        return -1;
    // Only a pager at rest on the tab counts as being there: for tab 1, position 1.005 gives -1,
    // while 1.3, still in motion, gives 1.
    if (std::lround(pagePosition) == tapped && std::abs(pagePosition - tapped) < 0.01)
        return -1;
    return tapped;
}

bool planCardBounded(int columns, double estimate, double maxCardHeight)
{
    return columns >= 2 || estimate > maxCardHeight;
}

StockState stockStateOf(std::optional<qint64> capacityLimit)
{
    if (capacityLimit && *capacityLimit == 0)
        return StockState::soldOut;
    // A missing or negative limit passes both tests and counts as available, so the remaining
    // state guarantees a value for stockBadgeText() to read.
    if (capacityLimit && *capacityLimit > 0)
        return StockState::remaining;
    return StockState::available;
}

QString stockBadgeText(std::optional<qint64> capacityLimit)
{
    const auto &t = appLocalizations();
    switch (stockStateOf(capacityLimit)) {
    case StockState::soldOut: return t.planSoldOut();
    case StockState::remaining: return t.planStockRemaining(int(*capacityLimit));
    case StockState::available: break;
    }
    return t.planStockAvailable();
}

int periodChipColumns(double width) { return width >= 280 ? 4 : 3; }

double planCardEstimatedHeight(int featureCount, int optionCount, std::optional<double> maxHeight)
{
    // With 5 features and 3 options this is 252 + 32 * 5 = 412; a maxHeight of 380 then brings it
    // down to 380.
    const double h = (optionCount < 2 ? 200.0 : 252.0) + 32.0 * std::clamp(featureCount, 0, 40);
    if (maxHeight && std::isfinite(*maxHeight) && *maxHeight > 0 && h > *maxHeight)
        return *maxHeight;
    return h;
}

double planGridMaxCardHeight(double viewportHeight)
{
    // A viewport of 800 gives 768; one of 300 would leave 268, so 280 is used.
    const double m = viewportHeight - 32;
    return std::isfinite(m) && m >= 280 ? m : 280;
}

int planGridColumns(double width) { return width > 600 ? 2 : 1; }

double planGridRowHeight(const QList<double> &estimates, double maxCardHeight)
{
    // Each estimate is capped before it is compared: 412 and 300 under a cap of 380 give a row of
    // 380. An empty list gives 280.
    double row = 280;
    for (double e : estimates)
        row = std::max(row, std::min(e, maxCardHeight));
    return row;
}
