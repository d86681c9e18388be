/*
 * Checks colour code against fixed reference values: schemes grown from a seed, conversion between
 * ARGB and hue, chroma and tone, small colour helpers, and the object that announces scheme
 * changes. Scheme tests walk seeds and variants and compare the result role by role. Where a
 * scheme can be had in two ways, built in or computed, remembered or computed, both are requested
 * and must agree. The contrast test measures hue and tone through MaterialColor, so a fault in
 * that conversion shows up there too.
 */
#include "color/builtin_schemes.h"
#include "color/color_ext.h"
#include "color/color_scheme.h"
#include "color/material_color.h"
#include "models/props.h"

#include <QSignalSpy>

#include <set>

#include <gtest/gtest.h>

namespace {

// The order counts: each expected array below lists its colours in this order, so inserting a role
// in the middle shifts the meaning of the values after it.
constexpr ColorRole kCheckedRoles[] = {
    ColorRole::primary,  ColorRole::onPrimary, ColorRole::primaryContainer, ColorRole::secondaryContainer,
    ColorRole::tertiary, ColorRole::error,     ColorRole::surface,          ColorRole::onSurface,
    ColorRole::surfaceContainer, ColorRole::outline, ColorRole::inversePrimary, ColorRole::surfaceContainerHighest,
};

// The array takes its length from kCheckedRoles. A role added there without a new value in the
// rows still compiles, because missing elements become 0, and the comparison then fails against
// "0".
struct LibraryCase {
    QRgb seed;
    DynamicSchemeVariant variant;
    Brightness brightness;
    std::array<QRgb, std::size(kCheckedRoles)> expected;
};

// Values printed by the colour library itself (run under Node) for these
// seeds, in the order of kCheckedRoles.
const LibraryCase kLibraryCases[] = {
    {0xFF1976D2u, DynamicSchemeVariant::content, Brightness::light, {0xFF005DACu, 0xFFFFFFFFu, 0xFF1976D2u, 0xFFBAD3FDu, 0xFF843E9Fu, 0xFFBA1A1Au, 0xFFF9F9FFu, 0xFF181C21u, 0xFFECEDF6u, 0xFF717783u, 0xFFA5C8FFu, 0xFFE0E2EAu}},
    {0xFF1976D2u, DynamicSchemeVariant::content, Brightness::dark, {0xFFA5C8FFu, 0xFF00315Fu, 0xFF1976D2u, 0xFF314A6Du, 0xFFEDB1FFu, 0xFFFFB4ABu, 0xFF101319u, 0xFFE0E2EAu, 0xFF1C2026u, 0xFF8B919Eu, 0xFF005FAFu, 0xFF32353Bu}},
    {0xFF4CAF50u, DynamicSchemeVariant::tonalSpot, Brightness::light, {0xFF3B6939u, 0xFFFFFFFFu, 0xFFBCF0B4u, 0xFFD5E8CFu, 0xFF38656Au, 0xFFBA1A1Au, 0xFFF7FBF1u, 0xFF191D17u, 0xFFECEFE6u, 0xFF72796Fu, 0xFFA1D39Au, 0xFFE0E4DBu}},
    {0xFFE91E63u, DynamicSchemeVariant::vibrant, Brightness::dark, {0xFFFFB2BEu, 0xFF660025u, 0xFF900038u, 0xFF673B35u, 0xFFFFB694u, 0xFFFFB4ABu, 0xFF1D1012u, 0xFFF7DCDFu, 0xFF2A1C1Eu, 0xFFA58A8Du, 0xFFBC004Bu, 0xFF413033u}},
    {0xFF795548u, DynamicSchemeVariant::fidelity, Brightness::light, {0xFF5F3E32u, 0xFFFFFFFFu, 0xFF795548u, 0xFFF4DAD2u, 0xFF2C4B4Au, 0xFFBA1A1Au, 0xFFFFF8F6u, 0xFF1E1B1Au, 0xFFF5ECE9u, 0xFF82746Fu, 0xFFEBBCACu, 0xFFE9E1DEu}},
    {0xFF009688u, DynamicSchemeVariant::monochrome, Brightness::dark, {0xFFFFFFFFu, 0xFF1B1B1Bu, 0xFFD4D4D4u, 0xFF474747u, 0xFFE2E2E2u, 0xFFFFB4ABu, 0xFF131313u, 0xFFE2E2E2u, 0xFF1F1F1Fu, 0xFF919191u, 0xFF5E5E5Eu, 0xFF353535u}},
};

// Hex text makes a failed comparison readable. There is no zero padding: 0xFF005DAC gives
// "FF005DAC", but 0x00112233 would give "112233".
QString hexOf(QRgb c)
{
    return QString::number(c, 16).toUpper();
}

} // namespace

