/*
 * Places children one by one against a list of column bottoms: each takes the slot findSlot picks,
 * then pushes the bottoms it covers down for those that follow.
 */
#include "widgets/grid_packing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

bool nearlyEqual(double a, double b)
{
    return std::abs(a - b) < kGridTolerance;
}

// Each column bottom is tried as a height. With bottoms 100, 40, 40, 0 and span 2, height 0 has no
// run of two, so the answer is column 1 at 40.
GridSlot findSlot(const std::vector<double> &bottoms, int span)
{
    GridSlot best{0, std::numeric_limits<double>::infinity()};
    const int columns = int(bottoms.size());
    for (int i = 0; i < columns; ++i) {
        const double y = bottoms[i];
        // Near-equal heights keep the earlier find.
        if (y > best.offset || nearlyEqual(y, best.offset))
            continue;
        int run = 0, start = 0;
        for (int c = 0; c < columns && run < span && columns - c >= span - run; ++c) {
            if (bottoms[c] < y || nearlyEqual(bottoms[c], y)) {
                if (++run == span) {
                    best = {start, y};
                    break;
                }
            } else {
                run = 0;
                start = c + 1;
            }
        }
    }
    return best;
}

} // namespace

GridGeometry packGridSlots(const QList<int> &spans, int columnCount, const QList<double> &heights, double maxWidth,
                           double crossAxisSpacing, double mainAxisSpacing)
{
    if (columnCount < 1)
        throw std::invalid_argument("grid column count below 1");
    std::vector<double> bottoms(columnCount, 0.0);
    GridGeometry out;
    const qsizetype count = std::min(spans.size(), heights.size());
    for (qsizetype i = 0; i < count; ++i) {
        const int span = std::clamp(spans[i], 1, columnCount);
        const GridSlot slot = findSlot(bottoms, span);
        out.places.append(slot);
        for (int c = slot.column; c < slot.column + span; ++c)
            bottoms[c] = slot.offset + heights[i] + mainAxisSpacing;
    }
    // Every bottom carries a trailing spacing, taken off once here.
    out.height = count > 0 ? *std::max_element(bottoms.begin(), bottoms.end()) - mainAxisSpacing : 0.0;
    // Width 320, spacing 10 and 3 columns give 110: a column of 100 plus its gap.
    out.stride = (maxWidth + crossAxisSpacing) / columnCount;
    return out;
}
