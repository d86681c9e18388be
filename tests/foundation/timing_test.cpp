/*
 * Checks when debounced and throttled work runs, and that failing work is logged without blocking
 * its key. A recorder notes each run with its name and fake-clock time, so a test compares one
 * timeline with the times it works out from its calls. The fixture also collects warnings from the
 * shared logger. The logger and the fake clock reach into fixture members, so the sink is removed
 * again when a test ends. Two small tests cover the text form of keys and the shared timer
 * objects.
 */
#include "foundation/logging.h"
#include "foundation/timing.h"
#include "print_qt.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Records which call ran, and when on the fake clock.
struct Runs {
    std::vector<std::pair<QString, qint64>> list;
    // Null until SetUp sets it; a recorder reads it when it runs, not when it is made.
    FakeClock *clock = nullptr;
    auto recorder(const char *name)
    {
        // Keeps a pointer to this object and to the name, so both must still be there when the
        // timer fires. The tests pass string literals.
        return [this, name]() { list.emplace_back(QString::fromLatin1(name), clock->monotonicMs()); };
    }
};

class TimingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runs.clock = &clock;
        // The logger is shared by the whole process, and this sink captures the fixture, so
        // TearDown must remove it.
        commonPrint().setSink([this](LogLevel level, const QString &line) {
            if (level == LogLevel::warning)
                warnings.append(line);
        });
    }
    void TearDown() override { commonPrint().setSink(nullptr); }

    FakeClock clock;
    Runs runs;
    QStringList warnings;
};

using Timeline = std::vector<std::pair<QString, qint64>>;

TEST_F(TimingTest, DebounceRunsOnlyTheLastCallAfterTheQuietPeriod)
{
    Debouncer debounce;
    debounce.call(FunctionTag::applyProfile, runs.recorder("first"));
    clock.advance(100);
    debounce.call(FunctionTag::applyProfile, runs.recorder("second"));
    clock.advance(100);
    debounce.call(FunctionTag::applyProfile, runs.recorder("third"));
    EXPECT_TRUE(debounce.isPending(FunctionTag::applyProfile));
    // Each call restarts the 600 ms wait. The third came at 200 ms, so it is due at 800, and this
    // stops at 799.
    clock.advance(599);
    EXPECT_TRUE(runs.list.empty());
    clock.advance(1);
    EXPECT_EQ(runs.list, Timeline({{"third", 800}}));
    EXPECT_FALSE(debounce.isPending(FunctionTag::applyProfile));
    // The replaced calls are dropped, not put off: nothing more runs.
    clock.advance(5000);
    EXPECT_EQ(runs.list.size(), 1u);
}

TEST_F(TimingTest, DebounceKeysAreIndependentPerTagAndName)
{
    Debouncer debounce;
    debounce.call({FunctionTag::changeProxy, QStringLiteral("A")}, runs.recorder("A"));
    debounce.call({FunctionTag::changeProxy, QStringLiteral("B")}, runs.recorder("B"));
    debounce.call(FunctionTag::checkIp, runs.recorder("ip"), 300);
    debounce.call(FunctionTag::updateDelay, runs.recorder("delay"), 5000);
    clock.advance(5000);
    // A and B fall due at the same moment and run in the order they were called.
    EXPECT_EQ(runs.list, Timeline({{"ip", 300}, {"A", 600}, {"B", 600}, {"delay", 5000}}));
}

TEST_F(TimingTest, DebounceCancelForgetsThePendingCall)
{
    Debouncer debounce;
    debounce.call(FunctionTag::savePreferences, runs.recorder("save"));
    clock.advance(300);
    debounce.cancel(FunctionTag::savePreferences);
    EXPECT_FALSE(debounce.isPending(FunctionTag::savePreferences));
    clock.advance(1000);
    EXPECT_TRUE(runs.list.empty());

    // The key works again after a cancel, and work may debounce its own key.
    debounce.call(FunctionTag::savePreferences, [&] {
        // This runs at 1300 + 600 = 1900 ms. The nested call uses the same key while its work is
        // still running and has to survive, which puts it at 2500.
        runs.recorder("outer")();
        debounce.call(FunctionTag::savePreferences, runs.recorder("inner"));
    });
    clock.advance(1200);
    EXPECT_EQ(runs.list, Timeline({{"outer", 1900}, {"inner", 2500}}));
}

