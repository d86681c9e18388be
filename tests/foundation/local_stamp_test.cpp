#include "fixed_time_zone.h"

#include "foundation/date_time.h"
#include "foundation/local_stamp.h"
#include "foundation/utils.h"

#include <gtest/gtest.h>

namespace {

// The stamp as it was written before the minute was kept.
QString uncachedLocalStamp(qint64 ms) { return DateTime::fromMillisecondsSinceEpoch(ms, false).toString().left(19); }

} // namespace

// Every second around minute ends, daylight-saving changes, zones with
// half-hour, quarter-hour and odd-second offsets, and times before 1970, in
// the order a log would ask for them and backwards.
TEST(LocalStamp, SameTextAsTheFullConversion)
{
    struct Case {
        const char *zone;
        qint64 fromMs;
    };
    const Case cases[] = {
        {"Asia/Shanghai", 1'700'000'000'000LL - 90'000},
        {"Europe/Berlin", 1'711'846'800'000LL - 90'000},  // summer time starts
        {"Europe/Berlin", 1'729'990'800'000LL - 90'000},  // summer time ends: an hour read twice
        {"America/St_Johns", 1'700'000'000'000LL - 90'000},
        {"Asia/Kathmandu", 1'700'000'000'000LL - 90'000},
        {"Africa/Monrovia", -90'000},                      // -0:44:30, minutes not aligned with UTC
        {"UTC", -1'000'000'000'123LL},
    };
    for (const auto &c : cases) {
        FixedTimeZone zone(c.zone);
        for (qint64 ms = c.fromMs; ms < c.fromMs + 180'000; ms += 500)
            ASSERT_EQ(localStampText(ms), uncachedLocalStamp(ms)) << c.zone << " at " << ms;
        for (qint64 ms = c.fromMs + 180'000; ms > c.fromMs; ms -= 7'001)
            ASSERT_EQ(localStampText(ms), uncachedLocalStamp(ms)) << c.zone << " at " << ms;
    }
}

TEST(LocalStamp, FollowsAZoneChangeWithinTheMinute)
{
    const qint64 ms = 1'700'000'000'000LL; // 2023-11-15 06:13:20 in UTC+8
    {
        FixedTimeZone zone("Asia/Shanghai");
        EXPECT_EQ(localStampText(ms), "2023-11-15 06:13:20");
    }
    {
        FixedTimeZone zone("Europe/Berlin");
        EXPECT_EQ(localStampText(ms + 1'000), "2023-11-14 23:13:21");
        EXPECT_EQ(DateTimeExtension::showFull(DateTime::fromMillisecondsSinceEpoch(ms + 2'000)), "2023-11-14 23:13:22");
    }
    // UTC values are written as they are, never through the local minute.
    FixedTimeZone zone("Asia/Shanghai");
    EXPECT_EQ(DateTimeExtension::showFull(DateTime::fromMillisecondsSinceEpoch(ms, true)), "2023-11-14 22:13:20");
}

// Lines of one second share one text; a change of zone the process makes is
// seen at once, even within that second.
TEST(LocalStamp, AZoneChangeIsSeenWithinTheSameSecond)
{
    const qint64 ms = 1'700'000'000'250LL;
    FixedTimeZone shanghai("Asia/Shanghai");
    const QString first = localStampText(ms);
    EXPECT_EQ(first, "2023-11-15 06:13:20");
    EXPECT_EQ(localStampText(ms + 700), first);
    EXPECT_TRUE(localStampText(ms + 700).isSharedWith(first));
    {
        FixedTimeZone berlin("Europe/Berlin");
        EXPECT_EQ(localStampText(ms + 100), "2023-11-14 23:13:20");
    }
    EXPECT_EQ(localStampText(ms + 200), first);
}
