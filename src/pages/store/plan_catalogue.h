#pragma once
// The plan list's rules as pure functions: the price options of a card, the
// money text, filter membership, the chosen option, the stock badge, the
// chip grid, the card height estimate and the page layout. Money is cents.

#include "models/plan.h"

#include <QList>
#include <QString>

#include <optional>

// One purchasable period of a plan card.
struct PlanPriceOption {
    QString label;     // the period's name on its chip
    QString suffix;    // "/" + label, after the price
    qint64 price = 0;  // cents
    int months = 0;    // 0 for the one-time option
    QString periodKey; // the panel's key of the price
    bool operator==(const PlanPriceOption &) const = default;
};

// One option per present period price (0 counts), month first, one-time
// last; the reset price never gives an option. Labels in the current language.
QList<PlanPriceOption> priceOptionsFor(const PlanPrices &plan);
// As above; a plan with no period prices but sold in its own unit (the
// second dialect's day, hour or week plans) offers its quantities, labelled
// "7 / Day" with the price "/7 days".
QList<PlanPriceOption> priceOptionsFor(const Plan &plan);

// symbol + cents / 100 with two decimals; a negative amount keeps its "-"
// after the symbol.
QString fmtPlanPrice(qint64 cents, const QString &symbol);

// Filters: a plan may be in both; every plan is in "all".
enum class PlanFilter { all = 0, periodic = 1, onetime = 2 };
bool hasPeriodicPrice(const PlanPrices &plan);
// A plan sold in its own unit counts as periodic too.
bool hasPeriodicPrice(const Plan &plan);
bool hasOnetimePrice(const PlanPrices &plan);

// The chosen option's index for a kept choice: clamped into the list, -1
// for a card without options.
int clampOptionIndex(int index, int optionCount);

// Buy on a card: the plan is not sold out and an option is chosen.
bool planCardBuyEnabled(bool soldOut, int chosenIndex);

// The page a filter tab's tap turns to: -1 while the pager has no width or
// when the pager already rests on that page, else the tab (0..2).
int planFilterSwitchTarget(double pagePosition, int tapped, double pagerWidth);

// A card drawn bounded (its height fixed, the description scrolling inside):
// every card of the two-column grid, and in one column a card whose
// estimate is taller than the largest a card may be.
bool planCardBounded(int columns, double estimate, double maxCardHeight);

// The stock badge from "capacity_limit".
enum class StockState { soldOut, remaining, available };
StockState stockStateOf(std::optional<qint64> capacityLimit);
QString stockBadgeText(std::optional<qint64> capacityLimit);

// 4 chips a row from 280 wide, else 3.
int periodChipColumns(double width);

// 200 (fewer than 2 options) or 252, plus 32 a feature line (0..40 lines);
// a finite maxHeight above 0 caps it.
double planCardEstimatedHeight(int featureCount, int optionCount, std::optional<double> maxHeight = std::nullopt);

// The tallest a card may be: the viewport height less 32 when that is a
// finite number of at least 280, else 280.
double planGridMaxCardHeight(double viewportHeight);
// 2 columns above 600 wide, else 1.
int planGridColumns(double width);
// Two columns: every row is as high as the tallest capped estimate, at least 280.
double planGridRowHeight(const QList<double> &estimates, double maxCardHeight);
