/*
 * Adapts the scroll rules to types QML can pass: a rule arrives as an int, loose pill measurements
 * are packed into a struct, and a settle result leaves as a map with its kind spelled out.
 */
#include "widgets/scroll_rules_object.h"

bool ScrollRulesObject::addsScrollBar(int rule, bool horizontal) const
{
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    constexpr bool desktop = true;
#else
    constexpr bool desktop = false;
#endif
    return ScrollRules::addsScrollBar(static_cast<ScrollBarRule>(rule), horizontal, desktop);
}

double ScrollRulesObject::pillCenter(double height, double paddingTop, double paddingBottom, double visibleExtent,
                                     double maxExtent, double viewportExtent, double fraction, double pillHeight,
                                     double bottomInset) const
{
    // Filled by position, so the order must match the fields of ThumbMetrics; all are doubles, and
    // a swap would still compile.
    const ScrollRules::ThumbMetrics metrics{height, paddingTop, paddingBottom, visibleExtent, maxExtent, viewportExtent};
    return ScrollRules::pillCenter(ScrollRules::thumbCenter(metrics, fraction), pillHeight, height, bottomInset);
}

QVariantMap ScrollRulesObject::settle(double offset, double minExtent, double maxExtent, double velocity) const
{
    const ScrollRules::Settle s = ScrollRules::settleAfterDrag(offset, minExtent, maxExtent, velocity);
    // Indexed by Settle::Kind, so the names must keep the enum's order: snapBack is 1.
    static const char *const kinds[] = {"none", "snapBack", "fling"};
    return {{QStringLiteral("kind"), QString::fromLatin1(kinds[s.kind])},
            {QStringLiteral("start"), s.start},
            {QStringLiteral("end"), s.end},
            {QStringLiteral("velocity"), s.velocity}};
}
