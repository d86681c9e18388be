// The system proxy follows the derived proxy state, one change after another,
// and a guard re-applies it periodically.
#include "core/system/proxy_manager.h"
#include "core/system/system_dns.h"
#include "support/fake_clock.h"
#include "support/fake_command_runner.h"
#include "support/log_capture.h"
#include "support/test_util.h"
#include "support/task_result.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Host commands are recorded by a fake runner instead of changing the machine, and the marker of
// an active proxy is kept under a temporary directory.
class ProxyManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The listing has its heading line and a single service, Wi-Fi. One change therefore runs
        // a given option once, and the counts in the tests equal the number of changes.
        runner.setHandler([this](const QString &, const QStringList &args) {
            if (args.value(0) == QLatin1String("-listallnetworkservices"))
                return FakeCommandRunner::success("An asterisk (*) denotes that a network service is disabled.\nWi-Fi\n");
            return FakeCommandRunner::success();
        });
        cleanup = std::make_shared<NetworkCleanup>(dir.path());
    }
    // Waits until the manager has worked off its queue. The pointers are passed as parameters
    // because a coroutine keeps copies of those, while captures would die with the temporary
    // lambda at the end of the statement.
    void settle(ProxyManager &manager)
    {
        bool done = false;
        auto wait = [](ProxyManager *m, bool *flag) -> QCoro::Task<> {
            co_await m->idle();
            *flag = true;
        }(&manager, &done);
        ASSERT_TRUE(testutil::waitUntil([&] { return done; }));
    }
    // Compares the whole first argument, so "-setwebproxy" is not counted together with
    // "-setwebproxystate".
    int count(const QString &option) const
    {
        int n = 0;
        for (const auto &[program, args] : runner.calls)
            n += args.value(0) == option;
        return n;
    }
    // The proxy is wanted only with both flags set; a test turns it off by clearing isStart alone.
    static ProxyState running(int port)
    {
        ProxyState s;
        s.isStart = true;
        s.systemProxy = true;
        s.port = port;
        s.bypassDomain = {QStringLiteral("localhost")};
        return s;
    }

    QTemporaryDir dir;
    FakeClock clock;
    FakeCommandRunner runner;
    std::shared_ptr<NetworkCleanup> cleanup;
};

} // namespace

TEST_F(ProxyManagerTest, FirstStateClearsThenChangesApplyOneAfterAnother)
{
    ProxyManager manager(cleanup, nullptr);
    manager.setProxyState(ProxyState{});
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxystate")), 1) << "the first state clears the system proxy";
    manager.setProxyState(ProxyState{});
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxystate")), 1) << "an equal state queues nothing";

    manager.setProxyState(running(7892));
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxy")), 1);
    // The marker exists as long as the proxy is on, so a run that ends abruptly leaves a trace for
    // the next one.
    EXPECT_TRUE(cleanup->hasStaleProxyMarker());
    // systemProxy stays true here; clearing isStart has to be enough to take the proxy and its
    // marker away.
    ProxyState suspended = running(7892);
    suspended.isStart = false;
    manager.setProxyState(suspended);
    settle(manager);
    EXPECT_FALSE(cleanup->hasStaleProxyMarker());
}

TEST_F(ProxyManagerTest, InvalidPortIsSkippedWithAWarning)
{
    LogCapture logs;
    ProxyManager manager(cleanup, nullptr);
    // Port 0 is refused before any host command. The refusal then counts as a failed update, hence
    // the two warnings.
    manager.setProxyState(running(0));
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxy")), 0);
    EXPECT_TRUE(logs.warnings().contains(QStringLiteral("[APP] skip system proxy: invalid mixed port 0")));
    EXPECT_TRUE(logs.warnings().contains(QStringLiteral("[APP] update system proxy failed")));
}

TEST_F(ProxyManagerTest, GuardReappliesEveryPeriodAndKeepsItsTimerForAnEqualValue)
{
    ProxyManager manager(cleanup, nullptr);
    // The last value is the period in seconds: 5 means that the guard first acts after 5,000 ms.
    manager.setGuardParams(ProxyGuardParams{7892, {QStringLiteral("localhost")}, 5});
    EXPECT_TRUE(manager.guardRunning());
    clock.advance(4999);
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxy")), 0);
    manager.setGuardParams(ProxyGuardParams{7892, {QStringLiteral("localhost")}, 5}); // same value: timer kept
    // Completes the 5,000 ms counted from the first call. Had the equal value restarted the timer,
    // the guard would not act before 9,999 ms in total and the count would still be 0.
    clock.advance(1);
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxy")), 1);
    clock.advance(5000);
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxy")), 2);
    manager.setGuardParams(std::nullopt);
    EXPECT_FALSE(manager.guardRunning());
    // Four full periods pass, and the count stays at 2 because the guard's timer is gone.
    clock.advance(20000);
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxy")), 2);
}

