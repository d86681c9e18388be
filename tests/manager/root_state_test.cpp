// The root view's start and listeners on a fake clock: no navigator exits
// with 0; otherwise attach, then the test-URL listener, the remote
// configuration fetch (not awaited) and the 1200 s profile update chain.

#include "manager/root_state.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {
struct RootProbe {
    bool mounted = true;
    bool init = true;
    QList<int> exits;
    QStringList calls;
    std::shared_ptr<cells::Cell<QString>> testUrl =
        std::make_shared<cells::Cell<QString>>(QStringLiteral("effectiveTestUrlProvider"), QStringLiteral("https://a.test/204"));
    std::optional<RemoteConfig> remote;
    std::optional<Promise<>> pendingUpdate;

    RootStateDeps deps()
    {
        RootStateDeps d;
        d.navigatorMounted = [this]() { return mounted; };
        d.exitProcess = [this](int code) { exits << code; };
        d.attach = [this]() -> QCoro::Task<> {
            calls << "attach";
            co_return;
        };
        d.isInit = [this]() { return init; };
        d.effectiveTestUrl = testUrl;
        d.onEffectiveTestUrlChanged = [this]() { calls << "testUrlChanged"; };
        d.pruneStaleDelayCache = [this]() { calls << "prune"; };
        d.ensureOssConfigLoaded = [this]() -> QCoro::Task<> {
            calls << "ensureOss";
            Promise<> never; // the fetch is not awaited
            co_await never;
        };
        d.autoUpdateProfiles = [this]() -> QCoro::Task<> {
            calls << "autoUpdate";
            pendingUpdate = Promise<>();
            Promise<> wait = *pendingUpdate;
            co_await wait;
        };
        d.invalidateRemoteConfig = [this]() { calls << "invalidate"; };
        d.heldRemoteConfig = [this]() { return remote; };
        d.applyProfileDebounce = [this]() { calls << "apply"; };
        d.handleExit = [this]() { calls << "exit"; };
        return d;
    }
};
} // namespace

TEST(RootStateTest, WithoutANavigatorTheProcessExitsWithZero)
{
    FakeClock clock;
    RootProbe probe;
    probe.mounted = false;
    RootState root(probe.deps());
    auto start = root.postFrameStart();
    FakeClock::flush();
    EXPECT_EQ(probe.exits, QList<int>{0});
    EXPECT_FALSE(probe.calls.contains("attach"));
    EXPECT_FALSE(root.autoUpdateArmed());
}

TEST(RootStateTest, PostFrameStartAndTheTwentyMinuteChain)
{
    FakeClock clock;
    RootProbe probe;
    RootState root(probe.deps());
    auto start = root.postFrameStart();
    FakeClock::flush();
    EXPECT_EQ(probe.calls, (QStringList{"attach", "prune", "ensureOss"}));
    EXPECT_TRUE(root.autoUpdateArmed());

    // Test URL: a change to another value acts; the same value does not.
    probe.testUrl->set(QStringLiteral("https://b.test/204"));
    probe.testUrl->set(QStringLiteral("https://b.test/204"));
    EXPECT_EQ(probe.calls.count("testUrlChanged"), 1);
    probe.init = false; // before initialisation, changes are ignored
    probe.testUrl->set(QStringLiteral("https://c.test/204"));
    EXPECT_EQ(probe.calls.count("testUrlChanged"), 1);

    // The next period counts from the end of the run.
    clock.advance(RootState::kAutoUpdateMs - 1);
    EXPECT_FALSE(probe.calls.contains("autoUpdate"));
    clock.advance(1);
    EXPECT_EQ(probe.calls.count("autoUpdate"), 1);
    EXPECT_FALSE(root.autoUpdateArmed());
    clock.advance(RootState::kAutoUpdateMs * 2);
    EXPECT_EQ(probe.calls.count("autoUpdate"), 1); // never overlaps
    probe.pendingUpdate->complete();
    FakeClock::flush();
    EXPECT_TRUE(root.autoUpdateArmed());
    clock.advance(RootState::kAutoUpdateMs);
    EXPECT_EQ(probe.calls.count("autoUpdate"), 2);

    root.teardown();
    EXPECT_EQ(probe.calls.count("exit"), 1);
    EXPECT_FALSE(root.autoUpdateArmed());
}

TEST(RootStateTest, RemoteConfigurationAppliesOncePerSubscriptionAgent)
{
    FakeClock clock;
    RootProbe probe;
    RootState root(probe.deps());
    probe.init = false;
    probe.remote = RemoteConfig{};
    root.onRemoteConfigChanged(); // before initialisation: cells only
    EXPECT_EQ(probe.calls, QStringList{"invalidate"});
    probe.init = true;
    root.onRemoteConfigChanged(); // the first after initialisation applies, even with an empty agent
    root.onRemoteConfigChanged();
    EXPECT_EQ(probe.calls.count("apply"), 1);
    probe.remote->subscribeUa = QStringLiteral("  agent/1.0  ");
    root.onRemoteConfigChanged();
    probe.remote->subscribeUa = QStringLiteral("agent/1.0");
    root.onRemoteConfigChanged(); // same trimmed value
    EXPECT_EQ(probe.calls.count("apply"), 2);
}
