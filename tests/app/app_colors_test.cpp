// The run's colour state: the remote configuration's "PrimaryColor" seeds
// the schemes as soon as the configuration service holds it, and the
// brightness follows the run's systemBrightnessProvider from the start.

#include "app/app_colors.h"
#include "common/panel/remote_config_holder.h"
#include "providers/state_container.h"

#include <gtest/gtest.h>

TEST(AppColors, TheRemotePrimaryColourSeedsTheSchemes)
{
    RemoteConfigHolder holder;
    AppColors colors(std::nullopt, &holder, Brightness::light);
    const std::optional<qint64> before = colors.colorCells.effectivePrimaryColor->value();

    RemoteConfig config;
    config.primaryColor = QStringLiteral("#FF0000");
    holder.setCurrent(config);
    EXPECT_EQ(colors.colorCells.effectivePrimaryColor->value(), std::optional<qint64>(0xFFFF0000));
    EXPECT_EQ(colors.remoteConfig->value(), std::optional<RemoteConfig>(config));

    holder.setCurrent(std::nullopt);
    EXPECT_EQ(colors.colorCells.effectivePrimaryColor->value(), before);
}

TEST(AppColors, FollowsTheStoredThemeAndTheRunsBrightness)
{
    RemoteConfigHolder holder;
    AppColors colors(ThemeMode::dark, &holder, Brightness::light);
    EXPECT_EQ(colors.themeSetting->value().themeMode, ThemeMode::dark);

    StateContainer state;
    state.runtime.systemBrightness->set(Brightness::dark);
    ThemeProps stored = state.settings.themeSetting->value();
    stored.themeMode = ThemeMode::light;
    stored.primaryColor = 0xFF00FF00;
    state.settings.themeSetting->set(stored);
    colors.follow(state);
    EXPECT_EQ(colors.brightness->value(), Brightness::dark);
    // The mode of the command line wins over the stored one; the rest is stored.
    EXPECT_EQ(colors.themeSetting->value().themeMode, ThemeMode::dark);
    EXPECT_EQ(colors.themeSetting->value().primaryColor, std::optional<qint64>(0xFF00FF00));

    state.runtime.systemBrightness->set(Brightness::light);
    EXPECT_EQ(colors.brightness->value(), Brightness::light);
}