TEST_F(ProxyManagerTest, AMarkerLeftBehindIsRepairedAtCreation)
{
    // Plays an earlier run that ended with the proxy on. It has to come before the manager is
    // created, since creation is when the marker is looked for.
    cleanup->markProxyActive();
    SystemDnsCoordinator dns(DnsRecordStore{});
    {
        // The inner scope ends the manager while the test goes on. With one service,
        // "-setautoproxystate" then counts 2: once for the recovery and once for the disposal.
        ProxyManager manager(cleanup, &dns);
        // No state is set in this test; the repair starts from the constructor alone.
        ASSERT_TRUE(testutil::waitUntil([&] { return !cleanup->hasStaleProxyMarker(); }));
        settle(manager);
        EXPECT_EQ(count(QStringLiteral("-flushcache")), 1);
        EXPECT_FALSE(dns.isShutdown()) << "the recovery restores the DNS and keeps following it";
    }
    // Disposing the manager clears the system proxy once more, without waiting.
    ASSERT_TRUE(testutil::waitUntil([&] { return count(QStringLiteral("-setautoproxystate")) == 2; }));
}


namespace {

// networksetup over two services with the proxy states kept in memory; every
// command takes one millisecond of the fake clock, so a test can begin the
// exit between any two commands of a start.
class SlowHost final : public HostCommandRunner {
public:
    SlowHost() { HostCommandRunner::setInstance(this); }
    ~SlowHost() override
    {
        // Takes itself out only while it is still the current runner, so one installed later is
        // not removed by mistake.
        if (&HostCommandRunner::instance() == this)
            HostCommandRunner::setInstance(nullptr);
    }
    // The arguments are taken by value because the coroutine is suspended before it reads them;
    // references could have gone stale by then.
    QCoro::Task<CommandResult> run(QString, QStringList args) override
    {
        // The effect comes after the wait, so an exit can begin while a command is under way and
        // has not yet changed anything.
        co_await sleepFor(1);
        ++commands;
        const QString option = args.value(0);
        CommandResult result;
        result.started = true;
        result.exitCode = 0;
        if (option == QLatin1String("-listallnetworkservices")) {
            result.standardOutput = "An asterisk (*) denotes that a network service is disabled.\nWi-Fi\nEthernet\n";
        } else if (option.endsWith(QLatin1String("proxystate")) && option != QLatin1String("-setautoproxystate")) {
            // The key joins service and option, for example "Wi-Fi-setwebproxystate", so each
            // switch of each service is remembered separately. The automatic proxy is left out and
            // does not count as on.
            on[args.value(1) + option] = args.value(2) == QLatin1String("on");
        }
        co_return result;
    }
    bool anyOn() const
    {
        for (bool value : on)
            if (value)
                return true;
        return false;
    }
    QMap<QString, bool> on;
    int commands = 0;
};

ProxyState runningAt(int port)
{
    ProxyState s;
    s.isStart = true;
    s.systemProxy = true;
    s.port = port;
    return s;
}

} // namespace

TEST(ProxyManagerExit, ExitRacingAStartLeavesTheProxyOffOrMarked)
{
    FakeClock clock;
    SlowHost host;
    int checked = 0;
    // What happens besides the start: nothing; a stop and a second start
    // queued before the exit; a start and a guard after the exit began; a
    // stop and a start after the exit began.
    for (int variant = 0; variant < 4; ++variant) {
        // A command takes one millisecond, so advancing by this number puts the exit at a
        // different command of the start in each round, from before the first one onwards.
        for (int before = 0; before < 25; ++before) {
            SCOPED_TRACE(QStringLiteral("variant %1, exit after %2 commands").arg(variant).arg(before).toStdString());
            QTemporaryDir dir;
            // The host is shared by all rounds, while directory, marker and manager are new in
            // each.
            host.on.clear();
            auto cleanup = std::make_shared<NetworkCleanup>(dir.path());
            auto manager = std::make_unique<ProxyManager>(cleanup, nullptr);
            manager->setProxyState(runningAt(7892));
            if (variant == 1) {
                manager->setProxyState(ProxyState{});
                manager->setProxyState(runningAt(7893));
            }
            clock.advance(before);
            // Begun but not awaited: the variants below act while the exit is already under way.
            auto exiting = testutil::run(manager->stopForExit(true));
            if (variant == 2) {
                manager->setProxyState(runningAt(7894));
                manager->setGuardParams(ProxyGuardParams{7894, {}, 5});
            } else if (variant == 3) {
                manager->setProxyState(ProxyState{});
                manager->setProxyState(runningAt(7895));
            }
            // Gives the exit at most 400 ms of fake time; one that is stuck then fails the check
            // below instead of looping for ever.
            for (int i = 0; i < 400 && !exiting->done; ++i)
                clock.advance(1);
            ASSERT_TRUE(exiting->done);
            ASSERT_FALSE(exiting->error);
            EXPECT_TRUE(*exiting->value);
            // Time passes: nothing queued after the exit turns the proxy on.
            clock.advance(20000);
            // The least that must hold: a proxy left on has a marker for the next start to repair.
            // The next check asks for more, namely that nothing is on at all.
            EXPECT_FALSE(host.anyOn() && !cleanup->hasStaleProxyMarker()) << "proxy left on without a marker";
            EXPECT_FALSE(host.anyOn());
            // Matters for variant 2, where a guard was requested during the exit and could
            // otherwise turn the proxy on again later.
            EXPECT_FALSE(manager->guardRunning());
            ++checked;
        }
    }
    // Four variants with 25 starting points each make 100 rounds.
    EXPECT_EQ(checked, 100);
}

