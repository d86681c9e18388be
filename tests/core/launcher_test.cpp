// Starting and stopping the stand-in core as a child process.

#include "core/desktop/core_launcher.h"
#include "core_test_support.h"
#include "support/fake_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The core writes this line when it ignores a SIGTERM, so counting it in the log counts the
// signals that arrived.
const QString kIgnored = QStringLiteral("stand-in core: SIGTERM ignored");

// Launches the core without any server: the socket path lies in a fresh temporary directory where
// nothing listens.
class LauncherTest : public ::testing::Test {
protected:
    // The switches are set before the start because they have to be in place when the process is
    // launched. The unchecked cast relies on this launcher handing out direct leases.
    std::shared_ptr<DirectCoreLease> launch(const Json &switches)
    {
        standin.set(switches);
        auto lease = awaitTask(launcher.start(dir.filePath(QStringLiteral("none.sock")), QStringLiteral("feedfacecafebeef")));
        return std::static_pointer_cast<DirectCoreLease>(lease);
    }

    QTemporaryDir dir;
    StandinSwitches standin;
    RecordingLauncher launcher;
};

} // namespace

TEST_F(LauncherTest, StandardErrorIsLoggedAsWarningsAndStandardOutputNever)
{
    IpcLogCapture logs;
    // With "connect" off the core does not try the missing socket, so it stays alive until it is
    // stopped.
    auto lease = launch({{"connect", false}, {"stderr", "core: listening failed\n"}, {"stdout", "core: chatter\n"}});
    EXPECT_EQ(lease->sessionId(), QStringLiteral("feedfacecafebeef"));
    EXPECT_EQ(lease->owner(), CoreProcessOwner::direct);
    EXPECT_GT(lease->pid(), 0);
    ASSERT_TRUE(testutil::waitUntil([&] { return logs.countExact(QStringLiteral("core: listening failed\n"), LogLevel::warning) == 1; }));
    // The first flag tells whether a signal was sent, the second whether the exit was confirmed.
    // Here both hold; the tests below show {false, true} and {true, false}.
    EXPECT_EQ(awaitTask(lease->stop(10'000)), (CoreProcessStopResult{true, true}));
    // Looked up after the confirmed exit, when the core can write nothing more.
    EXPECT_EQ(logs.count(QStringLiteral("chatter"), LogLevel::warning) + logs.count(QStringLiteral("chatter"), LogLevel::info), 0);
}

TEST_F(LauncherTest, StoppingAnExitedCoreSendsNothing)
{
    auto lease = launch({{"connect", false}});
    ::kill(pid_t(lease->pid()), SIGKILL);
    // The lease has to notice the exit first; a stop issued before that could still send a signal.
    ASSERT_TRUE(testutil::waitUntil([&] { return lease->hasExited(); }));
    EXPECT_EQ(awaitTask(lease->stop(10'000)), (CoreProcessStopResult{false, true}));
}

TEST_F(LauncherTest, ConcurrentStopsShareOneSignalAndAnUnconfirmedStopSignalsAgain)
{
    FakeClock clock;
    IpcLogCapture logs;
    auto lease = launch({{"connect", false}, {"ignoreSigterm", true}, {"stderr", "up\n"}});
    // The handler is in place once the core has written its first line.
    ASSERT_TRUE(testutil::waitUntil([&] { return logs.countExact(QStringLiteral("up\n"), LogLevel::warning) == 1; }));

    // Both stops are pending together. One "ignored" line for the two of them shows that the
    // second joined the first and sent no signal of its own.
    auto first = track(lease->stop(10'000));
    auto second = track(lease->stop(10'000));
    ASSERT_TRUE(testutil::waitUntil([&] { return logs.count(kIgnored, LogLevel::warning) == 1; }));
    // The limit is 10,000 ms: after 9,999 the stop is still waiting, and one more millisecond ends
    // both calls with an unconfirmed exit.
    clock.advance(9'999);
    EXPECT_FALSE(first->done);
    clock.advance(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(*first->value, (CoreProcessStopResult{true, false}));
    EXPECT_EQ(*second->value, (CoreProcessStopResult{true, false}));

    // The next stop signals once more; the core still ignores it.
    auto third = track(lease->stop(10'000));
    // The earlier stop has ended, so this one does not join it and sends a second signal; the
    // count goes from 1 to 2.
    ASSERT_TRUE(testutil::waitUntil([&] { return logs.count(kIgnored, LogLevel::warning) == 2; }));
    clock.advance(10'000);
    ASSERT_TRUE(testutil::waitUntil([&] { return third->done; }));
    EXPECT_EQ(*third->value, (CoreProcessStopResult{true, false}));
    EXPECT_EQ(logs.count(kIgnored, LogLevel::warning), 2);
    EXPECT_FALSE(lease->hasExited());
}

TEST_F(LauncherTest, ACoreWhoseSocketIsGoneEndsInsteadOfWaitingForEver)
{
    // The application ended (or stopped its server) before the core connected.
    auto lease = launch(Json::object());
    EXPECT_TRUE(testutil::waitUntil([&] { return lease->hasExited(); }));
}

TEST_F(LauncherTest, AMissingExecutableFailsTheStart)
{
    DirectCoreLauncher missing(dir.filePath(QStringLiteral("no-such-core")));
    // The error is expected inside the returned task, which track() records, and not as an
    // exception from the call itself.
    auto started = track(missing.start(dir.filePath(QStringLiteral("none.sock")), QStringLiteral("0000000000000000")));
    ASSERT_TRUE(testutil::waitUntil([&] { return started->done; }));
    EXPECT_TRUE(started->failed());
    // Only the beginning is compared; the reason behind it is left open.
    EXPECT_TRUE(started->errorText().startsWith(QStringLiteral("Unable to start the core: ")));
}

TEST_F(LauncherTest, ACharacterSplitBetweenTwoReadsOfStandardErrorIsKept)
{
    IpcLogCapture logs;
    // "é" is two bytes; the first leaves with the first read, the second
    // with the next one.
    CoreScript script("printf 'caf\\303' >&2\nsleep 0.3\nprintf '\\251 ok\\n' >&2\n");
    // The script runs in place of the usual core, which gives exact control over the bytes and the
    // pause between them.
    RecordingLauncher scripted(QString(), script.path());
    auto lease = std::static_pointer_cast<DirectCoreLease>(awaitTask(scripted.start(dir.filePath(QStringLiteral("none.sock")), QStringLiteral("feedfacecafebeef"))));
    ASSERT_TRUE(testutil::waitUntil([&] { return lease->hasExited(); }));
    // The lone byte 0xC3 has to be held back, so the first read logs just "caf".
    ASSERT_TRUE(testutil::waitUntil([&] { return logs.countExact(QStringLiteral("caf"), LogLevel::warning) == 1; }));
    // The held byte joins 0xA9 from the second read, and the two decode to U+00E9 at the start of
    // this entry.
    ASSERT_TRUE(testutil::waitUntil([&] { return logs.countExact(QString::fromUtf8("\u00e9 ok\n"), LogLevel::warning) == 1; }));
    // Decoding each read by itself would have put a replacement character in place of each half.
    EXPECT_EQ(logs.count(QString(QChar::ReplacementCharacter), LogLevel::warning), 0);
}
