#include "widgets/scroll_rules.h"

#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ScrollRules, ScrollBarOnlyForVerticalScrollablesByRule)
{
    struct Case {
        ScrollBarRule rule;
        bool horizontal;
        bool desktop;
        bool adds;
    };
    const Case cases[] = {
        {ScrollBarRule::base, false, true, true},    {ScrollBarRule::base, false, false, false},
        {ScrollBarRule::base, true, true, false},    {ScrollBarRule::show, false, false, true},
        {ScrollBarRule::show, true, false, false},   {ScrollBarRule::hidden, false, true, false},
        {ScrollBarRule::hidden, true, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScrollRules::addsScrollBar(c.rule, c.horizontal, c.desktop), c.adds)
            << int(c.rule) << c.horizontal << c.desktop;
    EXPECT_TRUE(ScrollRules::dragDevices().contains(QStringLiteral("mouse")));
    EXPECT_EQ(ScrollRules::dragDevices().size(), 6);
}

TEST(ScrollRules, FractionIsClampedAndZeroWithoutRange)
{
    EXPECT_DOUBLE_EQ(ScrollRules::scrollFraction(50, 0, 200), 0.25);
    EXPECT_DOUBLE_EQ(ScrollRules::scrollFraction(-30, 0, 200), 0);  // overscrolled before the start
    EXPECT_DOUBLE_EQ(ScrollRules::scrollFraction(260, 0, 200), 1);  // beyond the end
    EXPECT_DOUBLE_EQ(ScrollRules::scrollFraction(110, 10, 210), 0.5);
    EXPECT_DOUBLE_EQ(ScrollRules::scrollFraction(0, 0, 0), 0);      // cannot scroll
}

TEST(ScrollRules, ThumbAndPillPlacement)
{
    // A view 600 high, no padding, content of 10 000 (max 9 400): the thumb
    // fraction 600 / 10 000 gives a 36 long thumb, raised to 48.
    const ScrollRules::ThumbMetrics longList{600, 0, 0, 600, 9400, 600};
    EXPECT_DOUBLE_EQ(ScrollRules::thumbLength(longList), 48);
    // Reverse layout: offset 0 (f = 0) has the thumb at the bottom.
    EXPECT_DOUBLE_EQ(ScrollRules::thumbCenter(longList, 0), 600 - 24);
    EXPECT_DOUBLE_EQ(ScrollRules::thumbCenter(longList, 1), 24);
    EXPECT_DOUBLE_EQ(ScrollRules::thumbCenter(longList, 0.5), 300);

    // A short list: thumb half the track, with padding 20 top and 40 bottom.
    const ScrollRules::ThumbMetrics shortList{660, 20, 40, 660, 600, 660};
    // (660 − 60) / (600 + 660 − 60) = 0.5 of the 600 track.
    EXPECT_DOUBLE_EQ(ScrollRules::thumbLength(shortList), 300);
    EXPECT_DOUBLE_EQ(ScrollRules::thumbCenter(shortList, 0), 20 + 300 + 150);
    // A non-positive denominator counts as a thumb over the whole track.
    EXPECT_DOUBLE_EQ(ScrollRules::thumbLength({100, 0, 0, 100, 0, 0}), 100);
    // A track shorter than 48 bounds the thumb.
    EXPECT_DOUBLE_EQ(ScrollRules::thumbLength({30, 0, 0, 30, 5000, 30}), 30);

    // The pill (24 high) stays inside: never nearer the top than 12, never
    // nearer than 12 to the line 8 above the bottom inset (600 − 56 − 8).
    EXPECT_DOUBLE_EQ(ScrollRules::pillCenter(576, 24, 600, 56), 536 - 12);
    EXPECT_DOUBLE_EQ(ScrollRules::pillCenter(5, 24, 600, 56), 12);
    EXPECT_DOUBLE_EQ(ScrollRules::pillCenter(300, 24, 600, 56), 300);
    // No room at all: the top bound wins.
    EXPECT_DOUBLE_EQ(ScrollRules::pillCenter(300, 24, 10, 56), 12);
}

TEST(ScrollRules, PillOnlyForOneScrollablePosition)
{
    EXPECT_TRUE(ScrollRules::showsPill(true, 1, 0, 100));
    EXPECT_FALSE(ScrollRules::showsPill(true, 1, 0, 0)); // cannot scroll, even while dragging
    EXPECT_FALSE(ScrollRules::showsPill(true, 2, 0, 100));
    EXPECT_FALSE(ScrollRules::showsPill(true, 0, 0, 100));
    EXPECT_FALSE(ScrollRules::showsPill(false, 1, 0, 100));
}

TEST(ScrollRules, FollowedListChanges)
{
    using Entries = QList<QString>;
    auto list = [](Entries e) { return std::make_shared<const Entries>(std::move(e)); };
    const auto full = list({"a", "b", "c"});
    EXPECT_FALSE(ScrollRules::dataSourceChanged<Entries>(full, full));            // same object
    EXPECT_TRUE(ScrollRules::dataSourceChanged<Entries>(full, list({"a", "b"}))); // length
    // A full bounded list: the oldest dropped, a new one at the back.
    EXPECT_TRUE(ScrollRules::dataSourceChanged<Entries>(full, list({"b", "c", "d"})));
    EXPECT_FALSE(ScrollRules::dataSourceChanged<Entries>(full, list({"x", "y", "c"}))); // same last entry
    EXPECT_FALSE(ScrollRules::dataSourceChanged<Entries>(list({}), list({})));
    EXPECT_FALSE(ScrollRules::dataSourceChanged<Entries>(nullptr, list({})));

    const QVariantList a{1, 2, 3}, b{2, 3, 4};
    EXPECT_FALSE(ScrollRules::listChanged(true, a, b));
    EXPECT_TRUE(ScrollRules::listChanged(false, a, b));
    EXPECT_FALSE(ScrollRules::listChanged(false, a, QVariantList{9, 9, 3}));
    EXPECT_FALSE(ScrollRules::listChanged(false, {}, {}));

    EXPECT_TRUE(ScrollRules::isAtEnd(500, 500));
    EXPECT_TRUE(ScrollRules::isAtEnd(500 - 1e-11, 500));
    EXPECT_FALSE(ScrollRules::isAtEnd(499.9, 500));
}

TEST(ScrollRules, ClampingSettleAfterDrag)
{
    using S = ScrollRules::Settle;
    struct Case {
        double offset, velocity;
        S expected;
    };
    // Range 0 … 1000.
    const Case cases[] = {
        {1040, 300, {S::snapBack, 1000, 1000, 0}},    // beyond the end: from the edge, never moving on
        {1040, -300, {S::snapBack, 1000, 1000, -300}},
        {-25, -80, {S::snapBack, 0, 0, -80}},         // before the start
        {400, 0.0001, {}},                             // below the tolerance
        {1000, 50, {}},                                // towards an edge already reached
        {0, -50, {}},
        {400, 50, {S::fling, 400, 400, 50}},
        {1000, -50, {S::fling, 1000, 1000, -50}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScrollRules::settleAfterDrag(c.offset, 0, 1000, c.velocity), c.expected) << c.offset << " " << c.velocity;
}

TEST(ScrollRules, RevealBringsAResultIntoViewMovingAsLittleAsPossible)
{
    // View 400 high over content 1000 high; margin 16.
    struct Case {
        const char *what;
        double offset, top, bottom, expected;
    };
    const QList<Case> cases{
        {"already inside: no move", 100, 200, 300, 100},
        {"below the fold: its bottom comes up to the foot", 0, 500, 560, 560 + 16 - 400},
        {"above the view: its top comes down", 600, 300, 350, 300 - 16},
        {"taller than the view: its top shows", 0, 450, 950, 450 - 16},
        {"near the end: no further than the end", 0, 950, 990, 600},
        {"near the start: not before it", 300, 5, 40, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(ScrollRules::revealOffset(c.offset, 400, 1000, c.top, c.bottom), c.expected);
    }
    // Content shorter than the view never scrolls.
    EXPECT_DOUBLE_EQ(ScrollRules::revealOffset(0, 400, 300, 250, 290), 0);
}
