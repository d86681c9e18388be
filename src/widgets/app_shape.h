#pragma once
// The shapes of the interface: every corner is a rounded superellipse (a
// corner that eases into its sides, never a plain quarter circle), and the
// outlined input border leaves a gap in its top edge for a floating label.

#include <QPainterPath>
#include <QRectF>

#include <optional>

struct AppRadius {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    bool operator==(const AppRadius &) const = default;

    static AppRadius all(double r) { return {r, r, r, r}; }
    static AppRadius vertical(double top, double bottom) { return {top, top, bottom, bottom}; }
    // Sheets: 28 at the top corners.
    static AppRadius top() { return vertical(28, 0); }

    static constexpr double kCard = 16, kMenu = 16, kFloatingButton = 16, kDialog = 28, kSheet = 28, kSnackBar = 4,
                            kChip = 8, kInput = 16, kInputGapPadding = 4, kListGroup = 24;
};

namespace AppShape {
// The rounded-superellipse outline of rect (radii clamped to half a side).
QPainterPath path(const QRectF &rect, const AppRadius &radius);
// How far from its corner a side of that radius starts to bend (before the
// clamp to half a side).
double cornerReach(double radius);
} // namespace AppShape

// The part of an input border's top edge left open for the label, measured
// from the rectangle's left: the gap grows from 0 to gapExtent + 2·gapPadding
// with gapPercentage. None when there is no gap (no start, no extent or a
// percentage of 0).
struct OutlineGap {
    double start = 0;
    double extent = 0;
    bool operator==(const OutlineGap &) const = default;
};
std::optional<OutlineGap> outlineGap(std::optional<double> gapStart, double gapExtent, double gapPercentage,
                                     double gapPadding, bool rightToLeft);
