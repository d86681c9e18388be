/*
 * Computes with colours packed as QRgb. Shade changes go through a private HSL form and back,
 * while blending works directly on the channels. The contrast functions build on each other:
 * luminance() feeds contrastRatio(), which readableOn() uses with over() to judge an ink as it
 * appears on its background. Only that last function needs the colour library, for its hue, chroma
 * and tone.
 */
#include "color/color_ext.h"

#include "color/material_color.h"

#include <algorithm>
#include <cmath>

namespace ColorExt {
namespace {

struct Hsl {
    double h = 0, s = 0, l = 0;
};

// Hue in degrees, saturation and lightness 0 to 1; alpha is dropped, so callers carry it along.
// 0xFF1976D2 gives about h 210, s 0.79, l 0.46.
Hsl toHsl(QRgb c)
{
    const double r = qRed(c) / 255.0, g = qGreen(c) / 255.0, b = qBlue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double delta = mx - mn;
    Hsl out;
    out.l = (mx + mn) / 2;
    // A grey has no hue, and delta is a divisor below.
    if (delta == 0)
        return out;
    if (mx == r)
        out.h = 60 * std::fmod((g - b) / delta, 6.0);
    else if (mx == g)
        out.h = 60 * ((b - r) / delta + 2);
    else
        out.h = 60 * ((r - g) / delta + 4);
    // fmod() keeps the sign, so reds leaning to blue come out negative: (255, 0, 128) gives -30
    // and becomes 330.
    if (out.h < 0)
        out.h += 360;
    out.s = out.l == 1.0 ? 0.0 : std::clamp(delta / (1 - std::abs(2 * out.l - 1)), 0.0, 1.0);
    return out;
}

QRgb fromHsl(const Hsl &hsl, int alpha)
{
    // Chroma is the spread between the largest and smallest channel; match then lifts all three to
    // the wanted lightness.
    const double chroma = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
    const double secondary = chroma * (1 - std::abs(std::fmod(hsl.h / 60, 2.0) - 1));
    const double match = hsl.l - chroma / 2;
    double r = 0, g = 0, b = 0;
    if (hsl.h < 60) {
        r = chroma, g = secondary;
    } else if (hsl.h < 120) {
        r = secondary, g = chroma;
    } else if (hsl.h < 180) {
        g = chroma, b = secondary;
    } else if (hsl.h < 240) {
        g = secondary, b = chroma;
    } else if (hsl.h < 300) {
        r = secondary, b = chroma;
    } else {
        r = chroma, b = secondary;
    }
    auto byte = [match](double v) { return std::clamp(static_cast<int>(std::lround((v + match) * 255)), 0, 255); };
    return qRgba(byte(r), byte(g), byte(b), alpha);
}

} // namespace

QRgb withOpacity(QRgb color, double opacity)
{
    // Rounds to the nearest byte: 0.38 gives 96.9 and so 97.
    const int alpha = std::clamp(static_cast<int>(std::lround(opacity * 255)), 0, 255);
    return qRgba(qRed(color), qGreen(color), qBlue(color), alpha);
}

QRgb lerp(QRgb a, QRgb b, double t)
{
    // The cast cuts the fraction: halfway from 0 to 255 is 127. A t outside 0 to 1 is held to the
    // byte range.
    auto channel = [t](int x, int y) { return std::clamp(static_cast<int>(x + (y - x) * t), 0, 255); };
    return qRgba(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)),
                 channel(qAlpha(a), qAlpha(b)));
}

QRgb blendDarken(QRgb color, bool darkTheme, double amount)
{
    return lerp(color, darkTheme ? 0xFFFFFFFFu : 0xFF000000u, amount);
}

QRgb darken(QRgb color)
{
    Hsl hsl = toHsl(color);
    hsl.l = std::clamp(hsl.l - 0.05, 0.0, 1.0);
    return fromHsl(hsl, qAlpha(color));
}

QString hex(QRgb color)
{
    return QStringLiteral("#%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

double lightness(QRgb color)
{
    return toHsl(color).l;
}

double luminance(QRgb color)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(color)) + 0.7152 * linear(qGreen(color)) + 0.0722 * linear(qBlue(color));
}

double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of arguments does not matter. Black and white
    // give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb over(QRgb color, QRgb background)
{
    const double a = qAlpha(color) / 255.0;
    // Treats the background as opaque; black at alpha 128 over white gives 127.
    const auto mix = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1 - a))); };
    return qRgb(mix(qRed(color), qRed(background)), mix(qGreen(color), qGreen(background)), mix(qBlue(color), qBlue(background)));
}

QRgb readableOn(QRgb ink, QRgb background, double ratio)
{
    const QRgb paper = qRgb(qRed(background), qGreen(background), qBlue(background));
    const QRgb drawn = over(ink, paper);
    // The ink comes back with its own alpha here, whereas the colours found below are opaque.
    if (contrastRatio(drawn, paper) >= ratio)
        return ink;
    // Darker ink on a light background, lighter on a dark one.
    const bool darker = contrastRatio(qRgb(0, 0, 0), paper) >= contrastRatio(qRgb(255, 255, 255), paper);
    const MaterialColor::Hct hct = MaterialColor::argbToHct(drawn);
    // Moves one tone at a time, so the first hit is the smallest whole step that suffices. Leaving
    // 0 to 100 ends the search with black or white.
    for (int step = 1; step <= 100; ++step) {
        const double tone = darker ? hct.tone - step : hct.tone + step;
        if (tone < 0 || tone > 100)
            break;
        const QRgb candidate = MaterialColor::hctToArgb(hct.hue, hct.chroma, tone);
        if (contrastRatio(candidate, paper) >= ratio)
            return candidate;
    }
    return darker ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}

} // namespace ColorExt
