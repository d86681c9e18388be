/*
 * Works out colour schemes from the theme settings, the system's colours and the remote
 * configuration. Theme and remote values feed effectivePrimaryColor; a scheme cell then joins the
 * theme's variant with the seed that schemeSeed picks for its key. The links are Derived cells, so
 * a change runs on to the schemes that watch it, and a scheme that comes out equal notifies
 * nobody.
 */
#include "providers/color_cells.h"

#include "color/material_color.h"
#include "common/primary_color.h"

using cells::Derived;

// A missing accent keeps the default 0xFF1976D2, and a missing palette leaves both seeds empty, so
// schemeSeed falls back to the accent colour.
DynamicColor DynamicColor::fromSystem(std::optional<QRgb> accent, std::optional<QRgb> paletteColor)
{
    DynamicColor out;
    if (accent)
        out.accentColor = *accent;
    if (paletteColor) {
        out.darkSeed = MaterialColor::paletteTone(*paletteColor, 80);
        out.lightSeed = MaterialColor::paletteTone(*paletteColor, 40);
    }
    return out;
}

// Family finds this overload through the key's type when it names a cell. The upper-casing covers
// the prefix too: colour 0xFF1976D2 gives "0XFF1976D2" after the brightness name.
QString keyText(const SchemeKey &key)
{
    return enumName(key.brightness) + QStringLiteral(", ")
        + (key.color ? QStringLiteral("0x%1").arg(quint32(*key.color), 8, 16, QLatin1Char('0')).toUpper()
                     : QStringLiteral("null"))
        + (key.ignoreConfig ? QStringLiteral(", ignoreConfig") : QString());
}

QRgb schemeSeed(const SchemeKey &key, const std::optional<qint64> &effectivePrimary, const DynamicColor &system)
{
    // Keys hold colours as 64-bit integers, and the cast keeps the low 32 bits: 4279858898 becomes
    // 0xFF1976D2.
    if (key.color)
        return QRgb(*key.color);
    if (!key.ignoreConfig && effectivePrimary)
        return QRgb(*effectivePrimary);
    const auto &seed = key.brightness == Brightness::dark ? system.darkSeed : system.lightSeed;
    return seed ? *seed : system.accentColor;
}

ColorCells::ColorCells(std::shared_ptr<cells::Cell<ThemeProps>> themeSetting,
                       std::shared_ptr<cells::Derived<std::optional<RemoteConfig>>> remoteConfig)
    : m_themeSetting(std::move(themeSetting)),
      dynamicColor(std::make_shared<cells::Cell<DynamicColor>>(QStringLiteral("dynamicColorProvider"))),
      genColorScheme(QStringLiteral("genColorSchemeProvider"),
                     [this](const SchemeKey &key, const QString &name) {
                         // Read when a scheme is requested, not when the factory is built, because
                         // the constructor body fills this member only after the family exists.
                         auto effective = effectivePrimaryColor;
                         auto compute = [key](const ThemeProps &theme, const DynamicColor &system,
                                              const std::optional<qint64> &primary) {
                             return MaterialColor::seededScheme(schemeSeed(key, primary, system), key.brightness,
                                                                theme.schemeVariant);
                         };
                         // Only a scheme that may be seeded from the effective
                         // colour watches it.
                         if (key.color || key.ignoreConfig)
                             return SchemeCell::create(
                                 name,
                                 [compute](const ThemeProps &theme, const DynamicColor &system) {
                                     // schemeSeed does not use the primary colour for such a key,
                                     // so an empty one gives the same result.
                                     return compute(theme, system, std::nullopt);
                                 },
                                 m_themeSetting, dynamicColor);
                         return SchemeCell::create(name, compute, m_themeSetting, dynamicColor, effective);
                     })
{
    effectivePrimaryColor = Derived<std::optional<qint64>>::create(
        QStringLiteral("effectivePrimaryColorProvider"),
        [](const ThemeProps &theme, const std::optional<RemoteConfig> &remote) {
            const std::optional<QString> text = remote ? std::optional<QString>(remote->primaryColor) : std::nullopt;
            return resolveEffectivePrimaryColor(text, theme);
        },
        m_themeSetting, std::move(remoteConfig));
}

void ColorCells::dispose()
{
    // Schemes go first, since they watch the two cells below. The theme cell was passed in and is
    // not disposed here.
    genColorScheme.dispose();
    effectivePrimaryColor->dispose();
    dynamicColor->dispose();
}
