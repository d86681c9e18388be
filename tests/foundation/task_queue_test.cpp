/*
 * Checks how coroutine jobs are ordered, limited and retried: two serial queues, a pool with a
 * limit on running tasks, a retry helper and a small pass-through wrapper. Jobs record events into
 * a vector that belongs to the test and suspend on a fake-clock sleep or on a promise used as a
 * gate. A test submits jobs, moves the clock or completes gates, and compares the recorded order
 * and the pool's counters. Results are read last through outcomeOf, which turns a failure into
 * text, so the jobs must be able to finish by then.
 */
#include "foundation/task_queue.h"
#include "print_qt.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Events = std::vector<QString>;

// The number is appended directly, so ev("start", 1) gives "start1".
QString ev(const char *what, int i) { return QString::fromLatin1(what) + QString::number(i); }

// A job that records its start and end around a pause; it fails when told to.
auto pausingJob(Events *events, int i, qint64 pauseMs, bool fail = false)
{
    // The captures of a coroutine lambda live in the closure, not in the coroutine frame. Whoever
    // runs the job has to keep the closure alive past the sleep, and the events vector must
    // outlive the job.
    return [events, i, pauseMs, fail]() -> QCoro::Task<int> {
        events->push_back(ev("start", i));
        co_await sleepFor(pauseMs);
        events->push_back(ev("end", i));
        // The failure comes after the end event, so a failing job leaves the same two events as a
        // good one.
        if (fail)
            throw MessageException(QStringLiteral("job %1 failed").arg(i));
        // Ten times the job number, so job 4 gives 40 and a mixed-up result would show.
        co_return i * 10;
    };
}

// What a caller saw: the value, or the failure's text.
struct Outcome {
    // Stays empty for a failure and also for a void task, so a void task's success shows only as
    // an empty error.
    std::optional<int> value;
    QString error;
};

// QCoro::waitFor never returns for a failing task, so the failure is caught
// inside a coroutine first.
template <typename T>
QCoro::Task<Outcome> catchOutcome(QCoro::Task<T> task)
{
    Outcome out;
    try {
        // Awaiting a void task yields nothing to assign, so the two cases need separate code.
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out.value = co_await std::move(task);
    } catch (const std::exception &e) {
        // Only exceptions derived from std::exception become an outcome; another type would leave
        // this coroutine as a failure.
        out.error = exceptionText(e);
    }
    co_return out;
}

template <typename T>
Outcome outcomeOf(QCoro::Task<T> task)
{
    // Blocks until the task has ended, so whatever the task waits for has to be arranged before
    // this call.
    return QCoro::waitFor(catchOutcome(std::move(task)));
}

// Both serial queues must keep order and survive a failing job.
template <typename Queue>
class SerialQueues : public ::testing::Test {
protected:
    // The two queues name their submit method differently. The branch not taken is discarded at
    // compile time, so neither type needs the other's method.
    static auto submit(Queue &queue, auto job)
    {
        if constexpr (std::is_same_v<Queue, SerialTaskScheduler>)
            return queue.run(std::move(job));
        else
            return queue.add(std::move(job));
    }
};

using QueueTypes = ::testing::Types<SerialTaskScheduler, SerialAsyncQueue>;
// Each TYPED_TEST below runs once for each type in the list.
TYPED_TEST_SUITE(SerialQueues, QueueTypes);

TYPED_TEST(SerialQueues, RunOneAfterAnotherAndAFailureStopsOnlyItsCaller)
{
    FakeClock clock;
    Events events;
    TypeParam queue;
    auto first = this->submit(queue, pausingJob(&events, 1, 300));
    auto second = this->submit(queue, pausingJob(&events, 2, 100, true));
    // This body has no co_ keyword, so it is a plain function that throws as soon as the queue
    // calls it, before any task exists. The queue has to turn that into a failure of this caller's
    // task too.
    auto third = this->submit(queue, []() -> QCoro::Task<int> { throw MessageException(QStringLiteral("at once")); });
    auto fourth = this->submit(queue, pausingJob(&events, 4, 50));
    // Checked without moving the clock: submitting runs the first job up to its sleep, while the
    // others wait.
    EXPECT_EQ(events, Events({"start1"})) << "only the first starts";

    // The jobs need 300 + 100 + 0 + 50 = 450 ms one after another, so 1000 ms ends them all. The
    // third records no event.
    clock.advance(1000);
    EXPECT_EQ(events, Events({"start1", "end1", "start2", "end2", "start4", "end4"}));
    // Each failure stays in its own task until that task is awaited, so the outcomes can be read
    // after all the jobs have ended.
    EXPECT_EQ(outcomeOf(std::move(first)).value, 10);
    EXPECT_EQ(outcomeOf(std::move(second)).error, QStringLiteral("job 2 failed"));
    EXPECT_EQ(outcomeOf(std::move(third)).error, QStringLiteral("at once"));
    EXPECT_EQ(outcomeOf(std::move(fourth)).value, 40);
}

