#pragma once
// The application's own logger: masks a line, puts "[APP] " in front of it,
// prints it and, once start-up is attached, hands it to the in-app log list.

#include "models/enum/log_level.h"

#include <QString>

#include <functional>

class CommonPrint {
public:
    // Receives the level and the masked, prefixed line. Installed by start-up
    // when it attaches; lines before that reach the console only.
    using Sink = std::function<void(LogLevel level, const QString &line)>;

    void log(const QString &text, LogLevel level = LogLevel::info);
    void setSink(Sink sink);
    bool isAttached() const;
};

CommonPrint &commonPrint();
