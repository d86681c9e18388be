/*
 * Turns a plan, the known subscription and any order previews into the list of purchasable
 * options, and keeps one of them chosen as that list changes. buildPriceOptions() makes the list,
 * and syncSelectedOption() matches the old choice against it by type, asking
 * resolveDefaultOption() when nothing is chosen yet. discountedPrice() then gives the amount to
 * pay for an option. The functions keep no state between calls: the caller holds the choice and
 * passes it back in. The unit helpers sort a panel's free-form unit name into a small enum, from
 * which labels and period texts are chosen.
 */
#include "pages/store/plan_detail_options.h"

#include "common/panel/ppanel_adapters.h"
#include "l10n/l10n.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace planoptions {

// Label and price are member pointers, so one loop in buildPriceOptions() can read a different
// text and a different plan field for each row.
struct FixedPeriod {
    const char *type;
    QString (AppLocalizations::*label)() const;
    qint64 months;
    std::optional<qint64> PlanPrices::*price;
};

// Row order is card order, and the first row with a price becomes the default when no hint
// matches. Zero months marks a purchase without a period, which therefore gets no list price to
// compare with.
const FixedPeriod kFixedPeriods[] = {
    {"month_price", &AppLocalizations::month, 1, &PlanPrices::monthPrice},
    {"quarter_price", &AppLocalizations::quarter, 3, &PlanPrices::quarterPrice},
    {"half_year_price", &AppLocalizations::halfYear, 6, &PlanPrices::halfYearPrice},
    {"year_price", &AppLocalizations::year, 12, &PlanPrices::yearPrice},
    {"two_year_price", &AppLocalizations::twoYear, 24, &PlanPrices::twoYearPrice},
    {"three_year_price", &AppLocalizations::threeYear, 36, &PlanPrices::threeYearPrice},
    {"onetime_price", &AppLocalizations::oneTime, 0, &PlanPrices::onetimePrice},
};

// An unknown price on either side gives no percentage, which callers treat as no badge.
std::optional<double> percentFrom(std::optional<qint64> listPrice, std::optional<qint64> price)
{
    if (!listPrice || !price)
        return std::nullopt;
    return PpanelAdapters::tierDiscountOffPercentFromPrices(*listPrice, *price);
}

PriceOption billingOption(const PlanBillingOption &bo, const QMap<qint64, PpanelOrderPre> &previews, const QSet<qint64> &loading)
{
    PriceOption o;
    const qint64 q = bo.quantity;
    const auto preview = previews.constFind(q);
    // A preview replaces the plan's own price, list price and percentage together, so the three
    // figures come from one source. With a preview price of 1000 and discount of 150, the badge
    // compares 1000 with 850, whatever the amount is.
    if (preview != previews.constEnd()) {
        o.price = preview->amount;
        o.tierListPrice = preview->price;
        // the badge tells the tier's discount alone, never the coupon's
        o.tierDiscountOffPercent = PpanelAdapters::tierDiscountOffPercentFromPrices(preview->price, preview->price - preview->discount);
    } else {
        o.price = bo.price;
        o.tierListPrice = bo.listPrice;
        // A percentage supplied with the billing option wins; it is worked out from the two prices
        // when none was supplied.
        o.tierDiscountOffPercent = bo.tierDiscountOffPercent ? bo.tierDiscountOffPercent : percentFrom(bo.listPrice, bo.price);
    }
    o.period = ppanelPeriodLabel(q, bo.unitTime);
    o.months = bo.months;
    o.type = bo.type;
    o.ppanelQuantity = q;
    o.isPreLoading = loading.contains(q);
    return o;
}

} // namespace planoptions

namespace planoptions {

enum class Unit { month, quarter, year, week, day, hour, minute, noLimit, other };

// Matches by substring on the lower-cased display key, so case and endings such as a plural do not
// matter. The first hit wins: a key holding two of these words takes the unit tested earlier.
Unit unitOf(const QString &unitTime)
{
    const QString lower = PpanelAdapters::unitTimeDisplayKey(unitTime).toLower();
    if (lower.contains(QStringLiteral("month")))
        return Unit::month;
    if (lower.contains(QStringLiteral("quarter")) || lower.contains(QStringLiteral("season")))
        return Unit::quarter;
    if (lower.contains(QStringLiteral("year")))
        return Unit::year;
    if (lower.contains(QStringLiteral("week")))
        return Unit::week;
    if (lower.contains(QStringLiteral("day")))
        return Unit::day;
    if (lower.contains(QStringLiteral("hour")))
        return Unit::hour;
    if (lower.contains(QStringLiteral("minute")))
        return Unit::minute;
    if (lower.contains(QStringLiteral("nolimit")) || lower.contains(QStringLiteral("no_limit")) || lower.contains(QStringLiteral("unlimit")))
        return Unit::noLimit;
    return Unit::other;
}

} // namespace planoptions

