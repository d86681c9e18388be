/*
 * Checks the way from the colour settings to the scheme that is shown. The theme cell and the
 * remote configuration give an effective primary colour, which together with the system colours
 * and the key of a request selects the seed of a generated scheme. ColorSchemeFeed then picks the
 * scheme for the current mode and writes it into a ColorScheme object. Expected schemes are
 * generated directly from the seed a case should lead to, so the tests check which seed was chosen
 * and not single colour values.
 */
#include "color/material_color.h"
#include "providers/color_cells.h"
#include "providers/color_scheme_feed.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

// Equal to the primary colour of the stored default theme. Setting it therefore counts as the user
// keeping the default, which is what lets a remote colour apply.
constexpr qint64 kBlue = 0xFF1976D2;

// Wires the colour cells to a theme cell and a remote configuration the tests can change. The
// member order matters: the remote cell reads the holder through this, and the colour cells take
// both cells in their initializer. Because of the captured this, a fixture must not be copied or
// moved.
struct ColorFixture {
    std::shared_ptr<cells::Cell<ThemeProps>> theme =
        std::make_shared<cells::Cell<ThemeProps>>("themeSettingProvider", ThemeProps::storedDefault());
    RemoteConfigHolder holder;
    std::shared_ptr<cells::Derived<std::optional<RemoteConfig>>> remote =
        std::make_shared<cells::Derived<std::optional<RemoteConfig>>>(
            "remoteConfigProvider", [this]() { return holder.current(); });
    ColorCells colors{theme, remote};

    // What the owner of the remote configuration does on every change.
    void setRemoteColor(std::optional<QString> text)
    {
        // No text leaves the configuration absent, while an empty text gives a configuration
        // without a colour. The table below tests both, since they take different paths to the
        // same result.
        std::optional<RemoteConfig> config;
        if (text) {
            config.emplace();
            config->primaryColor = *text;
        }
        holder.setCurrent(std::move(config));
        // The holder is a plain object that notifies nobody, so the remote cell must be told to
        // read it again. It comes first, so that the effective colour is computed from the new
        // configuration.
        remote->invalidate();
        colors.effectivePrimaryColor->invalidate();
    }
    void setUserColor(std::optional<qint64> color)
    {
        // Copies the current theme and replaces one field, so the other settings survive. An empty
        // colour makes a theme that has none, which is not the same as the default blue.
        theme->update([&](const ThemeProps &t) {
            ThemeProps next = t;
            next.primaryColor = color;
            return next;
        });
    }
    // The reference result for a seed. The default variant has to agree with that of the stored
    // default theme, or the plain comparisons below would fail.
    SchemeColors scheme(QRgb seed, Brightness b, DynamicSchemeVariant v = DynamicSchemeVariant::content)
    {
        return MaterialColor::seededScheme(seed, b, v);
    }
};

} // namespace

TEST(ColorCells, EffectivePrimaryColorPrecedence)
{
    struct Case {
        std::optional<qint64> user;
        std::optional<QString> remote;
        std::optional<qint64> expected;
        bool logged;
    };
    // In the accepted texts, #F00 doubles each digit and becomes opaque FF0000, eight digits keep
    // their own alpha of 80, and six digits lose the surrounding blanks and gain an alpha of FF.
    const Case cases[] = {
        {kBlue, QStringLiteral("#F00"), 0xFFFF0000, false},        // remote applies while the user keeps the default
        {kBlue, QStringLiteral("0x80FF8800"), 0x80FF8800, false},
        {kBlue, QStringLiteral(" 4CAF50 "), 0xFF4CAF50, false},
        {0xFF4CAF50, QStringLiteral("#F00"), 0xFF4CAF50, false},   // the user's own colour wins
        {kBlue, QStringLiteral("12345"), kBlue, true},              // five digits: logged, ignored
        {kBlue, QStringLiteral("#GGG"), kBlue, true},
        {kBlue, QStringLiteral(""), kBlue, false},                  // absent colour text
        {kBlue, std::nullopt, kBlue, false},                        // no remote configuration
        {std::nullopt, QStringLiteral("#F00"), std::nullopt, false}, // a theme without a colour
    };
    for (const auto &c : cases) {
        // A new fixture and log for every case, so neither a colour nor a message carries over to
        // the next one.
        ColorFixture f;
        LogCapture log;
        f.setUserColor(c.user);
        f.setRemoteColor(c.remote);
        EXPECT_EQ(f.colors.effectivePrimaryColor->value(), c.expected) << c.remote.value_or("none").toStdString();
        bool sawLog = false;
        // For an absent or empty remote text the search is for the bare prefix, so any such
        // message would be found and fail the case.
        for (const auto &[level, line] : log.lines)
            sawLog |= line.contains(QStringLiteral("invalid OSS PrimaryColor, ignored: ") + c.remote.value_or(""));
        EXPECT_EQ(sawLog, c.logged) << c.remote.value_or("none").toStdString();
    }
}

