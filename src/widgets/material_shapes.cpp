#include "widgets/material_shapes.h"

#include <QLineF>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>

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

// A star of n points alternating between radius 1 and inner.
std::vector<ShapeVertex> shapeStar(int n, double inner, double outerRounding, double innerRounding,
                                   double start = -kShapePi / 2)
{
    std::vector<ShapeVertex> out;
    for (int i = 0; i < 2 * n; ++i) {
        const double a = start + kShapePi * i / n;
        const double r = i % 2 == 0 ? 1.0 : inner;
        out.push_back({QPointF(r * std::cos(a), r * std::sin(a)), i % 2 == 0 ? outerRounding : innerRounding});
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
    const QPolygonF polygon = outline.toFillPolygon();
    const QPointF centre = outline.boundingRect().center();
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

QPainterPath shapeOutline(MaterialShape shape)
{
    switch (shape) {
    case MaterialShape::softBurst:
        return shapeRoundedPath(shapeStar(10, 0.72, 0.09, 0.09));
    case MaterialShape::cookie9:
        return shapeRoundedPath(shapeStar(9, 0.8, 0.5, 0.5));
    case MaterialShape::pentagon:
        return shapeRoundedPath(shapePolygon(5, 0.3));
    case MaterialShape::pill: {
        QPainterPath stadium;
        stadium.addRoundedRect(QRectF(-1, -0.55, 2, 1.1), 0.55, 0.55);
        return QTransform().rotate(-45).map(stadium);
    }
    case MaterialShape::sunny:
        return shapeRoundedPath(shapeStar(8, 0.8, 0.15, 0.15));
    case MaterialShape::cookie4:
        return shapeRoundedPath(shapeStar(4, 0.6, 0.7, 0.3, -kShapePi / 4));
    case MaterialShape::oval: {
        QPainterPath ellipse;
        ellipse.addEllipse(QPointF(0, 0), 1, 0.64);
        return QTransform().rotate(-45).map(ellipse);
    }
    case MaterialShape::square:
        return shapeRoundedPath(shapePolygon(4, 0.42, -kShapePi / 4));
    case MaterialShape::cookie12:
        return shapeRoundedPath(shapeStar(12, 0.82, 0.3, 0.3));
    case MaterialShape::cookie6:
        return shapeRoundedPath(shapeStar(6, 0.78, 0.55, 0.5));
    case MaterialShape::flower:
        return shapeRoundedPath(shapeStar(8, 0.62, 0.6, 0.08));
    case MaterialShape::puffyDiamond:
        return shapeRoundedPath(shapeStar(4, 0.72, 0.32, 0.45, -kShapePi / 2));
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
    static std::map<MaterialShape, PolarShape> made;
    auto it = made.find(shape);
    if (it == made.end())
        it = made.emplace(shape, shapeSample(shapeOutline(shape))).first;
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
