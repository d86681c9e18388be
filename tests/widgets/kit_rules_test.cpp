/*
 * Checks small rules of the widget kit one by one: the gap in an outline, rounded shapes,
 * splitting text at emoji, entrance curves, command line options, and the texts derived from
 * limits and application names. These are free or static functions that turn arguments straight
 * into results, so the tests need no set-up, share no state and may run in any order.
 */
#include "widgets/app_shape.h"
#include "widgets/input_rules.h"
#include "widgets/package_icon.h"
#include "widgets/emoji_text.h"
#include "widgets/motion.h"
#include "widgets/view_options.h"

#include <gtest/gtest.h>

TEST(OutlineGap, OpensOnlyWithStartExtentAndPercentage)
{
    // Without a start, or with an extent or percentage of 0, there is no gap at all rather than
    // one of zero width.
    EXPECT_EQ(outlineGap(std::nullopt, 40, 1, 4, false), std::nullopt);
    EXPECT_EQ(outlineGap(12.0, 0, 1, 4, false), std::nullopt);
    EXPECT_EQ(outlineGap(12.0, 40, 0, 4, false), std::nullopt); // closed even with a start
    // The padding of 4 goes on both sides: the gap starts at 12 - 4 = 8 and is 40 + 8 = 48 wide. A
    // percentage of 0.5 halves the width to 24 and keeps the start.
    EXPECT_EQ(outlineGap(12.0, 40, 1, 4, false), (OutlineGap{8, 48}));
    EXPECT_EQ(outlineGap(12.0, 40, 0.5, 4, false), (OutlineGap{8, 24}));
    // With the last argument true the start is counted as the right end: 60 + 4 - 48 = 16.
    EXPECT_EQ(outlineGap(60.0, 40, 1, 4, true), (OutlineGap{16, 48}));
    // 2 - 4 would be -2; the start is held at 0 and the width stays 48.
    EXPECT_EQ(outlineGap(2.0, 40, 1, 4, false), (OutlineGap{0, 48})); // never before the left edge
}

TEST(AppShape, SuperellipseStaysInsideAndKeepsItsCorners)
{
    const QRectF rect(0, 0, 200, 100);
    const QPainterPath card = AppShape::path(rect, AppRadius::all(16));
    EXPECT_EQ(card.boundingRect(), rect);
    EXPECT_FALSE(card.contains(QPointF(1, 1)));  // a corner is cut
    EXPECT_TRUE(card.contains(QPointF(100, 1))); // the edges run straight
    EXPECT_TRUE(card.contains(QPointF(8, 8)));   // yet the corner is fuller than a circle's inside
    // A sheet: rounded at the top only.
    const QPainterPath sheet = AppShape::path(rect, AppRadius::top());
    EXPECT_FALSE(sheet.contains(QPointF(1, 1)));
    // Close to the bottom left corner, which a radius there would cut off.
    EXPECT_TRUE(sheet.contains(QPointF(0.5, 99.5)));
    // A radius larger than the shape makes a round end, never a broken path.
    EXPECT_EQ(AppShape::path(QRectF(0, 0, 72, 72), AppRadius::all(1000)).boundingRect(), QRectF(0, 0, 72, 72));
    // The first argument goes to the first two corners and the second to the last two.
    EXPECT_EQ(AppRadius::vertical(24, 0), (AppRadius{24, 24, 0, 0}));
}

TEST(EmojiText, RunsSplitAtEmoji)
{
    EXPECT_EQ(splitEmoji(QStringLiteral("plain text")), (QList<TextRun>{{"plain text", false}}));
    EXPECT_EQ(splitEmoji(QStringLiteral("🚀")), (QList<TextRun>{{"🚀", true}}));
    // A flag is two code points and the thumb carries a skin tone; each must stay in one run or it
    // would be drawn as separate signs. The spaces stay with the plain text.
    EXPECT_EQ(splitEmoji(QStringLiteral("首页 🇯🇵 ok 👍🏽!")),
              (QList<TextRun>{{"首页 ", false}, {"🇯🇵", true}, {" ok ", false}, {"👍🏽", true}, {"!", false}}));
    EXPECT_EQ(splitEmoji(QStringLiteral("👨‍👩‍👧")), (QList<TextRun>{{"👨‍👩‍👧", true}}));
    // Unicode lists © and the digits as possible emoji, yet without an emoji form they remain
    // plain text.
    EXPECT_EQ(splitEmoji(QStringLiteral("© 2024 & 1")), (QList<TextRun>{{"© 2024 & 1", false}}));
    // The text is escaped before it goes into rich text, so "<b>" is shown literally and the span
    // is the sole markup.
    EXPECT_EQ(emojiRichText(QStringLiteral("<b>🚀"), QStringLiteral("Emoji")),
              QStringLiteral("&lt;b&gt;<span style=\"font-family:'Emoji'\">🚀</span>"));
}

