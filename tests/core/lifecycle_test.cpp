// The core lifecycle with the stand-in core as a real child process. Time
// limits run on a fake clock; process and socket events are real.

#include "core/desktop/desktop_core_lifecycle.h"
#include "core_test_support.h"
#include "support/fake_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Outcome_ = std::shared_ptr<Outcome<CoreLifecycleResult>>;

// Records what the lifecycle publishes: phases in the order they arrive and the failures sent to
// listeners. Failures of a single command are seen on that command's own outcome instead.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureNativeBridge();
        makeLifecycle(std::make_shared<RecordingLauncher>());
    }

    // Replaces the lifecycle made in SetUp. Call it before anything is started, since TearDown
    // closes and kills only what the latest lifecycle and launcher hold. The recorded phases and
    // failures are not cleared.
    void makeLifecycle(std::shared_ptr<RecordingLauncher> recording, std::optional<IpcServerOperations> server = std::nullopt)
    {
        launcher = std::move(recording);
        const QString path = dir.filePath(QStringLiteral("dravikSocket_42.sock"));
        const IpcServerOperations ops = server.value_or(nativeIpcServerOperations());
        // The factory keeps its own copies of the path and the operations, because it may run
        // after this function has returned.
        lifecycle = DesktopCoreLifecycle::create(std::make_shared<HelperLauncherResolver>(launcher),
                                                 [path, ops]() { return IPCCoreTransport::create(path, ops); });
        // Listening begins after creation, so the lists hold only what is published from here on.
        stateWatch = lifecycle->states().listen([this](const DesktopCoreState &s) { phases.append(s.phase()); });
        failureWatch = lifecycle->failures().listen([this](const DesktopCoreFailure &f) { failures.append(f); });
    }

    void TearDown() override
    {
        // The result of the wait is ignored on purpose: a core that ignores SIGTERM would keep
        // close() waiting on a clock nobody advances, and killAll() still has to run then.
        auto closing = track(lifecycle->close());
        testutil::waitUntil([&] { return closing->done; });
        launcher->killAll();
    }

    // Waits in real time and does not move the fake clock. A command that ends only through a time
    // limit needs the clock advanced before this is called.
    static bool finish(const Outcome_ &outcome) { return testutil::waitUntil([&] { return outcome->done; }); }
    // A failed command has no value; -1 then matches none of the expected outcomes, and the
    // comparison fails without touching an empty optional.
    static CoreLifecycleOutcome outcomeOf(const Outcome_ &o) { return o->value ? o->value->outcome : CoreLifecycleOutcome(-1); }
    // An error of another type is returned as its text in angle brackets, so a failed comparison
    // shows what really went wrong.
    static QString codeOf(const Outcome_ &o)
    {
        const auto *failure = o->errorAs<DesktopCoreFailure>();
        return failure ? failure->code() : QStringLiteral("<%1>").arg(o->errorText());
    }

    // The ASSERTs end this helper only. After a failed start the calling test continues and fails
    // at its own checks.
    void startRunning()
    {
        auto started = track(lifecycle->start());
        ASSERT_TRUE(finish(started));
        ASSERT_EQ(outcomeOf(started), CoreLifecycleOutcome::applied) << started->errorText().toStdString();
        ASSERT_TRUE(lifecycle->state().isRunning());
    }

    // The first member, so it is there before SetUp builds the lifecycle and is destroyed after
    // it, as the time limits run on it.
    FakeClock clock;
    QTemporaryDir dir;
    StandinSwitches standin;
    std::shared_ptr<RecordingLauncher> launcher;
    std::shared_ptr<DesktopCoreLifecycle> lifecycle;
    Subscription stateWatch;
    Subscription failureWatch;
    QList<DesktopCorePhase> phases;
    QList<DesktopCoreFailure> failures;
};

} // namespace

