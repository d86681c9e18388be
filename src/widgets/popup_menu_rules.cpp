/*
 * Works out widths, positions and receding effects of popup menu cards from plain numbers, with no
 * state kept between calls. The QML singleton forwards to these functions and gets widths as maps,
 * since QML cannot read the plain struct.
 */
#include "widgets/popup_menu_rules.h"

#include <algorithm>

PopupMenuRules::LevelWidths PopupMenuRules::rootWidths(double minWidth, double maxWidth)
{
    // A minimum above the maximum gives way: 200 and 150 give 150 for all three widths.
    const double start = std::min(minWidth, maxWidth);
    return {start, start, maxWidth};
}

PopupMenuRules::LevelWidths PopupMenuRules::submenuWidths(std::optional<double> rowWidth, double parentMin, double menuMinWidth, double menuMaxWidth)
{
    const double stepWidth = rowWidth ? *rowWidth + 16 : menuMinWidth;
    // A row of 200 over a parent minimum of 180 starts at 216 and grows to at least 241.92. A
    // menuMaxWidth of 230 is then raised to 241.92, so max is not below min.
    const double start = std::max(stepWidth, parentMin);
    const double min = start * 1.12;
    return {start, min, std::max(min, menuMaxWidth)};
}

double PopupMenuRules::levelTop(double rowTop) { return std::max(0.0, rowTop - 8); }

QPointF PopupMenuRules::place(const QRectF &anchor, const QSizeF &area, const QSizeF &menu)
{
    // std::clamp needs its upper bound no lower than its lower one, hence the inner max. A menu
    // too large for the area sits at the inset and runs over the far edge.
    const double x = std::clamp(anchor.right() - menu.width(), PopupMenuRules::kInset, std::max(PopupMenuRules::kInset, area.width() - PopupMenuRules::kInset - menu.width()));
    const double y = std::clamp(anchor.top() - 8, PopupMenuRules::kInset, std::max(PopupMenuRules::kInset, area.height() - PopupMenuRules::kInset - menu.height()));
    return {x, y};
}

QSizeF PopupMenuRules::maxSize(const QSizeF &area)
{
    return {std::max(0.0, area.width() - 2 * PopupMenuRules::kInset), std::max(0.0, area.height() - 2 * PopupMenuRules::kInset)};
}

// At depth 1 the scale goes from 1 at s = 0 to 0.95 at s = 1; each further depth takes off another
// 0.05.
double PopupMenuRules::recedeScale(int depth, double s) { return std::max(0.0, 1 - (depth - (1 - s)) * 0.05); }

double PopupMenuRules::recedeScrim(int depth, double r) { return std::clamp((depth - (1 - r)) * 0.06, 0.0, 1.0); }

namespace {
QVariantMap popupWidthsMap(const PopupMenuRules::LevelWidths &w)
{
    return {{QStringLiteral("start"), w.start}, {QStringLiteral("min"), w.min}, {QStringLiteral("max"), w.max}};
}
} // namespace

QVariantMap PopupMenuMetrics::rootWidths(double minWidth, double maxWidth) const
{
    return popupWidthsMap(PopupMenuRules::rootWidths(minWidth, maxWidth));
}

QVariantMap PopupMenuMetrics::submenuWidths(double rowWidth, double parentMin, double menuMinWidth, double menuMaxWidth) const
{
    const std::optional<double> row = rowWidth >= 0 ? std::optional<double>(rowWidth) : std::nullopt;
    return popupWidthsMap(PopupMenuRules::submenuWidths(row, parentMin, menuMinWidth, menuMaxWidth));
}
