#pragma once
// The kit's set of rounded shapes (bursts, cookies, polygons, pill, oval …)
// and the morph between two of them. Every shape is star-shaped about its
// centre, so it is kept as its radius at evenly spaced angles: a morph is
// the radii interpolated angle by angle, which never tears or twists.

#include <QPainterPath>

#include <array>
#include <vector>

enum class MaterialShape {
    softBurst,
    cookie9,
    pentagon,
    pill,
    sunny,
    cookie4,
    oval,
    square,
    cookie12,
    cookie6,
    flower,
    puffyDiamond,
    clamShell,
};

// A shape as its distance from the centre at kSamples angles (clockwise from
// the right, in unit coordinates: the shape fits a circle of diameter 1).
struct PolarShape {
    static constexpr int kSamples = 180;
    std::array<double, kSamples> radii{};
    bool operator==(const PolarShape &) const = default;
};

namespace MaterialShapes {

// The shape's outline (made once per shape and kept; any thread).
const PolarShape &polar(MaterialShape shape);
// The outline of a shape between from (progress 0) and to (1), as a path
// centred in a square of the given side, scaled to fill it.
QPainterPath morphPath(const PolarShape &from, const PolarShape &to, double progress, double side);
QPainterPath path(MaterialShape shape, double side);

} // namespace MaterialShapes

// The morphs between neighbouring shapes of a sequence, rebuilt only when
// the sequence changes element by element.
class MorphCache {
public:
    struct Morph {
        const PolarShape *from;
        const PolarShape *to;
    };
    const std::vector<Morph> &morphs(const std::vector<MaterialShape> &sequence);
    int builds() const { return m_builds; }

private:
    std::vector<MaterialShape> m_sequence;
    std::vector<Morph> m_morphs;
    int m_builds = 0;
};
