/*
 * Pushes the scheme that fits the theme mode and system brightness into a ColorScheme object. The
 * constructor takes a light and a dark scheme cell, watches them with the theme and brightness
 * cells, and pushes once at the start; after that, a notification from one of the four reruns
 * update().
 */
#include "providers/color_scheme_feed.h"

Brightness effectiveBrightness(ThemeMode mode, Brightness system)
{
    switch (mode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    return system;
}

ColorSchemeFeed::ColorSchemeFeed(ColorCells &colors, std::shared_ptr<cells::Cell<ThemeProps>> themeSetting,
                                 std::shared_ptr<cells::Cell<Brightness>> systemBrightness, ColorScheme *target,
                                 QObject *parent)
    : QObject(parent), m_colors(colors), m_theme(std::move(themeSetting)), m_system(std::move(systemBrightness)),
      m_target(target)
{
    // Both schemes are held, so switching the mode shows a ready scheme.
    m_light = m_colors.genColorScheme(SchemeKey{Brightness::light});
    m_dark = m_colors.genColorScheme(SchemeKey{Brightness::dark});
    for (const auto &cell : {m_light, m_dark})
        cells::watchWhileAlive(this, cell, [this]() { update(); });
    // Needed besides the scheme watches: a change of mode or pure black alone leaves both schemes
    // equal, so they would not notify.
    cells::watchWhileAlive(this, m_theme, [this]() { update(); });
    cells::watchWhileAlive(this, m_system, [this]() { update(); });
    update();
}

SchemeColors ColorSchemeFeed::current() const
{
    const ThemeProps &theme = m_theme->value();
    if (effectiveBrightness(theme.themeMode, m_system->value()) == Brightness::dark)
        return m_dark->value().toPureBlack(theme.pureBlack);
    return m_light->value();
}

void ColorSchemeFeed::update()
{
    // The QPointer turns null when the target is destroyed, and updates then do nothing.
    if (m_target)
        m_target->setColors(current());
}
