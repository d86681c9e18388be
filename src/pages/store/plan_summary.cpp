/*
 * Builds the payment summary in display order: title, period, original price, discounts, fee,
 * divider and amount to pay. Amounts come from the preview when there is one, otherwise they are
 * worked out from the option's own prices and the amount to pay.
 */
#include "pages/store/plan_summary.h"

#include "l10n/l10n.h"
#include "pagekit/panelkit/panel_formats.h"

#include <algorithm>

QList<SummaryRow> paymentSummaryRows(const SummaryInputs &in)
{
    using Kind = SummaryRow::Kind;
    if (!in.option.price)
        return {};
    const auto &t = appLocalizations();
    auto money = [&in](qint64 cents) { return formatMoney(cents, in.currencySymbol); };
    const qint64 p = *in.option.price;
    const std::optional<PpanelOrderPre> &r = in.preview;
    const qint64 listPrice = r ? r->price : in.option.tierListPrice.value_or(p);
    // Without a preview, a list price of 1000, a price of 800 and 700 to pay give a tier discount
    // of 200 and a coupon deduction of 100.
    const qint64 tier = r ? r->discount : (p < listPrice ? listPrice - p : 0);
    const qint64 pay = in.amountToPay.value_or(p);
    // The clamp keeps an amount to pay above the price from turning into a negative deduction.
    const qint64 couponOff = r ? r->couponDiscount : std::clamp<qint64>(p - pay, 0, p);
    const QString colon = QStringLiteral(":");

    QList<SummaryRow> rows;
    rows.append({Kind::title, t.paymentTotal(), {}});
    rows.append({Kind::plain, t.packagePeriod() + colon, in.option.period});
    if (tier < 1) {
        // With a preview the option's price is already the amount after the
        // coupon; the price before it is the preview's list price.
        rows.append({in.coupon ? Kind::struck : Kind::plain, t.originalPrice() + colon, money(r ? listPrice : p)});
    } else {
        rows.append({Kind::plain, t.originalPrice() + colon, money(listPrice)});
        rows.append({Kind::discount, t.discountAmount() + colon, QStringLiteral("-") + money(tier)});
    }
    // the coupon's row is told apart from the tier's "Discount amount"
    if (in.coupon && !in.usesPreviews) {
        rows.append({Kind::discount, t.sale() + colon, in.coupon->getDiscountDescription(in.currencySymbol)});
        if (couponOff > 0)
            rows.append({Kind::discount, t.couponDeduction() + colon, QStringLiteral("-") + money(couponOff)});
    }
    // With previews the deduction row depends on the amount alone, not on in.coupon being set.
    if (in.usesPreviews && couponOff > 0)
        rows.append({Kind::discount, t.couponDeduction() + colon, QStringLiteral("-") + money(couponOff)});
    if (r && r->feeAmount > 0)
        rows.append({Kind::fee, t.handlingAmount(), QStringLiteral("+") + money(r->feeAmount)});
    rows.append({Kind::divider, {}, {}});
    rows.append({Kind::amount, t.amountToPay() + colon, money(pay)});
    return rows;
}
