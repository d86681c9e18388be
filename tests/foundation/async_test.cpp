/*
 * Checks the coroutine helpers (promises, time limits, owner-bound awaits and detached tasks),
 * then JSON handling, command running and the application settings. The promise cases settle a
 * promise by hand and then turn the event loop through testutil::waitUntil or QCoro::waitFor,
 * because resumption is queued and not immediate. The time-limit case installs a FakeClock before
 * its sleeps start and moves it with advance(). Coroutines report through pointers to locals of
 * the test body, so those locals have to outlive the coroutines that write to them.
 */
#include "foundation/async.h"
#include "foundation/json.h"
#include "support/fake_clock.h"
#include "support/fake_command_runner.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

QCoro::Task<int> valueAfter(qint64 ms, int value)
{
    co_await sleepFor(ms);
    co_return value;
}

} // namespace

TEST(Promise, SharedByCopiesAndFirstCompletionWins)
{
    Promise<int> p;
    Promise<int> copy = p;
    EXPECT_TRUE(p == copy);
    // Equality means the same shared state: a new promise is pending just as p is, yet it differs.
    EXPECT_FALSE(p == Promise<int>());
    EXPECT_TRUE(copy.complete(3));
    // The 3 stands. Later attempts through either copy, with a value or an error, return false and
    // change nothing.
    EXPECT_FALSE(p.complete(4));
    EXPECT_FALSE(p.failWith(MessageException(QStringLiteral("late"))));
    EXPECT_EQ(QCoro::waitFor(p), 3);
}

TEST(Promise, WaitersResumeFromTheEventLoopNotInline)
{
    Promise<> p;
    bool resumed = false;
    // The closure captures nothing and takes what it needs as parameters. Parameters are copied
    // into the coroutine frame, while captures would live in the closure object, which is gone
    // after this statement although the coroutine still waits.
    fireAndForget([](Promise<> p, bool *flag) -> QCoro::Task<> {
        co_await p;
        *flag = true;
    }(p, &resumed));
    p.complete();
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(testutil::waitUntil([&] { return resumed; }));
}

TEST(Promise, SettledCallsRunFromTheEventLoopInOrderWithWaitersAndGoWithANeverCompletedPromise)
{
    // Called a turn later, in the order they were left, among awaiting
    // coroutines; on a done promise queued at once.
    Promise<int> p;
    QStringList order;
    p.whenSettled([&order]() { order << QStringLiteral("first call"); });
    fireAndForget([](Promise<int> p, QStringList *order) -> QCoro::Task<> {
        // settled() waits for either outcome without delivering it, so the error set below does
        // not throw here as awaiting p itself would.
        co_await p.settled();
        *order << QStringLiteral("coroutine");
    }(p, &order));
    p.whenSettled([&order]() { order << QStringLiteral("second call"); });
    p.failWith(MessageException(QStringLiteral("either outcome")));
    EXPECT_TRUE(order.isEmpty());
    p.whenSettled([&order]() { order << QStringLiteral("after completion"); });
    EXPECT_TRUE(order.isEmpty());
    EXPECT_TRUE(testutil::waitUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, (QStringList{"first call", "coroutine", "second call", "after completion"}));

    // A promise that never completes holds its calls only while it lives.
    auto held = std::make_shared<int>(1);
    const std::weak_ptr<int> watch = held;
    {
        Promise<> never;
        never.whenSettled([held]() {});
        // From here the closure stored in the promise is the sole owner of the value, so watch
        // tells whether that closure still exists.
        held.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

TEST(WithTimeout, PassesResultOrThrowsAfterLimitOnTheFakeClock)
{
    FakeClock clock;
    // The sleep starts while the fake clock stands still: 100 ms of work against a limit of 1000
    // lets the 7 through.
    auto fast = withTimeout(valueAfter(100, 7), 1000, QStringLiteral("fast"));
    clock.advance(100);
    EXPECT_EQ(QCoro::waitFor(std::move(fast)), 7);

    auto slow = withTimeout(valueAfter(5000, 1), 1000, QStringLiteral("slow"));
    bool threw = false;
    auto waiter = [](QCoro::Task<int> t, bool *threw) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const TimeoutException &e) {
            *threw = e.limitMs() == 1000;
        }
    }(std::move(slow), &threw);
    clock.advance(999);
    EXPECT_FALSE(threw);
    clock.advance(1);
    // The test turns no event loop between the advance and this check, so the expiry has to reach
    // the waiter by the time advance() returns. 999 ms leave it waiting and the 1000th makes it
    // throw.
    EXPECT_TRUE(threw);
    clock.advance(5000); // the abandoned work finishes and is ignored
}

namespace {

// An owner whose member coroutine goes on after an await: what it does after
// the await is counted outside the owner, so a resumption after the owner
// went shows as a count (and would touch freed members).
struct GuardedOwner {
    // Its watch ties each guarded await to this object: once the owner is gone, the code after the
    // await, which uses members, does not run.
    Lifetime life;
    int *after = nullptr;
    int member = 0;

    QCoro::Task<int> waitThenWork(Promise<int> gate)
    {
        // An error in the gate is thrown out of this co_await, so neither counter below moves.
        const int value = co_await guarded(life.watch(), gate);
        ++member;
        ++*after;
        co_return value + member;
    }
    QCoro::Task<> sleepThenWork(qint64 ms)
    {
        co_await guarded(life.watch(), sleepFor(ms));
        ++member;
        ++*after;
    }
};

} // namespace