QString billingUnitLabel(const QString &unitTime)
{
    using planoptions::Unit;
    const auto &texts = appLocalizations();
    switch (planoptions::unitOf(unitTime)) {
    case Unit::month: return texts.month();
    case Unit::quarter: return texts.quarter();
    case Unit::year: return texts.year();
    case Unit::week: return texts.unitWeek();
    case Unit::day: return texts.unitDay();
    case Unit::hour: return texts.unitHour();
    case Unit::minute: return texts.unitMinute();
    case Unit::noLimit: return texts.unitNoLimit();
    // An unrecognised unit leaves the switch and is shown under its display key. There is no
    // default case, so a compiler's switch warning can point out a newly added unit that is not
    // handled here.
    case Unit::other: break;
    }
    return PpanelAdapters::unitTimeDisplayKey(unitTime);
}

QString ppanelPeriodLabel(qint64 quantity, const QString &unitTime)
{
    // a plan without a time limit is one purchase, whatever its quantity
    if (planoptions::unitOf(unitTime) == planoptions::Unit::noLimit)
        return billingUnitLabel(unitTime);
    return QString::number(quantity) + QStringLiteral(" / ") + billingUnitLabel(unitTime);
}

QString billingPeriodCountText(qint64 quantity, const QString &unitTime)
{
    using planoptions::Unit;
    const auto &t = appLocalizations();
    const bool one = quantity == 1;
    // The text functions are given an int, so larger quantities are capped at its maximum and
    // negative ones become 0. The test for one uses the unclamped quantity.
    const int n = int(std::clamp<qint64>(quantity, 0, std::numeric_limits<int>::max()));
    switch (planoptions::unitOf(unitTime)) {
    case Unit::month: return one ? t.periodOneMonth() : t.periodMonths(n);
    // Quarters are told in months: 2 becomes 6. The product is formed in 64 bits and then capped,
    // since three times anything above 715,827,882 would overflow an int.
    case Unit::quarter: return one ? t.periodMonths(3) : t.periodMonths(int(std::min<qint64>(qint64(n) * 3, std::numeric_limits<int>::max())));
    case Unit::year: return one ? t.periodOneYear() : t.periodYears(n);
    case Unit::week: return one ? t.periodOneWeek() : t.periodWeeks(n);
    case Unit::day: return one ? t.periodOneDay() : t.periodDays(n);
    case Unit::hour: return one ? t.periodOneHour() : t.periodHours(n);
    case Unit::minute: return one ? t.periodOneMinute() : t.periodMinutes(n);
    case Unit::noLimit: return t.unitNoLimit();
    case Unit::other: break;
    }
    return QString::number(quantity) + QLatin1Char(' ') + PpanelAdapters::unitTimeDisplayKey(unitTime);
}

bool shouldShowResetPackage(const PlanDetail &plan, const std::optional<SubscribeInfo> &info)
{
    // The order matters: the optionals are tested before they are read. A missing or zero expiry
    // gives false, as does a reset price of 0 or a subscription to a different plan.
    return info && plan.resetPrice && *plan.resetPrice > 0 && info->plan.id == plan.id && info->expiredAt && *info->expiredAt != 0
           && !info->isExpired() && info->isLowOrExhaustedTraffic();
}

QList<PriceOption> buildPriceOptions(const PlanOptionInputs &in)
{
    QList<PriceOption> options;
    const auto &plan = in.plan;
    // The two sources are not mixed: once a plan has a billing option, its fixed period prices are
    // ignored.
    if (plan.billingOptions && !plan.billingOptions->isEmpty()) {
        for (const auto &bo : *plan.billingOptions)
            options << planoptions::billingOption(bo, in.previews, in.previewsLoading);
    } else {
        const auto &texts = appLocalizations();
        const bool hasUnitPrice = plan.unitPrice && *plan.unitPrice > 0;
        for (const auto &fixed : planoptions::kFixedPeriods) {
            const auto &price = plan.*(fixed.price);
            if (!price)
                continue;
            PriceOption o;
            o.period = (texts.*(fixed.label))();
            o.price = price;
            o.months = fixed.months;
            o.type = QString::fromLatin1(fixed.type);
            // The list price is what the same months would cost at the unit price: 1000 over 12
            // months gives 12000, which the year price is then measured against. Without it,
            // percentFrom() returns nothing and the card has no badge.
            if (hasUnitPrice && fixed.months > 0)
                o.tierListPrice = *plan.unitPrice * fixed.months;
            o.tierDiscountOffPercent = planoptions::percentFrom(o.tierListPrice, o.price);
            options << o;
        }
    }
    // While the subscription is unknown the reset offer is listed but marked as loading, so it
    // cannot be tapped yet. Once the subscription is known, the offer stays or disappears by
    // shouldShowResetPackage(). Being last, it is the fallback default only when it is the sole
    // option.
    if (plan.resetPrice && (!in.subscription || shouldShowResetPackage(plan, in.subscription))) {
        PriceOption reset;
        reset.period = appLocalizations().resetPrice();
        reset.price = plan.resetPrice;
        reset.months = 0;
        reset.type = kResetPriceType;
        reset.isLoading = !in.subscription;
        options << reset;
    }
    return options;
}

