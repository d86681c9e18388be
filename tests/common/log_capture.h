#pragma once
// Collects the application's log lines for the life of the object.

#include "foundation/logging.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class LogCapture {
public:
    LogCapture()
    {
        commonPrint().setSink([this](LogLevel level, const QString &line) { lines.append({level, line}); });
    }
    ~LogCapture() { commonPrint().setSink({}); }

    // Lines at level that contain text.
    QStringList matching(const QString &text, LogLevel level) const
    {
        QStringList found;
        for (const auto &[lineLevel, line] : lines)
            if (lineLevel == level && line.contains(text))
                found.append(line);
        return found;
    }
    bool anyContains(const QString &text) const
    {
        for (const auto &entry : lines)
            if (entry.second.contains(text))
                return true;
        return false;
    }

    QList<QPair<LogLevel, QString>> lines;
};
