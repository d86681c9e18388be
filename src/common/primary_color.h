#pragma once
// The primary colour: parsing the remote configuration's colour text and
// choosing the colour in use.

#include <QString>
#include <QtGlobal>

#include <optional>

// ARGB of the default primary colour.
inline constexpr qint64 kDefaultPrimaryColor = 0xFF1976D2;

// "0x..." is read as hexadecimal as it is; "#rgb", "#rrggbb" (alpha FF added)
// and "#aarrggbb" (with or without "#"). Anything else gives none and is logged.
std::optional<qint64> parseOssPrimaryColor(const std::optional<QString> &text);

// The user's colour unless it is the default one (a user colour of none stays
// none); for the default, the remote colour when it parses, else the default.
std::optional<qint64> resolveEffectivePrimaryColor(const std::optional<QString> &remotePrimaryColor, std::optional<qint64> userPrimaryColor);
