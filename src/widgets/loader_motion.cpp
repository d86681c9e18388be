/*
 * Computes how a loading indicator is sized, turned and moved, without drawing or timing anything
 * itself. A step is a shape index and a rotation offset; advance() yields the next one, and
 * rotation() adds the step's progress and the slow turn to that offset. The progress comes from
 * Spring, a damped spring solved in closed form for the elapsed time, so no state is kept between
 * frames.
 */
#include "widgets/loader_motion.h"

#include <algorithm>
#include <cmath>

namespace LoaderMotion {

const std::vector<MaterialShape> &sequence()
{
    static const std::vector<MaterialShape> shapes{MaterialShape::softBurst, MaterialShape::cookie9,
                                                   MaterialShape::pentagon,  MaterialShape::pill,
                                                   MaterialShape::sunny,     MaterialShape::cookie4,
                                                   MaterialShape::oval};
    return shapes;
}

double side(double availableWidth, double availableHeight)
{
    const auto bounded = [](double v) { return std::isfinite(v) && v > 0; };
    const bool w = bounded(availableWidth), h = bounded(availableHeight);
    if (w && h)
        return std::min({availableWidth, availableHeight, kSide});
    if (w)
        return std::min(availableWidth, kSide);
    if (h)
        return std::min(availableHeight, kSide);
    return kSide;
}

Step advance(const Step &step)
{
    const int count = int(sequence().size());
    // The index wraps from 6 to 0, and an offset of 270 wraps to 0 instead of growing without end.
    return {(step.index + 1) % count, std::fmod(step.rotationOffset + 90, 360)};
}

double rotation(double progress, double rotationOffset, double turn)
{
    // One step ends where the next begins: progress 1 at offset 90 gives 180, and so does progress
    // 0 at offset 180.
    return 90 * std::clamp(progress, 0.0, 1.0) + rotationOffset + 360 * turn;
}

namespace {
// Under-damped: x(t) = 1 − e^(−ζωt)(cos(ω_d t) + B sin(ω_d t)).
struct SpringTerms {
    double decay;  // ζω
    double omegaD; // ω√(1 − ζ²)
    double b;
};
SpringTerms springTerms()
{
    const double omega = std::sqrt(Spring::kStiffness / Spring::kMass);
    const double decay = Spring::kDamping / (2 * Spring::kMass);
    // Real only below critical damping; here √(200 − 72) gives about 11.3.
    const double omegaD = std::sqrt(omega * omega - decay * decay);
    return {decay, omegaD, (decay - Spring::kVelocity) / omegaD};
}
} // namespace

double Spring::position(double t) const
{
    const SpringTerms s = springTerms();
    return 1 - std::exp(-s.decay * t) * (std::cos(s.omegaD * t) + s.b * std::sin(s.omegaD * t));
}

double Spring::velocity(double t) const
{
    const SpringTerms s = springTerms();
    const double e = std::exp(-s.decay * t);
    const double c = std::cos(s.omegaD * t), sn = std::sin(s.omegaD * t);
    return s.decay * e * (c + s.b * sn) - e * (-s.omegaD * sn + s.b * s.omegaD * c);
}

bool Spring::isDone(double t) const
{
    // Both tests are needed: the spring passes 1 at speed on its way to overshooting, and stands
    // still for an instant at the top of the overshoot.
    return std::abs(position(t) - 1) < kTolerance && std::abs(velocity(t)) < kTolerance;
}

double Spring::progress(double t) const { return isDone(t) ? 1.0 : std::clamp(position(t), 0.0, 1.0); }

} // namespace LoaderMotion
