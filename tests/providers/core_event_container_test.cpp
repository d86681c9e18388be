/*
 * Feeds core events into a CoreEventContainer and checks what reaches the runtime cells and the
 * callbacks. Connections are collected in batches, delays are stored at once while the group
 * rebuild waits for a pause, and error lines are logged but only some become toasts. The callbacks
 * in the fixture record their calls, and a FakeClock drives the timers. The throttler and
 * debouncer are reached through global functions, so their state has to be cleared between tests.
 * Several tests also dispose the container and check that waiting work no longer runs.
 */
#include "providers/core_event_container.h"
#include "foundation/masking.h"

#include "foundation/timing.h"
#include "providers/state_container.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

// The id is the running number, so a test can check the order of arrival as well as the count.
TrackerInfo connection(int i)
{
    TrackerInfo t;
    t.id = QString::number(i);
    return t;
}

Log line(LogLevel level, const QString &payload)
{
    Log l;
    l.logLevel = level;
    l.payload = payload;
    return l;
}

// Holds a container with recording callbacks, ready for events. The clock and the state are
// declared first and so are destroyed last, after the container and the subscription that use
// them.
struct Fixture {
    Fixture()
    {
        // The throttle window outlives a test. One left open by an earlier test would swallow the
        // first toast expected here.
        throttler().cancel(TaskKey(FunctionTag::coreErrorNotifier));
        deps.showErrorToast = [this](const QString &t) { toasts << t; };
        deps.showInfoToast = [this](const QString &t) { infos << t; };
        deps.markStopped = [this]() { ++stopped; };
        // The stop callbacks are coroutines that finish without suspending, so their counters show
        // calls and no timing is involved.
        deps.stopListener = [this]() -> QCoro::Task<> {
            ++stopListenerCalls;
            co_return;
        };
        deps.stopCore = [this]() -> QCoro::Task<> {
            ++stopCoreCalls;
            co_return;
        };
        deps.handleGeoUpdate = [this](const QString &name, bool, bool, const QString &) { geo << name; };
        deps.startLog = [this]() { logStream << "start"; };
        deps.stopLog = [this]() { logStream << "stop"; };
        // Built only after the callbacks are set. Tests that need further callbacks set them in
        // deps and then build another container.
        container = std::make_unique<CoreEventContainer>(state.runtime, deps);
        sub = state.runtime.requests->listen([this]() { ++requestNotifications; });
    }
    ~Fixture()
    {
        // Destroys the container while the clock and the state are still there, before the
        // throttle window is cleared for the next test.
        container.reset();
        throttler().cancel(TaskKey(FunctionTag::coreErrorNotifier));
    }

    FakeClock clock;
    StateContainer state{std::vector<CellOverride>{}};
    CoreEventContainerDeps deps;
    std::unique_ptr<CoreEventContainer> container;
    cells::Subscription sub;
    QStringList toasts, infos, geo, logStream;
    int stopped = 0, stopListenerCalls = 0, stopCoreCalls = 0, requestNotifications = 0;
};

} // namespace

TEST(CoreEventContainer, ConnectionsFlushInBatches)
{
    struct Case {
        int events;
        qint64 waitMs;
        // Connections already visible in the requests cell, as opposed to those still waiting for
        // a flush.
        qsizetype listed;
        qsizetype pending;
    };
    // 99 within the window wait for the timer; the 100th flushes at once.
    const Case cases[] = {
        {1, 299, 0, 1},
        {1, 300, 1, 0},
        {99, 299, 0, 99},
        {99, 300, 99, 0},
        {100, 0, 100, 0},
        {150, 0, 100, 50},
        {150, 300, 150, 0},
    };
    for (const Case &c : cases) {
        // Each case starts with an empty list and no running timer. With 150 events the first 100
        // are flushed at once and the other 50 form a new batch, which follows after 300 ms.
        Fixture f;
        for (int i = 0; i < c.events; ++i)
            f.container->onRequest(connection(i));
        f.clock.advance(c.waitMs);
        SCOPED_TRACE(testing::Message() << c.events << " events, " << c.waitMs << " ms");
        EXPECT_EQ(f.state.runtime.requests->value().size(), c.listed);
        EXPECT_EQ(f.container->pendingCount(), c.pending);
        // Each connection is still appended on its own.
        EXPECT_EQ(f.requestNotifications, c.listed);
    }
}

