#pragma once
// Keeps a ColorScheme object showing the application's colours: the scheme of
// the theme mode's brightness (the system's for "system"), with the pure-black
// surfaces on dark when the theme asks for them.

#include "color/color_scheme.h"
#include "providers/color_cells.h"

#include <QObject>
#include <QPointer>

// The brightness a theme mode shows under the system's brightness.
Brightness effectiveBrightness(ThemeMode mode, Brightness system);

class ColorSchemeFeed : public QObject {
    Q_OBJECT
public:
    ColorSchemeFeed(ColorCells &colors, std::shared_ptr<cells::Cell<ThemeProps>> themeSetting,
                    std::shared_ptr<cells::Cell<Brightness>> systemBrightness, ColorScheme *target,
                    QObject *parent = nullptr);

    // The scheme shown now.
    SchemeColors current() const;

private:
    void update();

    ColorCells &m_colors;
    std::shared_ptr<cells::Cell<ThemeProps>> m_theme;
    std::shared_ptr<cells::Cell<Brightness>> m_system;
    QPointer<ColorScheme> m_target;
    std::shared_ptr<ColorCells::SchemeCell> m_light;
    std::shared_ptr<ColorCells::SchemeCell> m_dark;
};
