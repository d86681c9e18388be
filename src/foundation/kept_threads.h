#pragma once
// Short jobs run beside the calling thread on threads that are kept between
// jobs. Starting and ending a thread costs about a tenth of a millisecond
// here, as much as a job on a small input saves; a kept thread is only woken.
// A job is started on an idle kept thread, or on a new one when none is
// idle; a thread that ends a job stays for the next one while fewer than
// kKeptIdle others wait, and ends otherwise. Idle threads wait without
// waking up.

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace kept_threads {

// Threads kept waiting for a job at most.
inline constexpr int kKeptIdle = 4;

namespace detail {
struct JobState {
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable doneWake;
    bool done = false;
    std::exception_ptr error;
};
} // namespace detail

// A started job. wait() blocks until it has run and rethrows what it threw;
// a job not waited for is waited for when its handle goes (as a joined
// thread would be).
class Job {
public:
    Job() = default;
    Job(Job &&) noexcept = default;
    Job &operator=(Job &&other) noexcept;
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;
    ~Job();

    // Whether a job is held (started and not yet waited for).
    bool running() const { return m_state != nullptr; }
    void wait();
    // Lets the job run on with nobody waiting for it (what it captured must
    // stay valid on its own: hold it, do not refer to it).
    void detach() { m_state.reset(); }

private:
    friend Job start(std::function<void()> work);
    explicit Job(std::shared_ptr<detail::JobState> state) : m_state(std::move(state)) {}
    void finish() noexcept;

    std::shared_ptr<detail::JobState> m_state;
};

// Runs work on a kept thread. Throws std::system_error when no thread is
// idle and none can be started (nothing runs then).
Job start(std::function<void()> work);

} // namespace kept_threads
