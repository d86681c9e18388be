/*
 * Proves the text measurer's caching by counting: an unchanged layoutCount after a call means that
 * the answer came from a cache. Sizes and overflow answers are counted in separate caches. Each
 * test builds its own Measure, so its counts owe nothing to the other tests.
 */
#include "widgets/measure.h"

#include <gtest/gtest.h>

TEST(Measure, SizeCacheIsDroppedWholeAtTheLimit)
{
    Measure measure;
    const QFont font = TextStyles().bodyMedium;
    for (int i = 0; i < Measure::kCacheLimit; ++i)
        measure.computeTextSize({QString::number(i), font});
    EXPECT_EQ(measure.sizeCacheSize(), 512);
    EXPECT_EQ(measure.layoutCount(), 512);
    measure.computeTextSize({QStringLiteral("0"), font}); // still cached
    EXPECT_EQ(measure.layoutCount(), 512);

    // The cache is full here, so this insert empties it and leaves one entry. That is layout 513,
    // and asking for "0" again makes 514.
    measure.computeTextSize({QStringLiteral("the 513th"), font});
    EXPECT_EQ(measure.sizeCacheSize(), 1);
    measure.computeTextSize({QStringLiteral("0"), font}); // gone: laid out again
    EXPECT_EQ(measure.layoutCount(), 514);
}

TEST(Measure, SizeAndOverflowEntriesAreKeyedApart)
{
    Measure measure;
    const TextSpec text{QStringLiteral("A label that is rather long for a card"), TextStyles().bodyMedium, 1};
    const QSizeF size = measure.computeTextSize(text);
    EXPECT_GT(size.width(), 100);
    EXPECT_FALSE(measure.computeTextIsOverflow(text, size.width() + 1));
    EXPECT_TRUE(measure.computeTextIsOverflow(text, size.width() / 2));
    EXPECT_EQ(measure.sizeCacheSize(), 1);
    // The width belongs to the overflow key: one text asked at two widths gives two entries.
    EXPECT_EQ(measure.overflowCacheSize(), 2);

    // Another line limit or direction is another text.
    TextSpec twoLines = text;
    twoLines.maxLines = 2;
    EXPECT_FALSE(measure.computeTextIsOverflow(twoLines, size.width() * 0.8));
    TextSpec unlimited = text;
    unlimited.maxLines = 0;
    EXPECT_FALSE(measure.computeTextIsOverflow(unlimited, 10));
    EXPECT_EQ(measure.overflowCacheSize(), 4);
}

TEST(Measure, TextScaleAndNamedHeights)
{
    Measure plain(1.0), large(2.0);
    const TextSpec text{QStringLiteral("Scale"), TextStyles().bodyMedium};
    EXPECT_NEAR(large.computeTextSize(text).width(), 2 * plain.computeTextSize(text).width(), 3);
    EXPECT_GT(plain.titleMediumHeight(), plain.labelSmallHeight());
    // Only the growth from here is compared, as the calls above have already laid out text in
    // plain.
    const int layouts = plain.layoutCount();
    plain.titleMediumHeight();
    plain.titleSmallHeight();
    EXPECT_EQ(plain.layoutCount(), layouts + 1); // titleSmall is new, titleMedium was kept
    EXPECT_NEAR(large.bodyMediumHeight(), 2 * plain.bodyMediumHeight(), 3);
}
