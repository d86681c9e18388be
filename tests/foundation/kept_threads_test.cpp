/*
 * Checks kept_threads, which runs each job beside the caller at once and keeps a few idle threads
 * for later jobs. start() returns a Job handle; wait() blocks until the work is done and rethrows
 * what it threw, and a handle destroyed or assigned over waits as well. That waiting is what lets
 * the jobs capture locals of the test by reference. Reuse is observed through a thread_local
 * counter, and the number of threads through the Linux process status.
 */
#include "foundation/kept_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The number of threads of this process.
int threadCount()
{
    // Where /proc is absent the stream does not open and the result is -1, which the check on the
    // starting count turns into a failure.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

TEST(KeptThreads, JobRunsBesideTheCallerAndWaitSeesWhatItDid)
{
    std::thread::id ranOn;
    int value = 0;
    kept_threads::Job job = kept_threads::start([&] {
        ranOn = std::this_thread::get_id();
        value = 42;
    });
    EXPECT_TRUE(job.running());
    // Also makes the job's writes visible here, which is why ranOn and value can be plain
    // variables.
    job.wait();
    EXPECT_FALSE(job.running());
    EXPECT_EQ(value, 42);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(KeptThreads, WaitRethrowsWhatTheJobThrewAndTheThreadServesOn)
{
    kept_threads::Job failing = kept_threads::start([] { throw std::runtime_error("no luck"); });
    EXPECT_THROW(
        {
            try {
                failing.wait();
            } catch (const std::runtime_error &e) {
                EXPECT_STREQ(e.what(), "no luck");
                // Thrown on so that EXPECT_THROW can check the type after the message has been
                // compared.
                throw;
            }
        },
        std::runtime_error);
    bool ran = false;
    kept_threads::start([&] { ran = true; }).wait();
    EXPECT_TRUE(ran);
}

TEST(KeptThreads, AHandleLetGoWaitsForItsJob)
{
    std::atomic<bool> finished = false;
    {
        kept_threads::Job job = kept_threads::start([&] {
            // The sleep makes the job outlast the block unless the handle's destructor waits;
            // otherwise finished would still be false below.
            std::this_thread::sleep_for(20ms);
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
    // A handle assigned over waits for the job it held.
    std::atomic<bool> first = false;
    kept_threads::Job job = kept_threads::start([&] {
        std::this_thread::sleep_for(20ms);
        first = true;
    });
    job = kept_threads::start([] {});
    EXPECT_TRUE(first);
    job.wait();
}

TEST(KeptThreads, SequentialJobsReuseAKeptThread)
{
    // A thread made for one job only would see its counter at one every time.
    thread_local int jobsOnThisThread = 0;
    int mostOnOneThread = 0;
    for (int i = 0; i < 50; ++i) {
        int seen = 0;
        // [&] does not capture a thread_local: the job counts in the copy of the thread it runs
        // on, not in the caller's.
        kept_threads::start([&] { seen = ++jobsOnThisThread; }).wait();
        mostOnOneThread = std::max(mostOnOneThread, seen);
    }
    EXPECT_GT(mostOnOneThread, 1);
}

TEST(KeptThreads, JobsStartedTogetherRunTogetherAndOnlyAFewThreadsStay)
{
    const int before = threadCount();
    ASSERT_GT(before, 0);
    // Each job waits for all the others to be running: jobs queued behind a
    // busy thread would never get there.
    constexpr int kJobs = 3 * kept_threads::kKeptIdle;
    std::atomic<int> arrived = 0;
    std::atomic<int> metAll = 0;
    // Declared after the counters, so on an early exit the handles are destroyed first and wait
    // for their jobs while the counters still exist.
    std::vector<kept_threads::Job> jobs;
    for (int i = 0; i < kJobs; ++i) {
        jobs.push_back(kept_threads::start([&] {
            ++arrived;
            // The time limit turns a shortage of threads into a failed count instead of a test
            // that hangs.
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (arrived < kJobs && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            if (arrived == kJobs)
                ++metAll;
        }));
    }
    for (kept_threads::Job &job : jobs)
        job.wait();
    EXPECT_EQ(metAll, kJobs);
    // The threads beyond the kept ones end once their job is done.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // wait() returns once the job is done, which may be before its thread has ended, so the count
    // is polled.
    while (threadCount() > before + kept_threads::kKeptIdle && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    // The starting count may already include threads kept from earlier tests, so this is an upper
    // bound and not an exact number.
    EXPECT_LE(threadCount(), before + kept_threads::kKeptIdle);
}

} // namespace
