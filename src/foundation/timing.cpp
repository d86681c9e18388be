/*
 * Runs keyed work late or at a limited rate, using single-shot timers from the process clock. Both
 * classes map a key to its timer: the debouncer stores the work beside the timer and a new call
 * replaces both, while the throttler takes an active timer as the sign that the key is busy.
 * Delayed work is taken out of the map before it runs, so it can schedule its own key again. Jobs
 * arrive wrapped by applyAndReport, so their failures end in reportFailure.
 */
#include "foundation/timing.h"

#include "foundation/logging.h"
#include "foundation/masking.h"

QString TaskKey::text() const
{
    const QString tagText = enumText(tag);
    if (name.isEmpty())
        return tagText;
    return QLatin1Char('(') + tagText + QStringLiteral(", ") + name + QLatin1Char(')');
}

namespace timing_detail {

void reportFailure(const TaskKey &key, const std::exception_ptr &error)
{
    commonPrint().log(QStringLiteral("Scheduled task ") + key.text() + QStringLiteral(" failed: ") + compactError(error),
                      LogLevel::warning);
}

void TimerDeleter::operator()(Timer *timer) const
{
    if (!timer)
        return;
    // Deletion waits for the event loop because this may run inside the timer's own timeout
    // handler; stopping and disconnecting first keeps the callback from running in the meantime.
    timer->stop();
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    timer->deleteLater();
}

namespace {

TimerPtr startTimer(qint64 durationMs, std::function<void()> onTimeout)
{
    TimerPtr timer(Clock::instance().createTimer().release());
    timer->setSingleShot(true);
    // The timer is also the context object, so the connection ends with it.
    QObject::connect(timer.get(), &Timer::timeout, timer.get(), std::move(onTimeout));
    timer->start(durationMs);
    return timer;
}

} // namespace

} // namespace timing_detail

using timing_detail::startTimer;

void Debouncer::schedule(const TaskKey &key, std::function<void()> job, qint64 durationMs)
{
    // A repeated call reuses the entry: with 600 ms, calls at 0 and 400 ms run the second job
    // once, at 1000 ms.
    Entry &entry = m_entries[key];
    entry.timer.reset();
    entry.pending = std::move(job);
    entry.timer = startTimer(durationMs, [this, key]() { fire(key); });
}

void Debouncer::fire(const TaskKey &key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // Take everything out first, so the work may debounce the same key again.
    std::function<void()> job = std::move(it->second.pending);
    m_entries.erase(it);
    if (job)
        job();
}

void Debouncer::cancel(const TaskKey &key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    // The entry stays in the map, emptied, which is why isPending looks at the work and not at the
    // key's presence.
    it->second.timer.reset();
    it->second.pending = nullptr;
}

bool Debouncer::isPending(const TaskKey &key) const
{
    const auto it = m_entries.find(key);
    return it != m_entries.end() && bool(it->second.pending);
}

bool Throttler::isRunning(const TaskKey &key) const
{
    const auto it = m_timers.find(key);
    // A cancelled key keeps a null timer, hence the middle test.
    return it != m_timers.end() && it->second && it->second->isActive();
}

void Throttler::accept(const TaskKey &key, std::function<void()> job, qint64 durationMs, bool leading)
{
    if (leading) {
        // The period starts when the job returns, or at its first suspension if it is a coroutine.
        job();
        m_timers[key] = startTimer(durationMs, [this, key]() { m_timers.erase(key); });
        return;
    }
    m_timers[key] = startTimer(durationMs, [this, key, job = std::move(job)]() {
        // Free the key before running, so the work may throttle it again.
        auto run = job;
        m_timers.erase(key);
        run();
    });
}

void Throttler::cancel(const TaskKey &key)
{
    const auto it = m_timers.find(key);
    if (it != m_timers.end())
        it->second.reset();
}

Debouncer &debouncer()
{
    static Debouncer instance;
    return instance;
}

Throttler &throttler()
{
    static Throttler instance;
    return instance;
}
