// The system proxy follows the derived proxy state, one change after another,
// and a guard re-applies it periodically.
#include "core/system/proxy_manager.h"
#include "core/system/system_dns.h"
#include "support/fake_clock.h"
#include "support/fake_command_runner.h"
#include "support/log_capture.h"
#include "support/test_util.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ProxyManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runner.setHandler([this](const QString &, const QStringList &args) {
            if (args.value(0) == QLatin1String("-listallnetworkservices"))
                return FakeCommandRunner::success("An asterisk (*) denotes that a network service is disabled.\nWi-Fi\n");
            return FakeCommandRunner::success();
        });
        cleanup = std::make_shared<NetworkCleanup>(dir.path());
    }
    void settle(ProxyManager &manager)
    {
        bool done = false;
        auto wait = [](ProxyManager *m, bool *flag) -> QCoro::Task<> {
            co_await m->idle();
            *flag = true;
        }(&manager, &done);
        ASSERT_TRUE(testutil::waitUntil([&] { return done; }));
    }
    int count(const QString &option) const
    {
        int n = 0;
        for (const auto &[program, args] : runner.calls)
            n += args.value(0) == option;
        return n;
    }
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
    EXPECT_TRUE(cleanup->hasStaleProxyMarker());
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
    manager.setProxyState(running(0));
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxy")), 0);
    EXPECT_TRUE(logs.warnings().contains(QStringLiteral("[APP] skip system proxy: invalid mixed port 0")));
    EXPECT_TRUE(logs.warnings().contains(QStringLiteral("[APP] update system proxy failed")));
}

TEST_F(ProxyManagerTest, GuardReappliesEveryPeriodAndKeepsItsTimerForAnEqualValue)
{
    ProxyManager manager(cleanup, nullptr);
    manager.setGuardParams(ProxyGuardParams{7892, {QStringLiteral("localhost")}, 5});
    EXPECT_TRUE(manager.guardRunning());
    clock.advance(4999);
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxy")), 0);
    manager.setGuardParams(ProxyGuardParams{7892, {QStringLiteral("localhost")}, 5}); // same value: timer kept
    clock.advance(1);
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxy")), 1);
    clock.advance(5000);
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxy")), 2);
    manager.setGuardParams(std::nullopt);
    EXPECT_FALSE(manager.guardRunning());
    clock.advance(20000);
    settle(manager);
    EXPECT_EQ(count(QStringLiteral("-setwebproxy")), 2);
}

TEST_F(ProxyManagerTest, AMarkerLeftBehindIsRepairedAtCreation)
{
    cleanup->markProxyActive();
    SystemDnsCoordinator dns(DnsRecordStore{});
    {
        ProxyManager manager(cleanup, &dns);
        ASSERT_TRUE(testutil::waitUntil([&] { return !cleanup->hasStaleProxyMarker() && dns.isShutdown(); }));
        EXPECT_EQ(count(QStringLiteral("-flushcache")), 1);
    }
    // Disposing the manager clears the system proxy once more, without waiting.
    ASSERT_TRUE(testutil::waitUntil([&] { return count(QStringLiteral("-setautoproxystate")) == 2; }));
}

