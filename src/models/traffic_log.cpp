/*
 * Reads one traffic entry under either of two sets of key names and writes it back under a single
 * set. Unlike a strict reader it does not reject a non-object, which gives a default record.
 */
#include "models/traffic_log.h"

#include "models/panel_json.h"
#include "models/record_readers.h"

#include <QDateTime>
#include <QStringList>

namespace trafficlog {

std::optional<qint64> localMidnightMillisOfDate(const QString &date, const QTimeZone &zone)
{
    // A date with one-digit month and day has only 8 characters and is refused here.
    if (date.size() < 10)
        return std::nullopt;
    // Anything from the "T" onwards is dropped, so a text ending in "T23:00:00Z" still gives
    // midnight of the day as written, taken in the given zone.
    const QStringList parts = date.section(QLatin1Char('T'), 0, 0).split(QLatin1Char('-'));
    if (parts.size() != 3)
        return std::nullopt;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QDate day(values[0], values[1], values[2]);
    if (!day.isValid())
        return std::nullopt;
    return QDateTime(day, QTime(0, 0), zone).toMSecsSinceEpoch();
}

} // namespace trafficlog

TrafficLog TrafficLog::fromJson(const Json &json, const QTimeZone &zone)
{
    TrafficLog t;
    if (!json.is_object())
        return t;
    t.recordAt = paneljson::lenientInt(paneljson::firstNonNull(json, {"record_at", "timestamp"})).value_or(0);
    // Zero stands for both a missing and an unreadable time, and either one falls back to "date".
    if (t.recordAt == 0) {
        const Json *date = recordread::field(json, "date");
        if (date)
            t.recordAt = trafficlog::localMidnightMillisOfDate(paneljson::textForm(*date), zone).value_or(0);
    }
    t.u = paneljson::lenientInt(paneljson::firstNonNull(json, {"u", "upload"})).value_or(0);
    t.d = paneljson::lenientInt(paneljson::firstNonNull(json, {"d", "download"})).value_or(0);
    const Json &rate = paneljson::firstNonNull(json, {"server_rate", "traffic_ratio"});
    if (!rate.is_null())
        t.serverRate = paneljson::textForm(rate);
    return t;
}

Json TrafficLog::toJson() const
{
    return Json{{"u", u}, {"d", d}, {"record_at", recordAt}, {"server_rate", serverRate}};
}
