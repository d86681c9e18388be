#include "foundation/local_stamp.h"

#include "foundation/date_time.h"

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
};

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
    const qint64 second = stampFloorDiv(msSinceEpoch, 1000);
    const qint64 minute = stampFloorDiv(second, 60);
    const int secondOfMinute = int(second - minute * 60);
    const char *zone = std::getenv("TZ");
    if (!kept.valid || kept.minute != minute || !sameZone(kept, zone)) {
        kept.valid = false;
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
    QString out;
    out.reserve(19);
    out.append(kept.prefix);
    out.append(QChar(u'0' + secondOfMinute / 10));
    out.append(QChar(u'0' + secondOfMinute % 10));
    return out;
}
