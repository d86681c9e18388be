/*
 * Turns linear progress into opacity, scale, offset and turns by way of cubic Bézier easing
 * curves. Each public function clamps its progress to 0 … 1 first, and the curves are built on
 * first use and then shared.
 */
#include "widgets/motion.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>

namespace Motion {
namespace {

QEasingCurve cubic(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) by default and has to end at (1, 1) to be a valid easing curve.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

const QEasingCurve &easeInOut()
{
    static const QEasingCurve c = cubic(0.42, 0, 0.58, 1);
    return c;
}

const QEasingCurve &legacyDecelerate()
{
    static const QEasingCurve c = cubic(0, 0, 0.2, 1);
    return c;
}

const QEasingCurve &legacy()
{
    static const QEasingCurve c = cubic(0.4, 0, 0.2, 1);
    return c;
}

const QEasingCurve &emphasizedDecelerate()
{
    static const QEasingCurve c = cubic(0.05, 0.7, 0.1, 1);
    return c;
}

double clamp01(double t)
{
    return std::clamp(t, 0.0, 1.0);
}

double interval(double t, double end)
{
    // Done early and then held: with end 0.3, a t of 0.15 gives 0.5 and a t of 0.6 gives 1.
    return clamp01(t / end);
}

} // namespace

double fadeScaleEnterOpacity(double t)
{
    return interval(easeInOut().valueForProgress(clamp01(t)), 0.3);
}

double fadeScaleEnterScale(double t)
{
    // Eased twice, ease-in-out first and its result through the decelerate curve; the scale runs
    // from 0.7 to 1.
    return 0.7 + 0.3 * legacyDecelerate().valueForProgress(easeInOut().valueForProgress(clamp01(t)));
}

double fadeSlideEnterOpacity(double t)
{
    return interval(clamp01(t), 0.25);
}

double fadeSlideEnterOffset(double t, double distance)
{
    return distance * (1 - emphasizedDecelerate().valueForProgress(clamp01(t)));
}

double expandTurns(double t)
{
    return 0.5 * legacy().valueForProgress(clamp01(t));
}

} // namespace Motion