TEST_F(LifecycleTest, TwoStartsLaunchOneCore)
{
    auto first = track(lifecycle->start());
    auto second = track(lifecycle->start());
    ASSERT_TRUE(finish(first) && finish(second));
    // The later of two equal commands carries the result: the first is answered as coalesced, the
    // second as applied, and both finish.
    EXPECT_EQ(outcomeOf(first), CoreLifecycleOutcome::coalesced);
    EXPECT_EQ(outcomeOf(second), CoreLifecycleOutcome::applied);
    EXPECT_EQ(launcher->launches, 1);
    const auto session = lifecycle->state().session();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->generation, 1);
    EXPECT_EQ(session->pid(), launcher->last()->pid());
    EXPECT_EQ(session->id.size(), 16);
    // The second start adds no phase of its own, so the list has exactly one "starting" and one
    // "running".
    EXPECT_EQ(phases, (QList{DesktopCorePhase::starting, DesktopCorePhase::running}));

    // Starting again keeps the running core; restarting replaces it.
    auto again = track(lifecycle->start());
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(outcomeOf(again), CoreLifecycleOutcome::applied);
    // Still one launch: a start with a running core is answered as applied without touching the
    // process.
    EXPECT_EQ(launcher->launches, 1);
    auto restarted = track(lifecycle->restart());
    ASSERT_TRUE(finish(restarted));
    EXPECT_EQ(outcomeOf(restarted), CoreLifecycleOutcome::applied) << restarted->errorText().toStdString();
    EXPECT_EQ(launcher->launches, 2);
    // The old core has to be gone, not merely replaced in the launcher's list.
    EXPECT_TRUE(launcher->leases[0]->hasExited());
    EXPECT_TRUE(lifecycle->state().isRunning());
    // The new core has a session id of its own, which tells it apart from the one it replaced.
    EXPECT_NE(lifecycle->state().session()->id, session->id);
    // The old connection ended during the restart, but a planned end must not be published as a
    // failure.
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(LifecycleTest, StopBeforeTheCoreConnectsAbandonsTheStart)
{
    // The core connects only after a minute, which leaves the start pending while the stop
    // arrives.
    standin.set({{"connectDelayMs", 60'000}});
    auto started = track(lifecycle->start());
    // Waits for the lease as well as the launch, so the stop finds a process that it has to end.
    ASSERT_TRUE(testutil::waitUntil([&] { return launcher->launches == 1 && launcher->last(); }));
    auto stopped = track(lifecycle->stop());
    ASSERT_TRUE(finish(started) && finish(stopped));
    // The abandoned start finishes without an error: its caller learns that a later command took
    // over.
    EXPECT_EQ(outcomeOf(started), CoreLifecycleOutcome::superseded);
    EXPECT_EQ(outcomeOf(stopped), CoreLifecycleOutcome::applied);
    EXPECT_EQ(lifecycle->state().phase(), DesktopCorePhase::idle);
    EXPECT_TRUE(launcher->last()->hasExited());
}

TEST_F(LifecycleTest, StopWithoutACoreIsIdleAtOnce)
{
    auto stopped = track(lifecycle->stop());
    ASSERT_TRUE(finish(stopped));
    EXPECT_EQ(outcomeOf(stopped), CoreLifecycleOutcome::applied);
    // With nothing to stop the lifecycle goes straight to idle; no "stopping" phase appears in
    // between.
    EXPECT_EQ(phases, QList{DesktopCorePhase::idle});
    EXPECT_EQ(launcher->launches, 0);

    startRunning();
    auto stopAgain = track(lifecycle->stop());
    ASSERT_TRUE(finish(stopAgain));
    EXPECT_EQ(outcomeOf(stopAgain), CoreLifecycleOutcome::applied);
    EXPECT_EQ(lifecycle->state().phase(), DesktopCorePhase::idle);
    EXPECT_TRUE(launcher->last()->hasExited());
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(LifecycleTest, ACoreThatNeverConnectsFailsTheStartWhenTheLimitPasses)
{
    // The process stays alive without connecting, so only the time limit can end this start.
    standin.set({{"connect", false}});
    auto started = track(lifecycle->start());
    // The clock is left alone until the core has been launched, so that the time advanced below
    // counts towards the connection limit.
    ASSERT_TRUE(testutil::waitUntil([&] { return launcher->last() != nullptr; }));
    // One millisecond short of the limit the start must still be pending; the next one ends it.
    clock.advance(lifecycle->timeouts().connectionMs - 1);
    EXPECT_FALSE(started->done);
    clock.advance(1);
    ASSERT_TRUE(finish(started));
    const auto *failure = started->errorAs<DesktopCoreFailure>();
    ASSERT_NE(failure, nullptr) << started->errorText().toStdString();
    EXPECT_EQ(failure->code(), QStringLiteral("start_failed"));
    // The failure keeps the phase in which it happened, starting, while the lifecycle itself has
    // moved on to failed.
    EXPECT_EQ(failure->phase(), DesktopCorePhase::starting);
    EXPECT_EQ(failure->causeText(), QStringLiteral("TimeoutException: Core transport connection timed out"));
    EXPECT_EQ(lifecycle->state().phase(), DesktopCorePhase::failed);
    EXPECT_TRUE(launcher->last()->hasExited());
    // A failed start reaches its caller only.
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(LifecycleTest, ACoreIgnoringSigtermLeavesAnUnconfirmedExitThatTheNextCommandRetries)
{
    standin.set({{"ignoreSigterm", true}});
    startRunning();
    const auto lease = launcher->last();
    auto stopped = track(lifecycle->stop());
    // The clock may move only once the stop is under way. Time advanced earlier would not count
    // towards its limit, and the stop would then wait for good.
    ASSERT_TRUE(testutil::waitUntil([&] { return lifecycle->state().phase() == DesktopCorePhase::stopping; }));
    clock.advance(lifecycle->timeouts().processStopMs);
    ASSERT_TRUE(finish(stopped));
    EXPECT_EQ(codeOf(stopped), QStringLiteral("process_exit_unconfirmed"));
    const auto *failure = stopped->errorAs<DesktopCoreFailure>();
    EXPECT_EQ(failure->phase(), DesktopCorePhase::stopping);
    // Process id and generation name the core that may still be alive, which the caller could not
    // learn from the code alone.
    EXPECT_EQ(failure->pid(), lease->pid());
    EXPECT_EQ(failure->generation(), 1);
    EXPECT_EQ(lifecycle->state().phase(), DesktopCorePhase::failed);
    EXPECT_FALSE(lease->hasExited());

    // The next command stops the same core again before anything else.
    ::kill(pid_t(lease->pid()), SIGKILL);
    // Cleared before the next start so that the new core obeys SIGTERM and TearDown can close it
    // normally.
    standin.set(Json::object());
    auto startedAgain = track(lifecycle->start());
    ASSERT_TRUE(finish(startedAgain));
    EXPECT_EQ(outcomeOf(startedAgain), CoreLifecycleOutcome::applied) << startedAgain->errorText().toStdString();
    EXPECT_TRUE(lease->hasExited());
    // Two launches in all: the old core was dealt with first, then one new core was started.
    EXPECT_EQ(launcher->launches, 2);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(LifecycleTest, KillingTheRunningCoreReportsOneFailureAndAStartLaunchesAfresh)
{
    startRunning();
    const auto lease = launcher->last();
    ::kill(pid_t(lease->pid()), SIGKILL);
    // The lost connection and the end of the process are separate events, so both are awaited.
    ASSERT_TRUE(testutil::waitUntil([&] { return !failures.isEmpty() && lease->hasExited(); }));
    // Lets deliveries still queued run, so that a second report of the same loss would be counted
    // by the next check.
    FakeClock::flush();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].code(), QStringLiteral("unexpected_disconnect"));
    EXPECT_EQ(failures[0].phase(), DesktopCorePhase::running);
    // No error lies behind the loss, which is why the text checked below ends in "cause: null".
    EXPECT_FALSE(failures[0].cause());
    EXPECT_EQ(lifecycle->state().phase(), DesktopCorePhase::failed);
    // The session id in the middle differs from run to run, so the text is checked from its
    // beginning and from its end.
    EXPECT_TRUE(failures[0].text().startsWith(QStringLiteral("DesktopCoreFailure(unexpected_disconnect, DesktopCorePhase.running, revision: 1, session: ")));
    EXPECT_TRUE(failures[0].text().endsWith(QStringLiteral(", owner: CoreProcessOwner.direct, pid: %1, generation: 1, cause: null)").arg(lease->pid())));

    startRunning();
    EXPECT_EQ(launcher->launches, 2);
    // The generation goes up with the new core, from 1 to 2.
    EXPECT_EQ(lifecycle->state().session()->generation, 2);
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(LifecycleTest, ACoreDroppingItsConnectionIsLostAndStopped)
{
    standin.set({{"dropAfterMs", 50}});
    startRunning();
    // The failure may be published before the process has gone, so the wait covers both.
    ASSERT_TRUE(testutil::waitUntil([&] { return failures.size() == 1 && launcher->last()->hasExited(); }));
    EXPECT_EQ(failures[0].code(), QStringLiteral("unexpected_disconnect"));
}

TEST_F(LifecycleTest, CloseAnswersOnceAndRefusesEverythingAfter)
{
    startRunning();
    auto first = track(lifecycle->close());
    auto second = track(lifecycle->close());
    ASSERT_TRUE(finish(first) && finish(second));
    // Unlike two starts, where the first is answered as coalesced, both calls to close() are
    // answered as applied.
    EXPECT_EQ(outcomeOf(first), CoreLifecycleOutcome::applied);
    EXPECT_EQ(outcomeOf(second), CoreLifecycleOutcome::applied);
    EXPECT_EQ(lifecycle->state().phase(), DesktopCorePhase::closed);
    EXPECT_TRUE(launcher->last()->hasExited());
    // Closing also ends the stream of states and the transport, so listeners are released along
    // with the core.
    EXPECT_TRUE(lifecycle->states().isClosed());
    EXPECT_EQ(lifecycle->binding()->state(), DesktopTransportState::closed);

    auto refused = track(lifecycle->start());
    ASSERT_TRUE(finish(refused));
    // A command after close() ends with an error of its own instead of staying pending, and its
    // phase says closed.
    EXPECT_EQ(codeOf(refused), QStringLiteral("lifecycle_closed"));
    EXPECT_EQ(refused->errorAs<DesktopCoreFailure>()->phase(), DesktopCorePhase::closed);
}

TEST_F(LifecycleTest, ALeaseForAnotherSessionIsStoppedAndRefused)
{
    // This launcher returns leases under the given id, whatever id the lifecycle asked for.
    makeLifecycle(std::make_shared<RecordingLauncher>(QStringLiteral("ffffffffffffffff")));
    auto started = track(lifecycle->start());
    ASSERT_TRUE(finish(started));
    EXPECT_EQ(codeOf(started), QStringLiteral("session_mismatch"));
    // The failure names the id found on the lease. The process belongs to no session of this
    // lifecycle, so it is stopped and not left behind.
    EXPECT_EQ(started->errorAs<DesktopCoreFailure>()->session(), QStringLiteral("ffffffffffffffff"));
    EXPECT_TRUE(launcher->last()->hasExited());
    EXPECT_EQ(lifecycle->state().phase(), DesktopCorePhase::failed);
}

TEST_F(LifecycleTest, ACoreThatConnectsAndDropsBeforeTheStartResumesFailsTheStartAndTheNextStartLaunchesAgain)
{
    // The test plays the server, so the connection and its end arrive
    // together, before the start has resumed.
    FakeIpcServer server;
    // The process does not connect by itself; connection events come from the frames the test
    // sends.
    standin.set({{"connect", false}});
    makeLifecycle(std::make_shared<RecordingLauncher>(), server.operations());
    auto started = track(lifecycle->start());
    // The start must have brought up the server before the test sends it a frame.
    ASSERT_TRUE(testutil::waitUntil([&] { return server.restarts == 1; }));
    server.frame(0);
    ASSERT_TRUE(testutil::waitUntil([&] { return launcher->last() != nullptr; }));
    // Both frames go out with no wait between them, so the start cannot resume after the first.
    // Frame 1 alone, as in the second start below, leads to a running core.
    server.frame(1);
    server.frame(2);
    ASSERT_TRUE(finish(started));
    EXPECT_EQ(codeOf(started), QStringLiteral("start_failed"));
    EXPECT_EQ(started->errorAs<DesktopCoreFailure>()->causeText(),
              QStringLiteral("Core connection ended before the start completed"));
    EXPECT_EQ(lifecycle->state().phase(), DesktopCorePhase::failed);
    EXPECT_TRUE(launcher->last()->hasExited());

    auto again = track(lifecycle->start());
    // The launch count alone is not enough: last() might still be the first lease, so the test
    // also waits until it has changed.
    ASSERT_TRUE(testutil::waitUntil([&] { return launcher->launches == 2 && launcher->last() != launcher->leases.front(); }));
    server.frame(1);
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(outcomeOf(again), CoreLifecycleOutcome::applied) << again->errorText().toStdString();
    ASSERT_TRUE(lifecycle->state().isRunning());
    // The failed start used up generation 1, so the first core that gets to run has generation 2.
    EXPECT_EQ(lifecycle->state().session()->generation, 2);
    // Closed while the server the test plays is still there.
    auto closing = track(lifecycle->close());
    ASSERT_TRUE(finish(closing));
}

TEST_F(LifecycleTest, ACoreBreakingItsConnectionAtOnceNeverStaysRunning)
{
    // One core drops its connection at once, the other sends a malformed message. Both rounds use
    // the same lifecycle, so the second also shows that the first left nothing behind.
    for (const Json &breaking : {Json{{"dropAfterMs", 0}}, Json{{"malformed", "length"}}}) {
        SCOPED_TRACE(breaking.dump());
        const int launchesBefore = launcher->launches;
        standin.set(breaking);
        // Only the end is awaited and the outcome is not checked, because the start may fail or
        // succeed just before the loss.
        auto started = track(lifecycle->start());
        ASSERT_TRUE(finish(started));
        // Whether the start saw the end or the running core was lost just
        // after, the core is stopped and the lifecycle is not running.
        ASSERT_TRUE(testutil::waitUntil([&] { return lifecycle->state().phase() == DesktopCorePhase::failed && launcher->last()->hasExited(); }));

        standin.set(Json::object());
        auto again = track(lifecycle->start());
        ASSERT_TRUE(finish(again));
        EXPECT_EQ(outcomeOf(again), CoreLifecycleOutcome::applied) << again->errorText().toStdString();
        // Each round adds two launches, the broken core and the good one: 0 to 2, then 2 to 4.
        EXPECT_EQ(launcher->launches, launchesBefore + 2);
        EXPECT_TRUE(lifecycle->state().isRunning());
        // The next round needs an idle lifecycle. A start with a core still running would keep
        // that core and never launch the breaking one.
        auto stopped = track(lifecycle->stop());
        ASSERT_TRUE(finish(stopped));
    }
}

TEST_F(LifecycleTest, ACoreExitingBeforeItConnectsFailsTheStartAtOnceWithItsExitStatus)
{
    // Ends at once with status 7 and never opens the socket, so the exit itself has to end the
    // start.
    CoreScript script("exit 7\n");
    makeLifecycle(std::make_shared<RecordingLauncher>(QString(), script.path()));
    auto started = track(lifecycle->start());
    // No time passes on the clock: the connection limit plays no part.
    ASSERT_TRUE(finish(started));
    EXPECT_EQ(codeOf(started), QStringLiteral("start_failed"));
    EXPECT_EQ(started->errorAs<DesktopCoreFailure>()->causeText(),
              QStringLiteral("Core process ended before connecting: exit code 7"));
    EXPECT_EQ(lifecycle->state().phase(), DesktopCorePhase::failed);
}