std::optional<qint64> ppanelQuantityFromOption(const PriceOption &option)
{
    // Billing options carry their quantity, so the type is parsed only for options built without
    // one.
    if (option.ppanelQuantity)
        return option.ppanelQuantity;
    return PpanelAdapters::ppanelPeriodTypeToQuantity(option.type);
}

std::optional<PriceOption> resolveDefaultOption(const QList<PriceOption> &options, const DefaultOptionHints &hints)
{
    // A hint that matches nothing is not an error; the next rule is tried. A months hint of 0 can
    // match a one-time or reset option, whichever is listed first.
    if (hints.periodType) {
        for (const auto &o : options)
            if (o.type == *hints.periodType)
                return o;
    }
    if (hints.periodMonths) {
        for (const auto &o : options)
            if (o.months == *hints.periodMonths)
                return o;
    }
    if (options.isEmpty())
        return std::nullopt;
    return options.first();
}

OptionChoice syncSelectedOption(const OptionChoice &current, const QList<PriceOption> &options, const DefaultOptionHints &hints)
{
    // An empty list says nothing about the choice, so it is kept as it was.
    if (options.isEmpty())
        return current;
    OptionChoice next = current;
    if (!current.selected) {
        const auto chosen = resolveDefaultOption(options, hints);
        // Once the default has been applied, an emptied choice stays empty until the user picks a
        // card. Otherwise a vanished reset offer would be swapped for a period nobody chose.
        if (!chosen || current.didApplyDefault)
            return current;
        next.didApplyDefault = true;
        next.selected = chosen;
        return next;
    }
    for (const auto &o : options) {
        if (o.type != current.selected->type)
            continue;
        // Returning the same value lets the caller see that nothing changed and skip a redraw. A
        // difference in other fields, such as the list price, is not carried over here.
        if (o.price == current.selected->price && o.isPreLoading == current.selected->isPreLoading)
            return current;
        next.selected = o;
        return next;
    }
    if (current.selected->type == kResetPriceType)
        next.selected.reset();
    else
        next.selected = options.first();
    return next;
}

std::optional<qint64> discountedPrice(const PriceOption &option, bool usesPreviews, const QMap<qint64, PpanelOrderPre> &previews,
                                      const std::optional<Coupon> &coupon)
{
    // The preview's amount is returned without applying the coupon again, because the caller
    // passes previews requested with that coupon's code. An option whose preview has not arrived
    // falls through to the coupon's own calculation.
    if (usesPreviews) {
        if (const auto q = ppanelQuantityFromOption(option)) {
            const auto preview = previews.constFind(*q);
            if (preview != previews.constEnd())
                return preview->amount;
        }
    }
    if (!option.price)
        return std::nullopt;
    if (coupon)
        return coupon->calculateDiscountedPrice(*option.price);
    return option.price;
}

QString formatTierDiscountBadge(double percent)
{
    // Whole percentages lose their decimals and others get exactly two: 15 reads "15", 12.5 reads
    // "12.50".
    const QString number = percent == std::floor(percent) ? QString::number(qint64(percent)) : QString::number(percent, 'f', 2);
    return QStringLiteral("-") + number + QStringLiteral("% ") + appLocalizations().sale();
}

int optionGridColumns(double windowWidth) { return windowWidth > 600 ? 3 : 2; }

int optionGridRowHeight(int columns, bool anyBadge)
{
    // One height serves the whole grid, so a single badge makes the rows without one taller too.
    if (anyBadge)
        return columns == 3 ? 88 : 82;
    return columns == 3 ? 75 : 70;
}

bool anyOptionHasBadge(const QList<PriceOption> &options)
{
    for (const auto &o : options)
        if (o.tierDiscountOffPercent && *o.tierDiscountOffPercent > 0)
            return true;
    return false;
}

QString planNoticeText(const QString &type, bool renewalTrafficNoticeOn)
{
    static const QSet<QString> periodic{QStringLiteral("month_price"), QStringLiteral("quarter_price"), QStringLiteral("half_year_price"),
                                        QStringLiteral("year_price"), QStringLiteral("two_year_price"), QStringLiteral("three_year_price")};
    // The reset notice does not depend on the renewal switch, so it is decided first.
    if (type == kResetPriceType)
        return appLocalizations().resetPackageNotice();
    // The prefix covers options sold by quantity, whose types are not in the fixed set. A one-time
    // purchase matches neither and gets no notice.
    if (periodic.contains(type) || type.startsWith(QStringLiteral("ppanel_q_")))
        return renewalTrafficNoticeOn ? appLocalizations().renewalTrafficNotice() : QString();
    return {};
}