TEST(ProxyManagerExit, AFailedExitStopKeepsTheMarker)
{
    FakeClock clock;
    FakeCommandRunner runner;
    bool failStop = false;
    // Reads failStop by reference, so the same handler lets the start succeed and the exit fail.
    runner.setHandler([&](const QString &, const QStringList &args) {
        if (args.value(0) == QLatin1String("-listallnetworkservices"))
            return FakeCommandRunner::success("Wi-Fi\n");
        // One failing command is enough; the others still succeed, and the stop as a whole has to
        // answer false.
        if (failStop && args.value(0) == QLatin1String("-setwebproxystate"))
            return FakeCommandRunner::failure(1);
        return FakeCommandRunner::success();
    });
    QTemporaryDir dir;
    auto cleanup = std::make_shared<NetworkCleanup>(dir.path());
    ProxyManager manager(cleanup, nullptr);
    manager.setProxyState(runningAt(7892));
    QCoro::waitFor(manager.idle());
    // Without this the check at the end would prove nothing about keeping the marker.
    ASSERT_TRUE(cleanup->hasStaleProxyMarker());
    failStop = true;
    EXPECT_FALSE(QCoro::waitFor(manager.stopForExit(false)));
    // A failed stop does not undo the exit: the manager remains in its exiting state.
    EXPECT_TRUE(manager.isExiting());
    EXPECT_TRUE(cleanup->hasStaleProxyMarker()) << "the next start repairs what this exit could not";
}

// The exit clears the proxy twice (its clean-up and its last step): after a
// clearing that succeeded the second runs no host command again; after one
// that failed it tries again.
TEST(ProxyManagerExit, TheLastClearingRunsAgainOnlyAfterAFailure)
{
    FakeClock clock;
    FakeCommandRunner runner;
    bool failStop = false;
    int stops = 0;
    runner.setHandler([&](const QString &, const QStringList &args) {
        if (args.value(0) == QLatin1String("-listallnetworkservices"))
            return FakeCommandRunner::success("Wi-Fi\n");
        if (args.value(0) == QLatin1String("-setwebproxystate")) {
            // Counted before the failure is decided, so failed attempts are included.
            ++stops;
            if (failStop)
                return FakeCommandRunner::failure(1);
        }
        return FakeCommandRunner::success();
    });
    for (bool firstFails : {false, true}) {
        SCOPED_TRACE(firstFails ? "the first clearing fails" : "the first clearing succeeds");
        QTemporaryDir dir;
        auto cleanup = std::make_shared<NetworkCleanup>(dir.path());
        ProxyManager manager(cleanup, nullptr);
        manager.setProxyState(runningAt(7892));
        QCoro::waitFor(manager.idle());
        // Reset once the start has settled, so that only commands run by the exit are counted.
        stops = 0;
        failStop = firstFails;
        EXPECT_EQ(QCoro::waitFor(manager.stopForExit(true)), !firstFails);
        const int afterFirst = stops;
        // Makes sure that the first clearing ran a command; with zero on both sides the equality
        // below would hold without meaning anything.
        EXPECT_GT(afterFirst, 0);
        failStop = false;
        // Calling it again is allowed and answers true both ways: either the retry succeeds or
        // nothing is left to do.
        EXPECT_TRUE(QCoro::waitFor(manager.stopForExit(true)));
        if (firstFails) {
            EXPECT_GT(stops, afterFirst) << "tried again";
            EXPECT_FALSE(cleanup->hasStaleProxyMarker());
        } else {
            EXPECT_EQ(stops, afterFirst) << "nothing left to clear";
        }
    }
}