TEST(MaterialColor, SeededSchemesMatchTheLibrary)
{
    for (const auto &c : kLibraryCases) {
        const SchemeColors scheme = MaterialColor::computeSeededScheme(c.seed, c.brightness, c.variant);
        EXPECT_EQ(scheme.brightness, c.brightness);
        for (std::size_t i = 0; i < std::size(kCheckedRoles); ++i)
            EXPECT_EQ(hexOf(scheme[kCheckedRoles[i]]), hexOf(c.expected[i]))
                << hexOf(c.seed).toStdString() << " " << enumName(c.variant).toStdString() << " role "
                << kColorRoleLibraryNames[static_cast<std::size_t>(kCheckedRoles[i])];
    }
    EXPECT_TRUE(MaterialColor::lastError().isEmpty()) << MaterialColor::lastError().toStdString();
}

// The built-in schemes of the default colour are the library's own, for
// every brightness and variant; other seeds have none and go to the library.
TEST(MaterialColor, BuiltInSchemesAreTheLibrarysOwn)
{
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        for (std::size_t v = 0; v < EnumMeta<DynamicSchemeVariant>::names.size(); ++v) {
            const auto variant = DynamicSchemeVariant(v);
            SCOPED_TRACE(std::string(EnumMeta<DynamicSchemeVariant>::names[v]) + (brightness == Brightness::dark ? " dark" : " light"));
            const std::optional<SchemeColors> builtIn = MaterialColor::builtInScheme(QRgb(kDefaultPrimaryColor), brightness, variant);
            // A fatal check, because the optional is dereferenced below; a missing scheme ends the
            // whole test, and the remaining variants are not tried.
            ASSERT_TRUE(builtIn.has_value());
            const SchemeColors computed = MaterialColor::computeSeededScheme(QRgb(kDefaultPrimaryColor), brightness, variant);
            EXPECT_EQ(builtIn->brightness, brightness);
            for (std::size_t i = 0; i < kColorRoleCount; ++i)
                EXPECT_EQ(hexOf(builtIn->colors[i]), hexOf(computed.colors[i])) << "role " << i;
            // The seed's alpha is ignored, as for every seed.
            EXPECT_EQ(MaterialColor::seededScheme(QRgb(kDefaultPrimaryColor) & 0x00FFFFFFu, brightness, variant).colors,
                      computed.colors);
        }
    }
    EXPECT_FALSE(MaterialColor::builtInScheme(0xFF4CAF50u, Brightness::light, DynamicSchemeVariant::tonalSpot).has_value());
    EXPECT_TRUE(MaterialColor::lastError().isEmpty()) << MaterialColor::lastError().toStdString();
}

