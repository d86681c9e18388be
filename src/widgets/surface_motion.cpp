/*
 * Maps linear progress to eased progress or opacity. Input is clamped to 0 … 1 first, then goes
 * through a cubic curve or a list of weighted linear pieces. The curves and piece tables are
 * static, so they are built once and shared by all calls.
 */
#include "widgets/surface_motion.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>

namespace {

QEasingCurve surfaceCubic(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

double surfaceClamp(double t)
{
    return std::clamp(t, 0.0, 1.0);
}

// A sequence of constant / linear pieces: (weight, from, to).
struct SurfacePiece {
    double weight;
    double from;
    double to;
};

double surfaceSequence(const SurfacePiece *pieces, int count, double t)
{
    double start = 0;
    for (int i = 0; i < count; ++i) {
        const double end = start + pieces[i].weight;
        if (t <= end || i == count - 1) {
            // A piece without weight jumps to its end value instead of dividing by zero. The last
            // piece also takes any t that rounding in the summed weights leaves over.
            const double local = pieces[i].weight > 0 ? surfaceClamp((t - start) / pieces[i].weight) : 1;
            return pieces[i].from + (pieces[i].to - pieces[i].from) * local;
        }
        start = end;
    }
    return pieces[count - 1].to;
}

} // namespace

double SurfaceCurves::standardDecelerate(double t)
{
    static const QEasingCurve curve = surfaceCubic(0, 0, 0, 1);
    return curve.valueForProgress(surfaceClamp(t));
}

double SurfaceCurves::standard(double t)
{
    static const QEasingCurve curve = surfaceCubic(0.4, 0, 0.2, 1);
    return curve.valueForProgress(surfaceClamp(t));
}

double SurfaceCurves::containerProgress(double t, bool reversing, bool interrupted)
{
    t = surfaceClamp(t);
    // Turning the curve by half a turn makes the way back ease like a forward run: at t = 1 - s it
    // gives 1 - standard(s).
    if (reversing && !interrupted)
        return 1 - standard(1 - t);
    return standard(t);
}

double SurfaceCurves::containerOpenOpacity(double t, bool flipped)
{
    // At t = 0.3 the second piece is half done, (0.3 - 0.2) / 0.2, so opacity is 0.5; mirrored
    // reaches that at 0.7.
    static const SurfacePiece forward[] = {{0.2, 0, 0}, {0.2, 0, 1}, {0.6, 1, 1}};
    static const SurfacePiece mirrored[] = {{0.6, 0, 0}, {0.2, 0, 1}, {0.2, 1, 1}};
    return surfaceSequence(flipped ? mirrored : forward, 3, surfaceClamp(t));
}
