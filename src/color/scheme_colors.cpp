/*
 * Builds the pure black variant in a copy, leaving the source scheme and its other colours
 * unchanged.
 */
#include "color/scheme_colors.h"

#include "color/color_ext.h"

SchemeColors SchemeColors::toPureBlack(bool pureBlack) const
{
    if (!pureBlack)
        return *this;
    SchemeColors out = *this;
    out[ColorRole::surface] = 0xFF000000u;
    out[ColorRole::surfaceContainer] = ColorExt::darken((*this)[ColorRole::surfaceContainer]);
    return out;
}