TEST(MaterialColor, EveryVariantGivesItsOwnDeterministicScheme)
{
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        // A new set for each brightness: two variants may not share a scheme within light or
        // within dark, but light is not compared with dark here.
        std::set<std::array<QRgb, kColorRoleCount>> seen;
        for (std::size_t v = 0; v < EnumMeta<DynamicSchemeVariant>::names.size(); ++v) {
            const auto variant = static_cast<DynamicSchemeVariant>(v);
            const SchemeColors first = MaterialColor::computeSeededScheme(0xFF1976D2u, brightness, variant);
            EXPECT_EQ(first, MaterialColor::computeSeededScheme(0xFF1976D2u, brightness, variant));
            EXPECT_EQ(first, MaterialColor::seededScheme(0xFF1976D2u, brightness, variant)); // remembered or not
            for (QRgb c : first.colors)
                EXPECT_EQ(qAlpha(c), 255) << enumName(variant).toStdString();
            // insert reports false when an equal array is already in the set, which catches a
            // variant that falls back to the colours of another.
            EXPECT_TRUE(seen.insert(first.colors).second) << enumName(variant).toStdString() << " repeats a scheme";
        }
    }
    // The alpha of a seed does not matter; light and dark differ.
    EXPECT_EQ(MaterialColor::seededScheme(0x401976D2u, Brightness::light, DynamicSchemeVariant::content),
              MaterialColor::seededScheme(0xFF1976D2u, Brightness::light, DynamicSchemeVariant::content));
    // Only the colours are compared, because schemes that differ in nothing but their brightness
    // field could otherwise pass as different.
    EXPECT_NE(MaterialColor::seededScheme(0xFF1976D2u, Brightness::light, DynamicSchemeVariant::content).colors,
              MaterialColor::seededScheme(0xFF1976D2u, Brightness::dark, DynamicSchemeVariant::content).colors);
}

TEST(MaterialColor, HctAndPaletteTones)
{
    EXPECT_EQ(hexOf(MaterialColor::hctToArgb(120, 40, 50)), "FF707D2E");
    EXPECT_EQ(MaterialColor::hctToArgb(0, 0, 0), 0xFF000000u);
    EXPECT_EQ(MaterialColor::hctToArgb(0, 0, 100), 0xFFFFFFFFu);
    // Both results also stand in the dark content row for this seed above: tone 80 is its primary,
    // 0xFFA5C8FF, and tone 40 its inversePrimary, 0xFF005FAF.
    EXPECT_EQ(hexOf(MaterialColor::paletteTone(0xFF1976D2u, 80)), "FFA5C8FF");
    EXPECT_EQ(hexOf(MaterialColor::paletteTone(0xFF1976D2u, 40)), "FF005FAF");
}

