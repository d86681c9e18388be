#pragma once
// The order list's text rules: an order's title (by dialect), its period
// text and its status (text and the colour roles of its card).

#include "models/order.h"

#include <QString>

#include <optional>

// secondDialect: the held remote configuration declares the second dialect.
QString orderTitle(const Order &order, bool secondDialect);
// unitTime: the plan's unit of a "ppanel_q_N" period ("7 days"); months
// when none is given.
QString orderPeriodText(const QString &period, const std::optional<QString> &unitTime = std::nullopt);

// The look of a status: its text, the header icon and the theme colour
// roles of the accent and of the header strip (with its opacity).
struct OrderStatusStyle {
    QString text;
    QString icon;        // "pending", "sync", "cancel", "check"
    QString accentRole;  // e.g. "tertiary"
    QString headerRole;  // e.g. "tertiaryContainer"
    double headerOpacity = 0.5;
};
OrderStatusStyle orderStatusStyle(qint64 status);