TEST(Guarded, OutcomesPassWhileTheOwnerLivesAndNothingResumesAfterItWent)
{
    int after = 0;
    // Alive: the value and an error pass as they are.
    {
        GuardedOwner owner;
        owner.after = &after;
        Promise<int> gate;
        gate.complete(4);
        // The gate gives 4 and member rises from 0 to 1, hence 5.
        EXPECT_EQ(QCoro::waitFor(owner.waitThenWork(gate)), 5);
        EXPECT_EQ(after, 1);
        Promise<int> failing;
        failing.failWith(MessageException(QStringLiteral("refused")));
        bool threw = false;
        QCoro::waitFor([](GuardedOwner *o, Promise<int> p, bool *threw) -> QCoro::Task<> {
            try {
                co_await o->waitThenWork(p);
            } catch (const MessageException &) {
                *threw = true;
            }
        }(&owner, failing, &threw));
        EXPECT_TRUE(threw);
        EXPECT_EQ(after, 1);
    }
    // Gone: the owner is destroyed while its coroutines wait on a promise, a
    // promise whose resumption is already queued, and a timer.
    after = 0;
    Promise<int> late;
    Promise<int> queued;
    bool awaiterResumed = false;
    {
        auto owner = std::make_unique<GuardedOwner>();
        owner->after = &after;
        fireAndForget(owner->waitThenWork(late));
        // An outer coroutine awaiting the owner's one stays suspended as well: the inner task
        // neither returns nor throws once its owner is gone.
        fireAndForget([](QCoro::Task<int> inner, bool *resumed) -> QCoro::Task<> {
            co_await std::move(inner);
            *resumed = true;
        }(owner->waitThenWork(queued), &awaiterResumed));
        fireAndForget(owner->sleepThenWork(10));
        queued.complete(1); // its waiter's resumption is queued now
        // No event loop turn may come between complete() and this reset. The resumption is then
        // already queued, so the guard has to hold when it is run and not just when it is queued.
        owner.reset();
    }
    late.complete(2);
    // The condition never holds, so this simply turns the event loop for 100 ms, enough for the 10
    // ms sleep and the queued resumptions to come due.
    testutil::waitUntil([] { return false; }, 100);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(awaiterResumed);
}

TEST(FireAndForget, AnEscapingExceptionIsCaught)
{
    bool ran = false;
    fireAndForget([](bool *ran) -> QCoro::Task<> {
        *ran = true;
        throw MessageException(QStringLiteral("boom"));
        // Never reached, but the keyword makes the lambda a coroutine, so the exception ends up in
        // the task instead of leaving the call itself.
        co_return;
    }(&ran), QStringLiteral("test"));
    EXPECT_TRUE(testutil::waitUntil([&] { return ran; }));
}

TEST(Json, KeepsOrderAndExactInt64)
{
    // 288230376151711745 is 2^58 + 1, which a double cannot hold: a detour through floating point
    // would end in 744. The key z before a shows that keys are not sorted, and 1.0 must not shrink
    // to 1.
    Json j = json::parse(QByteArrayLiteral(R"({"z":1,"a":288230376151711745,"m":1.0})"));
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(json::dump(j), QStringLiteral(R"({"z":1,"a":288230376151711745,"m":1.0})"));
    // Malformed text gives a discarded value instead of an exception, so callers have to test for
    // it.
    EXPECT_TRUE(json::parse(QByteArrayLiteral("{bad")).is_discarded());
    QList<QString> list{QStringLiteral("x"), QStringLiteral("ü")};
    Json jl = list;
    EXPECT_EQ(jl.get<QList<QString>>(), list);
    std::optional<QString> none;
    Json jn = none;
    EXPECT_TRUE(jn.is_null());
}

TEST(HostCommandRunner, FakeRecordsExactCommandLines)
{
    FakeCommandRunner fake;
    fake.setHandler([](const QString &program, const QStringList &) {
        return program == QLatin1String("route") ? FakeCommandRunner::success("interface: en0\n") : FakeCommandRunner::failure(3);
    });
    // Nothing here sets the instance: creating the fake is enough for
    // HostCommandRunner::instance() to lead to it.
    auto r = QCoro::waitFor(HostCommandRunner::instance().run(QStringLiteral("route"), {QStringLiteral("-n"), QStringLiteral("get"), QStringLiteral("default")}));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out(), QStringLiteral("interface: en0\n"));
    EXPECT_EQ(fake.commandLines(), QStringList{QStringLiteral("route -n get default")});
}

TEST(HostCommandRunner, RealRunnerRunsAProcessWithArgumentsVerbatim)
{
    ProcessCommandRunner runner;
    // No shell takes part: "a b" stays one argument and $HOME is not expanded.
    auto r = QCoro::waitFor(runner.run(QStringLiteral("printf"), {QStringLiteral("%s|%s"), QStringLiteral("a b"), QStringLiteral("$HOME")}));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out(), QStringLiteral("a b|$HOME"));
    auto missing = QCoro::waitFor(runner.run(QStringLiteral("/nonexistent/tool"), {}));
    // A program that cannot be launched is reported in the result and not thrown.
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.ok());
}

#include "foundation/app_secrets.h"

TEST(AppSecrets, TheShippedSettingsFileIsReadable)
{
    EXPECT_EQ(AppSecrets::bytes(QStringLiteral("configBaseSecret")).size(), 32);
    EXPECT_FALSE(AppSecrets::text(QStringLiteral("configDiskKeyLabel")).isEmpty());
    // An unknown name yields empty bytes without throwing, so a caller has to check the size.
    EXPECT_TRUE(AppSecrets::bytes(QStringLiteral("missing")).isEmpty());
}
