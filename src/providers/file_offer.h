#pragma once
// Hands a text to the platform's save dialog through a temporary file.

#include <QString>

#include <optional>

// Writes text to a fresh temporary file (AppPath::tempFilePath), offers it
// through picker()->saveFileWithPath under fileName and returns the chosen
// location, or none when the dialog was cancelled. The temporary file is
// removed in every case; errors are thrown.
std::optional<QString> offerTextForSaving(const QString &fileName, const QString &text);
