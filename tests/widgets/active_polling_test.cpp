#include "widgets/active_polling.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"

#include "foundation/async.h"

#include <gtest/gtest.h>

namespace {

// A poll the test finishes by hand: each run waits for its own release.
struct PollProbe {
    int runs = 0;
    int applied = 0;
    QList<ActivePolling::IsCurrent> pending;
    QList<Promise<>> gates;
    bool fail = false;

    ActivePolling::Poll poll()
    {
        return [this](ActivePolling::IsCurrent isCurrent) -> QCoro::Task<void> {
            ++runs;
            // A completer, not a private Qt signal: QCoro's queued
            // connection would hand the slot a null QPrivateSignal.
            const Promise<> gate;
            gates.append(gate);
            pending.append(isCurrent);
            co_await gate;
            if (fail)
                throwError(std::runtime_error("offline"));
            if (isCurrent())
                ++applied;
        };
    }
    // Lets run i finish.
    void finish(int i)
    {
        gates[i].complete();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(ActivePolling, RunsOneSecondAfterEachRunEnds)
{
    FakeClock clock;
    PollProbe probe;
    ActivePolling polling(QStringLiteral("ConnectionsPage"), probe.poll());
    polling.attach();
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.runs, 1); // at once

    clock.advance(5000); // a slow run: nothing overlaps it
    EXPECT_EQ(probe.runs, 1);
    probe.finish(0);
    EXPECT_EQ(probe.applied, 1);
    clock.advance(999);
    EXPECT_EQ(probe.runs, 1);
    clock.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.runs, 2);
}

TEST(ActivePolling, GenerationsDropLateResultsAndRestartAtOnce)
{
    FakeClock clock;
    PollProbe probe;
    ActivePolling polling(QStringLiteral("Page"), probe.poll());
    polling.attach();
    QCoreApplication::processEvents();
    const int first = polling.generation();

    polling.setPageActive(false); // away ...
    EXPECT_FALSE(polling.isPolling());
    polling.setPageActive(true); // ... and back: a new run at once
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.runs, 2);
    EXPECT_EQ(polling.generation(), first + 2);

    probe.finish(0); // the old run's result is dropped and schedules nothing
    EXPECT_FALSE(probe.pending[0]());
    EXPECT_EQ(probe.applied, 0);
    clock.advance(3000);
    EXPECT_EQ(probe.runs, 2);

    probe.finish(1);
    EXPECT_EQ(probe.applied, 1);
    clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.runs, 3);
}

TEST(ActivePolling, BackgroundAndFailures)
{
    FakeClock clock;
    LogCapture log;
    PollProbe probe;
    probe.fail = true;
    ActivePolling polling(QStringLiteral("Page"), probe.poll(), /*foreground=*/false);
    polling.attach();
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.runs, 0); // built in the background: waits for resume

    polling.setForeground(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.runs, 1);
    probe.finish(0); // a failure keeps the loop alive
    bool logged = false;
    for (const auto &[level, line] : log.lines)
        logged |= level == LogLevel::warning && line.contains(QStringLiteral("Page poll error: offline"));
    EXPECT_TRUE(logged);
    clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.runs, 2);

    polling.setForeground(false); // paused: the pending run can no longer apply
    EXPECT_FALSE(probe.pending[1]());
    probe.fail = false;
    probe.finish(1);
    clock.advance(5000);
    EXPECT_EQ(probe.runs, 2);

    polling.detach();
    polling.setForeground(true); // detached for good
    QCoreApplication::processEvents();
    EXPECT_EQ(probe.runs, 2);
}
