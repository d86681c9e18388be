#pragma once
// One colour scheme: a colour for every role, for one brightness.

#include "color/color_role.h"
#include "models/settings_enums.h"

#include <QRgb>

#include <array>

struct SchemeColors {
    Brightness brightness = Brightness::light;
    std::array<QRgb, kColorRoleCount> colors{};

    QRgb operator[](ColorRole role) const { return colors[static_cast<std::size_t>(role)]; }
    QRgb &operator[](ColorRole role) { return colors[static_cast<std::size_t>(role)]; }
    bool isDark() const { return brightness == Brightness::dark; }
    bool operator==(const SchemeColors &) const = default;

    // With pureBlack: the surface black and the container surface one step
    // darker (ColorExt::darken); without it, the scheme as it is.
    SchemeColors toPureBlack(bool pureBlack) const;
};
