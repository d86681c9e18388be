#pragma once
// The plan detail page's payment summary as rows, from the chosen option,
// its preview (second dialect, when previews are in use), the applied
// coupon and the amount to pay.

#include "common/panel/ppanel_order_adapters.h"
#include "models/plan.h"
#include "pages/store/plan_detail_options.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct SummaryRow {
    enum class Kind { title, plain, struck, discount, fee, divider, amount };
    Kind kind = Kind::plain;
    QString label;
    QString value;
    bool operator==(const SummaryRow &) const = default;
};

struct SummaryInputs {
    PriceOption option;
    // Present only when previews are in use and the option's one is loaded.
    std::optional<PpanelOrderPre> preview;
    std::optional<Coupon> coupon;
    bool usesPreviews = false;
    // The amount to pay (the option's discounted price).
    std::optional<qint64> amountToPay;
    QString currencySymbol = QStringLiteral("¥");
};

// No rows for an option without a price.
QList<SummaryRow> paymentSummaryRows(const SummaryInputs &in);
