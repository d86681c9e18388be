#pragma once
// The application's own logger: masks a line, puts "[APP] " in front of it,
// prints it and, once start-up is attached, hands it to the in-app log list.

#include "enums/log_level.h"

#include <QString>

#include <functional>

class CommonPrint {
public:
    // Receives the level and the masked, prefixed line.
    using Sink = std::function<void(LogLevel level, const QString &line)>;
    // Also receives the local time of the append as "yyyy-MM-dd HH:mm:ss".
    using StampedSink = std::function<void(LogLevel level, const QString &line, const QString &dateTime)>;

    // Masks text (URLs first when it contains "http", then the shared masking
    // rule), prefixes "[APP] " and prints it to the console whatever the level.
    // When a sink is attached at that moment, the line is handed to it from a
    // queued call on the event loop (after the current frame), in the order
    // logged, provided the sink is still attached then. Callable from any
    // thread; never throws.
    void log(const QString &text, LogLevel level = LogLevel::info);

    // Attaching a sink is the start-up's "attached" step; lines logged before
    // it reach the console only. An empty sink ({} or nullptr) detaches.
    void setSink(Sink sink);
    void setStampedSink(StampedSink sink);
    bool isAttached() const;

    // Sees every line as it is printed, synchronously and whether or not a
    // sink is attached (diagnostics and tests read the console through it).
    // It must not log itself.
    void setConsoleObserver(Sink observer);

    // The console line for text: masked and prefixed (what log() prints).
    static QString formatLine(const QString &text);
};

CommonPrint &commonPrint();
