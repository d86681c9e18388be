#pragma once
// The colours of a card for each of its states: filled or outlined, selected,
// in error, and active (hovered, focused or pressed) or idle.

#include "color/scheme_colors.h"

#include <QRgb>

#include <optional>

enum class CardType { plain, filled };

struct CardState {
    CardType type = CardType::plain;
    bool selected = false;
    bool error = false;
    bool active = false; // hovered, focused or pressed
};

struct CardColors {
    QRgb background = 0;
    QRgb foreground = 0;
    QRgb icon = 0;
    std::optional<QRgb> border; // width 1, inside the shape; none: no side
    bool operator==(const CardColors &) const = default;
};

CardColors cardColors(const SchemeColors &scheme, const CardState &state);
