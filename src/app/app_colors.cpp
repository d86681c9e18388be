/*
 * Feeds the theme, remote configuration and brightness cells that colorCells is built on. The
 * constructor gives them start values; follow() then copies in the run's settings and brightness
 * and keeps listening for changes.
 */
#include "app/app_colors.h"

#include "common/panel/remote_config_holder.h"
#include "providers/state_container.h"

#include <QObject>

AppColors::AppColors(std::optional<ThemeMode> forcedTheme, RemoteConfigHolder *holder, Brightness platformBrightness)
    : themeSetting(std::make_shared<cells::Cell<ThemeProps>>(QStringLiteral("themeSettingProvider"), ThemeProps::storedDefault())),
      remoteConfig(cells::Derived<std::optional<RemoteConfig>>::create(QStringLiteral("remoteConfigProvider"), [holder]() {
          return holder ? holder->current() : std::optional<RemoteConfig>();
      })),
      brightness(std::make_shared<cells::Cell<Brightness>>(QStringLiteral("systemBrightnessProvider"), platformBrightness)),
      colorCells(themeSetting, remoteConfig),
      m_forcedTheme(forcedTheme)
{
    // Until the stored settings are read: the system's mode unless one is forced.
    ThemeProps initial = ThemeProps::storedDefault();
    initial.themeMode = forcedTheme.value_or(ThemeMode::system);
    themeSetting->set(initial);
    // This platform reports neither an accent colour nor a palette.
    colorCells.dynamicColor->set(DynamicColor::fromSystem(std::nullopt, std::nullopt));
    if (holder) {
        // The slot captures the shared cell, not this; invalidating it makes the next value come
        // from holder->current() again.
        auto cell = remoteConfig;
        m_holderWatch = QObject::connect(holder, &RemoteConfigHolder::changed, [cell]() { cell->invalidate(); });
    }
}

AppColors::~AppColors()
{
    // Sources are cut off first, so no change reaches a cell being disposed; colorCells goes
    // before the remoteConfig it was built on.
    QObject::disconnect(m_holderWatch);
    m_watches.clear();
    colorCells.dispose();
    remoteConfig->dispose();
}

void AppColors::applyTheme(ThemeProps props)
{
    // Only the mode is overridden; the other stored settings pass through.
    if (m_forcedTheme)
        props.themeMode = *m_forcedTheme;
    themeSetting->set(props);
}

void AppColors::follow(StateContainer &state)
{
    // Drops earlier subscriptions, so a repeated call does not listen twice.
    m_watches.clear();
    const auto stored = state.settings.themeSetting;
    applyTheme(stored->value());
    m_watches.push_back(stored->listen([this](const ThemeProps &props) { applyTheme(props); }));
    const auto system = state.runtime.systemBrightness;
    brightness->set(system->value());
    m_watches.push_back(system->listen([this](Brightness value) { brightness->set(value); }));
}