TYPED_TEST(SerialQueues, QueuedJobsStillRunWhenTheQueueIsGoneAndVoidJobsWork)
{
    FakeClock clock;
    Events events;
    // Optionals let the tasks be made inside the block where the queue lives and still be read
    // after it.
    std::optional<QCoro::Task<int>> a;
    std::optional<QCoro::Task<>> b;
    {
        // The queue goes away at the end of this block, while job 1 is asleep and the void job has
        // not started.
        TypeParam queue;
        a.emplace(this->submit(queue, pausingJob(&events, 1, 100)));
        b.emplace(this->submit(queue, [&events]() -> QCoro::Task<> {
            events.push_back(QStringLiteral("void"));
            co_return;
        }));
    }
    // Ends job 1 at 100 ms, after which the void job has to start without the queue object.
    clock.advance(100);
    EXPECT_EQ(outcomeOf(std::move(*a)).value, 10);
    EXPECT_TRUE(outcomeOf(std::move(*b)).error.isEmpty());
    EXPECT_EQ(events, Events({"start1", "end1", "void"}));
}

TEST(TaskPool, KeepsSixteenInFlightAndStartsWaitersFirstInFirstOut)
{
    FakeClock clock;
    TaskPool pool;
    Events started;
    // Each job awaits its own copy of a gate, because a reference into this vector would dangle
    // when it grows. Completing gates[i] still resumes the job, so copies share one state.
    std::vector<Promise<int>> gates;
    std::vector<QCoro::Task<int>> results;
    // Appends to both gates and results, so index i means the same job in both only while i counts
    // up from 0 without gaps.
    const auto submit = [&](int i) {
        gates.emplace_back();
        results.push_back(pool.run([&started, i, gate = gates.back()]() -> QCoro::Task<int> {
            started.push_back(ev("t", i));
            co_return co_await gate;
        }));
    };
    // Tasks 0 to 15 fill the sixteen places; 16, 17 and 18 wait.
    for (int i = 0; i < 19; ++i)
        submit(i);
    FakeClock::flush();
    EXPECT_EQ(started.size(), 16u);
    EXPECT_EQ(pool.running(), 16);
    EXPECT_EQ(pool.waiting(), 3);

    gates[5].complete(5); // any one ends: the first waiter (16) takes its place
    FakeClock::flush();
    ASSERT_EQ(started.size(), 17u);
    EXPECT_EQ(started.back(), QStringLiteral("t16"));
    submit(19); // a newcomer queues behind 17 and 18
    FakeClock::flush();
    EXPECT_EQ(started.size(), 17u);

    // A failing task gives its place back like a finished one. Three tasks end here, which lets in
    // 17, 18 and 19.
    gates[0].failWith(MessageException(QStringLiteral("delay test failed")));
    gates[1].complete(1);
    gates[2].complete(2);
    FakeClock::flush();
    EXPECT_EQ(started, (Events{"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11", "t12", "t13",
                               "t14", "t15", "t16", "t17", "t18", "t19"}));
    // Twenty have started and four (0, 1, 2 and 5) have ended, which leaves 16.
    EXPECT_EQ(pool.running(), 16);
    EXPECT_EQ(pool.waiting(), 0);

    // Opens the remaining sixteen gates; 0, 1, 2 and 5 were dealt with above.
    for (int i = 3; i < 20; ++i)
        if (i != 5)
            gates[size_t(i)].complete(i);
    FakeClock::flush();
    EXPECT_EQ(pool.running(), 0);
    EXPECT_EQ(outcomeOf(std::move(results[0])).error, QStringLiteral("delay test failed"));
    for (int i = 1; i < 20; ++i)
        EXPECT_EQ(outcomeOf(std::move(results[size_t(i)])).value, i);
}