TEST(ColorCells, SchemeSeedsFollowTheKeyTheConfigAndTheSystem)
{
    ColorFixture f;
    // The first argument is the accent colour, the second the source of the palette. While the
    // second is present, the seeds are its tones 80 for dark and 40 for light, and the green
    // accent is not used.
    f.colors.dynamicColor->set(DynamicColor::fromSystem(0xFF00FF00u, 0xFF1976D2u));
    EXPECT_EQ(f.colors.dynamicColor->value().darkSeed, MaterialColor::paletteTone(0xFF1976D2u, 80));
    EXPECT_EQ(f.colors.dynamicColor->value().lightSeed, MaterialColor::paletteTone(0xFF1976D2u, 40));
    EXPECT_EQ(DynamicColor::fromSystem(std::nullopt, std::nullopt), DynamicColor{});

    // The effective colour (the built-in blue) seeds the plain schemes.
    auto light = f.colors.genColorScheme({Brightness::light});
    EXPECT_EQ(light->name(), "genColorSchemeProvider(light, null)");
    EXPECT_EQ(light->value(), f.scheme(kBlue, Brightness::light));

    // An own colour ignores both the effective and the system colours.
    auto own = f.colors.genColorScheme({Brightness::dark, 0xFFE91E63, false});
    // Differs from the key above by its own colour, which becomes the seed directly.
    EXPECT_EQ(own->value(), f.scheme(0xFFE91E63u, Brightness::dark));

    // ignoreConfig without a colour: the system seed of the brightness.
    auto sysDark = f.colors.genColorScheme({Brightness::dark, std::nullopt, true});
    EXPECT_EQ(sysDark->value(), f.scheme(*f.colors.dynamicColor->value().darkSeed, Brightness::dark));

    // A theme without a colour: the system seeds, else the accent colour.
    f.setUserColor(std::nullopt);
    // The handle obtained earlier is read again on purpose: the cell must follow its inputs
    // without a new request.
    EXPECT_EQ(light->value(), f.scheme(*f.colors.dynamicColor->value().lightSeed, Brightness::light));
    f.colors.dynamicColor->set(DynamicColor::fromSystem(0xFF00FF00u, std::nullopt));
    EXPECT_EQ(light->value(), f.scheme(0xFF00FF00u, Brightness::light));
    // Without a palette source the accent serves both brightnesses, so the light and dark schemes
    // now share the green seed.
    EXPECT_EQ(sysDark->value(), f.scheme(0xFF00FF00u, Brightness::dark));

    // A remote colour reaches the plain schemes while the user keeps the default.
    f.setUserColor(kBlue);
    f.setRemoteColor(QStringLiteral("#F00"));
    EXPECT_EQ(light->value(), f.scheme(0xFFFF0000u, Brightness::light));
    EXPECT_EQ(own->value(), f.scheme(0xFFE91E63u, Brightness::dark));
}

TEST(ColorCells, VariantChangeRegeneratesEveryScheme)
{
    ColorFixture f;
    auto light = f.colors.genColorScheme({Brightness::light});
    auto own = f.colors.genColorScheme({Brightness::dark, 0xFF4CAF50, true});
    int lightCalls = 0, ownCalls = 0;
    auto s1 = light->listen([&] { ++lightCalls; });
    auto s2 = own->listen([&] { ++ownCalls; });

    f.theme->update([](const ThemeProps &t) {
        ThemeProps next = t;
        next.pureBlack = true; // not a colour input of the schemes
        return next;
    });
    // Both counters must stay at zero: the theme cell did change, but no scheme depends on
    // pureBlack.
    EXPECT_EQ(lightCalls + ownCalls, 0);

    f.theme->update([](const ThemeProps &t) {
        ThemeProps next = t;
        next.schemeVariant = DynamicSchemeVariant::vibrant;
        return next;
    });
    EXPECT_EQ(lightCalls, 1);
    // An own colour replaces only the seed. The variant still comes from the theme, so this scheme
    // has to be generated again as well.
    EXPECT_EQ(ownCalls, 1);
    EXPECT_EQ(light->value(), f.scheme(kBlue, Brightness::light, DynamicSchemeVariant::vibrant));
    EXPECT_EQ(own->value(), f.scheme(0xFF4CAF50u, Brightness::dark, DynamicSchemeVariant::vibrant));
}

TEST(ColorSchemeFeed, ShowsTheModesSchemeWithPureBlackOnDark)
{
    EXPECT_EQ(effectiveBrightness(ThemeMode::system, Brightness::dark), Brightness::dark);
    EXPECT_EQ(effectiveBrightness(ThemeMode::light, Brightness::dark), Brightness::light);
    EXPECT_EQ(effectiveBrightness(ThemeMode::dark, Brightness::light), Brightness::dark);

    ColorFixture f;
    auto system = std::make_shared<cells::Cell<Brightness>>("systemBrightnessProvider", Brightness::light);
    // The feed writes through the pointer it is given, so this object is declared first and
    // thereby destroyed after the feed.
    ColorScheme scheme;
    ColorSchemeFeed feed(f.colors, f.theme, system, &scheme);
    // The constructor must fill the scheme at once, before any input has changed.
    EXPECT_EQ(scheme.colors(), f.scheme(kBlue, Brightness::light));

    system->set(Brightness::dark);
    EXPECT_EQ(scheme.colors(), f.scheme(kBlue, Brightness::dark));
    f.theme->update([](const ThemeProps &t) {
        ThemeProps next = t;
        next.pureBlack = true;
        return next;
    });
    EXPECT_EQ(scheme.colors(), f.scheme(kBlue, Brightness::dark).toPureBlack(true));
    f.theme->update([](const ThemeProps &t) {
        ThemeProps next = t;
        // pureBlack stays true and the system stays dark here. The light mode has to override
        // both, giving the unmodified light scheme.
        next.themeMode = ThemeMode::light; // pure black is for dark only
        return next;
    });
    EXPECT_EQ(scheme.colors(), f.scheme(kBlue, Brightness::light));
    f.setUserColor(0xFF4CAF50);
    EXPECT_EQ(scheme.colors(), f.scheme(0xFF4CAF50u, Brightness::light));
}
