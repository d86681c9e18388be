// The compiler we build with destroys a closure or aggregate made inside a
// co_await expression twice. The code awaits named locals instead; this pins
// that the form we rely on is balanced, and the queues built on it.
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

} // namespace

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
