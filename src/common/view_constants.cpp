#include "common/view_constants.h"

#include <algorithm>

namespace view_constants {

double defaultTextScaleFactor()
{
    // Qt scales fonts through the platform's font settings, so the factor on
    // top of them is 1.
    static const double factor = 1.0;
    return factor;
}

double ap(double value, double textScale) { return value * ((textScale - 1) * 0.5 + 1); }

double mAp(double value, double textScale) { return value * std::min((textScale - 1) * 0.5 + 1, 1.0); }

QMarginsF baseInfoEdgeInsets(double textScale)
{
    const double side = mAp(16, textScale);
    return {side, side, side, side};
}

QMarginsF listHeaderPadding(double textScale)
{
    return {mAp(16, textScale), mAp(24, textScale), mAp(8, textScale), mAp(8, textScale)};
}

double getWidgetHeight(int rows, double textScale)
{
    const double gap = mAp(14, textScale);
    return std::max(rows * (ap(80, textScale) + gap) - gap, 0.0);
}

} // namespace view_constants