TEST(TaskPool, NeverMoreThanTheLimitUnderChurn)
{
    FakeClock clock;
    TaskPool pool(3);
    int inFlight = 0;
    int most = 0;
    std::vector<QCoro::Task<int>> results;
    for (int i = 0; i < 12; ++i) {
        results.push_back(pool.run([&inFlight, &most, i]() -> QCoro::Task<int> {
            // The count goes up before the comparison, so the peak includes this job.
            most = std::max(most, ++inFlight);
            // Pauses of 10, 17, 24 and 31 ms make places come free at uneven times, not in neat
            // groups of three.
            co_await sleepFor(10 + (i % 4) * 7);
            --inFlight;
            co_return i;
        }));
    }
    // All the pauses add up to 246 ms, so this would be enough even one at a time.
    clock.advance(1000);
    // Equality also proves that the pool makes full use of its three places.
    EXPECT_EQ(most, 3);
    EXPECT_EQ(pool.running(), 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(outcomeOf(std::move(results[size_t(i)])).value, i);
}

TEST(TaskPool, RunEachMakesEachTaskOnlyWhenAPlaceIsFreeInOrder)
{
    FakeClock clock;
    TaskPool pool(4);
    Events started;
    // Gate 0 belongs to the single task, gates 1 to 8 to items 0 to 7, and gate 9 to the last
    // task.
    std::vector<Promise<>> gates(10);
    auto first = pool.run([&started, gate = gates[0]]() -> QCoro::Task<> {
        started.push_back(QStringLiteral("single"));
        co_await gate;
    });
    // The single task holds one of the four places, so only items 0 to 2 are made at once.
    auto each = pool.runEach(8, [&](qsizetype i) -> QCoro::Task<> {
        started.push_back(ev("item", int(i)));
        co_await gates[size_t(i) + 1];
        if (i == 2)
            throwError(MessageException(QStringLiteral("item 2 failed")));
    });
    // One waiting entry for the five items not made yet; a task handed in
    // after it waits behind all of them.
    EXPECT_EQ(started, (Events{"single", "item0", "item1", "item2"}));
    EXPECT_EQ(pool.running(), 4);
    // waiting() counts the items not made yet, while waitingEntries() counts the whole runEach
    // call as one.
    EXPECT_EQ(pool.waiting(), 5);
    EXPECT_EQ(pool.waitingEntries(), 1);
    auto last = pool.run([&started, gate = gates[9]]() -> QCoro::Task<> {
        started.push_back(QStringLiteral("last"));
        co_await gate;
    });
    EXPECT_EQ(pool.waiting(), 6);
    EXPECT_EQ(pool.waitingEntries(), 2);

    // Two places come free and go to items 3 and 4, which makes six starts. The last task stays
    // behind items 5 to 7.
    gates[0].complete();
    gates[3].complete(); // item 2 fails: the others go on
    FakeClock::flush();
    EXPECT_EQ(started.size(), 6u);
    EXPECT_EQ(pool.running(), 4);
    // Gates 6 to 8 are completed before items 5 to 7 exist, so those items find them done and go
    // straight through. That leaves a place for the last task.
    for (size_t i = 1; i <= 8; ++i)
        gates[i].complete();
    FakeClock::flush();
    EXPECT_EQ(started, (Events{"single", "item0", "item1", "item2", "item3", "item4", "item5", "item6", "item7", "last"}));
    EXPECT_EQ(pool.waitingEntries(), 0);
    // The first failure, once every item has ended.
    EXPECT_EQ(outcomeOf(std::move(each)).error, QStringLiteral("item 2 failed"));
    EXPECT_EQ(pool.running(), 1);
    gates[9].complete();
    FakeClock::flush();
    EXPECT_EQ(pool.running(), 0);
}

TEST(TaskPool, RunEachOfTasksThatEndAtOnceNeitherNestsNorLeaksPlaces)
{
    // Tasks that end without suspending (a cancelled run's) hand their
    // places on in a loop: a run of many does not grow the stack.
    struct Case {
        qsizetype count;
        int limit;
    };
    // Covers no items, fewer than the limit, exactly the limit, far more than the limit, and a
    // pool with a single place.
    for (const Case c : {Case{0, 16}, Case{1, 16}, Case{16, 16}, Case{200000, 16}, Case{5, 1}}) {
        TaskPool pool(c.limit);
        qsizetype made = 0;
        qsizetype inOrder = 0;
        auto each = pool.runEach(c.count, [&](qsizetype i) -> QCoro::Task<> {
            // Counts the items whose index equals the number made before them, so it reaches count
            // only if they came in order.
            inOrder += i == made ? 1 : 0;
            ++made;
            co_return;
        });
        EXPECT_TRUE(outcomeOf(std::move(each)).error.isEmpty()) << c.count;
        EXPECT_EQ(made, c.count);
        EXPECT_EQ(inOrder, c.count);
        EXPECT_EQ(pool.running(), 0) << c.count;
        EXPECT_EQ(pool.waitingEntries(), 0) << c.count;
    }
}

TEST(Retry, AttemptsUntilSatisfiedOrOutOfAttempts)
{
    struct Case {
        int maxAttempts;
        int emptyAnswers; // answers before a non-empty one
        int expectedAttempts;
        qint64 expectedElapsedMs;
        bool expectEmpty;
    };
    const Case cases[] = {
        {3, 10, 3, 400, true},  // always empty: three attempts, 200 ms apart, the empty list back
        {3, 1, 2, 200, false},  // second answer is good
        {1, 10, 1, 0, true},    // one attempt: no pause
        {3, 0, 1, 0, false},    // first answer is good
    };
    for (const Case &c : cases) {
        FakeClock clock;
        int attempts = 0;
        auto task = retry(
            [&attempts, &c]() -> QCoro::Task<QStringList> {
                // With one empty answer, attempt 1 gives an empty list (1 > 1 is false) and
                // attempt 2 gives the group.
                ++attempts;
                co_return attempts > c.emptyAnswers ? QStringList{QStringLiteral("group")} : QStringList{};
            },
            [](const QStringList &groups) { return groups.isEmpty(); }, c.maxAttempts, 200);
        clock.advance(199);
        clock.advance(10000);
        // Waiting directly is fine here: running out of attempts hands back the last answer and
        // does not throw.
        const QStringList result = QCoro::waitFor(std::move(task));
        EXPECT_EQ(attempts, c.expectedAttempts) << c.maxAttempts << "/" << c.emptyAnswers;
        EXPECT_EQ(result.isEmpty(), c.expectEmpty);
    }
}

TEST(Retry, PausesBetweenAttemptsOnTheClock)
{
    FakeClock clock;
    std::vector<qint64> at;
    auto task = retry(
        [&]() -> QCoro::Task<int> {
            at.push_back(clock.monotonicMs());
            co_return 0;
        },
        [](int v) { return v == 0; }, 3, 200);
    clock.advance(1000);
    EXPECT_EQ(QCoro::waitFor(std::move(task)), 0);
    // The first attempt has no pause before it, and 200 ms lie between the attempts.
    EXPECT_EQ(at, (std::vector<qint64>{0, 200, 400}));
}

TEST(Retry, TaskFailurePassesAtOnceAndZeroAttemptsTimesOut)
{
    FakeClock clock;
    int attempts = 0;
    auto failing = retry(
        [&attempts]() -> QCoro::Task<int> {
            ++attempts;
            throw MessageException(QStringLiteral("read failed"));
            // Never reached, but it makes the lambda a coroutine, so the exception is stored in
            // the task and does not leave the call itself.
            co_return 0;
        },
        [](int) { return true; }, 3, 200);
    clock.advance(1000);
    EXPECT_EQ(outcomeOf(std::move(failing)).error, QStringLiteral("read failed"));
    // The condition asks for a retry of any value, yet a thrown failure never reaches it and ends
    // the retry after one attempt.
    EXPECT_EQ(attempts, 1);

    // With zero attempts the operation is not called, so there is no value to return and the
    // result is a timeout failure. The counter keeps its 1 from above.
    auto none = retry([&attempts]() -> QCoro::Task<int> { co_return ++attempts; }, [](int) { return true; }, 0, 500);
    EXPECT_EQ(outcomeOf(std::move(none)).error, QStringLiteral("TimeoutException: retry gave up after 0 attempts"));
    EXPECT_EQ(attempts, 1);
}

TEST(HandleWatch, PassesResultAndFailureThrough)
{
    EXPECT_EQ(handleWatch([] { return 7; }), 7);
    // The return type is spelled out because a body that only throws would be deduced as void.
    EXPECT_THROW(handleWatch([]() -> int { throw MessageException(QStringLiteral("x")); }), MessageException);
}

} // namespace
