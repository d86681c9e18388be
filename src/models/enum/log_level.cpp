/*
 * Maps log levels to wire texts and back; parsing compares against wireName, so both directions
 * share one table.
 */
#include "models/enum/log_level.h"

QString wireName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return QStringLiteral("debug");
    case LogLevel::info: return QStringLiteral("info");
    case LogLevel::warning: return QStringLiteral("warning");
    case LogLevel::error: return QStringLiteral("error");
    case LogLevel::silent: return QStringLiteral("silent");
    }
    return QStringLiteral("info");
}

std::optional<LogLevel> parseLogLevel(const QString &text)
{
    // A level left out of this list would never parse; matching is case-sensitive, so "Error"
    // gives none.
    for (auto level : {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error, LogLevel::silent})
        if (wireName(level) == text)
            return level;
    return std::nullopt;
}
