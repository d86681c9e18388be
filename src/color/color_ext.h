#pragma once
// The colour vocabulary of the views: alpha presets, blending towards the
// background's extreme, a slightly darker shade and the hexadecimal text.

#include <QRgb>
#include <QString>

namespace ColorExt {

// The colour with its alpha set to opacity (0 … 1, rounded to a byte).
QRgb withOpacity(QRgb color, double opacity);
inline QRgb opacity0(QRgb c) { return withOpacity(c, 0); }
inline QRgb opacity10(QRgb c) { return withOpacity(c, 0.1); }
inline QRgb opacity12(QRgb c) { return withOpacity(c, 0.12); }
inline QRgb opacity30(QRgb c) { return withOpacity(c, 0.3); }
inline QRgb opacity38(QRgb c) { return withOpacity(c, 0.38); }
inline QRgb opacity50(QRgb c) { return withOpacity(c, 0.5); }
inline QRgb opacity60(QRgb c) { return withOpacity(c, 0.6); }
inline QRgb opacity80(QRgb c) { return withOpacity(c, 0.8); }

// Straight interpolation of every channel (alpha too) from a to b by t,
// each channel cut to a whole byte.
QRgb lerp(QRgb a, QRgb b, double t);
// Towards white on a dark theme, towards black on a light one, by amount.
QRgb blendDarken(QRgb color, bool darkTheme, double amount);
// HSL lightness lowered by 0.05 (never below 0); alpha kept.
QRgb darken(QRgb color);
// "#RRGGBB" in upper case; alpha left out.
QString hex(QRgb color);

// HSL lightness (0 … 1) of a colour, for tests and layout choices.
double lightness(QRgb color);

// Relative luminance (0 … 1) of the colour's sRGB channels, alpha ignored.
double luminance(QRgb color);
// The contrast ratio (1 … 21) of two opaque colours: (L1 + 0.05) / (L2 + 0.05).
double contrastRatio(QRgb a, QRgb b);
// The colour drawn over background: its channels blended by its alpha.
QRgb over(QRgb color, QRgb background);
// ink when it reaches ratio against background (both made opaque over it);
// else ink's hue and chroma at the nearest tone, away from the background's,
// that reaches it; black or white when no tone does.
QRgb readableOn(QRgb ink, QRgb background, double ratio = 4.5);

} // namespace ColorExt
