// The core service: lifecycle failures become crash events.

#include "core/core_service.h"
#include "core_test_support.h"
#include "support/fake_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CoreServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureNativeBridge();
        CoreService::Options options;
        options.corePath = testutil::binPath(QStringLiteral("dravikCore"));
        options.socketPath = dir.filePath(QStringLiteral("dravikSocket_9.sock"));
        service = std::make_unique<CoreService>(options);
        QObject::connect(service.get(), &CoreService::crashed, [this](const QString &data) { crashes.append(data); });
        disconnects = service->binding()->events().listen([this](const DesktopTransportEvent &e) {
            if (std::holds_alternative<TransportDisconnected>(e))
                ++disconnectCount;
        });
    }
    void TearDown() override
    {
        auto closing = track(service->close());
        testutil::waitUntil([&] { return closing->done; });
        // The pid stays 0 unless a test recorded one, and kill with pid 0 would signal the test's
        // own process group.
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    }

    FakeClock clock;
    QTemporaryDir dir;
    // Built before SetUp runs and destroyed after the service, so the environment names the
    // switches file for as long as the service can launch a core.
    StandinSwitches standin;
    std::unique_ptr<CoreService> service;
    Subscription disconnects;
    QStringList crashes;
    int disconnectCount = 0;
    qint64 pid = 0;
};

} // namespace

TEST_F(CoreServiceTest, KillingTheCoreGivesOneDisconnectAndOneCrashEvent)
{
    auto started = track(service->start());
    ASSERT_TRUE(testutil::waitUntil([&] { return started->done; }));
    ASSERT_FALSE(started->failed()) << started->errorText().toStdString();
    ASSERT_TRUE(service->isConnected());
    // Read while the session is still there, and kept in the fixture so TearDown can kill the core
    // if a later assertion ends the test early.
    pid = service->lifecycle().state().session()->pid();

    ::kill(pid_t(pid), SIGKILL);
    // The crash must arrive before stop is asked for, so the stop cannot be what caused it.
    ASSERT_TRUE(testutil::waitUntil([&] { return !crashes.isEmpty(); }));
    // Let the clean-up of the lost core run to its end.
    auto stopped = track(service->stop());
    ASSERT_TRUE(testutil::waitUntil([&] { return stopped->done; }));
    // Comparing the whole list checks the text and also that no second crash was reported.
    EXPECT_EQ(crashes, QStringList{QStringLiteral("core done")});
    EXPECT_EQ(disconnectCount, 1);
    EXPECT_FALSE(service->isConnected());
}

TEST_F(CoreServiceTest, ATransportFailureWhileRunningCarriesItsCause)
{
    // The 100 ms delay lets the start finish first, so the bad message hits a running core and not
    // a starting one.
    standin.set({{"malformed", "length"}, {"malformedAfterMs", 100}});
    auto started = track(service->start());
    ASSERT_TRUE(testutil::waitUntil([&] { return started->done; }));
    ASSERT_TRUE(service->isConnected());
    ASSERT_TRUE(testutil::waitUntil([&] { return !crashes.isEmpty(); }));
    EXPECT_TRUE(crashes[0].startsWith(QStringLiteral("IPC error: message of 4294967295 bytes"))) << crashes[0].toStdString();
    EXPECT_EQ(crashes.size(), 1);
}

TEST_F(CoreServiceTest, AFailedStartIsNoCrashAndCloseAnswersOnce)
{
    standin.set({{"connect", false}});
    auto started = track(service->start());
    // The clock only moves when told to, so the connection timer must already be active before the
    // advance, or the start would not time out.
    testutil::waitUntil([&] { return clock.activeTimerCount() > 0 && service->lifecycle().state().phase() == DesktopCorePhase::starting; });
    FakeClock::flush();
    clock.advance(service->lifecycle().timeouts().connectionMs);
    ASSERT_TRUE(testutil::waitUntil([&] { return started->done; }));
    EXPECT_EQ(started->errorAs<DesktopCoreFailure>()->code(), QStringLiteral("start_failed"));
    EXPECT_TRUE(crashes.isEmpty());

    auto first = track(service->close());
    // Asked before the first close has been awaited, so both callers must get the same result.
    auto second = track(service->close());
    ASSERT_TRUE(testutil::waitUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(first->value, second->value);
    EXPECT_EQ(first->value->outcome, CoreLifecycleOutcome::applied);
    EXPECT_EQ(service->lifecycle().state().phase(), DesktopCorePhase::closed);
}

TEST_F(CoreServiceTest, AClosedServiceReopensAndStartsTheCoreAgain)
{
    auto started = track(service->start());
    ASSERT_TRUE(testutil::waitUntil([&] { return started->done; }));
    ASSERT_FALSE(started->failed()) << started->errorText().toStdString();
    // Kept out of the fixture's pid, so TearDown won't kill this core: ending it is left to the
    // close.
    const qint64 firstPid = service->lifecycle().state().session()->pid();

    // Reopening an open service changes nothing.
    const DesktopCoreLifecycle *openLifecycle = &service->lifecycle();
    auto idle = track(service->reopen());
    ASSERT_TRUE(testutil::waitUntil([&] { return idle->done; }));
    EXPECT_EQ(&service->lifecycle(), openLifecycle);
    EXPECT_TRUE(service->isConnected());

    // A reopen asked while the close is still running waits for it.
    auto closing = track(service->close());
    auto reopening = track(service->reopen());
    auto second = track(service->reopen());
    ASSERT_TRUE(testutil::waitUntil([&] { return closing->done && reopening->done && second->done; }));
    ASSERT_FALSE(closing->failed());
    EXPECT_FALSE(service->isClosed());
    // Reopening leaves the lifecycle idle, so the core runs again only after another start.
    EXPECT_EQ(service->lifecycle().state().phase(), DesktopCorePhase::idle);
    // Signal 0 delivers nothing and only tests whether the process exists; -1 means the pid can no
    // longer be signalled.
    EXPECT_TRUE(testutil::waitUntil([&] { return ::kill(pid_t(firstPid), 0) == -1; })) << "the first core outlived the close";

    // The fresh lifecycle starts the stand-in core again and takes calls
    // through the fresh call client.
    auto restarted = track(service->start());
    ASSERT_TRUE(testutil::waitUntil([&] { return restarted->done; }));
    ASSERT_FALSE(restarted->failed()) << restarted->errorText().toStdString();
    ASSERT_TRUE(service->isConnected());
    auto answer = track(service->invokeMethod(CoreMethod::getIsInit, Json(), 5000));
    ASSERT_TRUE(testutil::waitUntil([&] { return answer->done; }));
    EXPECT_FALSE(answer->failed()) << answer->errorText().toStdString();

    // Its losses are reported as crashes again.
    pid = service->lifecycle().state().session()->pid();
    EXPECT_NE(pid, firstPid);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(testutil::waitUntil([&] { return !crashes.isEmpty(); }));
    // The list is not cleared during this test, so a single entry also shows that the deliberate
    // close and the reopen reported no crash.
    EXPECT_EQ(crashes, QStringList{QStringLiteral("core done")});
}
