/*
 * Runs packGridSlots over a table of small grids and compares slots, total height and column
 * stride. A slot is a start column and a top, and children are placed in the order given, so each
 * expectation follows from the column bottoms left by the children before it.
 */
#include "widgets/grid_packing.h"

#include <stdexcept>

#include <gtest/gtest.h>

TEST(PackGridSlots, Table)
{
    struct Case {
        const char *name;
        QList<int> spans;
        int columns;
        QList<double> heights;
        double width, crossSpacing, mainSpacing;
        QList<GridSlot> places;
        double height;
        // Distance between column starts, (width + crossSpacing) / columns: (400 + 8) / 4 = 102,
        // and (100 + 10) / 2 = 55.
        double stride;
    };
    // Bottoms of 5.5 and 5.0 count as level, so the left column wins, while 10 against 5 sends the
    // child right. With row spacing 10 the third child starts at 20 + 10 = 30 and ends at 50, with
    // nothing added below.
    const Case cases[] = {
        {"no children", {}, 4, {}, 400, 8, 8, {}, 0, 102},
        {"span wider than the grid", {9}, 2, {50}, 100, 0, 0, {{0, 0}}, 50, 50},
        {"span 2 over bottoms 0 and 100", {1, 2}, 2, {100, 30}, 100, 0, 0, {{0, 0}, {0, 100}}, 130, 50},
        {"near-equal bottoms keep the left column", {1, 1, 1}, 2, {5.5, 5.0, 10}, 100, 0, 0,
         {{0, 0}, {1, 0}, {0, 5.5}}, 15.5, 50},
        {"a lower column wins", {1, 1, 1}, 2, {10, 5, 1}, 100, 0, 0, {{0, 0}, {1, 0}, {1, 5}}, 10, 50},
        {"spacing between rows, none after the last", {1, 1, 1}, 2, {20, 20, 20}, 100, 10, 10,
         {{0, 0}, {1, 0}, {0, 30}}, 50, 55},
        {"span 2 waits for both columns", {1, 2, 1}, 3, {40, 10, 10}, 300, 0, 0,
         {{0, 0}, {1, 0}, {1, 10}}, 40, 100},
        {"leftmost run at the lowest height", {2, 1, 2}, 3, {10, 30, 10}, 300, 0, 0,
         {{0, 0}, {2, 0}, {0, 10}}, 30, 100},
        {"colour preview: left half, right top and bottom", {1, 1, 1}, 2, {72, 36, 36}, 72, 0, 0,
         {{0, 0}, {1, 0}, {1, 36}}, 72, 36},
    };
    for (const auto &c : cases) {
        const GridGeometry g = packGridSlots(c.spans, c.columns, c.heights, c.width, c.crossSpacing, c.mainSpacing);
        EXPECT_EQ(g.places, c.places) << c.name;
        EXPECT_DOUBLE_EQ(g.height, c.height) << c.name;
        EXPECT_DOUBLE_EQ(g.stride, c.stride) << c.name;
    }
}

TEST(PackGridSlots, TopIsTheCandidateColumnsBottomEvenWhenOthersAreLower)
{
    // Bottoms after the first two rows: 10, 10.5 (within tolerance), 0.
    const GridGeometry g = packGridSlots({1, 1, 2}, 3, {10, 10.5, 5}, 300, 0, 0);
    // A span of 2 can't start in the empty last column. Column 0 is chosen and its own bottom, 10,
    // becomes the top, not the 10.5 beside it.
    EXPECT_EQ(g.places[2], (GridSlot{0, 10}));
    EXPECT_THROW(packGridSlots({1}, 0, {1}, 100, 0, 0), std::invalid_argument);
}
