/*
 * Builds the outline of a rectangle with superellipse corners and computes the opening a floating
 * label needs in an input border. The functions keep no state, so equal arguments give equal
 * shapes.
 */
#include "widgets/app_shape.h"

#include <algorithm>

namespace AppShape {
namespace {

// Share of the radius over which a superellipse corner starts to bend
// (a circle bends over exactly its radius).
constexpr double kReach = 1.28;
// Control-point pull of the two cubic segments of a corner.
constexpr double kPull = 0.64;

} // namespace

double cornerReach(double radius)
{
    return std::max(0.0, radius * kReach);
}

QPainterPath path(const QRectF &rect, const AppRadius &radius)
{
    QPainterPath p;
    if (rect.isEmpty())
        return p;
    const double half = std::min(rect.width(), rect.height()) / 2;
    // Capping each reach at half the shorter side keeps neighbouring corners from overlapping:
    // radius 28 asks for 35.84, but a 40-high box allows 20.
    auto reach = [half](double r) { return std::clamp(r * kReach, 0.0, half); };
    const double tl = reach(radius.topLeft), tr = reach(radius.topRight), br = reach(radius.bottomRight),
                 bl = reach(radius.bottomLeft);
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();

    p.moveTo(l + tl, t);
    p.lineTo(r - tr, t);
    // The control points lie on the two sides, 0.36 of the reach from the corner: 7.2 for a reach
    // of 20.
    p.cubicTo(r - tr * (1 - kPull), t, r, t + tr * (1 - kPull), r, t + tr);
    p.lineTo(r, b - br);
    p.cubicTo(r, b - br * (1 - kPull), r - br * (1 - kPull), b, r - br, b);
    p.lineTo(l + bl, b);
    p.cubicTo(l + bl * (1 - kPull), b, l, b - bl * (1 - kPull), l, b - bl);
    p.lineTo(l, t + tl);
    p.cubicTo(l, t + tl * (1 - kPull), l + tl * (1 - kPull), t, l + tl, t);
    p.closeSubpath();
    return p;
}

} // namespace AppShape

std::optional<OutlineGap> outlineGap(std::optional<double> gapStart, double gapExtent, double gapPercentage,
                                     double gapPadding, bool rightToLeft)
{
    if (!gapStart || gapExtent <= 0 || gapPercentage == 0)
        return std::nullopt;
    const double extent = (gapExtent + 2 * gapPadding) * gapPercentage;
    // Right to left, the gap grows leftwards from a fixed right end. With gapStart 100, gapExtent
    // 40, padding 4 and percentage 0.5, extent is 24 and start 80; left to right, start is 96.
    const double start = rightToLeft ? *gapStart + gapPadding - extent : *gapStart - gapPadding;
    return OutlineGap{std::max(0.0, start), extent};
}