TEST(CoreEventContainer, DelayBurstIsStoredAndRebuildsTheGroupsOnceFiveSecondsAfterItsLastEvent)
{
    Fixture f;
    // The debouncer is shared too, so a rebuild left waiting by another test is dropped before
    // counting starts.
    debouncer().cancel(TaskKey(FunctionTag::updateDelay));
    QStringList stored;
    int rebuilds = 0;
    f.deps.setDelay = [&](const Delay &d) { stored << d.name; };
    f.deps.updateGroups = [&]() { ++rebuilds; };
    f.container = std::make_unique<CoreEventContainer>(f.state.runtime, f.deps);

    // 3,000 events over 3 s, one each millisecond.
    for (int i = 0; i < 3000; ++i) {
        f.container->onDelay(Delay{QStringLiteral("p%1").arg(i), QStringLiteral("http://t"), 100});
        f.clock.advance(1);
    }
    // Only the rebuild is delayed. Each result is stored as it arrives, so none of the 3,000 may
    // be merged or lost.
    EXPECT_EQ(stored.size(), 3000);
    EXPECT_EQ(stored.last(), QStringLiteral("p2999"));
    EXPECT_EQ(rebuilds, 0);
    // The last event came 1 ms ago: the rebuild is due 4,999 ms from now.
    f.clock.advance(4998);
    // One millisecond passed after the last event inside the loop, so this is 4,999 ms after it,
    // just short of the five seconds.
    EXPECT_EQ(rebuilds, 0);
    f.clock.advance(1);
    EXPECT_EQ(rebuilds, 1);
    f.clock.advance(10000);
    // A rebuild must not repeat by itself: ten quiet seconds add nothing.
    EXPECT_EQ(rebuilds, 1);

    // A lone event later: once more, 5 s after it.
    f.container->onDelay(Delay{QStringLiteral("late"), QStringLiteral("http://t"), 100});
    f.clock.advance(4999);
    EXPECT_EQ(rebuilds, 1);
    f.clock.advance(1);
    EXPECT_EQ(rebuilds, 2);

    // Unmounted: a waiting rebuild and later events do nothing.
    f.container->onDelay(Delay{QStringLiteral("gone"), QStringLiteral("http://t"), 100});
    f.clock.advance(200);
    // Comes 200 ms into the wait for "gone", so that rebuild is still pending and has to be
    // dropped. The stored delay itself stays.
    f.container->dispose();
    f.container->onDelay(Delay{QStringLiteral("after"), QStringLiteral("http://t"), 100});
    f.clock.advance(10000);
    EXPECT_EQ(stored.last(), QStringLiteral("gone"));
    EXPECT_EQ(rebuilds, 2);
}

TEST(CoreEventContainer, HundredthCancelsTheTimerAndOrderIsKept)
{
    Fixture f;
    for (int i = 0; i < 100; ++i)
        f.container->onRequest(connection(i));
    // The first connection started a 300 ms timer. The flush at the hundredth must remove it, or
    // it would later cut the next batch short.
    EXPECT_EQ(f.clock.activeTimerCount(), 0);
    const auto list = f.state.runtime.requests->value();
    ASSERT_EQ(list.size(), 100);
    EXPECT_EQ(list.at(0).id, "0");
    EXPECT_EQ(list.at(99).id, "99");
    // A batch started later is flushed 300 ms after its own first entry.
    f.clock.advance(200);
    // Counted from the flush, this connection arrives at 200 ms and is due at 500 ms. The one at
    // 400 ms joins the batch without extending it, so at 499 ms the list still has 100 entries and
    // at 500 ms it has 102.
    f.container->onRequest(connection(100));
    f.clock.advance(200);
    f.container->onRequest(connection(101));
    f.clock.advance(99);
    EXPECT_EQ(f.state.runtime.requests->value().size(), 100);
    f.clock.advance(1);
    EXPECT_EQ(f.state.runtime.requests->value().size(), 102);
}

TEST(CoreEventContainer, DisposeDropsPendingConnections)
{
    Fixture f;
    for (int i = 0; i < 10; ++i)
        f.container->onRequest(connection(i));
    f.container->dispose();
    f.clock.advance(1000);
    // Waiting connections are thrown away on disposal, not flushed as a last batch.
    EXPECT_EQ(f.state.runtime.requests->value().size(), 0);
    f.container->onLog(line(LogLevel::error, "late"));
    EXPECT_TRUE(f.toasts.isEmpty());
}

TEST(CoreEventContainer, ErrorToastThrottleAndSuppressedTexts)
{
    struct Step {
        // Time from the start of the test, not from the previous step.
        qint64 atMs;
        LogLevel level;
        QString payload;
        bool toast;
    };
    // The steps need a throttle window longer than 1,000 ms and at most 3,500 ms. The line at
    // 7,300 ms comes just 300 ms after the first suppressed one, so it shows only if suppressed
    // lines leave the window untouched.
    const QList<Step> steps = {
        {0, LogLevel::error, "dial failed", true},
        {1000, LogLevel::error, "dial failed again", false},
        {2000, LogLevel::warning, "not an error", false},
        {3500, LogLevel::error, "third", true},
        // Suppressed complaints do not use up the window.
        {7000, LogLevel::error, "stat /home/u/config.yaml: no such file or directory", false},
        {7100, LogLevel::error, "Configuration file /x IS EMPTY", false},
        {7200, LogLevel::error, "stat /Users/u/.config/mihomo/x: No such file", false},
        {7300, LogLevel::error, "after suppressed", true},
        // "stat" and "no such file" without a configuration path still show.
        {11000, LogLevel::error, "stat /tmp/rules.txt: no such file", true},
    };
    Fixture f;
    qint64 now = 0;
    QStringList expected;
    for (const Step &s : steps) {
        // The clock moves by differences, so the absolute time of the step is turned into the
        // distance from the last one.
        f.clock.advance(s.atMs - now);
        now = s.atMs;
        f.container->onLog(line(s.level, s.payload));
        if (s.toast)
            expected << filterSensitiveDomains(s.payload); // toasts show the masked line
        // Compares the whole list after each step, so a toast too many or too few fails at the
        // line that caused it.
        EXPECT_EQ(f.toasts, expected) << s.payload.toStdString();
    }
    // Every line reaches the log list, suppressed ones included.
    EXPECT_EQ(f.state.runtime.logs->value().size(), steps.size());
}

