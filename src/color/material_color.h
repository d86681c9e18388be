#pragma once
// Seeded colour schemes and HCT colours of the Material colour system. The
// maths is the reference library's own, bundled as one script into the
// resources (":/material-color/material_color.js", built from
// third_party/material-color) and run by a QJSEngine per thread.

#include "color/scheme_colors.h"
#include "models/settings_enums.h"

#include <QRgb>
#include <QString>

#include <optional>

namespace MaterialColor {

// The scheme of a seed (its alpha ignored) for a brightness and variant, at
// standard contrast. Recent answers are remembered (64 at most), so a view
// that asks again costs nothing. When the library fails (never expected: the
// script is built in) the failure is logged and a plain fallback scheme built
// from the seed is returned.
SchemeColors seededScheme(QRgb seed, Brightness brightness, DynamicSchemeVariant variant);

// The same without the memory of recent answers (benchmarks).
SchemeColors computeSeededScheme(QRgb seed, Brightness brightness, DynamicSchemeVariant variant);

// The opaque colour of HCT hue (degrees), chroma and tone (0 … 100).
QRgb hctToArgb(double hue, double chroma, double tone);

// Hue (degrees), chroma and tone of a colour; its alpha is ignored.
struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;
};
Hct argbToHct(QRgb color);

// The design colour with its hue turned toward the source colour's (the
// library's harmonising: at most 15 degrees, half the distance); opaque.
QRgb harmonize(QRgb design, QRgb source);

// Tone t (0 … 100) of the tonal palette of a colour's hue and chroma.
QRgb paletteTone(QRgb color, int tone);

// The last failure of the library, empty when none (tests).
QString lastError();

} // namespace MaterialColor
