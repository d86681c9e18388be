/*
 * Checks that each text style adjustment returns a changed copy and carries the other values over,
 * first on style values and then on the plain fonts and colours that TextStyleObject takes.
 */
#include "widgets/text_style_ext.h"

#include <gtest/gtest.h>

TEST(TextStyleExt, AdjustmentsKeepWhatTheyDoNotChange)
{
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(14);
    const TextStyleValue style{font, 14.0, QColor(10, 20, 30)};

    const TextStyleValue bigger = TextStyleExt::adjustSize(style, 2);
    EXPECT_EQ(bigger.pixelSize, 16.0);
    EXPECT_EQ(bigger.font.pixelSize(), 16);
    EXPECT_EQ(bigger.color, style.color);
    // A negative step shrinks the size: 14 - 3 = 11. The base is still 14 because the earlier call
    // left style as it was.
    EXPECT_EQ(TextStyleExt::adjustSize(style, -3).font.pixelSize(), 11);
    // A style without a size cannot be adjusted.
    EXPECT_THROW(TextStyleExt::adjustSize({font, std::nullopt, std::nullopt}, 1), std::invalid_argument);

    EXPECT_FLOAT_EQ(TextStyleExt::toLight(style).color->alphaF(), 0.8f);
    EXPECT_FLOAT_EQ(TextStyleExt::toLighter(style).color->alphaF(), 0.6f);
    // rgb() leaves the alpha out, so this compares the red, green and blue parts alone.
    EXPECT_EQ(TextStyleExt::toLight(style).color->rgb(), style.color->rgb());
    EXPECT_FALSE(TextStyleExt::toLight({font, 14.0, std::nullopt}).color.has_value());

    EXPECT_EQ(TextStyleExt::toBold(style).font.weight(), 700);
    EXPECT_EQ(TextStyleExt::toSoftBold(style).font.weight(), 500);
    EXPECT_EQ(TextStyleExt::toBold(style).font.pixelSize(), 14);
    EXPECT_EQ(TextStyleExt::toJetBrainsMono(style).font.families(), QStringList{"JetBrainsMono"});

    TextStyleObject qml;
    EXPECT_EQ(qml.toBold(font).weight(), 700);
    EXPECT_EQ(qml.adjustSize(font, 4).pixelSize(), 18);
    EXPECT_FLOAT_EQ(qml.toLighter(QColor(Qt::red)).alphaF(), 0.6f);
}
