#pragma once
// Masonry packing: children of different column spans and heights go, one
// after another, into the lowest place where a run of adjacent columns of
// their span is free, leftmost first.

#include <QList>

struct GridSlot {
    int column = 0;
    double offset = 0;
    bool operator==(const GridSlot &) const = default;
};

struct GridGeometry {
    double stride = 0; // width of one column plus the spacing
    QList<GridSlot> places; // one per child, in order
    double height = 0;
};

// Heights closer than this count as equal (just over one logical pixel).
inline constexpr double kGridTolerance = 1.0000000001;

// spans and heights are per child; spans are clamped to 1 … columnCount.
// A columnCount below 1 throws std::invalid_argument.
GridGeometry packGridSlots(const QList<int> &spans, int columnCount, const QList<double> &heights, double maxWidth,
                           double crossAxisSpacing, double mainAxisSpacing);
