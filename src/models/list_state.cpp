/*
 * Filters held log lines and connections down to those shown, keeping their order. Both filters
 * apply the keywords first and the search text second, and return copies without changing the
 * state.
 */
#include "models/list_state.h"

QList<Log> LogsState::list() const
{
    const QString lowQuery = query.toLower();
    QList<Log> shown;
    for (const Log &log : logs) {
        const QString level = enumName(log.logLevel);
        bool keywordsMatch = true;
        // Keywords are joined by "and" and a line has one level, so two different keywords hide
        // every line.
        for (const QString &keyword : keywords)
            keywordsMatch = keywordsMatch && keyword == level;
        if (!keywordsMatch)
            continue;
        if (log.payload.toLower().contains(lowQuery) || level.contains(lowQuery))
            shown.append(log);
    }
    return shown;
}

QList<TrackerInfo> TrackerInfosState::list() const
{
    const QString plain = query.toLower();
    const QString trimmed = plain.trimmed();
    QList<TrackerInfo> shown;
    for (const TrackerInfo &info : trackerInfos) {
        bool keywordsMatch = true;
        for (const QString &keyword : keywords)
            keywordsMatch = keywordsMatch && (info.chains.contains(keyword) || info.metadata.process == keyword);
        if (!keywordsMatch)
            continue;
        const auto &m = info.metadata;
        // Chain names are joined without a separator, so "bc" finds the chain "ab", "cd".
        if (m.network.toLower().contains(trimmed) || m.host.toLower().contains(trimmed)
            || m.destinationIP.toLower().contains(plain) || m.process.toLower().contains(trimmed)
            || info.chains.join(QString()).toLower().contains(trimmed))
            shown.append(info);
    }
    return shown;
}
