#pragma once
// The measures of the common popup menu: where the menu sits next to its
// anchor, how wide a submenu card grows, and how receding cards shrink and
// darken.

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace PopupMenuRules {
inline constexpr double kInset = 16;
struct LevelWidths {
    double start = 0;
    double min = 0;
    double max = 0;
    bool operator==(const LevelWidths &) const = default;
};
// The root level: min(minWidth, maxWidth) to maxWidth.
LevelWidths rootWidths(double minWidth, double maxWidth);
// A submenu opened from a row of that width (none: not measured) over a
// level whose minimum is parentMin.
LevelWidths submenuWidths(std::optional<double> rowWidth, double parentMin, double menuMinWidth, double menuMaxWidth);
// The card's top for a row at rowTop.
double levelTop(double rowTop);
// The menu's top-left in an area of the given size: right edges aligned,
// 8 above the anchor's top, kept 16 inside the edges.
QPointF place(const QRectF &anchor, const QSizeF &area, const QSizeF &menu);
// The largest size the menu may take in the area.
QSizeF maxSize(const QSizeF &area);
// A receding card at depth d (1 just below the active one), with the scale
// and scrim animations at s and r.
double recedeScale(int depth, double s);
double recedeScrim(int depth, double r);
} // namespace PopupMenuRules

class PopupMenuMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {start, min, max}
    Q_INVOKABLE QVariantMap rootWidths(double minWidth, double maxWidth) const;
    // rowWidth < 0: not measured.
    Q_INVOKABLE QVariantMap submenuWidths(double rowWidth, double parentMin, double menuMinWidth, double menuMaxWidth) const;
    Q_INVOKABLE double levelTop(double rowTop) const { return PopupMenuRules::levelTop(rowTop); }
    Q_INVOKABLE QPointF place(const QRectF &anchor, const QSizeF &area, const QSizeF &menu) const
    {
        return PopupMenuRules::place(anchor, area, menu);
    }
    Q_INVOKABLE QSizeF maxSize(const QSizeF &area) const { return PopupMenuRules::maxSize(area); }
    Q_INVOKABLE double recedeScale(int depth, double s) const { return PopupMenuRules::recedeScale(depth, s); }
    Q_INVOKABLE double recedeScrim(int depth, double r) const { return PopupMenuRules::recedeScrim(depth, r); }
};
