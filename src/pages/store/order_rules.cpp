/*
 * Maps the raw fields of an order to the texts and theme roles its row shows. The functions keep
 * no order state and ask appLocalizations() on each call, so a text is built in the language
 * current at that moment. A value without a case of its own gets an "unknown" text instead of an
 * error.
 */
#include "pages/store/order_rules.h"

#include "l10n/l10n.h"
#include "pages/store/plan_detail_options.h"

QString orderTitle(const Order &order, bool secondDialect)
{
    const auto &t = appLocalizations();
    const QString name = order.plan ? order.plan->name.trimmed() : QString();
    if (secondDialect) {
        if (!name.isEmpty())
            return name;
        // Reached only without a plan name: an unnamed order of type 3 is titled with the reset
        // price text.
        switch (order.type) {
        case 1: return t.ppanelOrderTypeNew();
        case 2: return t.ppanelOrderTypeRenew();
        case 3: return t.resetPrice();
        case 4: return t.ppanelOrderTypeRecharge();
        default: return t.unknownPlanName();
        }
    }
    // Tested before the name, so a deposit is titled as a balance recharge even when a plan is
    // attached.
    if (order.period == QLatin1String("deposit") || order.type == 9)
        return t.balanceRecharge();
    // A plan called "Deposit", in whatever letter case, is not used as a title and falls through
    // to the unknown plan text.
    if (!name.isEmpty() && name.toLower() != QLatin1String("deposit"))
        return name;
    return t.unknownPlanName();
}

QString orderPeriodText(const QString &period, const std::optional<QString> &unitTime)
{
    const auto &t = appLocalizations();
    static const QString quantityPrefix = QStringLiteral("ppanel_q_");
    if (period == QLatin1String("deposit")) return t.balanceRecharge();
    if (period == QLatin1String("ppanel_recharge")) return t.ppanelOrderTypeRecharge();
    if (period == QLatin1String("ppanel_new")) return t.ppanelOrderTypeNew();
    if (period == QLatin1String("ppanel_renew")) return t.ppanelOrderTypeRenew();
    if (period == QLatin1String("month_price")) return t.monthPrice();
    if (period == QLatin1String("quarter_price")) return t.quarterPrice();
    if (period == QLatin1String("half_year_price")) return t.halfYearPrice();
    if (period == QLatin1String("year_price")) return t.yearPrice();
    if (period == QLatin1String("two_year_price")) return t.twoYearPrice();
    if (period == QLatin1String("three_year_price")) return t.threeYearPrice();
    if (period == QLatin1String("onetime_price")) return t.oneTimePrice();
    if (period == QLatin1String("reset_price")) return t.resetPrice();
    // For "ppanel_q_7" the nine characters of the prefix are cut off and 7 is the count.
    // "ppanel_q_" alone or with letters after it does not parse and ends as an unknown period.
    if (period.startsWith(quantityPrefix)) {
        bool ok = false;
        const qint64 n = period.mid(quantityPrefix.size()).toLongLong(&ok);
        // the length in the plan's own unit ("7 days"); months when none is known
        if (ok)
            return billingPeriodCountText(n, unitTime.value_or(QStringLiteral("Month")));
    }
    return t.unknownPeriod();
}

OrderStatusStyle orderStatusStyle(qint64 status)
{
    const auto &t = appLocalizations();
    // The values fill OrderStatusStyle by position (text, icon, accent, header, opacity), so
    // reordering the struct's fields would mix up the roles without an error for the strings. Only
    // a cancelled order has a header strip at full opacity.
    switch (status) {
    case 0: return {t.waitingPayment(), QStringLiteral("pending"), QStringLiteral("tertiary"), QStringLiteral("tertiaryContainer"), 0.5};
    case 1: return {t.openingService(), QStringLiteral("sync"), QStringLiteral("primary"), QStringLiteral("secondaryContainer"), 0.5};
    case 2: return {t.canceled(), QStringLiteral("cancel"), QStringLiteral("onSurfaceVariant"), QStringLiteral("surfaceContainerHighest"), 1.0};
    case 3: return {t.completed(), QStringLiteral("check"), QStringLiteral("primary"), QStringLiteral("primaryContainer"), 0.5};
    case 4: return {t.deduction(), QStringLiteral("sync"), QStringLiteral("onSurfaceVariant"), QStringLiteral("secondaryContainer"), 0.5};
    default: return {t.unknownStatus(), QStringLiteral("sync"), QStringLiteral("error"), QStringLiteral("errorContainer"), 0.5};
    }
}
