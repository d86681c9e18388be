/*
 * Checks the Snowflake generator, whose ids pack milliseconds since its epoch, a worker bit and a
 * sequence number, and the two random id functions. Most time-dependent cases first install a
 * clock of their own that stands still, steps on or goes back, which settles the millisecond an id
 * falls in. The thread test installs none and looks for rising ids within a thread and no repeats
 * across threads.
 */
#include "foundation/identifiers.h"
#include "support/fake_clock.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kEpoch = Snowflake::kEpochMs;

// A clock that stands at one millisecond for a given number of reads and then
// moves on by one, as real time does while the generator waits.
class SteppingClock final : public Clock {
public:
    // Becomes the global clock for its own lifetime; the destructor clears the pointer so that
    // later tests are not left with a dangling one.
    SteppingClock(qint64 ms, int readsBeforeStep) : m_ms(ms), m_left(readsBeforeStep) { Clock::setInstance(this); }
    ~SteppingClock() override { Clock::setInstance(nullptr); }
    qint64 nowMs() const override
    {
        // The countdown goes on below zero, which is what extraReads() reports. Starting from
        // 4097, reads 1 to 4097 give m_ms; read 4098 gives m_ms + 1 and leaves m_left at -1, so
        // one extra read.
        if (m_left-- <= 0)
            return m_ms + 1;
        return m_ms;
    }
    qint64 monotonicMs() const override { return 0; }
    std::unique_ptr<Timer> createTimer(QObject *) override { return nullptr; }
    int extraReads() const { return -m_left; }

private:
    qint64 m_ms;
    mutable int m_left;
};

TEST(Snowflake, LayoutStartsAtTheEpochWithOnlyTheWorkerBit)
{
    FakeClock clock(kEpoch);
    Snowflake gen;
    // 4096 is 1 << 12: time and sequence are zero, and the worker bit sits just above the 12
    // sequence bits. One millisecond later adds 1 << 22.
    EXPECT_EQ(gen.id(), 4096);
    clock.advance(1);
    EXPECT_EQ(gen.id(), (qint64(1) << 22) + 4096);
    // A given id is passed through. Without one a new id is made, here in the same millisecond, so
    // its sequence number puts it above the last.
    EXPECT_EQ(gen.buildId(42), 42);
    EXPECT_GT(gen.buildId(), (qint64(1) << 22) + 4096);
}

TEST(Snowflake, SequenceRunsOutAfter4096AndWaitsForTheNextMillisecond)
{
    const qint64 start = kEpoch + 123'456;
    // Each id takes one clock read. The 4097th id still reads start, finds all 4096 sequence
    // numbers spent and has to read again.
    SteppingClock clock(start, 4097);
    Snowflake gen;
    std::vector<qint64> ids;
    for (int i = 0; i < 4097; ++i)
        ids.push_back(gen.id());

    for (size_t i = 1; i < ids.size(); ++i)
        ASSERT_LT(ids[i - 1], ids[i]) << "at " << i;
    for (int i = 0; i < 4096; ++i) {
        EXPECT_EQ(Snowflake::timestampMs(ids[size_t(i)]), start);
        EXPECT_EQ(Snowflake::sequence(ids[size_t(i)]), i);
    }
    EXPECT_EQ(Snowflake::timestampMs(ids.back()), start + 1);
    EXPECT_EQ(Snowflake::sequence(ids.back()), 0);
    EXPECT_EQ(clock.extraReads(), 1) << "read again until the clock moved";
}

TEST(Snowflake, ClockSetBackFailsWithoutHarmAndIdsKeepRising)
{
    FakeClock clock(kEpoch + 1'000'000);
    Snowflake gen;
    const qint64 first = gen.id();
    clock.setWallOffset(-5);
    try {
        gen.id();
        FAIL() << "expected a failure";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Clock moved backwards. Refusing to generate id for 5 milliseconds");
    }
    clock.advance(5); // back at the millisecond of the first id
    const qint64 second = gen.id();
    EXPECT_GT(second, first);
    // The first id took sequence 0, so a 1 here shows that the refused call used up no number and
    // left the generator's state as it was.
    EXPECT_EQ(Snowflake::sequence(second), 1);
    clock.advance(1);
    EXPECT_GT(gen.id(), second);
}

TEST(Snowflake, SharedBetweenThreadsNeverRepeats)
{
    Snowflake gen;
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::vector<std::vector<qint64>> made(kThreads);
    std::vector<std::thread> threads;
    // The outer vector has its full size before any thread starts and each thread appends to its
    // own inner one, so the generator is the only thing they contend for.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&gen, &made, t] {
            for (int i = 0; i < kEach; ++i)
                made[size_t(t)].push_back(gen.id());
        });
    for (auto &th : threads)
        th.join();
    QSet<qint64> all;
    for (const auto &list : made) {
        for (size_t i = 1; i < list.size(); ++i)
            ASSERT_LT(list[i - 1], list[i]);
        for (qint64 id : list)
            all.insert(id);
    }
    // The set drops duplicates, so a single repeat would leave fewer than 4 * 5000 = 20000.
    EXPECT_EQ(all.size(), kThreads * kEach);
}

TEST(RandomIds, UuidV4HasVersionAndVariantAndDiffers)
{
    // The fixed 4 is the version digit, and [89ab] are the hex digits whose top two bits are 10,
    // the variant.
    const QRegularExpression shape(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString id = uuidV4();
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 500);
}

TEST(RandomIds, UniqueIdIsMicrosecondsThenEightLetters)
{
    FakeClock clock(1'717'171'717'171LL);
    const QRegularExpression shape(QStringLiteral("^(\\d+)[a-z]{8}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = uniqueId();
        const auto m = shape.match(id);
        ASSERT_TRUE(m.hasMatch()) << id.toStdString();
        EXPECT_EQ(m.captured(1).toLongLong() / 1000, clock.nowMs());
        seen.insert(id);
    }
    // The clock stands still for all 200 ids, so time down to the millisecond cannot be what tells
    // them apart.
    EXPECT_EQ(seen.size(), 200);
}

} // namespace
