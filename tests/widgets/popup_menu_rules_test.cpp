/*
 * Checks the geometry of nested popup menus: the widths that a level grows through, where the menu
 * lands in its area, and how the cards beneath an open submenu shrink and darken. The rules take
 * plain numbers and give plain numbers, so no window or event loop is needed.
 */
#include "widgets/popup_menu_rules.h"

#include <gtest/gtest.h>

namespace popupRules = PopupMenuRules;

TEST(PopupMenuRulesTest, SubmenuWidthsGrowFromTheTappedRow)
{
    struct Row {
        std::optional<double> rowWidth;
        // Minimum of the level below. In the last row 241.92 is 216 × 1.12, the first row's
        // settled minimum, and it overrides the 100 + 16 = 116 of the tapped row.
        double parentMin;
        popupRules::LevelWidths expected;
    };
    const Row rows[] = {
        // A 200-wide row: starts at 216 and settles between 216 × 1.12 and 280.
        {200, 160, {216, 216 * 1.12, 280}},
        // A 260-wide row: 276, settling at 309.12, the maximum raised to it.
        {260, 160, {276, 276 * 1.12, 276 * 1.12}},
        // A row that could not be measured starts at the menu's minimum.
        {std::nullopt, 160, {160, 160 * 1.12, 280}},
        // Never narrower than the level below.
        {100, 241.92, {241.92, 241.92 * 1.12, 280}},
    };
    for (const Row &row : rows) {
        const popupRules::LevelWidths w = popupRules::submenuWidths(row.rowWidth, row.parentMin, 160, 280);
        EXPECT_DOUBLE_EQ(w.start, row.expected.start) << row.rowWidth.value_or(-1);
        EXPECT_DOUBLE_EQ(w.min, row.expected.min) << row.rowWidth.value_or(-1);
        EXPECT_DOUBLE_EQ(w.max, row.expected.max) << row.rowWidth.value_or(-1);
    }
    EXPECT_EQ(popupRules::rootWidths(160, 280), (popupRules::LevelWidths{160, 160, 280}));
    // At the root the maximum wins and pulls the minimum down, whereas a submenu raises its
    // maximum.
    EXPECT_EQ(popupRules::rootWidths(300, 280), (popupRules::LevelWidths{280, 280, 280}));
    // A card starts 8 above its row, never above the menu.
    EXPECT_DOUBLE_EQ(popupRules::levelTop(52), 44);
    EXPECT_DOUBLE_EQ(popupRules::levelTop(4), 0);
}

TEST(PopupMenuRulesTest, PlacementAlignsRightEdgesAndStaysInside)
{
    const QSizeF area(800, 600);
    struct Row {
        const char *name;
        QRectF anchor;
        QSizeF menu;
        QPointF expected;
    };
    // Right edges align and the top sits 8 above the anchor: 340 − 200 = 140 and 300 − 8 = 292.
    // The result is then kept 16 inside the area, as in 600 − 180 − 16 = 404; for a menu too tall
    // to fit, the top bound wins.
    const Row rows[] = {
        {"below a toolbar button", {700, 10, 40, 40}, {200, 180}, {540, 16}},
        {"in the middle", {300, 300, 40, 40}, {200, 180}, {140, 292}},
        {"near the left edge", {0, 300, 40, 40}, {200, 180}, {16, 292}},
        {"near the bottom", {700, 560, 40, 40}, {200, 180}, {540, 404}},
        {"past the right edge", {790, 100, 40, 40}, {200, 100}, {584, 92}},
        {"taller than the area", {700, 300, 40, 40}, {200, 900}, {540, 16}},
        {"unmeasured anchor", {0, 0, 0, 0}, {200, 100}, {16, 16}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(popupRules::place(row.anchor, area, row.menu), row.expected) << row.name;
    EXPECT_EQ(popupRules::maxSize(area), QSizeF(768, 568));
    EXPECT_EQ(popupRules::maxSize(QSizeF(20, 10)), QSizeF(0, 0));
}

TEST(PopupMenuRulesTest, RecedingCardsShrinkAndDarkenByDepth)
{
    EXPECT_DOUBLE_EQ(popupRules::recedeScale(1, 1), 0.95);
    EXPECT_DOUBLE_EQ(popupRules::recedeScale(2, 1), 0.90);
    EXPECT_DOUBLE_EQ(popupRules::recedeScale(1, 0), 1.0);
    // Each level takes off 0.05, so 30 levels would give −0.5 and are held at 0.
    EXPECT_DOUBLE_EQ(popupRules::recedeScale(30, 1), 0.0);
    EXPECT_DOUBLE_EQ(popupRules::recedeScrim(1, 1), 0.06);
    EXPECT_DOUBLE_EQ(popupRules::recedeScrim(2, 1), 0.12);
    EXPECT_DOUBLE_EQ(popupRules::recedeScrim(1, 0), 0.0);
    EXPECT_DOUBLE_EQ(popupRules::recedeScrim(40, 1), 1.0);
}