TEST(Motion, EntranceCurves)
{
    EXPECT_DOUBLE_EQ(Motion::fadeScaleEnterOpacity(0), 0);
    EXPECT_DOUBLE_EQ(Motion::fadeScaleEnterScale(0), 0.7);
    EXPECT_DOUBLE_EQ(Motion::fadeScaleEnterScale(1), 1);
    // Past 30 % of the eased progress the card is opaque but still growing.
    EXPECT_DOUBLE_EQ(Motion::fadeScaleEnterOpacity(0.4), 1);
    EXPECT_LT(Motion::fadeScaleEnterScale(0.4), 1);
    EXPECT_DOUBLE_EQ(Motion::fadeSlideEnterOpacity(0.25), 1);
    EXPECT_DOUBLE_EQ(Motion::fadeSlideEnterOffset(0, 12), 12);
    EXPECT_DOUBLE_EQ(Motion::fadeSlideEnterOffset(1, 12), 0);
    // Half a turn when fully open.
    EXPECT_DOUBLE_EQ(Motion::expandTurns(1), 0.5);
}

TEST(ViewOptions, SwitchesOfTheApp)
{
    // The first entry is the program's name and is skipped, not rejected.
    const ViewOptions o = parseViewOptions({"Dravik", "--screenshot=/tmp/a.png", "--page=dashboard", "--theme=dark",
                                            "--width=500", "--lang=zh_CN", "--reduced-motion"});
    EXPECT_EQ(o.screenshot, "/tmp/a.png");
    EXPECT_EQ(o.page, "dashboard");
    EXPECT_EQ(o.theme, ThemeMode::dark);
    EXPECT_EQ(o.width, 500);
    EXPECT_EQ(o.language, "zh_CN");
    EXPECT_TRUE(o.reducedMotion);
    EXPECT_TRUE(o.rejected.isEmpty());

    // A bad switch doesn't stop the parsing: it is listed in rejected, in the order given, and its
    // option keeps the default. "--height=50" is a proper number but still refused.
    const ViewOptions bad = parseViewOptions({"Dravik", "--theme=pink", "--width=abc", "--height=50", "--bogus"});
    EXPECT_EQ(bad.theme, std::nullopt);
    EXPECT_EQ(bad.width, 1000);
    EXPECT_EQ(bad.page, "home");
    EXPECT_EQ(bad.rejected, (QStringList{"--theme=pink", "--width=abc", "--height=50", "--bogus"}));
}

// The counter under a limited text field, and the monogram of an
// application's name where the desktop has no icon for it.
TEST(KitRules, CounterAndMonogramTexts)
{
    EXPECT_EQ(InputRules::counterText(3, 20), QStringLiteral("3/20"));
    EXPECT_EQ(InputRules::counterText(0, 5), QStringLiteral("0/5"));
    // A limit of 0 means no limit, so there is no counter to show.
    EXPECT_TRUE(InputRules::counterText(3, 0).isEmpty());
    struct Case {
        const char *name;
        const char *monogram;
        const char *themeName;
    };
    // The name is cut to its last part after a slash or dot, with ".app" dropped first:
    // "com.example.Browser" gives "B" and "browser". When no letter or digit is left, as in "...",
    // the monogram is empty but the theme name keeps the input.
    for (const Case &c : {Case{"com.example.Browser", "B", "browser"}, Case{"/usr/bin/curl", "C", "curl"},
                          Case{"Safari.app", "S", "safari"}, Case{"  mail  ", "M", "mail"}, Case{"...", "", "..."},
                          Case{"", "", ""}, Case{"7zip", "7", "7zip"}}) {
        EXPECT_EQ(PackageIconSource::monogramOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.monogram)) << c.name;
        EXPECT_EQ(PackageIconSource::themeNameOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.themeName)) << c.name;
    }
}
