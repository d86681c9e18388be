#pragma once
// What the log list and the connection list show: the held entries, the
// keywords and the search text, and the filters that pick the shown entries.

#include "models/runtime.h"

struct LogsState {
    QList<Log> logs;
    QStringList keywords;
    QString query;
    bool autoScrollToEnd = true;

    static constexpr auto fields()
    {
        using R = LogsState;
        return std::tuple{rec::field("logs", &R::logs), rec::field("keywords", &R::keywords),
                          rec::field("query", &R::query), rec::field("autoScrollToEnd", &R::autoScrollToEnd)};
    }
    DRAVIK_RECORD(LogsState)

    // The lines to show, in order: every keyword must be the line's level name;
    // then the lower-cased query must occur in the lower-cased payload or in the
    // level name (an empty query matches every line).
    QList<Log> list() const;
};

struct TrackerInfosState {
    QList<TrackerInfo> trackerInfos;
    QStringList keywords;
    QString query;
    bool autoScrollToEnd = true;

    static constexpr auto fields()
    {
        using R = TrackerInfosState;
        return std::tuple{rec::field("trackerInfos", &R::trackerInfos), rec::field("keywords", &R::keywords),
                          rec::field("query", &R::query), rec::field("autoScrollToEnd", &R::autoScrollToEnd)};
    }
    DRAVIK_RECORD(TrackerInfosState)

    // The connections to show, in order: every keyword must be one of the chain
    // entries or the process name (exact case); then the query must occur in the
    // network, host, process or joined chain names (lower-cased, query trimmed)
    // or in the destination address (query lower-cased, not trimmed).
    QList<TrackerInfo> list() const;
};
