#pragma once
// The motion of the kit's loading indicator: a shape that morphs into the
// next of a fixed sequence with a springy step while the whole slowly turns.

#include "widgets/material_shapes.h"

#include <vector>

namespace LoaderMotion {

// soft burst, 9-sided cookie, pentagon, pill, sunny, 4-sided cookie, oval.
const std::vector<MaterialShape> &sequence();

constexpr int kStepMs = 650;         // a step lasts at least this long
constexpr int kRotationMs = 4666;    // a full turn
constexpr double kSide = 48;         // the largest side
constexpr double kShapeScale = 38.0 / 48.0; // the shape's part of the side
constexpr double kStartOffset = 90;  // the rotation offset at creation

// The side of the indicator in the room given; an unbounded side is
// infinity (or not positive, as QML reports an item without size).
double side(double availableWidth, double availableHeight);

// After a step: the next shape and a quarter turn more.
struct Step {
    int index = 0;
    double rotationOffset = kStartOffset;
    bool operator==(const Step &) const = default;
};
Step advance(const Step &step);

// The angle the drawing is turned by: 90·p + offset + 360·r.
double rotation(double progress, double rotationOffset, double turn);

// The spring of one step: mass 1, stiffness 200, 0.6 of critical damping,
// from 0 to 1 with an initial velocity of 5.
class Spring {
public:
    static constexpr double kMass = 1, kStiffness = 200, kDamping = 16.97056274847714, kVelocity = 5;
    static constexpr double kTolerance = 1e-3;
    double position(double seconds) const;
    double velocity(double seconds) const;
    // Near the end and nearly still; the value then snaps to 1.
    bool isDone(double seconds) const;
    // The progress shown: the position clamped to 0 … 1, 1 once done.
    double progress(double seconds) const;
};

} // namespace LoaderMotion
