#pragma once
// The primary colour: parsing the remote configuration's colour text and
// choosing the colour in use.

#include "models/props.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// "0x..." is read as hexadecimal as it is; "#rgb", "#rrggbb" (alpha FF added)
// and "#aarrggbb" (with or without "#"). Anything else gives none and is logged.
std::optional<qint64> parseOssPrimaryColor(const std::optional<QString> &text);

// The user's colour unless it is the default one (a user colour of none stays
// none); for the default, the remote colour when it parses, else the default.
std::optional<qint64> resolveEffectivePrimaryColor(const std::optional<QString> &remotePrimaryColor, std::optional<qint64> userPrimaryColor);

// The same for the stored theme settings.
inline std::optional<qint64> resolveEffectivePrimaryColor(const std::optional<QString> &remotePrimaryColor, const ThemeProps &props)
{
    return resolveEffectivePrimaryColor(remotePrimaryColor, props.primaryColor);
}
