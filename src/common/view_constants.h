#pragma once
// Sizes and effects shared by the views. Sizes that follow the text scale take
// the effective text scale (the user's own when switched on, else
// defaultTextScaleFactor()).

#include <QMarginsF>

namespace view_constants {

// Height of the custom window header on the desktop.
inline constexpr double kHeaderHeight = 28.0;

// Background blur of modal dialogs and sheets: Gaussian, 5 by 5, edges clamped.
struct BlurFilter {
    double sigmaX = 5.0;
    double sigmaY = 5.0;
    bool clampEdges = true;
};
inline constexpr BlurFilter commonFilter{};

// The platform's text scale factor, read at first use.
double defaultTextScaleFactor();

// A size that follows half of the text scale's change.
double ap(double value, double textScale);
// The same, never larger than the value itself.
double mAp(double value, double textScale);

// Padding of information blocks: 16 on all sides, scaled down for small text.
QMarginsF baseInfoEdgeInsets(double textScale);
// Padding of list headers: left 16, top 24, right 8, bottom 8, scaled as above.
QMarginsF listHeaderPadding(double textScale);
// Height of a dashboard card spanning rows rows; never below 0.
double getWidgetHeight(int rows, double textScale);

} // namespace view_constants