// Hue, chroma and tone as the colour library gives them (printed under Node),
// and the way back to the same colour.
TEST(MaterialColor, ArgbToHctAgreesWithTheLibraryAndRoundTrips)
{
    struct Case {
        QRgb color;
        double hue, chroma, tone;
    };
    // White does not come out neutral: it has hue 209.49 and chroma 2.87, so chroma 0 is no test
    // for grey. Black has 0 for all three.
    const Case cases[] = {
        {0xFF1976D2u, 259.3682668954886, 57.418467290248, 49.27300515199482},
        {0xFF795548u, 38.74109939608456, 18.348768433536588, 39.6306605621716},
        {0xFFFFFF00u, 111.05113959255252, 75.5094876234589, 97.13824698129729},
        {0xFFFFFFFFu, 209.49195947383808, 2.8690352036774005, 100},
        {0xFF000000u, 0, 0, 0},
        // Alpha is ignored: the transparent colour reads as black.
        {0x00000000u, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(hexOf(c.color).toStdString());
        const MaterialColor::Hct hct = MaterialColor::argbToHct(c.color);
        EXPECT_NEAR(hct.hue, c.hue, 1e-9);
        EXPECT_NEAR(hct.chroma, c.chroma, 1e-9);
        EXPECT_NEAR(hct.tone, c.tone, 1e-9);
        // The unrounded values go back in, and the colour must return exactly, not nearly. The
        // result is opaque, so the expected value gets full alpha: 0x00000000 comes back as
        // 0xFF000000.
        EXPECT_EQ(MaterialColor::hctToArgb(hct.hue, hct.chroma, hct.tone), c.color | 0xFF000000u);
    }
    EXPECT_EQ(hexOf(MaterialColor::hctToArgb(282.5, 48, 40)), "FF5056A9");
    // Chroma 100 is more than an sRGB colour can have at this hue and tone, so the colour comes
    // back with less chroma instead of an error.
    EXPECT_EQ(hexOf(MaterialColor::hctToArgb(30, 100, 80)), "FFFFB4A5");
}

TEST(MaterialColor, HarmonizeTurnsTheHueTowardTheSource)
{
    EXPECT_EQ(hexOf(MaterialColor::harmonize(0xFF4CAF50u, 0xFF1976D2u)), "FF00B171");
    // The turn is limited: orange ends at the same 0xFFFF9653 for the blue and the purple source,
    // although their hues lie at different distances from it.
    EXPECT_EQ(hexOf(MaterialColor::harmonize(0xFFFF9800u, 0xFF1976D2u)), "FFFF9653");
    EXPECT_EQ(hexOf(MaterialColor::harmonize(0xFFFF9800u, 0xFF6750A4u)), "FFFF9653");
    // A colour harmonised toward itself stays as it is.
    EXPECT_EQ(MaterialColor::harmonize(0xFF4CAF50u, 0xFF4CAF50u), 0xFF4CAF50u);
}

TEST(ColorExt, HelpersFollowTheirRules)
{
    // The text leaves the alpha out, so the 0x80 is gone, while small channels keep their leading
    // zeros, as the next check shows.
    EXPECT_EQ(ColorExt::hex(0x801976D2u), "#1976D2");
    EXPECT_EQ(ColorExt::hex(0xFF0000ABu), "#0000AB");
    // 38 percent of 255 is 96.9, rounded to 97.
    EXPECT_EQ(qAlpha(ColorExt::opacity38(0xFF112233u)), 97);
    EXPECT_EQ(ColorExt::opacity0(0xFF112233u), 0x00112233u);
    EXPECT_EQ(ColorExt::opacity50(0xFF112233u) & 0xFFFFFFu, 0x112233u);

    // Lightness 0.03 (a very dark grey) cannot go below 0.
    const QRgb nearBlack = qRgb(15, 15, 15);
    EXPECT_NEAR(ColorExt::lightness(nearBlack), 0.0588, 0.001);
    EXPECT_EQ(ColorExt::darken(qRgb(8, 8, 8)), 0xFF000000u);
    // Without an amount, darken takes off 0.05. The tolerance leaves room for rounding to 8-bit
    // channels, where one step is about 0.004.
    EXPECT_NEAR(ColorExt::lightness(ColorExt::darken(0xFF1976D2u)), ColorExt::lightness(0xFF1976D2u) - 0.05, 0.003);
    EXPECT_EQ(qAlpha(ColorExt::darken(0x80FFFFFFu)), 0x80);

    // Towards white on dark, towards black on light.
    EXPECT_EQ(ColorExt::blendDarken(0xFF000000u, true, 0.2), qRgb(51, 51, 51));
    // 255 * 0.7 is 178.5 and the expected channel is 178, so a change to rounding half up would
    // break this.
    EXPECT_EQ(ColorExt::blendDarken(0xFFFFFFFFu, false, 0.3), qRgb(178, 178, 178));
    EXPECT_EQ(ColorExt::blendDarken(0xFF1976D2u, false, 0), 0xFF1976D2u);
}

// Contrast as the accessibility guidelines compute it, and inks made to read
// at 4.5:1: the usage orange on a light card, pale accents on a dark one.
TEST(ColorExt, ContrastAndReadableInks)
{
    // Black has luminance 0 and white 1, and 0.05 is added to both: 1.05 / 0.05 = 21, the largest
    // ratio possible.
    EXPECT_NEAR(ColorExt::contrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0, 1e-9);
    EXPECT_NEAR(ColorExt::contrastRatio(qRgb(255, 255, 255), qRgb(255, 255, 255)), 1.0, 1e-9);
    EXPECT_NEAR(ColorExt::contrastRatio(qRgb(0x77, 0x77, 0x77), qRgb(255, 255, 255)), 4.48, 0.01);
    EXPECT_EQ(ColorExt::over(qRgba(0, 0, 0, 0), qRgb(10, 20, 30)), qRgb(10, 20, 30));
    EXPECT_EQ(ColorExt::over(qRgba(255, 255, 255, 255), qRgb(10, 20, 30)), qRgb(255, 255, 255));

    const QRgb orange = 0xFFE65100;
    const QRgb lightCard = 0xFFF7F2FA;
    const QRgb darkCard = 0xFF1D1B20;
    // If the orange were readable already, readableOn would return it unchanged, and the checks
    // for a darker ink at the end would have nothing to measure.
    ASSERT_LT(ColorExt::contrastRatio(orange, lightCard), 4.5);
    // The pairs need changes in both directions. On grey 0x80, white reaches only about 3.95:1 but
    // black 5.3:1, so that ink has to go darker, while the purple on the dark card has to go
    // lighter. The translucent white blends to about 4.4:1 on the red, although opaque white would
    // pass.
    const struct {
        QRgb ink;
        QRgb background;
    } cases[] = {{orange, lightCard}, {orange, darkCard}, {0xFFFFB4AB, 0xFFFFDAD6}, {0xFF6750A4, darkCard},
                 {qRgba(255, 255, 255, 200), 0xFFBA1A1A}, {0xFF777777, qRgb(0x80, 0x80, 0x80)}};
    for (const auto &c : cases) {
        const QRgb ink = ColorExt::readableOn(c.ink, c.background);
        // The ink is laid over its background before measuring, because a translucent ink is seen
        // only as that mix.
        EXPECT_GE(ColorExt::contrastRatio(ColorExt::over(ink, c.background), c.background), 4.5) << std::hex << c.ink << " on " << c.background;
    }
    // A readable ink is kept as it is; a changed one keeps its hue.
    EXPECT_EQ(ColorExt::readableOn(0xFF000000, lightCard), 0xFF000000u);
    const QRgb darker = ColorExt::readableOn(orange, lightCard);
    EXPECT_NEAR(MaterialColor::argbToHct(darker).hue, MaterialColor::argbToHct(orange).hue, 3.0);
    EXPECT_LT(MaterialColor::argbToHct(darker).tone, MaterialColor::argbToHct(orange).tone);
}

TEST(ColorScheme, PureBlackAndChangeSignals)
{
    const SchemeColors dark = MaterialColor::seededScheme(0xFF1976D2u, Brightness::dark, DynamicSchemeVariant::content);
    EXPECT_EQ(dark.toPureBlack(false), dark);
    // Surface drops to black but surfaceContainer only by one darken step, from lightness 0.129 to
    // about 0.079 for this seed, so the two stay distinguishable.
    const SchemeColors black = dark.toPureBlack(true);
    EXPECT_EQ(black[ColorRole::surface], 0xFF000000u);
    EXPECT_EQ(black[ColorRole::surfaceContainer], ColorExt::darken(dark[ColorRole::surfaceContainer]));
    EXPECT_EQ(black[ColorRole::primary], dark[ColorRole::primary]);

    ColorScheme scheme(dark);
    // The object already holds these colours, so setting them again must stay silent; only a real
    // change is announced.
    QSignalSpy changed(&scheme, &ColorScheme::changed);
    scheme.setColors(dark);
    EXPECT_EQ(changed.count(), 0);
    scheme.setColors(black);
    EXPECT_EQ(changed.count(), 1);
    // The properties are read by name. A renamed one would give an empty QVariant at run time, not
    // a compile error, so these checks guard the names too.
    EXPECT_TRUE(scheme.property("dark").toBool());
    EXPECT_EQ(scheme.property("surface").value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(scheme.property("onInverseSurface").value<QColor>().rgba(), dark[ColorRole::onInverseSurface]);
}
