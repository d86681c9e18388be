#pragma once

#include <QString>

#include <optional>

// Levels of a log line, in increasing severity; "silent" logs nothing.
enum class LogLevel { debug, info, warning, error, silent };

QString wireName(LogLevel level);
std::optional<LogLevel> parseLogLevel(const QString &text);
