#pragma once
// Collects the lines the application logger emits while it is alive.

#include "foundation/logging.h"

#include <QList>
#include <QString>

#include <utility>

class LogCapture {
public:
    LogCapture()
    {
        commonPrint().setSink([this](LogLevel level, const QString &line) { lines.append({level, line}); });
    }
    ~LogCapture() { commonPrint().setSink(nullptr); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QList<std::pair<LogLevel, QString>> lines;
};
