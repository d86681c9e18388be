// The compiler we build with destroys a closure or aggregate made inside a
// co_await expression twice (docs/architecture.md, "Temporaries in co_await
// expressions"). The code names those first; this pins that the forms the rule
// allows are balanced: a named closure, and temporaries of classes with
// constructors made inline. And the queues built on them.
#include "foundation/task_queue.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    Counted(const Counted &) { ++alive; }
    Counted(Counted &&) noexcept { ++alive; }
    ~Counted() { --alive; }
};

template <typename F>
QCoro::Task<int> callLater(F fn)
{
    co_await sleepFor(0);
    fn();
    co_return 1;
}

QCoro::Task<int> awaitNamedClosure()
{
    Counted counted;
    auto closure = [counted]() {};
    co_return co_await callLater(std::move(closure));
}

QCoro::Task<int> takeByValue(Counted counted)
{
    co_await sleepFor(0);
    co_return 1;
}

// A class with a constructor (not an aggregate) whose member function is a coroutine.
class CountedRunner {
public:
    CountedRunner() {}
    QCoro::Task<int> run() const
    {
        co_await sleepFor(0);
        co_return 1;
    }

private:
    Counted m_counted;
};

Counted makeCounted() { return Counted(); }

QCoro::Task<int> awaitClassTemporaries()
{
    int sum = co_await takeByValue(Counted());
    sum += co_await takeByValue(makeCounted());
    sum += co_await CountedRunner().run();
    co_return sum;
}

} // namespace

TEST(CoroutineTemporaries, ClassTemporariesMadeInsideTheAwaitAreDestroyedOnce)
{
    Counted::alive = 0;
    int result = 0;
    auto run = [](int *out) -> QCoro::Task<> { *out = co_await awaitClassTemporaries(); }(&result);
    ASSERT_TRUE(testutil::waitUntil([&] { return result == 3; }));
    EXPECT_EQ(Counted::alive, 0);
}

TEST(CoroutineTemporaries, ANamedClosureAwaitedIsDestroyedOnce)
{
    Counted::alive = 0;
    int result = 0;
    auto run = [](int *out) -> QCoro::Task<> { *out = co_await awaitNamedClosure(); }(&result);
    ASSERT_TRUE(testutil::waitUntil([&] { return result == 1; }));
    EXPECT_EQ(Counted::alive, 0);
}

TEST(CoroutineTemporaries, QueuesReleaseWhatTheirJobsHold)
{
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    SerialAsyncQueue queue;
    TaskPool pool;
    int done = 0;
    for (int i = 0; i < 50; ++i) {
        fireAndForget(queue.add([token, &done]() -> QCoro::Task<> {
            co_await sleepFor(0);
            ++done;
        }));
        fireAndForget(pool.run([token, &done]() -> QCoro::Task<> {
            co_await sleepFor(0);
            ++done;
        }));
    }
    token.reset();
    ASSERT_TRUE(testutil::waitUntil([&] { return done == 100; }));
    ASSERT_TRUE(testutil::waitUntil([&] { return watch.expired(); }));
}
