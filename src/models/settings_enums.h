/*
 * Pairs each enum with an EnumMeta specialisation that gives its type name and the texts of its
 * values. The texts are matched to the enumerators by position alone, so both lists must be
 * extended or reordered together. The wire texts are copies of the names, which means that
 * renaming a name also changes its external form.
 */
#pragma once
// Choices of the settings and view records that are not the core's: the
// dashboard cards, the theme mode, the colour-scheme variant and the system
// brightness. Same conventions as enums/enums.h.

#include "enums/enums.h"

enum class DashboardWidget {
    outboundModeV2,
    outboundMode,
    trafficUsage,
    networkDetection,
    tunButton,
    vpnButton,
    systemProxyButton,
    intranetIp,
    campusNetwork,
    landingProxyButton,
    addedRulesButton,
    overrideScriptsButton,
};
template <> struct EnumMeta<DashboardWidget> {
    static constexpr const char *typeName = "DashboardWidget";
    // Entry i spells the enumerator whose value is i: trafficUsage has value 2 and names[2] is
    // "trafficUsage". The size is written by hand; too small a number fails to compile, but too
    // large a one leaves null pointers at the end.
    static constexpr std::array<const char *, 12> names{
        "outboundModeV2", "outboundMode", "trafficUsage", "networkDetection", "tunButton", "vpnButton",
        "systemProxyButton", "intranetIp", "campusNetwork", "landingProxyButton", "addedRulesButton",
        "overrideScriptsButton"};
    static constexpr std::array<const char *, 12> wires = names;
};

enum class ThemeMode { system, light, dark };
template <> struct EnumMeta<ThemeMode> {
    static constexpr const char *typeName = "ThemeMode";
    static constexpr std::array<const char *, 3> names{"system", "light", "dark"};
    static constexpr std::array<const char *, 3> wires = names;
};

enum class DynamicSchemeVariant { tonalSpot, fidelity, monochrome, neutral, vibrant, expressive, content, rainbow, fruitSalad };
template <> struct EnumMeta<DynamicSchemeVariant> {
    static constexpr const char *typeName = "DynamicSchemeVariant";
    // Nine entries for values 0 to 8, with fruitSalad last at names[8].
    static constexpr std::array<const char *, 9> names{"tonalSpot", "fidelity", "monochrome", "neutral", "vibrant",
                                                       "expressive", "content", "rainbow", "fruitSalad"};
    static constexpr std::array<const char *, 9> wires = names;
};

enum class Brightness { light, dark };
template <> struct EnumMeta<Brightness> {
    static constexpr const char *typeName = "Brightness";
    static constexpr std::array<const char *, 2> names{"light", "dark"};
    static constexpr std::array<const char *, 2> wires = names;
};
