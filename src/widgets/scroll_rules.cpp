/*
 * Holds the arithmetic and decisions behind scrolling: scroll bars, thumb and pill placement,
 * revealing items and what follows a drag. The functions keep no state and work on the values
 * passed in. Thumb placement builds on thumb length, and the pill is then fitted around a given
 * thumb centre.
 */
#include "widgets/scroll_rules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ScrollRules {

QStringList dragDevices()
{
    return {QStringLiteral("touch"), QStringLiteral("stylus"), QStringLiteral("invertedStylus"),
            QStringLiteral("trackpad"), QStringLiteral("mouse"), QStringLiteral("unknown")};
}

bool addsScrollBar(ScrollBarRule rule, bool horizontalAxis, bool desktopPlatform)
{
    // The axis outranks the rule: even show adds no bar to a horizontal view.
    if (horizontalAxis)
        return false;
    switch (rule) {
    case ScrollBarRule::base:
        return desktopPlatform;
    case ScrollBarRule::show:
        return true;
    case ScrollBarRule::hidden:
        return false;
    }
    return false;
}

double scrollFraction(double offset, double minExtent, double maxExtent)
{
    const double range = maxExtent - minExtent;
    // Written as a negation so that a NaN range also gives 0.
    if (!(range > 0))
        return 0;
    return std::clamp((offset - minExtent) / range, 0.0, 1.0);
}

double thumbLength(const ThumbMetrics &m)
{
    const double paddingVertical = m.paddingTop + m.paddingBottom;
    const double track = m.height - paddingVertical;
    const double denominator = m.maxExtent + m.viewportExtent - paddingVertical;
    const double fraction =
        denominator > 0 ? std::clamp((m.visibleExtent - paddingVertical) / denominator, 0.0, 1.0) : 1.0;
    // With no padding, a height, viewport and visible extent of 400 and a maxExtent of 600 give
    // 0.4 of the track, 160. A maxExtent of 9600 would give 16, which is raised to 48. A track
    // shorter than 48 caps the thumb at its own length.
    return std::min(std::max(fraction * track, 48.0), track);
}

double thumbCenter(const ThumbMetrics &m, double fraction)
{
    const double track = m.height - m.paddingTop - m.paddingBottom;
    const double length = thumbLength(m);
    // Fraction 0 puts the thumb at the bottom and 1 at the top: for a track of 400 and a thumb of
    // 160 the centres are 320 and 80.
    return m.paddingTop + (1 - fraction) * (track - length) + length / 2;
}

double pillCenter(double thumbCenter, double pillHeight, double height, double bottomInset)
{
    const double available = std::max(0.0, height - bottomInset - 8);
    const double low = pillHeight / 2;
    // Raised to low when the pill does not fit, since std::clamp needs ordered bounds.
    const double high = std::max(low, available - pillHeight / 2);
    return std::clamp(thumbCenter, low, high);
}

bool showsPill(bool visible, int positions, double minExtent, double maxExtent)
{
    return visible && positions == 1 && maxExtent > minExtent;
}

// The distance is absolute, so an offset overscrolled past the end does not count as at the end.
bool isAtEnd(double offset, double maxExtent) { return std::abs(maxExtent - offset) < 1e-10; }

double revealOffset(double offset, double viewHeight, double contentHeight, double top, double bottom, double margin)
{
    double target = offset;
    // An item too tall for the view with its margins is aligned by its top. Otherwise the view
    // moves just far enough: in a view of 300 at offset 0, an item from 350 to 400 with margin 10
    // gives 110.
    if (bottom - top + 2 * margin > viewHeight || top - margin < offset)
        target = top - margin;
    else if (bottom + margin > offset + viewHeight)
        target = bottom + margin - viewHeight;
    return std::clamp(target, 0.0, std::max(0.0, contentHeight - viewHeight));
}

bool listChanged(bool sameObject, const QVariantList &previous, const QVariantList &next)
{
    if (sameObject)
        return false;
    if (previous.size() != next.size())
        return true;
    if (previous.isEmpty())
        return false;
    // Lists of equal length are compared by their last entry alone, so a change further up is not
    // reported.
    return previous.back() != next.back();
}

Settle settleAfterDrag(double offset, double minExtent, double maxExtent, double velocity, double toleranceVelocity)
{
    if (offset > maxExtent || offset < minExtent) {
        const double edge = offset > maxExtent ? maxExtent : minExtent;
        // Upward speed is dropped and downward speed kept: 500 becomes 0, while -300 stays.
        return {Settle::snapBack, edge, edge, std::min(0.0, velocity)};
    }
    if (std::abs(velocity) < toleranceVelocity)
        return {};
    // At a limit, a drag released outwards has nowhere to go and gets the default result, like one
    // slower than the tolerance.
    if (velocity > 0 && offset >= maxExtent)
        return {};
    if (velocity < 0 && offset <= minExtent)
        return {};
    return {Settle::fling, offset, offset, velocity};
}

} // namespace ScrollRules
