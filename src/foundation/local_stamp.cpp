#include "foundation/local_stamp.h"

#include "foundation/date_time.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

qint64 stampFloorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

QString slowLocalStamp(qint64 ms) { return DateTime::fromMillisecondsSinceEpoch(ms, false).toString().left(19); }

// The minute last written on this thread and the zone it was written in.
struct StampMinute {
    qint64 minute = 0;
    bool valid = false;
    bool hadZone = false;
    std::string zone;
    QString prefix; // "yyyy-MM-dd HH:mm:"
    // The last whole text made from the prefix, for its second: lines of one
    // second share it.
    int second = -1;
    qint64 secondStartMs = 0;
    QString text;
    // zoneChangeCount when the minute was made.
    quint64 zoneChanges = 0;
};

std::atomic<quint64> zoneChangeCount{0};

bool sameZone(const StampMinute &kept, const char *zone)
{
    if (!zone)
        return !kept.hadZone;
    return kept.hadZone && kept.zone == zone;
}

} // namespace

QString localStampText(qint64 msSinceEpoch)
{
    thread_local StampMinute kept;
    // Lines of the second just written share its text without looking at
    // the environment (a slow walk through every variable).
    const quint64 zoneChanges = zoneChangeCount.load(std::memory_order_relaxed);
    if (kept.valid && kept.second >= 0 && kept.zoneChanges == zoneChanges && msSinceEpoch >= kept.secondStartMs
        && msSinceEpoch - kept.secondStartMs < 1000)
        return kept.text;
    const qint64 second = stampFloorDiv(msSinceEpoch, 1000);
    const qint64 minute = stampFloorDiv(second, 60);
    const int secondOfMinute = int(second - minute * 60);
    const char *zone = std::getenv("TZ");
    if (!kept.valid || kept.minute != minute || !sameZone(kept, zone) || kept.zoneChanges != zoneChanges) {
        kept.valid = false;
        kept.zoneChanges = zoneChanges;
        kept.second = -1;
        kept.minute = minute;
        kept.hadZone = zone != nullptr;
        kept.zone = zone ? zone : "";
        // Kept only when the whole minute maps to one local minute: its first
        // and last second read as :00 and :59 of the same local minute.
        const QString first = slowLocalStamp(minute * 60'000);
        const QString last = slowLocalStamp(minute * 60'000 + 59'000);
        if (first.size() == 19 && first.endsWith(QLatin1String(":00")) && last.size() == 19 && last.endsWith(QLatin1String(":59"))
            && QStringView(first).left(17) == QStringView(last).left(17)) {
            kept.prefix = first.left(17);
            kept.valid = true;
        } else {
            return slowLocalStamp(msSinceEpoch);
        }
    }
    if (kept.second != secondOfMinute) {
        QString out;
        out.reserve(19);
        out.append(kept.prefix);
        out.append(QChar(u'0' + secondOfMinute / 10));
        out.append(QChar(u'0' + secondOfMinute % 10));
        kept.text = std::move(out);
        kept.second = secondOfMinute;
        kept.secondStartMs = second * 1000;
    }
    return kept.text;
}

void localStampZoneChanged() { zoneChangeCount.fetch_add(1, std::memory_order_relaxed); }