TEST_F(TimingTest, FailuresAreLoggedAndNeverStopLaterCalls)
{
    Debouncer debounce;
    Throttler throttle;
    // A plain function that throws inside the timer callback, unlike the coroutine below, which
    // fails after a pause.
    debounce.call(FunctionTag::updateConfig, []() { throw MessageException(QStringLiteral("sync boom")); });
    clock.advance(600);
    debounce.call(FunctionTag::updateConfig, []() -> QCoro::Task<> {
        co_await sleepFor(50);
        throw HttpError(HttpError::Kind::badResponse, QStringLiteral("body"), 503);
    });
    // The work starts 600 ms after the call and sleeps for 50, so 650 ms is just enough for its
    // failure to happen.
    clock.advance(650);
    throttle.call({FunctionTag::changeProxy, QStringLiteral("G")}, []() -> QCoro::Task<int> {
        throw MessageException(QStringLiteral("task boom"));
        co_return 1;
    }, 100, true);
    // Uses the key that has failed twice, to show that it still accepts work.
    debounce.call(FunctionTag::updateConfig, runs.recorder("after"));
    clock.advance(600);
    FakeClock::flush();

    EXPECT_EQ(runs.list.size(), 1u);
    // Stops the test here if lines are missing, because the checks below index into the list.
    ASSERT_EQ(warnings.size(), 3);
    // The key's text form reads like a domain name, so the log masking hides it.
    EXPECT_EQ(warnings[0], QStringLiteral("[APP] Scheduled task **** failed: sync boom"));
    // The text gives the kind and the status but not the response body.
    EXPECT_EQ(warnings[1], QStringLiteral("[APP] Scheduled task **** failed: HttpError(badResponse, HTTP 503)"));
    EXPECT_EQ(warnings[2], QStringLiteral("[APP] Scheduled task (****, G) failed: task boom"));
}

TEST_F(TimingTest, LeadingThrottleRunsAtOnceAndDropsCallsWithinThePeriod)
{
    Throttler throttle;
    const auto tag = FunctionTag::coreErrorNotifier;
    // False means the call was accepted, true that it was dropped because the key is still in its
    // period.
    EXPECT_FALSE(throttle.call(tag, runs.recorder("t0"), 3000, true));
    EXPECT_EQ(runs.list, Timeline({{"t0", 0}}));
    clock.advance(1000);
    EXPECT_TRUE(throttle.call(tag, runs.recorder("t1"), 3000, true));
    clock.advance(2100);
    // A dropped call does not extend the period: 3100 ms is past 3000 counted from t0, though only
    // 2100 after t1.
    EXPECT_FALSE(throttle.call(tag, runs.recorder("t3.1"), 3000, true));
    clock.advance(10000);
    EXPECT_EQ(runs.list, Timeline({{"t0", 0}, {"t3.1", 3100}}));
}

TEST_F(TimingTest, TrailingThrottleRunsTheFirstCallAtTheEndOfThePeriod)
{
    Throttler throttle;
    const auto tag = FunctionTag::logs;
    EXPECT_FALSE(throttle.call(tag, runs.recorder("first"), 300));
    clock.advance(100);
    // Unlike the debouncer, a trailing throttle keeps the first call and drops the later ones, and
    // the end of the period does not move.
    EXPECT_TRUE(throttle.call(tag, runs.recorder("second"), 300));
    clock.advance(199);
    EXPECT_TRUE(runs.list.empty());
    clock.advance(1);
    EXPECT_EQ(runs.list, Timeline({{"first", 300}}));
    // The key is free again once the work has run at 300 ms, so this call starts a new period
    // ending at 600.
    EXPECT_FALSE(throttle.call(tag, runs.recorder("next"), 300));
    clock.advance(1000);
    EXPECT_EQ(runs.list, Timeline({{"first", 300}, {"next", 600}}));
}

TEST_F(TimingTest, ThrottleCancelDropsThePendingCallAndFreesTheKey)
{
    Throttler throttle;
    const auto tag = FunctionTag::renderPause;
    EXPECT_FALSE(throttle.call(tag, runs.recorder("paused"), 5000));
    clock.advance(1000);
    throttle.cancel(tag);
    // Accepted right after the cancel. Its period counts from now, 1000 + 5000 = 6000 ms, not from
    // the cancelled call.
    EXPECT_FALSE(throttle.call(tag, runs.recorder("again"), 5000));
    clock.advance(10000);
    EXPECT_EQ(runs.list, Timeline({{"again", 6000}}));
}

TEST(TaskKey, TextFormOfATagAndOfATagWithAName)
{
    EXPECT_EQ(TaskKey(FunctionTag::applyProfile).text(), QStringLiteral("FunctionTag.applyProfile"));
    EXPECT_EQ(TaskKey(FunctionTag::changeProxy, QStringLiteral("Auto")).text(),
              QStringLiteral("(FunctionTag.changeProxy, Auto)"));
    // The name is part of the key's identity, which keeps timers for different names apart.
    EXPECT_NE(TaskKey(FunctionTag::changeProxy, QStringLiteral("A")), TaskKey(FunctionTag::changeProxy, QStringLiteral("B")));
}

TEST(SharedTimers, OneInstanceEach)
{
    // Comparing addresses shows that both calls return the same object, not equal copies.
    EXPECT_EQ(&debouncer(), &debouncer());
    EXPECT_EQ(&throttler(), &throttler());
}

} // namespace
