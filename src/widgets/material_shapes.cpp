#include "widgets/material_shapes.h"

#include <QLineF>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace {

constexpr double kShapePi = 3.14159265358979323846;

struct ShapeVertex {
    QPointF point;
    double rounding; // how far (in unit radii) the corner is cut back along each side
};

// Vertices of a regular polygon of n corners on radius r, the first at angle start.
std::vector<ShapeVertex> shapePolygon(int n, double rounding, double start = -kShapePi / 2)
{
    std::vector<ShapeVertex> out;
    for (int i = 0; i < n; ++i) {
        const double a = start + 2 * kShapePi * i / n;
        out.push_back({QPointF(std::cos(a), std::sin(a)), rounding});
    }
    return out;
}

// The outline through the vertices with each corner cut back and replaced by
// a curve that eases into both sides.
QPainterPath shapeRoundedPath(const std::vector<ShapeVertex> &vertices)
{
    QPainterPath path;
    const int n = int(vertices.size());
    for (int i = 0; i < n; ++i) {
        const ShapeVertex &v = vertices[i];
        const QPointF prev = vertices[(i + n - 1) % n].point;
        const QPointF next = vertices[(i + 1) % n].point;
        const double toPrev = QLineF(v.point, prev).length();
        const double toNext = QLineF(v.point, next).length();
        const double cut = std::min({v.rounding, toPrev / 2, toNext / 2});
        const QPointF a = v.point + (prev - v.point) * (cut / toPrev);
        const QPointF b = v.point + (next - v.point) * (cut / toNext);
        if (i == 0)
            path.moveTo(a);
        else
            path.lineTo(a);
        path.quadTo(v.point, b);
    }
    path.closeSubpath();
    return path;
}

// Radius of the outline along each sample angle, scaled so the farthest point is 0.5.
PolarShape shapeSample(const QPainterPath &outline)
{
    // Flattened at a large scale, so curves keep their shape.
    const QPolygonF polygon = outline.toFillPolygon(QTransform::fromScale(200, 200));
    const QPointF centre = polygon.boundingRect().center();
    PolarShape shape;
    double farthest = 0;
    for (int k = 0; k < PolarShape::kSamples; ++k) {
        const double a = 2 * kShapePi * k / PolarShape::kSamples;
        const QPointF dir(std::cos(a), std::sin(a));
        double best = 0;
        for (qsizetype i = 0; i + 1 < polygon.size(); ++i) {
            // Ray centre + t·dir against the segment p + s·(q − p).
            const QPointF p = polygon[i] - centre;
            const QPointF e = polygon[i + 1] - polygon[i];
            const double det = e.x() * dir.y() - e.y() * dir.x();
            if (std::abs(det) < 1e-12)
                continue;
            const double t = (e.x() * p.y() - e.y() * p.x()) / det;
            const double s = (dir.x() * p.y() - dir.y() * p.x()) / det;
            if (t > 0 && s >= 0 && s <= 1)
                best = std::max(best, t);
        }
        shape.radii[k] = best;
        farthest = std::max(farthest, best);
    }
    if (farthest > 0)
        for (double &r : shape.radii)
            r *= 0.5 / farthest;
    return shape;
}

// A wavy star as a radius function: n lobes between inner and 1; the
// exponent shapes them (1: an even wave, above 1: pointed tips and round
// valleys, below 1: round petals and narrow valleys). The first tip points up.
PolarShape shapeWave(int n, double inner, double exponent)
{
    PolarShape shape;
    for (int k = 0; k < PolarShape::kSamples; ++k) {
        const double a = 2 * kShapePi * k / PolarShape::kSamples;
        const double wave = (1 + std::cos(n * (a + kShapePi / 2))) / 2;
        shape.radii[k] = 0.5 * (inner + (1 - inner) * std::pow(wave, exponent));
    }
    return shape;
}

bool shapeIsWave(MaterialShape shape)
{
    switch (shape) {
    case MaterialShape::softBurst:
    case MaterialShape::cookie9:
    case MaterialShape::sunny:
    case MaterialShape::cookie4:
    case MaterialShape::cookie12:
    case MaterialShape::cookie6:
    case MaterialShape::flower:
    case MaterialShape::puffyDiamond:
        return true;
    default:
        return false;
    }
}

