#pragma once
// The colour library's HCT solver (hue, chroma, tone to the nearest sRGB
// colour) in C++: the one step the library repeats hundreds of times per
// scheme, which the script engine runs too slowly. The library calls it
// through the engine; everything else stays the library's script.

#include <QtGlobal>

// The library's default viewing conditions, read from the library itself.
struct HctViewing {
    double n = 0, aw = 0, nbb = 0, ncb = 0, c = 0, nc = 0, z = 0;
    double rgbD[3] = {0, 0, 0};
    double fl = 0, fLRoot = 0;
};

quint32 solveHctToArgb(const HctViewing &viewing, double hueDegrees, double chroma, double lstar);

// CAM16 hue (degrees) and chroma of a colour, as the library's
// Cam16.fromInt gives them.
struct CamHueChroma {
    double hue = 0;
    double chroma = 0;
};
CamHueChroma camHueChroma(const HctViewing &viewing, quint32 argb);
