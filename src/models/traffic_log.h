#pragma once
// One day of the user's traffic. recordAt is the epoch value the panel sent
// (seconds or milliseconds), or epoch milliseconds of local midnight when it
// came from a "date" text.

#include "foundation/json.h"

#include <QString>
#include <QTimeZone>

#include <optional>

struct TrafficLog {
    qint64 u = 0;
    qint64 d = 0;
    qint64 recordAt = 0;
    QString serverRate = QStringLiteral("1.0");

    // Never fails. zone: the local time zone (tests pass a fixed one).
    static TrafficLog fromJson(const Json &json, const QTimeZone &zone = QTimeZone::systemTimeZone());
    Json toJson() const;
    bool operator==(const TrafficLog &) const = default;
};

namespace trafficlog {
// Epoch milliseconds of local midnight of a "YYYY-MM-DD…" text (part before
// "T"), none when it is shorter than 10 characters or not year-month-day.
std::optional<qint64> localMidnightMillisOfDate(const QString &date, const QTimeZone &zone);
}
