#pragma once
// The schemes of the default primary colour (kDefaultPrimaryColor, also the
// platform's fallback accent) for each brightness and variant, as the colour
// library computes them (its tests hold the table to the library). A run
// seeded with that colour, which is every run without a colour of its own,
// draws its first frames without starting the library's script engine.

#include "color/scheme_colors.h"
#include "models/settings_enums.h"

#include <QRgb>

#include <optional>

namespace MaterialColor {

// The built-in scheme of an opaque seed, none for any other seed.
std::optional<SchemeColors> builtInScheme(QRgb seed, Brightness brightness, DynamicSchemeVariant variant);

} // namespace MaterialColor