PolarShape shapeWaveOf(MaterialShape shape)
{
    switch (shape) {
    case MaterialShape::softBurst:
        return shapeWave(10, 0.74, 1.8);
    case MaterialShape::cookie9:
        return shapeWave(9, 0.86, 1.0);
    case MaterialShape::sunny:
        return shapeWave(8, 0.88, 1.4);
    case MaterialShape::cookie4:
        return shapeWave(4, 0.76, 0.9);
    case MaterialShape::cookie12:
        return shapeWave(12, 0.9, 1.0);
    case MaterialShape::cookie6:
        return shapeWave(6, 0.84, 1.0);
    case MaterialShape::flower:
        return shapeWave(8, 0.6, 0.45);
    case MaterialShape::puffyDiamond:
        return shapeWave(4, 0.68, 1.6);
    default:
        return {};
    }
}

QPainterPath shapeOutline(MaterialShape shape)
{
    switch (shape) {
    case MaterialShape::softBurst:
    case MaterialShape::cookie9:
    case MaterialShape::sunny:
    case MaterialShape::cookie4:
    case MaterialShape::cookie12:
    case MaterialShape::cookie6:
    case MaterialShape::flower:
    case MaterialShape::puffyDiamond:
        return {}; // radius functions (shapeWaveOf)
    case MaterialShape::pentagon:
        return shapeRoundedPath(shapePolygon(5, 0.3));
    case MaterialShape::pill: {
        QPainterPath stadium;
        stadium.addRoundedRect(QRectF(-1, -0.55, 2, 1.1), 0.55, 0.55);
        return QTransform().rotate(-45).map(stadium);
    }
    case MaterialShape::oval: {
        QPainterPath ellipse;
        ellipse.addEllipse(QPointF(0, 0), 1, 0.64);
        return QTransform().rotate(-45).map(ellipse);
    }
    case MaterialShape::square:
        return shapeRoundedPath(shapePolygon(4, 0.42, -kShapePi / 4));
    case MaterialShape::clamShell: {
        std::vector<ShapeVertex> v = shapePolygon(8, 0.22, -kShapePi / 8);
        for (ShapeVertex &vertex : v)
            vertex.point.setY(vertex.point.y() * 0.84);
        return shapeRoundedPath(v);
    }
    }
    return {};
}

} // namespace

namespace MaterialShapes {

const PolarShape &polar(MaterialShape shape)
{
    // Made on any thread (the start-up warm-up makes the loader's shapes
    // ahead); a made shape never moves, so the reference stays valid.
    static std::mutex lock;
    static std::map<MaterialShape, PolarShape> made;
    const std::lock_guard<std::mutex> guard(lock);
    auto it = made.find(shape);
    if (it == made.end())
        it = made.emplace(shape, shapeIsWave(shape) ? shapeWaveOf(shape) : shapeSample(shapeOutline(shape))).first;
    return it->second;
}

QPainterPath morphPath(const PolarShape &from, const PolarShape &to, double progress, double side)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    QPainterPath path;
    const double centre = side / 2;
    for (int k = 0; k < PolarShape::kSamples; ++k) {
        const double a = 2 * kShapePi * k / PolarShape::kSamples;
        const double r = (from.radii[k] + (to.radii[k] - from.radii[k]) * p) * side;
        const QPointF point(centre + r * std::cos(a), centre + r * std::sin(a));
        if (k == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

QPainterPath path(MaterialShape shape, double side) { return morphPath(polar(shape), polar(shape), 0, side); }

} // namespace MaterialShapes

const std::vector<MorphCache::Morph> &MorphCache::morphs(const std::vector<MaterialShape> &sequence)
{
    if (sequence == m_sequence && !m_morphs.empty())
        return m_morphs;
    m_sequence = sequence;
    m_morphs.clear();
    const size_t n = sequence.size();
    for (size_t i = 0; i < n; ++i)
        m_morphs.push_back({&MaterialShapes::polar(sequence[i]), &MaterialShapes::polar(sequence[(i + 1) % n])});
    ++m_builds;
    return m_morphs;
}
