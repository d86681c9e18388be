#include "pages/store/plan_detail_options.h"

#include "common/panel/ppanel_adapters.h"
#include "l10n/l10n.h"

#include <cmath>

namespace planoptions {

struct FixedPeriod {
    const char *type;
    QString (AppLocalizations::*label)() const;
    qint64 months;
    std::optional<qint64> PlanPrices::*price;
};

const FixedPeriod kFixedPeriods[] = {
    {"month_price", &AppLocalizations::month, 1, &PlanPrices::monthPrice},
    {"quarter_price", &AppLocalizations::quarter, 3, &PlanPrices::quarterPrice},
    {"half_year_price", &AppLocalizations::halfYear, 6, &PlanPrices::halfYearPrice},
    {"year_price", &AppLocalizations::year, 12, &PlanPrices::yearPrice},
    {"two_year_price", &AppLocalizations::twoYear, 24, &PlanPrices::twoYearPrice},
    {"three_year_price", &AppLocalizations::threeYear, 36, &PlanPrices::threeYearPrice},
    {"onetime_price", &AppLocalizations::oneTime, 0, &PlanPrices::onetimePrice},
};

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
    if (preview != previews.constEnd()) {
        o.price = preview->amount;
        o.tierListPrice = preview->price;
        o.tierDiscountOffPercent = PpanelAdapters::tierDiscountOffPercentFromPrices(preview->price, preview->amount);
    } else {
        o.price = bo.price;
        o.tierListPrice = bo.listPrice;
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

QString ppanelPeriodLabel(qint64 quantity, const QString &unitTime)
{
    const QString unit = PpanelAdapters::unitTimeDisplayKey(unitTime);
    const QString lower = unit.toLower();
    const auto &texts = appLocalizations();
    QString label;
    if (lower.contains(QStringLiteral("month")))
        label = texts.month();
    else if (lower.contains(QStringLiteral("quarter")) || lower.contains(QStringLiteral("season")))
        label = texts.quarter();
    else if (lower.contains(QStringLiteral("year")))
        label = texts.year();
    else
        label = unit;
    return QString::number(quantity) + QStringLiteral(" / ") + label;
}

bool shouldShowResetPackage(const PlanDetail &plan, const std::optional<SubscribeInfo> &info)
{
    return info && plan.resetPrice && *plan.resetPrice > 0 && info->plan.id == plan.id && info->expiredAt && *info->expiredAt != 0
           && !info->isExpired() && info->isLowOrExhaustedTraffic();
}

QList<PriceOption> buildPriceOptions(const PlanOptionInputs &in)
{
    QList<PriceOption> options;
    const auto &plan = in.plan;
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
            if (hasUnitPrice && fixed.months > 0)
                o.tierListPrice = *plan.unitPrice * fixed.months;
            o.tierDiscountOffPercent = planoptions::percentFrom(o.tierListPrice, o.price);
            options << o;
        }
    }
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
    if (option.ppanelQuantity)
        return option.ppanelQuantity;
    return PpanelAdapters::ppanelPeriodTypeToQuantity(option.type);
}

std::optional<PriceOption> resolveDefaultOption(const QList<PriceOption> &options, const DefaultOptionHints &hints)
{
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
    if (options.isEmpty())
        return current;
    OptionChoice next = current;
    if (!current.selected) {
        const auto chosen = resolveDefaultOption(options, hints);
        if (!chosen || current.didApplyDefault)
            return current;
        next.didApplyDefault = true;
        next.selected = chosen;
        return next;
    }
    for (const auto &o : options) {
        if (o.type != current.selected->type)
            continue;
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
    const QString number = percent == std::floor(percent) ? QString::number(qint64(percent)) : QString::number(percent, 'f', 2);
    return QStringLiteral("-") + number + QStringLiteral("% ") + appLocalizations().sale();
}

int optionGridColumns(double windowWidth) { return windowWidth > 600 ? 3 : 2; }

int optionGridRowHeight(int columns, bool anyBadge)
{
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
    if (type == kResetPriceType)
        return appLocalizations().resetPackageNotice();
    if (periodic.contains(type) || type.startsWith(QStringLiteral("ppanel_q_")))
        return renewalTrafficNoticeOn ? appLocalizations().renewalTrafficNotice() : QString();
    return {};
}