TEST(CoreEventContainer, CrashOnlyWhileConnected)
{
    for (CoreStatus status : {CoreStatus::disconnected, CoreStatus::connecting, CoreStatus::connected}) {
        Fixture f;
        f.state.runtime.coreStatus->set(status);
        f.container->onCrash("core died");
        // Runs queued work before the checks, so the asynchronous part of the crash handling is
        // included.
        FakeClock::flush();
        const bool handled = status == CoreStatus::connected;
        // Only a connected core goes to disconnected. In the other two states the status stays as
        // it was and none of the callbacks runs.
        EXPECT_EQ(f.state.runtime.coreStatus->value(), handled ? CoreStatus::disconnected : status);
        EXPECT_EQ(f.stopped, handled ? 1 : 0);
        EXPECT_EQ(f.stopListenerCalls, handled ? 1 : 0);
        EXPECT_EQ(f.stopCoreCalls, handled ? 1 : 0);
        EXPECT_EQ(f.toasts, handled ? QStringList{"core died"} : QStringList{});
    }
}

TEST(CoreEventContainer, GeoNamesAreReadInAnyCaseAndSpelling)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"geo-ip", "GEOIP"}, {"GEO-IP", "GEOIP"}, {"GeoIP", "GEOIP"},     {"geo-site", "GEOSITE"},
        {"Geo-Site", "GEOSITE"}, {"GEOSITE", "GEOSITE"}, {"MMDB", "MMDB"}, {"Asn", "ASN"},
    };
    // The core may spell the names with a hyphen or in any case, but the callback must get one
    // fixed form, such as GEOIP for "geo-ip".
    for (const auto &[wire, name] : cases) {
        Fixture f;
        EXPECT_NO_THROW(f.container->onGeoUpdate(wire, false, false, std::nullopt)) << wire.toStdString();
        EXPECT_EQ(f.geo, QStringList{name}) << wire.toStdString();
    }
}

TEST(CoreEventContainer, GeoUpdatesAndLogStream)
{
    Fixture f;
    f.container->onGeoUpdate("geoip", true, false, std::nullopt);
    EXPECT_EQ(f.infos, QStringList{"Updating GEOIP..."});
    EXPECT_EQ(f.geo, QStringList{"GEOIP"});
    // An unknown name throws before any callback runs, so the two lists checked next still hold
    // just the entry from the valid call.
    EXPECT_THROW(f.container->onGeoUpdate("nonsense", true, false, std::nullopt), std::exception);
    EXPECT_EQ(f.geo.size(), 1);
    EXPECT_EQ(f.infos.size(), 1);

    auto openLogs = std::make_shared<cells::Cell<bool>>(QStringLiteral("openLogs"), true);
    auto a = std::make_shared<cells::Cell<int>>(QStringLiteral("a"), 0);
    auto b = std::make_shared<cells::Cell<int>>(QStringLiteral("b"), 0);
    auto c = std::make_shared<cells::Cell<int>>(QStringLiteral("c"), 0);
    int fullSetups = 0, configUpdates = 0;
    // The fixture's container is retired first, because a second one with more callbacks takes
    // over the same runtime cells.
    f.container->dispose();
    f.deps.fullSetup = [&]() { ++fullSetups; };
    f.deps.updateConfigDebounce = [&]() { ++configUpdates; };
    CoreEventContainer container(f.state.runtime, f.deps);
    container.watch(a, b, c, openLogs);
    EXPECT_EQ(f.logStream, QStringList{"start"}); // the value at creation, once
    openLogs->set(false);
    EXPECT_EQ(f.logStream, (QStringList{"start", "stop"}));
    c->set(1);
    // A change of c calls the callback directly, since the debouncing is left to the callback. A
    // change of b instead waits for the next flush.
    EXPECT_EQ(configUpdates, 1);
    b->set(7);
    EXPECT_EQ(fullSetups, 0); // after the next frame
    FakeClock::flush();
    EXPECT_EQ(fullSetups, 1);
    a->set(3);
    // The change of a is followed by disposal before the queue is flushed, so nothing it may have
    // scheduled is allowed to run.
    container.dispose();
    FakeClock::flush();
    EXPECT_EQ(fullSetups, 1); // unmounted: nothing runs
}
