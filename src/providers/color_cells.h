#pragma once
// The colour state: the system's colours read at start-up, the primary
// colour in force, and the seeded schemes the views draw with.

#include "color/scheme_colors.h"
#include "models/props.h"
#include "providers/cell.h"
#include "providers/remote_config.h"

#include <QRgb>

#include <compare>
#include <optional>

// dynamicColorProvider's state: the system accent colour and the tones 80
// (dark) and 40 (light) of the system's primary palette, when it has one.
struct DynamicColor {
    QRgb accentColor = 0xFF1976D2u;
    std::optional<QRgb> darkSeed;
    std::optional<QRgb> lightSeed;
    bool operator==(const DynamicColor &) const = default;

    // What start-up sets from the system: its accent colour (the built-in
    // blue when none) and, when it has a palette, that palette's seeds.
    static DynamicColor fromSystem(std::optional<QRgb> accent, std::optional<QRgb> paletteColor);
};

// genColorSchemeProvider's key: brightness, an own colour, and whether the
// configured colours are ignored.
struct SchemeKey {
    Brightness brightness = Brightness::light;
    std::optional<qint64> color;
    bool ignoreConfig = false;
    auto operator<=>(const SchemeKey &) const = default;
};
QString keyText(const SchemeKey &key);

// The seed of a scheme: the key's own colour; else (unless ignoreConfig) the
// effective primary colour; else the system seed of the brightness; else the
// accent colour.
QRgb schemeSeed(const SchemeKey &key, const std::optional<qint64> &effectivePrimary, const DynamicColor &system);

class ColorCells {
    std::shared_ptr<cells::Cell<ThemeProps>> m_themeSetting;

public:
    using SchemeCell = cells::Derived<SchemeColors>;

    ColorCells(std::shared_ptr<cells::Cell<ThemeProps>> themeSetting,
               std::shared_ptr<cells::Derived<std::optional<RemoteConfig>>> remoteConfig);
    ColorCells(const ColorCells &) = delete;
    ColorCells &operator=(const ColorCells &) = delete;
    void dispose();

    // dynamicColorProvider: lives for the run; start-up sets it once.
    std::shared_ptr<cells::Cell<DynamicColor>> dynamicColor;
    // effectivePrimaryColorProvider: resolveEffectivePrimaryColor of the
    // remote colour text and the theme settings. The owner of the remote
    // configuration invalidates it on every change.
    std::shared_ptr<cells::Derived<std::optional<qint64>>> effectivePrimaryColor;
    // genColorSchemeProvider(brightness, color, ignoreConfig): the seeded
    // scheme in the theme's variant. Hold the handle while it is shown.
    cells::Family<SchemeKey, SchemeCell> genColorScheme;
};
