/*
 * Ties three things together by position: the enum's values, their count and the library's name
 * for each. A role's number is its index in the name table, so code can go from a role to its
 * library name without a search.
 */
#pragma once
// The roles of a colour scheme: every colour the views draw with has one.

#include <array>
#include <cstddef>

// Values run from 0 (primary) to 45 (surfaceTint) without gaps, and colour sets are indexed by
// them. A role inserted in the middle shifts all later ones, so the name table has to change at
// the same place.
enum class ColorRole {
    primary, onPrimary, primaryContainer, onPrimaryContainer, primaryFixed, primaryFixedDim,
    onPrimaryFixed, onPrimaryFixedVariant, secondary, onSecondary, secondaryContainer, onSecondaryContainer,
    secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant, tertiary, onTertiary,
    tertiaryContainer, onTertiaryContainer, tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant,
    error, onError, errorContainer, onErrorContainer, surface, onSurface,
    surfaceDim, surfaceBright, surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
    surfaceContainerHighest, onSurfaceVariant, outline, outlineVariant, shadow, scrim,
    // onInverseSurface is the one role spelled differently in the table, where it is
    // inverseOnSurface.
    inverseSurface, onInverseSurface, inversePrimary, surfaceTint,
};

// Kept by hand: it must equal the last role's value plus one. Too small a count stops the name
// table from compiling; too large a one leaves null names at its end.
inline constexpr std::size_t kColorRoleCount = 46;

// The role names of the colour library's schemes, in the order of ColorRole.
inline constexpr std::array<const char *, kColorRoleCount> kColorRoleLibraryNames{
    "primary",
    "onPrimary",
    "primaryContainer",
    "onPrimaryContainer",
    "primaryFixed",
    "primaryFixedDim",
    "onPrimaryFixed",
    "onPrimaryFixedVariant",
    "secondary",
    "onSecondary",
    "secondaryContainer",
    "onSecondaryContainer",
    "secondaryFixed",
    "secondaryFixedDim",
    "onSecondaryFixed",
    "onSecondaryFixedVariant",
    "tertiary",
    "onTertiary",
    "tertiaryContainer",
    "onTertiaryContainer",
    "tertiaryFixed",
    "tertiaryFixedDim",
    "onTertiaryFixed",
    "onTertiaryFixedVariant",
    "error",
    "onError",
    "errorContainer",
    "onErrorContainer",
    "surface",
    "onSurface",
    "surfaceDim",
    "surfaceBright",
    "surfaceContainerLowest",
    "surfaceContainerLow",
    "surfaceContainer",
    "surfaceContainerHigh",
    "surfaceContainerHighest",
    "onSurfaceVariant",
    "outline",
    "outlineVariant",
    "shadow",
    "scrim",
    "inverseSurface",
    "inverseOnSurface",
    "inversePrimary",
    "surfaceTint",
};
