/*
 * Pins how DateTime reads and writes ISO text, in a fixed zone so that local values have a known
 * offset. Each readable table row is parsed, written in its normal form and parsed again, which
 * shows that the written form gives back an equal value.
 */
#include "fixed_time_zone.h"
#include "foundation/date_time.h"

#include <gtest/gtest.h>

TEST(DateTime, ParseAndWriteIsoTable)
{
    FixedTimeZone zone("Asia/Shanghai"); // UTC+8, no daylight saving
    struct Case {
        const char *in;
        const char *iso; // nullptr: not readable
        bool utc;
    };
    // 10:00 at +08:00 is 02:00 UTC. Digits after the sixth are cut, not rounded: .123456789
    // becomes .123456. Three decimals are written unless there are microseconds to show.
    const Case cases[] = {
        {"2024-05-01T10:00:00.123456789+08:00", "2024-05-01T02:00:00.123456Z", true},
        {"2024-05-01T10:00:00Z", "2024-05-01T10:00:00.000Z", true},
        {"2024-05-01T10:00:00.5-01:30", "2024-05-01T11:30:00.500Z", true},
        {"2024-05-01 10:00:00", "2024-05-01T10:00:00.000", false},
        {"2024-05-01T10:00:00.000001", "2024-05-01T10:00:00.000001", false},
        {"20240501T1000", "2024-05-01T10:00:00.000", false},
        {"2024-05-01", "2024-05-01T00:00:00.000", false},
        {"2024-13-01", nullptr, false},
        {"yesterday", nullptr, false},
        {"", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        const auto parsed = DateTime::parse(QString::fromUtf8(c.in));
        if (!c.iso) {
            EXPECT_FALSE(parsed);
            continue;
        }
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->isUtc(), c.utc);
        EXPECT_EQ(parsed->toIso8601String(), QString::fromUtf8(c.iso));
        EXPECT_EQ(DateTime::parse(parsed->toIso8601String()), parsed);
    }
    const auto local = DateTime::parse(QStringLiteral("2024-05-01T10:00:00"));
    EXPECT_EQ(local->millisecondsSinceEpoch(), DateTime::parse(QStringLiteral("2024-05-01T02:00:00Z"))->millisecondsSinceEpoch());
    EXPECT_EQ(local->toString(), "2024-05-01 10:00:00.000");
    EXPECT_EQ(local->toUtc().toString(), "2024-05-01 02:00:00.000Z");
    // Equal instants with different zone flags are different values.
    EXPECT_NE(*local, local->toUtc());
}

TEST(DateTime, NegativeMicrosecondsBeforeEpoch)
{
    // Dates before 1970 need division that rounds down: -1 microsecond is second -1 plus 999999,
    // whereas rounding towards zero would give second 0 and a negative fraction.
    const auto t = DateTime::fromMicrosecondsSinceEpoch(-1, true);
    EXPECT_EQ(t.toIso8601String(), "1969-12-31T23:59:59.999999Z");
}
