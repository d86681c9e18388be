#include "foundation/kept_threads.h"

#include <thread>
#include <utility>
#include <vector>

namespace kept_threads {

namespace {

using detail::JobState;

// Runs the job and tells its waiter. The work (and all it captured) is gone
// before the waiter goes on.
void runJob(JobState &job)
{
    try {
        job.work();
    } catch (...) {
        job.error = std::current_exception();
    }
    job.work = nullptr;
    {
        const std::lock_guard lock(job.mutex);
        job.done = true;
    }
    job.doneWake.notify_all();
}

class Pool {
public:
    // Never destroyed: kept threads wait on it until the process ends.
    static Pool &instance()
    {
        static Pool *const pool = new Pool;
        return *pool;
    }

    void start(const std::shared_ptr<JobState> &job)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_idle.empty()) {
                Waiting *waiting = m_idle.back();
                m_idle.pop_back();
                waiting->job = job;
                // Told while the lock is held: the thread cannot pass its
                // wait (and end) before it is told.
                waiting->wake.notify_one();
                return;
            }
        }
        std::thread([this, job]() mutable { serve(std::move(job)); }).detach();
    }

private:
    // A kept thread waiting for its next job.
    struct Waiting {
        std::condition_variable wake;
        std::shared_ptr<JobState> job;
    };

    void serve(std::shared_ptr<JobState> job)
    {
        Waiting self;
        while (true) {
            runJob(*job);
            job.reset();
            std::unique_lock lock(m_mutex);
            if (m_idle.size() >= std::size_t(kKeptIdle))
                return;
            m_idle.push_back(&self);
            self.wake.wait(lock, [&] { return self.job != nullptr; });
            job = std::move(self.job);
        }
    }

    std::mutex m_mutex;
    std::vector<Waiting *> m_idle;
};

} // namespace

Job &Job::operator=(Job &&other) noexcept
{
    if (this != &other) {
        finish();
        m_state = std::move(other.m_state);
    }
    return *this;
}

Job::~Job() { finish(); }

void Job::finish() noexcept
{
    if (!m_state)
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->doneWake.wait(lock, [&] { return m_state->done; });
    lock.unlock();
    m_state.reset();
}

void Job::wait()
{
    if (!m_state)
        return;
    std::exception_ptr error;
    {
        std::unique_lock lock(m_state->mutex);
        m_state->doneWake.wait(lock, [&] { return m_state->done; });
        error = std::move(m_state->error);
    }
    m_state.reset();
    if (error)
        std::rethrow_exception(error);
}

Job start(std::function<void()> work)
{
    auto state = std::make_shared<JobState>();
    state->work = std::move(work);
    Pool::instance().start(state);
    return Job(std::move(state));
}

} // namespace kept_threads
